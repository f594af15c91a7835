// Opening a 1,000-row incoming invoice (every row on its own lot of one of 200 goods, marks on
// every tenth row) through the document model, against the bare SQL of the same statements in
// the same run: the row select, per row the lot and the goods statements, and a totals pass
// over the fetched rows. Processor time of the process (the embedded engine included), best of three.
// Target: within 1.3 x. Both sides' rows are compared (row ID; the lot's series and its first
// receipt's supplier, date and price; the goods' code and name) and fail the run when they differ; a digest of every stored value of the opened rows and
// marks is printed (two builds that open the same rows print the same digests).
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CpuClock.h"
#include "DataSetDigest.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "InInvoiceDocument.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

const int kRows = BenchSize(1000, 50), kGoods = BenchSize(200, 20);


// What a row shows from its own row, its lot and its goods.
struct Seen
{
    qint64 id;
    QString seria, supplier;
    DateTime supplied;
    double price;
    QString code, name;
    bool operator==(const Seen &) const = default;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 s1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id"), {}, db).toInt64();
    const qint64 p1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values ('P1') returning id"), {}, db).toInt64();
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs) "
                                                      "values (1, current_date, :s, :o) returning id"),
                                       {s1, p1}, db)
                           .toInt64();
    CpuTimer t;
    uib::UIBExecSQL(QStringLiteral(
                        "execute block (inv bigint = :inv) as declare i integer = 0; declare g bigint; declare c bigint; "
                        "declare r bigint; begin "
                        "while (i < %1) do begin insert into goods (code, name, nds) values ('G' || :i, 'Товар ' || :i, 10); i = i + 1; end "
                        "i = 0; while (i < %2) do begin "
                        "select id from goods where code = 'G' || mod(:i, %1) into :g; "
                        "insert into cards (id_goods, seria) values (:g, 'S' || :i) returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, nds, "
                        "price_out, nds_out, place_cap) values (:inv, :g, :c, 1 + mod(:i, 17), 1, 10 + mod(:i, 9), 10, 13, 10, 4) "
                        "returning id into :r; "
                        "update cards set id_in_invoices_rows = :r where id = :c; "
                        "if (mod(:i, 10) = 0) then insert into in_invoices_marks (id_in_invoices_rows, sgtin, sent_type) values (:r, 'M' || :i, 0); "
                        "i = i + 1; end end")
                        .arg(kGoods)
                        .arg(kRows),
                    {inv}, db);
    std::printf("invoice of %d rows filled in %.1f s\n", kRows, t.seconds());

    InInvoiceDocument doc(&dm);
    const QString lotSql = doc.LotStatementSQL();
    const QString goodsSql = doc.GoodsStatementSQL();
    auto bare = [&] {
        fb::WorkScope scope(db, false);
        fb::Statement rows(nullptr, scope.transaction()), lot(nullptr, scope.transaction()), goods(nullptr, scope.transaction());
        rows.SetSQL(QStringLiteral("select a.* ,(select isenabled from in_invoices_rows_block where id = a.id) as block_isenabled "
                                   "from in_invoices_rows a  where a.id_in_invoices = :ID order by a.id"));
        lot.SetSQL(lotSql);
        goods.SetSQL(goodsSql);
        rows.SetParam(QStringLiteral("ID"), inv);
        rows.Execute();
        const int idAt = rows.FieldIndex(QStringLiteral("ID"));
        int seriaAt = -1, supplierAt = -1, suppliedAt = -1, priceAt = -1, codeAt = -1, nameAt = -1;
        double total = 0;
        int n = 0;
        std::vector<Seen> seen;
        while (!rows.Eof()) {
            std::vector<Variant> row = rows.Row();
            lot.SetParam(QStringLiteral("ID"), rows.Value(QStringLiteral("ID")));
            lot.Execute();
            if (seriaAt < 0) {
                seriaAt = lot.FieldIndex(QStringLiteral("SERIA_CARDS"));
                supplierAt = lot.FieldIndex(QStringLiteral("NAME_ORGS_SUP"));
                suppliedAt = lot.FieldIndex(QStringLiteral("DATE_DOC_CARDS"));
                priceAt = lot.FieldIndex(QStringLiteral("PRICE_CARDS"));
            }
            std::vector<Variant> l = lot.Row();
            lot.Close(fb::EndAction::StayIn);
            goods.SetParam(QStringLiteral("id_storage"), s1);
            goods.SetParam(QStringLiteral("id_goods"), rows.Value(QStringLiteral("ID_GOODS")));
            goods.Execute();
            if (codeAt < 0) {
                codeAt = goods.FieldIndex(QStringLiteral("CODE"));
                nameAt = goods.FieldIndex(QStringLiteral("NAME"));
            }
            std::vector<Variant> g = goods.Row();
            goods.Close(fb::EndAction::StayIn);
            seen.push_back({row[size_t(idAt)].toInt64(), l[size_t(seriaAt)].toString(), l[size_t(supplierAt)].toString(),
                            l[size_t(suppliedAt)].toDateTime(), l[size_t(priceAt)].toDouble(), g[size_t(codeAt)].toString(),
                            g[size_t(nameAt)].toString()});
            total += rows.Value(QStringLiteral("PRICE")).toDouble() * rows.Value(QStringLiteral("QUANTITY")).toDouble();
            ++n;
            rows.Next();
        }
        rows.Close(fb::EndAction::StayIn);
        return std::make_tuple(n, total, seen);
    };
    // Warm both paths once, then time them in turn.
    bare();
    doc.OpenInvoice(inv, 0);
    // The best of three runs each, so that a busy machine weighs on both alike.
    double bareTook = 1e9, took = 1e9;
    std::tuple<int, double, std::vector<Seen>> result;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        result = bare();
        bareTook = std::min(bareTook, t.seconds());
        t.restart();
        doc.OpenInvoice(inv, 0);
        took = std::min(took, t.seconds());
    }
    const auto &[n, total, bareSeen] = result;
    std::printf("rows %d (bare %d), totals %s (bare %.2f)\n", doc.TaThis.RecordCount(), n, qPrintable(doc.Totals.LabSumma), total);
    std::vector<Seen> seen;
    doc.DisableCalcFields();
    MemDataSet &rows = doc.TaThis;
    auto S = [&](const char *name) { return rows.FieldByName(QLatin1String(name))->AsString(); };
    for (rows.First(); !rows.Eof(); rows.Next())
        seen.push_back({rows.FieldByName(QStringLiteral("ID"))->AsLargeInt(), S("SERIA"), S("NAME_ORGS_SUP"),
                        rows.FieldByName(QStringLiteral("DATE_DOC_SUP"))->AsDateTime(), rows.FieldByName(QStringLiteral("PRICE_SUP"))->AsFloat(),
                        S("CODE_GOODS"), S("NAME")});
    std::printf("rows digest %016llx, marks digest %016llx\n", (unsigned long long)DataSetDigest(rows),
                (unsigned long long)DataSetDigest(doc.CDSMarks));
    if (seen != BreakBare(bareSeen)) {
        std::printf("OPENED ROWS DIFFER FROM THE BARE READ\n");
        return 1;
    }
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "open 1,000 rows", took, bareTook, took / bareTook,
                took / bareTook <= 1.3 ? "  within target" : "  ABOVE TARGET");
    return 0;
}
