// Scanned goods barcodes into an outgoing invoice: each scan adds a row or raises one (two alike
// lots per goods, so no scan needs the picker). Against the bare SQL of the same work in the
// same run: the statements the lot query runs for a scanned code (the candidate lots through
// the code indexes, then the lot statement over them), the row's lot statement, the goods
// price read and, for a new row, the balances it shows (the goods item's, in the storage and
// of the lot), fetched through plain statements; the rows' balances must agree as well. Limit:
// the document within 2 x of the bare statements (SidesWithin; judged at the full volume, the
// default here), the best of three rounds of each side in processor time. Both sides must come to the same lots and units (the bare side takes the
// first lot of each scan, as a scan without the picker does): a difference, or a ratio above
// the limit, exits 1 (VEX_BENCH_BREAK=1 drops the bare side's last scan to show it).
//
// The default base is 20,000 goods, 40,000 lots and 100 scans; "bench_out_invoice_barcode
// GOODS LOTS SCANS" runs another size (100000 200000 500 for the full one).
#include "BareScan.h"
#include "CpuClock.h"
#include "CardsQuery.h"
#include "Exceptions.h"
#include "BenchDatabase.h"
#include "DM.h"
#include "StockService.h"
#include "DocModelTools.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "OutInvoiceDocument.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "SidesCheck.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

int kGoods = 20000, kLots = 40000, kScans = 100;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// The barcode of goods number i (as the base gives it to both of its lots).
QString barcodeOf(int i) { return QStringLiteral("46%1").arg(i, 11, 10, QLatin1Char('0')); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4) {
        kGoods = std::max(1, std::atoi(argv[1]));
        kLots = std::max(1, std::atoi(argv[2]));
        kScans = std::max(1, std::atoi(argv[3]));
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 s1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id"), {}, db).toInt64();
    const qint64 r01 = uib::UIBExecSQL(QStringLiteral("insert into doc_reasons (code, name, is_out) values ('01', 'Продажа', 1) returning id"),
                                       {}, db)
                           .toInt64();
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, doc_status) "
                                                      "values (1, current_date - 1, :s, 1) returning id"),
                                       {s1}, db)
                           .toInt64();
    QElapsedTimer t;
    t.start();
    uib::UIBExecSQL(QStringLiteral(
                        "execute block (inv bigint = :inv) as declare i integer = 0; declare g bigint; declare c bigint; "
                        "declare r bigint; declare k integer; begin "
                        "while (i < %1) do begin insert into goods (code, name, nds) values ('G' || :i, 'Товар ' || :i, 10); i = i + 1; end "
                        "select min(id) from goods into :g; "
                        "i = 0; while (i < %2) do begin k = mod(:i, %1); "
                        "insert into cards (id_goods, seria, barcode) values (:g + :k, 'S' || :k, "
                        "'46' || lpad(:k, 11, '0')) returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, nds, "
                        "price_out, nds_out) values (:inv, :g + :k, :c, 50, 1, 10, 10, 13, 10) returning id into :r; "
                        "update cards set id_in_invoices_rows = :r where id = :c; "
                        "i = i + 1; end end")
                        .arg(kGoods)
                        .arg(kLots),
                    {inv}, db);
    std::printf("base of %d goods and %d lots filled in %.1f s\n", kGoods, kLots, seconds(t));
    t.restart();
    dm.Stock().SetGoodsBalances(inv, true);
    std::printf("balance register of the base filled in %.1f s\n", seconds(t));

    // The scans over half as many goods spread over the base: each goods scanned twice (a row,
    // then raised).
    std::vector<QString> scans;
    for (int i = 0; i < kScans; ++i)
        scans.push_back(barcodeOf((i / 2) * 397 % kGoods));

    // A new invoice of storage S1, silent, whose picker is never accepted (and counted).
    int pickerCalls = 0;
    auto newInvoice = [&](OutInvoiceDocument &d) {
        d.NoDialog = true;
        d.IDStorage = s1;
        d.IDDocReason = r01;
        d.NewInvoice();
        d.Sound = [](const QString &) {};
        d.ChooseLots = [&](TLotPicker &) {
            ++pickerCalls;
            return false;
        };
    };
    // Each round scans into a new invoice; the last one's rows are compared.
    auto doc = std::make_unique<OutInvoiceDocument>(&dm);
    newInvoice(*doc);

    // Both sides are warmed by one scan of a goods item the timed scans leave alone (the
    // program's into a document of its own): the program keeps the lot query's attachment and
    // statements for the day, and its first scan's attaching and preparing (some 60 ms) is
    // not a scan's cost; the bare side prepares its statements in the same way.
    const QString warmCode = barcodeOf(kGoods - 1);
    {
        OutInvoiceDocument warm(&dm);
        newInvoice(warm);
        warm.SetBarcode(warmCode);
    }
    pickerCalls = 0;
    // The bare statements, first in each round.
    const TCardsQuerySettings settings;
    double bare = 1e9, took = 1e9;
    int bareRows = 0;
    // The units each lot got from the bare scans, and the balances its row shows.
    std::map<qint64, qint64> bareUnits;
    std::map<qint64, QString> bareBalances;
    {
        fb::WorkScope scope(db, true);
        fb::Statement lot(nullptr, scope.transaction()), goods(nullptr, scope.transaction()),
            balances(nullptr, scope.transaction());
        balances.SetSQL(doctools::RowBalancesSQL());
        BareScan cards(scope.transaction(), s1, settings);
        lot.SetSQL(doc->LotStatementSQL());
        goods.SetSQL(QStringLiteral("select coalesce((select price_current from goods_registries r where r.id_goods = a.id and "
                                    "r.id_storage = :st), (select price_current from goods_registries r where r.id_goods = a.id "
                                    "and r.id_storage is null)), a.nds, a.place_cap, a.place_cap1, a.ispartial_discount from "
                                    "goods a where a.id = :id"));
        auto fetch = [](fb::Statement &q) {
            q.Execute();
            std::vector<std::vector<Variant>> rows;
            while (q.HasRow() && !q.Eof()) {
                rows.push_back(q.Row());
                if (!q.Next())
                    break;
            }
            q.Close(fb::EndAction::StayIn);
            return rows;
        };
        auto scan = [&](const QString &code) {
            const std::vector<qint64> lots = cards.Lots(code);
            bareRows += int(lots.size());
            const qint64 first = lots.empty() ? 0 : lots[0];
            if (first != 0)
                ++bareUnits[first];
            lot.SetParam(QStringLiteral("id"), Variant(first));
            const auto l = fetch(lot);
            goods.SetParam(QStringLiteral("st"), Variant(s1));
            goods.SetParam(QStringLiteral("id"), Variant(l.empty() ? Variant::null() : l[0][1]));
            fetch(goods);
            // A new row shows its balances: the goods item's, in the storage and of the lot.
            if (first != 0 && bareUnits[first] == 1 && !l.empty()) {
                balances.SetParam(QStringLiteral("id_goods"), l[0][1]);
                balances.SetParam(QStringLiteral("id_storage"), Variant(s1));
                balances.SetParam(QStringLiteral("id"), Variant(first));
                const auto b = fetch(balances);
                QStringList text;
                for (const Variant &v : b.empty() ? std::vector<Variant>() : b[0])
                    text << (v.isNullOrEmpty() ? QStringLiteral("1") : v.toString());
                bareBalances[first] = text.join(QLatin1Char(' '));
            }
        };
        scan(warmCode);
        // Three rounds, each side in turn, the best of each counted, in processor time (the
        // embedded database works in the process; other load on the machine disturbs it far
        // less than the wall clock).
        for (int round = 0; round < 3; ++round) {
            bareRows = 0;
            bareUnits.clear();
            bareBalances.clear();
            CpuTimer c;
            for (const QString &code : scans)
                scan(code);
            bare = std::min(bare, c.seconds());
            if (round > 0) {
                doc = std::make_unique<OutInvoiceDocument>(&dm);
                newInvoice(*doc);
            }
            pickerCalls = 0;
            c.restart();
            try {
                for (const QString &code : scans)
                    doc->SetBarcode(code);
            } catch (const Exception &e) {
                std::printf("scan failed: %s\n", e.message().toUtf8().constData());
                return 1;
            }
            took = std::min(took, c.seconds());
        }
    }
    std::printf("bare statements %.3f s, SetBarcode %.3f s (best of three, processor time)\n", bare, took);
    qint64 units = 0;
    std::map<qint64, qint64> docUnits;
    std::map<qint64, QString> docBalances;
    for (doc->TaThis.First(); !doc->TaThis.Eof(); doc->TaThis.Next()) {
        const qint64 q = doc->TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt();
        units += q;
        const qint64 lotId = doc->TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
        docUnits[lotId] += q;
        QStringList text;
        for (const char *stem : {"BALANCE", "BALANCE_STORAGE", "BALANCE_CARDS"})
            text << doc->TaThis.FieldByName(QLatin1String(stem))->AsString()
                 << doc->TaThis.FieldByName(QLatin1String(stem) + QStringLiteral("_DNMR"))->AsString();
        docBalances[lotId] = text.join(QLatin1Char(' '));
    }
    if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1 && !bareUnits.empty() && --bareUnits.rbegin()->second == 0)
        bareUnits.erase(std::prev(bareUnits.end()));
    qint64 bareUnitsSum = 0;
    for (const auto &[lotId, n] : bareUnits)
        bareUnitsSum += n;
    const bool sameBalances = docBalances == bareBalances;
    if (!sameBalances)
        for (const auto &[lotId, text] : docBalances)
            if (bareBalances[lotId] != text) {
                std::printf("DIFFERENT balances of lot %lld: document %s, bare %s\n", static_cast<long long>(lotId),
                            qPrintable(text), qPrintable(bareBalances[lotId]));
                break;
            }
    // The lots and units of both sides, lot by lot, as one text each.
    auto unitsText = [](const std::map<qint64, qint64> &m) {
        QStringList t;
        for (const auto &[lotId, n] : m)
            t << QStringLiteral("%1:%2").arg(lotId).arg(n);
        return t.join(QLatin1Char(' '));
    };
    const bool same = SameSides("lots and units", unitsText(docUnits), unitsText(bareUnits))
                      & SidesAgree("balances of the rows", sameBalances, QStringLiteral("see the line above"));
    std::printf("%d scans: %d rows, %lld units, picker shown %d times; bare: %d lots, %lld units, %d lot lines read%s\n", kScans,
                doc->TaThis.RecordCount(), static_cast<long long>(units), pickerCalls, int(bareUnits.size()),
                static_cast<long long>(bareUnitsSum), bareRows, same ? "  (the same lots and units)" : "  DIFFERENT");
    SidesWithin("SetBarcode against its bare statements", took, bare, 2.0);
    return SidesExit();
}
