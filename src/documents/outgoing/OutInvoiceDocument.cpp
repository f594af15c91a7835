#include "OutInvoiceDocument.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DocNumbering.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "PreparedSQL.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <cmath>

namespace {

// The balances of a row: the goods overall, the goods in the storage, the row's lot. The lot's
// balance is asked for by ID_IN_INVOICES_ROWS (the lot), not by the outgoing row's own ID.
const QString kLockQueryBal = QStringLiteral(
    "select a.balance,a.balance_dnmr,b.balance as balance1,b.balance_dnmr as balance_dnmr1,c.balance as balance2,"
    "c.balance_dnmr as balance_dnmr2\n"
    "from db_vars \n"
    "left join  get_balances1(:id_goods) a on 1=1\n"
    "left join  get_balances1(:id_goods,:id_storage) b on 1=1\n"
    "left join get_balances(:id) c on 1=1");

const QString kOpenErrorHeader = QStringLiteral("Возникла ошибка при открытии накладной!");
const QString kCloseQuestion = QStringLiteral("Сохранить изменения в накладной?");
const QString kNoStorage = QStringLiteral("Перед созданием накладной необходимо указать склад");
const QString kNoOrg = QStringLiteral("Не указан контрагент");
const QString kShippingBlocked =
    QStringLiteral("Запрещена отгрузка данному контрагенту, накладная не может быть сохранена с данным контрагентом");

const char *const kRightBody = "OPER:OUT_INVOICES:EDIT:BODY";
const char *const kRightHeader = "OPER:OUT_INVOICES:EDIT:HEADER";
const char *const kRightEdit = "OPER:OUT_INVOICES:EDIT";

struct RowField
{
    const char *Name;
    DataType Type;
    int Size;
    bool Calculated;
};

// Every field of TaThis at its type and size.
const RowField kRowFields[] = {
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
    {"BarCode", ftString, 100, false}, {"NAME_CERTIFIERS", ftString, 200, false}, {"CODE_GOODS", ftString, 10, false},
    {"ARTICLE_GOODS", ftString, 50, false}, {"ARTICLE_CARD", ftString, 50, false},
    {"QUANTITY_STRING", ftString, 50, false}, {"QUANTITY_SCATTERED_STRING", ftString, 50, false},
    {"NAME", ftString, 300, false}, {"UNITS", ftString, 50, false}, {"SERIA", ftString, 100, false},
    {"CERTIFICATE", ftString, 100, false}, {"ANALIZE", ftString, 100, false}, {"NAME_PRODUCERS", ftString, 100, false},
    {"NAME_CERTIFIERS_ANALIZE", ftString, 300, false}, {"CUSTOMS_DECLARATION", ftString, 100, false},
    {"CODE_COUNTRIES", ftString, 10, false}, {"NAME_COUNTRIES", ftString, 300, false},
    {"NAME_SOURCE_OF_FINANCE", ftString, 100, false}, {"PASSPORT", ftString, 15, false},
    {"NAME_ORGS_SUP", ftString, 100, false}, {"CODE_DOC_REASONS_SUP", ftString, 30, false},
    {"NAME_DOC_REASONS_SUP", ftString, 300, false}, {"QUANTITY_SUP_STRING", ftString, 100, false},
    {"GOST", ftString, 1, false}, {"REG_NUMBER", ftString, 100, false}, {"QUANTITY_RS_STRING", ftString, 100, false},
    {"ID_IN_INVOICES_NUMBER_DOC_ORGS_SUP", ftString, 100, false}, {"BOX", ftString, 10, false},
    {"SERIA_BS", ftString, 100, false}, {"NAME_BSL", ftString, 100, false}, {"DESCR_BS", ftString, 300, false},
    {"TYPENAME_BS", ftString, 300, false}, {"PARAM_BS", ftString, 250, false}, {"NAME_BS", ftString, 250, false},
    {"NAME_PRODUCERS_BS", ftString, 300, false}, {"QUANTITY_PREQ_STRING", ftString, 50, false},
    {"QUANTITY_DIV_INVOICE_STRING", ftString, 50, false}, {"DESCR_RP", ftString, 100, false},
    {"ACTION_LAB", ftString, 10, false}, {"CODE_DOC_REASONS_IN", ftString, 2, false}, {"ABC", ftString, 5, false},
    {"ABC_STORAGE", ftString, 5, false}, {"AdvPricesIn", ftString, 100, false},
    {"GOODS_GROUPS_CODE", ftString, 200, false}, {"MNN", ftString, 300, false}, {"INFO_PREQ", ftString, 250, false},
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

double R4(double v) { return zvRoundTo(v, -4); }
double R2(double v) { return zvRoundTo(v, -2); }
qint64 asId(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }
DateTime asDate(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toDateTime(); }
QString asText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }
// An ID kept in the window's local settings (section TOutInvoiceForm), 0 when absent.
qint64 localId(const QString &key)
{
    return GetAppIniFile()->ReadString(QStringLiteral("TOutInvoiceForm"), key, QString()).trimmed().toLongLong();
}

// Trailing zeros beyond the regional currency decimals are removed.
QString trimSummaryDecimals(QString s, const FormatSettings &fs)
{
    const int dot = s.indexOf(fs.DecimalSeparator);
    if (dot < 0)
        return s;
    int keep = dot + 1 + fs.CurrencyDecimals;
    int end = s.size();
    while (end > keep && s.at(end - 1) == QLatin1Char('0'))
        --end;
    return s.left(end);
}

} // namespace

OutInvoiceDocument::OutInvoiceDocument(TDM *dm, QObject *parent)
    : QObject(parent), ThSummary(nullptr, QStringLiteral("Расходная накладная")), FDM(dm)
{
    CheckPolicy = [](const QString &key) { return UserProgram()->CheckPolicy(key); };
    IsAdmin = [] { return UserProgram()->IsAdmin(); };
    Today = [] { return std::floor(dt::Now()); };
    FPrepared = std::make_unique<uib::TUIBPreparedQ>(nullptr, DB());
    TaThis.Name = QStringLiteral("TaThis");
    for (const auto &c : cached(QStringLiteral("select id from goods_groups_cat order by id"), {}))
        FGoodsGroupCategories << c[0].toInt64();
    CanEditInvoiceBody = policy(QLatin1String(kRightBody));
    TaThisDEL.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    TaThisDEL.GetFieldDefs().Add(QStringLiteral("ID_CARDS"), ftLargeint);
    TaThisDEL.SetLogChanges(false);
    auto &m = CDSMarks.GetFieldDefs();
    m.Add(QStringLiteral("IDPRIMARY"), ftInteger);
    m.Add(QStringLiteral("ID"), ftLargeint);
    m.Add(QStringLiteral("ID_INVOICES_ROWS"), ftLargeint);
    m.Add(QStringLiteral("BARCODE"), ftString, 200);
    m.Add(QStringLiteral("BOXNUMBER"), ftString, 100);
    m.Add(QStringLiteral("SGTIN"), ftString, 50);
    m.Add(QStringLiteral("SENT_TYPE"), ftSmallint);
    CDSMarks.SetLogChanges(false);
    CDSMarksDel.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    CDSMarksDel.SetLogChanges(false);
    CDSMarks.BeforeDelete = [this](DataSet &ds) {
        if (CDSMarksDel.Active() && !ds.FieldByName(QStringLiteral("ID"))->IsNull()) {
            CDSMarksDel.Append();
            CDSMarksDel.FieldByName(QStringLiteral("ID"))->SetValue(ds.FieldByName(QStringLiteral("ID"))->Value());
            CDSMarksDel.Post();
        }
    };
}

OutInvoiceDocument::~OutInvoiceDocument() = default;

fb::Database *OutInvoiceDocument::DB() const { return FDM->GetDB(); }

Field *OutInvoiceDocument::fld(const QString &name) const
{
    auto it = FFieldCache.constFind(name);
    if (it != FFieldCache.constEnd())
        return *it;
    Field *f = TaThis.FieldByName(name);
    FFieldCache.insert(name, f);
    return f;
}

std::vector<std::vector<Variant>> OutInvoiceDocument::cached(const QString &sql, const fb::VarArr &params)
{
    fb::Statement *q = FPrepared->Get(sql);
    uib::SetUIBParamValues(*q, params);
    q->Execute();
    std::vector<std::vector<Variant>> rows;
    while (!q->Eof()) {
        rows.push_back(q->Row());
        if (!q->Next())
            break;
    }
    q->Close(fb::EndAction::StayIn);
    return rows;
}

Variant OutInvoiceDocument::cachedValue(const QString &sql, const fb::VarArr &params)
{
    const auto rows = cached(sql, params);
    return rows.empty() || rows[0].empty() ? Variant::null() : rows[0][0];
}

bool OutInvoiceDocument::policy(const QString &key) const { return !CheckPolicy || CheckPolicy(key); }

TRational OutInvoiceDocument::fieldRational(const QString &num, const QString &dnmr) const
{
    const int d = fld(dnmr)->AsInteger();
    return MakeRational(fld(num)->AsLargeInt(), d <= 0 ? 1 : d);
}

// ---------------------------------------------------------------------------------------------
// Properties

void OutInvoiceDocument::SetActiveID(qint64 value)
{
    if (!CloseInvoice(false))
        return;
    if (value != 0)
        OpenInvoice(value, 0);
}

void OutInvoiceDocument::SetDocIsChanged(bool value)
{
    FDocIsChanged = value;
    if (OnChanged)
        OnChanged();
}

void OutInvoiceDocument::SetInvoiceChanged()
{
    if (TaThis.Active() && !FIsOpening)
        SetDocIsChanged(true);
}

void OutInvoiceDocument::SetAutoShowSumma(bool value)
{
    FAutoShowSumma = value;
    if (value && TaThis.Active())
        ShowSummary();
}

int OutInvoiceDocument::GetNumberDoc() const
{
    bool ok = false;
    const int n = NumberDoc.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'") + NumberDoc + QStringLiteral("' is not a valid integer value"));
    return n;
}

// ---------------------------------------------------------------------------------------------
// The rows dataset

void OutInvoiceDocument::createRowsDataSet()
{
    TaThis.Close();
    FFieldCache.clear();
    TaThis.ClearFields();
    TaThis.GetFieldDefs().Clear();
    for (const RowField &f : kRowFields) {
        Field *x = TaThis.CreateField(QString::fromLatin1(f.Name), f.Type, f.Size, f.Calculated ? fkCalculated : fkData);
        if (f.Type == ftCurrency)
            x->Currency = true;
    }
    for (qint64 cat : FGoodsGroupCategories)
        TaThis.CreateField(QStringLiteral("goods_groups_") + QString::number(cat), ftString, 100);
    TaThis.SetLogChanges(false);
    bindHandlers();
    TaThis.CreateDataSet();
    TaThisDEL.Close();
    TaThisDEL.CreateDataSet();
    CDSMarks.Close();
    CDSMarks.CreateDataSet();
    CDSMarks.SetIndexFieldNames(QStringLiteral("IDPRIMARY"));
    CDSMarksDel.Close();
    CDSMarksDel.CreateDataSet();
    // New rows: no row is marked any more.
    SelectedRows.clear();
    if (RowsOpened)
        RowsOpened();
}

void OutInvoiceDocument::bindHandlers()
{
    for (Field *f : TaThis.FieldList()) {
        const QString name = f->FieldName();
        const bool quantity = kQuantityFields.contains(name, Qt::CaseInsensitive);
        const bool change = kChangeFields.contains(name, Qt::CaseInsensitive);
        if (quantity)
            f->OnChange = [this, change](Field &s) {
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
    TaThis.BeforeEdit = [this](DataSet &) {
        FEditOldQuantity = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        FEditOldLot = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
        FEditOldGoods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    };
    TaThis.BeforeInsert = [this](DataSet &) {
        FEditOldQuantity = MakeRational(0, 1);
        FEditOldLot = FEditOldGoods = 0;
        if (SelectFirstColumn)
            SelectFirstColumn();
    };
    TaThis.BeforePost = [this](DataSet &ds) { TaThisBeforePost(ds); };
    TaThis.BeforeDelete = [this](DataSet &ds) { TaThisBeforeDelete(ds); };
    TaThis.AfterDelete = [this](DataSet &ds) { TaThisAfterDelete(ds); };
}

void OutInvoiceDocument::DSTaThisDataChange(Field &f)
{
    if (FIsOpening || FSuppressRowEvents || TaThis.ControlsDisabled())
        return;
    const QString n = f.FieldName().toUpper();
    // The quantity handler keeps the text and the row sums of a quantity change.
    if (n == QLatin1String("PRICE") || n == QLatin1String("NDS")) {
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
    if (FIsOpening)
        return;
    const TRational now = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const qint64 lot = fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
    const bool stored = !fld(QStringLiteral("ID"))->IsNull() && fld(QStringLiteral("ID"))->AsLargeInt() != 0;
    if (goods != FEditOldGoods || lot != FEditOldLot) {
        if (FEditOldGoods || FEditOldLot)
            AddQuantityDelta(FEditOldGoods, FEditOldLot, MakeRational(0, 1) - FEditOldQuantity, stored);
        AddQuantityDelta(goods, lot, now, stored);
    } else {
        AddQuantityDelta(goods, lot, now - FEditOldQuantity, stored);
    }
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
    const qint64 id = fld(QStringLiteral("ID"))->AsLargeInt();
    const qint64 key = fld(QStringLiteral("IDPRIMARY"))->AsLargeInt();
    const TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    AddQuantityDelta(fld(QStringLiteral("ID_GOODS"))->AsLargeInt(), fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(),
                     MakeRational(0, 1) - q, id != 0);
    if (id) {
        TaThisDEL.Append();
        TaThisDEL.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(id);
        TaThisDEL.FieldByName(QStringLiteral("ID_CARDS"))->SetAsLargeInt(fld(QStringLiteral("ID_CARDS"))->AsLargeInt());
        TaThisDEL.Post();
    }
    // The row's marks go with it (stored ones into CDSMarksDel through their BeforeDelete).
    for (CDSMarks.First(); !CDSMarks.Eof();) {
        if (CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() == key)
            CDSMarks.Delete();
        else
            CDSMarks.Next();
    }
}

void OutInvoiceDocument::TaThisAfterDelete(DataSet &)
{
    if (FIsOpening)
        return;
    SetDocIsChanged(true);
    if (FAutoShowSumma)
        ShowSummary();
}

TRational OutInvoiceDocument::GetQuantityDeltaByGoods(qint64 ID_GOODS) const
{
    auto it = FQuantities.find(QStringLiteral("ID_GOODS : ") + QString::number(ID_GOODS));
    return it == FQuantities.end() ? MakeRational(0, 1) : it->second;
}

TRational OutInvoiceDocument::GetQuantityDeltaByCard(qint64 ID_IN_INVOICES_ROWS) const
{
    auto it = FQuantities.find(QStringLiteral("ID : ") + QString::number(ID_IN_INVOICES_ROWS));
    return it == FQuantities.end() ? MakeRational(0, 1) : it->second;
}

void OutInvoiceDocument::AddQuantityDelta(qint64 ID_GOODS, qint64 ID_IN_INVOICES_ROWS, TRational delta, bool stored)
{
    if (ID_GOODS) {
        const QString k = QStringLiteral("ID_GOODS : ") + QString::number(ID_GOODS);
        FQuantities[k] = GetQuantityDeltaByGoods(ID_GOODS) + delta;
    }
    if (ID_IN_INVOICES_ROWS && stored) {
        const QString k = QStringLiteral("ID : ") + QString::number(ID_IN_INVOICES_ROWS);
        FQuantities[k] = GetQuantityDeltaByCard(ID_IN_INVOICES_ROWS) + delta;
    }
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
    ++FSuppressRowEvents;
    for (int i = 0; i < q->FieldCount(); ++i) {
        const QString name = q->Field(i).Alias;
        if (name.compare(QLatin1String("nds_goods"), Qt::CaseInsensitive) == 0)
            continue;
        Field *f = TaThis.FindField(name);
        if (!f || f->Kind() == fkCalculated || f->DataType() == ftAutoInc)
            continue;
        const Variant v = q->Value(i);
        f->SetValue(v.isNullOrEmpty() ? Variant::null() : f->Coerce(v));
    }
    const Variant ndsGoods = q->Value(QStringLiteral("NDS_GOODS"));
    q->Close(fb::EndAction::StayIn);
    // A new row sells at the lot's price and VAT.
    if (fld(QStringLiteral("NDS"))->IsNull())
        fld(QStringLiteral("NDS"))->SetValue(fld(QStringLiteral("NDS_OUT"))->IsNull() ? ndsGoods
                                                                                         : fld(QStringLiteral("NDS_OUT"))->Value());
    if (FDM->Ini()->AutoScanBadSeries())
        setRecordBadSeries();
    --FSuppressRowEvents;
}

// The row's goods, producer, series, name and codes looked up in the rejected-series list: a
// match of another kind than the row shows replaces the row's rejected-series fields.
void OutInvoiceDocument::setRecordBadSeries()
{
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
    uib::SetUIBParamValues(*q, {id("ID_GOODS"), id("ID_PRODUCERS"), text("SERIA"), text("NAME"), text("BarCode"), text("GTIN")});
    q->Execute();
    struct CloseAtEnd
    {
        fb::Statement *Q;
        ~CloseAtEnd() { Q->Close(fb::EndAction::StayIn); }
    } closeAtEnd{q};
    if (q->Eof())
        return;
    const Variant type = q->Value(QStringLiteral("RESULT_ISBADSERIA"));
    const int t = type.isNullOrEmpty() ? 0 : type.toInt();
    if (t == 0 || t == fld(QStringLiteral("TYPE_BS"))->AsInteger())
        return;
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

void OutInvoiceDocument::SetRecordSummary()
{
    const TRational qr = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    const double q = double(qr.Numerator) / double(qr.Denominator);
    auto sums = [&](const char *price, const char *nds, const char *sum, const char *sumNds, const char *sumWo) {
        const Currency s = Currency::fromDouble(R4(fld(QLatin1String(price))->AsCurrency().toDouble() * q));
        const int rate = fld(QLatin1String(nds))->AsInteger();
        const Currency v = rate == -100 ? Currency() : Currency::fromDouble(R4(s.toDouble() * rate / (100.0 + rate)));
        fld(QLatin1String(sum))->SetAsCurrency(s);
        fld(QLatin1String(sumNds))->SetAsCurrency(v);
        fld(QLatin1String(sumWo))->SetAsCurrency(s - v);
    };
    sums("PRICE", "NDS", "SUMMARY", "SUMMARY_NDS", "SUMMARY_WITHOUT_NDS");
    sums("PRICE_OUT", "NDS_OUT", "SUMMARY_OUT", "SUMMARY_NDS_OUT", "SUMMARY_WITHOUT_NDS_OUT");
}

void OutInvoiceDocument::AddRow(qint64 lot, TRational quantity, Currency price, bool usePriceOut)
{
    TaThis.Append();
    fld(QStringLiteral("ID_IN_INVOICES_ROWS"))->SetAsLargeInt(lot);
    SetRecord();
    setQuantity(quantity);
    fld(QStringLiteral("PRICE"))->SetAsCurrency(usePriceOut ? fld(QStringLiteral("PRICE_OUT"))->AsCurrency() : price);
    SetRecordSummary();
    TaThis.Post();
    if (FAutoShowSumma)
        ShowSummary();
}

// ---------------------------------------------------------------------------------------------
// Calculated fields and totals

void OutInvoiceDocument::TaThisCalcFields(DataSet &ds)
{
    if (CalcFieldsDisabled >= 1)
        return;
    auto F = [&](const char *n) { return fld(QLatin1String(n)); };
    F("RecNom")->SetAsInteger(ds.RecNo());
    fb::Statement *q = FPrepared->Get(kLockQueryBal);
    const qint64 goods = F("ID_GOODS")->AsLargeInt(), lot = F("ID_IN_INVOICES_ROWS")->AsLargeInt();
    q->SetParam(QStringLiteral("id_goods"), goods ? Variant(goods) : Variant::null());
    q->SetParam(QStringLiteral("id_storage"), IDStorage ? Variant(IDStorage) : Variant::null());
    q->SetParam(QStringLiteral("id"), lot ? Variant(lot) : Variant::null());
    q->Execute();
    auto rat = [&](const char *n, const char *d) {
        const Variant nv = q->Value(QLatin1String(n)), dv = q->Value(QLatin1String(d));
        return MakeRational(nv.isNullOrEmpty() ? 0 : nv.toInt64(), dv.isNullOrEmpty() || dv.toInt() <= 0 ? 1 : dv.toInt());
    };
    TRational bal = rat("BALANCE", "BALANCE_DNMR"), balS = rat("BALANCE1", "BALANCE_DNMR1"),
              balC = rat("BALANCE2", "BALANCE_DNMR2");
    q->Close(fb::EndAction::StayIn);
    auto put = [&](const char *stem, TRational v) {
        F(stem)->SetAsLargeInt(v.Numerator);
        fld(QLatin1String(stem) + QStringLiteral("_DNMR"))->SetAsInteger(v.Denominator);
    };
    auto joined = [](TRational a, TRational b, TRational c) {
        return RationalToString(a, true) + QStringLiteral(" / ") + RationalToString(b, true) + QStringLiteral(" / ")
               + RationalToString(c, true);
    };
    put("BALANCE", bal);
    put("BALANCE_STORAGE", balS);
    put("BALANCE_CARDS", balC);
    F("BALANCE_STRING")->SetAsString(joined(bal, balS, balC));
    TRational qOld = MakeRational(0, 1), dG = MakeRational(0, 1), dL = MakeRational(0, 1);
    if (DateShipping != 0) {
        qOld = fieldRational(QStringLiteral("QUANTITY_OLD"), QStringLiteral("QUANTITY_OLD_DNMR"));
        dG = GetQuantityDeltaByGoods(goods);
        dL = GetQuantityDeltaByCard(lot);
    }
    const TRational fut = bal - dG + qOld, futS = balS + dG - qOld, futC = balC + dL - qOld;
    put("BALANCE_FUTURE", fut);
    put("BALANCE_FUTURE_STORAGE", futS);
    put("BALANCE_FUTURE_CARDS", futC);
    F("BALANCE_FUTURE_STRING")->SetAsString(joined(fut, futS, futC));

    const Currency price = F("PRICE")->AsCurrency(), priceOut = F("PRICE_OUT")->AsCurrency(),
                   first = F("PRICE_FIRST")->AsCurrency(), sup = F("PRICE_SUP")->AsCurrency(),
                   rp = F("PRICE_RP")->AsCurrency(), reg = F("PRICE_REGISTRY")->AsCurrency();
    const int nds = F("NDS")->AsInteger(), ndsOut = F("NDS_OUT")->AsInteger(), ndsSup = F("NDS_SUP")->AsInteger();
    const qint16 live = qint16(F("ISLIVENEED")->AsInteger()), narc = qint16(F("ISNARCOTIC")->AsInteger());
    const int dnmr = F("QUANTITY_DNMR")->AsInteger();
    if (dnmr != 0)
        F("PRICE_OUT_DNMR")->SetAsFloat(R4(priceOut.toDouble() / dnmr));
    const double maxPercent = CheckMaxPercent(F("MAXPERCENT")->AsFloat(), first, live != 0, narc != 0, FIsWHSStorage != 0);
    F("MAXPERCENT")->SetAsFloat(maxPercent);
    F("MAXPERCENT_OPT")->SetAsFloat(GetGNVLSMaxPercentOpt(live != 0, narc != 0, first));
    if (!priceOut.isZero())
        F("ADVPERCENT")->SetAsFloat((price.toDouble() / priceOut.toDouble() - 1) * 100);
    if (!rp.isZero() || !reg.isZero())
        F("PERCENT_RP")->SetAsFloat(R2(GetFirstPercent(price, sup, first, reg, rp, qint16(ndsOut), qint16(ndsSup), live,
                                                       FIsWHSStorage, FFirstNacenType, FFirstPercentFormulaGNVLS)));
    else
        F("PERCENT_RP")->SetAsFloat(100);
    Currency maxOut = GetOutPriceFromFirstPercent(maxPercent, sup, first, rp, reg, ndsOut, ndsSup, live, narc,
                                                  FIsWHSStorage, FFirstNacenType, FFirstPercentFormulaGNVLS);
    const Currency goodsMax = F("GOODS_MAX_PRICE")->AsCurrency();
    if (goodsMax > Currency() && (maxOut.isZero() || maxOut > goodsMax))
        maxOut = goodsMax;
    F("MAXPRICE_OUT")->SetAsCurrency(maxOut);
    if (live == 1) {
        const Currency r = FDM->CheckPriceRegistry(reg, rp);
        const double m = CheckMaxPercent(maxPercent, r, true, narc != 0, FIsWHSStorage != 0);
        const double o = GetGNVLSMaxPercentOpt(true, narc != 0, r);
        F("MAXPRICE_OUT_REG")->SetAsCurrency(CalcSalePrice(ndsOut, ndsSup, FFirstNacenType, m, o, reg, rp, narc, FFirstNacenType));
    } else {
        F("MAXPRICE_OUT_REG")->SetAsCurrency(maxOut);
    }
    F("PERCENT_FIRST")->SetAsFloat(R2(GetFirstPercent(price, sup, first, rp, reg, qint16(nds), qint16(ndsSup), live,
                                                      FIsWHSStorage, FFirstNacenType, FFirstPercentFormulaGNVLS)));
    F("PERCENT")->SetAsFloat(GetPercent(price.toDouble(), sup.toDouble(), -2));
    if (dnmr != 0)
        F("PRICE_DNMR")->SetAsCurrency(Currency::fromDouble(R4(price.toDouble() / dnmr)));
    // A rate of -100 marks goods without VAT: the price stands as it is (no division by zero).
    auto factor = [](int rate) { return rate == -100 ? 1.0 : 1 + rate / 100.0; };
    F("PRICE_OUT_WITHOUT_NDS")->SetAsCurrency(Currency::fromDouble(R4(priceOut.toDouble() / factor(ndsOut))));
    F("PRICE_FIRST_WITH_NDS")->SetAsCurrency(Currency::fromDouble(R4(first.toDouble() * factor(ndsSup))));
    F("PRICE_WITHOUT_NDS")->SetAsCurrency(Currency::fromDouble(R4(price.toDouble() / factor(nds))));
}

void OutInvoiceDocument::ShowSummary()
{
    TMyDBIniFile *ini = FDM->Ini();
    const FormatSettings &fs = GetFormatSettings();
    const bool four = ini->SummaNaklad4Decimals();
    const int roundDigits = four ? 3 : 2;
    const int showDigits = four ? std::max<int>(fs.CurrencyDecimals, 3) : fs.CurrencyDecimals;
    ThSummary.Clear();
    TRational places = MakeRational(0, 1), quantity = MakeRational(0, 1), marked = MakeRational(0, 1);
    Currency divTotal;
    qint64 marks = 0, markedRows = 0, rows = 0;
    if (TaThis.Active()) {
        try {
            ++CalcFieldsDisabled;
            struct Back
            {
                int &c;
                DataSet &ds;
                ~Back()
                {
                    --c;
                    ds.SetDisplayRecord(-1);
                }
            } back{CalcFieldsDisabled, TaThis};
            for (int i = 0; i < TaThis.DisplayRowCount(); ++i) {
                TaThis.SetDisplayRecord(i);
                auto F = [&](const char *n) { return fld(QLatin1String(n)); };
                auto rat = [&](const char *n, const char *d) {
                    const int dn = F(d)->AsInteger();
                    return MakeRational(F(n)->AsLargeInt(), dn <= 0 ? 1 : dn);
                };
                ThSummary.ClearTMP();
                const TRational q = rat("QUANTITY", "QUANTITY_DNMR");
                auto rate = [](int r) { return r == -100 ? 0 : r; };
                ThSummary.CurrQuantity = q;
                ThSummary.CurrNDSOut = rate(F("NDS")->AsInteger());
                ThSummary.CurrNDSSup = rate(F("NDS_SUP")->AsInteger());
                ThSummary.CurrPriceOut = F("PRICE")->AsCurrency();
                ThSummary.CurrPriceSup = F("PRICE_IN")->AsCurrency();
                ThSummary.Add();
                ++rows;
                places = places + RationalInit(F("QUANTITY_PLACES")->AsInteger());
                quantity = quantity + q;
                TRational div = rat("QUANTITY_DIV_INVOICE", "QUANTITY_DIV_INVOICE_DNMR");
                divTotal += Currency::fromDouble(R4(F("PRICE")->AsCurrency().toDouble() * RationalToFloat(div)));
                marks += F("MARKS_COUNT")->AsInteger();
                const qint64 goods = F("ID_GOODS")->AsLargeInt();
                bool isMarked = F("ISMARKING")->AsInteger() != 0
                                || (ini->MDLPIsMarkingIfHasMarks() && F("MARKS_COUNT_IN")->AsInteger() > 0);
                if (!isMarked && goods) {
                    if ((!ini->FilterNNEgais().isEmpty() && FDM->IDGOODSInFilterEGAIS(goods))
                        || (!ini->FilterNNEgaisBeer().isEmpty() && FDM->IDGOODSInFilterEGAISBEER(goods))
                        || (!ini->FilterNNTobacco().isEmpty() && FDM->IDGOODSInFilterTOBACCO(goods))
                        || (!ini->FilterNNMilk().isEmpty() && FDM->IDGOODSInFilterMilk(goods))
                        || (!ini->FilterNNWater().isEmpty() && FDM->IDGOODSInFilterWater(goods))
                        || (!ini->FilterNNMed().isEmpty() && FDM->IDGOODSInFilterMED(goods))
                        || (!ini->FilterNNBad().isEmpty() && !ini->FilterNNBadNeedIsMarking() && FDM->IDGOODSInFilterBAD(goods))
                        || (!ini->FilterNNMIZD().isEmpty() && !ini->FilterNNMIZDNeedIsMarking() && FDM->IDGOODSInFilterMIZD(goods))
                        || (!ini->FilterNNASEPT().isEmpty() && !ini->FilterNNASEPTNeedIsMarking()
                            && FDM->IDGOODSInFilterASEPT(goods)))
                        isMarked = true;
                }
                if (isMarked) {
                    marked = marked + q;
                    ++markedRows;
                }
            }
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Не могу рассчитать суммы!"));
        }
    }
    bool direct = false, reverse = false, unknown = false;
    if (CDSMarks.Active()) {
        for (CDSMarks.First(); !CDSMarks.Eof(); CDSMarks.Next()) {
            Field *st = CDSMarks.FieldByName(QStringLiteral("SENT_TYPE"));
            if (st->IsNull())
                unknown = true;
            else if (st->AsInteger() == 0)
                direct = true;
            else if (st->AsInteger() == 1)
                reverse = true;
        }
    }
    QStringList sent;
    if (direct)
        sent << QStringLiteral("Прямой");
    if (reverse)
        sent << QStringLiteral("Обратный");
    if (unknown)
        sent << QStringLiteral("Не указан");
    Totals = OutInvoiceTotals();
    Totals.LabSentTypeInvoice = sent.isEmpty() ? QStringLiteral("-") : sent.join(QLatin1Char(','));
    if (!TaThis.Active()) {
        Totals.LabCntMarking = Totals.LabCntMarks = Totals.LabCNTMarkingRows = QStringLiteral("0");
        return;
    }
    auto money = [&](Currency v) {
        QString s = CurrToStrF(Currency::fromDouble(zvRoundTo(v.toDouble(), -roundDigits)), showDigits, fs);
        return four ? trimSummaryDecimals(s, fs) : s;
    };
    const Currency out = ThSummary.GetSummaryOut();
    Totals.LabSumma = money(out);
    Totals.LabSummaIn = money(ThSummary.GetSummarySup());
    Totals.LabSumDivInvoice = money(divTotal);
    Totals.PanelDivInvoiceVisible = !divTotal.isZero();
    Totals.LabSummaTov = money(ThSummary.GetSummaryOutWoNDS());
    Totals.LabSummaTovIn = money(ThSummary.GetSummarySupWoNDS());
    Totals.LabSummaNDS = money(ThSummary.GetSummaryNDSOUT());
    const Currency margin = ThSummary.GetSummaryMargin();
    if (!margin.isZero()) {
        Totals.LabSummaNacen = FormatFloat(QStringLiteral(",0.00;;"), zvRoundTo(margin.toDouble(), -roundDigits), fs);
        if (ActiveInvoicePercent != 0)
            Totals.LabSummaNacenPerc = FormatFloat(QStringLiteral(",0.##"), ActiveInvoicePercent, fs) + QStringLiteral("%: ");
        const double base = out.toDouble() - margin.toDouble();
        if (base != 0)
            Totals.LabSummaNacenPerc += QStringLiteral(" =") + FormatFloat(QStringLiteral(",0.##"), margin.toDouble() * 100 / base, fs)
                                        + QStringLiteral("%");
    }
    Totals.LabSummaKol = RationalToString(quantity, true);
    Totals.LabSummaUpa = RationalToString(places, true);
    Totals.MarkedQuantity = RationalToFloat(marked, 6);
    Totals.LabCntMarking = FormatFloat(QStringLiteral("0.######"), Totals.MarkedQuantity, fs);
    Totals.Marks = marks;
    Totals.MarkedRows = markedRows;
    Totals.Rows = rows;
    Totals.LabCntMarks = QString::number(marks);
    Totals.LabCNTMarkingRows = QString::number(markedRows);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

bool OutInvoiceDocument::CloseInvoice(bool WithoutSave)
{
    if (TaThis.Active() && FDocIsChanged && !WithoutSave && !NoDialog) {
        const int answer = GetConfirm(kCloseQuestion, QStringLiteral("Отменить"));
        if (answer == 5)
            return false;
        if (answer == 1 && !(SaveInvoice && SaveInvoice()))
            return false;
    }
    TaThis.Close();
    FActiveID = 0;
    SetDocIsChanged(false);
    ShowSummary();
    return true;
}

bool OutInvoiceDocument::NewInvoice()
{
    if (!CloseInvoice(false))
        return false;
    if (!IDStorage)
        IDStorage = GetAppIniFile()->CurrentStorage();
    if (!IDStorage) {
        CreateHintW(kNoStorage);
        MSGResult = kNoStorage;
        return false;
    }
    TMyDBIniFile *ini = FDM->Ini();
    if (!IDDocReason && !ini->OutInvoicesNoDefaultDocReason())
        IDDocReason = localId(QStringLiteral("LastOsnov"));
    if (!ini->SkvozNakladNomerOsnov() && !IDDocReason) {
        CreateHintW(QStringLiteral("В программе установлена опция генерации номера накладной раздельно по основаниям\r"
                                   "В данном случае программа сгененировала код по основанию по умолчанию\r"
                                   "Если это основание не выбрано или оно не устраивает, то смените его \r"
                                   "и сгенерируйте номер заново"));
        IDDocReason = ini->DefaultOsnov(QStringLiteral("Default"), QString());
    }
    NumberDoc.clear();
    OpenInvoice(0, 0);
    return TaThis.Active();
}

bool OutInvoiceDocument::NewOpen()
{
    const qint64 org = IDOrg;
    const QString name = NameOrg;
    if (!NewInvoice())
        return false;
    FIsOpening = true;
    IDOrg = org;
    NameOrg = name;
    IDConsignee = 0;
    FIsOpening = false;
    if (IDOrg) {
        OnOrgChosen();
        FID_ACCOUNTS = asId(cachedValue(QStringLiteral("select id_account_default from orgs where id = :id"), {IDOrg}));
        CheckShetAccounts();
    }
    FDocIsChanged = false;
    SetDocIsChanged(false);
    return true;
}

void OutInvoiceDocument::CancelInvoice()
{
    if (!TaThis.Active()) {
        CreateHintW(QStringLiteral("Накладная не открыта"));
        return;
    }
    if (FActiveID == 0) {
        FDocIsChanged = false;
        NewInvoice();
    } else {
        OpenInvoice(FActiveID, 0);
    }
}

bool OutInvoiceDocument::FindInvoice(DateTime date, int number, qint64 storage, qint64 reason)
{
    if (date == 0 || number == 0 || storage == 0) {
        CreateHintE(QStringLiteral("Нельзя найти накладную без указания даты, номера, склада"));
        return false;
    }
    QString sql = QStringLiteral("select first 1 id from out_invoices where date_doc = :d and number_doc = :n and id_storage = :s");
    fb::VarArr p = {Variant::fromDateTime(date), number, storage};
    if (reason) {
        sql += QStringLiteral(" and id_doc_reasons = :r");
        p.push_back(reason);
    }
    const qint64 id = asId(uib::UIBQueryValueDB(sql, p, DB()));
    if (!id) {
        CreateHintW(QStringLiteral("Не найден документ с указанными датой,номером, складом")
                    + (reason ? QStringLiteral(", основанием") : QString()));
        return false;
    }
    if (!CloseInvoice(false))
        return false;
    OpenInvoice(id, 0);
    return TaThis.Active();
}

void OutInvoiceDocument::OpenInvoice(qint64 ID, qint64 IDRow)
{
    FIsOpening = true;
    FAutoShowSumma = false;
    struct Finally
    {
        OutInvoiceDocument *d;
        ~Finally()
        {
            d->FAutoShowSumma = true;
            d->FIsOpening = false;
        }
    } fin{this};
    try {
        CloseInvoice(true);
        TMyDBIniFile *ini = FDM->Ini();
        ActiveRounding = ini->DefaultInvoiceRound();
        ActiveRoundingUp = ini->DefaultInvoiceRoundUp();
        ActiveRoundingIsLiveneed = ini->DefaultInvoiceRoundIsLiveneed();
        ActiveRoundingUpIsLiveneed = ini->DefaultInvoiceRoundUpIsLiveneed();
        activepartialdiscount = ini->CheckPartialDiscount();
        ActiveInvoicePercent = 0;
        ActiveNacGroup = 0;
        NacAltGrChecked = NacFromFDSCChecked = false;
        LastProducer = LastSertif = LastAnalize = 0;
        AdvInfoValues.clear();
        if (ID != 0) {
            const auto head = cached(QStringLiteral("select number_doc, number_doc_ext, date_doc, time_doc, number_fact, "
                                                    "id_storage, id_doc_reasons, pay_deadline, id_orgs, name_org, "
                                                    "id_orgs_consignee, id_orgs_agent, date_shipping, info_org, info_storage, "
                                                    "info_reason, id_out_orgs_contracts, id_orgs_accounts, cash_serial_num, "
                                                    "cash_session, cash_number_doc, info_preq, id_db_users "
                                                    "from out_invoices where id = :ID"),
                                     {ID});
            if (head.empty())
                throw Exception(QStringLiteral("Не найдена накладная с ID=") + QString::number(ID));
            const auto &h = head[0];
            NumberDoc = h[0].isNullOrEmpty() || h[0].toInt() == 0 ? QString() : h[0].toString();
            NumberDocExt = asText(h[1]);
            DateDoc = asDate(h[2]);
            FActiveTimeDoc = asDate(h[3]);
            NumberFact = h[4].isNullOrEmpty() ? QString() : h[4].toString();
            IDStorage = asId(h[5]);
            IDDocReason = asId(h[6]);
            PayDeadline = asDate(h[7]);
            // The handlers of the reference fields run while the document has no ID yet.
            FActiveID = 0;
            IDOrg = asId(h[8]);
            IDConsignee = asId(h[10]);
            IDManager = asId(h[11]);
            NameOrg = IDOrg ? asText(cachedValue(QStringLiteral("select name from orgs where id = :id"), {IDOrg})) : asText(h[9]);
            DateShipping = asDate(h[12]);
            InfoOrg = asText(h[13]);
            InfoStorage = asText(h[14]);
            InfoReason = asText(h[15]);
            FID_CONTRACTS = asId(h[16]);
            FID_ACCOUNTS = asId(h[17]);
            FCashSerialNumber = asText(h[18]);
            FCashSession = asText(h[19]);
            FCashNumberDoc = h[20].isNullOrEmpty() ? 0 : h[20].toInt();
            InfoPreq = asText(h[21]);
            FActiveID_User = asId(h[22]);
            SrokDays = PayDeadline != 0 && DateDoc != 0 ? int(std::lround(PayDeadline - DateDoc)) : 0;
            const QString user = asText(cachedValue(QStringLiteral("select name from db_users where id = :id"), {FActiveID_User}));
            LabUserName = user.isEmpty() ? QStringLiteral("[") + QString::number(FActiveID_User) + QStringLiteral("]") : user;
            for (const auto &r : cached(QStringLiteral("select a.id_out_invoices_adv_names,a.fvalue from out_invoices_adv_values a "
                                                       "where a.id_out_invoices = :ID"),
                                        {ID})) {
                const qint64 advId = r[0].toInt64();
                bool put = true;
                try {
                    put = !PutAdvInfoValue || PutAdvInfoValue(advId, r[1]);
                } catch (const Exception &) {
                    put = false;
                }
                if (put)
                    AdvInfoValues[advId] = r[1];
                else
                    CreateHintE(QStringLiteral("Не могу проинициализировать дополнительную переменную :(") + QString::number(advId)
                                + QStringLiteral(",") + asText(r[1]) + QStringLiteral(")"));
            }
        } else {
            if (!IDStorage)
                IDStorage = GetAppIniFile()->CurrentStorage();
            if (!IDStorage)
                throw Exception(QStringLiteral("Нельзя выбрать накладную с неуказанным складом!"));
            DateDoc = Today();
            DateShipping = 0;
            FActiveTimeDoc = 0;
            if (!ini->DisableGensInDocs())
                NumberDoc = FDM->GetNewDocNumber(nullptr, dtOutInvoice, IDStorage, DateDoc, IDDocReason, QString(), true);
            FActiveID_User = CurrentUserID();
            LabUserName.clear();
            PayDeadline = 0;
            SrokDays = 0;
            NumberDocExt.clear();
            NumberFact.clear();
            InfoPreq.clear();
            InfoOrg.clear();
            InfoStorage.clear();
            InfoReason.clear();
            FID_CONTRACTS = 0;
            IDConsignee = 0;
            IDManager = localId(QStringLiteral("LastManager_") + QString::number(CurrentUserID()));
            FID_ACCOUNTS = IDOrg ? asId(cachedValue(QStringLiteral("select id_account_default from orgs where id = :id"), {IDOrg})) : 0;
            FCashSerialNumber.clear();
            FCashSession.clear();
            FCashNumberDoc = 0;
        }
        CheckShipping = DateShipping != 0;
        OnStorageChosen();
        SetOrgType();
        FActiveID = ID;
        CheckContracts();
        CheckShetAccounts();
        loadRows(ID);
        ReloadMarks();
        FAutoShowSumma = true;
        ShowSummary();
        TaThis.First();
        if (ID != 0 && IDRow != 0)
            TaThis.Locate(QStringLiteral("ID"), Variant(IDRow));
        FDocIsChanged = false;
        SetDocIsChanged(false);
    } catch (const Exception &e) {
        CreateHintE(e.message(), kOpenErrorHeader);
        MSGResult = e.message();
        FActiveID = 0;
        TaThis.Close();
        SetDocIsChanged(false);
    }
}

void OutInvoiceDocument::loadRows(qint64 ID)
{
    ++CalcFieldsDisabled;
    struct Back
    {
        OutInvoiceDocument *d;
        ~Back()
        {
            --d->CalcFieldsDisabled;
            if (d->TaThis.Active())
                d->TaThis.EnableControls();
        }
    } back{this};
    createRowsDataSet();
    TaThis.DisableControls();
    FQuantities.clear();
    if (ID == 0)
        return;
    auto rows = std::unique_ptr<fb::Statement>(uib::NewUIBQueryDB(nullptr, DB()));
    rows->SetSQL(QStringLiteral("select a.* from out_invoices_rows a where a.id_out_invoices = :ID order by a.id"));
    rows->SetParam(QStringLiteral("ID"), ID);
    rows->Execute();
    while (!rows->Eof()) {
        TaThis.Append();
        for (int i = 0; i < rows->FieldCount(); ++i) {
            const QString name = rows->Field(i).Alias;
            Field *f = TaThis.FindField(name);
            if (!f || f->Kind() == fkCalculated || f->DataType() == ftAutoInc)
                continue;
            const Variant v = rows->Value(i);
            f->SetValue(v.isNullOrEmpty() ? Variant::null() : f->Coerce(v));
        }
        auto F = [&](const char *n) { return fld(QLatin1String(n)); };
        F("QUANTITY_OLD")->SetValue(rows->Value(QStringLiteral("QUANTITY")));
        F("QUANTITY_OLD_DNMR")->SetValue(rows->Value(QStringLiteral("QUANTITY_DNMR")));
        F("SUMMARY")->SetValue(rows->Value(QStringLiteral("SUMMARY_PRICE")));
        TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        F("QUANTITY_STRING")->SetAsString(RationalToString(q, true));
        SetRecord();
        SetRecordSummary();
        TaThis.Post();
        rows->Next();
    }
    rows->Close();
}

void OutInvoiceDocument::ReloadMarks()
{
    if (!TaThis.Active())
        return;
    CDSMarks.DisableControls();
    CDSMarks.EmptyDataSet();
    CDSMarksDel.EmptyDataSet();
    if (FActiveID) {
        std::map<qint64, qint64> primaryOf;
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next())
            primaryOf[fld(QStringLiteral("ID"))->AsLargeInt()] = fld(QStringLiteral("IDPRIMARY"))->AsLargeInt();
        std::map<qint64, int> counts;
        for (const auto &m : cached(QStringLiteral("select m.id, m.id_out_invoices_rows, m.barcode, m.boxnumber, m.sgtin, m.sent_type "
                                                   "from out_invoices_marks m join out_invoices_rows r on r.id = m.id_out_invoices_rows "
                                                   "where r.id_out_invoices = :id order by m.id"),
                                    {FActiveID})) {
            const qint64 row = m[1].toInt64();
            CDSMarks.Append();
            CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(primaryOf[row]);
            CDSMarks.FieldByName(QStringLiteral("ID"))->SetValue(m[0]);
            CDSMarks.FieldByName(QStringLiteral("ID_INVOICES_ROWS"))->SetValue(m[1]);
            CDSMarks.FieldByName(QStringLiteral("BARCODE"))->SetValue(m[2]);
            CDSMarks.FieldByName(QStringLiteral("BOXNUMBER"))->SetValue(m[3]);
            CDSMarks.FieldByName(QStringLiteral("SGTIN"))->SetValue(m[4]);
            CDSMarks.FieldByName(QStringLiteral("SENT_TYPE"))->SetValue(m[5]);
            CDSMarks.Post();
            ++counts[row];
        }
        const bool opening = FIsOpening;
        FIsOpening = true;
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
            const int c = counts[fld(QStringLiteral("ID"))->AsLargeInt()];
            if (c != fld(QStringLiteral("MARKS_COUNT"))->AsInteger()) {
                TaThis.Edit();
                fld(QStringLiteral("MARKS_COUNT"))->SetAsInteger(c);
                TaThis.Post();
            }
        }
        FIsOpening = opening;
    }
    CDSMarks.EnableControls();
}

OutInvoiceCaptionState OutInvoiceDocument::SetCaption()
{
    OutInvoiceCaptionState s;
    s.DocumentOpen = TaThis.Active();
    s.Caption = QStringLiteral("Расходная накладная: ");
    if (s.DocumentOpen) {
        const bool header = policy(QLatin1String(kRightHeader));
        s.GridEnabled = true;
        s.BodyEnabled = policy(QLatin1String(kRightBody));
        s.GridReadOnly = !s.BodyEnabled;
        s.StorageEnabled = false;
        s.OrgReasonEnabled = FActiveID == 0 || header;
        s.DateNumberEnabled = header;
        s.HeaderEnabled = header;
        s.CheckShippingEnabled = true;
        s.SaveEnabled = policy(QLatin1String(kRightEdit));
        s.DocButtonsEnabled = true;
        FormatSettings slash = GetFormatSettings();
        slash.DateSeparator = QLatin1Char('/');
        s.Caption += QStringLiteral(" от ") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), DateDoc, slash) + QStringLiteral(" № ")
                     + NumberDoc.trimmed() + QStringLiteral(" Склад: ") + QString::number(IDStorage);
    } else {
        s.StorageEnabled = !GetAppIniFile()->UseOnlyCurrentStorage();
        s.DateNumberEnabled = true;
        NumberDocExt.clear();
        NumberFact.clear();
        InfoPreq.clear();
        ContractText.clear();
        AccountText.clear();
        IDManager = IDConsignee = 0;
        PayDeadline = 0;
        InfoReason.clear();
        AdvInfoValues.clear();
        Totals = OutInvoiceTotals();
    }
    CheckWaybillInfo(s.LabWaybillInfoNum, s.LabWayBillInfoDT);
    return s;
}

void OutInvoiceDocument::CheckWaybillInfo(QString &Num, QString &DT)
{
    Num = DT = QStringLiteral("-");
    if (!TaThis.Active() || !FActiveID)
        return;
    try {
        const auto r = cached(QStringLiteral("select a.id,a.date_doc,a.number_doc,a.comments from waybills a join waybill_rows b "
                                             "on b.id_waybills = a.id where b.id_out_invoices = :ID"),
                              {FActiveID});
        if (!r.empty()) {
            Num = asText(r[0][2]);
            DT = r[0][1].isNullOrEmpty() ? QString() : DateToStr(r[0][1].toDateTime());
        }
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Не могу обновить информацию о путевых листах в шапке накладной:\rОшибка: ") + e.message());
    }
}

// ---------------------------------------------------------------------------------------------
// Header rules

int OutInvoiceDocument::DocReasonType() const
{
    if (!IDDocReason)
        return 0;
    const Variant v = uib::UIBQueryValueDB(QStringLiteral("select invoice_type from doc_reasons where id = :id"), {IDDocReason}, DB());
    return v.isNullOrEmpty() ? 0 : v.toInt();
}

void OutInvoiceDocument::SetOrgType()
{
    switch (DocReasonType()) {
    case 1:
        OrgFilterName = QStringLiteral("FilterIsStorage");
        break;
    case 2:
        OrgFilterName = QStringLiteral("FilterIsOutOrgs");
        break;
    default:
        // A sale lists buyers and own storages.
        OrgFilterName = QStringLiteral("FilterIsOutOrgsOrStorage");
        break;
    }
}

void OutInvoiceDocument::OnDocReasonChanged()
{
    SetOrgType();
    SetInvoiceChanged();
}

void OutInvoiceDocument::OnStorageChosen()
{
    FIsWHSStorage = 0;
    FFirstNacenType = 0;
    FFirstPercentFormulaGNVLS = 0;
    if (!IDStorage)
        return;
    FIsWHSStorage = qint16(asId(cachedValue(QStringLiteral("select coalesce(is_wholesale, 0) from orgs where id = :id"), {IDStorage})));
    FFirstNacenType = FDM->GetFirstNacenTypeFromOrg(IDStorage);
    FFirstPercentFormulaGNVLS = FDM->GetFirstPercentFormulaGNVLSFromOrg(IDStorage);
}

bool OutInvoiceDocument::IsSummer(DateTime today) const
{
    TMyDBIniFile *ini = FDM->Ini();
    const int wd = ini->WinterBeginDay(), wm = ini->WinterBeginMonth();
    const int sd = ini->SummerBeginDay(), sm = ini->SummerBeginMonth();
    if (wd == 0 || wm == 0)
        return true;
    if (sd == 0 || sm == 0)
        return false;
    int y = 0, m = 0, d = 0;
    dt::DecodeDate(today, y, m, d);
    auto before = [](int m1, int d1, int m2, int d2) { return m1 < m2 || (m1 == m2 && d1 < d2); };
    return !before(m, d, sm, sd) && before(m, d, wm, wd);
}

void OutInvoiceDocument::OnOrgChosen()
{
    if (FActiveID == 0 && IDOrg) {
        TMyDBIniFile *ini = FDM->Ini();
        if (ini->CheckOutOrgAdv())
            InfoOrg = FDM->GetOrgAdvVal(IDOrg, QStringLiteral("dogovor"), QString());
        qint64 m = IDConsignee ? asId(cachedValue(QStringLiteral("select id_manager from orgs where id = :id"), {IDConsignee})) : 0;
        if (!m)
            m = asId(cachedValue(QStringLiteral("select id_manager from orgs where id = :id"), {IDOrg}));
        if (m)
            IDManager = m;
        const qint64 s = asId(cachedValue(QStringLiteral("select pay_period_s from orgs where id =:id"), {IDOrg}));
        const qint64 w = asId(cachedValue(QStringLiteral("select pay_period_w from orgs where id =:id"), {IDOrg}));
        if (s != 0 || w != 0)
            SetSrokDays(int(IsSummer(Today()) ? s : w));
    }
    if (IDOrg && !FDM->GetOrgAdvVal(IDOrg, QStringLiteral("FilterShippingBlocked"), QString()).isEmpty())
        CreateHintW(kShippingBlocked);
    EditOrgChange();
}

void OutInvoiceDocument::EditOrgChange()
{
    const qint64 t = IDOrg ? asId(cachedValue(QStringLiteral("select mdlp_sent_type from orgs where id = :id"), {IDOrg})) : 0;
    LabSentTypeORG = t == 0 ? QStringLiteral("Прямой") : t == 1 ? QStringLiteral("Обратный") : QStringLiteral("-");
    SetInvoiceChanged();
    ConsigneeFilterLine2 = CheckAutoParent && IDOrg ? QString::number(IDOrg) : QString();
}

void OutInvoiceDocument::OnConsigneeChosen()
{
    const qint64 m = IDConsignee ? asId(cachedValue(QStringLiteral("select id_manager from orgs where id = :id"), {IDConsignee})) : 0;
    if (m) {
        IDManager = m;
        OnManagerChosen();
        return;
    }
    if (TaThis.Active() && !FIsOpening) {
        SetDocIsChanged(true);
        if (FAutoShowSumma)
            ShowSummary();
    }
}

void OutInvoiceDocument::OnManagerChosen()
{
    if (TaThis.Active() && !FIsOpening) {
        SetDocIsChanged(true);
        if (FAutoShowSumma)
            ShowSummary();
    }
}

void OutInvoiceDocument::SetSrokDays(int days)
{
    SrokDays = days;
    const DateTime base = DateDoc != 0 ? DateDoc : Today();
    PayDeadline = days ? base + days : 0;
    SetInvoiceChanged();
}

void OutInvoiceDocument::SetPayDeadline(DateTime d)
{
    PayDeadline = d;
    const DateTime base = DateDoc != 0 ? DateDoc : Today();
    SrokDays = d != 0 ? int(std::lround(d - base)) : 0;
    SetInvoiceChanged();
}

void OutInvoiceDocument::SetInvoiceDateShipping(DateTime value)
{
    DateShipping = value;
    CheckShipping = value != 0;
    SetInvoiceChanged();
    if (FAutoShowSumma && TaThis.Active())
        ShowSummary();
}

void OutInvoiceDocument::CheckContracts()
{
    ContractText.clear();
    if (!FID_CONTRACTS)
        return;
    const auto r = cached(QStringLiteral("select a.number_doc, a.comments, a.date_doc, a.id_orgs_accounts from out_orgs_contracts a\n"
                                         "where id = :id"),
                          {FID_CONTRACTS});
    if (r.empty())
        return;
    ContractText = asText(r[0][0]);
    const QString comments = asText(r[0][1]);
    if (!comments.isEmpty())
        ContractText += QStringLiteral(" (") + comments + QStringLiteral(")");
    ContractText += QStringLiteral(" от ") + (r[0][2].isNullOrEmpty() ? QString() : DateToStr(r[0][2].toDateTime()));
    SetDocIsChanged(true);
    const qint64 account = asId(r[0][3]);
    if (account && !FID_ACCOUNTS) {
        FID_ACCOUNTS = account;
        CheckShetAccounts();
    }
}

void OutInvoiceDocument::CheckShetAccounts()
{
    const QString comments = FID_ACCOUNTS ? asText(cachedValue(QStringLiteral("select comments from orgs_accounts where id = :id"), {FID_ACCOUNTS})) : QString();
    const QString account = FID_ACCOUNTS ? asText(cachedValue(QStringLiteral("select account from orgs_accounts where id = :id"), {FID_ACCOUNTS})) : QString();
    AccountText = (comments.isEmpty() ? QString() : comments + QStringLiteral(" : ")) + account;
    SetDocIsChanged(true);
}

bool OutInvoiceDocument::EditContractsButtonClick(const std::function<qint64(qint64, qint64)> &pick)
{
    if (!IDOrg) {
        CreateHintW(kNoOrg);
        return false;
    }
    FID_CONTRACTS = pick(FID_CONTRACTS, IDOrg);
    CheckContracts();
    return true;
}

bool OutInvoiceDocument::EditOrgsAccountsButtonClick(const std::function<qint64(qint64, qint64)> &pick)
{
    if (!IDOrg) {
        CreateHintW(kNoOrg);
        return false;
    }
    FID_ACCOUNTS = pick(FID_ACCOUNTS, IDOrg);
    CheckShetAccounts();
    return true;
}

bool OutInvoiceDocument::CheckInfoPreq(const QString &lotInfoPreq, const QString &comment, bool showWarnings)
{
    TMyDBIniFile *ini = FDM->Ini();
    const QString header = InfoPreq.trimmed();
    auto refuse = [&](const QString &text) {
        if (showWarnings)
            CreateHintW(text + comment);
        return false;
    };
    if (ini->BlockInfoPreqFromNotInfoPreqIn() && !header.isEmpty() && lotInfoPreq.isEmpty())
        return refuse(QStringLiteral("Нельзя выбирать товар без метки \"Заявка\" в накладную с меткой \"Заявка\": "));
    if (ini->BlockDifferentInfoPreq() && !header.isEmpty() && !lotInfoPreq.isEmpty() && header != lotInfoPreq)
        return refuse(QStringLiteral("Нельзя в накладную с меткой \"Заявка\" выбирать товар с отличающейся пометкой \"Заявка\" : "));
    if (ini->BlockNotInfoPreqFromInfoPreqIn() && header.isEmpty() && !lotInfoPreq.isEmpty())
        return refuse(QStringLiteral("Нельзя выбирать товар с меткой \"Заявка\" в обычную накладную: "));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Database helpers

bool OutInvoiceDocument::HasMarks(qint64 rowId) { return FDM->HasMarks(rowId) != 0; }

bool OutInvoiceDocument::MDLPDocReasonOutIsDisabled(qint64 reasonId)
{
    const Variant v = cachedValue(QStringLiteral("select mdlp_out_disabled from doc_reasons where id = :id"), {reasonId});
    return !v.isNullOrEmpty() && v.toInt() == 1;
}

bool OutInvoiceDocument::MDLPDocReasonOutIsDisabled(const QString &code)
{
    const Variant v = cachedValue(QStringLiteral("select first 1 mdlp_out_disabled from doc_reasons where code = :code"), {code});
    return !v.isNullOrEmpty() && v.toInt() == 1;
}
