#pragma once
// The register of route sheets ("Путевые листы"): the statement that lists the sheets of a
// period, optionally of one forwarding agent, with each sheet's user, agent, standard route,
// sum of documents, count of documents and places, ordered by date and number; and its
// running totals (sum and count of documents). The dates and the agent reach the statement as
// parameters (:MinDateDoc, :MaxDateDoc, :ID_FORWARD_AGENTS), each only when given. A sheet
// without rows lists an empty sum and places and a count of 0.
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <vector>

class DataSet;
class MemDataSet;
class TDBThread;
namespace fb { class Database; }

struct SpWayBillsFilter
{
    DateTime MinDate = 0;      // 0: no lower bound
    DateTime MaxDate = 0;      // 0: no upper bound
    qint64 IDForwardAgent = 0; // 0: every agent
};

struct SpWayBillsTotals
{
    Currency Summary;
    qint64 CntDocs = 0;
    // Adds the current record of a list (SUMMARY, CNT_DOCS).
    void Add(const DataSet &ds);
    // "Ср.Сумма:": the sum over the number of sheets, 0 without sheets.
    static Currency Average(Currency sum, int sheets);
};

QString SpWayBillsSQL(const SpWayBillsFilter &filter);
// The parameters in the order of the statement's placeholders.
std::vector<Variant> SpWayBillsParams(const SpWayBillsFilter &filter);
// Gives a background query the statement, its parameters and the totals' accumulation.
void SetupSpWayBillsThread(TDBThread &thread, const SpWayBillsFilter &filter, SpWayBillsTotals *totals);
// The list read at once on the given attachment, with its totals.
void ReadSpWayBills(MemDataSet &dest, const SpWayBillsFilter &filter, fb::Database *db, SpWayBillsTotals &totals);
