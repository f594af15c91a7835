// Where the rows of an incoming invoice come from: the goods book (by ID or code), a row's lot and
// goods read back (SetRecord and its look-ups), a sold row taken back, and the same series in
// other receipts.
#include "InInvoiceDocument.h"

#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "Exceptions.h"
#include "InInvoiceDocumentPrivate.h"
#include "PreparedSQL.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

#include <cmath>
#include <iterator>
#include <optional>

using namespace ininvoice;

namespace {

// A zero date means no date here and becomes null, so the row's date field is left empty instead
// of holding day zero.
Variant dateOrNull(DateTime d) { return d != 0 ? Variant::fromDateTime(d) : Variant::null(); }

// The row fields a lot fills: the field, the lot statement's column, and the same value in the
// read of a whole document's lots. There the lot's computed columns (its first receipt's price,
// VAT and header) are read by joining that receipt ("pr", "ph"), and an organisation's name is
// read by its ID once per document (orgName: the expression gives the ID).
struct LotFillColumn
{
    const char *field, *column, *documentExpr;
    bool orgName = false;
};
// The order of the entries is part of the contract. documentLotsSQL lists its columns in this
// order and FLotColumns is filled in this order, so entry k is also position k of a row kept by
// readDocumentLots. An entry needs both its alias in the lot statement and its expression for the
// document's read, or the two ways of loading a row would give different values.
const LotFillColumn kLotFillColumns[] = {
    {"ID_SUP", "ID_IIR", "iir.id"},
    {"BarCode", "BARCODE_CARDS", "cards.barcode"},
    {"GTIN", "GTIN_CARDS", "cards.gtin"},
    {"SHELF_LIFE", "SHELF_LIFE_CARDS", "cards.shelf_life"},
    {"SHELF_LIFE_CERTIFICATE", "SHELF_LIFE_CERTIFICATE_CARDS", "cards.shelf_life_certificate"},
    {"ARTICLE_CARD", "ARTICLE_CARD_CARDS", "cards.article_card"},
    {"PRICE_FIRST", "PRICE_FIRST_CARDS", "cards.price_first"},
    {"NDS_SUP", "NDS_CARDS", "pr.nds"},
    {"PRICE_SUP", "PRICE_CARDS", "pr.price"},
    {"PRICE_REGISTRY", "PRICE_REGISTRY_CARDS", "cards.price_registry"},
    {"SERIA", "SERIA_CARDS", "cards.seria"},
    {"CERTIFICATE", "CERTIFICATE_CARDS", "cards.certificate"},
    {"ANALIZE", "ANALIZE_CARDS", "cards.analize"},
    {"ACTION_LAB", "ACTION_LAB_CARDS", "cards.action_lab"},
    {"IsMarking", "ISMARKING_CARDS", "cards.ismarking"},
    {"INDIVIDUAL_ORDER", "INDIVIDUAL_ORDER_CARDS", "cards.individual_order"},
    {"ID_PRODUCERS", "ID_PRODUCERS_CARDS", "cards.id_producers"},
    {"ID_CERTIFIERS", "ID_CERTIFIERS_CARDS", "cards.id_certifiers"},
    {"ID_CERTIFIERS_ANALIZE", "ID_CERTIFIERS_ANALIZE_CARDS", "cards.id_certifiers_analize"},
    {"DATE_CERTIFICATE", "DATE_CERTIFICATE_CARDS", "cards.date_certificate"},
    {"DATE_ANALIZE", "DATE_ANALIZE_CARDS", "cards.date_analize"},
    {"date_producer_out", "DATE_PRODUCER_OUT_CARDS", "cards.date_producer_out"},
    {"CUSTOMS_DECLARATION", "CUSTOMS_DECLARATION_CARDS", "cards.customs_declaration"},
    {"ID_SOURCE_OF_FINANCE", "ID_ORGS_SOURCE_OF_FINANCE_II", "ii.id_orgs_source_of_finance"},
    {"NAME_SOURCE_OF_FINANCE", "NAME_SOURCE_OF_FINANCE", "ii.id_orgs_source_of_finance", true},
    {"PASSPORT", "PASSPORT_CARDS", "cards.passport"},
    {"DATE_PASSPORT", "DATE_PASSPORT_CARDS", "cards.date_passport"},
    {"DATE_DOC_SUP", "DATE_DOC_CARDS", "ph.date_doc"},
    {"NUMBER_DOC_SUP", "NUMBER_DOC_CARDS", "ph.number_doc"},
    {"ID_ORGS_SUP", "ID_ORGS_CARDS", "ph.id_orgs"},
    {"NAME_ORGS_SUP", "NAME_ORGS_SUP", "ph.id_orgs", true},
    {"ID_DOC_REASONS_SUP", "ID_DOC_REASONS_CARDS", "ph.id_doc_reasons"},
    {"QUANTITY_SUP", "QUANTITY_IIR", "iir.quantity"},
    {"QUANTITY_SUP_DNMR", "QUANTITY_DNMR_IIR", "iir.quantity_dnmr"},
    {"GRADE", "GRADE_CARDS", "cards.grade"},
    {"GOST", "GOST_CARDS", "cards.gost"},
    {"REG_NUMBER", "REG_NUMBER_CARDS", "cards.reg_number"},
    {"ID_IN_INVOICES_SUP", "ID_II", "ii.id"},
    {"ID_IN_INVOICES_NUMBER_DOC_ORGS_SUP", "NUMBER_DOC_ORGS_II", "ii.number_doc_orgs"},
    {"ID_BS", "ID_BS", "bs.id"},
    {"type_bs", "TYPE_BS", "cbs.bs_type"},
    {"TYPENAME_BS", "TYPENAME_BS", "cbs.bs_typename"},
    {"NAME_BS", "NAME_BS", "bs.name"},
    {"NAME_PRODUCERS_BS", "NAME_PRODUCERS_BS", "bs.name_producers"},
    {"NAME_BSL", "NAME_BSL", "bsl.name"},
    {"PARAM_BS", "PARAM_BS", "bs.param"},
    {"DATE_DOC_BSL", "DATE_DOC_BSL", "bsl.date_doc"},
    {"DESCR_BS", "DESCR_BSL", "bsl.descr"},
    {"NAME_ORIGINAL", "NAME_ORIGINAL_CARDS", "cards.name_original"},
    {"NAME_PRODUCER_ORIGINAL", "NAME_PRODUCER_ORIGINAL_CARDS", "cards.name_producer_original"},
    {"NAME_CERTIFIER_ORIGINAL", "NAME_CERTIFIER_ORIGINAL_CARDS", "cards.name_certifier_original"},
    {"NAME_ANALIZER_ORIGINAL", "NAME_ANALIZER_ORIGINAL_CARDS", "cards.name_analizer_original"},
    {"NAME_COUNTRY_ORIGINAL", "NAME_COUNTRY_ORIGINAL_CARDS", "cards.name_country_original"},
};

} // namespace

// The key is compared whole, so it has to be unambiguous. The length before a text does that: the
// lists ("ab", "c") and ("a", "bc") join to the same letters, but the first carries the lengths 2
// and 1 and the second 1 and 2.
QString ininvoice::LookupKey(const QString &sql, const std::vector<Variant> &params)
{
    QString key;
    key.reserve(sql.size() + 8 * qsizetype(params.size()));
    key += sql;
    // Each value as its kind, then its bits (a number) or its length and characters (a text):
    // no two lists give one key.
    auto bits = [&key](quint64 v) {
        // The 64 bits go out as four 16-bit characters, lowest first: 65538, which is 0x10002,
        // becomes the characters 2, 1, 0, 0. The fixed width means that no separator is needed
        // after a number.
        for (int i = 0; i < 4; ++i, v >>= 16)
            key += QChar(char16_t(v & 0xffff));
    };
    for (const Variant &p : params) {
        const Variant::Type type = p.type();
        // The kind is written even for an empty or null value, which adds nothing else. Without it
        // a null would vanish from the key, and an Int32 1 would look the same as a Bool true.
        key += QChar(char16_t(u'0' + type));
        switch (type) {
        case Variant::Empty:
        case Variant::Null:
            break;
        case Variant::Bool:
        case Variant::Int32:
        case Variant::Int64:
            bits(quint64(p.toInt64()));
            break;
        case Variant::String: {
            const QString text = p.toString();
            bits(quint64(text.size()));
            key += text;
            break;
        }
        default:
            // A value of any other kind, such as a date or a fraction, has no exact form here, so
            // the whole key is given up and the result is empty. A caller has to treat an empty
            // key as no key, since many different lists share it.
            return QString();
        }
    }
    return key;
}

// Scopes may nest. Only the one that finds no cache creates it and becomes its owner; an inner
// scope works on the same cache, so what it looks up stays remembered after it ends.
InInvoiceDocument::TLookupScope::TLookupScope(InInvoiceDocument &doc) : FDoc(doc)
{
    if (!doc.FLookups) {
        doc.FLookups = new TLookupCache;
        FOwner = true;
    }
}

InInvoiceDocument::TLookupScope::~TLookupScope()
{
    // Only the owner frees the cache, and it resets the pointer because the document tests
    // FLookups to decide whether it may remember anything. The owning scope must therefore be the
    // last to end, as happens by itself when scopes are local variables.
    if (FOwner) {
        delete FDoc.FLookups;
        FDoc.FLookups = nullptr;
    }
}

// To be called when a goods row has changed while a scope lives. The cache key is the pair of
// storage and goods, so the whole map is walked and the goods dropped for every storage; the next
// SetRecord then reads them again.
void InInvoiceDocument::TLookupScope::ForgetGoods(qint64 ID)
{
    if (!FDoc.FLookups)
        return;
    auto &goods = FDoc.FLookups->Goods;
    for (auto it = goods.begin(); it != goods.end();)
        it = it->first.second == ID ? goods.erase(it) : std::next(it);
}

// The lot and all that hangs on it are left-joined, so a receipt row without a lot still comes
// back and SetRecord clears the fields that have no value. A lot with several rejected-series
// entries gives several rows, of which SetRecord takes the first.
QString InInvoiceDocument::LotStatementSQL()
{
    // The column lists come from the metadata only; the text is made once per document.
    if (FLotSQL.isEmpty())
        FLotSQL = QStringLiteral("select ")
                  + uib::GetFieldsSQL(DB(), QStringLiteral("CARDS"), {}, {}, QStringLiteral("CARDS"), QStringLiteral("CARDS"))
                  + QStringLiteral(",(select name from orgs where id = ii.id_orgs_source_of_finance) as name_source_of_finance"
                                   ",(select name from orgs where id = ii.id_orgs) as name_ORGS"
                                   ",(select name from orgs where id = cards.id_orgs) as name_ORGS_sup,")
                  + uib::GetFieldsSQL(DB(), QStringLiteral("IN_INVOICES_ROWS"), {}, {}, QStringLiteral("IIR"), QStringLiteral("IIR"))
                  + QStringLiteral(",")
                  + uib::GetFieldsSQL(DB(), QStringLiteral("IN_INVOICES"), {}, {}, QStringLiteral("II"), QStringLiteral("II"))
                  + QStringLiteral(",bs.id as ID_BS,cbs.id as ID_CBS,cbs.bs_type as TYPE_BS,cbs.bs_typename as TYPENAME_BS"
                                   ",bs.seria as SERIA_BS,bs.name as NAME_BS,bs.name_producers as NAME_PRODUCERS_BS"
                                   ",bsl.name as NAME_BSL,bs.param as PARAM_BS,bsl.date_doc as DATE_DOC_BSL"
                                   ",bsl.date_reg as DATE_REG_BSL,bsl.descr as DESCR_BSL"
                                   " from in_invoices_rows iir"
                                   " join in_invoices ii on iir.id_in_invoices=ii.id"
                                   " left join cards on iir.id_cards = cards.id"
                                   // rejected-series entries are keyed by their lot
                                   " left join cards_bs cbs on cards.id = cbs.id_cards"
                                   " left join bad_series bs on bs.id = cbs.id_bad_series"
                                   " left join bad_s_letters bsl on bsl.id = bs.id_bad_s_letters"
                                   " where iir.id = :ID");
    return FLotSQL;
}

// The text is made from kLotFillColumns, each expression being given the alias that the lot
// statement uses: the NDS_SUP entry becomes "pr.nds as NDS_CARDS,". The comma left by the last
// entry leads into ID_GOODS_IIR, which must stay the final column because SetRecord takes the
// goods from the back of the row.
const QString &InInvoiceDocument::documentLotsSQL()
{
    if (FDocumentLotsSQL.isEmpty()) {
        QString columns;
        for (const LotFillColumn &c : kLotFillColumns)
            columns += QLatin1String(c.documentExpr) + QStringLiteral(" as ") + QLatin1String(c.column) + QLatin1Char(',');
        FDocumentLotsSQL = QStringLiteral("select ") + columns
                           + QStringLiteral("iir.id_goods as ID_GOODS_IIR"
                                            " from in_invoices_rows iir"
                                            " join in_invoices ii on iir.id_in_invoices=ii.id"
                                            " left join cards on iir.id_cards = cards.id"
                                            // the lot's first receipt, which its computed columns read
                                            " left join in_invoices_rows pr on pr.id = cards.id_in_invoices_rows"
                                            " left join in_invoices ph on ph.id = pr.id_in_invoices"
                                            " left join cards_bs cbs on cards.id = cbs.id_cards"
                                            " left join bad_series bs on bs.id = cbs.id_bad_series"
                                            " left join bad_s_letters bsl on bsl.id = bs.id_bad_s_letters"
                                            " where iir.id_in_invoices = :ID");
    }
    return FDocumentLotsSQL;
}

// Reads the lots of all rows of document ID with one query and returns them by receipt row ID.
// SetRecord looks here through FOpenLots and falls back to the single-row statement for an ID that
// is absent, so leaving a row out costs a query but loses no data.
std::unordered_map<qint64, std::vector<Variant>> InInvoiceDocument::readDocumentLots(qint64 ID)
{
    std::unordered_map<qint64, std::vector<Variant>> lots;
    fb::Statement *q = FPrepared->Get(documentLotsSQL());
    q->SetParam(QStringLiteral("ID"), ID);
    q->Execute();
    const int idAt = q->FieldIndex(QStringLiteral("ID_IIR"));
    // A lot with more than one rejected-series entry gives its row more than one row here.
    std::vector<qint64> repeated;
    while (!q->Eof()) {
        const qint64 rowId = q->Value(idAt).toInt64();
        // try_emplace keeps the first row and reports a second one with the same ID. An ID met
        // three times is listed twice in repeated, which does no harm as the second erase finds
        // nothing.
        if (!lots.try_emplace(rowId, q->Row()).second)
            repeated.push_back(rowId);
        q->Next();
    }
    q->Close(fb::EndAction::StayIn);
    // Rows with several entries are taken out altogether, so that SetRecord reads them with the
    // lot statement and the choice among the entries is made in one place only.
    for (qint64 rowId : repeated)
        lots.erase(rowId);
    // The organisations' names by their IDs, each read once while the look-up scope lives.
    for (auto &[rowId, row] : lots)
        for (size_t k = 0; k < std::size(kLotFillColumns); ++k)
            if (kLotFillColumns[k].orgName && !row[k].isNullOrEmpty())
                row[k] = lookupValue(QStringLiteral("select name from orgs where id = :ID"), {row[k]});
    return lots;
}

// Two parameters must be set before each run: id_goods, and id_storage, which comes in with
// goodsJoinsSQL. The text ends up as columns, from, joins and condition, so the columns function
// must not bring a from clause of its own.
QString InInvoiceDocument::GoodsStatementSQL()
{
    if (FGoodsSQL.isEmpty())
        FGoodsSQL = goodsColumnsSQL() + QStringLiteral(" from GOODS") + goodsJoinsSQL() + QStringLiteral(" where goods.id = :id_goods");
    return FGoodsSQL;
}

const QString &InInvoiceDocument::goodsColumnsSQL()
{
    // The goods columns a row takes (see SetRecord), not the whole wide goods row; made once,
    // so that every goods statement of the document has the same columns.
    if (FGoodsColumnsSQL.isEmpty())
        FGoodsColumnsSQL =
            QStringLiteral("select goods.article,goods.name,goods.code,goods.units,goods.isfloatbarcode,goods.isrecepted,"
                           "goods.isneedrecept,goods.isliveneed,goods.ispril,goods.isprotocol,goods.isnarcotic,"
                           "goods.isprecursor,goods.mnn,goods.dnmr,goods.ispartial_discount ")
            + FDM->RefLookups().Groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("goods.code"), QStringLiteral("GOODS_GROUPS_CODE"))
            + FDM->RefLookups().Groups.GetGoodsGroupsNMListAllSQL(QStringLiteral("goods.id"), QStringLiteral("goods_groups"))
            + QStringLiteral(", coalesce(ga.box,ga1.box) as box,coalesce(ga.isrequired,ga1.isrequired) as isrequired,"
                             "coalesce(ga.min_quantity,ga1.min_quantity) as min_quantity, coalesce(ga.max_price,ga1.max_price) as max_price,"
                             "coalesce(ga.min_price,ga1.min_price) as min_price, coalesce(gr.price_avg,gr1.price_avg) as price_avg,"
                             "coalesce(gr.abc,gr1.abc) as abc");
    return FGoodsColumnsSQL;
}

// Each table is joined twice: once for the document's storage and once for the row with no
// storage, which serves as the general default. goodsColumnsSQL then chooses column by column with
// coalesce: if the storage's row has a null box and a min_quantity of 5 while the general row has
// 10 and 1, the result is box 10 and min_quantity 5.
QString InInvoiceDocument::goodsJoinsSQL()
{
    return QStringLiteral(" left join goods_attributes ga on ga.id_goods = goods.id and ga.id_storage = :id_storage"
                          " left join goods_attributes ga1 on ga1.id_goods = goods.id and ga1.id_storage is null"
                          " left join goods_registries gr on gr.id_goods = goods.id and gr.id_storage = :id_storage"
                          " left join goods_registries gr1 on gr1.id_goods = goods.id and gr1.id_storage is null");
}

// Pairs each row field with a column position, once per document. The positions hold for the goods
// statement and for the read-ahead alike, because both begin with the text of goodsColumnsSQL; a
// column added ahead of it in either statement would shift the values into wrong fields.
void InInvoiceDocument::goodsColumnsOf(fb::Statement &q)
{
    if (!FGoodsColumns.empty())
        return;
    static const char *const map[][2] = {
        {"ARTICLE_GOODS", "ARTICLE"}, {"NAME", "NAME"}, {"CODE_GOODS", "CODE"}, {"UNITS", "UNITS"},
        {"ISFLOATBARCODE", "ISFLOATBARCODE"}, {"ISRECEPTED", "ISRECEPTED"}, {"ISNEEDRECEPT", "ISNEEDRECEPT"},
        {"ISLIVENEED", "ISLIVENEED"}, {"ISPRIL", "ISPRIL"}, {"ISPROTOCOL", "ISPROTOCOL"},
        {"ISNARCOTIC", "ISNARCOTIC"}, {"ISPRECURSOR", "ISPRECURSOR"}, {"MNN", "MNN"}, {"BOX", "BOX"},
        {"ISREQUIRED", "ISREQUIRED"}, {"MIN_QUANTITY", "MIN_QUANTITY"}, {"GOODS_MAX_PRICE", "MAX_PRICE"},
        {"GOODS_MIN_PRICE", "MIN_PRICE"}, {"PRICE_AVG", "PRICE_AVG"}, {"ABC_STORAGE", "ABC"},
        {"GOODS_GROUPS_CODE", "GOODS_GROUPS_CODE"}, {"GOODS_DNMR", "DNMR"},
        {"IS_PARTIAL_DISCOUNT", "ISPARTIAL_DISCOUNT"},
    };
    // The names differ where a row has a field of its own by that name or meaning: the goods'
    // MAX_PRICE goes to GOODS_MAX_PRICE, for instance. A column that is not found keeps a negative
    // position, which SetRecord skips.
    for (const auto &m : map)
        FGoodsColumns.push_back({fld(m[0]), q.FieldIndex(QLatin1String(m[1]))});
    // The names of the goods' groups, one field per category.
    for (qint64 cat : GoodsGroupCategories) {
        const QString id = QString::number(cat);
        // A category's field is optional: when the table has no such field, the category is simply
        // not shown and no pair is made.
        if (Field *g = TaThis.FindField(QStringLiteral("goods_groups_") + id))
            FGoodsColumns.push_back({g, q.FieldIndex(QStringLiteral("GOODS_GROUPS_") + id)});
    }
}

// Fills the look-up cache with two queries before the rows of outgoing document ID are taken in,
// in place of reads for each row. It needs a living scope, and does nothing for a zero ID. What it
// stores must have exactly the form that a row's own read would store.
void InInvoiceDocument::TLookupScope::ReadAheadForOutgoing(qint64 ID)
{
    InInvoiceDocument &d = FDoc;
    if (!d.FLookups || !ID)
        return;
    // The goods rows, as the goods statement reads each of them for the document's storage,
    // with the goods ID after its columns.
    fb::Statement *q = d.FPrepared->Get(
        d.goodsColumnsSQL()
        + QStringLiteral(",goods.id as id_goods_read_ahead from (select distinct id_goods from out_invoices_rows where "
                         "id_out_invoices = :id_out) x join GOODS on goods.id = x.id_goods")
        + d.goodsJoinsSQL());
    q->SetParam(QStringLiteral("id_storage"), d.IDStorage);
    q->SetParam(QStringLiteral("id_out"), ID);
    q->Execute();
    // SetRecord uses remembered goods only once the field positions are known, so they are worked
    // out here from the first result; otherwise the first row would query its goods again.
    if (!q->Eof())
        d.goodsColumnsOf(*q);
    const int idAt = q->FieldIndex(QStringLiteral("ID_GOODS_READ_AHEAD"));
    for (; idAt >= 0 && !q->Eof(); q->Next()) {
        std::vector<Variant> row = q->Row();
        const qint64 goods = row[size_t(idAt)].toInt64();
        // The goods ID was added after the shared columns only to build the key. Cutting the row
        // at its position removes it: with the ID at position 30, positions 0 to 29 remain, the
        // same layout as a row of the goods statement.
        row.resize(size_t(idAt));
        // emplace leaves an entry that is already there untouched, so goods read earlier in this
        // scope keep their first values.
        d.FLookups->Goods.emplace(std::make_pair(d.IDStorage, goods), std::move(row));
    }
    q->Close();
    // The prices of the rows' lots, in the order a row's own read gives them.
    fb::Statement *p = d.FPrepared->Get(
        QStringLiteral("select x.id_cards, c.id, c.price from (select distinct r.id_cards from out_invoices_rows o join in_invoices_rows r "
                       "on r.id = o.id_in_invoices_rows where o.id_out_invoices = :id_out and r.id_cards is not null) x "
                       "left join cards_prices_in c on c.id_cards = x.id_cards order by x.id_cards, c.id"));
    p->SetParam(QStringLiteral("id_out"), ID);
    p->Execute();
    for (; !p->Eof(); p->Next()) {
        // Indexing creates the lot's list even when there is no price to add. The left join
        // returns such a lot once with a null price ID, so it is remembered as an empty list,
        // which differs from a lot that was not read. A lot with two prices comes in two rows and
        // gets both, in order of price ID.
        std::vector<Variant> &prices = d.FLookups->LotPrices[p->Value(0).toInt64()];
        if (!p->Value(1).isNull())
            prices.push_back(p->Value(2));
    }
    p->Close();
}

// Fills the current row, which must already be in edit or insert state, from the IDs it holds. The
// order matters: the lot supplies the goods, producer, certifiers and series; the goods row
// supplies the name and code; and the look-ups and the rejected-series search that follow read
// those fields back. With a zero ID the lot step is skipped and the row starts from its goods.
void InInvoiceDocument::SetRecord()
{
    auto F = [&](const char *n) { return fld(n); };
    const qint64 id = F("ID")->AsLargeInt();
    if (id != 0) {
        // The statement is fetched even when the lot is already known, because FLotColumns takes
        // its column positions from it. It is run, and later closed, only when the row has to be
        // read.
        fb::Statement *q = FPrepared->Get(LotStatementSQL());
        // An opening has read the lots of its rows at once; any other row reads its own.
        const std::vector<Variant> *known = nullptr;
        if (FOpenLots)
            if (auto it = FOpenLots->find(id); it != FOpenLots->end())
                known = &it->second;
        if (!known) {
            q->SetParam(QStringLiteral("ID"), id);
            q->Execute();
        }
        if (known || !q->Eof()) {
            // Goods already set on the row win over those of the receipt row; the stored goods
            // only fill a gap.
            if (F("ID_GOODS")->AsLargeInt() == 0) {
                // The document's read has the row's goods after the filled columns.
                const Variant goods = known ? known->back() : q->Value(QStringLiteral("ID_GOODS_IIR"));
                if (!goods.isNullOrEmpty())
                    F("ID_GOODS")->SetValue(goods);
            }
            if (FLotColumns.empty())
                for (const LotFillColumn &c : kLotFillColumns)
                    FLotColumns.push_back({F(c.field), q->FieldIndex(QLatin1String(c.column))});
            for (size_t k = 0; k < FLotColumns.size(); ++k) {
                const auto &[f, col] = FLotColumns[k];
                // The two sources are indexed differently: a remembered row by k, as its columns
                // follow kLotFillColumns, and the statement by col. A column that the lot
                // statement lacks gives an empty value in both cases, so the field is cleared and
                // nothing of an earlier fill stays behind.
                const Variant v = col < 0 ? Variant() : known ? (*known)[k] : q->Value(col);
                if (v.isNullOrEmpty())
                    f->Clear();
                else
                    f->SetValue(f->Coerce(v));
            }
            TRational sup = fieldRational(QStringLiteral("QUANTITY_SUP"), QStringLiteral("QUANTITY_SUP_DNMR"));
            F("QUANTITY_SUP_STRING")->SetAsString(F("QUANTITY_SUP")->IsNull() ? QString() : RationalToString(sup, true));
            const qint64 reason = F("ID_DOC_REASONS_SUP")->AsLargeInt();
            if (!known)
                q->Close();
            if (reason) {
                const auto r = lookup(QStringLiteral("select name,code from doc_reasons where id = :id"), {reason});
                if (!r.empty()) {
                    F("NAME_DOC_REASONS_SUP")->SetAsString(asText(r[0][0]));
                    F("CODE_DOC_REASONS_SUP")->SetAsString(asText(r[0][1]));
                }
            }
        } else {
            q->Close();
        }
    }
    // Must come after the lot is read, because SetRecordF decides by ID_SUP whether the supplier
    // fields already hold lot data or have to be taken from this row and document.
    SetRecordF(false);
    const qint64 goods = F("ID_GOODS")->AsLargeInt();
    if (goods) {
        // The goods' row: remembered while a look-up scope lives (once the fields to fill are
        // known), else read.
        const std::pair<qint64, qint64> key(IDStorage, goods);
        // The pointer and the optional tell three cases apart: a null pointer means not
        // remembered, a pointer to an empty optional means that the goods were looked for and do
        // not exist, and otherwise there is a row to copy.
        const std::optional<std::vector<Variant>> *known = nullptr;
        if (FLookups && !FGoodsColumns.empty())
            if (auto it = FLookups->Goods.find(key); it != FLookups->Goods.end())
                known = &it->second;
        std::optional<std::vector<Variant>> read;
        if (!known) {
            fb::Statement *q = FPrepared->Get(GoodsStatementSQL());
            q->SetParam(QStringLiteral("id_storage"), IDStorage);
            q->SetParam(QStringLiteral("id_goods"), goods);
            q->Execute();
            if (!q->Eof()) {
                goodsColumnsOf(*q);
                read = q->Row();
            }
            q->Close();
            // A miss is remembered as well, as an empty optional, so that goods missing from the
            // book are not queried for every row. The pointer leads into the map, so nothing may
            // drop the entry before the fields below are filled.
            if (FLookups)
                known = &(FLookups->Goods[key] = std::move(read));
            else
                known = &read;
        }
        if (known->has_value()) {
            const std::vector<Variant> &row = **known;
            for (const auto &[f, col] : FGoodsColumns) {
                if (col < 0)
                    continue;
                const Variant &v = row[size_t(col)];
                // An empty value clears the field, so nothing of previously chosen goods survives.
                // Texts are cut to the field's size first: of a 120-character name, a field of
                // size 100 takes the first 100 characters.
                if (v.isNullOrEmpty())
                    f->Clear();
                else
                    f->SetValue(f->Coerce(f->IsStringField() ? Variant(v.toString().left(f->Size())) : v));
            }
        }
    }
    // The argument is read before the call, which matters because SetRecordProducer begins by
    // clearing this very field. Passing the row's own ID back through the setter is how the name
    // and country get refreshed.
    SetRecordProducer(F("ID_PRODUCERS")->AsLargeInt());
    SetRecordIDCertif(F("ID_CERTIFIERS")->AsLargeInt());
    SetRecordIDAnalize(F("ID_CERTIFIERS_ANALIZE")->AsLargeInt());
    SetRecordAdvPricesList(F("ID_CARDS")->AsLargeInt());
    LookupRegisteredPrice();
    bool scanBadSeries = false;
    // The setting is read from the configuration for each row when no scope lives, but only once
    // per scope otherwise, so a change of it during a long load takes effect with the next scope.
    if (!FLookups)
        scanBadSeries = FDM->Ini()->AutoScanBadSeries();
    else if (FLookups->AutoScanBadSeries)
        scanBadSeries = *FLookups->AutoScanBadSeries;
    else
        FLookups->AutoScanBadSeries = scanBadSeries = FDM->Ini()->AutoScanBadSeries();
    if (scanBadSeries) {
        // The search uses the fields as they stand after all the steps above, so it has to stay
        // last. IDs that are zero are passed as null, meaning not given.
        fb::Statement *q = FPrepared->Get(QStringLiteral(
            "select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,:gtin)"));
        q->SetParam(QStringLiteral("id_goods"), idOrNull(goods));
        q->SetParam(QStringLiteral("id_producer"), idOrNull(F("ID_PRODUCERS")->AsLargeInt()));
        q->SetParam(QStringLiteral("seria"), F("SERIA")->AsString());
        q->SetParam(QStringLiteral("name"), F("NAME")->AsString());
        q->SetParam(QStringLiteral("barcode"), F("BarCode")->AsString());
        q->SetParam(QStringLiteral("gtin"), F("GTIN")->AsString());
        q->Execute();
        if (!q->Eof()) {
            const int t = q->Value(QStringLiteral("RESULT_ISBADSERIA")).toInt();
            // The result replaces the lot's own entry only when it reports a different kind. If
            // the lot says 1 and the search says 1, the lot's letter and names stay; if the search
            // says 2, all of these fields are overwritten together, so they describe one entry. A
            // result of 0 changes nothing.
            if (t != 0 && t != F("type_bs")->AsInteger()) {
                F("type_bs")->SetAsInteger(t);
                F("TYPENAME_BS")->SetValue(q->Value(QStringLiteral("RESULT_TYPENAME")));
                F("ID_BS")->SetValue(q->Value(QStringLiteral("RESULT_ID_BAD_SERIES")));
                F("NAME_BS")->SetValue(q->Value(QStringLiteral("RESULT_NAME")));
                F("NAME_PRODUCERS_BS")->SetValue(q->Value(QStringLiteral("RESULT_NAME_PRODUCERS")));
                F("SERIA_BS")->SetValue(q->Value(QStringLiteral("RESULT_SERIA")));
                F("PARAM_BS")->SetValue(q->Value(QStringLiteral("RESULT_PARAM")));
                F("NAME_BSL")->SetValue(q->Value(QStringLiteral("RESULT_NAME_LETTER")));
                F("DATE_DOC_BSL")->SetValue(q->Value(QStringLiteral("RESULT_DATE_DOC_LETTER")));
            }
        }
        q->Close();
    }
}

// Gives a row without an earlier receipt its supplier data from the row and the document's header.
// With false it works on the current row, which must be open for editing; with true it edits and
// posts every row, as is needed when the header has changed.
void InInvoiceDocument::SetRecordF(bool AllTable)
{
    // An empty table is still accepted in insert state, since the first row being entered is not
    // counted as a record yet.
    if (!TaThis.Active() || (TaThis.IsEmpty() && TaThis.State() != dsInsert))
        return;
    auto fill = [this]() {
        auto F = [&](const char *n) { return fld(n); };
        // Take a return made from receipt row 812. While SetRecord runs, ID and ID_SUP are both
        // 812, so the lot's data stay. Afterwards ID is cleared and the link to the sale is set,
        // and a later pass over the table still leaves the row alone by the second condition. A
        // newly entered row has ID_SUP 0 and is filled.
        const qint64 sup = F("ID_SUP")->AsLargeInt();
        // A row read as the first receipt of its lot keeps what was read; so does a returned
        // row, read from the receipt that sold and kept apart from it until saved.
        if (sup != 0 && (sup == F("ID")->AsLargeInt() || F("ID_OUT_INVOICES_ROWS")->AsLargeInt() != 0))
            return;
        F("PRICE_SUP")->SetValue(F("PRICE")->Value());
        F("NDS_SUP")->SetValue(F("NDS")->Value());
        F("DATE_DOC_SUP")->SetValue(dateOrNull(DateDoc));
        F("NUMBER_DOC_SUP")->SetValue(GetNumberDoc() ? Variant(GetNumberDoc()) : Variant::null());
        F("ID_ORGS_SUP")->SetValue(idOrNull(IDOrg));
        F("NAME_ORGS_SUP")->SetValue(textOrNull(NameOrg.left(100)));
        F("ID_DOC_REASONS_SUP")->SetValue(idOrNull(IDDocReason));
    };
    if (!AllTable) {
        fill();
        return;
    }
    // A row still being edited has to be settled before the walk starts, and before the position
    // is noted, because First would otherwise move away from it.
    TaThis.CheckBrowseMode();
    const int recNo = TaThis.RecNo();
    TaThis.DisableControls();
    // A counter and not a flag, so nested users do not switch the calculation on again too early.
    // Each increment needs its decrement on both ways out, which is why the handler below repeats
    // it before throwing on.
    ++CalcFieldsDisabled;
    try {
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
            TaThis.Edit();
            fill();
            TaThis.Post();
        }
    } catch (...) {
        --CalcFieldsDisabled;
        TaThis.EnableControls();
        throw;
    }
    --CalcFieldsDisabled;
    // The position is put back while the controls are still disabled, so the screen does not
    // follow the jump. A position of zero or less means there was no current record to return to.
    if (recNo > 0)
        TaThis.SetRecNo(recNo);
    TaThis.EnableControls();
}

// Clears before it fills, so a zero ID leaves the row without a producer, and an ID missing from
// the book leaves the ID without a name. A producer that is found also brings its country, through
// SetRecordCountry.
void InInvoiceDocument::SetRecordProducer(qint64 ID)
{
    fld(QStringLiteral("ID_PRODUCERS"))->Clear();
    fld(QStringLiteral("NAME_PRODUCERS"))->Clear();
    if (!ID)
        return;
    fld(QStringLiteral("ID_PRODUCERS"))->SetAsLargeInt(ID);
    const auto r = lookup(QStringLiteral("select name,id_countries from producers where id = :ID"), {ID});
    if (!r.empty()) {
        fld(QStringLiteral("NAME_PRODUCERS"))->SetValue(textOrNull(asText(r[0][0]).left(100)));
        SetRecordCountry(asId(r[0][1]));
    }
}

// All three country fields are cleared first so that they never mix two countries: an unknown ID
// leaves no name or code of the previous one. Name and code are cut to 300 and 10 characters.
void InInvoiceDocument::SetRecordCountry(qint64 ID)
{
    for (const char *n : {"ID_COUNTRIES", "NAME_COUNTRIES", "CODE_COUNTRIES"})
        fld(n)->Clear();
    if (!ID)
        return;
    fld(QStringLiteral("ID_COUNTRIES"))->SetAsLargeInt(ID);
    const auto r = lookup(QStringLiteral("select name,code from countries where id = :ID"), {ID});
    if (!r.empty()) {
        fld(QStringLiteral("NAME_COUNTRIES"))->SetValue(textOrNull(asText(r[0][0]).left(300)));
        fld(QStringLiteral("CODE_COUNTRIES"))->SetValue(textOrNull(asText(r[0][1]).left(10)));
    }
}

void InInvoiceDocument::SetRecordIDCertif(qint64 ID)
{
    fld(QStringLiteral("ID_CERTIFIERS"))->SetValue(idOrNull(ID));
    fld(QStringLiteral("NAME_CERTIFIERS"))->Clear();
    if (ID)
        fld(QStringLiteral("NAME_CERTIFIERS"))
            ->SetValue(textOrNull(asText(lookupValue(QStringLiteral("select name from certifiers where id = :ID"), {ID})).left(200)));
}

// The name comes from the same certifiers table that SetRecordIDCertif reads, but goes to a
// separate pair of fields and may take 300 characters instead of 200.
void InInvoiceDocument::SetRecordIDAnalize(qint64 ID)
{
    fld(QStringLiteral("ID_CERTIFIERS_ANALIZE"))->SetValue(idOrNull(ID));
    fld(QStringLiteral("NAME_CERTIFIERS_ANALIZE"))->Clear();
    if (ID)
        fld(QStringLiteral("NAME_CERTIFIERS_ANALIZE"))
            ->SetValue(textOrNull(asText(lookupValue(QStringLiteral("select name from certifiers where id = :ID"), {ID})).left(300)));
}

// Adds a row for goods ID and posts it. The right to edit, the existence of the goods and the
// disabled mark are all checked before Append, so a refusal leaves the table as it was. Then
// SetRecord fills the row, and the defaults are applied to what it left open.
void InInvoiceDocument::SetIDGoods(qint64 ID)
{
    const bool oldAuto = AutoShowSumma();
    SetAutoShowSumma(false);
    // The destructor puts the automatic totals back on every way out, including the exceptions
    // below, so the totals are not recalculated for each field set in between.
    struct Restore
    {
        InInvoiceDocument *d;
        bool value;
        ~Restore() { d->SetAutoShowSumma(value); }
    } restore{this, oldAuto};
    if (!policy(QStringLiteral("OPER:IN_INVOICES:EDIT:BODY")))
        throw Exception(QStringLiteral("Нельзя редактировать состав документа данному пользователю"));
    // The result is used by position from here on: 0 is the ID, 1 the disabled mark, 2 the VAT
    // rate and 3 the producer.
    const VarArr goods = uib::UIBQueryValuesDB(
        QStringLiteral("select id, isdisabled, nds, id_producers from goods where id = :id"), {ID}, DB());
    if (goods.empty() || goods[0].isNullOrEmpty())
        throw Exception(QStringLiteral("Не найден товар в справочнике с кодом ID = ") + QString::number(ID));
    // Disabled goods are refused unless the check is switched off or the document's reason is of
    // type 1 or 2. A null mark counts as not disabled.
    if (!IgnoreCheckNotUsedNN && !goods[1].isNullOrEmpty() && goods[1].toInt() == 1) {
        const int type = FDM->RefLookups().Reasons.GetDocReasonType(IDDocReason);
        if (type != 1 && type != 2)
            throw Exception(QStringLiteral("Товар является отключенным, нельзя выбирать в приход отключенный товар!"));
    }
    postPendingRow();
    TaThis.Append();
    try {
        fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(ID);
        SetRecord();
        // The defaults apply only while the selling price is still zero after SetRecord; a row
        // that already got a price keeps its rate, producer and price as filled.
        if (fld(QStringLiteral("PRICE_OUT"))->AsCurrency() == Currency()) {
            const int nds = goods[2].isNullOrEmpty() ? 0 : goods[2].toInt();
            if (!FDM->Ini()->NotNDSProd())
                fld(QStringLiteral("NDS_OUT"))->SetAsInteger(
                    FDM->Stock().GetNDSFromProducerBarcodes(fld(QStringLiteral("BarCode"))->AsString(), nds));
            fld(QStringLiteral("NDS"))->SetAsInteger(nds);
            fld(QStringLiteral("ID_PRODUCERS"))->SetValue(goods[3].isNullOrEmpty() ? Variant::null() : goods[3]);
            if (!FDM->Ini()->NoDefaultZCens() && fld(QStringLiteral("PRICE"))->AsCurrency() == Currency()) {
                const Variant price = uib::UIBQueryValueDB(
                    QStringLiteral("select first 1 price_in_current from goods_registries where id_goods = :id and id_storage is null"),
                    {ID}, DB());
                // The price is rounded to whole hundredths before it is stored: 12.347 becomes
                // 1234.7, then 1235, then 12.35. Without a general registry price the field stays
                // at zero.
                if (!price.isNullOrEmpty())
                    fld(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(std::round(price.toDouble() * 100) / 100));
            }
            CheckCenaInPrihod(true);
            // Set after the goods' own producer, so the last one entered wins when this option is
            // on. A remembered ID of zero means there is none yet, and the default stays.
            if (NInsProducer && LastProducer)
                fld(QStringLiteral("ID_PRODUCERS"))->SetAsLargeInt(LastProducer);
            if (NInsSertif && LastSertif)
                fld(QStringLiteral("ID_CERTIFIERS"))->SetAsLargeInt(LastSertif);
            if (NInsAnalize && LastAnalize)
                fld(QStringLiteral("ID_CERTIFIERS_ANALIZE"))->SetAsLargeInt(LastAnalize);
        }
    } catch (...) {
        // The row is posted even on failure, so that the table is back in browse state when the
        // exception reaches the caller; the row stays in the document as far as it was filled.
        if (TaThis.State() != dsBrowse)
            TaThis.Post();
        throw;
    }
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
}

qint64 InInvoiceDocument::GetIDGoods() const
{
    return TaThis.Active() && TaThis.RecordCount() ? fld(QStringLiteral("ID_GOODS"))->AsLargeInt() : 0;
}

// An unknown code is only reported by a hint and adds no row, unlike an unknown ID in SetIDGoods,
// which throws.
void InInvoiceDocument::SetCODEGoods(const QString &Code)
{
    const qint64 id = asId(uib::UIBQueryValueDB(QStringLiteral("select id from goods where code = :code"), {Code}, DB()));
    if (id)
        SetIDGoods(id);
    else
        CreateHintW(QStringLiteral("Код ") + Code + QStringLiteral(" не найден в справочнике товаров"));
}

QString InInvoiceDocument::GetCODEGoods() const
{
    return TaThis.Active() && TaThis.RecordCount() ? fld(QStringLiteral("CODE_GOODS"))->AsString() : QString();
}

// Takes Quantity of the sold row ID back as a new row. Both the sale and its link to a receipt row
// are checked before Append, so an error there adds nothing. The new row borrows the receipt row's
// ID just long enough for SetRecord to load the lot, then gives it up.
void InInvoiceDocument::SetRowFromOutJournalGoods(TRational Quantity, qint64 ID)
{
    if (!TaThis.Active())
        throw Exception(QStringLiteral("Накладная возврата не открыта!"));
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    // Used by position: 1 is the receipt row, 2 its lot, 3 the sale price and 4 the sale VAT rate.
    // The left join keeps the sale in the result when its receipt row is missing, so a lost sale
    // and a missing link get separate messages.
    const auto sold = cached(QStringLiteral("select a.id, a.id_in_invoices_rows, r.id_cards, a.price, a.nds from out_invoices_rows a "
                                            "left join in_invoices_rows r on r.id = a.id_in_invoices_rows where a.id = :id"),
                             {ID});
    if (sold.empty())
        throw Exception(QStringLiteral("Не найдена строка расхода с ID = ") + QString::number(ID));
    if (sold[0][1].isNullOrEmpty())
        throw Exception(QStringLiteral("Не указана ссылка на приход в данной строке расхода с ID = ") + QString::number(ID));
    const qint64 source = sold[0][1].toInt64();
    TaThis.Append();
    try {
        // The row is filled from the receipt row that sold, then saved as a row of its own on
        // that row's lot, linked to the sale; the receipt row itself stays where it is.
        fld(QStringLiteral("ID"))->SetAsLargeInt(source);
        // The quantity is a fraction held in two fields, and a whole number has an empty
        // denominator: 3/10 is stored as 3 and 10, while 5/1 is stored as 5 and null.
        if (Quantity.Denominator > 1)
            fld(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(Quantity.Denominator);
        else
            fld(QStringLiteral("QUANTITY_DNMR"))->Clear();
        fld(QStringLiteral("QUANTITY"))->SetAsLargeInt(Quantity.Numerator);
        SetRecord();
        {
            // The borrowed ID must go before the row is posted, or it would stand for the receipt
            // row itself. The controls are off so that the change is not shown.
            ControlsDisabler off(&TaThis);
            fld(QStringLiteral("ID"))->Clear();
        }
        // The lot is set after SetRecord, from the receipt row that was sold, so the returned
        // goods go back to the same lot. The sale's price and rate also have to follow SetRecord,
        // and precede SetRecordSummary, which closes the filling.
        fld(QStringLiteral("ID_CARDS"))->SetValue(sold[0][2].isNullOrEmpty() ? Variant::null() : sold[0][2]);
        fld(QStringLiteral("ID_OUT_INVOICES_ROWS"))->SetAsLargeInt(ID);
        // The goods come back at the price and VAT rate they were sold at (as a cash-desk
        // return takes them): the receipt row's own price and rate are the lot's, not the sale's.
        if (!sold[0][3].isNullOrEmpty()) {
            fld(QStringLiteral("PRICE"))->SetAsCurrency(sold[0][3].toCurrency());
            fld(QStringLiteral("PRICE_OUT"))->SetAsCurrency(sold[0][3].toCurrency());
        }
        if (!sold[0][4].isNullOrEmpty()) {
            fld(QStringLiteral("NDS"))->SetAsInteger(sold[0][4].toInt());
            fld(QStringLiteral("NDS_OUT"))->SetAsInteger(sold[0][4].toInt());
        }
        SetRecordSummary();
    } catch (...) {
        if (TaThis.State() != dsBrowse)
            TaThis.Post();
        throw;
    }
    TaThis.Post();
    // The totals wait until the row is posted, and are skipped while the controls are disabled, as
    // when a caller adds many rows in a batch.
    if (!TaThis.ControlsDisabled() && FAutoShowSumma)
        ShowSummary();
}

// For each row, notes in the FS fields the receipt row with the highest ID that has the same goods
// and series, and returns how many rows found one. CopySeriaAttributes later works from these
// fields, so this has to run first.
int InInvoiceDocument::FindSeriaInOtherReceipts(bool WithProducer)
{
    if (!TaThis.Active())
        return 0;
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    QString sql = QStringLiteral(
        "select first 1 a.id,b.id as id_rows,a.date_doc,a.number_doc,a.id_storage,b.id_cards\n"
        "from in_invoices a join in_invoices_rows b on a.id  = b.id_in_invoices\n"
        "where b.id_goods = :id_goods and b.seria = :seria and b.id<> :id\n");
    // The producer condition is added to the text only when asked for, and its parameter is added
    // below under the same test, so the two must change together. A row without a producer passes
    // null, which equals nothing in SQL, so it finds no match.
    if (WithProducer)
        sql += QStringLiteral("and b.id_producers = :id_producers\n");
    sql += QStringLiteral("order by  b.id desc");
    int count = 0;
    const Bookmark current = TaThis.GetBookmark();
    ControlsDisabler off(&TaThis);
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
        if (StopRequested && StopRequested())
            break;
        // A row with no series is not searched, as an empty text would not identify anything. It
        // still goes through the edit below, which clears the results of an earlier search.
        const QString seria = fld(QStringLiteral("SERIA"))->AsString();
        std::vector<std::vector<Variant>> found;
        if (!seria.isEmpty()) {
            // The values stand in the order in which the names appear in the text. A row not saved
            // yet gives ID 0, so the exclusion of the row itself has nothing to leave out.
            fb::VarArr params{fld(QStringLiteral("ID_GOODS"))->AsLargeInt(), seria, fld(QStringLiteral("ID"))->AsLargeInt()};
            if (WithProducer)
                params.push_back(idOrNull(fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt()));
            found = cached(sql, params);
        }
        TaThis.Edit();
        if (found.empty()) {
            for (const char *n : {"FSID_DOC_DETAIL", "FSID_DOC", "FSNUMBER_DOC", "FSDATE_DOC"})
                fld(n)->Clear();
        } else {
            fld(QStringLiteral("FSID_DOC_DETAIL"))->SetValue(found[0][1]);
            fld(QStringLiteral("FSID_DOC"))->SetValue(found[0][0]);
            fld(QStringLiteral("FSNUMBER_DOC"))->SetValue(found[0][3]);
            fld(QStringLiteral("FSDATE_DOC"))->SetValue(found[0][2]);
            ++count;
        }
        TaThis.Post();
    }
    // Reached after a requested stop too: the rows already visited keep their results, and the
    // user's row becomes current again if it still exists.
    if (TaThis.BookmarkValid(current))
        TaThis.GotoBookmark(current);
    return count;
}

// Completes the rows from the lots that FindSeriaInOtherReceipts found, filling gaps only. Rows
// without a found receipt row are passed over, and a stop request ends the walk with the earlier
// rows already posted.
void InInvoiceDocument::CopySeriaAttributes()
{
    if (!TaThis.Active())
        return;
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    const Bookmark current = TaThis.GetBookmark();
    static const char *const kCopied[][2] = {
        {"ID_PRODUCERS", "ID_PRODUCERS"}, {"CERTIFICATE", "CERTIFICATE"}, {"ANALIZE", "ANALIZE"},
        {"ID_CERTIFIERS", "ID_CERTIFIERS"}, {"ID_CERTIFIERS_ANALIZE", "ID_CERTIFIERS_ANALIZE"},
        {"CUSTOMS_DECLARATION", "CUSTOMS_DECLARATION"}, {"REG_NUMBER", "REG_NUMBER"}, {"SHELF_LIFE", "SHELF_LIFE"},
        {"SHELF_LIFE_CERTIFICATE", "SHELF_LIFE_CERTIFICATE"}, {"DATE_CERTIFICATE", "DATE_CERTIFICATE"}};
    QString cols;
    for (const auto &c : kCopied)
        cols += QStringLiteral(",b.") + QLatin1String(c[1]);
    // The ID comes first and the copied columns follow in the order of kCopied, so entry k is read
    // from position k + 1. The plain join returns nothing for a receipt row without a lot, and
    // such a row is left as it is.
    const QString sql = QStringLiteral("select a.id") + cols
                        + QStringLiteral(" from in_invoices_rows a join cards b on a.id_cards = b.id where a.id = :id");
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
        if (StopRequested && StopRequested())
            break;
        const qint64 found = fld(QStringLiteral("FSID_DOC_DETAIL"))->AsLargeInt();
        if (!found)
            continue;
        const auto r = cached(sql, {found});
        if (r.empty())
            continue;
        TaThis.Edit();
        for (size_t k = 0; k < std::size(kCopied); ++k) {
            Field *f = fld(kCopied[k][0]);
            // Empty covers more than null: a blank text, and a zero in an ID or date field, count
            // as not filled in. For example, a producer ID of 0 is replaced by the lot's producer,
            // while 15 stays.
            const bool empty = f->IsNull() || f->AsString().isEmpty()
                               || ((f->DataType() == ftLargeint || f->DataType() == ftDate) && f->AsLargeInt() == 0);
            // The lot's value must be present as well, so an empty attribute there never touches
            // the row.
            if (empty && !r[0][k + 1].isNullOrEmpty())
                f->SetValue(r[0][k + 1]);
        }
        TaThis.Post();
    }
    if (TaThis.BookmarkValid(current))
        TaThis.GotoBookmark(current);
}
