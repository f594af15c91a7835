// Saving a new 1,000-row incoming invoice (one extra lot price and one mark per row) through
// the saver, against the bare SQL of the same statements in one transaction in the same run:
// the header insert, per row the row, its lot, the row's lot link, the lot prices read and
// insert, the marks read and insert, then the totals and the final status. The recomputation
// of the balance registers after the commit is reported on its own line; the stored rows, lot
// prices, marks and sums of both sides compared. Processor time of the process (the embedded
// engine included), best of three. Target: within 1.5 x.
// Filling the document as the window fills it is timed first at the rows and at four times the
// rows on the same database: the balances of a row are read once per change of the row, so the
// larger fill takes at most 5 times the smaller one (target).
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "DM.h"
#include "StockService.h"
#include "FBUserProgram.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "InInvoiceDocument.h"
#include "InInvoiceSaver.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

int kRows = 1000;
constexpr int kGoods = 200;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        kRows = std::max(1, std::atoi(argv[1]));
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 s1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id"), {}, db).toInt64();
    const qint64 p1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values ('P1') returning id"), {}, db).toInt64();
    const qint64 r01 = uib::UIBExecSQL(QStringLiteral("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) "
                                                      "returning id"),
                                       {}, db)
                           .toInt64();
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into goods (code, name, nds) values ('G' || :i, 'Товар ' || :i, 10); i = i + 1; end end")
                        .arg(kGoods),
                    {}, db);
    const Variant goodsIds = uib::UIBQueryValues2DDB(QStringLiteral("select id from goods order by id"), {}, db);

    // A new document of kRows rows, filled as the window fills it.
    auto makeDocument = [&](int rows) {
        auto d = std::make_unique<InInvoiceDocument>(&dm);
        d->IDStorage = s1;
        d->NewInvoice();
        d->IDOrg = p1;
        d->SetIDDocReason(r01);
        d->SetAutoShowSumma(false);
        for (int i = 0; i < rows; ++i) {
            d->TaThis.Append();
            d->TaThis.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goodsIds.at(0, i % kGoods).toInt64());
            d->TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QString::number(1 + i % 17));
            d->TaThis.FieldByName(QStringLiteral("PRICE"))->SetAsString(QString::number(10 + i % 9));
            d->TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->SetAsString(QStringLiteral("13"));
            d->TaThis.FieldByName(QStringLiteral("SERIA"))->SetAsString(QStringLiteral("S") + QString::number(i));
            d->TaThis.FieldByName(QStringLiteral("AdvPricesIn"))->SetAsString(QStringLiteral("12.5"));
            d->TaThis.Post();
            // The row key is given when the row is posted.
            const qint64 key = d->TaThis.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt();
            d->CDSMarks.Append();
            d->CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(key);
            d->CDSMarks.FieldByName(QStringLiteral("SGTIN"))->SetAsString(QStringLiteral("M") + QString::number(i));
            d->CDSMarks.Post();
        }
        return d;
    };

    auto bare = [&] {
        fb::WorkScope scope(db, true);
        fb::Transaction *tr = scope.transaction();
        auto st = [tr](const char *sql) {
            auto s = std::make_unique<fb::Statement>(nullptr, tr);
            s->SetSQL(QString::fromUtf8(sql));
            return s;
        };
        auto run = [](fb::Statement &q, const fb::VarArr &p) {
            fb::SetParamValues(q, p);
            q.Execute();
            const Variant v = fb::RowValue(q, false);
            q.closeCursor();
            return v;
        };
        auto header = st("insert into in_invoices(number_doc,date_doc,id_storage,id_doc_reasons,id_orgs,time_doc,doc_status) "
                         "values (1,current_date,:s,:r,:o,current_time,0) returning id");
        auto row = st("update or insert into in_invoices_rows(id,id_in_invoices,id_cards,id_goods,quantity,quantity_dnmr,price,"
                      "price_out,nds,nds_out,summary_price,summary_nds,summary_price_out,summary_nds_out,summary_price_manual,"
                      "summary_nds_manual) values(:id,:inv,:c,:g,:q,1,:p,13,10,10,:s,0,0,0,1,1) matching(id) returning(id)");
        auto lot = st("update or insert into cards(id,id_in_invoices_rows,id_goods,seria,ismarking,individual_order) values "
                      "(:id,:r,:g,:seria,0,0) matching(id) returning(id)");
        auto link = st("update in_invoices_rows set id_cards = :c where id = :id");
        auto prices = st("select id, price from cards_prices_in where id_cards = :id order by id");
        auto price = st("insert into cards_prices_in (id_cards, price) values (:c, 12.5)");
        auto marks = st("select id, barcode, sgtin, boxnumber, sent_type from in_invoices_marks where id_in_invoices_rows = :id");
        auto mark = st("update or insert into in_invoices_marks(id,id_in_invoices_rows,sgtin) values (:id,:r,:s) matching(id) "
                       "returning(id)");
        const qint64 inv = run(*header, {s1, r01, p1}).toInt64();
        for (int i = 0; i < kRows; ++i) {
            const qint64 g = goodsIds.at(0, i % kGoods).toInt64();
            const qint64 r = run(*row, {Variant::null(), inv, Variant::null(), g, 1 + i % 17, 10 + i % 9,
                                        double((10 + i % 9) * (1 + i % 17))})
                                 .toInt64();
            const qint64 c = run(*lot, {Variant::null(), r, g, QStringLiteral("S") + QString::number(i)}).toInt64();
            run(*link, {c, r});
            run(*prices, {c});
            run(*price, {c});
            run(*marks, {r});
            run(*mark, {Variant::null(), r, QStringLiteral("M") + QString::number(i)});
        }
        uib::UIBExecSQLTr(QStringLiteral("update in_invoices a set summary_price = (select coalesce(sum(summary_price), 0) from "
                                         "in_invoices_rows where id_in_invoices = a.id) where id = :id"),
                          {inv}, tr);
        uib::UIBExecSQLTr(QStringLiteral("update in_invoices set doc_status = 1 where id = :id"), {inv}, tr);
        scope.Commit();
        return inv;
    };

    CpuTimer t;
    double filled[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        t.restart();
        auto d = makeDocument(k == 0 ? kRows : 4 * kRows);
        filled[k] = t.seconds();
        if (d->TaThis.RecordCount() != (k == 0 ? kRows : 4 * kRows)) {
            std::printf("the document has %d rows\n", d->TaThis.RecordCount());
            return 1;
        }
    }
    std::printf("document filled: %d rows %.2f s, %d rows %.2f s, ratio %.2f x%s\n", kRows, filled[0], 4 * kRows,
                filled[1], filled[1] / filled[0], filled[1] / filled[0] <= 5 ? "  within target (5)" : "  ABOVE TARGET (5)");
    // Warm both paths once, then the best of three runs each, alternating.
    bare();
    {
        auto d = makeDocument(kRows);
        InInvoiceSaver(*d).Write();
    }
    double bareTook = 1e9, took = 1e9, balancesTook = 1e9;
    qint64 bareId = 0, savedId = 0;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        bareId = bare();
        bareTook = std::min(bareTook, t.seconds());
        auto d = makeDocument(kRows);
        InInvoiceSaver saver(*d);
        t.restart();
        if (!saver.Write()) {
            std::printf("save failed: %s\n", qPrintable(d->MSGResult));
            return 1;
        }
        took = std::min(took, t.seconds());
        savedId = d->ActiveID();
        t.restart();
        dm.Stock().SetGoodsBalances(d->ActiveID(), false);
        balancesTook = std::min(balancesTook, t.seconds());
    }
    // What each side stored: rows, lot prices, marks and the rows' sum.
    auto stored = [db](qint64 inv) {
        return uib::UIBQueryValuesDB(
            QStringLiteral("select (select count(*) from in_invoices_rows where id_in_invoices = :i), (select count(*) from "
                           "cards_prices_in p join in_invoices_rows r on r.id_cards = p.id_cards where r.id_in_invoices = :i), "
                           "(select count(*) from in_invoices_marks m join in_invoices_rows r on r.id = m.id_in_invoices_rows "
                           "where r.id_in_invoices = :i), (select sum(summary_price) from in_invoices_rows where id_in_invoices = :i) "
                           "from rdb$database"),
            {inv}, db);
    };
    const auto mine = stored(savedId), theirs = stored(bareId);
    std::printf("stored rows %lld / %lld, lot prices %lld / %lld, marks %lld / %lld, sum %.2f / %.2f%s\n",
                mine[0].toInt64(), theirs[0].toInt64(), mine[1].toInt64(), theirs[1].toInt64(), mine[2].toInt64(),
                theirs[2].toInt64(), mine[3].toDouble(), theirs[3].toDouble(),
                mine[0].toInt64() == theirs[0].toInt64() && mine[1].toInt64() == theirs[1].toInt64()
                        && mine[2].toInt64() == theirs[2].toInt64() && mine[3].toDouble() == theirs[3].toDouble()
                    ? "  (the same)"
                    : "  DIFFERENT");
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "save new rows", took, bareTook, took / bareTook,
                took / bareTook <= 1.5 ? "  within target" : "  ABOVE TARGET");
    std::printf("%-28s %8.3f s\n", "balances after the commit", balancesTook);
    SameSides("stored rows", mine[0].toInt64(), theirs[0].toInt64());
    SameSides("lot prices", mine[1].toInt64(), theirs[1].toInt64());
    SameSides("marks", mine[2].toInt64(), theirs[2].toInt64());
    SameSums("sum", mine[3].toDouble(), theirs[3].toDouble());
    SameSides("rows of the document", mine[0].toInt64(), kRows);
    return SidesExit();
}
