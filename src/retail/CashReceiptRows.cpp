// The rows of the cash receipt: a row filled from its lot (limits, register price and section,
// the marking notice), the row's price with its rounding and mark-up checks, the maximum price
// and expiry checks, the quantity handler with its refusals, and the row commands (one unit
// more or less, delete).
#include "CashReceiptRows.h"

#include <QRegularExpression>

#include "AppIniFile.h"
#include "CashDeskPrivate.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "MarkService.h"
#include "DateTime.h"
#include "Field.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <cmath>

using namespace cashdesk;

namespace {

const QString kNoMinus = QStringLiteral("Запрещены отрицательные остатки!");
const QString kBlocked = QStringLiteral("Данный товар запрещен к отгрузке");

// The goods' columns a row is filled with (the goods table as "g").
const char kGoodsColumns[] = "g.name as goods_name, g.mnn, g.code, g.units, g.isrecepted, g.isneedrecept, g.isliveneed, "
                             "g.isnarcotic, g.barcode as goods_barcode, g.litres, g.isfloatbarcode, g.info, g.maxdiscount, "
                             "g.maxpercent, g.ispartial_discount";

// The goods' attributes of the receipt's storage ("ga") and of every storage ("ga1"), joined on
// the goods ID given; the storage is the statement's first parameter.
const char kAttributeColumns[] = ", ga.isrequired as ga_isrequired, ga.min_quantity as ga_min_quantity, ga.box as ga_box, "
                                 "ga1.isrequired as ga1_isrequired, ga1.min_quantity as ga1_min_quantity, ga1.box as ga1_box";

// Gives the two left joins that kAttributeColumns reads. goodsId is pasted into the SQL as text,
// so it must be a column expression such as "a.id_goods", not a value. "is not distinct from"
// treats two nulls as equal, so with no storage set ga finds the same null-storage row as ga1
// instead of nothing.
QString attributeJoins(const char *goodsId)
{
    return QStringLiteral(" left join goods_attributes ga on ga.id_goods = %1 and ga.id_storage is not distinct from "
                          "cast(:id_storage as bigint)"
                          " left join goods_attributes ga1 on ga1.id_goods = %1 and ga1.id_storage is null")
        .arg(QLatin1String(goodsId));
}

// Storage 0 means none and is sent as null, the value that attributes and gift rules for all
// storages carry in id_storage. Sent as 0 it would match neither a storage nor those common rows.
Variant storageParam(qint64 storage)
{
    return storage != 0 ? Variant(storage) : Variant::null();
}

} // namespace

// ---- row filling

bool TCashReceiptRows::lotMarked(qint64 lot)
{
    // Row code calls this several times for one lot, so the last lot and its answer are kept: -1
    // not asked yet, 0 unmarked, 1 marked. Lot 0 (goods without a lot) is unmarked and leaves the
    // kept answer alone.
    if (lot == 0)
        return false;
    if (lot != FMarkedLot || FMarkedLotAnswer < 0) {
        FMarkedLot = lot;
        // The condition groups as (IsMarking or HasMarks above 0) ? 1 : 0, so either the card's
        // flag or a stored mark is enough. SetRecord works out the same answer from its own read;
        // a change to the rule has to be made in both places.
        FMarkedLotAnswer = DM()->Marks().IsMarking(lot) || DM()->Marks().HasMarks(lot) > 0 ? 1 : 0;
    }
    return FMarkedLotAnswer == 1;
}

// Fills the current row from the lot in ID, or from ID_GOODS when ID is 0. The steps depend on
// each other: lot, card, goods with their limits, register price and section, price, then the
// checks that compare those results. Fields are set directly with no Edit here, so the caller must
// already have the row in edit or insert state.
void TCashReceiptRows::SetRecord()
{
    // The lot's marking is read again for every row filled: its marks may have come in since.
    FMarkedLotAnswer = -1;
    DataSet &t = FReceipt.Table();
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    // Cleared first so that a row whose lot was changed keeps nothing of the former lot. ID_GOODS
    // is left out of the list because for goods without a lot it is the input that the goods read
    // further down starts from.
    for (const char *n : {"ID_CARDS", "PRICE_OUT", "NDS", "NDS_OUT", "NDS_SUP", "BARCODE", "GTIN", "PRICE_IN", "PRICE_SUP",
                          "ID_ORGS", "ID_ORGS_IN", "NAME_ORGS", "NAME_ORGS_IN", "DATE_DOC", "DATE_DOC_IN", "ID_DOC_REASONS",
                          "CODE_DOC_REASONS", "ID_DOC_REASONS_SUP", "CODE_DOC_REASONS_SUP", "ID_DOC_REASONS_IN",
                          "CODE_DOC_REASONS_IN"})
        f(n)->Clear();
    const qint64 lot = f("ID")->AsLargeInt();
    // Becomes true once the lot's row is found. The registered price, the rejected series and the
    // marking then come from that one read; while it is false the later steps ask for them
    // separately.
    bool lotRead = false;
    // The lot's row, its invoice, supplier and reason, its card with producer and country, and
    // its goods come in one read: a scan fills a row at every code.
    MemDataSet q;
    if (lot != 0) {
        // One statement, built once, covers the whole filling. Its left joins keep the lot's row
        // when the supplier, card, producer or goods is absent, and those columns come back null.
        // The fallbacks inside it, such as the card's barcode before the goods' barcode, repeat
        // the ones the row fields use below, so both must change together or the price and series
        // would be looked up by values the row does not show.
        static const QString sql = QStringLiteral("select a.id_cards, a.id_goods, a.price_out, a.nds_out, a.nds, a.price, b.date_doc, "
                                       "b.id_doc_reasons, b.id_orgs, b.info_preq, o.name as name_orgs, "
                                       "r.code as code_doc_reasons, c.id as card_id, c.shelf_life, c.seria, c.id_producers, "
                                       "c.price_first, c.price as price_card, c.price_registry, c.action_lab, c.ismarking, "
                                       "c.individual_order, c.barcode, c.gtin, p.id as producer_id, p.name as name_producer, "
                                       "p.id_countries, n.name as name_country, c.id_doc_reasons as card_doc_reasons, "
                                       "rc.code as card_doc_reasons_code, c.id_orgs as card_orgs, oc.name as card_orgs_name, "
                                       "c.date_doc as card_date_doc, g.id as goods_id, "
                                       // what the lot's marking is asked by (TMarkService::IsMarking, HasMarks)
                                       "(select cm.ismarking from cards cm where cm.id = a.id) as lot_card_ismarking, "
                                       "(select count(*) from in_invoices_marks m where m.id_in_invoices_rows = a.id) as lot_marks, "
                                       "(select isenabled from in_invoices_rows_block k where k.id = a.id) as lot_blocked, "
                                       // whether the goods has related goods and a gift rule in force (the
                                       // receipt's links ask for them only then)
                                       "(select first 1 1 from goods_join_cash j join goods jg on jg.id = j.id_goods_join "
                                       "where j.id_goods = a.id_goods) as goods_has_related, "
                                       "(select first 1 1 from goods_gifts gg where gg.id_goods = a.id_goods and "
                                       "(gg.id_storage = cast(:id_storage as bigint) or gg.id_storage is null) and gg.isdisabled = 0 "
                                       "and (gg.date_start is null or gg.date_start <= cast(:curr_date as date)) "
                                       "and (gg.date_end is null or gg.date_end >= cast(:curr_date as date))) as goods_has_gift, "
                                       "rp.price as lot_registry_price, bs.result_isbadseria as bs_isbadseria, "
                                       "bs.result_id_bad_series as bs_id_bad_series, bs.result_seria as bs_seria, "
                                       "bs.result_param as bs_param, bs.result_name_letter as bs_name_letter, "
                                       "bs.result_typename as bs_typename, bs.result_date_doc_letter as bs_date_doc_letter, "
                                       "bl.balance as lot_balance, bl.balance_dnmr as lot_balance_dnmr, "
                                       "bg.balance as goods_balance, bg.balance_dnmr as goods_balance_dnmr, ")
                            + QLatin1String(kGoodsColumns) + QLatin1String(kAttributeColumns)
                            + QStringLiteral(" from in_invoices_rows a join in_invoices b on a.id_in_invoices = b.id "
                                                        "left join orgs o on o.id = b.id_orgs "
                                                        "left join doc_reasons r on r.id = b.id_doc_reasons "
                                                        "left join cards c on c.id = a.id_cards "
                                                        "left join doc_reasons rc on rc.id = c.id_doc_reasons "
                                                        "left join orgs oc on oc.id = c.id_orgs "
                                                        "left join producers p on p.id = c.id_producers "
                                                        "left join countries n on n.id = p.id_countries "
                                                        "left join goods g on g.id = a.id_goods")
                            + attributeJoins("a.id_goods")
                            // What the rest of the filling asks of this lot: the registered
                            // price, the rejected-series match, both balances and the block
                            // flag, with the values the row takes (the card's barcode, else
                            // the goods').
                            + QStringLiteral(" left join get_registry_price_value(nullif(a.id_goods, 0), "
                                             "nullif(iif(c.id is null, null, c.id_producers), 0), "
                                             "nullif(trim(iif(c.id is null, g.barcode, coalesce(c.barcode, g.barcode))), ''), "
                                             "nullif(trim(iif(c.id is null, null, c.gtin)), ''), "
                                             "cast(:curr_date as date), coalesce(g.isliveneed, 0)) rp on 1=1"
                                             " left join find_in_bad_series(a.id_goods, iif(c.id is null, null, c.id_producers), "
                                             "iif(c.id is null, null, c.seria), g.name, "
                                             "iif(c.id is null, g.barcode, coalesce(c.barcode, g.barcode)), "
                                             "iif(c.id is null, null, c.gtin)) bs on 1=1"
                                             " left join get_balances(a.id, cast(:date_required as timestamp)) bl on 1=1"
                                             " left join get_balances1(a.id_goods, cast(:id_storage as bigint), "
                                             "cast(:date_required as timestamp)) bg on 1=1"
                                             " where a.id = :id");
        // The time is taken once, so all parts of the read use the same moment: its whole part is
        // the date for the gift rules and the registered price, the full value is the moment the
        // balances are asked for.
        const DateTime now = dt::Now();
        // The values follow the order in which the parameter names first appear in the text:
        // id_storage, curr_date, date_required, id. The names repeat, but four values are passed;
        // a new parameter put earlier in the SQL shifts this list.
        DM()->ReadQuery(&q, sql, {storageParam(FReceipt.CurrStorage()), Variant::fromDateTime(std::floor(now)),
                                  Variant::fromDateTime(now), Variant(lot)});
        // A lot that is not found also loses its goods. With ID_GOODS empty, the goods, section,
        // price-registry and rejected-series steps below are skipped, and the row does not keep
        // goods that its lot cannot confirm.
        if (q.IsEmpty()) {
            f("ID_GOODS")->Clear();
        } else {
            auto v = [&q](const char *n) { return q.FieldByName(QString::fromLatin1(n))->Value(); };
            const Variant cardMarking = v("LOT_CARD_ISMARKING"), marks = v("LOT_MARKS");
            // Builds a fraction from a balance and its denominator column. A missing amount counts
            // as 0 and a missing or zero denominator as 1, so 5 with no denominator is 5/1 and the
            // fraction never gets a zero below the line.
            auto balance = [&v](const char *n, const char *d) {
                const Variant dn = v(d);
                const qint64 den = dn.isNullOrEmpty() ? 0 : dn.toInt64();
                return MakeRational(v(n).isNullOrEmpty() ? 0 : v(n).toInt64(), den == 0 ? 1 : int32_t(den));
            };
            const Variant blocked = v("LOT_BLOCKED");
            // Hands the balances and the block flag to the receipt, which keeps them while a
            // BalanceScope is open. SetQuantity and rowChecks then see the figures of this read
            // instead of asking again in the same scan.
            FReceipt.keepLotReads(v("ID_GOODS").isNullOrEmpty() ? 0 : v("ID_GOODS").toInt64(),
                                  balance("GOODS_BALANCE", "GOODS_BALANCE_DNMR"), lot,
                                  balance("LOT_BALANCE", "LOT_BALANCE_DNMR"), !blocked.isNullOrEmpty() && blocked.toInt() != 0);
            // Both columns are "select first 1 1" subqueries, null when no row matches, so it is
            // the presence of a value that answers yes, not the value itself.
            FReceipt.keepGoodsLinks(v("ID_GOODS").isNullOrEmpty() ? 0 : v("ID_GOODS").toInt64(),
                                    !v("GOODS_HAS_RELATED").isNullOrEmpty(), !v("GOODS_HAS_GIFT").isNullOrEmpty());
            lotRead = true;
            // Replaces the answer forgotten at the start, so that registerPriceAndSection and
            // needMark call lotMarked for this lot without a further query.
            FMarkedLot = lot;
            FMarkedLotAnswer = (!cardMarking.isNullOrEmpty() && cardMarking.toInt() == 1)
                                       || (!marks.isNullOrEmpty() && marks.toInt64() > 0)
                                   ? 1
                                   : 0;
            f("ID_CARDS")->SetValue(v("ID_CARDS"));
            f("ID_GOODS")->SetValue(v("ID_GOODS"));
            f("PRICE_OUT")->SetValue(v("PRICE_OUT"));
            // The rate of sale goes into both NDS and NDS_OUT, while the lot's own nds column is
            // the supplier's rate and goes into NDS_SUP. The limits below are calculated from
            // NDS_OUT and NDS_SUP, the register section from NDS.
            f("NDS")->SetValue(v("NDS_OUT"));
            f("NDS_OUT")->SetValue(v("NDS_OUT"));
            f("NDS_SUP")->SetValue(v("NDS"));
            f("PRICE_IN")->SetValue(v("PRICE"));
            f("PRICE_SUP")->SetValue(v("PRICE"));
            f("ID_ORGS")->SetValue(v("ID_ORGS"));
            f("ID_ORGS_IN")->SetValue(v("ID_ORGS"));
            if (!v("ID_ORGS").isNull()) {
                f("NAME_ORGS_IN")->SetValue(v("NAME_ORGS"));
                f("NAME_ORGS")->SetValue(v("NAME_ORGS"));
            }
            // The same date is written twice on purpose of the card step below: DATE_DOC_IN keeps
            // the lot's invoice, DATE_DOC is replaced by the card's date when the lot has a card.
            // ID_ORGS and ID_ORGS_IN work the same way.
            f("DATE_DOC_IN")->SetValue(v("DATE_DOC"));
            f("DATE_DOC")->SetValue(v("DATE_DOC"));
            f("ID_DOC_REASONS_IN")->SetValue(v("ID_DOC_REASONS"));
            if (!v("ID_DOC_REASONS").isNull())
                f("CODE_DOC_REASONS_IN")->SetValue(v("CODE_DOC_REASONS"));
            f("info_preq")->SetValue(v("INFO_PREQ"));
        }
    }
    for (const char *n : {"BARCODE", "GTIN", "SHELF_LIFE", "SERIA", "ID_PRODUCERS", "NAME_PRODUCER", "ID_COUNTRIES",
                          "NAME_COUNTRY", "PRICE_FIRST", "PRICE_SUP", "PRICE_REGISTRY", "ACTION_LAB"})
        f(n)->Clear();
    // The card comes only with its lot (ID_CARDS was cleared above and set from the lot).
    if (!q.IsEmpty() && f("ID_CARDS")->AsLargeInt() != 0 && !q.FieldByName(QStringLiteral("CARD_ID"))->IsNull()) {
        auto v = [&q](const char *n) { return q.FieldByName(QString::fromLatin1(n))->Value(); };
        f("SHELF_LIFE")->SetValue(v("SHELF_LIFE"));
        f("SERIA")->SetValue(v("SERIA"));
        f("ID_PRODUCERS")->SetValue(v("ID_PRODUCERS"));
        // The producer's ID can point to a producer the join did not find. PRODUCER_ID comes from
        // the joined table, so testing it too leaves the name and country empty in that case,
        // while ID_PRODUCERS is still kept.
        if (!v("ID_PRODUCERS").isNull() && !v("PRODUCER_ID").isNull()) {
            f("NAME_PRODUCER")->SetValue(v("NAME_PRODUCER"));
            f("ID_COUNTRIES")->SetValue(v("ID_COUNTRIES"));
            f("NAME_COUNTRY")->SetValue(v("NAME_COUNTRY"));
        }
        f("PRICE_FIRST")->SetValue(v("PRICE_FIRST"));
        f("PRICE_SUP")->SetValue(v("PRICE_CARD"));
        f("PRICE_REGISTRY")->SetValue(v("PRICE_REGISTRY"));
        f("ACTION_LAB")->SetValue(v("ACTION_LAB"));
        f("ismarking")->SetValue(v("ISMARKING"));
        f("individual_order")->SetValue(v("INDIVIDUAL_ORDER"));
        // May be null here; the goods step then puts in the goods' barcode. The order matters,
        // because a barcode of the card has to win over the general one.
        f("BARCODE")->SetValue(v("BARCODE"));
        f("GTIN")->SetValue(v("GTIN"));
        // The supplier, date and reason of the card's own receipt: a lot brought by a transfer
        // keeps the transfer's in the _IN fields.
        f("ID_ORGS")->SetValue(v("CARD_ORGS"));
        f("NAME_ORGS")->SetValue(v("CARD_ORGS_NAME"));
        f("DATE_DOC")->SetValue(v("CARD_DATE_DOC"));
        f("ID_DOC_REASONS_SUP")->SetValue(v("CARD_DOC_REASONS"));
        if (!v("CARD_DOC_REASONS").isNull())
            f("CODE_DOC_REASONS_SUP")->SetValue(v("CARD_DOC_REASONS_CODE"));
    }
    for (const char *n : {"BOX", "ISRECEPTED", "IsNeedRecept", "ISLIVENEED", "ISNARCOTIC", "NAME", "CODE", "ARTICLE",
                          "UNITS", "ISREQUIRED", "MINQUANTITY", "LITRES", "ISFLOATBARCODE", "MNN"})
        f(n)->Clear();
    const qint64 goods = f("ID_GOODS")->AsLargeInt();
    if (goods != 0) {
        // A lot's goods came with the lot; goods without a lot are read here.
        MemDataSet own;
        // Tells which data set holds the goods. The separate read uses the same column lists,
        // kGoodsColumns and kAttributeColumns, so the code below can take either one by the same
        // names.
        const bool withLot = !q.IsEmpty();
        if (!withLot)
            DM()->ReadQuery(&own,
                            QStringLiteral("select g.id as goods_id, ") + QLatin1String(kGoodsColumns)
                                + QLatin1String(kAttributeColumns) + QStringLiteral(" from goods g") + attributeJoins("g.id")
                                + QStringLiteral(" where g.id = :id"),
                            {storageParam(FReceipt.CurrStorage()), Variant(goods)});
        MemDataSet &g = withLot ? q : own;
        if (!g.IsEmpty() && !g.FieldByName(QStringLiteral("GOODS_ID"))->IsNull()) {
            auto v = [&g](const char *n) {
                Field *fl = g.FindField(QString::fromLatin1(n));
                return fl ? fl->Value() : Variant::null();
            };
            f("NAME")->SetValue(v("GOODS_NAME"));
            f("MNN")->SetValue(v("MNN"));
            f("CODE")->SetValue(v("CODE"));
            f("ARTICLE")->SetValue(v("CODE"));
            f("UNITS")->SetValue(v("UNITS"));
            f("ISRECEPTED")->SetValue(v("ISRECEPTED"));
            f("IsNeedRecept")->SetValue(v("ISNEEDRECEPT"));
            f("ISLIVENEED")->SetValue(v("ISLIVENEED"));
            f("ISNARCOTIC")->SetValue(v("ISNARCOTIC"));
            if (f("BARCODE")->IsNull())
                f("BARCODE")->SetValue(v("GOODS_BARCODE"));
            f("LITRES")->SetValue(v("LITRES"));
            f("ISFLOATBARCODE")->SetValue(v("ISFLOATBARCODE"));
            f("INFO")->SetValue(v("INFO"));
            // Has to follow the lot, the card and the two flags set just above: the limits are
            // calculated from ISLIVENEED, ISNARCOTIC, the prices and the VAT rates already in the
            // row, not from the read.
            goodsLimits(v("MAXDISCOUNT"), v("MAXPERCENT"), v("ISPARTIAL_DISCOUNT"));
            // The storage's attributes first; every storage's fill what the storage leaves 0
            // (or, for the box, empty).
            f("ISREQUIRED")->SetValue(v("GA_ISREQUIRED"));
            f("MINQUANTITY")->SetValue(v("GA_MIN_QUANTITY"));
            f("BOX")->SetValue(v("GA_BOX"));
            // A 0 at the storage cannot switch off what is set for all storages: with 0 here and 1
            // in the common row the goods is required. The minimum quantity follows the same rule,
            // while a box of 0 at the storage stands, since only an empty one is filled.
            if (f("ISREQUIRED")->AsInteger() == 0 && !v("GA1_ISREQUIRED").isNull())
                f("ISREQUIRED")->SetValue(v("GA1_ISREQUIRED"));
            if (f("MINQUANTITY")->AsInteger() == 0 && !v("GA1_MIN_QUANTITY").isNull())
                f("MINQUANTITY")->SetValue(v("GA1_MIN_QUANTITY"));
            if (f("BOX")->IsNull())
                f("BOX")->SetValue(v("GA1_BOX"));
        }
    }
    Variant registryPrice;
    // The lot's read already looked for the registered price. No price is passed on as 0.0, which
    // means "looked up, none found" and empties PRICE_RP; a null pointer would mean "not looked
    // up" and cause a second request.
    if (lotRead) {
        const Variant p = q.FieldByName(QStringLiteral("LOT_REGISTRY_PRICE"))->Value();
        registryPrice = Variant(p.isNullOrEmpty() ? 0.0 : p.toDouble());
    }
    // Comes before the price because it writes FIXED_DISCOUNTS and DR_DSC_OFF, which
    // SetRecordPrice reads. The 0.0 or NaN passed to SetRecordPrice chooses its way of working: a
    // number is a discount sum for the row, here none, and NaN asks for the percents.
    registerPriceAndSection(lotRead ? &registryPrice : nullptr);
    // A generated row keeps its list price; others take the receipt's percents.
    SetRecordPrice(f("IDPRIMARY_PARENT")->AsInteger() != 0 ? 0.0 : std::nan(""));
    // Needs both PRICE and MAXPRICE, so it follows the pricing. When it refuses the row the
    // quantity becomes 0, and checkExpiry below then returns at once, so the cashier gets one
    // refusal and not two.
    checkMaxPrice();
    // Rejected series of the lot.
    if (goods != 0) {
        // A lot's match came with its read; goods without a lot ask for it here.
        MemDataSet bs;
        if (!lotRead)
            DM()->ReadQuery(&bs,
                            QStringLiteral("select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,:gtin)"),
                            {Variant(goods), f("ID_PRODUCERS")->Value(), f("SERIA")->Value(), f("NAME")->Value(),
                             f("BARCODE")->Value(), f("GTIN")->Value()});
        MemDataSet &from = lotRead ? q : bs;
        // The lot's read renames the procedure's columns with BS_, the separate read keeps their
        // RESULT_ names. The prefix lets one set of code read both, for example BS_SERIA or
        // RESULT_SERIA.
        const char *const prefix = lotRead ? "BS_" : "RESULT_";
        auto v = [&from, prefix](const char *n) {
            Field *fl = from.FindField(QString::fromLatin1(prefix) + QString::fromLatin1(n));
            return fl ? fl->Value() : Variant::null();
        };
        const Variant isBad = v("ISBADSERIA");
        if (!from.IsEmpty() && !isBad.isNullOrEmpty() && isBad.toInt() != 0) {
            // The flag's number is kept as the row's type of rejection, not just yes or no. The
            // match marks the row and warns; the quantity is not changed by it here.
            f("TYPE_BS")->SetAsInteger(isBad.toInt());
            f("ID_BS")->SetValue(v("ID_BAD_SERIES"));
            f("SERIA_BS")->SetValue(v("SERIA"));
            f("PARAM_BS")->SetValue(v("PARAM"));
            f("NAME_BSL")->SetValue(v("NAME_LETTER"));
            f("TYPENAME_BS")->SetValue(v("TYPENAME"));
            f("DATE_DOC_BSL")->SetValue(v("DATE_DOC_LETTER"));
            // What the cashier needs to hold the lot back: the series and the letter that rejected it.
            QString text = QStringLiteral("БРАК");
            // The series of the match is preferred and the row's own stands in when the match has
            // none. With series 123, letter 45 and a parameter X the text reads "БРАК: серия 123,
            // письмо 45 от dd.mm.yyyy (X)", and each part without a value is left out.
            const QString seria = v("SERIA").isNullOrEmpty() ? f("SERIA")->AsString() : v("SERIA").toString();
            if (!seria.trimmed().isEmpty())
                text += QStringLiteral(": серия ") + seria.trimmed();
            if (const Variant letter = v("NAME_LETTER"); !letter.isNullOrEmpty()) {
                text += QStringLiteral(", письмо ") + letter.toString().trimmed();
                if (Field *d = f("DATE_DOC_BSL"); !d->IsNull())
                    text += QStringLiteral(" от ") + FormatDateTime(QStringLiteral("dd.mm.yyyy"), d->AsDateTime());
            }
            if (const Variant param = v("PARAM"); !param.isNullOrEmpty() && !param.toString().trimmed().isEmpty())
                text += QStringLiteral(" (") + param.toString().trimmed() + QLatin1Char(')');
            CreateHintW(text, QStringLiteral("Забракованные серии"), 10);
        }
    }
    checkExpiry();
    needMark();
    FReceipt.RefreshRowBalances();
}

// The goods' limits of the row: the largest discount (negative), the partial-discount flag, the
// largest mark-ups and the prices they allow.
void TCashReceiptRows::goodsLimits(const Variant &MaxDiscount, const Variant &MaxPercent, const Variant &Partial)
{
    DataSet &t = FReceipt.Table();
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    // The sign in the goods table does not matter: 15 and -15 both become -15, since discounts are
    // negative percents in the row. 0 or empty means no limit and leaves the field null, which is
    // what SetRecordPrice tests before it caps a percent.
    const qint64 md = MaxDiscount.isNullOrEmpty() ? 0 : std::llabs(MaxDiscount.toInt64());
    if (md == 0)
        f("MAXDISCOUNT")->Clear();
    else
        f("MAXDISCOUNT")->SetAsInteger(int(-md));
    f("ISPARTIALDISCOUNT")->SetAsInteger(Partial.isNullOrEmpty() ? 0 : Partial.toInt());
    const bool vital = f("ISLIVENEED")->AsInteger() != 0, narcotic = f("ISNARCOTIC")->AsInteger() != 0;
    const Currency first = f("PRICE_FIRST")->AsCurrency();
    // The goods' percent is not used as it stands: CheckMaxPercent gets it with the first price,
    // the two flags and the kind of storage, and its result is what the row stores and what both
    // maximum prices are calculated from.
    const double maxPercent = CheckMaxPercent(MaxPercent.isNullOrEmpty() ? 0 : MaxPercent.toDouble(), first, vital,
                                              narcotic, FReceipt.IsWhsStorage());
    const double maxOpt = GetGNVLSMaxPercentOpt(vital, narcotic, first);
    f("MAXPERCENT")->SetAsFloat(maxPercent);
    f("MAXPERCENT_OPT")->SetAsFloat(maxOpt);
    const int ndsOut = f("NDS_OUT")->AsInteger(), ndsSup = f("NDS_SUP")->AsInteger();
    const Currency registry = f("PRICE_REGISTRY")->AsCurrency();
    // A percent of 0 gives a zero MAXPRICE, which checkMaxPrice takes as "no maximum". Calculating
    // a price from 0 percent would instead leave no room for a mark-up.
    f("MAXPRICE")->SetAsCurrency(maxPercent == 0 ? Currency()
                                                 : GetOutPriceFromFirstPercent(maxPercent, f("PRICE_IN")->AsCurrency(), first,
                                                                               registry, Currency(), ndsOut, ndsSup, vital,
                                                                               narcotic, FReceipt.IsWhsStorage(), FReceipt.FirstNacenType(),
                                                                               FReceipt.FirstPercentFormulaGNVLS()));
    f("MAXPRICE_REG")->SetAsCurrency(
        CalcSalePrice(ndsOut, ndsSup, vital, maxPercent, maxOpt, registry, Currency(), narcotic, FReceipt.FirstNacenType()));
}

// The registered producer price, the fixed discount of the row and its register section.
void TCashReceiptRows::registerPriceAndSection(const Variant *KeptRegistryPrice)
{
    DataSet &t = FReceipt.Table();
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    const qint64 goods = f("ID_GOODS")->AsLargeInt(), lot = f("ID")->AsLargeInt();
    if (goods == 0 || !DM())
        return;
    // The kept price is rounded to four decimals. Without one the stock service is asked by goods,
    // producer, barcode, GTIN, today's date and the ISLIVENEED flag, so those fields must be
    // filled before this call.
    const Currency rp = KeptRegistryPrice
        ? Currency::fromDouble(zvRoundTo(KeptRegistryPrice->toDouble(), -4))
        : DM()->Stock().GetRegistryPriceValue(goods, f("ID_PRODUCERS")->AsLargeInt(), f("BARCODE")->AsString(), f("GTIN")->AsString(),
                                    std::floor(dt::Now()), qint16(f("ISLIVENEED")->AsInteger()));
    // An absent price is stored as null and not as 0, so that a row without a registered price can
    // be told from one priced at zero.
    if (rp.isZero())
        f("PRICE_RP")->Clear();
    else
        f("PRICE_RP")->SetAsCurrency(rp);
    // A row counts as marked when its lot is, or when a code has already been entered into it.
    // Both the fixed discounts and the device groups below are chosen with this flag.
    const bool marked = lotMarked(lot) ||
                        !f("MARKS_BARCODES")->AsString().isEmpty() || !f("MARKS_SGTIN")->AsString().isEmpty();
    // A fixed discount can bring more than a percent and a sum: its own register section, its own
    // reason for the row, and DR_DSC_OFF, which makes SetRecordPrice drop the discount while
    // smDiskont or smDiskont1 is on. A section or reason of 0 leaves the row's field untouched.
    if (DM()->Stock().FixedDiscountsActivatedNow()) {
        const FixedDiscRec d = DM()->Stock().GetFixedDiscounts(goods, FReceipt.CurrStorage(), f("SHELF_LIFE")->AsDateTime(),
                                                       f("DATE_DOC_IN")->AsDateTime(), f("ID_DOC_REASONS_IN")->AsLargeInt(),
                                                       f("BARCODE")->AsString(), true, FReceipt.GetOsnov(), marked);
        if (d.IsDiscount) {
            f("FIXED_DISCOUNTS")->SetAsFloat(d.DiscountValue);
            f("FIXED_DISCOUNTS_SUMMARY")->SetAsCurrency(Currency::fromDouble(d.DiscountSummaryValue));
            if (d.Section != 0)
                f("CASH_SECTION")->SetAsInteger(d.Section);
            if (d.DOC_REASON != 0) {
                f("ID_DOC_REASONS")->SetAsLargeInt(d.DOC_REASON);
                f("CODE_DOC_REASONS")->SetValue(
                    DM()->QueryValue(QStringLiteral("select code from doc_reasons where id = :id"), {Variant(d.DOC_REASON)}));
            }
            f("DR_DSC_OFF")->SetAsInteger(d.DR_DSC_OFF ? 1 : 0);
        }
    }
    // A section already in the row, from the fixed discount above or from before, wins over the
    // settings below. TAXTYPE is not touched either in that case.
    if (!f("CASH_SECTION")->IsNull())
        return;
    TAppIniFile *app = GetAppIniFile();
    TMyDBIniFile *ini = Ini();
    int section = 0;
    // The first source that applies decides: a device group that holds the goods and accepts the
    // receipt's reason, then the section for lots whose card has the configured field filled, then
    // the department of the VAT rate. With a rate of 10 and department 2 set for it, the section
    // is 2. A matching group whose section is 0 does not fall through to the VAT rate;
    // CASH_SECTION stays empty.
    const int n = DM()->RefLookups().Filters.FindGOODSInDeviceGroups(goods, f("NDS")->AsString(), marked);
    // A group is usable only together with the receipt's reason, so the section and tax type found
    // here belong to the reason in force when the row is filled.
    if (n >= 0 && app && app->ReasonIsInDeviceGroups(n, QString::number(FReceipt.GetOsnov()))) {
        const int tax = app->CashTaxTypeGroup(n);
        if (tax == 0)
            f("TAXTYPE")->Clear();
        else
            f("TAXTYPE")->SetAsInteger(tax);
        section = app->CashSectionGroup(n);
    } else if (app && app->OtdelNotNullField() != 0 && lot != 0 && DM()->RefLookups().Barcodes.IsNotNullFieldCard(lot)) {
        section = app->OtdelNotNullField();
    } else if (ini) {
        const int nds = f("NDS")->AsInteger();
        if (nds == 0 && ini->CashNDS0Department() > 0)
            section = ini->CashNDS0Department();
        else if (nds == 10 && ini->CashNDS10Department() > 0)
            section = ini->CashNDS10Department();
        else if (nds == 18 && ini->CashNDS18Department() >= 1)
            section = ini->CashNDS18Department();
    }
    if (section != 0)
        f("CASH_SECTION")->SetAsInteger(section);
}

// Whether the row needs a marking code, and the notice when it has none yet.
void TCashReceiptRows::needMark()
{
    DataSet &t = FReceipt.Table();
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    const qint64 goods = f("ID_GOODS")->AsLargeInt(), lot = f("ID")->AsLargeInt();
    TMyDBIniFile *ini = Ini();
    bool need = false;
    if (goods != 0 && DM() && ini) {
        // The row's own flag and the lot are tried before the goods filters. The EGAIS filter
        // counts only while EgaisRTL is on; the BAD, MIZD and ASEPT filters count only while their
        // NeedIsMarking setting is off. With that setting on, such goods need a code only if
        // another condition here says so.
        need = f("ismarking")->AsInteger() != 0 || lotMarked(lot) ||
               (ini->EgaisRTL() && DM()->RefLookups().Filters.IDGOODSInFilterEGAIS(goods)) || DM()->RefLookups().Filters.IDGOODSInFilterTOBACCO(goods) ||
               DM()->RefLookups().Filters.IDGOODSInFilterMilk(goods) || DM()->RefLookups().Filters.IDGOODSInFilterWater(goods) ||
               (!ini->FilterNNBadNeedIsMarking() && DM()->RefLookups().Filters.IDGOODSInFilterBAD(goods)) ||
               (!ini->FilterNNMIZDNeedIsMarking() && DM()->RefLookups().Filters.IDGOODSInFilterMIZD(goods)) ||
               (!ini->FilterNNASEPTNeedIsMarking() && DM()->RefLookups().Filters.IDGOODSInFilterASEPT(goods));
    }
    // Written as false too, so a row refilled with other goods loses an old demand. A row that
    // already has a code in either field keeps NeedMark but brings no notice, and the notice
    // itself does not stop the row.
    f("NeedMark")->SetAsBoolean(need);
    if (need && f("MARKS_BARCODES")->AsString().isEmpty() && f("MARKS_SGTIN")->AsString().isEmpty())
        CreateHintI(QStringLiteral("Требуется ввод марки для данной позиции: ") + f("NAME")->AsString(), QString(), 5);
}

// Gives the number of decimals for sale prices; callers negate it for zvRoundTo, so 2 rounds to
// hundredths. With DisableRoundForCashPay on and the smNal mode off, the configured number is
// passed over: with CenaDigits 0, 123.45 becomes 123 in smNal and stays 123.45 otherwise.
int TCashReceiptRows::CheckCenaDigits() const
{
    TMyDBIniFile *ini = Ini();
    if (ini && ini->DisableRoundForCashPay() && !FModes.Checked(smNal))
        return 2;
    return ini ? ini->CenaDigits() : 2;
}

// Sets PRICE from PRICE_OUT in one of two ways. NaN applies the receipt's percents or the row's
// fixed discount, with the rounding rules; a number is a discount sum for the whole row, spread
// over its quantity. Both ways end in the same two corrections, for goods sold in parts and for
// the least mark-up.
void TCashReceiptRows::SetRecordPrice(double CurrDSCSummary)
{
    DataSet &t = FReceipt.Table();
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    TMyDBIniFile *ini = Ini();
    const int digits = CheckCenaDigits();
    const Currency priceOut = f("PRICE_OUT")->AsCurrency();
    const Currency priceSup = f("PRICE_SUP")->AsCurrency();
    TRational quantity = FReceipt.rowQuantity();
    const double qty = RationalToDouble(quantity);
    double price = priceOut.toDouble();
    double percent = 0;
    double perUnit = 0;
    const bool byNumber = !std::isnan(CurrDSCSummary);
    if (byNumber) {
        // The quantity test also protects the division below. Sums that are positive or smaller
        // than 0.001 are ignored, and the row then gets its rounded list price.
        if (f("QUANTITY")->AsLargeInt() > 0 && CurrDSCSummary < 0 && std::fabs(CurrDSCSummary) >= 0.001) {
            // The discount per unit may not take the price below PRICE_SUP. At a list price of 100
            // and quantity 3, a sum of -30 is -10 per unit and gives 90; with a PRICE_SUP of 95
            // the floor is -5 and the price 95. When PRICE_SUP is above the list price the floor
            // is 0, so there is no discount at all.
            double floor = priceSup.toDouble() - price;
            if (floor > 0)
                floor = 0;
            perUnit = std::max(CurrDSCSummary / qty, floor);
        }
    } else if (!(FPercents.ActiveNakladPartialDiscount && f("ISPARTIALDISCOUNT")->AsInteger() == 0)) {
        // A fixed discount replaces the receipt's percent and is not added to it. It gives way
        // when DR_DSC_OFF meets a discount mode, or when fixed discounts are no longer active.
        // While a partial discount is on, rows without ISPARTIALDISCOUNT skip this whole choice
        // and keep 0 percent.
        const bool hasFixed = !f("FIXED_DISCOUNTS")->IsNull() || !f("FIXED_DISCOUNTS_SUMMARY")->IsNull();
        const bool fixedOff = f("DR_DSC_OFF")->AsInteger() != 0 && (FModes.Checked(smDiskont) || FModes.Checked(smDiskont1));
        if (!hasFixed || fixedOff || !DM() || !DM()->Stock().FixedDiscountsActivatedNow()) {
            percent = f("ISLIVENEED")->AsInteger() != 0 ? FPercents.ActiveNakladNacenkaIsLiveneed : FPercents.ActiveNakladNacenka;
        } else {
            percent = f("FIXED_DISCOUNTS")->AsFloat();
            perUnit = f("FIXED_DISCOUNTS_SUMMARY")->AsCurrency().toDouble();
        }
    }
    if (byNumber) {
        if (perUnit != 0)
            price += perUnit;
        price = zvRoundTo(price, -digits);
    } else {
        FSteps.CheckScriptDiscountPercent(percent, perUnit);
        // Discounts are negative, so "less than" means a larger discount: -20 against a limit of
        // -15 becomes -15. Mark-ups are above the limit and pass unchanged.
        if (percent != 0 && !f("MAXDISCOUNT")->IsNull() && percent < f("MAXDISCOUNT")->AsFloat())
            percent = f("MAXDISCOUNT")->AsFloat();
        // This percent changes the margin and not the price, and the ordinary percent is then not
        // used. With PRICE_SUP 80, a list price of 100 and -50, the margin of 20 is halved and the
        // price is 90. Without a positive margin the list price is taken as it is.
        if (FPercents.ActiveNakladNacenkaMG != 0) {
            const double margin = priceOut.toDouble() - priceSup.toDouble();
            price = margin > 0 ? zvRoundTo(priceSup.toDouble() + margin * (1 + FPercents.ActiveNakladNacenkaMG / 100), -digits)
                               : priceOut.toDouble();
        } else {
            // A code prefix in the receipt's percents limits them to goods whose code begins with
            // it; an empty prefix lets all goods through. Other goods get 0 percent but are still
            // rounded: 100 at -7 gives 93 for a matching code and 100 for the rest.
            const bool counts = FPercents.aCTIVENakladNacNN.isEmpty() || f("CODE")->AsString().startsWith(FPercents.aCTIVENakladNacNN);
            price = zvRoundTo(priceOut.toDouble() * (1 + (counts ? percent : 0) / 100), -digits);
        }
        const bool vital = f("ISLIVENEED")->AsInteger() != 0;
        // ISLIVENEED goods have their own rounding rule and direction. A negative rule means none,
        // and the price keeps the decimals it was rounded to above. The row's denominator is
        // passed on only when CheckDivnRound is set, otherwise 0.
        const int rule = vital ? FPercents.CurrRovnParamIsLiveneed : FPercents.CurrRovnParam;
        if (rule >= 0)
            price = GetRoundingMoney(Currency::fromDouble(price), rule,
                                     vital ? FPercents.CurrRovnParamUpIsLiveneed : FPercents.CurrRovnparamUp, false,
                                     ini && ini->CheckDivnRound() ? f("QUANTITY_DNMR")->AsInteger() : 0)
                        .toDouble();
    }
    // The division into parts comes before the least mark-up, because that check must judge the
    // price as it would really be stored. When it raises the price it divides the new one into
    // parts again itself.
    const int dnmr = f("QUANTITY_DNMR")->AsInteger();
    Currency result = CheckPriceDivNum(Currency::fromDouble(price), priceOut, dnmr, quantity);
    result = CheckPositiveNacen(result, priceSup, priceOut, dnmr, quantity);
    f("PRICE")->SetAsCurrency(result);
}

// Makes a price that splits evenly into DNMR parts, so that parts sold singly add up to the whole.
// With 3 parts and two decimals, 100 becomes 33.33 a part and 99.99 in all. A price equal to
// PriceOut is not touched, so goods without a discount keep their list price.
Currency TCashReceiptRows::CheckPriceDivNum(Currency CurrentPrice, Currency PriceOut, int DNMR, TRational) const
{
    if (DNMR > 1 && CurrentPrice != PriceOut) {
        const double part = zvRoundTo(zvRoundTo(CurrentPrice.toDouble() / DNMR, -4), -CheckCenaDigits());
        return Currency::fromDouble(part * DNMR);
    }
    return CurrentPrice;
}

Currency TCashReceiptRows::CheckPositiveNacen(Currency CurrentPrice, Currency PriceIn, Currency PriceOut, int DNMR,
                                       TRational Quantity) const
{
    TMyDBIniFile *ini = Ini();
    if (!ini || !ini->DiscountsPositiveNacen() || PriceIn == Currency())
        return CurrentPrice;
    // The lowest price allowed by the setting: a purchase price of 80 and a value of 5 give 84. A
    // purchase price of zero was let out above, since there is nothing to measure a mark-up from.
    const double least = PriceIn.toDouble() * (1 + ini->DiscountsPositiveNacenval() / 100.0);
    if (CurrentPrice.toDouble() >= least)
        return CurrentPrice;
    // Rounded up, because ordinary rounding could fall under the limit. The list price is the
    // ceiling: a price of 82 is raised to 84, but to 83 when PriceOut is 83, so this check never
    // makes goods dearer than their list price.
    const double minimum = zvRoundTo(least, -CheckCenaDigits(), rpUp);
    return CheckPriceDivNum(Currency::fromDouble(std::min(minimum, PriceOut.toDouble())), PriceOut, DNMR, Quantity);
}

void TCashReceiptRows::zeroQuantity()
{
    // Set before the quantity changes, so the refusal stays recorded even if SetQuantity throws.
    FRowRefused = true;
    setQuantityQuietly(RationalInit(0));
}

// A quantity set back by a check: the quantity reactions stay off meanwhile.
void TCashReceiptRows::setQuantityQuietly(TRational Value)
{
    // Without this flag a correction made inside SetQuantity would run the same checks again. A
    // row whose old quantity already exceeds the balance would be refused and set back without
    // end.
    FReceipt.SetQuantityChangesOff(true);
    try {
        SetQuantity(Value);
    } catch (...) {
        // The flag belongs to the whole receipt. Left on after an exception, it would switch off
        // the balance and block checks for the rows that follow.
        FReceipt.SetQuantityChangesOff(false);
        throw;
    }
    FReceipt.SetQuantityChangesOff(false);
}

void TCashReceiptRows::checkMaxPrice()
{
    TMyDBIniFile *ini = Ini();
    Field *maxPrice = FReceipt.Table().FieldByName(QStringLiteral("MAXPRICE"));
    // The check is off for a zero quantity, a setting of 0 or less, and a MAXPRICE that is null or
    // zero, which goodsLimits uses for "no limit". A price equal to the maximum is allowed.
    if (FReceipt.quantityIsZero() || !ini || ini->RosnbadFirstPercent() <= 0 || maxPrice->IsNull() ||
        maxPrice->AsCurrency() == Currency() ||
        !(FReceipt.Table().FieldByName(QStringLiteral("PRICE"))->AsCurrency() > maxPrice->AsCurrency()))
        return;
    const QString text = QStringLiteral("Внимание! Превышение максимально допустимой цены на товар ") +
                         FReceipt.Table().FieldByName(QStringLiteral("NAME"))->AsString();
    // The setting gives the strictness: 1 warns and leaves the row, a higher value shows an error
    // and sets the quantity to 0.
    if (ini->RosnbadFirstPercent() == 1) {
        CreateHintW(text, QStringLiteral("Превышение цены"), 5);
        return;
    }
    CreateHintE(text, QStringLiteral("Превышение цены"), 5);
    zeroQuantity();
}

void TCashReceiptRows::checkExpiry()
{
    TMyDBIniFile *ini = Ini();
    Field *shelf = FReceipt.Table().FieldByName(QStringLiteral("SHELF_LIFE"));
    if (FReceipt.quantityIsZero() || !ini || ini->RosnBadSrok() <= 0 || shelf->IsNull())
        return;
    // Both dates lose their time of day, so the comparisons below are in whole days and do not
    // change their result during the day.
    const double today = std::floor(dt::Now());
    const double expires = std::floor(shelf->AsDateTime());
    // Speaks up when fewer than 7 days are left: a date 6 days ahead is reported, one 7 days ahead
    // is not.
    if (!(expires < today + 7))
        return;
    const QString name = FReceipt.Table().FieldByName(QStringLiteral("NAME"))->AsString();
    const QString head = QStringLiteral("Внимание! срок годности на товар ") + name;
    // The date itself still counts as usable, so goods are expired from the day after. At setting
    // 1 the cashier is only warned; above 1 the quantity is set to 0.
    if (today > expires) {
        const QString text = head + QStringLiteral(" ВЫШЕЛ ") + DaysToText(qint64(today - expires)) + QStringLiteral(" назад");
        if (ini->RosnBadSrok() == 1) {
            CreateHintW(text, QStringLiteral("Срок годности истек"), 5);
        } else {
            CreateHintE(text, QStringLiteral("Срок годности истек"), 5);
            zeroQuantity();
        }
    } else if (today == expires && ini->RosnBadSrok() == 3) {
        // Setting 3 also refuses goods on their last day. At lower settings that day falls into
        // the notice below and the row stays.
        CreateHintE(head + QStringLiteral(" исходит завтра"), QStringLiteral("Срок годности истек"), 5);
        zeroQuantity();
    } else {
        // One is added because the last day is counted in: goods expiring today show 1 day, goods
        // expiring in 6 days show 7.
        CreateHintI(head + QStringLiteral("\r истекает через ") + DaysToText(qint64(expires - today) + 1),
                    QStringLiteral("Истекающий срок годности"), 5);
    }
}

// ---- quantities

void TCashReceiptRows::SetQuantity(TRational Value)
{
    // Asked before the row is touched, so a refusal by the register leaves the quantity and the
    // table's state as they were.
    FSteps.refusePartlyPrinted();
    if (FReceipt.Table().IsEmpty())
        return;
    // When the row is not being edited, this function opens it and posts it at the end. Inside an
    // edit it leaves posting to whoever began it; that is how the corrections made from here and
    // from rowChecks change the quantity without a post inside a post.
    const bool wasEditing = FReceipt.Table().State() == dsEdit || FReceipt.Table().State() == dsInsert;
    if (!wasEditing)
        FReceipt.Table().Edit();
    // Read after Edit, which is when the old quantity is taken. A new row has none and counts as
    // 0.
    const TRational old = FReceipt.HaveOldQuantity() ? FReceipt.OldQuantity() : RationalInit(0);
    // The value goes into the row before it is checked, since the block check below reads it from
    // there; a refused value is then overwritten.
    PutRational(FReceipt.Table(), QStringLiteral("QUANTITY"), Value);
    FReceipt.RefreshRowBalances();
    if (!FReceipt.QuantityChangesOff() && !FReceipt.Table().ControlsDisabled()) {
        TMyDBIniFile *ini = Ini();
        const qint64 lot = FReceipt.Table().FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const qint64 goods = FReceipt.Table().FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        if (ini && ini->CannotMinusOstat()) {
            // The stored balance less what the other rows of the receipt already take (the
            // counts hold this row's quantity as it was when Edit began).
            bool refused = false;
            if (lot == 0 && goods != 0) {
                TAppIniFile *app = GetAppIniFile();
                const QString code = FReceipt.Table().FieldByName(QStringLiteral("CODE"))->AsString();
                // Goods without a lot may go below zero when choosing without a card is allowed
                // now and the list of minus groups is not empty. The goods' code must be in those
                // groups, or be empty. Rows with a lot have no such exemption.
                const bool exempt = ini->CanChooseWithoutKart() && app && app->CanChooseWithoutKartCurrent() &&
                                    !ini->MinusGroups()->isEmpty() && (code.isEmpty() || ini->CodeInMinusGroups(code));
                if (!exempt)
                    refused = FReceipt.storedGoodsBalance(goods) - FReceipt.GetQuantityByGoods(goods) + old - Value <
                              RationalInit(0);
            } else if (lot != 0) {
                // The old quantity is added back because the count already contains it. With a
                // balance of 10, 6 counted of which 4 are this row's, a new quantity of 8 leaves 0
                // and passes, while 9 leaves -1 and is refused.
                refused = FReceipt.storedLotBalance(lot) - FReceipt.GetQuantityByLot(lot) + old - Value < RationalInit(0);
            }
            // The row returns to its quantity before the edit and not to the largest one possible;
            // a new row therefore goes to 0.
            if (refused) {
                CreateHintE(kNoMinus, QString(), 5);
                setQuantityQuietly(old);
            }
        }
        const QString reasonIn = FReceipt.Table().FieldByName(QStringLiteral("CODE_DOC_REASONS_IN"))->AsString();
        // The block flag the scan's lot read found, else asked now.
        bool known = false;
        const bool keptBlock = FReceipt.keptLotBlocked(lot, known);
        // A lot is blocked by its incoming reason or by its own flag, and the lot is asked only if
        // the reason does not settle it. This holds whatever the setting for negative balances is.
        const bool blocked = (!reasonIn.isEmpty() && DM()->RefLookups().Reasons.DocReasonIsDisabled(reasonIn))
                             || (known ? keptBlock : DM()->Marks().BlockIsEnabled(lot));
        // Tests the quantity now in the row, after a possible refusal above. A zero or negative
        // quantity passes without a message, while a blocked row that went back to its old
        // positive quantity is still set to 0.
        if (blocked && FReceipt.rowQuantity() > RationalInit(0)) {
            CreateHintW(kBlocked, QString(), 5);
            setQuantityQuietly(RationalInit(0));
        }
    }
    if (!wasEditing)
        FReceipt.Table().Post();
}

// Adds a whole unit even to a row sold in parts: 1/2 becomes 3/2. All limits are left to
// SetQuantity, which may put the old quantity back.
void TCashReceiptRows::ActionIncKolExecute()
{
    if (!FReceipt.Table().IsEmpty())
        SetQuantity(FReceipt.rowQuantity() + RationalInit(1));
}

void TCashReceiptRows::ActionDecKolExecute()
{
    if (!FReceipt.Table().IsEmpty())
        SetQuantity(FReceipt.rowQuantity() - RationalInit(1));
}

// The register's refusal comes before the question, so the cashier is not asked about a row that
// cannot go. The counts are corrected by beforeDelete, which the table's event starts.
void TCashReceiptRows::DelRecord()
{
    FSteps.refusePartlyPrinted();
    if (FReceipt.Table().IsEmpty())
        return;
    if (GetConfirm(QStringLiteral("Удалить строку?")) == 1)
        FReceipt.Table().Delete();
}

// Runs before a row is stored and is where its quantity enters the receipt's counts. The counting
// must stay after rowChecks, which may lower the quantity, and the future balances after the
// counting, since they are what is left after it.
void TCashReceiptRows::beforePost()
{
    FSteps.refusePartlyPrinted();
    FReceipt.CheckUserLog(sulsEdit);
    rowChecks();
    const TRational now = FReceipt.rowQuantity();
    // The counts get the change and not the quantity: a row going from 2 to 5 adds 3, one going
    // from 5 to 2 takes off 3, and a new row adds all of it. Adding the full quantity would count
    // an edited row twice.
    const TRational delta = FReceipt.HaveOldQuantity() ? now - FReceipt.OldQuantity() : now;
    FReceipt.AddQuantityByGoods(delta, FReceipt.Table().FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    FReceipt.AddQuantityByLot(delta, FReceipt.Table().FieldByName(QStringLiteral("ID"))->AsLargeInt());
    FReceipt.refreshFutureBalances();
}

// The checks of a posted row whose quantity is new or changed: one unit per marked row, no
// split of a marked package, the prescription and the minimum and required quantity notices.
void TCashReceiptRows::rowChecks()
{
    TMyDBIniFile *ini = Ini();
    // Rows put back from the recovery file pass without checks, so an unsaved receipt returns as
    // it was, with no notices and no quantities set to 0.
    if (!ini || FReceipt.Restoring())
        return;
    auto f = [this](const char *n) { return FReceipt.Table().FieldByName(QString::fromLatin1(n)); };
    const bool inserted = FReceipt.Table().State() == dsInsert;
    const TRational old = FReceipt.HaveOldQuantity() ? FReceipt.OldQuantity() : RationalInit(0);
    // A new row is checked even at quantity 0, an edited one only if its quantity differs.
    // Changing other fields of a row therefore does not repeat the notices.
    const bool changed = inserted || !(FReceipt.rowQuantity() == old);
    if (!changed)
        return;
    const qint64 goodsId = f("ID_GOODS")->AsLargeInt();
    // Outside the hours set for them, goods of the EGAIS and beer filters are put to 0. A quantity
    // that is 0 already is let through, so such a row can still be emptied at any hour.
    if (!(FReceipt.rowQuantity() == RationalInit(0)) && ini->EgaisRTL() && goodsId != 0 &&
        (DM()->RefLookups().Filters.IDGOODSInFilterEGAIS(goodsId) || DM()->RefLookups().Filters.IDGOODSInFilterEGAISBEER(goodsId)) &&
        !CashCheckNowTime(ini->EgaisMinTime(), ini->EgaisMaxTime(), QString())) {
        CreateHintE(QStringLiteral("Запрещены продажи вино-водочных товаров, а также пива в это время"), QString(), 10);
        setQuantityQuietly(RationalInit(0));
    }
    // A unit code in MARKS_BARCODES stands for one piece, so a larger quantity is cut to 1 and not
    // refused. One piece or less passes.
    if (FReceipt.rowQuantity() > RationalInit(1) && !f("MARKS_BARCODES")->AsString().isEmpty()) {
        CreateHintW(QStringLiteral("Количество при продаже товара с помарочным учетом должно быть =1\rПросканируйте каждую "
                                   "единицу продукции отдельно"),
                    QStringLiteral("Внимание"), 5);
        setQuantityQuietly(RationalInit(1));
    }
    const qint64 lot = f("ID")->AsLargeInt();
    if (ini->MDLPNoDivide() && lot != 0 && RationalHasFraction(FReceipt.rowQuantity())) {
        bool excluded = false;
        const QString code = f("CODE")->AsString(), goods = f("ID_GOODS")->AsString();
        // The exceptions are separated by commas or semicolons, and an entry may be either a goods
        // code or a goods ID. Spaces around it and letter case are ignored, so "12; ab" exempts
        // code AB and ID 12.
        for (const QString &item : ini->MDLPNoDivideExcl().split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
            excluded = excluded || item.trimmed().compare(code, Qt::CaseInsensitive) == 0 ||
                       item.trimmed().compare(goods, Qt::CaseInsensitive) == 0;
        // A part is refused only while the lot's stored balance is whole. A lot with a balance
        // such as 5/2 has been divided already, and its remainder may be sold in parts.
        if (!excluded && DM()->Marks().IsMarking(lot) && !RationalHasFraction(FReceipt.storedLotBalance(lot))) {
            CreateHintE(QStringLiteral("Нельзя фасовать маркированный товар согласно настройкам программы"),
                        QStringLiteral("Ошибка"), 10);
            setQuantityQuietly(RationalInit(0));
        }
    }
    if (inserted && !ini->CheckReceptWarning().isEmpty() && f("ISRECEPTED")->AsInteger() != 0)
        CreateHintI(ini->CheckReceptWarning(), QString(), 5);
    const qint64 goods = f("ID_GOODS")->AsLargeInt();
    if (goods == 0 || !DM())
        return;
    // What remains of the goods after this post. beforePost has not counted the row yet, so its
    // old quantity is added back: with 10 stored, 6 counted of which 4 are this row's, and 5 now,
    // 3 remain. The quantity is read again here because the checks above may have changed it.
    const TRational left = FReceipt.storedGoodsBalance(goods) - FReceipt.GetQuantityByGoods(goods) - FReceipt.rowQuantity() + old;
    const int minq = f("MINQUANTITY")->AsInteger();
    // The texts serve as switches: an empty one turns its notice off. A MINQUANTITY of 0 means no
    // minimum, and reaching the minimum exactly already brings the notice.
    if (!ini->CheckMinQuantityWarning().isEmpty() && minq != 0 && left <= RationalInit(minq))
        CreateHintI(ini->CheckMinQuantityWarning(), QString(), 5);
    if (f("ISREQUIRED")->AsInteger() > 0) {
        // The setting is read only when the goods ran out: a scan of goods in stock asks nothing.
        if (left <= RationalInit(0) && !ini->CheckRequiredBlock().isEmpty()) {
            // Required goods may not be used up: with 3 stored and 3 in the row nothing remains,
            // and the row is set to 0. Without a blocking text the sale goes on, and the warning
            // below appears once the remainder is down to CheckRequiredMinValue.
            CreateHintE(ini->CheckRequiredBlock(), QStringLiteral("Ошибка выбора товара"), 5);
            setQuantityQuietly(RationalInit(0));
        } else if (!ini->CheckRequiredWarning().isEmpty() && left <= RationalInit(ini->CheckRequiredMinValue())) {
            CreateHintW(ini->CheckRequiredWarning(), QString(), 10);
        }
    }
}

// Mirrors beforePost: the row's quantity leaves the counts per goods and per lot, so that other
// rows and later scans can use it again. The register's refusal comes first, which keeps the
// counts right when the row has to stay.
void TCashReceiptRows::beforeDelete()
{
    FSteps.refusePartlyPrinted();
    FReceipt.CheckUserLog(sulsDelete);
    const TRational q = -FReceipt.rowQuantity();
    FReceipt.AddQuantityByGoods(q, FReceipt.Table().FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    FReceipt.AddQuantityByLot(q, FReceipt.Table().FieldByName(QStringLiteral("ID"))->AsLargeInt());
}

// Opens an empty row for a code to be entered. Repeated calls do not pile up blank rows, because a
// row still being inserted is used as it is.
void TCashReceiptRows::ActionGetBarCodeExecute()
{
    if (!FReceipt.Table().Active())
        return;
    // An appended row that nothing fills is dropped again when the cursor leaves it.
    if (FReceipt.Table().State() == dsInsert)
        return;
    FReceipt.Table().Append();
}
