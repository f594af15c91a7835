#pragma once
// The documents every report test reads: two storages under one head storage, two suppliers,
// a buyer, a source of finance, two users, two producers, six document reasons and three goods
// items (VAT 10, 20 and 0), then seven documents from 2024-02-20 to 2024-04-02 — receipts, a
// sale, a transfer between the storages, a return and a cash sale — each shipped on its date.
// Sums are price × quantity, their VAT sum × rate / (100 + rate) in kopecks, headers the sums
// of their rows. The figures the report tests check are worked out by hand beside the table in
// ReportsSeed.cpp.
#include "FbClient.h"

#include <QHash>
#include <QString>

struct ReportsSeed
{
    // Every row by its name: storages H, S1, S2; SUP1, SUP2, BUY1, FIN1; users U1, U2;
    // producers PR1, PR2; reasons R_IN, R_INN, R_TR, R_RET, R_SALE, R_CASH; goods G10, G20, G0;
    // documents IN1, IN2, OUT3, OUT4, IN4, IN5, OUT6, IN7; incoming rows r1 … r7; outgoing rows
    // o3a (G10 sale), o3b (G20 sale), o4 (transfer out), o6 (cash sale); lots L1 … L5.
    QHash<QString, qint64> ID;
    // Raises when the name is unknown (a typo in a test fails loudly).
    qint64 operator[](const QString &name) const;
};

// Inserts the rows in one transaction with bound parameters, brings the balance registers up
// to date (set_goods_balances) and commits.
ReportsSeed FillReportsSeed(fb::Database *db);

// The payments over the seed, for the statements counted by payment: BUY1 pays on 2024-03-25
// for 2 units of o3a and 1 of o3b (250 + 75) and on 2024-04-05 for 1 unit of o3a (125); SUP2 is
// paid on 2024-03-20 for 2 units of r3 (220). Each payment's sum is the sum of its bindings, a
// binding's sum its quantity times the row's price. Named PAY_IN1, PAY_IN2 and PAY_OUT1 in seed.
void FillReportsPayments(fb::Database *db, ReportsSeed &seed);

// For benchmarks: a deterministic history of the same kinds — 20 storages, 2,000 goods, three
// years from 2022-01-01 — of about documentRows document rows: receipts of ten rows (the first
// always of the goods coded "G0", the busiest item) each followed by an issue of half of every
// row from the same storage, so no issue exceeds its lot's balance. The registers are brought up
// to date. Written with EXECUTE BLOCK loops; returns the ID of "G0".
qint64 ScaleReportsSeed(fb::Database *db, int documentRows);

// For benchmarks: the database at path holding ScaleReportsSeed's history of documentRows rows.
// A file left by an earlier run is reused when its row count matches, else it is made afresh:
// up to 20,000 rows (the smoke runs' sizes) copied from the history made once for every process
// beside the schema templates (ScaledReportsSeedCopy), larger from the schema. Returns whether
// the history was made (false: reused).
bool OpenScaledReportsSeed(const QString &path, int documentRows);

// For tests: a copy named name in the test binary's folder (testdb::Folder) of ScaleReportsSeed's
// history of documentRows rows, made once for all test processes and kept beside the schema
// templates under a digest of this seed's source, so a changed seed is made afresh. When this
// process has a file of that name already, that one is returned as it is.
QString ScaledReportsSeedCopy(const QString &name, int documentRows);

// On ScaleReportsSeed's history: the goods-group category "BENCH" with the goods split between
// "Группа 1" (even IDs) and "Группа 2" (odd IDs) and the price bands 12 and 20 for "Группа 1", 20
// for "Группа 2"; made once, so a reused file is safe. Returns the category's ID.
qint64 ScaledGroupsCategory(fb::Database *db);

// For reports over document headers on ScaleReportsSeed's history (which writes rows only): sets
// every header sum still empty to the sum of its rows (price × quantity; receipts also the sale
// sum). Idempotent, so a reused file is safe.
void FillScaledHeaderSums(fb::Database *db);
