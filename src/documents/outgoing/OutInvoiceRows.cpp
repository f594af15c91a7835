// The rows of the outgoing invoice: the rows dataset and its fields, the handlers that keep the
// taken quantities and the deleted rows, a row filled from its lot (with the rejected-series
// look-up), the sounds and the body right, the sale price of a row (percent, markup group,
// return rule, the contract goods list), the quantity handler that keeps the fraction, its
// text, places and loose units in step and refuses quantities, the lot cleared, the flags
// typed as text and the deletion of rows.
#include "OutInvoiceDocument.h"
#include "InvoiceRowCommands.h"

#include "AppIniFile.h"
#include "CalcFieldsOff.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "DocModelTools.h"
#include "LotPicker.h"
#include "MyDBIniFile.h"
#include "OrgsSpecUnit.h"
#include "OutInvoiceDocumentPrivate.h"
#include "PreparedSQL.h"
#include "Rounding.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <charconv>

using namespace outinvoice;

namespace {

// A key of FQuantities: the prefix and the ID in decimal, as QString::number writes it, made in
// one piece.
QString quantityKey(QLatin1StringView prefix, qint64 id)
{
    // 24 characters hold the longest 64-bit value, a minus sign and 19 digits. std::to_chars
    // writes no terminating zero, so the length comes from the end pointer it returns.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    const qsizetype n = prefix.size(), d = qsizetype(end - digits);
    // The string starts with undefined characters, so the two loops below must fill exactly n + d
    // of them: the prefix first, then the digits. With the prefix "ID : " and the ID 42, n is 5
    // and d is 2, and the result is "ID : 42".
    QString key(n + d, Qt::Uninitialized);
    QChar *out = key.data();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QLatin1Char(prefix[i]);
    for (qsizetype i = 0; i < d; ++i)
        out[n + i] = QLatin1Char(digits[i]);
    return key;
}
// Goods and lots share one map, and only these prefixes keep them apart: goods 42 is "ID_GOODS :
// 42" and lot 42 is "ID : 42". Writers and readers must build the key with the same prefix, or a
// reader finds nothing and reports zero.
constexpr QLatin1StringView kGoodsKey("ID_GOODS : "), kLotKey("ID : ");

// Every field of TaThis at its type and size.
const doctools::RowField kRowFields[] = {
    // 64-bit integers
    {"ID", ftLargeint, 0, false}, {"ID_IN_INVOICES_ROWS", ftLargeint, 0, false}, {"ID_GOODS", ftLargeint, 0, false},
    {"ID_CARDS", ftLargeint, 0, false}, {"QUANTITY", ftLargeint, 0, false}, {"QUANTITY_OLD", ftLargeint, 0, false},
    {"QUANTITY_SCATTERED", ftLargeint, 0, false}, {"ID_CERTIFIERS", ftLargeint, 0, false},
    {"ID_PRODUCERS", ftLargeint, 0, false}, {"ID_CERTIFIERS_ANALIZE", ftLargeint, 0, false},
    {"ID_COUNTRIES", ftLargeint, 0, false}, {"ID_SOURCE_OF_FINANCE", ftLargeint, 0, false},
    {"ID_ORGS_SUP", ftLargeint, 0, false}, {"ID_DOC_REASONS_SUP", ftLargeint, 0, false},
    {"QUANTITY_SUP", ftLargeint, 0, false}, {"ID_SUP", ftLargeint, 0, false}, {"QUANTITY_RS", ftLargeint, 0, false},
    {"ID_IN_INVOICES_SUP", ftLargeint, 0, false}, {"ID_BS", ftLargeint, 0, false},
    {"QUANTITY_PREQ", ftLargeint, 0, false}, {"QUANTITY_DIV_INVOICE", ftLargeint, 0, false},
    {"FSID_DOC_DETAIL", ftLargeint, 0, false}, {"FSID_DOC", ftLargeint, 0, false}, {"ID_RP", ftLargeint, 0, false},
    {"ID_DOC_REASONS_IN", ftLargeint, 0, false}, {"ID_STORAGE_IN", ftLargeint, 0, false},
    {"ID_PARENT_PREQ", ftLargeint, 0, false}, {"ID_SPEC", ftLargeint, 0, false}, {"ID_PREQ_ROW", ftLargeint, 0, false},
    {"MIN_QUANTITY", ftLargeint, 0, false}, {"ID_CARDS_ORIGIN", ftLargeint, 0, false},
    {"BALANCE", ftLargeint, 0, true}, {"BALANCE_STORAGE", ftLargeint, 0, true}, {"BALANCE_CARDS", ftLargeint, 0, true},
    {"BALANCE_FUTURE", ftLargeint, 0, true}, {"BALANCE_FUTURE_STORAGE", ftLargeint, 0, true},
    {"BALANCE_FUTURE_CARDS", ftLargeint, 0, true},
    // auto-increment key
    {"IDPRIMARY", ftAutoInc, 0, false},
    // integers
    {"QUANTITY_DNMR", ftInteger, 0, false}, {"PLACE_CAP", ftInteger, 0, false}, {"PLACE_CAP1", ftInteger, 0, false},
    {"QUANTITY_PLACES", ftInteger, 0, false}, {"QUANTITY_SCATTERED_DNMR", ftInteger, 0, false},
    {"QUANTITY_OLD_DNMR", ftInteger, 0, false}, {"NUMBER_DOC_SUP", ftInteger, 0, false},
    {"QUANTITY_SUP_DNMR", ftInteger, 0, false}, {"QUANTITY_RS_DNMR", ftInteger, 0, false},
    {"QUANTITY_PREQ_DNMR", ftInteger, 0, false}, {"QUANTITY_DIV_INVOICE_DNMR", ftInteger, 0, false},
    {"FSNUMBER_DOC", ftInteger, 0, false}, {"NUMBER_DOC_IN", ftInteger, 0, false}, {"FontColor", ftInteger, 0, false},
    {"Color", ftInteger, 0, false}, {"GOODS_DNMR", ftInteger, 0, false}, {"MARKS_COUNT", ftInteger, 0, false},
    {"MARKS_COUNT_IN", ftInteger, 0, false}, {"RecNom", ftInteger, 0, true}, {"BALANCE_DNMR", ftInteger, 0, true},
    {"BALANCE_STORAGE_DNMR", ftInteger, 0, true}, {"BALANCE_CARDS_DNMR", ftInteger, 0, true},
    {"BALANCE_FUTURE_DNMR", ftInteger, 0, true}, {"BALANCE_FUTURE_STORAGE_DNMR", ftInteger, 0, true},
    {"BALANCE_FUTURE_CARDS_DNMR", ftInteger, 0, true},
    // small integers
    {"NDS", ftSmallint, 0, false}, {"NDS_OUT", ftSmallint, 0, false}, {"NDS_SUP", ftSmallint, 0, false},
    {"ISFLOATBARCODE", ftSmallint, 0, false}, {"GRADE", ftSmallint, 0, false},
    {"ISPARTIAL_DISCOUNT", ftSmallint, 0, false}, {"TYPE_BS", ftSmallint, 0, false}, {"ISRECEPTED", ftSmallint, 0, false},
    {"ISLIVENEED", ftSmallint, 0, false}, {"ISPRIL", ftSmallint, 0, false}, {"ISPROTOCOL", ftSmallint, 0, false},
    {"ISNARCOTIC", ftSmallint, 0, false}, {"ISPRECURSOR", ftSmallint, 0, false}, {"ISREQUIRED", ftSmallint, 0, false},
    {"ISMARKING", ftSmallint, 0, false}, {"CASH_SECTION", ftSmallint, 0, false},
    {"individual_order", ftSmallint, 0, false}, {"IsNeedRecept", ftSmallint, 0, false},
    // money
    {"PRICE", ftCurrency, 0, false}, {"PRICE_FIRST", ftCurrency, 0, false}, {"PRICE_SUP", ftCurrency, 0, false},
    {"PRICE_OUT", ftCurrency, 0, false}, {"PRICE_RP", ftCurrency, 0, false}, {"PRICE_REGISTRY", ftCurrency, 0, false},
    {"SUMMARY", ftCurrency, 0, false}, {"SUMMARY_NDS", ftCurrency, 0, false},
    {"SUMMARY_WITHOUT_NDS", ftCurrency, 0, false}, {"SUMMARY_OUT", ftCurrency, 0, false},
    {"SUMMARY_NDS_OUT", ftCurrency, 0, false}, {"SUMMARY_WITHOUT_NDS_OUT", ftCurrency, 0, false},
    {"GOODS_MAX_PRICE", ftCurrency, 0, false}, {"GOODS_MIN_PRICE", ftCurrency, 0, false},
    {"PRICE_AVG", ftCurrency, 0, false}, {"PRICE_IN", ftCurrency, 0, false}, {"PRICE_DNMR", ftCurrency, 0, true},
    {"PRICE_WITHOUT_NDS", ftCurrency, 0, true}, {"PRICE_FIRST_WITH_NDS", ftCurrency, 0, true},
    {"PRICE_OUT_WITHOUT_NDS", ftCurrency, 0, true}, {"MAXPRICE_OUT", ftCurrency, 0, true},
    {"MAXPRICE_OUT_REG", ftCurrency, 0, true},
    // floating point
    {"FixedDiscount", ftFloat, 0, false}, {"FixedDiscount_Summary", ftFloat, 0, false},
    {"PRICE_OUT_DNMR", ftFloat, 0, true}, {"MAXPERCENT", ftFloat, 0, true}, {"MAXPERCENT_OPT", ftFloat, 0, true},
    {"PERCENT", ftFloat, 0, true}, {"PERCENT_FIRST", ftFloat, 0, true}, {"PERCENT_IN", ftFloat, 0, true},
    {"PERCENT_RP", ftFloat, 0, true}, {"ADVPERCENT", ftFloat, 0, true},
    // dates
    {"SHELF_LIFE", ftDate, 0, false}, {"SHELF_LIFE_CERTIFICATE", ftDate, 0, false},
    {"DATE_CERTIFICATE", ftDate, 0, false}, {"DATE_ANALIZE", ftDate, 0, false}, {"DATE_PASSPORT", ftDate, 0, false},
    {"DATE_DOC_SUP", ftDate, 0, false}, {"DATE_DOC_BSL", ftDate, 0, false}, {"FSDATE_DOC", ftDate, 0, false},
    {"DATE_REGISTRY_RP", ftDate, 0, false}, {"DATE_DOC_IN", ftDate, 0, false}, {"date_producer_out", ftDate, 0, false},
    // texts
    {"BarCode", ftString, 100, false}, {"NAME_CERTIFIERS", ftString, 250, false}, {"CODE_GOODS", ftString, 50, false},
    {"ARTICLE_GOODS", ftString, 100, false}, {"ARTICLE_CARD", ftString, 100, false},
    {"QUANTITY_STRING", ftString, 50, false}, {"QUANTITY_SCATTERED_STRING", ftString, 50, false},
    {"NAME", ftString, 300, false}, {"UNITS", ftString, 50, false}, {"SERIA", ftString, 100, false},
    {"CERTIFICATE", ftString, 100, false}, {"ANALIZE", ftString, 100, false}, {"NAME_PRODUCERS", ftString, 250, false},
    {"NAME_CERTIFIERS_ANALIZE", ftString, 300, false}, {"CUSTOMS_DECLARATION", ftString, 100, false},
    {"CODE_COUNTRIES", ftString, 50, false}, {"NAME_COUNTRIES", ftString, 300, false},
    {"NAME_SOURCE_OF_FINANCE", ftString, 250, false}, {"PASSPORT", ftString, 100, false},
    {"NAME_ORGS_SUP", ftString, 250, false}, {"CODE_DOC_REASONS_SUP", ftString, 30, false},
    {"NAME_DOC_REASONS_SUP", ftString, 300, false}, {"QUANTITY_SUP_STRING", ftString, 100, false},
    {"GOST", ftString, 100, false}, {"REG_NUMBER", ftString, 100, false}, {"QUANTITY_RS_STRING", ftString, 100, false},
    {"ID_IN_INVOICES_NUMBER_DOC_ORGS_SUP", ftString, 100, false}, {"BOX", ftString, 50, false},
    {"SERIA_BS", ftString, 100, false}, {"NAME_BSL", ftString, 200, false}, {"DESCR_BS", ftString, 300, false},
    {"TYPENAME_BS", ftString, 1000, false}, {"PARAM_BS", ftString, 1000, false}, {"NAME_BS", ftString, 250, false},
    {"NAME_PRODUCERS_BS", ftString, 300, false}, {"QUANTITY_PREQ_STRING", ftString, 50, false},
    {"QUANTITY_DIV_INVOICE_STRING", ftString, 50, false}, {"DESCR_RP", ftString, 100, false},
    {"ACTION_LAB", ftString, 250, false}, {"CODE_DOC_REASONS_IN", ftString, 20, false}, {"ABC", ftString, 5, false},
    {"ABC_STORAGE", ftString, 5, false}, {"AdvPricesIn", ftString, 100, false},
    {"GOODS_GROUPS_CODE", ftString, 200, false}, {"MNN", ftString, 500, false}, {"INFO_PREQ", ftString, 250, false},
    {"COMMENTS", ftString, 300, false}, {"GTIN", ftString, 50, false}, {"BALANCE_STRING", ftString, 100, true},
    {"BALANCE_FUTURE_STRING", ftString, 100, true},
};

// The row fields whose change marks the document changed.
const QStringList kChangeFields = {
    QStringLiteral("ID_IN_INVOICES_ROWS"), QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"),
    QStringLiteral("PRICE"), QStringLiteral("NDS"), QStringLiteral("PLACE_CAP"), QStringLiteral("PLACE_CAP1"),
    QStringLiteral("COMMENTS"), QStringLiteral("CASH_SECTION")};

// The fields whose change runs the quantity handler.
const QStringList kQuantityFields = {
    QStringLiteral("QUANTITY_STRING"), QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"),
    QStringLiteral("PLACE_CAP"), QStringLiteral("PLACE_CAP1"), QStringLiteral("QUANTITY_PLACES"),
    QStringLiteral("QUANTITY_SCATTERED_STRING"), QStringLiteral("QUANTITY_SCATTERED"),
    QStringLiteral("QUANTITY_SCATTERED_DNMR"), QStringLiteral("QUANTITY_DIV_INVOICE_STRING"),
    QStringLiteral("QUANTITY_DIV_INVOICE"), QStringLiteral("QUANTITY_DIV_INVOICE_DNMR")};

} // namespace

// ---------------------------------------------------------------------------------------------
// The rows dataset

void OutInvoiceDocument::createRowsDataSet()
{
    // The steps depend on their order. FSummaryFields holds raw Field pointers, so it is emptied
    // before the fields are cleared and rebuilt, and SetRecordSummary looks them up again on its
    // next run. The handlers are bound after CreateRowFields, because bindHandlers walks the field
    // list, and before the dataset is created.
    TaThis.Close();
    FFieldCache.clear();
    FSummaryFields.clear();
    TaThis.ClearFields();
    TaThis.GetFieldDefs().Clear();
    doctools::CreateRowFields(TaThis, kRowFields, std::size(kRowFields), FGoodsGroupCategories);
    TaThis.SetLogChanges(false);
    bindHandlers();
    TaThis.CreateDataSet();
    doctools::RecreateSideDataSets(TaThisDEL, CDSMarks, CDSMarksDel);
    // New rows: no row is marked any more.
    SelectedRows.clear();
    // The hook is optional and runs last, when the rows dataset, its side datasets and the empty
    // selection are all in place.
    if (RowsOpened)
        RowsOpened();
}

// Gives a field at most one OnChange handler, chosen by name regardless of case. The branches are
// tried in order: the quantity fields first, then ID_GOODS and ID_CARDS, then the fields that only
// mark the document changed. A field added to one of the name lists gets its handler the next time
// the rows dataset is created.
void OutInvoiceDocument::bindHandlers()
{
    for (Field *f : TaThis.FieldList()) {
        const QString name = f->FieldName();
        const bool quantity = kQuantityFields.contains(name, Qt::CaseInsensitive);
        const bool change = kChangeFields.contains(name, Qt::CaseInsensitive);
        if (quantity)
            f->OnChange = [this, change](Field &s) {
                // QUANTITY, QUANTITY_DNMR, PLACE_CAP and PLACE_CAP1 are in both lists, so they
                // need both calls. The second call runs even when the quantity handler returns at
                // once because it is already running. That is how typing into QUANTITY_STRING,
                // which is not in kChangeFields, still marks the document changed: the handler
                // writes QUANTITY, and that write comes through here.
                TaThisQUANTITYChange(s.FieldName());
                if (change)
                    DSTaThisDataChange(s);
            };
        else if (name.compare(QLatin1String("ID_GOODS"), Qt::CaseInsensitive) == 0)
            f->OnChange = [this](Field &) { TaThisID_GOODSChange(); };
        else if (name.compare(QLatin1String("ID_CARDS"), Qt::CaseInsensitive) == 0)
            f->OnChange = [this](Field &) { TaThisID_CARDSChange(); };
        else if (change)
            f->OnChange = [this](Field &s) { DSTaThisDataChange(s); };
    }
    TaThis.OnCalcFields = [this](DataSet &ds) { TaThisCalcFields(ds); };
    // Remembers quantity, lot and goods as they were before the edit. TaThisBeforePost takes its
    // difference from these three values, and the quantity handler uses the old quantity in its
    // balance check.
    TaThis.BeforeEdit = [this](DataSet &) {
        FEditOldQuantity = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        FEditOldLot = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
        FEditOldGoods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    };
    // A new row starts from quantity 0/1 and no goods or lot, so its first post adds the whole
    // quantity and has nothing to take back.
    TaThis.BeforeInsert = [this](DataSet &) {
        FEditOldQuantity = MakeRational(0, 1);
        FEditOldLot = FEditOldGoods = 0;
        if (SelectFirstColumn)
            SelectFirstColumn();
    };
    // FTotalsMemo is called on both sides of the post. Its BeforePost runs ahead of the document's
    // own step, and its AfterPost follows once the row is stored.
    TaThis.BeforePost = [this](DataSet &ds) {
        FTotalsMemo.BeforePost(ds);
        TaThisBeforePost(ds);
    };
    TaThis.AfterPost = [this](DataSet &ds) { FTotalsMemo.AfterPost(ds); };
    TaThis.BeforeDelete = [this](DataSet &ds) { TaThisBeforeDelete(ds); };
    TaThis.AfterDelete = [this](DataSet &ds) { TaThisAfterDelete(ds); };
}

// Does nothing while the document is opening, while SetRecord fills a row or while the controls
// are disabled. Code that changes prices in those states must call SetRecordSummary and
// ShowSummary itself, as AddRow does.
void OutInvoiceDocument::DSTaThisDataChange(Field &f)
{
    if (FIsOpening || FSuppressRowEvents || TaThis.ControlsDisabled())
        return;
    const QString n = f.FieldName().toUpper();
    // The quantity handler keeps the text and the row sums of a quantity change.
    if (n == QLatin1String("PRICE") || n == QLatin1String("NDS")) {
        // The row's sums are renewed before the document totals are shown, so that the totals are
        // not shown ahead of the new price or VAT.
        SetRecordSummary();
        if (FAutoShowSumma)
            ShowSummary();
    }
    if (!FDocIsChanged)
        SetDocIsChanged(true);
}

// BeforePost: the taken quantities follow the posted change (goods always, the lot only for a
// stored row).
void OutInvoiceDocument::TaThisBeforePost(DataSet &)
{
    // Rows posted while the document opens add nothing, so FQuantities holds only the changes made
    // afterwards.
    if (FIsOpening)
        return;
    const TRational now = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const qint64 lot = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
    // A row counts as stored once it has a nonzero ID. The flag goes to AddQuantityDelta, which
    // leaves the lot's entry alone for a row without one.
    const bool stored = !fld(QStringLiteral("ID"))->IsNull() && fld(QStringLiteral("ID"))->AsLargeInt() != 0;
    // When goods or lot changed, the old pair gets its quantity back in full and the new pair
    // takes the new quantity in full. For a stored row moved from lot 3 with 10 to lot 5 with 4,
    // lot 3 gets -10 and lot 5 gets +4. If the goods stayed the same, their entry changes by -6
    // through the two calls.
    if (goods != FEditOldGoods || lot != FEditOldLot) {
        if (FEditOldGoods || FEditOldLot)
            AddQuantityDelta(FEditOldGoods, FEditOldLot, MakeRational(0, 1) - FEditOldQuantity, stored);
        AddQuantityDelta(goods, lot, now, stored);
    } else {
        // With the same goods and lot only the difference is added: a change from 10 to 4 adds -6.
        AddQuantityDelta(goods, lot, now - FEditOldQuantity, stored);
    }
    // The posted values become the new starting point, so another post without an edit in between
    // adds a zero difference instead of counting the quantity twice.
    FEditOldQuantity = now;
    FEditOldLot = lot;
    FEditOldGoods = goods;
    if (!FDocIsChanged)
        SetDocIsChanged(true);
}

// BeforeDelete: a stored row goes to TaThisDEL with its marks to CDSMarksDel; the taken
// quantities give the row's quantity back.
void OutInvoiceDocument::TaThisBeforeDelete(DataSet &)
{
    if (FIsOpening)
        return;
    // All the values are read while the row still exists. ID tells whether the row is stored, and
    // IDPRIMARY links it to its marks, which also works for a row that has no ID yet.
    const qint64 id = fld(QStringLiteral("ID"))->AsLargeInt();
    const qint64 key = fld(QStringLiteral("IDPRIMARY"))->AsLargeInt();
    const TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    // The negated quantity cancels what the row holds: deleting a stored row of 5 adds -5 to its
    // goods and to its lot. For a row without an ID only the goods entry changes, which matches
    // what its posts added.
    AddQuantityDelta(fld(QStringLiteral("ID_GOODS"))->AsLargeInt(), fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(),
                     MakeRational(0, 1) - q, id != 0);
    // Only a stored row is noted in TaThisDEL. A row that was added and deleted before it got an
    // ID leaves no entry there.
    if (id) {
        TaThisDEL.Append();
        TaThisDEL.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(id);
        TaThisDEL.FieldByName(QStringLiteral("ID_CARDS"))->SetAsLargeInt(fld(QStringLiteral("ID_CARDS"))->AsLargeInt());
        TaThisDEL.Post();
    }
    // The row's marks go with it (stored ones into CDSMarksDel through their BeforeDelete).
    for (CDSMarks.First(); !CDSMarks.Eof();) {
        // Next is called only when nothing was deleted. After Delete the cursor already stands on
        // the following mark, and another step would skip it.
        if (CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() == key)
            CDSMarks.Delete();
        else
            CDSMarks.Next();
    }
}

void OutInvoiceDocument::TaThisAfterDelete(DataSet &)
{
    // The totals are shown here and not in TaThisBeforeDelete, because only now is the row gone
    // from the dataset.
    if (FIsOpening)
        return;
    SetDocIsChanged(true);
    if (FAutoShowSumma)
        ShowSummary();
}

// Returns the net quantity that posts and deletions have added for the goods. It is negative when
// more was given back than taken, and 0/1 when the goods have no entry.
TRational OutInvoiceDocument::GetQuantityDeltaByGoods(qint64 ID_GOODS) const
{
    auto it = FQuantities.find(quantityKey(kGoodsKey, ID_GOODS));
    return it == FQuantities.end() ? MakeRational(0, 1) : it->second;
}

// The lot's counterpart of GetQuantityDeltaByGoods. Rows without an ID never reach this entry, so
// the goods figure can differ from the sum over its lots.
TRational OutInvoiceDocument::GetQuantityDeltaByCard(qint64 ID_IN_INVOICES_ROWS) const
{
    auto it = FQuantities.find(quantityKey(kLotKey, ID_IN_INVOICES_ROWS));
    return it == FQuantities.end() ? MakeRational(0, 1) : it->second;
}

void OutInvoiceDocument::AddQuantityDelta(qint64 ID_GOODS, qint64 ID_IN_INVOICES_ROWS, TRational delta, bool stored)
{
    // each key made and looked up once; the sum is made before anything is stored
    auto add = [this, &delta](QString k) {
        // One search serves both outcomes: lower_bound gives either the existing entry or the
        // place where the new one belongs, which emplace_hint then uses. An entry whose sum
        // returns to zero stays in the map and reads the same as a missing one.
        const auto it = FQuantities.lower_bound(k);
        const bool found = it != FQuantities.end() && it->first == k;
        const TRational sum = (found ? it->second : MakeRational(0, 1)) + delta;
        if (found)
            it->second = sum;
        else
            FQuantities.emplace_hint(it, std::move(k), sum);
    };
    // A zero ID means that the row has no goods or no lot, and it gets no entry. Otherwise
    // unrelated incomplete rows would be added together under one key.
    if (ID_GOODS)
        add(quantityKey(kGoodsKey, ID_GOODS));
    if (ID_IN_INVOICES_ROWS && stored)
        add(quantityKey(kLotKey, ID_IN_INVOICES_ROWS));
}

// ---------------------------------------------------------------------------------------------
// Filling a row from its lot

QString OutInvoiceDocument::LotStatementSQL() const
{
    // The lot (incoming row) with its card, goods, producer and receipt header. The rejected-
    // series remark is the card's first entry in the list, if any.
    return QStringLiteral(
        "select r.id as id_in_invoices_rows, r.id_goods, r.id_cards, r.price as price_sup, r.price as price_in, "
        "r.price_out, r.nds as nds_sup, r.nds_out, "
        "cards.seria, cards.barcode, cards.shelf_life, cards.shelf_life_certificate, cards.date_certificate, "
        "cards.date_analize, cards.date_passport, cards.certificate, cards.analize, cards.passport, "
        "cards.customs_declaration, cards.reg_number, cards.price_first, cards.price_registry, cards.id_producers, "
        "cards.id_certifiers, cards.id_certifiers_analize, cards.action_lab, cards.gtin, cards.article_card, "
        "cards.ismarking, cards.individual_order, cards.date_producer_out, "
        "g.code as code_goods, g.name, g.units, g.article as article_goods, g.mnn, g.dnmr as goods_dnmr, "
        "g.isliveneed, g.isnarcotic, g.isrecepted, g.isneedrecept, g.ispril, g.isprotocol, g.isprecursor, "
        "g.ispartial_discount, g.isfloatbarcode, g.nds as nds_goods, "
        "p.name as name_producers, h.id_orgs as id_orgs_sup, h.id_doc_reasons as id_doc_reasons_in, "
        "h.id_storage as id_storage_in, h.number_doc as number_doc_in, h.date_doc as date_doc_in, "
        "h.info_preq, h.id as id_in_invoices_sup, "
        "(select count(*) from in_invoices_marks m where m.id_in_invoices_rows = r.id) as marks_count_in, "
        "(select code from doc_reasons where id = h.id_doc_reasons) as code_doc_reasons_in "
        "from in_invoices_rows r "
        "join in_invoices h on h.id = r.id_in_invoices "
        "left join cards on cards.id = r.id_cards "
        "left join goods g on g.id = r.id_goods "
        "left join producers p on p.id = cards.id_producers "
        "where r.id = :id");
}

// Fills the current row from the lot in ID_IN_INVOICES_ROWS, matching the column aliases of
// LotStatementSQL with the field names of kRowFields. A column added to the query under the name
// of a row field is therefore copied without further code. With no lot set, or a lot that the
// query does not find, the row stays as it is.
void OutInvoiceDocument::SetRecord()
{
    const qint64 lot = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
    if (!lot)
        return;
    fb::Statement *q = FPrepared->Get(LotStatementSQL());
    q->SetParam(QStringLiteral("id"), lot);
    q->Execute();
    if (q->Eof()) {
        q->Close(fb::EndAction::StayIn);
        return;
    }
    // While this counter is up, the handlers for cards, quantities and changed data return at
    // once. Without it, assigning the fields one by one would run them on a half-filled row. It
    // also means that no sums are made here, so the caller has to see to them.
    ++FSuppressRowEvents;
    for (int i = 0; i < q->FieldCount(); ++i) {
        const QString name = q->Field(i).Alias;
        // The VAT of the goods has no row field to go to. It is read after the loop and used only
        // as the fallback for NDS.
        if (name.compare(QLatin1String("nds_goods"), Qt::CaseInsensitive) == 0)
            continue;
        Field *f = TaThis.FindField(name);
        // Calculated fields are filled by TaThisCalcFields and the auto-increment key by the
        // dataset, so neither takes a value from the query.
        if (!f || f->Kind() == fkCalculated || f->DataType() == ftAutoInc)
            continue;
        const Variant v = q->Value(i);
        // An empty value from the lot is written as null, so data left over from the lot chosen
        // before does not stay in the row.
        f->SetValue(v.isNullOrEmpty() ? Variant::null() : f->Coerce(v));
    }
    // Must be read before Close, while the statement still stands on its record.
    const Variant ndsGoods = q->Value(QStringLiteral("NDS_GOODS"));
    q->Close(fb::EndAction::StayIn);
    // A new row sells at the lot's price and VAT.
    if (fld(QStringLiteral("NDS"))->IsNull())
        fld(QStringLiteral("NDS"))->SetValue(fld(QStringLiteral("NDS_OUT"))->IsNull() ? ndsGoods
                                                                                         : fld(QStringLiteral("NDS_OUT"))->Value());
    // Runs after the copy loop, because the look-up takes its goods, producer, series, name and
    // codes from the fields just filled.
    if (FDM->Ini()->AutoScanBadSeries())
        setRecordBadSeries();
    --FSuppressRowEvents;
}

// The row's goods, producer, series, name and codes looked up in the rejected-series list: a
// match of another kind than the row shows replaces the row's rejected-series fields.
void OutInvoiceDocument::setRecordBadSeries()
{
    // Empty texts, and zero IDs in the helper below, go to the procedure as null, so a missing
    // value is not passed as a real one.
    auto text = [this](const char *name) {
        const QString v = fld(QLatin1String(name))->AsString();
        return v.isEmpty() ? Variant::null() : Variant(v);
    };
    auto id = [this](const char *name) {
        const qint64 v = fld(QLatin1String(name))->AsLargeInt();
        return v ? Variant(v) : Variant::null();
    };
    fb::Statement *q = FPrepared->Get(
        QStringLiteral("select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,:gtin)"));
    // The values are matched by position, so they must stay in the order of the placeholders in
    // the statement above.
    uib::SetUIBParamValues(*q, {id("ID_GOODS"), id("ID_PRODUCERS"), text("SERIA"), text("NAME"), text("BarCode"), text("GTIN")});
    q->Execute();
    // Closes the statement on every way out, including the early returns below and an exception
    // from a field assignment.
    struct CloseAtEnd
    {
        fb::Statement *Q;
        ~CloseAtEnd() { Q->Close(fb::EndAction::StayIn); }
    } closeAtEnd{q};
    if (q->Eof())
        return;
    const Variant type = q->Value(QStringLiteral("RESULT_ISBADSERIA"));
    const int t = type.isNullOrEmpty() ? 0 : type.toInt();
    // Without a match, or with a match of the kind the row already shows, the rejected-series
    // fields stay untouched, including those already copied from elsewhere.
    if (t == 0 || t == fld(QStringLiteral("TYPE_BS"))->AsInteger())
        return;
    // Copies one result column into one row field. A text is cut to the field's size, so a name
    // longer than the 250 characters of NAME_BS is shortened, and an empty value clears the field
    // so that no detail of an earlier match remains.
    auto put = [&](const char *field, const char *column) {
        Field *f = fld(QLatin1String(field));
        const Variant v = q->Value(QLatin1String(column));
        if (v.isNullOrEmpty())
            f->Clear();
        else
            f->SetValue(f->Coerce(f->IsStringField() ? Variant(v.toString().left(f->Size())) : v));
    };
    fld(QStringLiteral("TYPE_BS"))->SetAsInteger(t);
    put("TYPENAME_BS", "RESULT_TYPENAME");
    put("ID_BS", "RESULT_ID_BAD_SERIES");
    put("NAME_BS", "RESULT_NAME");
    put("NAME_PRODUCERS_BS", "RESULT_NAME_PRODUCERS");
    put("SERIA_BS", "RESULT_SERIA");
    put("PARAM_BS", "RESULT_PARAM");
    put("NAME_BSL", "RESULT_NAME_LETTER");
    put("DATE_DOC_BSL", "RESULT_DATE_DOC_LETTER");
}

// Computes two sets of sums from the same quantity: one from PRICE and NDS, the other from
// PRICE_OUT and NDS_OUT. The document's code calls it after price, VAT or quantity changes, so it
// keeps its field pointers instead of searching by name each time.
void OutInvoiceDocument::SetRecordSummary()
{
    if (FSummaryFields.empty()) {
        // The list is built aside and moved in when complete, so a failed look-up cannot leave a
        // partly filled cache. The order of the names is fixed: the code below uses positions 0
        // and 1 for the quantity, 2 to 6 for the first set and 7 to 11 for the second.
        std::vector<Field *> found;
        for (const char *n : {"QUANTITY", "QUANTITY_DNMR", "PRICE", "NDS", "SUMMARY", "SUMMARY_NDS", "SUMMARY_WITHOUT_NDS", "PRICE_OUT",
                              "NDS_OUT", "SUMMARY_OUT", "SUMMARY_NDS_OUT", "SUMMARY_WITHOUT_NDS_OUT"})
            found.push_back(fld(QLatin1String(n)));
        FSummaryFields = std::move(found);
    }
    Field *const *f = FSummaryFields.data();
    // A missing, zero or negative denominator counts as 1, so the division below is always
    // defined.
    const int dnmr = f[1]->AsInteger();
    const TRational qr = MakeRational(f[0]->AsLargeInt(), dnmr <= 0 ? 1 : dnmr);
    const double q = double(qr.Numerator) / double(qr.Denominator);
    // The price already contains the VAT, which is therefore taken out of the sum and not added to
    // it. Price 110, quantity 3/2 and rate 10 give a sum of 165, VAT of 165 * 10 / 110 = 15 and
    // 150 without VAT. A rate of -100 would make the divisor zero, so it gives no VAT. The last
    // figure is a subtraction, so the two parts add up exactly to the sum.
    auto sums = [&](Field *price, Field *nds, Field *sum, Field *sumNds, Field *sumWo) {
        const Currency s = Currency::fromDouble(R4(price->AsCurrency().toDouble() * q));
        const int rate = nds->AsInteger();
        const Currency v = rate == -100 ? Currency() : Currency::fromDouble(R4(s.toDouble() * rate / (100.0 + rate)));
        sum->SetAsCurrency(s);
        sumNds->SetAsCurrency(v);
        sumWo->SetAsCurrency(s - v);
    };
    sums(f[2], f[3], f[4], f[5], f[6]);
    sums(f[7], f[8], f[9], f[10], f[11]);
}

// Appends one complete row and posts it. The lot is set first because SetRecord reads it, the
// quantity next because its checks need the lot, card and goods, and the price last because
// PRICE_OUT is known only after the fill. The price argument is ignored when usePriceOut is set.
void OutInvoiceDocument::AddRow(qint64 lot, TRational quantity, Currency price, bool usePriceOut)
{
    TaThis.Append();
    {
        // The row's calculated fields (balances, limits, markups) are computed once, by the
        // post, not after every field the fill sets: nothing of the fill reads them.
        const doctools::CalcFieldsOff off(CalcFieldsDisabled);
        fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->SetAsLargeInt(lot);
        SetRecord();
        setQuantity(quantity);
        fld(QStringLiteral("PRICE"))->SetAsCurrency(usePriceOut ? fld(QStringLiteral("PRICE_OUT"))->AsCurrency() : price);
        // Called explicitly, because the quantity and price handlers skip the sums while the
        // controls are disabled, as they may be when many rows are added.
        SetRecordSummary();
    }
    TaThis.Post();
    if (FAutoShowSumma)
        ShowSummary();
}

// The Sound hook, when set, replaces the application's own player. With neither available the call
// is silent.
void OutInvoiceDocument::playSound(const char *name)
{
    if (Sound)
        Sound(QLatin1String(name));
    else if (TAppIniFile *app = GetAppIniFile())
        app->PlaySound(QLatin1String(name));
}

// The current row's calculated fields, computed anew (a change of the display record does it).
void OutInvoiceDocument::recalcCurrentRow()
{
    if (!TaThis.Active() || TaThis.IsEmpty())
        return;
    // Calculation is switched off for the step to record 0, so the only recalculation happens on
    // the way back to the current record.
    ++CalcFieldsDisabled;
    TaThis.SetDisplayRecord(0);
    --CalcFieldsDisabled;
    TaThis.SetDisplayRecord(-1);
}

bool OutInvoiceDocument::chooseLots(TLotPicker &picker)
{
    // The ChooseLots hook, when set, stands in for the dialog, so lots can be chosen without
    // showing a window. Both fill the same picker object.
    return ChooseLots ? ChooseLots(picker) : ShowLotPicker(picker);
}

void OutInvoiceDocument::requireBody()
{
    // Throws instead of returning a flag, so a caller goes no further without the right and needs
    // no check of its own.
    if (!policy(QLatin1String(kRightBody)))
        throw ExceptionWarning(kNoBodyRight);
}

// Sets the row's quantity, the denominator first so that the handler sees the final fraction.
void OutInvoiceDocument::setQuantity(TRational q)
{
    // The order matters in an empty row when the stock check is on. With 2 in stock and a quantity
    // of 3/2, writing the numerator first would make the handler check 3/1 and refuse it. With the
    // denominator first, the handler sees zero and then the real 3/2.
    fld(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(q.Denominator);
    fld(QStringLiteral("QUANTITY"))->SetAsLargeInt(q.Numerator);
}

// ---------------------------------------------------------------------------------------------
// The sale price

Currency OutInvoiceDocument::SalePrice(qint64 goods, bool partialDiscount, Currency priceOut, Currency priceCards,
                                       int digits) const
{
    // When activepartialdiscount is on, goods without the partial-discount flag get no percent,
    // and their price is only rounded.
    double percent = ActiveInvoicePercent;
    if (activepartialdiscount && !partialDiscount)
        percent = 0;
    // A return goes out at the card price, unrounded and with no percent, whatever the group or
    // discount settings say.
    if (FDM->RefLookups().Reasons.IsReturn(IDDocReason))
        return priceCards;
    // Switches the percent on or off: group 0 means that it applies to all goods, otherwise only
    // to goods in the chosen group. With a price of 200 and 10 percent, goods inside the group
    // cost 220 and goods outside it stay at 200.
    const int g = ActiveNacGroup == 0 ? 1 : (FDM->RefLookups().Groups.IsGoodsInGroup(goods, ActiveNacGroup) ? 1 : 0);
    return Currency::fromDouble(zvRoundTo(priceOut.toDouble() * (1.0 + g * percent / 100.0), -digits));
}

TOrgsSpecPrice OutInvoiceDocument::GetRowSpecPrice()
{
    // With the setting off an empty result is returned. setRowSalePrice sees no ID in it and keeps
    // the price it was given.
    if (!FDM->Ini()->CensFromSpec())
        return {};
    TOrgsSpecLookup lookup(DB());
    if (Today)
        lookup.Today = Today;
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const qint64 producer = fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
    const QString barcode = fld(QStringLiteral("BarCode"))->AsString();
    // A contract on the document takes precedence. The organisation's list is asked only when no
    // contract is set.
    if (FID_CONTRACTS)
        return lookup.GetPriceFromSpecByContract(false, FID_CONTRACTS, goods, producer, barcode);
    return lookup.GetPriceFromSpecByOrg(false, IDOrg, goods, producer, barcode);
}

// The last steps of the sale price: a contract goods list row for the row gives its price and
// is remembered in ID_SPEC; the price goes into PRICE.
void OutInvoiceDocument::setRowSalePrice(Currency price)
{
    const TOrgsSpecPrice spec = GetRowSpecPrice();
    if (spec.ID) {
        fld(QStringLiteral("ID_SPEC"))->SetAsLargeInt(spec.ID);
        price = spec.Price;
    } else if (!fld(QStringLiteral("ID_SPEC"))->IsNull()) {
        // An ID_SPEC left from an earlier match is removed, so the row does not refer to a list
        // entry that no longer sets its price.
        fld(QStringLiteral("ID_SPEC"))->Clear();
    }
    // PRICE is written only when it is empty or different, because each write can recompute the
    // sums and mark the document changed.
    if (fld(QStringLiteral("PRICE"))->IsNull() || fld(QStringLiteral("PRICE"))->AsCurrency() != price)
        fld(QStringLiteral("PRICE"))->SetAsCurrency(price);
}

// ---------------------------------------------------------------------------------------------
// Deleting

void OutInvoiceDocument::DelRecord()
{
    // The row's marks go in TaThisBeforeDelete.
    invoicerows::TDelRecordHost h;
    // The shared deletion code works through this host on the document's own dataset, selection
    // and calculation counter, not on copies. The pointers and callbacks refer to this object and
    // are needed only for the duration of the call.
    h.Rows = &TaThis;
    h.Selected = &SelectedRows;
    h.CalcFieldsDisabled = &CalcFieldsDisabled;
    h.Allowed = [this] { return policy(QLatin1String(kRightBody)); };
    // Only the answer 1 counts as agreement.
    h.Confirm = [](const QString &q) { return GetConfirm(q) == 1; };
    h.Changed = [this] { SetDocIsChanged(true); };
    h.ShowSummary = [this] { ShowSummary(); };
    invoicerows::DelRecord(h);
}

void OutInvoiceDocument::SetSortedIndex(int value)
{
    FSortedIndex = value;
    invoicerows::SetSortedIndex(TaThis, value);
}

// ---------------------------------------------------------------------------------------------
// The quantity handler

void OutInvoiceDocument::TaThisQUANTITYChange(const QString &fieldName)
{
    // The handler writes the very fields that call it. The counter makes those inner calls return
    // at once, which prevents endless recursion. Opening a document and filling a row from its lot
    // are left out too, since their values arrive one at a time.
    if (FDisableQuantityOnChange > 0 || FIsOpening || FSuppressRowEvents)
        return;
    ++FDisableQuantityOnChange;
    const QString n = fieldName.toUpper();
    bool rowSums = false, totals = false;
    // Keeps a quantity's numerator, denominator and text in agreement. A changed text is parsed
    // into the fraction, and a changed number rewrites the text. Returns true if the changed field
    // is one of the three, so the chain below stops at the group it belongs to.
    auto pair = [&](const char *num, const char *dnmr, const char *text) {
        const QString N = QLatin1String(num);
        if (n == QLatin1String(text)) {
            const TRational q = ParseStringToRational(fld(QLatin1String(text))->AsString());
            fld(QLatin1String(dnmr))->SetAsInteger(q.Denominator);
            fld(N)->SetAsLargeInt(q.Numerator);
            return true;
        }
        if (n == N || n == QLatin1String(dnmr)) {
            TRational q = fieldRational(N, QLatin1String(dnmr));
            fld(QLatin1String(text))->SetAsString(RationalToString(q, true));
            return true;
        }
        return false;
    };
    try {
        // A main quantity change calls for new row sums, and a divided quantity change for new
        // totals. The empty branch for loose units is deliberate: they count only through the
        // quantity, and setQ asks for the sums if that changes.
        if (pair("QUANTITY", "QUANTITY_DNMR", "QUANTITY_STRING"))
            rowSums = true;
        else if (pair("QUANTITY_SCATTERED", "QUANTITY_SCATTERED_DNMR", "QUANTITY_SCATTERED_STRING"))
            ;
        else if (pair("QUANTITY_DIV_INVOICE", "QUANTITY_DIV_INVOICE_DNMR", "QUANTITY_DIV_INVOICE_STRING"))
            totals = true;
        const bool quantityField =
            n == QLatin1String("QUANTITY") || n == QLatin1String("QUANTITY_DNMR") || n == QLatin1String("QUANTITY_STRING");
        const bool scatteredField = n.startsWith(QLatin1String("QUANTITY_SCATTERED"));
        const bool controls = !TaThis.ControlsDisabled();
        bool refused = false;
        // The checks are made only while the controls are enabled. With them disabled the quantity
        // is taken as given, and just the dependent fields are brought into step.
        if (controls) {
            const TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
            const qint64 card = fld(QStringLiteral("ID_CARDS"))->AsLargeInt();
            const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
            const qint64 lot = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
            const bool positive = q > RationalInit(0);
            QString refusal;
            // These two checks apply to negative quantities as well, but not to zero, so a row can
            // always be emptied. They set the refusal without a text, so no hint is shown from
            // here for them.
            if (card && goods && q.Numerator != 0) {
                if (!CheckCard(true, fld(QStringLiteral("IDPRIMARY"))->AsLargeInt(), lot)
                    || !CheckInfoPreq(fld(QStringLiteral("INFO_PREQ"))->AsString(), fld(QStringLiteral("NAME"))->AsString(), true))
                    refused = true;
            }
            // The row's earlier quantity is added back before the new one is judged. With a
            // balance of 3 and an old quantity of 5, a new quantity of 7 gives 3 - 7 + 5 = 1 and
            // passes, while 9 gives -1 and is refused. A row being inserted has no earlier
            // quantity. The goods in the document's storage are checked first, then the lot.
            if (!refused && positive && FDM->Ini()->CannotMinusOstat()) {
                const TRational old = TaThis.State() == dsInsert ? RationalInit(0) : FEditOldQuantity;
                bool negative = false;
                if (goods && FDM->Stock().GetBalances1(goods, IDStorage, 0) - q + old < RationalInit(0))
                    negative = true;
                else if (lot && FDM->Stock().GetBalances(lot, 0) - q + old < RationalInit(0))
                    negative = true;
                if (negative)
                    refusal = QStringLiteral("Запрещены отрицательные остатки!");
            }
            // Looks at the reason under which the lot came in. The check after it uses this
            // document's own reason together with the lot's source of finance. Both are skipped
            // once something has already refused the quantity, so at most one hint appears.
            if (!refused && refusal.isEmpty() && positive
                && FDM->RefLookups().Reasons.DocReasonIsDisabled(fld(QStringLiteral("CODE_DOC_REASONS_IN"))->AsString()))
                refusal = QStringLiteral("Товар с данным основанием запрещен к отгрузке");
            if (!refused && refusal.isEmpty() && positive) {
                const QString code = asText(cachedValue(QStringLiteral("select code from doc_reasons where id = :id"),
                                                        {Variant(IDDocReason)}));
                if (FDM->RefLookups().Reasons.FinanceIsDisabledForDocReason(fld(QStringLiteral("ID_SOURCE_OF_FINANCE"))->AsLargeInt(), code))
                    refusal = QStringLiteral("Товар с данным источником финансирования запрещен к отгрузке с данным основанием");
            }
            if (!refusal.isEmpty()) {
                CreateHintW(refusal);
                refused = true;
            }
            // A refused quantity is emptied, not set back to its earlier value. Sums and totals
            // are requested so that they stop showing the old amount.
            if (refused) {
                fld(QStringLiteral("QUANTITY"))->Clear();
                fld(QStringLiteral("QUANTITY_STRING"))->Clear();
                rowSums = totals = true;
            }
        }
        // Read again, because a refusal may just have cleared the quantity. From here to the end
        // of the block q is the working value that places and loose units are fitted to.
        TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        const int cap = fld(QStringLiteral("PLACE_CAP"))->AsInteger();
        const qint64 places = fld(QStringLiteral("QUANTITY_PLACES"))->AsLargeInt();
        const TRational loose = fieldRational(QStringLiteral("QUANTITY_SCATTERED"), QStringLiteral("QUANTITY_SCATTERED_DNMR"));
        // Writes a quantity worked out from places and loose units. It also renews q, because the
        // steps below compare with it, and writes the text itself, since the handler does not run
        // for its own changes.
        auto setQ = [&](TRational v) {
            fld(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(v.Denominator);
            fld(QStringLiteral("QUANTITY"))->SetAsLargeInt(v.Numerator);
            fld(QStringLiteral("QUANTITY_STRING"))->SetAsString(RationalToString(v, true));
            q = v;
            rowSums = totals = true;
        };
        auto asDouble = [](TRational r) { return double(r.Numerator) / double(r.Denominator <= 0 ? 1 : r.Denominator); };
        const bool capField = n == QLatin1String("PLACE_CAP");
        if (!refused) {
            // The quantity that places and loose units make up: 3 places of 10 and 5 loose units
            // give 35. A change of the loose units always carries over to the quantity, so 7 loose
            // units in place of 5 turn 35 into 37.
            const TRational byPlaces = loose + RationalInit(places * cap);
            if (scatteredField) {
                if (byPlaces != q)
                    setQ(byPlaces);
            } else if (cap > 0 && !quantityField && !(capField && q.Numerator != 0)
                       && qint64(asDouble(q) / cap) != places) {
                // Reached when the number of places was changed: with capacity 10, 5 loose units
                // and places raised from 3 to 4, the quantity goes from 35 to 45. It is not taken
                // after a quantity change, or after a change of capacity in a row that already has
                // a quantity. There the quantity stands and the places follow it below.
                setQ(byPlaces);
            }
        }
        qint64 placesNow = fld(QStringLiteral("QUANTITY_PLACES"))->AsLargeInt();
        // The opposite direction: the quantity is fixed and the whole places are counted from it,
        // dropping the fraction. A quantity of 35 with capacity 10 gives 3 places, and changing
        // the capacity to 12 gives 2.
        if (cap >= 1 && qint64(asDouble(q) / cap) != placesNow && (quantityField || (capField && q.Numerator != 0))) {
            placesNow = qint64(asDouble(q) / cap);
            fld(QStringLiteral("QUANTITY_PLACES"))->SetAsLargeInt(placesNow);
            rowSums = totals = true;
        } else if (cap == 0 && placesNow != 0) {
            // Without a capacity there are no places, so the whole quantity becomes loose units in
            // the next step.
            placesNow = 0;
            fld(QStringLiteral("QUANTITY_PLACES"))->SetAsLargeInt(0);
            rowSums = totals = true;
        }
        const TRational looseNow = fieldRational(QStringLiteral("QUANTITY_SCATTERED"), QStringLiteral("QUANTITY_SCATTERED_DNMR"));
        // Whatever the whole places do not cover becomes loose units, so that places times
        // capacity plus loose units equals the quantity. For 35 with capacity 12 and 2 places that
        // leaves 11. Fractions are kept exactly, as the subtraction is made on rationals.
        if (looseNow + RationalInit(placesNow * cap) != q) {
            TRational rest = q - RationalInit(placesNow * cap);
            fld(QStringLiteral("QUANTITY_SCATTERED_DNMR"))->SetAsInteger(rest.Denominator);
            fld(QStringLiteral("QUANTITY_SCATTERED"))->SetAsLargeInt(rest.Numerator);
            fld(QStringLiteral("QUANTITY_SCATTERED_STRING"))->SetAsString(RationalToString(rest, true));
            totals = true;
        }
    } catch (...) {
        // The counter must come down on failure too. Otherwise every later quantity change in this
        // document would be ignored.
        --FDisableQuantityOnChange;
        throw;
    }
    --FDisableQuantityOnChange;
    // Sums are made once, after all the fields agree, and row sums come before the totals. With
    // the controls disabled both are left to the caller.
    if (!TaThis.ControlsDisabled()) {
        if (rowSums)
            SetRecordSummary();
        if (totals && FAutoShowSumma)
            ShowSummary();
    }
}

void OutInvoiceDocument::TaThisID_CARDSChange()
{
    if (FIsOpening || FSuppressRowEvents)
        return;
    // Clearing the card of a row that has goods also clears its goods, name and lot, so no row
    // keeps a lot without its card. Choosing another card changes nothing here.
    if (fld(QStringLiteral("ID_CARDS"))->IsNull() && fld(QStringLiteral("ID_GOODS"))->AsLargeInt() != 0) {
        // The counter is up only around the write to ID_GOODS, the one field in this block whose
        // change runs TaThisID_GOODSChange.
        ++FDisableID_GoodsOnChange;
        fld(QStringLiteral("ID_GOODS"))->Clear();
        --FDisableID_GoodsOnChange;
        fld(QStringLiteral("NAME"))->Clear();
        fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->Clear();
    }
}

namespace {
// A flag typed as text: anything but an empty text or "0" is 1.
int flagOfText(const QString &text)
{
    // Spaces around the text do not count, so " 0 " gives 0. The comparison is with the text and
    // not with a number, so "00" and any word give 1.
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("0") ? 0 : 1;
}
} // namespace

// Stores 0 or 1 and never null, so emptying the text sets the flag to 0. TaThisISMARKINGSetText
// follows the same rule.
void OutInvoiceDocument::TaThisindividual_orderSetText(const QString &Text)
{
    fld(QStringLiteral("individual_order"))->SetAsInteger(flagOfText(Text));
}

void OutInvoiceDocument::TaThisISMARKINGSetText(const QString &Text)
{
    fld(QStringLiteral("ISMARKING"))->SetAsInteger(flagOfText(Text));
}
