// Goods into a receipt by barcode: 100,000 goods with two lots each (200,000 lots) and codes of
// mixed forms (the EAN-13 on the first lot's card, its GTIN-14 alone on the second's, every
// tenth goods known by its goods barcode only, a few hundred 20-character codes holding an
// EAN), 200 scans of distinct codes through the receipt model (the indexed look-up of the lots,
// the lot query, row filling, quantity checks and counts, balances, the recovery file), each
// scan timed, against the bare look-ups in the same run.
//
// The bare side is the least work that gives the receipt row the same figures, on statements
// prepared once: the lots of the code by its three indexed columns (card barcode, card GTIN,
// goods barcode) in the storage with their balances, the first of them with a balance chosen
// as the desk's picker lists it (the lowest lot ID of the goods); then one statement of that
// lot: its row, incoming invoice, supplier's name and document reason's code, card, producer
// and country, goods, the registry price (price only), the rejected-series match, the block
// flag, the goods' balance in the storage and the lot's balance, the card's own receipt
// (supplier, date, reason) and the goods' attributes of the storage and of every storage. What
// it reads is checked against the desk's rows (ID, goods, card, prices, VAT, dates, names,
// series, barcode, GTIN, registry price, balances, attributes): any difference prints DIFFERENT
// and the run fails.
//
// The bare side is timed a second time with the statements the desk's lot query runs for the
// code added (the candidate lots through the code indexes, then the lot statement over them,
// every column fetched), as the lot query's and the outgoing invoice's scan benches count them;
// that line is shown for comparison.
//
// Targets: the median scan at most 20 ms, all scans within 2 x the bare look-ups with the lot
// query's statements (the verdict: above it the program exits non-zero). Scans of
// unknown codes (which the indexed look-up answers without the contains-search over every lot)
// are timed apart: at most 0.5 s each, and the receipt gains no row.
#include "CashDesk.h"
#include "LoginParams.h"
#include "LotPicker.h"
#include "CardsQuery.h"
#include "MemDataSet.h"
#include "CpuClock.h"
#include "BareScan.h"
#include "BenchDatabase.h"
#include "DM.h"
#include "StockService.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FbClient.h"
#include "FormatSettings.h"
#include "AppDataFolderUnit.h"
#include "RecordingUiPort.h"
#include "SidesCheck.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// The cashier takes one package of the first lot the picker lists (a code finds two lots).
void TakeFirstLot(TCashDesk &desk)
{
    desk.Rows().ChooseLots = [](TLotPicker &p) {
        p.TaThis.First();
        p.TaThis.Edit();
        p.TaThis.FieldByName(QStringLiteral("THQUANTITY"))->SetAsLargeInt(1);
        p.TaThis.FieldByName(QStringLiteral("THQUANTITY_DNMR"))->SetAsInteger(1);
        p.TaThis.Post();
        return true;
    };
}

// The sizes; the first two arguments may give others (goods, scans) for a quick look.
int kGoods = 100000, kScans = 200;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

QString Barcode(int i) { return QStringLiteral("46%1").arg(i, 11, 10, QLatin1Char('0')); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2) {
        kGoods = std::max(1, atoi(argv[1]));
        kScans = std::max(1, atoi(argv[2]));
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetProcessFormatSettings(RussianFormatSettings());
    const auto ui = std::make_shared<TRecordingUiPort>();
    SetUiPort(ui);
    // Settings, logs and the receipt's recovery file go to a folder of this run.
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 st = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S', 1) returning id"), {}, db).toInt64();
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage) "
                                                      "values (1, current_date - 3, :s) returning id"),
                                       {st}, db)
                           .toInt64();
    QElapsedTimer t;
    t.start();
    // Lot 1: the EAN on its card (every tenth goods: only on the goods); lot 2: the GTIN-14
    // alone; every 300th goods also a 20-character code holding its EAN on lot 2's card.
    uib::UIBExecSQL(QStringLiteral("execute block (inv bigint = :inv) as declare i integer = 0; declare g bigint; "
                                   "declare c bigint; declare r bigint; declare b varchar(20); begin "
                                   "while (i < %1) do begin "
                                   "b = '46' || lpad(:i, 11, '0'); "
                                   "insert into goods (code, name, barcode, nds) values ('G' || :i, 'Товар ' || :i, "
                                   "iif(mod(:i, 10) = 0, :b, null), 10) returning id into :g; "
                                   "insert into cards (id_goods, seria, barcode) values (:g, 'S' || :i, "
                                   "iif(mod(:i, 10) = 0, null, :b)) returning id into :c; "
                                   "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                   "price, price_out, nds, nds_out) values (:inv, :g, :c, 5, 1, 80, 100, 10, 10) "
                                   "returning id into :r; "
                                   "update cards set id_in_invoices_rows = :r where id = :c; "
                                   "insert into cards (id_goods, seria, gtin, barcode) values (:g, 'T' || :i, '0' || :b, "
                                   "iif(mod(:i, 300) = 7, 'XY' || :b || 'ABCDE', null)) returning id into :c; "
                                   "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                   "price, price_out, nds, nds_out) values (:inv, :g, :c, 5, 1, 80, 100, 10, 10) "
                                   "returning id into :r; "
                                   "update cards set id_in_invoices_rows = :r where id = :c; "
                                   "i = i + 1; end end")
                        .arg(kGoods),
                    {inv}, db);
    // Goods attributes for every storage on every seventh goods, of the storage on every
    // eleventh (its zeros and empty box left to the former).
    uib::UIBExecSQL(QStringLiteral("insert into goods_attributes (id_goods, id_storage, isrequired, min_quantity, box) "
                                   "select id, null, 1, 3, 'A' || id from goods where mod(id, 7) = 0"),
                    {}, db);
    uib::UIBExecSQL(QStringLiteral("insert into goods_attributes (id_goods, id_storage, isrequired, min_quantity, box) "
                                   "select id, :s, 0, mod(id, 4), null from goods where mod(id, 11) = 0"),
                    {st}, db);
    dm.Stock().SetGoodsBalances(0, false);
    std::printf("%d goods with two lots each filled in %.1f s\n", kGoods, seconds(t));
    // One code through its parts, to show where the time goes before the timed runs.
    {
        const QString code = Barcode(kGoods / 3);
        CpuTimer c;
        {
            fb::WorkScope scope(db, false);
            std::vector<qint64> lots;
            const bool sure = FindScanCandidateLots(scope.transaction(), code, 0, lots);
            std::printf("indexed look-up: %.2f ms, %zu lots%s\n", c.seconds() * 1000, lots.size(), sure ? "" : " (gave up)");
        }
        {
            fb::Database other;
            SetLoginParams(&other);
            c.restart();
            other.Attach();
            SetContextParams(&other);
            std::printf("attachment: %.2f ms\n", c.seconds() * 1000);
            other.Detach();
            MemDataSet ds;
            TCardsQueryArgs a;
            a.FilterCode = QStringLiteral("1");
            a.FilterType = ctID_GOODS;
            a.CurrStorage = st;
            c.restart();
            GetCardsQuery(&ds, a, TCardsQuerySettings::Read(), TCardsQueryWait());
            std::printf("lot query of one goods ID: %.2f ms, %d rows\n", c.seconds() * 1000, ds.RecordCount());
        }
        for (bool containsOnly : {false, true}) {
            MemDataSet ds;
            TCardsQueryArgs a;
            a.FilterCode = code;
            a.FilterType = ctBarcode;
            a.CurrStorage = st;
            a.ContainsSearchOnly = containsOnly;
            c.restart();
            GetCardsQuery(&ds, a, TCardsQuerySettings::Read(), TCardsQueryWait());
            std::printf("lot query %s: %.2f ms, %d rows\n", containsOnly ? "contains-search" : "indexed", c.seconds() * 1000,
                        ds.RecordCount());
        }
    }
    {
        TCashDesk desk;
        desk.Receipt().SetCurrStorage(st);
        desk.Receipt().SetStopRestoreCashSession(true);
        TakeFirstLot(desk);
        desk.OpenNaklad();
        t.restart();
        desk.Rows().SetBarCode(Barcode(kGoods / 2));
        std::printf("one scan: %.3f s\n", seconds(t));
    }

    // Scans spread over the whole goods book.
    QStringList codes;
    for (int i = 0; i < kScans; ++i)
        codes << Barcode(int((qint64(i) * 7919 * 13) % kGoods));

    // Each scan timed (processor time: the embedded database works in this process).
    std::vector<double> perScan;
    // The figures of a receipt row both sides must agree on: the desk's field and the bare
    // side's column.
    static const char *const kFigures[][2] = {
        {"ID", "ID"},
        {"ID_GOODS", "ID_GOODS"},
        {"ID_CARDS", "ID_CARDS"},
        {"PRICE_OUT", "PRICE_OUT"},
        {"PRICE", "PRICE_OUT"}, // no discount: the list price
        {"PRICE_IN", "PRICE"},
        {"NDS_OUT", "NDS_OUT"},
        {"NDS_SUP", "NDS"},
        {"DATE_DOC_IN", "DATE_DOC"},
        {"NAME_ORGS_IN", "NAME_ORGS"},
        {"CODE_DOC_REASONS_IN", "CODE_DOC_REASONS"},
        {"info_preq", "INFO_PREQ"},
        {"SERIA", "SERIA"},
        {"SHELF_LIFE", "SHELF_LIFE"},
        {"PRICE_FIRST", "PRICE_FIRST"},
        {"PRICE_SUP", "PRICE_CARD"},
        {"PRICE_REGISTRY", "PRICE_REGISTRY"},
        {"NAME_PRODUCER", "NAME_PRODUCER"},
        {"BARCODE", "BARCODE"},
        {"GTIN", "GTIN"},
        {"NAME", "NAME"},
        {"CODE", "CODE"},
        {"UNITS", "UNITS"},
        {"ISLIVENEED", "ISLIVENEED"},
        {"PRICE_RP", "PRICE_RP"},
        {"TYPE_BS", "TYPE_BS"},
        {"BALANCE", "BALANCE"},
        {"BALANCE_DNMR", "BALANCE_DNMR"},
        {"BALANCE_CARD", "BALANCE_CARD"},
        {"BALANCE_CARD_DNMR", "BALANCE_CARD_DNMR"},
        {"NAME_ORGS", "CARD_ORGS_NAME"},
        {"DATE_DOC", "CARD_DATE_DOC"},
        {"CODE_DOC_REASONS_SUP", "CARD_DOC_REASONS_CODE"},
        {"ISREQUIRED", "ISREQUIRED"},
        {"MINQUANTITY", "MINQUANTITY"},
        {"BOX", "BOX"},
    };
    const int kFigureCount = int(sizeof kFigures / sizeof kFigures[0]);
    using Figures = std::vector<Variant>;
    std::vector<Figures> deskRows, bareFigures;
    auto model = [&] {
        TCashDesk desk;
        desk.Receipt().SetCurrStorage(st);
        desk.Receipt().SetStopRestoreCashSession(true);
        TakeFirstLot(desk);
        desk.OpenNaklad();
        perScan.clear();
        for (const QString &c : codes) {
            CpuTimer one;
            desk.Rows().SetBarCode(c);
            perScan.push_back(one.seconds());
        }
        deskRows.clear();
        DataSet &t = desk.Receipt().Table();
        for (t.First(); !t.Eof(); t.Next()) {
            Figures f;
            for (int i = 0; i < kFigureCount; ++i)
                f.push_back(t.FieldByName(QString::fromLatin1(kFigures[i][0]))->Value());
            deskRows.push_back(f);
        }
        return desk.Receipt().Table().RecordCount();
    };
    // WithLotQuery: the statements the desk's lot query runs for the code as well (the candidate
    // lots through the code indexes and the lot statement over them, every column fetched), as
    // the lot query's own bench and the outgoing invoice's scan bench count them.
    const TCardsQuerySettings settings = TCardsQuerySettings::Read();
    auto bare = [&](bool WithLotQuery) {
        fb::WorkScope scope(db, false);
        BareScan cards(scope.transaction(), st, settings);
        fb::Statement lots(nullptr, scope.transaction()), row(nullptr, scope.transaction());
        // The lots of the code by each of its three indexed columns, with their balances.
        lots.SetSQL(QStringLiteral("select r.id, b.balance from cards c "
                                   "join in_invoices_rows r on r.id_cards = c.id + 0 "
                                   "join in_invoices h on h.id = r.id_in_invoices and h.id_storage = :s "
                                   "left join get_balances(r.id) b on 1=1 where c.barcode = :b "
                                   "union all select r.id, b.balance from cards c "
                                   "join in_invoices_rows r on r.id_cards = c.id + 0 "
                                   "join in_invoices h on h.id = r.id_in_invoices and h.id_storage = :s "
                                   "left join get_balances(r.id) b on 1=1 where c.gtin = :g "
                                   "union all select r.id, b.balance from goods g "
                                   "join in_invoices_rows r on r.id_goods = g.id + 0 "
                                   "join in_invoices h on h.id = r.id_in_invoices and h.id_storage = :s "
                                   "left join get_balances(r.id) b on 1=1 where g.barcode = :b"));
        // Everything the row is filled with, of the chosen lot.
        row.SetSQL(QStringLiteral(
            "select r.id, r.id_goods, r.id_cards, r.price_out, r.price, r.nds_out, r.nds, "
            "h.date_doc, h.id_orgs, h.id_doc_reasons, h.info_preq, o.name as name_orgs, dr.code as code_doc_reasons, "
            "c.seria, c.shelf_life, c.id_producers, c.price_first, c.price as price_card, c.price_registry, c.action_lab, "
            "c.ismarking, c.individual_order, c.gtin, coalesce(c.barcode, g.barcode) as barcode, "
            "p.name as name_producer, p.id_countries, co.name as name_country, "
            "g.name, g.mnn, g.code, g.units, g.isrecepted, g.isneedrecept, g.isliveneed, g.isnarcotic, g.litres, "
            "g.isfloatbarcode, g.info, g.maxdiscount, g.maxpercent, g.ispartial_discount, "
            "nullif(rp.price, 0) as price_rp, nullif(bs.result_isbadseria, 0) as type_bs, "
            "(select isenabled from in_invoices_rows_block where id = r.id) as blocked, "
            "b1.balance, b1.balance_dnmr, "
            "b.balance as balance_card, b.balance_dnmr as balance_card_dnmr, "
            "oc.name as card_orgs_name, c.date_doc as card_date_doc, rc.code as card_doc_reasons_code, "
            "iif(coalesce(ga.isrequired, 0) = 0 and ga1.isrequired is not null, ga1.isrequired, ga.isrequired) as isrequired, "
            "iif(coalesce(ga.min_quantity, 0) = 0 and ga1.min_quantity is not null, ga1.min_quantity, ga.min_quantity) "
            "as minquantity, coalesce(ga.box, ga1.box) as box "
            "from in_invoices_rows r join in_invoices h on h.id = r.id_in_invoices "
            "join goods g on g.id = r.id_goods "
            "left join orgs o on o.id = h.id_orgs "
            "left join doc_reasons dr on dr.id = h.id_doc_reasons "
            "left join cards c on c.id = r.id_cards "
            "left join orgs oc on oc.id = c.id_orgs "
            "left join doc_reasons rc on rc.id = c.id_doc_reasons "
            "left join goods_attributes ga on ga.id_goods = r.id_goods and ga.id_storage = :s2 "
            "left join goods_attributes ga1 on ga1.id_goods = r.id_goods and ga1.id_storage is null "
            "left join producers p on p.id = c.id_producers "
            "left join countries co on co.id = p.id_countries "
            "left join get_registry_price_value(r.id_goods, c.id_producers, nullif(trim(coalesce(c.barcode, g.barcode)), ''), "
            "nullif(trim(c.gtin), ''), current_date, g.isliveneed) rp on 1=1 "
            "left join find_in_bad_series(r.id_goods, c.id_producers, c.seria, g.name, coalesce(c.barcode, g.barcode), "
            "c.gtin) bs on 1=1 "
            "left join get_balances1(r.id_goods, :s) b1 on 1=1 "
            "left join get_balances(r.id) b on 1=1 "
            "where r.id = :id"));
        bareFigures.clear();
        int n = 0;
        for (const QString &c : codes) {
            if (WithLotQuery)
                cards.Rows(c);
            lots.SetParam(QStringLiteral("s"), st);
            lots.SetParam(QStringLiteral("b"), c);
            lots.SetParam(QStringLiteral("g"), QStringLiteral("0") + c);
            lots.Execute();
            // The picker lists the lots of one goods and invoice date by ID: the lowest with a
            // balance is the first.
            qint64 lot = 0;
            for (; lots.HasRow() && !lots.Eof(); lots.Next()) {
                const Variant balance = lots.Value(1);
                const qint64 id = lots.Value(0).toInt64();
                if (!balance.isNullOrEmpty() && balance.toInt64() > 0 && (lot == 0 || id < lot))
                    lot = id;
            }
            lots.Close(fb::EndAction::StayIn);
            if (lot == 0)
                continue;
            row.SetParam(QStringLiteral("s"), st);
            row.SetParam(QStringLiteral("s2"), st);
            row.SetParam(QStringLiteral("id"), Variant(lot));
            row.Execute();
            Figures f;
            for (int i = 0; i < kFigureCount; ++i)
                f.push_back(row.Value(QString::fromLatin1(kFigures[i][1])));
            row.Close(fb::EndAction::StayIn);
            bareFigures.push_back(f);
            ++n;
        }
        return n;
    };
    // Whether a desk value and a bare value are the same figure: both empty (an empty text
    // counts as none), equal numbers (money to the 4th decimal, dates) or equal texts.
    auto same = [](const Variant &d, const Variant &b) {
        const bool dn = d.isNullOrEmpty() || (!d.isNumeric() && d.toString().isEmpty());
        const bool bn = b.isNullOrEmpty() || (!b.isNumeric() && b.toString().isEmpty());
        if (dn || bn)
            return dn == bn;
        if (d.isNumeric() && b.isNumeric())
            return std::fabs(d.toDouble() - b.toDouble()) < 0.00005;
        return d.toString() == b.toString();
    };
    // Warm both paths once, then the best of three runs each, so that a busy machine weighs on
    // both alike.
    bare(false);
    bare(true);
    model();
    double bareTook = 1e9, bareLotTook = 1e9, took = 1e9;
    std::vector<double> best;
    int rows = 0, bareRows = 0;
    for (int run = 0; run < 3; ++run) {
        CpuTimer c;
        bareRows = bare(false);
        bareTook = std::min(bareTook, c.seconds());
        c.restart();
        bare(true);
        bareLotTook = std::min(bareLotTook, c.seconds());
        c.restart();
        rows = model();
        const double took1 = c.seconds();
        if (took1 < took) {
            took = took1;
            best = perScan;
        }
    }
    // Statements per scan of each side, counted in a run of their own (not timed); with
    // VEX_BENCH_SQL=1 the desk's statements are listed by how often they ran.
    {
        std::map<QString, int> texts;
        long long executed = 0;
        fb::SetTraceHook([&](const QString &sql, const std::vector<Variant> &) {
            ++executed;
            ++texts[sql.simplified().left(110)];
        });
        model();
        const long long deskStatements = executed;
        const std::map<QString, int> deskTexts = texts;
        executed = 0;
        bare(true);
        const long long bareStatements = executed;
        fb::SetTraceHook(nullptr);
        std::printf("statements per scan: desk %.1f, bare with the lot query's statements %.1f\n",
                    double(deskStatements) / kScans, double(bareStatements) / kScans);
        if (qEnvironmentVariableIntValue("VEX_BENCH_SQL") == 1)
            for (const auto &[sql, n] : deskTexts)
                std::printf("%6d  %s\n", n, qPrintable(sql));
    }
    std::sort(best.begin(), best.end());
    const double median = best.empty() ? 0 : best[best.size() / 2] * 1000;
    const double worst = best.empty() ? 0 : best.back() * 1000;
    std::printf("receipt rows %d (bare look-ups found %d)\n", rows, bareRows);
    std::printf("per scan: median %.2f ms, slowest %.2f ms%s\n", median, worst,
                median <= 20.0 ? "  within target" : "  ABOVE TARGET");
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n",
                qPrintable(QStringLiteral("%1 scans, %2 goods").arg(kScans).arg(kGoods)), took, bareTook, took / bareTook,
                took / bareTook <= 2.0 ? "  within target" : "  ABOVE TARGET");
    std::printf("%-28s %8.3f s  bare with the lot query's statements %8.3f s  ratio %5.2f x\n", "", took, bareLotTook,
                took / bareLotTook);
    // The verdict: the scans within 2 x the statements the desk's lot query needs for them.
    SidesWithin("cash desk's scans against the lot query's statements", took, bareLotTook, 2.0);
    // Unknown codes: the look-up finds nothing and the contains-search reads every lot.
    {
        TCashDesk desk;
        desk.Receipt().SetCurrStorage(st);
        desk.Receipt().SetStopRestoreCashSession(true);
        TakeFirstLot(desk);
        desk.OpenNaklad();
        std::vector<double> unknown;
        const int before = desk.Receipt().Table().RecordCount();
        bool told = true;
        for (int i = 0; i < 5; ++i) {
            const qsizetype shown = ui->Records(UiRecord::PrepareHint).size();
            CpuTimer one;
            desk.Rows().SetBarCode(QStringLiteral("99%1").arg(i, 11, 10, QLatin1Char('0')));
            unknown.push_back(one.seconds() * 1000);
            // Each scan ends with the desk's message for a code it does not know.
            const QList<UiRecord> hints = ui->Records(UiRecord::PrepareHint);
            told = hints.size() == shown + 1 && hints.last().Text == QStringLiteral("Нет в наличии такого товара!") && told;
        }
        std::sort(unknown.begin(), unknown.end());
        const bool none = desk.Receipt().Table().RecordCount() == before;
        std::printf("unknown codes: median %.1f ms, slowest %.1f ms over %zu scans%s%s%s\n", unknown[unknown.size() / 2],
                    unknown.back(), unknown.size(), unknown.back() <= 500 ? "  within target" : "  ABOVE TARGET",
                    none ? "" : "  BUT THE RECEIPT GAINED ROWS", told ? ", each told \"Нет в наличии такого товара!\"" : "  BUT NOT TOLD SO");
        if (!none || !told)
            return 1;
    }
    // The bare side read what the desk's rows hold, row by row (the scans' order).
    int differ = 0;
    if (deskRows.size() != bareFigures.size()) {
        std::printf("DIFFERENT: the desk has %zu rows, the bare side %zu\n", deskRows.size(), bareFigures.size());
        differ = 1;
    }
    for (size_t r = 0; r < std::min(deskRows.size(), bareFigures.size()); ++r)
        for (int i = 0; i < kFigureCount; ++i)
            if (!same(deskRows[r][size_t(i)], bareFigures[r][size_t(i)]) && ++differ <= 5)
                std::printf("DIFFERENT: row %zu %s: desk \"%s\", bare \"%s\"\n", r + 1, kFigures[i][0],
                            qPrintable(deskRows[r][size_t(i)].toString()), qPrintable(bareFigures[r][size_t(i)].toString()));
    if (differ == 0)
        std::printf("the bare side read the same %d figures of each of the %zu rows as the desk\n", kFigureCount,
                    deskRows.size());
    SameSides("receipt rows against the bare look-ups' rows", rows, bareRows);
    return differ == 0 ? SidesExit() : 1;
}
