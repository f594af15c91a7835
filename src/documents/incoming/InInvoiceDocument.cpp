#include "InInvoiceDocument.h"

#include "DM.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "InInvoiceSaver.h"
#include "Identifiers.h"
#include "MDLPMarkCodes.h"
#include "AppIniFile.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "PreparedSQL.h"
#include "PriceDivision.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QRegularExpression>
#include <climits>
#include <cmath>

namespace {

const QString kLockQueryBal = QStringLiteral(
    "select a.balance,a.balance_dnmr,b.balance as balance1,b.balance_dnmr as balance_dnmr1,c.balance as balance2,c.balance_dnmr as balance_dnmr2\n"
    "from db_vars \n"
    "left join  get_balances1(:id_goods) a on 1=1\n"
    "left join  get_balances1(:id_goods,:id_storage) b on 1=1\n"
    "left join get_balances(:id) c on 1=1");

const QString kOpenErrorHeader = QStringLiteral("Возникла ошибка при открытии накладной!");
const QString kCloseQuestion = QStringLiteral("Сохранить изменения в накладной?");

const char *const kRightBody = "OPER:IN_INVOICES:EDIT:BODY";
const char *const kRightHeader = "OPER:IN_INVOICES:EDIT:HEADER";
const char *const kRightEdit = "OPER:IN_INVOICES:EDIT";

// One field of the rows dataset.
struct RowField
{
    const char *Name;
    DataType Type;
    int Size;
    bool Calculated;
};

// Every field of TaThis with the sizes the grid and the save expect.
const RowField kRowFields[] = {
    {"ID", ftLargeint, 0, false}, {"IDPRIMARY", ftAutoInc, 0, false}, {"RecNom", ftInteger, 0, true},
    {"ID_GOODS", ftLargeint, 0, false}, {"CODE_GOODS", ftString, 10, false}, {"NAME", ftString, 300, false},
    {"UNITS", ftString, 50, false}, {"ARTICLE_GOODS", ftString, 50, false}, {"MNN", ftString, 300, false},
    {"GOODS_DNMR", ftInteger, 0, false}, {"ID_CARDS", ftLargeint, 0, false}, {"SERIA", ftString, 100, false},
    {"BarCode", ftString, 100, false}, {"GTIN", ftString, 50, false}, {"ARTICLE_CARD", ftString, 50, false},
    {"BOX", ftString, 10, false}, {"SHELF_LIFE", ftDate, 0, false}, {"SHELF_LIFE_CERTIFICATE", ftDate, 0, false},
    {"DATE_CERTIFICATE", ftDate, 0, false}, {"DATE_ANALIZE", ftDate, 0, false}, {"DATE_PASSPORT", ftDate, 0, false},
    {"date_producer_out", ftDate, 0, false}, {"CERTIFICATE", ftString, 100, false}, {"ANALIZE", ftString, 100, false},
    {"PASSPORT", ftString, 15, false}, {"CUSTOMS_DECLARATION", ftString, 100, false},
    {"REG_NUMBER", ftString, 100, false}, {"GOST", ftString, 1, false}, {"GRADE", ftSmallint, 0, false},
    {"ID_PRODUCERS", ftLargeint, 0, false}, {"NAME_PRODUCERS", ftString, 100, false},
    {"ID_CERTIFIERS", ftLargeint, 0, false}, {"NAME_CERTIFIERS", ftString, 200, false},
    {"ID_CERTIFIERS_ANALIZE", ftLargeint, 0, false}, {"NAME_CERTIFIERS_ANALIZE", ftString, 300, false},
    {"ID_COUNTRIES", ftLargeint, 0, false}, {"CODE_COUNTRIES", ftString, 10, false},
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
    {"NAME_ORGS_SUP", ftString, 100, false}, {"ID_DOC_REASONS_SUP", ftLargeint, 0, false},
    {"CODE_DOC_REASONS_SUP", ftString, 30, false}, {"NAME_DOC_REASONS_SUP", ftString, 300, false},
    {"QUANTITY_SUP_STRING", ftString, 100, false}, {"QUANTITY_SUP", ftLargeint, 0, false},
    {"QUANTITY_SUP_DNMR", ftInteger, 0, false}, {"QUANTITY_RS_STRING", ftString, 100, false},
    {"QUANTITY_RS", ftLargeint, 0, false}, {"QUANTITY_RS_DNMR", ftInteger, 0, false},
    {"QUANTITY_PREQ_STRING", ftString, 50, false}, {"QUANTITY_PREQ", ftLargeint, 0, false},
    {"QUANTITY_PREQ_DNMR", ftInteger, 0, false}, {"ID_PARENT_PREQ", ftLargeint, 0, false},
    {"ID_PREQ_ROW", ftLargeint, 0, false}, {"QUANTITY_DIV_INVOICE_STRING", ftString, 50, false},
    {"QUANTITY_DIV_INVOICE", ftLargeint, 0, false}, {"QUANTITY_DIV_INVOICE_DNMR", ftInteger, 0, false},
    {"ID_BS", ftLargeint, 0, false}, {"type_bs", ftSmallint, 0, false}, {"SERIA_BS", ftString, 100, false},
    {"NAME_BSL", ftString, 100, false}, {"DESCR_BS", ftString, 300, false}, {"TYPENAME_BS", ftString, 300, false},
    {"PARAM_BS", ftString, 250, false}, {"DATE_DOC_BSL", ftDate, 0, false}, {"NAME_BS", ftString, 250, false},
    {"NAME_PRODUCERS_BS", ftString, 300, false}, {"FSID_DOC_DETAIL", ftLargeint, 0, false},
    {"FSID_DOC", ftLargeint, 0, false}, {"FSNUMBER_DOC", ftInteger, 0, false}, {"FSDATE_DOC", ftDate, 0, false},
    {"ID_RP", ftLargeint, 0, false}, {"ID_RP_ROWS", ftLargeint, 0, false}, {"DESCR_RP", ftString, 100, false},
    {"DATE_REGISTRY_RP", ftDate, 0, false}, {"SHELF_LIFE_RP", ftDate, 0, false},
    {"ISRECEPTED", ftSmallint, 0, false}, {"ISLIVENEED", ftSmallint, 0, false}, {"ISPRIL", ftSmallint, 0, false},
    {"ISPROTOCOL", ftSmallint, 0, false}, {"ISNARCOTIC", ftSmallint, 0, false}, {"ISPRECURSOR", ftSmallint, 0, false},
    {"ISNEEDRECEPT", ftSmallint, 0, false}, {"ISREQUIRED", ftSmallint, 0, false},
    {"ISFLOATBARCODE", ftSmallint, 0, false}, {"IS_PARTIAL_DISCOUNT", ftSmallint, 0, false},
    {"ID_SOURCE_OF_FINANCE", ftLargeint, 0, false}, {"NAME_SOURCE_OF_FINANCE", ftString, 100, false},
    {"ABC", ftString, 5, false}, {"ABC_STORAGE", ftString, 5, false}, {"ACTION_LAB", ftString, 10, false},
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

double R4(double v) { return zvRoundTo(v, -4); }
double R2(double v) { return zvRoundTo(v, -2); }
Variant idOrNull(qint64 id) { return id ? Variant(id) : Variant::null(); }
Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
Variant dateOrNull(DateTime d) { return d != 0 ? Variant::fromDateTime(d) : Variant::null(); }
qint64 asId(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }
DateTime asDate(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toDateTime(); }
QString asText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

// The whole number of packages of capacity cap in q (q as a double, truncated).
// Trailing zeros after the decimal separator dropped while more decimals than the currency's remain.
QString trimSummaryDecimals(QString s, const FormatSettings &fs)
{
    const int sep = s.lastIndexOf(fs.DecimalSeparator);
    if (sep < 0)
        return s;
    int end = sep + 1;
    while (end < s.size() && s[end].isDigit())
        ++end;
    while (end - sep - 1 > fs.CurrencyDecimals && s[end - 1] == QLatin1Char('0')) {
        s.remove(end - 1, 1);
        --end;
    }
    return s;
}

qint64 packagesOf(TRational q, int cap)
{
    if (cap <= 0)
        return 0;
    const double d = q.Denominator > 1 ? double(q.Numerator) / double(q.Denominator) : double(q.Numerator);
    return qint64(std::trunc(d / double(cap)));
}

// Every row of a select on db, each as its column values.
std::vector<std::vector<Variant>> rowsOf(fb::Database *db, const QString &sql, const fb::VarArr &params)
{
    std::unique_ptr<fb::Statement> q(uib::NewUIBQueryDB(nullptr, db));
    q->SetSQL(sql);
    uib::SetUIBParamValues(*q, params);
    q->Execute();
    std::vector<std::vector<Variant>> rows;
    while (!q->Eof()) {
        rows.push_back(q->Row());
        q->Next();
    }
    q->Close(fb::EndAction::Rollback);
    return rows;
}

} // namespace

InInvoiceDocument::InInvoiceDocument(TDM *dm, QObject *parent)
    : QObject(parent), ThSummary(nullptr, QStringLiteral("Приходная накладная")), FDM(dm)
{
    CheckPolicy = [](const QString &key) { return UserProgram()->CheckPolicy(key); };
    Today = [] { return std::floor(dt::Now()); };
    IsAdmin = [] { return UserProgram()->IsAdmin(); };
    FPrepared = std::make_unique<uib::TUIBPreparedQ>(nullptr, DB());
    TaThis.Name = QStringLiteral("TaThis");
    for (const auto &c : rowsOf(DB(), QStringLiteral("select id from goods_groups_cat order by id"), {}))
        GoodsGroupCategories << c[0].toInt64();
    TaThisDEL.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
    TaThisDEL.GetFieldDefs().Add(QStringLiteral("ID_CARDS"), ftLargeint);
    TaThisDEL.SetLogChanges(false);
    auto &m = CDSMarks.GetFieldDefs();
    m.Add(QStringLiteral("IDPRIMARY"), ftLargeint);
    m.Add(QStringLiteral("ID"), ftLargeint);
    m.Add(QStringLiteral("ID_INVOICES_ROWS"), ftLargeint);
    m.Add(QStringLiteral("BARCODE"), ftString, 200);
    m.Add(QStringLiteral("BOXNUMBER"), ftString, 100);
    m.Add(QStringLiteral("SGTIN"), ftString, 50);
    m.Add(QStringLiteral("SENT_TYPE"), ftSmallint);
    m.Add(QStringLiteral("ID_MARKS_BUFFER"), ftLargeint);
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

InInvoiceDocument::~InInvoiceDocument()
{
    try {
        UnlockImportInvoice();
    } catch (...) {
    }
}

fb::Database *InInvoiceDocument::DB() const { return FDM->GetDB(); }

Field *InInvoiceDocument::fld(const QString &name) const
{
    auto it = FFieldCache.constFind(name);
    if (it != FFieldCache.constEnd())
        return *it;
    Field *f = TaThis.FieldByName(name);
    FFieldCache.insert(name, f);
    return f;
}

std::vector<std::vector<Variant>> InInvoiceDocument::cached(const QString &sql, const fb::VarArr &params)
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

Variant InInvoiceDocument::cachedValue(const QString &sql, const fb::VarArr &params)
{
    const auto rows = cached(sql, params);
    return rows.empty() || rows[0].empty() ? Variant::null() : rows[0][0];
}

bool InInvoiceDocument::policy(const QString &key) const { return !CheckPolicy || CheckPolicy(key); }

// ---------------------------------------------------------------------------------------------
// Properties

void InInvoiceDocument::SetActiveID(qint64 value)
{
    if (!CloseInvoice(false))
        return;
    if (value != 0 && !TaThis.Active())
        OpenInvoice(value, 0);
}

void InInvoiceDocument::SetDocIsChanged(bool value)
{
    FDocIsChanged = value;
    if (OnChanged)
        OnChanged();
}

void InInvoiceDocument::SetAutoShowSumma(bool value)
{
    FAutoShowSumma = value;
    if (value && TaThis.Active())
        ShowSummary();
}

int InInvoiceDocument::GetNumberDoc() const
{
    bool ok = false;
    const int n = NumberDoc.trimmed().toInt(&ok);
    return ok ? n : 0;
}

void InInvoiceDocument::SetIDDocReason(qint64 value)
{
    IDDocReason = value;
    ApplyNotShippedRule();
    SetRecordF(true);
}

void InInvoiceDocument::DateDocChanged(DateTime value)
{
    const DateTime oldBase = DateDoc != 0 ? DateDoc : Today();
    const DateTime newBase = value != 0 ? value : Today();
    DateDoc = value;
    if (PayDeadline != 0)
        PayDeadline = newBase + std::round(PayDeadline - oldBase);
    if (DateShipping != 0 && value != 0)
        DateShipping = value;
    SetRecordF(true);
    if (IsOpened())
        SetDocIsChanged(true);
}

void InInvoiceDocument::NumberDocChanged(const QString &value)
{
    NumberDoc = value;
    SetRecordF(true);
    if (IsOpened())
        SetDocIsChanged(true);
}

bool InInvoiceDocument::FoundSeria(qint64 &ID, qint64 &IDRow) const
{
    if (!TaThis.Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта"));
        return false;
    }
    IDRow = TaThis.RecordCount() ? fld(QStringLiteral("FSID_DOC_DETAIL"))->AsLargeInt() : 0;
    if (!IDRow) {
        CreateHintW(QStringLiteral("Нет серии-клона, куда требовалось бы перейти"));
        return false;
    }
    ID = fld(QStringLiteral("FSID_DOC"))->AsLargeInt();
    return true;
}

void InInvoiceDocument::SetInvoiceDateShipping(DateTime value)
{
    if (DateShipping != value)
        DateShipping = value;
    CheckShipping = value != 0;
    SetDocIsChanged(true);
}

void InInvoiceDocument::StorageChanged()
{
    FIsWHSStorage = 0;
    fFirstNacenType = 0;
    fFirstPercentFormulaGNVLS = 0;
    if (!IDStorage)
        return;
    FIsWHSStorage = qint16(uib::UIBQueryValueDB(QStringLiteral("select coalesce(is_wholesale, 0) from orgs where id = :id"),
                                                {IDStorage}, DB())
                               .toInt());
    fFirstNacenType = FDM->GetFirstNacenTypeFromOrg(IDStorage);
    fFirstPercentFormulaGNVLS = FDM->GetFirstPercentFormulaGNVLSFromOrg(IDStorage);
}

// ---------------------------------------------------------------------------------------------
// Questions

bool InInvoiceDocument::ask(const QString &text, const QString &third, int &answer)
{
    if (NoDialog) {
        MSGResult = text;
        answer = 2;
        return false;
    }
    answer = GetConfirm(text, third);
    return answer == 1;
}

// ---------------------------------------------------------------------------------------------
// The rows dataset

void InInvoiceDocument::createRowsDataSet()
{
    TaThis.Close();
    FFieldCache.clear();
    FLotColumns.clear();
    FGoodsColumns.clear();
    TaThis.ClearFields();
    TaThis.GetFieldDefs().Clear();
    for (const RowField &f : kRowFields) {
        Field *fld = TaThis.CreateField(QString::fromLatin1(f.Name), f.Type, f.Size,
                                        f.Calculated ? fkCalculated : fkData);
        if (f.Type == ftCurrency)
            fld->Currency = true;
    }
    for (qint64 cat : GoodsGroupCategories)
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
}

void InInvoiceDocument::bindHandlers()
{
    for (Field *f : TaThis.FieldList()) {
        const QString name = f->FieldName();
        const bool marks = kChangeFields.contains(name, Qt::CaseInsensitive);
        std::function<void(Field &)> handler;
        if (kQuantityFields.contains(name, Qt::CaseInsensitive))
            handler = [this](Field &s) { TaThisQUANTITYChange(s); };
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
        if (!marks && !handler)
            continue;
        f->OnChange = [this, marks, handler](Field &s) {
            if (marks)
                markChanged();
            if (handler)
                handler(s);
        };
    }
    TaThis.OnCalcFields = [this](DataSet &ds) { TaThisCalcFields(ds); };
    TaThis.BeforeEdit = [this](DataSet &ds) {
        FEditOldQuantity = MakeRational(fld(QStringLiteral("QUANTITY"))->AsLargeInt(),
                                        fld(QStringLiteral("QUANTITY_DNMR"))->AsInteger());
    };
    TaThis.BeforePost = [this](DataSet &ds) { TaThisBeforePost(ds); };
    TaThis.AfterPost = [this](DataSet &ds) { TaThisAfterPost(ds); };
    TaThis.BeforeDelete = [this](DataSet &ds) { TaThisBeforeDelete(ds); };
    TaThis.AfterDelete = [this](DataSet &ds) { TaThisAfterDelete(ds); };
}

void InInvoiceDocument::markChanged()
{
    if (!FDocIsChanged && !TaThis.ControlsDisabled() && !FSuppressChangeMark)
        SetDocIsChanged(true);
}

TRational InInvoiceDocument::fieldRational(const QString &num, const QString &dnmr) const
{
    const qint64 n = fld(num)->AsLargeInt();
    const int d = fld(dnmr)->AsInteger();
    return MakeRational(n, d <= 0 ? 1 : d);
}

void InInvoiceDocument::setRational(const QString &stem, TRational v)
{
    fld(stem)->SetAsLargeInt(v.Numerator);
    fld(stem + QStringLiteral("_DNMR"))->SetAsInteger(v.Denominator <= 0 ? 1 : v.Denominator);
    fld(stem + QStringLiteral("_STRING"))->SetAsString(RationalToString(v, true));
}

void InInvoiceDocument::ensureEdit()
{
    if (TaThis.State() != dsEdit && TaThis.State() != dsInsert)
        TaThis.Edit();
}

// ---------------------------------------------------------------------------------------------
// Row handlers

void InInvoiceDocument::TaThisQUANTITYChange(Field &Sender)
{
    if (FDisableQuantityOnChange > 0)
        return;
    bool rowSums = false, totals = false;
    {
        ++FDisableQuantityOnChange;
        struct Release
        {
            int &c;
            ~Release() { --c; }
        } release{FDisableQuantityOnChange};

        const QString name = Sender.FieldName().toUpper();
        const bool fromQuantity = name == QLatin1String("QUANTITY") || name == QLatin1String("QUANTITY_DNMR")
                                  || name == QLatin1String("QUANTITY_STRING");
        const bool fromScattered = name.startsWith(QLatin1String("QUANTITY_SCATTERED"));
        const bool fromCap = name == QLatin1String("PLACE_CAP");
        auto textToPair = [&](const QString &stem) {
            const QString text = fld(stem + QStringLiteral("_STRING"))->AsString();
            TRational q = ParseStringToRational(text);
            if (q.Denominator == 0 && !text.trimmed().isEmpty())
                throw EConvertError(QStringLiteral("'") + text + QStringLiteral("' is not a valid quantity"));
            fld(stem)->SetAsLargeInt(q.Numerator);
            fld(stem + QStringLiteral("_DNMR"))->SetAsInteger(q.Denominator <= 0 ? 1 : q.Denominator);
        };
        auto pairToText = [&](const QString &stem) {
            TRational q = fieldRational(stem, stem + QStringLiteral("_DNMR"));
            fld(stem + QStringLiteral("_STRING"))->SetAsString(RationalToString(q, true));
        };
        // 2. text and number in step
        for (const QString &stem : {QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_SCATTERED"),
                                   QStringLiteral("QUANTITY_DIV_INVOICE")}) {
            if (name == stem + QStringLiteral("_STRING"))
                textToPair(stem);
            else if (name == stem || name == stem + QStringLiteral("_DNMR"))
                pairToText(stem);
            else
                continue;
            if (stem == QLatin1String("QUANTITY"))
                rowSums = true;
            else if (stem == QLatin1String("QUANTITY_DIV_INVOICE"))
                totals = FAutoShowSumma;
        }
        auto placesTotal = [&]() {
            const qint64 places = fld(QStringLiteral("QUANTITY_PLACES"))->AsInteger();
            const qint64 cap = fld(QStringLiteral("PLACE_CAP"))->AsInteger();
            const qint64 product = places * cap;
            if (product > INT_MAX || product < INT_MIN)
                throw EIntOverflow(QStringLiteral("Integer overflow"));
            return fieldRational(QStringLiteral("QUANTITY_SCATTERED"), QStringLiteral("QUANTITY_SCATTERED_DNMR"))
                   + RationalInit(product);
        };
        const int cap = fld(QStringLiteral("PLACE_CAP"))->AsInteger();
        TRational q = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
        // 3. duplicate lot
        bool duplicate = false;
        if (!TaThis.ControlsDisabled() && q.Numerator != 0
            && fld(QStringLiteral("ID_CARDS"))->AsLargeInt() != 0
            && fld(QStringLiteral("ID_GOODS"))->AsLargeInt() != 0
            && !CheckCard(fld(QStringLiteral("IDPRIMARY"))->AsLargeInt(),
                          fld(QStringLiteral("ID_CARDS"))->AsLargeInt())) {
            fld(QStringLiteral("QUANTITY"))->Clear();
            fld(QStringLiteral("QUANTITY_STRING"))->Clear();
            rowSums = true;
            duplicate = true;
            q = MakeRational(0, 1);
        }
        // 4. packages from the other fields
        if (!duplicate) {
            const TRational t = placesTotal();
            const qint64 places = fld(QStringLiteral("QUANTITY_PLACES"))->AsInteger();
            if (fromScattered) {
                if (t != q) {
                    setRational(QStringLiteral("QUANTITY"), t);
                    q = t;
                    rowSums = true;
                    totals = FAutoShowSumma;
                }
            } else if (cap > 0 && !fromQuantity && !(fromCap && q.Numerator != 0) && packagesOf(q, cap) != places) {
                setRational(QStringLiteral("QUANTITY"), t);
                q = t;
                rowSums = true;
                totals = FAutoShowSumma;
            }
        }
        // 5. packages from the quantity
        const qint64 places = fld(QStringLiteral("QUANTITY_PLACES"))->AsInteger();
        if (cap >= 1 && packagesOf(q, cap) != places && (fromQuantity || (fromCap && q.Numerator != 0))) {
            fld(QStringLiteral("QUANTITY_PLACES"))->SetAsInteger(int(packagesOf(q, cap)));
            rowSums = true;
            totals = FAutoShowSumma;
        } else if (cap == 0 && places != 0) {
            fld(QStringLiteral("QUANTITY_PLACES"))->SetAsInteger(0);
            rowSums = true;
            totals = FAutoShowSumma;
        }
        // 6. loose units
        if (placesTotal() != q) {
            const qint64 p = fld(QStringLiteral("QUANTITY_PLACES"))->AsInteger();
            setRational(QStringLiteral("QUANTITY_SCATTERED"), q - RationalInit(p * cap));
            totals = FAutoShowSumma;
        }
    }
    // 7.
    if (!TaThis.ControlsDisabled()) {
        if (rowSums)
            SetRecordSummary();
        if (totals)
            ShowSummary();
    }
}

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

void InInvoiceDocument::TaThisPRICE_FIRSTChange(Field &)
{
    if (TaThis.ControlsDisabled())
        return;
    TMyDBIniFile *ini = FDM->Ini();
    Field *first = fld(QStringLiteral("PRICE_FIRST"));
    Field *price = fld(QStringLiteral("PRICE"));
    if (ini->EqualCens() && !ini->NoDefaultZCens() && !first->IsNull() && price->AsCurrency().isZero()) {
        ensureEdit();
        price->SetAsCurrency(Currency::fromDouble(
            zvRoundTo(first->AsCurrency().toDouble() / (1 + ini->EqualCensPercent() / 100), -2)));
        if (FAutoShowSumma)
            ShowSummary();
    }
}

void InInvoiceDocument::TaThisNDSChange(Field &)
{
    SetRecordF(false);
    if (FAutoShowSumma && !TaThis.ControlsDisabled())
        ShowSummary();
}

void InInvoiceDocument::TaThisID_PRODUCERSChange(Field &)
{
    if (TaThis.ControlsDisabled())
        return;
    const qint64 producer = fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
    if (!producer || !fld(QStringLiteral("PRICE_FIRST"))->AsCurrency().isZero())
        return;
    DateTime date = fld(QStringLiteral("date_producer_out"))->AsDateTime();
    if (date == 0)
        date = fld(QStringLiteral("DATE_DOC_SUP"))->AsDateTime();
    if (date == 0)
        date = DateDoc;
    if (date == 0)
        date = Today();
    const RegistryPriceREC rec = FDM->GetRegistryPrice(
        fld(QStringLiteral("ID_GOODS"))->AsLargeInt(), producer,
        fld(QStringLiteral("BarCode"))->AsString(), fld(QStringLiteral("GTIN"))->AsString(),
        date, qint16(fld(QStringLiteral("ISLIVENEED"))->AsInteger()));
    if (rec.Price.isZero())
        fld(QStringLiteral("PRICE_FIRST"))->Clear();
    else
        fld(QStringLiteral("PRICE_FIRST"))->SetAsCurrency(rec.Price);
}

void InInvoiceDocument::TaThisID_CARDSChange(Field &)
{
    // While opening, the lot's own barcode replaces whatever this would find.
    if (FIsOpening)
        return;
    if (fld(QStringLiteral("ID_CARDS"))->IsNull()
        || !fld(QStringLiteral("BarCode"))->AsString().isEmpty()
        || fld(QStringLiteral("ID_GOODS"))->IsNull() || !FDM->Ini()->GenBarcodeWithBPList())
        return;
    const Variant bc = cachedValue(
        QStringLiteral("select first 1 barcode from producers_barcodes where id_goods = :id_goods and id_producers = :id_producers"),
        {fld(QStringLiteral("ID_GOODS"))->AsLargeInt(),
         idOrNull(fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt())});
    if (!asText(bc).isEmpty())
        fld(QStringLiteral("BarCode"))->SetAsString(asText(bc));
}

void InInvoiceDocument::TaThisAdvPricesInChange(Field &Sender)
{
    if (TaThis.ControlsDisabled() || Sender.AsString().isEmpty())
        return;
    const QString norm = TDM::CheckCurrencyList(Sender.AsString());
    if (norm != Sender.AsString())
        Sender.SetAsString(norm);
}

void InInvoiceDocument::TaThisBeforePost(DataSet &ds)
{
    const TRational old = ds.State() == dsEdit ? FEditOldQuantity : MakeRational(0, 1);
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    if (!goods)
        return;
    const TRational now = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    const QString key = QStringLiteral("ID_GOODS : ") + QString::number(goods);
    FQuantities[key] = GetQuantityDeltaByGoods(goods) + (now - old);
}

void InInvoiceDocument::TaThisAfterPost(DataSet &ds)
{
    if (ds.ControlsDisabled())
        return;
    LastProducer = ds.FieldByName(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
    LastSertif = ds.FieldByName(QStringLiteral("ID_CERTIFIERS"))->AsLargeInt();
    LastAnalize = ds.FieldByName(QStringLiteral("ID_CERTIFIERS_ANALIZE"))->AsLargeInt();
}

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
        FQuantities[QStringLiteral("ID_GOODS : ") + QString::number(goods)] = GetQuantityDeltaByGoods(goods) - q;
    }
}

void InInvoiceDocument::TaThisAfterDelete(DataSet &)
{
    if (FAutoShowSumma)
        ShowSummary();
}

void InInvoiceDocument::SetDateText(const QString &FieldName, const QString &Text)
{
    try {
        const DateTime d = StrToDateProtected(Text, 0);
        ensureEdit();
        fld(FieldName)->SetValue(d != 0 ? Variant::fromDateTime(d) : Variant::fromDateTime(0));
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Неправильно указана дата!\r\n") + e.message());
    }
}

void InInvoiceDocument::SetFlagText(const QString &FieldName, const QString &Text)
{
    ensureEdit();
    fld(FieldName)->SetAsInteger(!Text.trimmed().isEmpty() && Text != QLatin1String("0") ? 1 : 0);
}

TRational InInvoiceDocument::GetQuantityDeltaByGoods(qint64 ID_GOODS) const
{
    if (!ID_GOODS)
        return MakeRational(0, 1);
    auto it = FQuantities.find(QStringLiteral("ID_GOODS : ") + QString::number(ID_GOODS));
    return it == FQuantities.end() ? MakeRational(0, 1) : it->second;
}

// ---------------------------------------------------------------------------------------------
// Row sums and calculated fields

void InInvoiceDocument::SetRecordSummary()
{
    TRational qr = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    const double q = double(qr.Numerator) / double(qr.Denominator);
    auto sums = [&](const char *price, const char *nds, const char *sum, const char *sumNds, const char *sumWo) {
        const Currency s = Currency::fromDouble(R4(fld(QLatin1String(price))->AsCurrency().toDouble() * q));
        const int rate = fld(QLatin1String(nds))->AsInteger();
        const Currency v = rate == -100 ? Currency() : Currency::fromDouble(R4(rate * s.toDouble() / (rate + 100)));
        fld(QLatin1String(sum))->SetAsCurrency(s);
        fld(QLatin1String(sumNds))->SetAsCurrency(v);
        fld(QLatin1String(sumWo))->SetAsCurrency(s - v);
    };
    sums("PRICE", "NDS", "SUMMARY", "SUMMARY_NDS", "SUMMARY_WITHOUT_NDS");
    sums("PRICE_OUT", "NDS_OUT", "SUMMARY_OUT", "SUMMARY_NDS_OUT", "SUMMARY_WITHOUT_NDS_OUT");
}

void InInvoiceDocument::TaThisCalcFields(DataSet &ds)
{
    if (CalcFieldsDisabled >= 1)
        return;
    auto F = [&](const char *n) { return fld(QLatin1String(n)); };
    F("RecNom")->SetAsInteger(ds.RecNo());
    // balances
    fb::Statement *q = FPrepared->Get(kLockQueryBal);
    q->SetParam(QStringLiteral("id_goods"), F("ID_GOODS")->AsLargeInt());
    q->SetParam(QStringLiteral("id_storage"), IDStorage);
    q->SetParam(QStringLiteral("id"), F("ID")->AsLargeInt());
    q->Execute();
    auto rat = [&](const char *n, const char *d) {
        const Variant nv = q->Value(QLatin1String(n)), dv = q->Value(QLatin1String(d));
        return MakeRational(nv.isNullOrEmpty() ? 0 : nv.toInt64(), dv.isNullOrEmpty() || dv.toInt() <= 0 ? 1 : dv.toInt());
    };
    TRational bal = rat("BALANCE", "BALANCE_DNMR"), balS = rat("BALANCE1", "BALANCE_DNMR1"),
              balC = rat("BALANCE2", "BALANCE_DNMR2");
    q->Close();
    auto put = [&](const char *stem, TRational v) {
        F(stem)->SetAsLargeInt(v.Numerator);
        fld(QLatin1String(stem) + QStringLiteral("_DNMR"))->SetAsInteger(v.Denominator);
    };
    put("BALANCE", bal);
    put("BALANCE_STORAGE", balS);
    put("BALANCE_CARDS", balC);
    F("BALANCE_STRING")->SetAsString(RationalToString(bal, true) + QStringLiteral(" / ") + RationalToString(balS, true)
                                     + QStringLiteral(" / ") + RationalToString(balC, true));
    TRational old = MakeRational(0, 1), delta = MakeRational(0, 1), qty = MakeRational(0, 1);
    if (DateShipping != 0) {
        old = fieldRational(QStringLiteral("QUANTITY_OLD"), QStringLiteral("QUANTITY_OLD_DNMR"));
        delta = GetQuantityDeltaByGoods(F("ID_GOODS")->AsLargeInt());
        qty = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    }
    TRational fut = bal + delta - old, futS = balS + delta - old, futC = balC + qty - old;
    put("BALANCE_FUTURE", fut);
    put("BALANCE_FUTURE_STORAGE", futS);
    put("BALANCE_FUTURE_CARDS", futC);
    F("BALANCE_FUTURE_STRING")->SetAsString(RationalToString(fut, true) + QStringLiteral(" / ")
                                            + RationalToString(futS, true) + QStringLiteral(" / ")
                                            + RationalToString(futC, true));
    // prices and markups
    const Currency price = F("PRICE")->AsCurrency(), priceOut = F("PRICE_OUT")->AsCurrency(),
                   first = F("PRICE_FIRST")->AsCurrency(), sup = F("PRICE_SUP")->AsCurrency(),
                   rp = F("PRICE_RP")->AsCurrency(), reg = F("PRICE_REGISTRY")->AsCurrency();
    const int nds = F("NDS")->AsInteger(), ndsOut = F("NDS_OUT")->AsInteger(), ndsSup = F("NDS_SUP")->AsInteger();
    const qint16 live = qint16(F("ISLIVENEED")->AsInteger()), narc = qint16(F("ISNARCOTIC")->AsInteger());
    const int dnmr = F("QUANTITY_DNMR")->AsInteger();
    if (dnmr != 0)
        F("PRICE_OUT_DNMR")->SetAsFloat(R4(priceOut.toDouble() / dnmr));
    const double maxPercent = CheckMaxPercent(0, first, live != 0, narc != 0, FIsWHSStorage != 0);
    F("MAXPERCENT")->SetAsFloat(maxPercent);
    F("MAXPERCENT_OPT")->SetAsFloat(GetGNVLSMaxPercentOpt(live != 0, narc != 0, first));
    const Currency base = !sup.isZero() ? sup : price;
    if (rp.isZero() && reg.isZero())
        F("PERCENT_RP")->SetAsFloat(100);
    else
        F("PERCENT_RP")->SetAsFloat(R2(GetFirstPercent(priceOut, FDM->CheckPriceRegistry(reg, rp), base, rp, reg,
                                                        qint16(ndsOut), qint16(ndsSup), live, FIsWHSStorage,
                                                        fFirstNacenType, fFirstPercentFormulaGNVLS)));
    Currency maxOut = GetOutPriceFromFirstPercent(maxPercent, base, first, rp, reg, ndsOut, ndsSup, live, narc,
                                                  FIsWHSStorage, fFirstNacenType, fFirstPercentFormulaGNVLS);
    const Currency goodsMax = F("GOODS_MAX_PRICE")->AsCurrency();
    if (goodsMax > Currency() && (maxOut.isZero() || maxOut > goodsMax))
        maxOut = goodsMax;
    F("MAXPRICE_OUT")->SetAsCurrency(maxOut);
    if (live == 1) {
        const Currency r = FDM->CheckPriceRegistry(reg, rp);
        F("MAXPRICE_OUT_REG")->SetAsCurrency(CalcSalePrice(ndsOut, ndsSup, live,
                                                           CheckMaxPercent(maxPercent, r, true, narc != 0, FIsWHSStorage != 0),
                                                           GetGNVLSMaxPercentOpt(true, narc != 0, r), reg, rp, narc,
                                                           fFirstNacenType));
    } else {
        F("MAXPRICE_OUT_REG")->SetAsCurrency(maxOut);
    }
    F("PERCENT_First")->SetAsFloat(R2(GetFirstPercent(priceOut, base, first, rp, reg, qint16(ndsOut), qint16(ndsSup), live,
                                                      FIsWHSStorage, fFirstNacenType, fFirstPercentFormulaGNVLS)));
    F("PERCENT")->SetAsFloat(GetPercent(priceOut.toDouble(), price.toDouble(), -2));
    F("PERCENT_IN")->SetAsFloat(GetPercent(sup.toDouble(), first.toDouble() * (1 + ndsSup / 100.0), -2));
    auto orNull = [&](const char *n, double v) {
        if (v == 0)
            F(n)->Clear();
        else
            F(n)->SetAsCurrency(Currency::fromDouble(v));
    };
    // A rate of -100 marks a price without VAT: the price stands as it is.
    auto factor = [](int rate) { return rate == -100 ? 1.0 : 1 + rate / 100.0; };
    orNull("PRICE_OUT_WITHOUT_NDS", R4(priceOut.toDouble() / factor(ndsOut)));
    orNull("PRICE_FIRST_WITH_NDS", R4(first.toDouble() * factor(ndsSup)));
    orNull("PRICE_WITHOUT_NDS", R4(price.toDouble() / factor(nds)));
}

// ---------------------------------------------------------------------------------------------
// Totals

void InInvoiceDocument::ShowSummary()
{
    TMyDBIniFile *ini = FDM->Ini();
    const FormatSettings &fs = GetFormatSettings();
    const bool four = ini->SummaNaklad4Decimals();
    const int roundDigits = four ? 3 : 2;
    const int showDigits = four ? std::max<int>(fs.CurrencyDecimals, 3) : fs.CurrencyDecimals;
    ThSummary.Clear();
    TRational places = MakeRational(0, 1), quantity = MakeRational(0, 1), check = MakeRational(0, 1),
              marked = MakeRational(0, 1);
    Currency divTotal;
    qint64 marks = 0, markedRows = 0;
    if (TaThis.Active()) {
        try {
            ++CalcFieldsDisabled;
            struct Back
            {
                int &c;
                ~Back() { --c; }
            } back{CalcFieldsDisabled};
            auto add = [&](DataSet &ds) {
                auto F = [&](const char *n) { return fld(QLatin1String(n)); };
                auto rat = [&](const char *n, const char *d) {
                    const int dn = F(d)->AsInteger();
                    return MakeRational(F(n)->AsLargeInt(), dn <= 0 ? 1 : dn);
                };
                ThSummary.ClearTMP();
                const TRational q = rat("QUANTITY", "QUANTITY_DNMR");
                ThSummary.CurrQuantity = q;
                // A price without VAT (-100) is totalled with the rate-0 rows.
                auto rate = [](int r) { return r == -100 ? 0 : r; };
                ThSummary.CurrNDSOut = rate(F("NDS_OUT")->AsInteger());
                ThSummary.CurrNDSSup = rate(F("NDS")->AsInteger());
                ThSummary.CurrPriceOut = F("PRICE_OUT")->AsCurrency();
                ThSummary.CurrPriceSup = F("PRICE")->AsCurrency();
                ThSummary.Add();
                places = places + RationalInit(F("QUANTITY_PLACES")->AsInteger());
                quantity = quantity + q;
                check = check + rat("QUANTITY_CHECK", "QUANTITY_CHECK_DNMR");
                TRational div = rat("QUANTITY_DIV_INVOICE", "QUANTITY_DIV_INVOICE_DNMR");
                divTotal += Currency::fromDouble(R4(F("PRICE")->AsCurrency().toDouble() * RationalToFloat(div)));
                const int mc = F("MARKS_COUNT")->AsInteger();
                marks += mc;
                const qint64 goods = F("ID_GOODS")->AsLargeInt();
                bool isMarked = F("IsMarking")->AsInteger() != 0 || (ini->MDLPIsMarkingIfHasMarks() && mc > 0);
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
            };
            // Every row as the grid shows it (an unposted edit or insert included); the current
            // row keeps its place and its state.
            struct Display
            {
                DataSet &ds;
                ~Display() { ds.SetDisplayRecord(-1); }
            } display{TaThis};
            for (int i = 0; i < TaThis.DisplayRowCount(); ++i) {
                TaThis.SetDisplayRecord(i);
                add(TaThis);
            }
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Не могу рассчитать суммы!"));
        }
    }
    // marks by acceptance type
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
    Totals = InInvoiceTotals();
    Totals.LabSentTypeInvoice = sent.isEmpty() ? QStringLiteral("-") : sent.join(QLatin1Char(','));
    auto money = [&](Currency v) {
        QString s = CurrToStrF(Currency::fromDouble(zvRoundTo(v.toDouble(), -roundDigits)), showDigits, fs);
        if (four)
            s = trimSummaryDecimals(s, fs);
        return s;
    };
    const Currency sup = ThSummary.GetSummarySup();
    Totals.LabSumma = money(sup);
    Totals.LabSummaOut = money(ThSummary.GetSummaryOut());
    Totals.LabSumDivInvoice = money(divTotal);
    Totals.PanelDivInvoiceVisible = !divTotal.isZero();
    Totals.LabSummaTov = money(ThSummary.GetSummarySupWoNDS());
    Totals.LabSummaTovOut = money(ThSummary.GetSummaryOutWoNDS());
    Totals.LabSummaNDS = money(ThSummary.GetSummaryNDSSup());
    const Currency margin = ThSummary.GetSummaryMargin();
    ActiveInvoicePercent = 0;
    if (!margin.isZero()) {
        Totals.LabSummaNacen = FormatFloat(QStringLiteral(",0.00;;"), margin.toDouble(), fs);
        if (!sup.isZero()) {
            ActiveInvoicePercent = margin.toDouble() / sup.toDouble() * 100;
            Totals.LabSummaNacenPerc = FormatFloat(QStringLiteral(",0.##"), zvRoundTo(ActiveInvoicePercent, -roundDigits), fs)
                                       + QStringLiteral("%");
        }
    }
    Totals.LabSummaKol = RationalToString(quantity, true);
    if (CheckMode) {
        Totals.LabSummaKol += QStringLiteral(" (") + RationalToString(check, true) + QStringLiteral(")");
        Totals.LabSummaKolRed = quantity != check;
    }
    Totals.LabCntMarking = FormatFloat(QStringLiteral("0.######"), RationalToFloat(marked, -6), fs);
    Totals.LabCntMarks = QString::number(marks);
    Totals.LabCNTMarkingRows = QString::number(markedRows);
    Totals.LabSummaUpa = RationalToString(places, true);
}

// ---------------------------------------------------------------------------------------------
// Price rules

void InInvoiceDocument::CheckCenaInPrihod(bool CheckRSCena)
{
    TMyDBIniFile *ini = FDM->Ini();
    auto F = [&](const char *n) { return fld(QLatin1String(n)); };
    if (ini->AllwaysEqualCens() && F("PRICE_OUT")->AsCurrency() != F("PRICE")->AsCurrency()) {
        ensureEdit();
        if (CheckRSCena)
            F("PRICE_OUT")->SetAsCurrency(F("PRICE")->AsCurrency());
        else
            F("PRICE")->SetAsCurrency(F("PRICE_OUT")->AsCurrency());
    }
    if (!CheckRSCena)
        return;
    const Currency price = F("PRICE")->AsCurrency();
    const qint64 goods = F("ID_GOODS")->AsLargeInt();
    const int nds = F("NDS")->AsInteger();
    if (ini->EqualCens() && !ini->NoDefaultZCens() && F("PRICE_FIRST")->AsCurrency().isZero() && !price.isZero()) {
        const double e = GetGetSummary(stSummaryNoNDS, price, F("NDS_SUP")->AsInteger()).toDouble();
        const double p = ini->EqualCensPercent();
        Currency first = Currency::fromDouble(R2(e * (1 - p / (p + 100))));
        first = FDM->GetEqualPricesFromScript(goods, first, price, nds);
        ensureEdit();
        F("PRICE_FIRST")->SetAsCurrency(first);
    }
    if (ini->RSCensFromAdvGr() && !price.isZero()) {
        Currency g = FDM->GetOutPricesFromGroupList(goods, F("PRICE_OUT")->AsCurrency(), price, IDStorage,
                                                    ini->RSCensFromAdvGr1() ? 1 : 0);
        const Currency maxOut = F("MAXPRICE_OUT")->AsCurrency();
        if (maxOut > Currency() && g > maxOut)
            g = maxOut;
        const bool live = F("ISLIVENEED")->AsInteger() == 1;
        g = GetRoundingMoney(g, live ? ActiveRoundingIsLiveneed : ActiveRounding,
                             live ? ActiveRoundingUpIsLiveneed : ActiveRoundingUp, false,
                             ini->CheckDivnRound() ? F("GOODS_DNMR")->AsInteger() : 0);
        if (ini->CheckDivnRound())
            g = RoundPriceForDivision(F("GOODS_DNMR")->AsInteger(), g);
        ensureEdit();
        F("PRICE_OUT")->SetAsCurrency(g);
    } else if (!ini->NoDefaultRSCens() && F("PRICE_OUT")->AsCurrency().isZero()) {
        if (ini->EqualRSCens() && !ini->AllwaysEqualCens() && !price.isZero()) {
            Currency g = Currency::fromDouble(R2((1 + ini->EqualRSCensPercent() / 100) * price.toDouble()));
            g = FDM->GetEqualOutPricesFromScript(goods, g, F("PRICE_FIRST")->AsCurrency(), price, nds, int(IDStorage));
            if (ini->CheckDivnRound())
                g = RoundPriceForDivision(F("GOODS_DNMR")->AsInteger(), g);
            ensureEdit();
            F("PRICE_OUT")->SetAsCurrency(g);
        } else if (!ini->EqualRSCens()) {
            auto current = [&](const QString &sql, const fb::VarArr &params) {
                // Priced row by row (an import prices thousands): the statements stay prepared.
                const Variant v = cachedValue(sql, params);
                return v.isNullOrEmpty() ? 0.0 : zvRoundTo(v.toDouble(), 0);
            };
            double g = current(QStringLiteral("select price_current from goods_registries where id_goods = :id and id_storage =:ID_STORAGE"),
                               {goods, IDStorage});
            if (g == 0)
                g = current(QStringLiteral("select price_current from goods_registries where id_goods = :id and id_storage is null"),
                            {goods});
            ensureEdit();
            F("PRICE_OUT")->SetAsCurrency(Currency::fromDouble(g));
        }
    }
}

QString InInvoiceDocument::SupplierFilterName() const
{
    const QString type = docReasonType().trimmed();
    if (type == QLatin1String("1"))
        return QStringLiteral("FilterIsStorage");
    if (type == QLatin1String("2"))
        return QStringLiteral("FilterIsOutOrgs");
    return QStringLiteral("FilterIsInOrgs");
}

QString InInvoiceDocument::docReasonType() const
{
    if (!IDDocReason)
        return QString();
    return asText(uib::UIBQueryValueDB(QStringLiteral("select invoice_type from doc_reasons where id = :id"), {IDDocReason}, DB()));
}

bool InInvoiceDocument::CheckCard(qint64 IDPRIMARY, qint64 ID_CARDS)
{
    if (!ID_CARDS || !FDM->Ini()->NotDoubleKartInNakl())
        return true;
    const QString type = docReasonType().trimmed();
    if (type == QLatin1String("1") || type == QLatin1String("2"))
        return true;
    ++CalcFieldsDisabled;
    QString list;
    {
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

// ---------------------------------------------------------------------------------------------
// Row commands

void InInvoiceDocument::DelRecord()
{
    if (!TaThis.Active() || TaThis.IsEmpty() || !policy(QLatin1String(kRightBody)))
        return;
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    TaThis.DisableControls();
    ++CalcFieldsDisabled;
    try {
        const bool selected = !SelectedRows.isEmpty();
        int answer = 0;
        if (ask(QStringLiteral("Удалить запис") + (selected ? QStringLiteral("и") : QStringLiteral("ь")) + QStringLiteral("?"),
                QString(), answer)) {
            auto dropMarks = [&](qint64 key) {
                while (CDSMarks.Locate(QStringLiteral("IDPRIMARY"), Variant(key)))
                    CDSMarks.Delete();
            };
            if (selected) {
                TaThis.First();
                while (!TaThis.Eof()) {
                    const qint64 key = fld(QStringLiteral("IDPRIMARY"))->AsLargeInt();
                    if (SelectedRows.contains(key)) {
                        dropMarks(key);
                        TaThis.Delete();
                    } else {
                        TaThis.Next();
                    }
                }
                SelectedRows.clear();
            } else {
                dropMarks(fld(QStringLiteral("IDPRIMARY"))->AsLargeInt());
                TaThis.Delete();
            }
            SetDocIsChanged(true);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу удалить строку!"));
    }
    --CalcFieldsDisabled;
    ShowSummary();
    TaThis.EnableControls();
}

void InInvoiceDocument::SetPriceOut(Currency value)
{
    if (!TaThis.Active())
        return;
    ensureEdit();
    fld(QStringLiteral("PRICE_OUT"))->SetAsCurrency(value);
}

bool InInvoiceDocument::FindRecord(const QString &FName, const QString &FValue)
{
    if (!TaThis.Active() || !TaThis.FindField(FName))
        return false;
    return TaThis.Locate(FName, Variant(FValue));
}

bool InInvoiceDocument::DeleteRecord(const QString &FName, const QString &FValue)
{
    if (!FindRecord(FName, FValue))
        return false;
    TaThis.Delete();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Filling a row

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

QString InInvoiceDocument::GoodsStatementSQL()
{
    if (FGoodsSQL.isEmpty())
        FGoodsSQL =
            QStringLiteral("select goods.* ") + FDM->GetGoodsCodeGroupsNMListSQL(QStringLiteral("goods.code"), QStringLiteral("GOODS_GROUPS_CODE"))
            + FDM->GetGoodsGroupsNMListAllSQL(QStringLiteral("goods.id"), QStringLiteral("goods_groups"))
            + QStringLiteral(", coalesce(ga.box,ga1.box) as box,coalesce(ga.isrequired,ga1.isrequired) as isrequired,"
                             "coalesce(ga.min_quantity,ga1.min_quantity) as min_quantity, coalesce(ga.max_price,ga1.max_price) as max_price,"
                             "coalesce(ga.min_price,ga1.min_price) as min_price, coalesce(gr.price_avg,gr1.price_avg) as price_avg,"
                             "coalesce(gr.abc,gr1.abc) as abc"
                             " from GOODS"
                             " left join goods_attributes ga on ga.id_goods = goods.id and ga.id_storage = :id_storage"
                             " left join goods_attributes ga1 on ga1.id_goods = goods.id and ga1.id_storage is null"
                             " left join goods_registries gr on gr.id_goods = goods.id and gr.id_storage = :id_storage"
                             " left join goods_registries gr1 on gr1.id_goods = goods.id and gr1.id_storage is null"
                             " where goods.id = :id_goods");
    return FGoodsSQL;
}

void InInvoiceDocument::SetRecord()
{
    auto F = [&](const char *n) { return fld(QLatin1String(n)); };
    const qint64 id = F("ID")->AsLargeInt();
    if (id != 0) {
        fb::Statement *q = FPrepared->Get(LotStatementSQL());
        q->SetParam(QStringLiteral("ID"), id);
        q->Execute();
        if (!q->Eof()) {
            auto V = [&](const char *c) { return q->Value(QLatin1String(c)); };
            if (F("ID_GOODS")->AsLargeInt() == 0 && !V("ID_GOODS_IIR").isNullOrEmpty())
                F("ID_GOODS")->SetValue(V("ID_GOODS_IIR"));
            static const char *const map[][2] = {
                {"ID_SUP", "ID_IIR"}, {"BarCode", "BARCODE_CARDS"}, {"GTIN", "GTIN_CARDS"},
                {"SHELF_LIFE", "SHELF_LIFE_CARDS"}, {"SHELF_LIFE_CERTIFICATE", "SHELF_LIFE_CERTIFICATE_CARDS"},
                {"ARTICLE_CARD", "ARTICLE_CARD_CARDS"}, {"PRICE_FIRST", "PRICE_FIRST_CARDS"}, {"NDS_SUP", "NDS_CARDS"},
                {"PRICE_SUP", "PRICE_CARDS"}, {"PRICE_REGISTRY", "PRICE_REGISTRY_CARDS"}, {"SERIA", "SERIA_CARDS"},
                {"CERTIFICATE", "CERTIFICATE_CARDS"}, {"ANALIZE", "ANALIZE_CARDS"}, {"ACTION_LAB", "ACTION_LAB_CARDS"},
                {"IsMarking", "ISMARKING_CARDS"}, {"INDIVIDUAL_ORDER", "INDIVIDUAL_ORDER_CARDS"},
                {"ID_PRODUCERS", "ID_PRODUCERS_CARDS"}, {"ID_CERTIFIERS", "ID_CERTIFIERS_CARDS"},
                {"ID_CERTIFIERS_ANALIZE", "ID_CERTIFIERS_ANALIZE_CARDS"}, {"DATE_CERTIFICATE", "DATE_CERTIFICATE_CARDS"},
                {"DATE_ANALIZE", "DATE_ANALIZE_CARDS"}, {"date_producer_out", "DATE_PRODUCER_OUT_CARDS"},
                {"CUSTOMS_DECLARATION", "CUSTOMS_DECLARATION_CARDS"},
                {"ID_SOURCE_OF_FINANCE", "ID_ORGS_SOURCE_OF_FINANCE_II"},
                {"NAME_SOURCE_OF_FINANCE", "NAME_SOURCE_OF_FINANCE"}, {"PASSPORT", "PASSPORT_CARDS"},
                {"DATE_PASSPORT", "DATE_PASSPORT_CARDS"}, {"DATE_DOC_SUP", "DATE_DOC_CARDS"},
                {"NUMBER_DOC_SUP", "NUMBER_DOC_CARDS"}, {"ID_ORGS_SUP", "ID_ORGS_CARDS"},
                {"NAME_ORGS_SUP", "NAME_ORGS_SUP"}, {"ID_DOC_REASONS_SUP", "ID_DOC_REASONS_CARDS"},
                {"QUANTITY_SUP", "QUANTITY_IIR"}, {"QUANTITY_SUP_DNMR", "QUANTITY_DNMR_IIR"}, {"GRADE", "GRADE_CARDS"},
                {"GOST", "GOST_CARDS"}, {"REG_NUMBER", "REG_NUMBER_CARDS"}, {"ID_IN_INVOICES_SUP", "ID_II"},
                {"ID_IN_INVOICES_NUMBER_DOC_ORGS_SUP", "NUMBER_DOC_ORGS_II"}, {"ID_BS", "ID_BS"}, {"type_bs", "TYPE_BS"},
                {"TYPENAME_BS", "TYPENAME_BS"}, {"NAME_BS", "NAME_BS"}, {"NAME_PRODUCERS_BS", "NAME_PRODUCERS_BS"},
                {"NAME_BSL", "NAME_BSL"}, {"PARAM_BS", "PARAM_BS"}, {"DATE_DOC_BSL", "DATE_DOC_BSL"},
                {"DESCR_BS", "DESCR_BSL"}, {"NAME_ORIGINAL", "NAME_ORIGINAL_CARDS"},
                {"NAME_PRODUCER_ORIGINAL", "NAME_PRODUCER_ORIGINAL_CARDS"},
                {"NAME_CERTIFIER_ORIGINAL", "NAME_CERTIFIER_ORIGINAL_CARDS"},
                {"NAME_ANALIZER_ORIGINAL", "NAME_ANALIZER_ORIGINAL_CARDS"},
                {"NAME_COUNTRY_ORIGINAL", "NAME_COUNTRY_ORIGINAL_CARDS"},
            };
            if (FLotColumns.empty())
                for (const auto &m : map)
                    FLotColumns.push_back({F(m[0]), q->FieldIndex(QLatin1String(m[1]))});
            for (const auto &[f, col] : FLotColumns) {
                if (col < 0 || q->Value(col).isNullOrEmpty())
                    f->Clear();
                else
                    f->SetValue(f->Coerce(q->Value(col)));
            }
            TRational sup = fieldRational(QStringLiteral("QUANTITY_SUP"), QStringLiteral("QUANTITY_SUP_DNMR"));
            F("QUANTITY_SUP_STRING")->SetAsString(F("QUANTITY_SUP")->IsNull() ? QString() : RationalToString(sup, true));
            const qint64 reason = F("ID_DOC_REASONS_SUP")->AsLargeInt();
            q->Close();
            if (reason) {
                const auto r = cached(QStringLiteral("select name,code from doc_reasons where id = :id"), {reason});
                if (!r.empty()) {
                    F("NAME_DOC_REASONS_SUP")->SetAsString(asText(r[0][0]));
                    F("CODE_DOC_REASONS_SUP")->SetAsString(asText(r[0][1]));
                }
            }
        } else {
            q->Close();
        }
    }
    SetRecordF(false);
    const qint64 goods = F("ID_GOODS")->AsLargeInt();
    if (goods) {
        fb::Statement *q = FPrepared->Get(GoodsStatementSQL());
        q->SetParam(QStringLiteral("id_storage"), IDStorage);
        q->SetParam(QStringLiteral("id_goods"), goods);
        q->Execute();
        if (!q->Eof()) {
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
            if (FGoodsColumns.empty()) {
                for (const auto &m : map)
                    FGoodsColumns.push_back({F(m[0]), q->FieldIndex(QLatin1String(m[1]))});
                // The names of the goods' groups, one field per category.
                for (qint64 cat : GoodsGroupCategories) {
                    const QString id = QString::number(cat);
                    if (Field *g = TaThis.FindField(QStringLiteral("goods_groups_") + id))
                        FGoodsColumns.push_back({g, q->FieldIndex(QStringLiteral("GOODS_GROUPS_") + id)});
                }
            }
            for (const auto &[f, col] : FGoodsColumns) {
                if (col < 0)
                    continue;
                const Variant v = q->Value(col);
                if (v.isNullOrEmpty())
                    f->Clear();
                else
                    f->SetValue(f->Coerce(f->IsStringField() ? Variant(v.toString().left(f->Size())) : v));
            }
        }
        q->Close();
    }
    SetRecordProducer(F("ID_PRODUCERS")->AsLargeInt());
    SetRecordIDCertif(F("ID_CERTIFIERS")->AsLargeInt());
    SetRecordIDAnalize(F("ID_CERTIFIERS_ANALIZE")->AsLargeInt());
    SetRecordAdvPricesList(F("ID_CARDS")->AsLargeInt());
    DateTime dt = F("date_producer_out")->AsDateTime();
    if (dt == 0)
        dt = F("DATE_DOC_SUP")->AsDateTime();
    if (dt == 0)
        dt = DateDoc;
    SetRecordPriceRegistry(F("BarCode")->AsString(), F("GTIN")->AsString(), F("ISLIVENEED")->AsInteger() != 0, dt,
                           F("ID_PRODUCERS")->AsLargeInt(), goods);
    if (FDM->Ini()->AutoScanBadSeries()) {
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

void InInvoiceDocument::SetRecordF(bool AllTable)
{
    if (!TaThis.Active() || (TaThis.IsEmpty() && TaThis.State() != dsInsert))
        return;
    auto fill = [this]() {
        auto F = [&](const char *n) { return fld(QLatin1String(n)); };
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
    TaThis.CheckBrowseMode();
    const int recNo = TaThis.RecNo();
    TaThis.DisableControls();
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
    if (recNo > 0)
        TaThis.SetRecNo(recNo);
    TaThis.EnableControls();
}

void InInvoiceDocument::SetRecordProducer(qint64 ID)
{
    fld(QStringLiteral("ID_PRODUCERS"))->Clear();
    fld(QStringLiteral("NAME_PRODUCERS"))->Clear();
    if (!ID)
        return;
    fld(QStringLiteral("ID_PRODUCERS"))->SetAsLargeInt(ID);
    const auto r = cached(QStringLiteral("select name,id_countries from producers where id = :ID"), {ID});
    if (!r.empty()) {
        fld(QStringLiteral("NAME_PRODUCERS"))->SetValue(textOrNull(asText(r[0][0]).left(100)));
        SetRecordCountry(asId(r[0][1]));
    }
}

void InInvoiceDocument::SetRecordCountry(qint64 ID)
{
    for (const char *n : {"ID_COUNTRIES", "NAME_COUNTRIES", "CODE_COUNTRIES"})
        fld(QLatin1String(n))->Clear();
    if (!ID)
        return;
    fld(QStringLiteral("ID_COUNTRIES"))->SetAsLargeInt(ID);
    const auto r = cached(QStringLiteral("select name,code from countries where id = :ID"), {ID});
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
            ->SetValue(textOrNull(asText(cachedValue(QStringLiteral("select name from certifiers where id = :ID"), {ID})).left(200)));
}

void InInvoiceDocument::SetRecordIDAnalize(qint64 ID)
{
    fld(QStringLiteral("ID_CERTIFIERS_ANALIZE"))->SetValue(idOrNull(ID));
    fld(QStringLiteral("NAME_CERTIFIERS_ANALIZE"))->Clear();
    if (ID)
        fld(QStringLiteral("NAME_CERTIFIERS_ANALIZE"))
            ->SetValue(textOrNull(asText(cachedValue(QStringLiteral("select name from certifiers where id = :ID"), {ID})).left(300)));
}

void InInvoiceDocument::SetRecordAdvPricesList(qint64 ID_CARDS)
{
    if (!ID_CARDS)
        return;
    QStringList prices;
    for (const auto &r : cached(QStringLiteral("select id,price from cards_prices_in where id_cards = :id order by id"), {ID_CARDS}))
        prices << FormatFloat(QStringLiteral("#.00##"), r[1].toDouble());
    if (prices.isEmpty())
        return;
    fld(QStringLiteral("AdvPricesIn"))->SetAsString(TDM::CheckCurrencyList(prices.join(QLatin1Char(';'))));
}

void InInvoiceDocument::SetRecordPriceRegistry(const QString &BarCode, const QString &GTIN, bool IsLiveneed, DateTime DT,
                                               qint64 ID_PRODUCERS, qint64 ID_GOODS)
{
    const DateTime out = fld(QStringLiteral("date_producer_out"))->AsDateTime();
    fb::Statement *q = FPrepared->Get(QStringLiteral("select * from Get_Registry_price(:ID_GOODS,:ID_PRODUCERS,:BARCODE,:GTIN,:DT,:ISLIVENEED)"));
    q->SetParam(QStringLiteral("ID_GOODS"), idOrNull(ID_GOODS));
    q->SetParam(QStringLiteral("ID_PRODUCERS"), idOrNull(ID_PRODUCERS));
    q->SetParam(QStringLiteral("BARCODE"), textOrNull(BarCode));
    q->SetParam(QStringLiteral("GTIN"), textOrNull(GTIN));
    q->SetParam(QStringLiteral("DT"), Variant::fromDateTime(out != 0 ? out : DT));
    q->SetParam(QStringLiteral("ISLIVENEED"), IsLiveneed ? 1 : 0);
    q->Execute();
    const Variant price = q->Eof() ? Variant::null() : q->Value(QStringLiteral("PRICE"));
    q->Close();
    fld(QStringLiteral("PRICE_RP"))->SetValue(price.isNullOrEmpty() ? Variant::null() : Variant(price.toCurrency()));
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void InInvoiceDocument::CheckContracts()
{
    ContractText.clear();
    if (!FID_CONTRACTS)
        return;
    const VarArr r = uib::UIBQueryValuesDB(QStringLiteral("select a.number_doc, a.comments, a.date_doc from in_orgs_contracts a\nwhere id = :id"),
                                          {FID_CONTRACTS}, DB());
    if (r.size() < 3 || (r[0].isNullOrEmpty() && r[2].isNullOrEmpty() && r[1].isNullOrEmpty()))
        return;
    ContractText = asText(r[0]);
    if (!asText(r[1]).isEmpty())
        ContractText += QStringLiteral(" (") + asText(r[1]) + QStringLiteral(")");
    ContractText += QStringLiteral(" от ") + (r[2].isNullOrEmpty() ? QString() : DateToStr(r[2].toDateTime()));
    SetDocIsChanged(true);
}

void InInvoiceDocument::CheckWaybillInfo(QString &Num, QString &DT)
{
    Num = QStringLiteral("-");
    DT = QStringLiteral("-");
    if (!TaThis.Active() || !FActiveID)
        return;
    try {
        const VarArr r = uib::UIBQueryValuesDB(
            QStringLiteral("select first 1 a.number_doc,a.date_doc from waybills a join waybill_rows b on b.id_waybills = a.id "
                           "where b.id_in_invoices = :ID order by a.id"),
            {FActiveID}, DB());
        if (r.size() >= 2 && !(r[0].isNullOrEmpty() && r[1].isNullOrEmpty())) {
            Num = asText(r[0]);
            DT = r[1].isNullOrEmpty() ? QString() : DateToStr(r[1].toDateTime());
        }
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Не могу обновить информацию о путевых листах в шапке накладной:\rОшибка: ") + e.message());
    }
}

void InInvoiceDocument::SetSortedIndex(int value)
{
    FSortedIndex = value;
    if (!TaThis.Active() || value < 0 || value > 5)
        return;
    if (value == 0) {
        TaThis.SetIndexName(QString());
        return;
    }
    static const char *const kIndexes[][2] = {
        {"CODE_GOODS", "CODE_GOODS"}, {"ID_CARDS", "ID_CARDS"}, {"NAME", "NAME"}, {"NDS", "NDS"}, {"BOX_NAME", "BOX;NAME"}};
    const QString name = QLatin1String(kIndexes[value - 1][0]);
    if (TaThis.IndexName().compare(name, Qt::CaseInsensitive) == 0)
        return;
    if (!TaThis.FindIndexDef(name)) {
        TaThis.SetIndexName(QString());
        TaThis.AddIndex(name, QLatin1String(kIndexes[value - 1][1]));
    }
    TaThis.SetIndexName(name);
}

void InInvoiceDocument::ApplyNotShippedRule()
{
    if (FActiveID != 0 || !TaThis.Active())
        return;
    TMyDBIniFile *ini = FDM->Ini();
    if (!ini->NotShippingInDoc())
        return;
    if (ini->NotShippingInDocStorages()
        && uib::UIBQueryValueDB(QStringLiteral("select Is_NotShipping_In_Docs from orgs where id = :id"), {IDStorage}, DB()).toInt() == 0)
        return;
    const QString list = ini->NotShippingInDocReasons();
    bool hit = list.trimmed().isEmpty();
    if (!hit && IDDocReason) {
        const QString code = asText(uib::UIBQueryValueDB(QStringLiteral("select code from doc_reasons where id = :id"), {IDDocReason}, DB()));
        for (const QString &item : list.split(QRegularExpression(QStringLiteral("[;,]")))) {
            const QString t = item.trimmed();
            if (t.isEmpty())
                continue;
            if (t.compare(QString::number(IDDocReason), Qt::CaseInsensitive) == 0 || t.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
                hit = true;
        }
    }
    if (hit) {
        DateShipping = 0;
        CheckShipping = false;
    }
}

void InInvoiceDocument::LockImportInvoice()
{
    if (!IDImportInvoice)
        throw Exception(QStringLiteral("Не указан ID импортируемой накладной"));
    const QString name = QStringLiteral("LockImportInvoice_") + QString::number(IDImportInvoice);
    if (FImportLock == name)
        return;
    // Another window on this attachment holds the same lock just as another workstation would.
    if (FDM->LockHeld(name) || !FDM->LockParam(name))
        throw Exception(QStringLiteral("Импортируемая накладная с ID :") + QString::number(IDImportInvoice)
                        + QStringLiteral(" уже заблокирована другой процедурой импорта"));
    FImportLock = name;
}

void InInvoiceDocument::UnlockImportInvoice()
{
    if (FImportLock.isEmpty())
        return;
    FDM->UnLockparam(FImportLock, true);
    FImportLock.clear();
}

bool InInvoiceDocument::CloseInvoice(bool WithoutSave)
{
    if (TaThis.Active() && FDocIsChanged && !WithoutSave && !NoDialog) {
        const int answer = GetConfirm(kCloseQuestion, QStringLiteral("Отменить"));
        if (answer == 5)
            return false;
        if (answer == 1 && !SaveInvoice())
            return false;
    }
    UnlockImportInvoice();
    TaThis.Close();
    CheckMode = false;
    FActiveID = 0;
    SetDocIsChanged(false);
    ShowSummary();
    return true;
}

bool InInvoiceDocument::NewInvoice()
{
    if (!CloseInvoice(false))
        return false;
    if (!IDStorage)
        IDStorage = GetAppIniFile()->CurrentStorage();
    if (!IDStorage) {
        CreateHintW(QStringLiteral("Перед созданием накладной необходимо указать склад"));
        MSGResult = QStringLiteral("Перед созданием накладной необходимо указать склад");
        return false;
    }
    DateDoc = Today();
    if (!FDM->Ini()->SkvozNakladNomerOsnov() && !IDDocReason) {
        CreateHintW(QStringLiteral("В программе установлена опция генерации номера накладной раздельно по основаниям\r"
                                   "В данном случае программа сгененировала код по основанию по умолчанию\r"
                                   "Если это основание не выбрано или оно не устраивает, то смените его \r"
                                   "и сгенерируйте номер заново"));
        IDDocReason = FDM->Ini()->DefaultOsnov(QStringLiteral("Default"), QString());
    }
    NumberDoc.clear();
    OpenInvoice(0, 0);
    ApplyNotShippedRule();
    if (NDefaultStopPR && TaThis.Active()) {
        DateShipping = 0;
        CheckShipping = false;
    }
    return TaThis.Active();
}

void InInvoiceDocument::OpenInvoice(qint64 ID, qint64 IDRow)
{
    FIsOpening = true;
    FAutoShowSumma = false;
    struct Finally
    {
        InInvoiceDocument *d;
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
        NacAltGrChecked = false;
        CheckMode = false;
        LastProducer = LastSertif = LastAnalize = 0;
        AdvInfoValues.clear();
        if (ID != 0) {
            fb::Statement *q = FPrepared->Get(QStringLiteral("select * from in_invoices where id = :ID"));
            q->SetParam(QStringLiteral("ID"), ID);
            q->Execute();
            if (q->Eof()) {
                q->Close();
                throw Exception(QStringLiteral("Не найдена накладная с ID=") + QString::number(ID));
            }
            auto V = [&](const char *c) { return q->Value(QLatin1String(c)); };
            NumberDoc = V("NUMBER_DOC").isNullOrEmpty() || V("NUMBER_DOC").toInt() == 0 ? QString() : V("NUMBER_DOC").toString();
            DateDoc = asDate(V("DATE_DOC"));
            FActiveTimeDoc = asDate(V("TIME_DOC"));
            IDStorage = asId(V("ID_STORAGE"));
            IDDocReason = asId(V("ID_DOC_REASONS"));
            IDOrg = asId(V("ID_ORGS"));
            IDConsignor = asId(V("ID_ORGS_CONSIGNOR"));
            IDManager = asId(V("ID_ORGS_AGENT"));
            IDFinance = asId(V("ID_ORGS_SOURCE_OF_FINANCE"));
            FID_CONTRACTS = asId(V("ID_IN_ORGS_CONTRACTS"));
            PayDeadline = asDate(V("PAY_DEADLINE"));
            DateShipping = asDate(V("DATE_SHIPPING"));
            NumberDocOrgs = asText(V("NUMBER_DOC_ORGS"));
            DateDocOrgs = asDate(V("DATE_DOC_ORGS"));
            NumberFactOrgs = asText(V("NUMBER_FACT_ORGS"));
            DateFactOrgs = asDate(V("DATE_FACT_ORGS"));
            InfoOrg = asText(V("INFO_ORG"));
            InfoStorage = asText(V("INFO_STORAGE"));
            InfoReason = asText(V("INFO_REASON"));
            InfoPreq = asText(V("INFO_PREQ")).trimmed();
            IDImportInvoice = asId(V("ID_IMPORT_INVOICES"));
            FCashSerialNumber = asText(V("CASH_SERIAL_NUM"));
            FCashSession = asText(V("CASH_SESSION"));
            FCashNumberDoc = V("CASH_NUMBER_DOC").isNullOrEmpty() ? 0 : V("CASH_NUMBER_DOC").toInt();
            FActiveID_User = asId(V("ID_DB_USERS"));
            q->Close();
            const QString user = asText(uib::UIBQueryValueDB(QStringLiteral("select name from db_users where id = :id"), {FActiveID_User}, DB()));
            LabUserName = user.isEmpty() ? QStringLiteral("[") + QString::number(FActiveID_User) + QStringLiteral("]") : user;
            const auto adv = rowsOf(DB(),
                QStringLiteral("select a.id_in_invoices_adv_names,a.fvalue from in_invoices_adv_values a where a.id_in_invoices = :ID"),
                {ID});
            for (const auto &r : adv) {
                const qint64 advId = r[0].toInt64();
                const Variant value = r[1];
                bool put = true;
                try {
                    put = !PutAdvInfoValue || PutAdvInfoValue(advId, value);
                } catch (const Exception &) {
                    put = false;
                }
                if (put)
                    AdvInfoValues[advId] = value;
                else
                    CreateHintE(QStringLiteral("Не могу проинициализировать дополнительную переменную :(") + QString::number(advId)
                                + QStringLiteral(",") + asText(value) + QStringLiteral(")"));
            }
        } else {
            DateDoc = Today();
            DateShipping = DateDoc;
            if (!IDStorage)
                IDStorage = GetAppIniFile()->CurrentStorage();
            if (!IDStorage)
                throw Exception(QStringLiteral("Нельзя выбрать накладную с неуказанным складом!"));
            FActiveTimeDoc = 0;
            if (!ini->DisableGensInDocs())
                NumberDoc = FDM->GetNewDocNumber(nullptr, dtInInvoice, IDStorage, DateDoc, IDDocReason, QString(), true);
            FActiveID_User = CurrentUserID();
            LabUserName.clear();
            PayDeadline = DateDocOrgs = DateFactOrgs = 0;
            NumberDocOrgs.clear();
            NumberFactOrgs.clear();
            InfoPreq.clear();
            FID_CONTRACTS = 0;
            ContractText.clear();
            IDManager = IDOrg ? asId(uib::UIBQueryValueDB(QStringLiteral("select id_manager from orgs where id = :id"), {IDOrg}, DB())) : 0;
            IDConsignor = IDFinance = 0;
            IDImportInvoice = 0;
            InfoOrg.clear();
            InfoStorage.clear();
            InfoReason.clear();
        }
        NameOrg = IDOrg ? asText(uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {IDOrg}, DB())) : QString();
        CheckShipping = DateShipping != 0;
        CheckContracts();
        activepartialdiscount = ini->CheckPartialDiscount();
        FActiveID = ID;
        StorageChanged();
        loadRows(ID);
        FAutoShowSumma = true;
        SetSortedIndex(FSortedIndex);
        ShowSummary();
        TaThis.First();
        FDocIsChanged = false;
        SetDocIsChanged(false);
        if (ID != 0 && IDRow != 0)
            TaThis.Locate(QStringLiteral("ID"), Variant(IDRow));
    } catch (const Exception &e) {
        CreateHintE(e.message(), kOpenErrorHeader);
        MSGResult = e.message();
        FActiveID = 0;
        TaThis.Close();
        SetDocIsChanged(false);
    }
}

void InInvoiceDocument::loadRows(qint64 ID)
{
    ++CalcFieldsDisabled;
    struct Back
    {
        InInvoiceDocument *d;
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
    rows->SetSQL(QStringLiteral("select a.* ,(select isenabled from in_invoices_rows_block where id = a.id) as block_isenabled "
                                "from in_invoices_rows a  where a.id_in_invoices = :ID order by a.id"));
    rows->SetParam(QStringLiteral("ID"), ID);
    rows->Execute();
    std::map<qint64, qint64> primaryOf;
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
        F("BlockIsEnabled")->SetValue(rows->Value(QStringLiteral("BLOCK_ISENABLED")));
        F("SUMMARY")->SetValue(rows->Value(QStringLiteral("SUMMARY_PRICE")));
        if (rows->FieldIndex(QStringLiteral("SUMMARY_PRICE_OUT")) >= 0)
            F("SUMMARY_OUT")->SetValue(rows->Value(QStringLiteral("SUMMARY_PRICE_OUT")));
        const qint64 rowId = rows->Value(QStringLiteral("ID")).toInt64();
        const auto link = cached(
            QStringLiteral("select id_out_invoices_rows, id_spec_rows from in_invoices_rows_join where id_in_invoices_rows = :id"),
            {rowId});
        if (!link.empty()) {
            F("ID_OUT_INVOICES_ROWS")->SetValue(link[0][0]);
            F("ID_SPEC")->SetValue(link[0][1]);
        }
        SetRecord();
        SetRecordSummary();
        TaThis.Post();
        primaryOf[rowId] = F("IDPRIMARY")->AsLargeInt();
        rows->Next();
    }
    rows->Close();
    loadMarks();
    (void)primaryOf;
}

void InInvoiceDocument::loadMarks()
{
    if (!FActiveID)
        return;
    std::map<qint64, qint64> primaryOf;
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next())
        primaryOf[fld(QStringLiteral("ID"))->AsLargeInt()] = fld(QStringLiteral("IDPRIMARY"))->AsLargeInt();
    const auto marks = rowsOf(DB(), 
        QStringLiteral("select m.id, m.id_in_invoices_rows, m.barcode, m.boxnumber, m.sgtin, m.sent_type from in_invoices_marks m "
                       "join in_invoices_rows r on r.id = m.id_in_invoices_rows where r.id_in_invoices = :id order by m.id"),
        {FActiveID});
    std::map<qint64, int> counts;
    for (const auto &m : marks) {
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
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
        const int c = counts[fld(QStringLiteral("ID"))->AsLargeInt()];
        if (c) {
            TaThis.Edit();
            fld(QStringLiteral("MARKS_COUNT"))->SetAsInteger(c);
            TaThis.Post();
        }
    }
}

InInvoiceCaptionState InInvoiceDocument::SetCaption()
{
    InInvoiceCaptionState s;
    s.DocumentOpen = TaThis.Active();
    const QString storageName =
        IDStorage ? asText(uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {IDStorage}, DB())) : QString();
    s.Caption = QStringLiteral("Приходная накладная: ");
    if (s.DocumentOpen) {
        const bool header = policy(QLatin1String(kRightHeader));
        s.HeaderEnabled = header;
        s.ReasonOrgEnabled = FActiveID == 0 || header;
        s.StorageEnabled = false;
        s.BodyEnabled = policy(QLatin1String(kRightBody));
        s.GridReadOnly = !s.BodyEnabled;
        s.SaveEnabled = policy(QLatin1String(kRightEdit));
        FormatSettings slash = GetFormatSettings();
        slash.DateSeparator = QLatin1Char('/');
        s.Caption += QStringLiteral(" от ") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), DateDoc, slash) + QStringLiteral(" № ") + NumberDoc.trimmed()
                     + QStringLiteral(" Склад: ") + storageName;
    } else {
        s.StorageEnabled = !GetAppIniFile()->UseOnlyCurrentStorage();
        // With no document the supplier's fields, the free texts, the contract and the dates
        // of payment and of the supplier's papers are empty.
        NumberDocOrgs.clear();
        NumberFactOrgs.clear();
        InfoPreq.clear();
        InfoOrg.clear();
        InfoStorage.clear();
        InfoReason.clear();
        FID_CONTRACTS = 0;
        ContractText.clear();
        PayDeadline = DateDocOrgs = DateFactOrgs = 0;
    }
    CheckWaybillInfo(s.LabWaybillInfoNum, s.LabWayBillInfoDT);
    return s;
}

bool InInvoiceDocument::SaveInvoice()
{
    if (BeforeSave)
        BeforeSave();
    InInvoiceSaver saver(*this);
    const bool ok = saver.Save();
    if (!MSGResult.isEmpty()) {
        if (ok)
            CreateHintW(MSGResult, QStringLiteral("Нефатальная ошибка"));
        else
            CreateHintE(MSGResult, QStringLiteral("Ошибка при сохранении накладной"));
    }
    return ok;
}

InInvoiceDocument::BarcodeCounts InInvoiceDocument::SaveBarcodesInReestr(int Mode)
{
    BarcodeCounts counts;
    if (!TaThis.Active())
        return counts;
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    const qint64 current = TaThis.RecordCount() ? fld(QStringLiteral("IDPRIMARY"))->AsLargeInt() : 0;
    std::vector<qint64> keys;
    if (Mode == 3 || (Mode == 2 && !SelectedRows.isEmpty())) {
        for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
            const qint64 key = fld(QStringLiteral("IDPRIMARY"))->AsLargeInt();
            if (Mode == 3 || SelectedRows.contains(key))
                keys.push_back(key);
        }
    } else if (current) {
        keys.push_back(current);
    }
    DisableCalcFields();
    auto restore = [&] {
        EnableCalcFields();
        if (current)
            TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(current));
    };
    try {
        for (const qint64 key : keys) {
            if (!TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(key)))
                continue;
            QString barcode = fld(QStringLiteral("BarCode"))->AsString().trimmed();
            if (barcode.isEmpty())
                barcode = fld(QStringLiteral("GTIN"))->AsString().trimmed().mid(1);
            const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
            if (goods == 0 || barcode.size() <= 5) {
                ++counts.Skipped;
                continue;
            }
            if (!uib::UIBQueryValueDB(QStringLiteral("select id from producers_barcodes where barcode = :barcode"), {barcode}, DB())
                     .isNullOrEmpty()) {
                ++counts.Unchanged;
                continue;
            }
            const qint64 producer = fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt();
            uib::UIBExecSQL(QStringLiteral("insert into producers_barcodes(barcode,id_goods,id_producers) values "
                                           "(:barcode,:id_goods,:id_producers)"),
                            {barcode, goods, producer ? Variant(producer) : Variant::null()}, DB());
            ++counts.Added;
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return counts;
}

QString InInvoiceDocument::BarcodeCountsText(const BarcodeCounts &c)
{
    QString text = QStringLiteral("Операция завершена.");
    if (c.Skipped > 0)
        text += QStringLiteral("\rПропущено ") + QString::number(c.Skipped) + QStringLiteral(", недостаточно параметров");
    if (c.Added > 0)
        text += QStringLiteral("\rДобавлено: ") + QString::number(c.Added) + QStringLiteral(" кодов");
    if (c.Unchanged > 0)
        text += QStringLiteral("\rБез изменений: ") + QString::number(c.Unchanged) + QStringLiteral(" кодов");
    return text;
}

bool InInvoiceDocument::IsSummerTerm(DateTime day) const
{
    TMyDBIniFile *ini = FDM->Ini();
    const int wd = ini->WinterBeginDay(), wm = ini->WinterBeginMonth();
    const int sd = ini->SummerBeginDay(), sm = ini->SummerBeginMonth();
    if (wd == 0 || wm == 0)
        return true;
    if (sd == 0 || sm == 0)
        return false;
    int y = 0, m = 0, d = 0;
    dt::DecodeDate(day, y, m, d);
    const int today = m * 100 + d;
    return today >= sm * 100 + sd && today < wm * 100 + wd;
}

int InInvoiceDocument::SupplierChosen(qint64 ID)
{
    if (ActiveID() != 0 || ID == 0)
        return -1;
    auto manager = [this](qint64 org) {
        return org ? asId(uib::UIBQueryValueDB(QStringLiteral("select id_manager from orgs where id = :id"), {org}, DB())) : 0;
    };
    const qint64 fromConsignor = manager(IDConsignor);
    const qint64 fromSupplier = fromConsignor ? 0 : manager(ID);
    if (fromConsignor || fromSupplier)
        IDManager = fromConsignor ? fromConsignor : fromSupplier;
    const qint64 summer = asId(uib::UIBQueryValueDB(QStringLiteral("select pay_period_s from orgs where id =:id"), {ID}, DB()));
    const qint64 winter = asId(uib::UIBQueryValueDB(QStringLiteral("select pay_period_w from orgs where id =:id"), {ID}, DB()));
    if (summer == 0 && winter == 0)
        return -1;
    return int(IsSummerTerm(Today()) ? summer : winter);
}

void InInvoiceDocument::ConsignorChosen(qint64 ID)
{
    const qint64 manager =
        ID ? asId(uib::UIBQueryValueDB(QStringLiteral("select id_manager from orgs where id = :id"), {ID}, DB())) : 0;
    if (manager)
        IDManager = manager;
    markChanged();
}

qint64 InInvoiceDocument::FindByNumber() const
{
    if (DateDoc == 0 || NumberDoc.trimmed().isEmpty() || IDStorage == 0)
        throw Exception(QStringLiteral("Нельзя найти накладную без указания даты, номера, склада"));
    QString sql = QStringLiteral("select first 1 ID from in_invoices where date_doc = :dt   and number_doc = :num   and "
                                 "id_storage = :id_storage");
    fb::VarArr params = {Variant::fromDateTime(DateDoc), GetNumberDoc(), IDStorage};
    if (IDDocReason) {
        sql += QStringLiteral("   and id_doc_reasons = :id_doc_reasons");
        params.push_back(IDDocReason);
    }
    return asId(uib::UIBQueryValueDB(sql, params, DB()));
}

void InInvoiceDocument::SetIDGoods(qint64 ID)
{
    const bool oldAuto = AutoShowSumma();
    SetAutoShowSumma(false);
    struct Restore
    {
        InInvoiceDocument *d;
        bool value;
        ~Restore() { d->SetAutoShowSumma(value); }
    } restore{this, oldAuto};
    if (!policy(QStringLiteral("OPER:IN_INVOICES:EDIT:BODY")))
        throw Exception(QStringLiteral("Нельзя редактировать состав документа данному пользователю"));
    const VarArr goods = uib::UIBQueryValuesDB(
        QStringLiteral("select id, isdisabled, nds, id_producers from goods where id = :id"), {ID}, DB());
    if (goods.empty() || goods[0].isNullOrEmpty())
        throw Exception(QStringLiteral("Не найден товар в справочнике с кодом ID = ") + QString::number(ID));
    if (!IgnoreCheckNotUsedNN && !goods[1].isNullOrEmpty() && goods[1].toInt() == 1) {
        const int type = FDM->GetDocReasonType(IDDocReason);
        if (type != 1 && type != 2)
            throw Exception(QStringLiteral("Товар является отключенным, нельзя выбирать в приход отключенный товар!"));
    }
    if (TaThis.State() != dsBrowse)
        TaThis.Cancel();
    TaThis.Append();
    try {
        fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(ID);
        SetRecord();
        if (fld(QStringLiteral("PRICE_OUT"))->AsCurrency() == Currency()) {
            const int nds = goods[2].isNullOrEmpty() ? 0 : goods[2].toInt();
            if (!FDM->Ini()->NotNDSProd())
                fld(QStringLiteral("NDS_OUT"))->SetAsInteger(
                    FDM->GetNDSFromProducerBarcodes(fld(QStringLiteral("BarCode"))->AsString(), nds));
            fld(QStringLiteral("NDS"))->SetAsInteger(nds);
            fld(QStringLiteral("ID_PRODUCERS"))->SetValue(goods[3].isNullOrEmpty() ? Variant::null() : goods[3]);
            if (!FDM->Ini()->NoDefaultZCens() && fld(QStringLiteral("PRICE"))->AsCurrency() == Currency()) {
                const Variant price = uib::UIBQueryValueDB(
                    QStringLiteral("select first 1 price_in_current from goods_registries where id_goods = :id and id_storage is null"),
                    {ID}, DB());
                if (!price.isNullOrEmpty())
                    fld(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(std::round(price.toDouble() * 100) / 100));
            }
            CheckCenaInPrihod(true);
            if (NInsProducer && LastProducer)
                fld(QStringLiteral("ID_PRODUCERS"))->SetAsLargeInt(LastProducer);
            if (NInsSertif && LastSertif)
                fld(QStringLiteral("ID_CERTIFIERS"))->SetAsLargeInt(LastSertif);
            if (NInsAnalize && LastAnalize)
                fld(QStringLiteral("ID_CERTIFIERS_ANALIZE"))->SetAsLargeInt(LastAnalize);
        }
    } catch (...) {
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

// ---------------------------------------------------------------------------------------------
// Barcodes, marks, returns and series

namespace {

const QString kCompareOver = QStringLiteral("Количество позиций больше отмеченного в накладной");
const QString kMedHeader = QStringLiteral("Маркированные мед.изделия");

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

void InInvoiceDocument::playSound(const char *name)
{
    GetAppIniFile()->PlaySound(QString::fromLatin1(name));
}

QString InInvoiceDocument::GetBarcode() const
{
    return TaThis.Active() && TaThis.RecordCount() ? fld(QStringLiteral("BarCode"))->AsString() : QString();
}

bool InInvoiceDocument::locateRow(const QString &FieldName, const QString &Value)
{
    if (Value.isEmpty())
        return false;
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next())
        if (fld(FieldName)->AsString() == Value)
            return true;
    return false;
}

void InInvoiceDocument::bumpCheckCount()
{
    fld(QStringLiteral("QUANTITY_CHECK"))->SetAsLargeInt(fld(QStringLiteral("QUANTITY_CHECK"))->AsLargeInt() + 1);
    fld(QStringLiteral("QUANTITY_CHECK_DNMR"))->Clear();
    fld(QStringLiteral("QUANTITY_CHECK_STRING"))
        ->SetAsString(QString::number(fld(QStringLiteral("QUANTITY_CHECK"))->AsLargeInt()));
}

void InInvoiceDocument::addCheckCount()
{
    TaThis.Edit();
    bumpCheckCount();
    TaThis.Post();
}

bool InInvoiceDocument::checkCountExceeded() const
{
    const TRational check = MakeRational(fld(QStringLiteral("QUANTITY_CHECK"))->AsLargeInt(), 1);
    return check > fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
}

void InInvoiceDocument::compareBarcode(const QString &Code)
{
    if (TaThis.State() == dsInsert && fld(QStringLiteral("ID_GOODS"))->IsNull())
        TaThis.Cancel();
    else if (TaThis.State() != dsBrowse)
        TaThis.Post();
    if (TaThis.RecordCount() == 0) {
        CreateHintW(QStringLiteral("Таблица пуста, режим сравнения невозможен"));
        return;
    }
    const Bookmark current = TaThis.GetBookmark();
    auto matches = [&] {
        return fld(QStringLiteral("BarCode"))->AsString() == Code || fld(QStringLiteral("GTIN"))->AsString() == Code;
    };
    bool found = locateRow(QStringLiteral("BarCode"), Code) || locateRow(QStringLiteral("GTIN"), Code);
    if (!found) {
        TaThis.GotoBookmark(current);
        const qint64 chosen = NoDialog || !ChooseRow ? 0 : ChooseRow();
        if (!chosen)
            return;
        if (!TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(chosen))) {
            CreateHintW(QStringLiteral("Не могу найти выбранную строку. Обратитесь в техподдержку"));
            return;
        }
        TaThis.Edit();
        fld(QStringLiteral("BarcodeCheck"))->SetAsString(fld(QStringLiteral("BarCode"))->AsString());
        fld(QStringLiteral("BarCode"))->SetAsString(Code);
        TaThis.Post();
        addCheckCount();
        if (checkCountExceeded())
            CreateHintW(kCompareOver, QStringLiteral("Сравнение"), 5);
        return;
    }
    Bookmark last = TaThis.GetBookmark();
    for (; !TaThis.Eof(); TaThis.Next()) {
        if (!matches())
            continue;
        last = TaThis.GetBookmark();
        if (MakeRational(fld(QStringLiteral("QUANTITY_CHECK"))->AsLargeInt(), 1)
            < fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"))) {
            addCheckCount();
            return;
        }
    }
    TaThis.GotoBookmark(last);
    addCheckCount();
    if (checkCountExceeded())
        CreateHintW(kCompareOver, QStringLiteral("Сравнение"), 5);
}

void InInvoiceDocument::SetBarcode(const QString &Code)
{
    if (!TaThis.Active())
        return;
    if (CheckMode && Code.size() < 15) {
        compareBarcode(Code);
        if (FAutoShowSumma)
            ShowSummary();
        return;
    }
    if (TaThis.RecordCount() == 0 && TaThis.State() == dsBrowse)
        TaThis.Append();
    else
        ensureEdit();
    if (fld(QStringLiteral("ID_GOODS"))->IsNull() && !Code.isEmpty()) {
        qint64 goods = 0;
        Variant producer;
        {
            ControlsDisabler off(&TaThis);
            const auto g = cached(QStringLiteral("select id, id_producers from goods where barcode = :barcode"), {Code});
            if (!g.empty()) {
                goods = g[0][0].toInt64();
                producer = g[0][1];
            } else {
                const auto p = cached(
                    QStringLiteral("select id_goods, id_producers from producers_barcodes where barcode = :barcode"), {Code});
                if (!p.empty() && !p[0][0].isNullOrEmpty()) {
                    goods = p[0][0].toInt64();
                    producer = p[0][1];
                }
            }
            if (goods) {
                fld(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods);
                fld(QStringLiteral("ID_PRODUCERS"))->SetValue(producer.isNullOrEmpty() ? Variant::null() : producer);
                fld(QStringLiteral("BarCode"))->SetAsString(Code);
            }
        }
        if (!goods) {
            playSound("InvoiceMarkError");
            CreateHintW(QStringLiteral("Штрихкод не найден в справочнике товаров и реестре цен"));
            return;
        }
        SetDocIsChanged(true);
        TaThis.Post();
        if (SelectColumn)
            SelectColumn(QStringLiteral("QUANTITY"));
        return;
    }
    if (Code.size() < 15) {
        if (Code != fld(QStringLiteral("BarCode"))->AsString()) {
            fld(QStringLiteral("BarCode"))->SetAsString(Code);
            TaThis.Post();
            CreateHint(QStringLiteral("Штрихкод установлен в текущей строке"), QStringLiteral("Штрихкод"), 3);
        }
        return;
    }
    setMark(Code);
}

void InInvoiceDocument::setMark(const QString &Code)
{
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    if (CDSMarks.Locate(QStringLiteral("BARCODE"), Variant(Code))) {
        playSound("InvoiceMarkDoubleError");
        TaThis.Locate(QStringLiteral("IDPRIMARY"), CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->Value());
        CreateHintW(QStringLiteral("Марка уже введена в накладную!"));
        return;
    }
    const Bookmark current = TaThis.GetBookmark();
    QString gtin, serial, batch, expiry;
    if (MDLPDecodeMarkMed(Code, gtin, serial, batch, expiry)) {
        const QString sgtin = gtin + serial;
        if (CDSMarks.Locate(QStringLiteral("SGTIN"), Variant(sgtin))) {
            playSound("InvoiceMarkDoubleError");
            TaThis.Locate(QStringLiteral("IDPRIMARY"), CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->Value());
            CreateHintW(QStringLiteral("Данный SGTIN уже введен в накладную!"));
            return;
        }
        const QString b = CorrectBarCode(gtin.mid(1), false, false, false, false);
        if (fld(QStringLiteral("BarCode"))->AsString() == b || fld(QStringLiteral("GTIN"))->AsString() == gtin) {
            AddMarkToRow(Code, sgtin, QString(), kMedHeader,
                         QStringLiteral("Марка добавлена к списку марок для текущей позиции"));
            return;
        }
        if (locateRow(QStringLiteral("BarCode"), b)) {
            AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Маркировканные мед.изделия"),
                         QStringLiteral("Марка добавлена к списку марок для штрихкода: ") + b);
            return;
        }
        if (locateRow(QStringLiteral("GTIN"), gtin)) {
            AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Маркировканные мед.изделия"),
                         QStringLiteral("Марка добавлена к списку марок для GTIN: ") + gtin);
            return;
        }
        TaThis.GotoBookmark(current);
        const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
        int answer = 0;
        if (FDM->IDGOODSInFilterMED(goods) || fld(QStringLiteral("IsMarking"))->AsInteger() != 0) {
            playSound("InvoiceMarkConfirm");
            if (!fld(QStringLiteral("BarCode"))->AsString().isEmpty()) {
                if (ask(QStringLiteral("Код GTIN марки не найден в накладной\r\nДобавить эту марку в текущую позицию "
                                       "(GTIN марки и штрихкод не совпадают)?"),
                        QString(), answer))
                    AddMarkToRow(Code, sgtin, QString(), kMedHeader, QStringLiteral("Марка добавлена в текущую позицию"));
            } else if (ask(QStringLiteral("Не найден товар по введенному GTIN марки, но текущая строка накладной имеет "
                                          "пустой штрихкод, и это товар является маркируемым.\r\nДобавить марку и "
                                          "штрихкод к этому товару?"),
                           QString(), answer)) {
                AddMarkToRow(Code, sgtin, b, kMedHeader,
                             QStringLiteral("Марка и ШТРИХКОД добавлены к списку марок для текущей позиции"));
            }
        } else {
            playSound("InvoiceMarkConfirm");
            if (ask(QStringLiteral("Введенная марка опознана как мед.изделие, но её GTIN не совпадает ни с одним из "
                                   "имеющихся в накладной штрихкодов (EAN13)\r\nДобавить эту марку в текущую позицию, "
                                   "НЕ помеченную как маркированный товар?"),
                    QString(), answer))
                AddMarkToRow(Code, sgtin, QString(), kMedHeader, QStringLiteral("Марка добавлена в текущую позицию"));
        }
        return;
    }
    const QString sscc = MDLPExtractSSCC(Code);
    if (sscc.size() == 18) {
        playSound("InvoiceMarkConfirm");
        int answer = 0;
        if (ask(QStringLiteral("Добавить данный SSCC в текущую строку?"), QString(), answer))
            AddMarkToRow(Code, QString(), QString(), kMedHeader, QStringLiteral("Марка добавлена в текущую позицию"),
                         sscc);
        return;
    }
    const QString sgtin = Code.left(21);
    const qint64 goods = fld(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const QString barcode = fld(QStringLiteral("BarCode"))->AsString();
    if (allDigits(Code.left(14))) {
        const QString b = CorrectBarCode(Code.left(14).mid(1), false, false, false, false);
        if (barcode == b) {
            AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Маркированный товар"),
                         QStringLiteral("Марка добавлена к списку марок для текущей позиции"));
            return;
        }
        if (barcode.isEmpty() && goods && FDM->IDGOODSInFilterTOBACCO(goods)) {
            AddMarkToRow(Code, sgtin, b, QStringLiteral("Маркированный товар"),
                         QStringLiteral("Марка и ШТРИХКОД добавлены к списку марок для текущей позиции"));
            return;
        }
        if (goods && FDM->IDGOODSInFilterEGAIS(goods)) {
            AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Марка ЕГАИС"),
                         QStringLiteral("Марка добавлена к списку марок в текущей строке"));
            return;
        }
    } else if (goods && FDM->IDGOODSInFilterEGAIS(goods)) {
        AddMarkToRow(Code, sgtin, QString(), QStringLiteral("Марка ЕГАИС"),
                     QStringLiteral("Марка добавлена к списку марок в текущей строке"), QString(), 3);
        return;
    }
    playSound("InvoiceMarkError");
    CreateHintW(QStringLiteral("Марка не опознана как принадлежащая товарам, подлежащим маркировке, ввести невозможно."));
}

bool InInvoiceDocument::AddMarkToRow(const QString &Code, const QString &SGTIN, const QString &BarCode,
                                     const QString &Header, QString Text, const QString &BoxNumber, int Time)
{
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    const TRational quantity = fieldRational(QStringLiteral("QUANTITY"), QStringLiteral("QUANTITY_DNMR"));
    if (!(quantity > MakeRational(fld(QStringLiteral("MARKS_COUNT"))->AsInteger(), 1))) {
        playSound("InvoiceMarkConfirm");
        int answer = 0;
        if (!ask(QStringLiteral("Количество введенный в данную позицию марок больше или равно количеству единиц.\r\n"
                                "Вы хотите продолжить ввод марок в данную позицию?"),
                 QString(), answer))
            return false;
        Text.clear();
    }
    CDSMarks.Append();
    CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetValue(fld(QStringLiteral("IDPRIMARY"))->Value());
    CDSMarks.FieldByName(QStringLiteral("BARCODE"))->SetAsString(Code);
    if (!SGTIN.isEmpty())
        CDSMarks.FieldByName(QStringLiteral("SGTIN"))->SetAsString(SGTIN);
    if (!BoxNumber.isEmpty())
        CDSMarks.FieldByName(QStringLiteral("BOXNUMBER"))->SetAsString(BoxNumber);
    CDSMarks.Post();
    {
        ControlsDisabler off(&TaThis);
        TaThis.Edit();
        fld(QStringLiteral("MARKS_COUNT"))->SetAsInteger(fld(QStringLiteral("MARKS_COUNT"))->AsInteger() + 1);
        if (CheckMode)
            bumpCheckCount();
        if (!BarCode.isEmpty())
            fld(QStringLiteral("BarCode"))->SetAsString(BarCode);
        TaThis.Post();
    }
    // A new mark is a change of the document to be saved.
    SetDocIsChanged(true);
    playSound("InvoiceMarkInserted");
    if (!Text.isEmpty())
        CreateHint(Text, Header, Time);
    if (FAutoShowSumma)
        ShowSummary();
    return true;
}

void InInvoiceDocument::TaThisBarCodeChange(Field &Sender)
{
    if (TaThis.ControlsDisabled() || FIsOpening || FInBarCodeChange)
        return;
    FInBarCodeChange = true;
    struct Release
    {
        bool &flag;
        ~Release() { flag = false; }
    } release{FInBarCodeChange};
    markChanged();
    const QString code = CorrectBarCode(Sender.AsString(), false, false, false, false);
    if (code != Sender.AsString())
        Sender.SetAsString(code);
    if (code.isEmpty() || !fld(QStringLiteral("ID_GOODS"))->IsNull())
        return;
    const auto p =
        cached(QStringLiteral("select id_goods, id_producers from producers_barcodes where barcode = :barcode"), {code});
    Variant goods, producer;
    if (!p.empty() && !p[0][0].isNullOrEmpty()) {
        goods = p[0][0];
        producer = p[0][1];
    } else {
        const auto g = cached(QStringLiteral("select id, id_producers from goods where barcode = :barcode"), {code});
        if (!g.empty()) {
            goods = g[0][0];
            producer = g[0][1];
        } else if (FDM->Ini()->AddBarCodeInProducerIfNotFound() && AddProducerBarcode && !NoDialog) {
            qint64 newGoods = 0, newProducer = 0;
            if (AddProducerBarcode(code, newGoods, newProducer) && newGoods) {
                goods = newGoods;
                producer = newProducer ? Variant(newProducer) : Variant::null();
            }
        }
    }
    if (goods.isNullOrEmpty())
        return;
    fld(QStringLiteral("ID_GOODS"))->SetValue(goods);
    fld(QStringLiteral("ID_PRODUCERS"))->SetValue(producer.isNullOrEmpty() ? Variant::null() : producer);
}

bool InInvoiceDocument::ScannerEvent(QString &Code)
{
    if (!TaThis.Active() || Code.isEmpty())
        return false;
    const QString code = Code;
    Code.clear();
    const TidTypeRec org = FDM->GetIDByBarcode(code, idtOrg);
    if (org.ID) {
        IDOrg = org.ID;
        NameOrg = asText(uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {org.ID}, DB()));
        markChanged();
        if (OnSupplierScanned)
            OnSupplierScanned(org.ID);
        return true;
    }
    SetBarcode(code);
    return true;
}

void InInvoiceDocument::SetRowFromOutJournalGoods(TRational Quantity, qint64 ID)
{
    if (!TaThis.Active())
        throw Exception(QStringLiteral("Накладная возврата не открыта!"));
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    const auto sold = cached(QStringLiteral("select a.id, a.id_in_invoices_rows, r.id_cards from out_invoices_rows a "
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
        if (Quantity.Denominator > 1)
            fld(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(Quantity.Denominator);
        else
            fld(QStringLiteral("QUANTITY_DNMR"))->Clear();
        fld(QStringLiteral("QUANTITY"))->SetAsLargeInt(Quantity.Numerator);
        SetRecord();
        {
            ControlsDisabler off(&TaThis);
            fld(QStringLiteral("ID"))->Clear();
        }
        fld(QStringLiteral("ID_CARDS"))->SetValue(sold[0][2].isNullOrEmpty() ? Variant::null() : sold[0][2]);
        fld(QStringLiteral("ID_OUT_INVOICES_ROWS"))->SetAsLargeInt(ID);
        SetRecordSummary();
    } catch (...) {
        if (TaThis.State() != dsBrowse)
            TaThis.Post();
        throw;
    }
    TaThis.Post();
    if (!TaThis.ControlsDisabled() && FAutoShowSumma)
        ShowSummary();
}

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
    if (WithProducer)
        sql += QStringLiteral("and b.id_producers = :id_producers\n");
    sql += QStringLiteral("order by  b.id desc");
    int count = 0;
    const Bookmark current = TaThis.GetBookmark();
    ControlsDisabler off(&TaThis);
    for (TaThis.First(); !TaThis.Eof(); TaThis.Next()) {
        if (StopRequested && StopRequested())
            break;
        const QString seria = fld(QStringLiteral("SERIA"))->AsString();
        std::vector<std::vector<Variant>> found;
        if (!seria.isEmpty()) {
            fb::VarArr params{fld(QStringLiteral("ID_GOODS"))->AsLargeInt(), seria, fld(QStringLiteral("ID"))->AsLargeInt()};
            if (WithProducer)
                params.push_back(idOrNull(fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt()));
            found = cached(sql, params);
        }
        TaThis.Edit();
        if (found.empty()) {
            for (const char *n : {"FSID_DOC_DETAIL", "FSID_DOC", "FSNUMBER_DOC", "FSDATE_DOC"})
                fld(QLatin1String(n))->Clear();
        } else {
            fld(QStringLiteral("FSID_DOC_DETAIL"))->SetValue(found[0][1]);
            fld(QStringLiteral("FSID_DOC"))->SetValue(found[0][0]);
            fld(QStringLiteral("FSNUMBER_DOC"))->SetValue(found[0][3]);
            fld(QStringLiteral("FSDATE_DOC"))->SetValue(found[0][2]);
            ++count;
        }
        TaThis.Post();
    }
    if (TaThis.BookmarkValid(current))
        TaThis.GotoBookmark(current);
    return count;
}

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
            Field *f = fld(QLatin1String(kCopied[k][0]));
            const bool empty = f->IsNull() || f->AsString().isEmpty()
                               || ((f->DataType() == ftLargeint || f->DataType() == ftDate) && f->AsLargeInt() == 0);
            if (empty && !r[0][k + 1].isNullOrEmpty())
                f->SetValue(r[0][k + 1]);
        }
        TaThis.Post();
    }
    if (TaThis.BookmarkValid(current))
        TaThis.GotoBookmark(current);
}

void InInvoiceDocument::BarcodesFromProducers()
{
    if (!TaThis.Active())
        return;
    if (TaThis.State() != dsBrowse)
        TaThis.Post();
    if (TaThis.RecordCount() == 0)
        return;
    const int recNo = TaThis.RecNo();
    auto one = [&] {
        const Variant bc = cachedValue(QStringLiteral("select first 1 barcode from producers_barcodes where id_goods = "
                                                      ":id_goods and id_producers is not distinct from :id_producers"),
                                       {fld(QStringLiteral("ID_GOODS"))->AsLargeInt(),
                                        idOrNull(fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt())});
        if (!asText(bc).isEmpty()) {
            TaThis.Edit();
            fld(QStringLiteral("BarCode"))->SetAsString(asText(bc));
            TaThis.Post();
        }
    };
    {
        ControlsDisabler off(&TaThis);
        if (SelectedRows.isEmpty()) {
            one();
        } else {
            for (TaThis.First(); !TaThis.Eof(); TaThis.Next())
                if (SelectedRows.contains(fld(QStringLiteral("IDPRIMARY"))->AsLargeInt()))
                    one();
        }
    }
    SetDocIsChanged(true);
    TaThis.SetRecNo(recNo);
}
