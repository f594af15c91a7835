// The rows of the incoming invoice: the rows dataset and its fields, the handlers that keep a row
// consistent (quantity, packages and loose units; prices; lots), the row commands and the order.
#include "InInvoiceDocument.h"
#include "InvoiceRowCommands.h"

#include "DM.h"
#include "StockService.h"
#include "DocModelTools.h"
#include "Exceptions.h"
#include "InInvoiceDocumentPrivate.h"
#include "MoneyText.h"
#include "Rounding.h"
#include "zvShowHintUnit.h"

#include <climits>
#include <cmath>

using namespace ininvoice;

namespace {

// Every field of TaThis with the sizes the grid and the save expect.
const doctools::RowField kRowFields[] = {
    {"ID", ftLargeint, 0, false}, {"IDPRIMARY", ftAutoInc, 0, false}, {"RecNom", ftInteger, 0, true},
    {"ID_GOODS", ftLargeint, 0, false}, {"CODE_GOODS", ftString, 50, false}, {"NAME", ftString, 300, false},
    {"UNITS", ftString, 50, false}, {"ARTICLE_GOODS", ftString, 100, false}, {"MNN", ftString, 500, false},
    {"GOODS_DNMR", ftInteger, 0, false}, {"ID_CARDS", ftLargeint, 0, false}, {"SERIA", ftString, 100, false},
    {"BarCode", ftString, 100, false}, {"GTIN", ftString, 50, false}, {"ARTICLE_CARD", ftString, 100, false},
    {"BOX", ftString, 50, false}, {"SHELF_LIFE", ftDate, 0, false}, {"SHELF_LIFE_CERTIFICATE", ftDate, 0, false},
    {"DATE_CERTIFICATE", ftDate, 0, false}, {"DATE_ANALIZE", ftDate, 0, false}, {"DATE_PASSPORT", ftDate, 0, false},
    {"date_producer_out", ftDate, 0, false}, {"CERTIFICATE", ftString, 100, false}, {"ANALIZE", ftString, 100, false},
    {"PASSPORT", ftString, 100, false}, {"CUSTOMS_DECLARATION", ftString, 100, false},
    {"REG_NUMBER", ftString, 100, false}, {"GOST", ftString, 100, false}, {"GRADE", ftSmallint, 0, false},
    {"ID_PRODUCERS", ftLargeint, 0, false}, {"NAME_PRODUCERS", ftString, 250, false},
    {"ID_CERTIFIERS", ftLargeint, 0, false}, {"NAME_CERTIFIERS", ftString, 250, false},
    {"ID_CERTIFIERS_ANALIZE", ftLargeint, 0, false}, {"NAME_CERTIFIERS_ANALIZE", ftString, 300, false},
    {"ID_COUNTRIES", ftLargeint, 0, false}, {"CODE_COUNTRIES", ftString, 50, false},
    {"NAME_COUNTRIES", ftString, 300, false}, {"NAME_ORIGINAL", ftString, 1000, false},
    {"NAME_PRODUCER_ORIGINAL", ftString, 1000, false}, {"NAME_CERTIFIER_ORIGINAL", ftString, 1000, false},
    {"NAME_ANALIZER_ORIGINAL", ftString, 1000, false}, {"NAME_COUNTRY_ORIGINAL", ftString, 1000, false},
    {"QUANTITY_STRING", ftString, 50, false}, {"QUANTITY", ftLargeint, 0, false}, {"QUANTITY_DNMR", ftInteger, 0, false},
    {"QUANTITY_OLD", ftLargeint, 0, false}, {"QUANTITY_OLD_DNMR", ftInteger, 0, false},
    {"PLACE_CAP", ftInteger, 0, false}, {"PLACE_CAP1", ftInteger, 0, false}, {"QUANTITY_PLACES", ftInteger, 0, false},
    {"QUANTITY_SCATTERED_STRING", ftString, 50, false}, {"QUANTITY_SCATTERED", ftLargeint, 0, false},
    {"QUANTITY_SCATTERED_DNMR", ftInteger, 0, false}, {"PRICE", ftCurrency, 0, false},
    {"PRICE_WITHOUT_NDS", ftCurrency, 0, true}, {"PRICE_FIRST", ftCurrency, 0, false},
    {"PRICE_FIRST_WITH_NDS", ftCurrency, 0, true}, {"PRICE_OUT", ftCurrency, 0, false},
    {"PRICE_OUT_WITHOUT_NDS", ftCurrency, 0, true}, {"PRICE_OUT_DNMR", ftFloat, 0, true},
    {"PRICE_SUP", ftCurrency, 0, false}, {"PRICE_AVG", ftCurrency, 0, false}, {"PRICE_REGISTRY", ftCurrency, 0, false},
    {"PRICE_RP", ftCurrency, 0, false}, {"GOODS_MAX_PRICE", ftCurrency, 0, false},
    {"GOODS_MIN_PRICE", ftCurrency, 0, false}, {"MAXPRICE_OUT", ftCurrency, 0, true},
    {"MAXPRICE_OUT_REG", ftCurrency, 0, true}, {"PERCENT", ftFloat, 0, true}, {"PERCENT_First", ftFloat, 0, true},
    {"PERCENT_IN", ftFloat, 0, true}, {"PERCENT_RP", ftFloat, 0, true}, {"MAXPERCENT", ftFloat, 0, true},
    {"MAXPERCENT_OPT", ftFloat, 0, true}, {"NDS", ftSmallint, 0, false}, {"NDS_OUT", ftSmallint, 0, false},
    {"NDS_SUP", ftSmallint, 0, false}, {"SUMMARY", ftCurrency, 0, false}, {"SUMMARY_NDS", ftCurrency, 0, false},
    {"SUMMARY_WITHOUT_NDS", ftCurrency, 0, false}, {"SUMMARY_OUT", ftCurrency, 0, false},
    {"SUMMARY_NDS_OUT", ftCurrency, 0, false}, {"SUMMARY_WITHOUT_NDS_OUT", ftCurrency, 0, false},
    {"BALANCE_STRING", ftString, 150, true}, {"BALANCE", ftLargeint, 0, true}, {"BALANCE_DNMR", ftInteger, 0, true},
    {"BALANCE_STORAGE", ftLargeint, 0, true}, {"BALANCE_STORAGE_DNMR", ftInteger, 0, true},
    {"BALANCE_CARDS", ftLargeint, 0, true}, {"BALANCE_CARDS_DNMR", ftInteger, 0, true},
    {"BALANCE_FUTURE_STRING", ftString, 150, true}, {"BALANCE_FUTURE", ftLargeint, 0, true},
    {"BALANCE_FUTURE_DNMR", ftInteger, 0, true}, {"BALANCE_FUTURE_STORAGE", ftLargeint, 0, true},
    {"BALANCE_FUTURE_STORAGE_DNMR", ftInteger, 0, true}, {"BALANCE_FUTURE_CARDS", ftLargeint, 0, true},
    {"BALANCE_FUTURE_CARDS_DNMR", ftInteger, 0, true}, {"BALANCE_NSH_STRING", ftString, 150, true},
    {"ID_OUT_INVOICES_ROWS", ftLargeint, 0, false}, {"ID_SPEC", ftLargeint, 0, false},
    {"ID_SUP", ftLargeint, 0, false}, {"ID_IN_INVOICES_SUP", ftLargeint, 0, false},
    {"ID_IN_INVOICES_NUMBER_DOC_ORGS_SUP", ftString, 100, false}, {"DATE_DOC_SUP", ftDate, 0, false},
    {"NUMBER_DOC_SUP", ftInteger, 0, false}, {"ID_ORGS_SUP", ftLargeint, 0, false},
    {"NAME_ORGS_SUP", ftString, 250, false}, {"ID_DOC_REASONS_SUP", ftLargeint, 0, false},
    {"CODE_DOC_REASONS_SUP", ftString, 30, false}, {"NAME_DOC_REASONS_SUP", ftString, 300, false},
    {"QUANTITY_SUP_STRING", ftString, 100, false}, {"QUANTITY_SUP", ftLargeint, 0, false},
    {"QUANTITY_SUP_DNMR", ftInteger, 0, false}, {"QUANTITY_RS_STRING", ftString, 100, false},
    {"QUANTITY_RS", ftLargeint, 0, false}, {"QUANTITY_RS_DNMR", ftInteger, 0, false},
    {"QUANTITY_PREQ_STRING", ftString, 50, false}, {"QUANTITY_PREQ", ftLargeint, 0, false},
    {"QUANTITY_PREQ_DNMR", ftInteger, 0, false}, {"ID_PARENT_PREQ", ftLargeint, 0, false},
    {"ID_PREQ_ROW", ftLargeint, 0, false}, {"QUANTITY_DIV_INVOICE_STRING", ftString, 50, false},
    {"QUANTITY_DIV_INVOICE", ftLargeint, 0, false}, {"QUANTITY_DIV_INVOICE_DNMR", ftInteger, 0, false},
    {"ID_BS", ftLargeint, 0, false}, {"type_bs", ftSmallint, 0, false}, {"SERIA_BS", ftString, 100, false},
    {"NAME_BSL", ftString, 200, false}, {"DESCR_BS", ftString, 300, false}, {"TYPENAME_BS", ftString, 1000, false},
    {"PARAM_BS", ftString, 1000, false}, {"DATE_DOC_BSL", ftDate, 0, false}, {"NAME_BS", ftString, 250, false},
    {"NAME_PRODUCERS_BS", ftString, 300, false}, {"FSID_DOC_DETAIL", ftLargeint, 0, false},
    {"FSID_DOC", ftLargeint, 0, false}, {"FSNUMBER_DOC", ftInteger, 0, false}, {"FSDATE_DOC", ftDate, 0, false},
    {"ID_RP", ftLargeint, 0, false}, {"ID_RP_ROWS", ftLargeint, 0, false}, {"DESCR_RP", ftString, 100, false},
    {"DATE_REGISTRY_RP", ftDate, 0, false}, {"SHELF_LIFE_RP", ftDate, 0, false},
    {"ISRECEPTED", ftSmallint, 0, false}, {"ISLIVENEED", ftSmallint, 0, false}, {"ISPRIL", ftSmallint, 0, false},
    {"ISPROTOCOL", ftSmallint, 0, false}, {"ISNARCOTIC", ftSmallint, 0, false}, {"ISPRECURSOR", ftSmallint, 0, false},
    {"ISNEEDRECEPT", ftSmallint, 0, false}, {"ISREQUIRED", ftSmallint, 0, false},
    {"ISFLOATBARCODE", ftSmallint, 0, false}, {"IS_PARTIAL_DISCOUNT", ftSmallint, 0, false},
    {"ID_SOURCE_OF_FINANCE", ftLargeint, 0, false}, {"NAME_SOURCE_OF_FINANCE", ftString, 250, false},
    {"ABC", ftString, 5, false}, {"ABC_STORAGE", ftString, 5, false}, {"ACTION_LAB", ftString, 250, false},
    {"AdvPricesIn", ftString, 100, false}, {"COMMENTS", ftString, 300, false}, {"CASH_SECTION", ftInteger, 0, false},
    {"INDIVIDUAL_ORDER", ftSmallint, 0, false}, {"ID_IMPORT_INVOICES_ROWS", ftLargeint, 0, false},
    {"ID_GOODS_DIVIDE", ftLargeint, 0, false}, {"MIN_QUANTITY", ftFloat, 0, false},
    {"GOODS_GROUPS_CODE", ftString, 200, false}, {"IsMarking", ftSmallint, 0, false},
    {"MARKS_COUNT", ftInteger, 0, false}, {"BarcodeCheck", ftString, 100, false},
    {"QUANTITY_CHECK", ftLargeint, 0, false}, {"QUANTITY_CHECK_DNMR", ftInteger, 0, false},
    {"QUANTITY_CHECK_STRING", ftString, 50, false}, {"BlockIsEnabled", ftSmallint, 0, false},
    {"FontColor", ftInteger, 0, false}, {"Color", ftInteger, 0, false},
};

// Fields whose change runs the quantity handler.
const QStringList kQuantityFields = {
    QStringLiteral("QUANTITY_STRING"), QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"),
    QStringLiteral("PLACE_CAP"), QStringLiteral("PLACE_CAP1"), QStringLiteral("QUANTITY_PLACES"),
    QStringLiteral("QUANTITY_SCATTERED_STRING"), QStringLiteral("QUANTITY_SCATTERED"),
    QStringLiteral("QUANTITY_SCATTERED_DNMR"), QStringLiteral("QUANTITY_DIV_INVOICE_STRING"),
    QStringLiteral("QUANTITY_DIV_INVOICE"), QStringLiteral("QUANTITY_DIV_INVOICE_DNMR")};

// Fields whose change marks the document changed.
const QStringList kChangeFields = {
    "ID_GOODS", "ID_CARDS", "ID_OUT_INVOICES_ROWS", "ARTICLE_CARD", "PRICE", "PRICE_OUT", "PRICE_FIRST",
    "PRICE_FIRST_WITH_NDS", "QUANTITY", "QUANTITY_DNMR", "PLACE_CAP", "PLACE_CAP1", "SUMMARY", "SUMMARY_NDS", "NDS",
    "NDS_OUT", "PRICE_REGISTRY", "PRICE_RP", "SHELF_LIFE", "SERIA", "CERTIFICATE", "ANALIZE", "PASSPORT", "GRADE",
    "REG_NUMBER", "ID_PRODUCERS", "SHELF_LIFE_CERTIFICATE", "ID_CERTIFIERS", "ID_CERTIFIERS_ANALIZE",
    "DATE_CERTIFICATE", "date_producer_out", "DATE_ANALIZE", "DATE_PASSPORT", "CUSTOMS_DECLARATION", "AdvPricesIn",
    "ACTION_LAB", "IsMarking", "INDIVIDUAL_ORDER"};

// A quantity's number, denominator and text fields, named once (the quantity handler runs for
// every row a generation or an import makes).
struct QuantityFields
{
    const char *Num, *Dnmr, *Text;
};
constexpr QuantityFields kQuantity = {"QUANTITY", "QUANTITY_DNMR", "QUANTITY_STRING"};
constexpr QuantityFields kScattered = {"QUANTITY_SCATTERED", "QUANTITY_SCATTERED_DNMR", "QUANTITY_SCATTERED_STRING"};
constexpr QuantityFields kDivInvoice = {"QUANTITY_DIV_INVOICE", "QUANTITY_DIV_INVOICE_DNMR", "QUANTITY_DIV_INVOICE_STRING"};
// The array holds addresses rather than copies because TaThisQUANTITYChange tells the kinds apart
// by pointer (k == &kQuantity). A kind added here gets its text and number kept in step, but its
// fields must also be in kQuantityFields for the handler to run.
constexpr const QuantityFields *kQuantityKinds[] = {&kQuantity, &kScattered, &kDivInvoice};

// The whole number of packages of capacity cap in q (q as a double, truncated).
qint64 packagesOf(TRational q, int cap)
{
    // Without a package size there are no packages, and the early return also keeps cap out of the
    // division below.
    if (cap <= 0)
        return 0;
    // A denominator of 0 or 1 leaves the numerator alone. With cap 10, 25 gives trunc(2.5) = 2,
    // 51/2 gives trunc(2.55) = 2, and -25 gives -2 because trunc cuts towards zero.
    const double d = q.Denominator > 1 ? double(q.Numerator) / double(q.Denominator) : double(q.Numerator);
    return qint64(std::trunc(d / double(cap)));
}

} // namespace

// Builds the empty rows dataset from kRowFields. The order matters: the set is closed before its
// fields are dropped, the fields exist before handlers are bound to them, and the side datasets
// for deleted rows and marks are recreated last, so they start empty together with the rows.
void InInvoiceDocument::createRowsDataSet()
{
    TaThis.Close();
    // The three caches are emptied before the fields go, so nothing collected for the old field
    // set is carried over to the new one.
    FFieldCache.clear();
    FLotColumns.clear();
    FGoodsColumns.clear();
    TaThis.ClearFields();
    TaThis.GetFieldDefs().Clear();
    doctools::CreateRowFields(TaThis, kRowFields, std::size(kRowFields), GoodsGroupCategories);
    // With the change log off the dataset keeps no trace of removed rows itself;
    // TaThisBeforeDelete and SetRowGoods record them in TaThisDEL instead.
    TaThis.SetLogChanges(false);
    // The handlers sit on the field objects, so they have to be bound again each time the fields
    // are rebuilt.
    bindHandlers();
    TaThis.CreateDataSet();
    doctools::RecreateSideDataSets(TaThisDEL, CDSMarks, CDSMarksDel);
}

// Gives a field a single OnChange that joins two independent duties: marking the document changed
// and running the field's own handler. QUANTITY gets both, SERIA only the mark, QUANTITY_PLACES
// only the handler. The dataset events are hooked up here as well.
void InInvoiceDocument::bindHandlers()
{
    for (Field *f : TaThis.FieldList()) {
        // The two name lists and the QUANTITY_CHECK prefix are matched without regard to case,
        // while the single names below must match exactly. So PRICE_FIRST and PRICE_RP do not fall
        // into the PRICE branch.
        const QString name = f->FieldName();
        const bool marks = kChangeFields.contains(name, Qt::CaseInsensitive);
        std::function<void(Field &)> handler;
        if (kQuantityFields.contains(name, Qt::CaseInsensitive))
            handler = [this](Field &s) { TaThisQUANTITYChange(s); };
        else if (name.startsWith(QLatin1String("QUANTITY_CHECK"), Qt::CaseInsensitive))
            handler = [this](Field &s) { TaThisQUANTITY_CHECKChange(s); };
        else if (name == QLatin1String("PRICE") || name == QLatin1String("PRICE_OUT"))
            handler = [this](Field &s) { TaThisPRICEChange(s); };
        else if (name == QLatin1String("PRICE_FIRST"))
            handler = [this](Field &s) { TaThisPRICE_FIRSTChange(s); };
        else if (name == QLatin1String("NDS"))
            handler = [this](Field &s) { TaThisNDSChange(s); };
        else if (name == QLatin1String("ID_PRODUCERS"))
            handler = [this](Field &s) { TaThisID_PRODUCERSChange(s); };
        else if (name == QLatin1String("ID_CARDS"))
            handler = [this](Field &s) { TaThisID_CARDSChange(s); };
        else if (name == QLatin1String("AdvPricesIn"))
            handler = [this](Field &s) { TaThisAdvPricesInChange(s); };
        else if (name == QLatin1String("BarCode"))
            handler = [this](Field &s) { TaThisBarCodeChange(s); };
        else if (name == QLatin1String("IsMarking"))
            handler = [this](Field &) {
                if (!TaThis.ControlsDisabled() && FAutoShowSumma)
                    ShowSummary();
            };
        // A field that neither marks the document nor has a handler is left without OnChange, so
        // writing it has no side effects here.
        if (!marks && !handler)
            continue;
        // The lambda takes marks and handler by value because both are locals of the loop. The
        // mark comes first, so the document counts as changed even when the handler throws on bad
        // text.
        f->OnChange = [this, marks, handler](Field &s) {
            if (marks)
                markChanged();
            if (handler)
                handler(s);
        };
    }
    TaThis.OnCalcFields = [this](DataSet &ds) { TaThisCalcFields(ds); };
    // Keeps the quantity as it was before the edit. By the time of BeforePost the fields already
    // hold the new value, and TaThisBeforePost needs the old one to work out the difference.
    TaThis.BeforeEdit = [this](DataSet &ds) {
        FEditOldQuantity = MakeRational(fld(QStringLiteral("QUANTITY"))->AsLargeInt(),
                                        fld(QStringLiteral("QUANTITY_DNMR"))->AsInteger());
    };
    TaThis.BeforePost = [this](DataSet &ds) {
        FTotalsMemo.BeforePost(ds);
        TaThisBeforePost(ds);
    };
    TaThis.AfterPost = [this](DataSet &ds) {
        // FTotalsMemo hears of the post before TaThisAfterPost, which calls ShowSummary; swapping
        // the two would show totals before the memo has taken in the posted row.
        FTotalsMemo.AfterPost(ds);
        TaThisAfterPost(ds);
    };
    TaThis.BeforeDelete = [this](DataSet &ds) { TaThisBeforeDelete(ds); };
    TaThis.AfterDelete = [this](DataSet &ds) { TaThisAfterDelete(ds); };
}

// Brings the dataset back to browse state. A new row for which no goods were chosen is cancelled
// rather than posted; an existing row under edit is posted even without goods.
void InInvoiceDocument::postPendingRow()
{
    if (!TaThis.Active() || TaThis.State() == dsBrowse)
        return;
    if (TaThis.State() == dsInsert && fld(QStringLiteral("ID_GOODS"))->AsLargeInt() == 0)
        TaThis.Cancel();
    else
        TaThis.Post();
}

// Marks the document only for changes made with the controls enabled: filling rows with controls
// disabled, or with FSuppressChangeMark set, does not count. Once the mark is set, further changes
// return at the first test.
void InInvoiceDocument::markChanged()
{
    if (!FDocIsChanged && !TaThis.ControlsDisabled() && !FSuppressChangeMark)
        SetDocIsChanged(true);
}

// Reads a quantity from its number and denominator fields. A denominator of zero or less is taken
// as 1, so 5 with denominator 0 reads as 5/1 and arithmetic on the result has a usable
// denominator.
TRational InInvoiceDocument::fieldRational(const QString &num, const QString &dnmr) const
{
    const qint64 n = fld(num)->AsLargeInt();
    const int d = fld(dnmr)->AsInteger();
    return MakeRational(n, d <= 0 ? 1 : d);
}

// Writes number, denominator and text together so that the three agree. TaThisQUANTITYChange calls
// it with its guard raised, so the OnChange of each field returns at once instead of starting the
// calculation again on a half-written value.
void InInvoiceDocument::setRational(const QString &stem, TRational v)
{
    for (const QuantityFields *k : kQuantityKinds)
        if (stem == QLatin1String(k->Num)) {
            fld(k->Num)->SetAsLargeInt(v.Numerator);
            fld(k->Dnmr)->SetAsInteger(v.Denominator <= 0 ? 1 : v.Denominator);
            fld(k->Text)->SetAsString(RationalToString(v, true));
            return;
        }
    // Any other stem follows the same naming pattern: the number under the stem itself, then _DNMR
    // and _STRING.
    fld(stem)->SetAsLargeInt(v.Numerator);
    fld(stem + QStringLiteral("_DNMR"))->SetAsInteger(v.Denominator <= 0 ? 1 : v.Denominator);
    fld(stem + QStringLiteral("_STRING"))->SetAsString(RationalToString(v, true));
}

// An inserted row is already writable, and calling Edit only from the other states keeps a running
// edit, along with its FEditOldQuantity, untouched.
void InInvoiceDocument::ensureEdit()
{
    if (TaThis.State() != dsEdit && TaThis.State() != dsInsert)
        TaThis.Edit();
}

// Keeps the checked quantity's text and its number pair in step, whichever of them was written.
// Blank text is stored as null rather than zero, so a row not yet checked differs from one checked
// as 0.
void InInvoiceDocument::TaThisQUANTITY_CHECKChange(Field &Sender)
{
    // The writes below fire OnChange on the sibling fields; while the counter is above zero those
    // nested calls stop here.
    if (FDisableQuantityCheckOnChange > 0)
        return;
    {
        ++FDisableQuantityCheckOnChange;
        // The destructor lowers the counter on every way out, including the throw for invalid
        // text; a counter left raised would switch this handler off for good.
        struct Release
        {
            int &c;
            ~Release() { --c; }
        } release{FDisableQuantityCheckOnChange};
        if (Sender.FieldName().compare(QLatin1String("QUANTITY_CHECK_STRING"), Qt::CaseInsensitive) == 0) {
            const QString text = Sender.AsString();
            if (text.trimmed().isEmpty()) {
                fld(QStringLiteral("QUANTITY_CHECK"))->Clear();
                fld(QStringLiteral("QUANTITY_CHECK_DNMR"))->Clear();
            } else {
                const TRational q = ParseStringToRational(text);
                // A zero denominator is how the parser's result shows text that is no quantity.
                // The throw comes before the pair is written, so the old numbers stay.
                if (q.Denominator == 0)
                    throw EConvertError(QStringLiteral("'") + text + QStringLiteral("' is not a valid quantity"));
                fld(QStringLiteral("QUANTITY_CHECK"))->SetAsLargeInt(q.Numerator);
                fld(QStringLiteral("QUANTITY_CHECK_DNMR"))->SetAsInteger(q.Denominator);
            }
        } else if (fld(QStringLiteral("QUANTITY_CHECK"))->IsNull()) {
            fld(QStringLiteral("QUANTITY_CHECK_STRING"))->Clear();
        } else {
            TRational q = fieldRational(QStringLiteral("QUANTITY_CHECK"), QStringLiteral("QUANTITY_CHECK_DNMR"));
            fld(QStringLiteral("QUANTITY_CHECK_STRING"))->SetAsString(RationalToString(q, true));
        }
    }
    // This runs after the guard is released, and only in check mode, where the totals are
    // refreshed for a checked quantity.
    if (CheckMode && !TaThis.ControlsDisabled() && FAutoShowSumma)
        ShowSummary();
}

// Keeps QUANTITY = QUANTITY_PLACES * PLACE_CAP + QUANTITY_SCATTERED, starting from the field just
// written. With cap 10, typing "25" sets 2 packages and 5 loose units. Raising the packages to 3
// then makes the quantity 30 + 5 = 35. Changing the cap from 10 to 8 at quantity 25 keeps the
// quantity and gives 3 packages and 1 loose unit.
void InInvoiceDocument::TaThisQUANTITYChange(Field &Sender)
{
    // Every field written below belongs to kQuantityFields and calls this handler again; the
    // counter lets only the outermost call do the work.
    if (FDisableQuantityOnChange > 0)
        return;
    bool rowSums = false, totals = false;
    {
        ++FDisableQuantityOnChange;
        // Lowers the counter at the end of the block or on a throw, such as for invalid text or a
        // package total that is too large.
        struct Release
        {
            int &c;
            ~Release() { --c; }
        } release{FDisableQuantityOnChange};

        const QString name = Sender.FieldName().toUpper();
        // These flags name the side the user changed, and that side wins: a written quantity
        // reshapes the packages, while written loose units or packages rebuild the quantity.
        const bool fromQuantity = name == QLatin1String("QUANTITY") || name == QLatin1String("QUANTITY_DNMR")
                                  || name == QLatin1String("QUANTITY_STRING");
        // The prefix takes in the number, denominator and text of the loose units, so a change to
        // any of the three counts as a change of loose units.
        const bool fromScattered = name.startsWith(QLatin1String("QUANTITY_SCATTERED"));
        const bool fromCap = name == QLatin1String("PLACE_CAP");
        // Blank text is accepted and gets denominator 1; other text that does not parse throws
        // before the pair is touched.
        auto textToPair = [&](const QuantityFields &k) {
            const QString text = fld(k.Text)->AsString();
            TRational q = ParseStringToRational(text);
            if (q.Denominator == 0 && !text.trimmed().isEmpty())
                throw EConvertError(QStringLiteral("'") + text + QStringLiteral("' is not a valid quantity"));
            fld(k.Num)->SetAsLargeInt(q.Numerator);
            fld(k.Dnmr)->SetAsInteger(q.Denominator <= 0 ? 1 : q.Denominator);
        };
        // The denominator is corrected to 1 only for forming the text; the field itself is not
        // rewritten here.
        auto pairToText = [&](const QuantityFields &k) {
            const int d = fld(k.Dnmr)->AsInteger();
            TRational q = MakeRational(fld(k.Num)->AsLargeInt(), d <= 0 ? 1 : d);
            fld(k.Text)->SetAsString(RationalToString(q, true));
        };
        // 2. text and number in step
        for (const QuantityFields *k : kQuantityKinds) {
            if (name == QLatin1String(k->Text))
                textToPair(*k);
            else if (name == QLatin1String(k->Num) || name == QLatin1String(k->Dnmr))
                pairToText(*k);
            else
                continue;
            // The loose units set no flag at this point, because step 4 decides whether they
            // really alter the quantity.
            if (k == &kQuantity)
                rowSums = true;
            else if (k == &kDivInvoice)
                totals = FAutoShowSumma;
        }
        // Total units that the packages and loose units make up. It reads the fields anew on each
        // call, so step 6 sees what steps 4 and 5 have written.
        auto placesTotal = [&]() {
            const qint64 places = fld(QStringLiteral("QUANTITY_PLACES"))->AsInteger();
            const qint64 cap = fld(QStringLiteral("PLACE_CAP"))->AsInteger();
            // Both factors are 32-bit integers widened to 64 bits, so the product itself cannot
            // overflow and can be tested against the int range. For example, 100000 packages of
            // 100000 make 10000000000, above 2147483647, and raise EIntOverflow.
            const qint64 product = places * cap;
            if (product > INT_MAX || product < INT_MIN)
                throw EIntOverflow(QStringLiteral("Integer overflow"));
            return fieldRational(QStringLiteral("QUANTITY_SCATTERED"), QStringLiteral("QUANTITY_SCATTERED_DNMR"))
                   + RationalInit(product);
        };
        const int cap = fld(QStringLiteral("PLACE_CAP"))->AsInteger();
        // From here on q stands for the quantity; each branch that rewrites QUANTITY must also
        // update q, because steps 5 and 6 work from q and not from the field.
        TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        // 3. duplicate lot
        bool duplicate = false;
        // A lot already used in another row may not take a quantity here. The search is made only
        // with the controls enabled and once the row has goods, a lot and a nonzero quantity;
        // CheckCard shows the hint itself.
        if (!TaThis.ControlsDisabled() && q.Numerator != 0
            && fld(QStringLiteral("ID_CARDS"))->AsLargeInt() != 0
            && fld(QStringLiteral("ID_GOODS"))->AsLargeInt() != 0
            && !CheckCard(fld(QStringLiteral("IDPRIMARY"))->AsLargeInt(),
                          fld(QStringLiteral("ID_CARDS"))->AsLargeInt())) {
            fld(QStringLiteral("QUANTITY"))->Clear();
            fld(QStringLiteral("QUANTITY_STRING"))->Clear();
            rowSums = true;
            // Step 4 is skipped for a duplicate, since it would rebuild from the packages the
            // quantity that was just cleared.
            duplicate = true;
            q = MakeRational(0, 1);
        }
        // 4. packages from the other fields
        if (!duplicate) {
            const TRational t = placesTotal();
            const qint64 places = fld(QStringLiteral("QUANTITY_PLACES"))->AsInteger();
            if (fromScattered) {
                // Written loose units are added on top of the packages: with cap 10, 2 packages
                // and 12 loose units the quantity becomes 32. Step 5 does not regroup them, so the
                // row keeps 2 packages and 12 loose units.
                if (t != q) {
                    setRational(QStringLiteral("QUANTITY"), t);
                    q = t;
                    rowSums = true;
                    totals = FAutoShowSumma;
                }
            } else if (cap > 0 && !fromQuantity && !(fromCap && q.Numerator != 0) && packagesOf(q, cap) != places) {
                // Reached when the packages were changed, or when a capacity was entered while the
                // quantity was still zero: the quantity is then built as packages times capacity
                // plus loose units. A new capacity on a nonzero quantity goes to step 5 instead.
                setRational(QStringLiteral("QUANTITY"), t);
                q = t;
                rowSums = true;
                totals = FAutoShowSumma;
            }
        }
        // 5. packages from the quantity
        const qint64 places = fld(QStringLiteral("QUANTITY_PLACES"))->AsInteger();
        // Only a written quantity, or a new capacity over a nonzero quantity, may change the
        // number of packages; otherwise a package count the user typed would be overwritten.
        if (cap >= 1 && packagesOf(q, cap) != places && (fromQuantity || (fromCap && q.Numerator != 0))) {
            fld(QStringLiteral("QUANTITY_PLACES"))->SetAsInteger(int(packagesOf(q, cap)));
            rowSums = true;
            totals = FAutoShowSumma;
        } else if (cap == 0 && places != 0) {
            // Without a capacity packages mean nothing, so they are zeroed and step 6 leaves the
            // whole quantity as loose units.
            fld(QStringLiteral("QUANTITY_PLACES"))->SetAsInteger(0);
            rowSums = true;
            totals = FAutoShowSumma;
        }
        // 6. loose units
        if (placesTotal() != q) {
            const qint64 p = fld(QStringLiteral("QUANTITY_PLACES"))->AsInteger();
            // What the packages do not cover becomes loose, fractions included: 51/2 with 2
            // packages of 10 leaves 11/2.
            setRational(QStringLiteral("QUANTITY_SCATTERED"), q - RationalInit(p * cap));
            totals = FAutoShowSumma;
        }
    }
    // 7.
    if (!TaThis.ControlsDisabled()) {
        // The row's sums come before the document totals, so that the totals are taken from a row
        // already recalculated. With the controls disabled neither is refreshed here.
        if (rowSums)
            SetRecordSummary();
        if (totals)
            ShowSummary();
    }
}

// Serves both PRICE and PRICE_OUT; the flag passed to CheckCenaInPrihod tells it which one
// changed. SetRecordF runs even while the controls are disabled, unlike the price check, the row
// sums and the totals.
void InInvoiceDocument::TaThisPRICEChange(Field &Sender)
{
    if (!TaThis.ControlsDisabled())
        CheckCenaInPrihod(Sender.FieldName() == QLatin1String("PRICE"));
    SetRecordF(false);
    if (!TaThis.ControlsDisabled()) {
        SetRecordSummary();
        if (FAutoShowSumma)
            ShowSummary();
    }
}

// Derives PRICE from PRICE_FIRST when the settings ask for it. Only a zero PRICE is filled, so a
// price already entered stays.
void InInvoiceDocument::TaThisPRICE_FIRSTChange(Field &)
{
    if (TaThis.ControlsDisabled())
        return;
    TMyDBIniFile *ini = FDM->Ini();
    Field *first = fld(QStringLiteral("PRICE_FIRST"));
    Field *price = fld(QStringLiteral("PRICE"));
    if (ini->EqualCens() && !ini->NoDefaultZCens() && !first->IsNull() && price->AsCurrency().isZero()) {
        ensureEdit();
        // The percentage is taken back out of the first price: with EqualCensPercent at 100, 110
        // gives 110 / 2 = 55, and at 0 the price is copied. Writing PRICE also runs
        // TaThisPRICEChange, which recalculates the row sums.
        price->SetAsCurrency(Currency::fromDouble(
            zvRoundTo(first->AsCurrency().toDouble() / (1 + ini->EqualCensPercent() / 100), -2)));
        if (FAutoShowSumma)
            ShowSummary();
    }
}

// SetRecordF runs for rows filled with the controls disabled too; only the totals wait for enabled
// controls.
void InInvoiceDocument::TaThisNDSChange(Field &)
{
    SetRecordF(false);
    if (FAutoShowSumma && !TaThis.ControlsDisabled())
        ShowSummary();
}

// Once a producer is chosen, looks up the registry price and puts it into PRICE_FIRST, unless that
// already holds a nonzero price.
void InInvoiceDocument::TaThisID_PRODUCERSChange(Field &)
{
    if (TaThis.ControlsDisabled())
        return;
    const qint64 producer = fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
    if (!producer || !fld(QStringLiteral("PRICE_FIRST"))->AsCurrency().isZero())
        return;
    // Zero stands for no date. The price is looked up for the first date that is set:
    // date_producer_out, then DATE_DOC_SUP, then the document's DateDoc, and today as the last
    // resort.
    DateTime date = fld(QStringLiteral("date_producer_out"))->AsDateTime();
    if (date == 0)
        date = fld(QStringLiteral("DATE_DOC_SUP"))->AsDateTime();
    if (date == 0)
        date = DateDoc;
    if (date == 0)
        date = Today();
    const RegistryPriceREC rec = FDM->Stock().GetRegistryPrice(
        fld(QStringLiteral("ID_GOODS"))->AsLargeInt(), producer,
        fld(QStringLiteral("BarCode"))->AsString(), fld(QStringLiteral("GTIN"))->AsString(),
        date, qint16(fld(QStringLiteral("ISLIVENEED"))->AsInteger()));
    // A zero price is stored as null, because TaThisPRICE_FIRSTChange tests for null and must not
    // derive PRICE from it. A price that was found goes through that handler and may fill PRICE as
    // well.
    if (rec.Price.isZero())
        fld(QStringLiteral("PRICE_FIRST"))->Clear();
    else
        fld(QStringLiteral("PRICE_FIRST"))->SetAsCurrency(rec.Price);
}

// Fills an empty barcode from the goods and producer pair once the row has a lot, provided the
// GenBarcodeWithBPList setting is on. A barcode already in the row is kept.
void InInvoiceDocument::TaThisID_CARDSChange(Field &)
{
    // While opening, the lot's own barcode replaces whatever this would find.
    if (FIsOpening)
        return;
    // Without a producer the book has no barcode for the row (its look-up compares the
    // producer): a new row gets its lot before its producer.
    if (fld(QStringLiteral("ID_CARDS"))->IsNull()
        || !fld(QStringLiteral("BarCode"))->AsString().isEmpty()
        || fld(QStringLiteral("ID_GOODS"))->IsNull() || fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt() == 0
        || !FDM->Ini()->GenBarcodeWithBPList())
        return;
    const Variant bc = cachedValue(
        QStringLiteral("select first 1 barcode from producers_barcodes where id_goods = :id_goods and id_producers = :id_producers"),
        {fld(QStringLiteral("ID_GOODS"))->AsLargeInt(),
         idOrNull(fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt())});
    // An empty answer writes nothing, so TaThisBarCodeChange runs only when a barcode was really
    // found.
    if (!asText(bc).isEmpty())
        fld(QStringLiteral("BarCode"))->SetAsString(asText(bc));
}

void InInvoiceDocument::TaThisAdvPricesInChange(Field &Sender)
{
    if (TaThis.ControlsDisabled() || Sender.AsString().isEmpty())
        return;
    const QString norm = TStockService::CheckCurrencyList(Sender.AsString());
    // Writing the field fires this handler again; the comparison ends the repetition as soon as
    // the list is already in its normal form.
    if (norm != Sender.AsString())
        Sender.SetAsString(norm);
}

// Adds up in FQuantities, per goods, how far this document has moved the quantity since the
// entries began. Editing a row from 10 to 7 adds -3, and posting a new row of 5 for the same goods
// adds 5, which leaves +2.
void InInvoiceDocument::TaThisBeforePost(DataSet &ds)
{
    // FEditOldQuantity is valid only for an edit; an inserted row starts from zero, whatever an
    // earlier edit left there.
    const TRational old = ds.State() == dsEdit ? FEditOldQuantity : MakeRational(0, 1);
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    if (!goods)
        return;
    const TRational now = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    const QString key = QStringLiteral("ID_GOODS : ") + QString::number(goods);
    // The key must be spelled exactly as in GetQuantityDeltaByGoods and TaThisBeforeDelete, or the
    // differences would be split between entries.
    FQuantities[key] = GetQuantityDeltaByGoods(goods) + (now - old);
}

void InInvoiceDocument::TaThisAfterPost(DataSet &ds)
{
    if (ds.ControlsDisabled())
        return;
    // The totals follow every posted row.
    if (FAutoShowSumma)
        ShowSummary();
    // The last producer and certifiers are remembered only from rows posted with the controls
    // enabled, so a bulk fill does not replace them.
    LastProducer = ds.FieldByName(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
    LastSertif = ds.FieldByName(QStringLiteral("ID_CERTIFIERS"))->AsLargeInt();
    LastAnalize = ds.FieldByName(QStringLiteral("ID_CERTIFIERS_ANALIZE"))->AsLargeInt();
}

// Works before the deletion because the row's ID, lot and quantity can still be read. The document
// is marked directly rather than through markChanged, so a deletion counts even with the controls
// disabled.
void InInvoiceDocument::TaThisBeforeDelete(DataSet &ds)
{
    SetDocIsChanged(true);
    TaThisDEL.Append();
    TaThisDEL.FieldByName(QStringLiteral("ID"))->SetValue(ds.FieldByName(QStringLiteral("ID"))->Value());
    TaThisDEL.FieldByName(QStringLiteral("ID_CARDS"))->SetValue(ds.FieldByName(QStringLiteral("ID_CARDS"))->Value());
    TaThisDEL.Post();
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    if (goods) {
        const TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        // Deleting takes the row's whole quantity off the difference: a row of 5 turns +2 into -3.
        FQuantities[QStringLiteral("ID_GOODS : ") + QString::number(goods)] = GetQuantityDeltaByGoods(goods) - q;
    }
}

// The totals are refreshed only now, when the deleted row can no longer be counted.
void InInvoiceDocument::TaThisAfterDelete(DataSet &)
{
    if (FAutoShowSumma)
        ShowSummary();
}

// Changes the goods of the current row. A row that already has an ID is treated as a deletion plus
// a new row: the old ID and lot go to TaThisDEL and are cleared, so the row carries on without
// them.
void InInvoiceDocument::SetRowGoods(qint64 IDGoods)
{
    if (!TaThis.Active() || TaThis.IsEmpty())
        return;
    // Remembers whether the caller already had the row open; the row is posted here only if this
    // method opened it, and otherwise the caller keeps control of its edit.
    const bool editing = TaThis.State() == dsEdit || TaThis.State() == dsInsert;
    ensureEdit();
    if (fld("ID")->AsLargeInt() != 0) {
        TaThisDEL.Append();
        TaThisDEL.FieldByName(QStringLiteral("ID"))->SetValue(fld("ID")->Value());
        TaThisDEL.FieldByName(QStringLiteral("ID_CARDS"))->SetValue(fld("ID_CARDS")->Value());
        TaThisDEL.Post();
        fld("ID")->Clear();
        fld("ID_CARDS")->Clear();
    }
    fld("ID_GOODS")->SetAsLargeInt(IDGoods);
    if (!editing)
        TaThis.Post();
    SetDocIsChanged(true);
}

void InInvoiceDocument::SetDateText(const QString &FieldName, const QString &Text)
{
    try {
        // The text is parsed before ensureEdit, so invalid text leaves the dataset's state and the
        // field as they were and only shows a hint.
        const DateTime d = StrToDateProtected(Text, 0);
        ensureEdit();
        fld(FieldName)->SetValue(d != 0 ? Variant::fromDateTime(d) : Variant::fromDateTime(0));
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Неправильно указана дата!\r\n") + e.message());
    }
}

// Blank text and "0" give 0, and other text gives 1. The row stays in edit state for the caller to
// post.
void InInvoiceDocument::SetFlagText(const QString &FieldName, const QString &Text)
{
    ensureEdit();
    fld(FieldName)->SetAsInteger(!Text.trimmed().isEmpty() && Text != QLatin1String("0") ? 1 : 0);
}

TRational InInvoiceDocument::GetQuantityDeltaByGoods(qint64 ID_GOODS) const
{
    if (!ID_GOODS)
        return MakeRational(0, 1);
    // Uses find rather than indexing, so asking about goods without changes adds no entry; the
    // answer is then 0/1.
    auto it = FQuantities.find(QStringLiteral("ID_GOODS : ") + QString::number(ID_GOODS));
    return it == FQuantities.end() ? MakeRational(0, 1) : it->second;
}

// Returns true when the lot may stay in the row, and false after showing a hint that lists the
// other rows with the same lot. The search is skipped without a lot, with the NotDoubleKartInNakl
// setting off, or for document reason types 1 and 2.
bool InInvoiceDocument::CheckCard(qint64 IDPRIMARY, qint64 ID_CARDS)
{
    if (!ID_CARDS || !FDM->Ini()->NotDoubleKartInNakl())
        return true;
    const QString type = docReasonType().trimmed();
    if (type == QLatin1String("1") || type == QLatin1String("2"))
        return true;
    // Stepping the display record through all rows would otherwise trigger calculated fields; the
    // counter is raised for the length of the scan and lowered after it.
    ++CalcFieldsDisabled;
    QString list;
    {
        // Field reads inside the loop follow the display record. The destructor sets it back to -1
        // when the block ends, so later reads through fld see the current row again.
        struct Display
        {
            DataSet &ds;
            ~Display() { ds.SetDisplayRecord(-1); }
        } display{TaThis};
        const int current = TaThis.DisplayCurrentRow();
        for (int i = 0; i < TaThis.DisplayRowCount(); ++i) {
            if (i == current)
                continue;
            TaThis.SetDisplayRecord(i);
            // Comparing IDPRIMARY as well excludes the row being checked by its key, in addition
            // to its position.
            if (fld(QStringLiteral("IDPRIMARY"))->AsLargeInt() != IDPRIMARY
                && fld(QStringLiteral("ID_CARDS"))->AsLargeInt() == ID_CARDS)
                list += QStringLiteral("  ") + fld(QStringLiteral("ID"))->AsString();
        }
    }
    --CalcFieldsDisabled;
    if (list.isEmpty())
        return true;
    CreateHintW(QStringLiteral("Номера карточек не уникальны!\r Карточки: ") + list);
    return false;
}

// The deletion itself is done by invoicerows::DelRecord. This method only hands it the datasets,
// the selection and callbacks for the right, the question, the change mark and the totals.
void InInvoiceDocument::DelRecord()
{
    invoicerows::TDelRecordHost h;
    h.Rows = &TaThis;
    h.Marks = &CDSMarks;
    h.Selected = &SelectedRows;
    h.CalcFieldsDisabled = &CalcFieldsDisabled;
    h.Allowed = [this] { return policy(QLatin1String(kRightBody)); };
    // Only the yes or no returned by ask is passed on; the answer variable is there because ask
    // requires it.
    h.Confirm = [this](const QString &q) {
        int answer = 0;
        return ask(q, QString(), answer);
    };
    h.Changed = [this] { SetDocIsChanged(true); };
    h.ShowSummary = [this] { ShowSummary(); };
    invoicerows::DelRecord(h);
}

// Leaves the row in edit state without posting. The assignment runs TaThisPRICEChange, so the
// checks and sums follow as for a typed price.
void InInvoiceDocument::SetPriceOut(Currency value)
{
    if (!TaThis.Active())
        return;
    ensureEdit();
    fld(QStringLiteral("PRICE_OUT"))->SetAsCurrency(value);
}

// An unknown field name gives false before Locate is called. On a match the dataset's current row
// moves there, which DeleteRecord depends on.
bool InInvoiceDocument::FindRecord(const QString &FName, const QString &FValue)
{
    if (!TaThis.Active() || !TaThis.FindField(FName))
        return false;
    return TaThis.Locate(FName, Variant(FValue));
}

// Deletes one matching row and asks no question, unlike DelRecord. The delete handlers still run,
// so TaThisDEL, the quantity differences and the totals are kept up.
bool InInvoiceDocument::DeleteRecord(const QString &FName, const QString &FValue)
{
    if (!FindRecord(FName, FValue))
        return false;
    TaThis.Delete();
    return true;
}

// The index is stored as well as applied, so the document knows which order is in force.
void InInvoiceDocument::SetSortedIndex(int value)
{
    FSortedIndex = value;
    invoicerows::SetSortedIndex(TaThis, value);
}
