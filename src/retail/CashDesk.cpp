#include "CashDesk.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "Field.h"
#include "Formatting.h"
#include "LogFileUnit.h"
#include "LotPicker.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "StringList.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include "AppDataFolderUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cmath>

namespace {

const QString kNoStock = QStringLiteral("Нет в наличии такого товара!");
const QString kAllTaken = QStringLiteral("Нет в наличии такого товара или выбрано всё, что оставалось, в чек!");
const QString kWeightShort = QStringLiteral("Не удалось списать товара в таком количестве");
const QString kNoMinus = QStringLiteral("Запрещены отрицательные остатки!");
const QString kBlocked = QStringLiteral("Данный товар запрещен к отгрузке");
const QString kDoubleCard = QStringLiteral("Нельзя выбирать два раза одну карточку\rв один документ!");

TMyDBIniFile *Ini() { return DM() ? DM()->Ini() : nullptr; }

QString LotKey(qint64 id) { return QStringLiteral("ID : ") + QString::number(id); }
QString GoodsKey(qint64 id) { return QStringLiteral("ID_GOODS : ") + QString::number(id); }

// The receipt table's stored fields: name, type, size.
struct Def
{
    const char *Name;
    DataType Type;
    int Size;
};
const Def kFields[] = {
    {"IDPRIMARY", ftAutoInc, 0}, {"IDPRIMARY_PARENT", ftInteger, 0}, {"IDPRIMARY_GIFT", ftInteger, 0},
    {"ID_GOODS_GIFTS", ftLargeint, 0}, {"ID_NEW", ftLargeint, 0}, {"ID", ftLargeint, 0}, {"ID_CARDS", ftLargeint, 0},
    {"ID_GOODS", ftLargeint, 0}, {"NAME", ftString, 300}, {"CODE", ftString, 10}, {"ARTICLE", ftString, 15},
    {"UNITS", ftString, 20}, {"BARCODE", ftString, 20}, {"GTIN", ftString, 50}, {"MNN", ftString, 300},
    {"BOX", ftString, 10}, {"SERIA", ftString, 100}, {"SHELF_LIFE", ftDate, 0}, {"ID_PRODUCERS", ftLargeint, 0},
    {"NAME_PRODUCER", ftString, 300}, {"ID_COUNTRIES", ftLargeint, 0}, {"NAME_COUNTRY", ftString, 300},
    {"PRICE", ftCurrency, 0}, {"PRICE_OUT", ftCurrency, 0}, {"PRICE_IN", ftCurrency, 0}, {"PRICE_SUP", ftCurrency, 0},
    {"PRICE_FIRST", ftCurrency, 0}, {"PRICE_REGISTRY", ftCurrency, 0}, {"PRICE_RP", ftCurrency, 0},
    {"MAXPRICE", ftCurrency, 0}, {"QUANTITY", ftLargeint, 0}, {"QUANTITY_DNMR", ftInteger, 0},
    {"QUANTITY_STRING", ftString, 20}, {"NDS", ftInteger, 0}, {"NDS_SUP", ftInteger, 0}, {"NDS_OUT", ftSmallint, 0},
    {"TAXTYPE", ftInteger, 0}, {"CASH_SECTION", ftInteger, 0}, {"SECTION", ftInteger, 0},
    {"BALANCE", ftLargeint, 0}, {"BALANCE_DNMR", ftInteger, 0}, {"BALANCE_STRING", ftString, 30},
    {"BALANCE_CARD", ftLargeint, 0}, {"BALANCE_CARD_DNMR", ftInteger, 0}, {"BALANCE_CARD_STRING", ftString, 50},
    {"BALANCE_FUTURE", ftLargeint, 0}, {"BALANCE_FUTURE_DNMR", ftInteger, 0}, {"BALANCE_FUTURE_STRING", ftString, 30},
    {"BALANCE_FUTURE_CARD", ftLargeint, 0}, {"BALANCE_FUTURE_CARD_DNMR", ftInteger, 0},
    {"BALANCE_FUTURE_CARD_STRING", ftString, 50}, {"ID_ORGS", ftLargeint, 0}, {"NAME_ORGS", ftString, 100},
    {"ID_ORGS_IN", ftLargeint, 0}, {"NAME_ORGS_IN", ftString, 100}, {"DATE_DOC", ftDateTime, 0},
    {"DATE_DOC_IN", ftDateTime, 0}, {"ID_DOC_REASONS", ftLargeint, 0}, {"CODE_DOC_REASONS", ftString, 30},
    {"ID_DOC_REASONS_IN", ftLargeint, 0}, {"CODE_DOC_REASONS_IN", ftString, 20},
    {"ID_DOC_REASONS_SUP", ftLargeint, 0}, {"CODE_DOC_REASONS_SUP", ftString, 20}, {"FIXED_DISCOUNTS", ftFloat, 0},
    {"FIXED_DISCOUNTS_SUMMARY", ftCurrency, 0}, {"ISPARTIALDISCOUNT", ftSmallint, 0}, {"MAXDISCOUNT", ftInteger, 0},
    {"MAXPERCENT", ftFloat, 0}, {"MAXPERCENT_OPT", ftFloat, 0}, {"MAXPRICE_REG", ftCurrency, 0},
    {"ISLIVENEED", ftSmallint, 0}, {"ISNARCOTIC", ftSmallint, 0}, {"ISRECEPTED", ftSmallint, 0},
    {"IsNeedRecept", ftSmallint, 0}, {"ISREQUIRED", ftSmallint, 0}, {"MINQUANTITY", ftInteger, 0},
    {"ISFLOATBARCODE", ftSmallint, 0}, {"DR_DSC_OFF", ftSmallint, 0}, {"ismarking", ftSmallint, 0},
    {"individual_order", ftSmallint, 0}, {"NeedMark", ftBoolean, 0}, {"MARKS_BARCODES", ftMemo, 0},
    {"MARKS_SGTIN", ftString, 30}, {"TYPE_BS", ftSmallint, 0}, {"TYPENAME_BS", ftString, 100},
    {"ID_BS", ftLargeint, 0}, {"SERIA_BS", ftString, 50}, {"PARAM_BS", ftString, 100}, {"NAME_BSL", ftString, 50},
    {"DATE_DOC_BSL", ftDateTime, 0}, {"ACTION_LAB", ftString, 10}, {"ID_IN_PREQ_ROWS", ftLargeint, 0},
    {"info_preq", ftString, 250}, {"LITRES", ftFloat, 0}, {"INFO", ftMemo, 0}, {"COMMENTS", ftString, 300},
};

const Def kCalcFields[] = {
    {"RECN", ftInteger, 0}, {"SUMMA", ftCurrency, 0}, {"PRICE_DNMR", ftCurrency, 0},
    {"DISCOUNTPERCENT", ftFloat, 0}, {"PERCENT", ftFloat, 0}, {"FIRSTPERCENT", ftFloat, 0},
};

TRational RationalOf(const Variant &num, const Variant &dnmr)
{
    const qint64 n = num.isNull() ? 0 : num.toInt64();
    const qint64 d = dnmr.isNull() ? 1 : dnmr.toInt64();
    return MakeRational(n, int(d == 0 ? 1 : d));
}

void PutRational(DataSet &ds, const QString &field, TRational v, bool withString = true)
{
    ds.FieldByName(field)->SetAsLargeInt(v.Numerator);
    ds.FieldByName(field + QStringLiteral("_DNMR"))->SetAsInteger(int(v.Denominator));
    if (withString)
        ds.FieldByName(field + QStringLiteral("_STRING"))->SetAsString(RationalToString(v, false));
}

// A weight barcode's quantity digits, the last three of them decimals, read exactly as a
// decimal fraction; anything but digits reads as 0.
TRational WeightQuantity(QString text)
{
    if (text.isEmpty())
        return RationalInit(0);
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return RationalInit(0);
    if (text.size() > 3)
        text.insert(text.size() - 3, QLatin1Char('.'));
    return ParseStringToRational(text);
}

} // namespace

TCashDesk::TCashDesk()
{
    ChooseLots = [](TLotPicker &p) { return ShowLotPicker(p); };
    Mode(QStringLiteral("ActionNal"))->Checked = true;
    defineTable();
}

TCashDesk::~TCashDesk()
{
    // The rows left unsaved go to the cashier's log; the table as it is stays in the recovery
    // file for the next opening the same day.
    CheckUserLog(sulsClose);
    try {
        if (TaThis.Active())
            SaveRecoveryFile();
    } catch (...) {
    }
}

QString TCashDesk::RecoveryFileName() const
{
    return GetAppLocalDataFolder() + QStringLiteral("cashtmp/") + Name + QStringLiteral("_cashform.cds");
}

void TCashDesk::SaveRecoveryFile()
{
    QDir().mkpath(GetAppLocalDataFolder() + QStringLiteral("cashtmp"));
    if (TaThis.Active()) {
        TaThis.SaveToFile(RecoveryFileName(), PacketFormat::Binary);
    } else {
        MemDataSet empty;
        empty.GetFieldDefs() = TaThis.GetFieldDefs();
        empty.CreateDataSet();
        empty.SaveToFile(RecoveryFileName(), PacketFormat::Binary);
    }
}

void TCashDesk::OpenNaklad()
{
    FPrintedPasses.clear();
    TaThis.Close();
    FQuantities.clear();
    if (!StopRestoreCashSession)
        restoreSession();
    if (!TaThis.Active())
        TaThis.CreateDataSet();
    TaThis.SetLogChanges(false);
    SaveRecoveryFile();
    RefreshCashState();
    UpdateReceptPanel(false);
    // The received sum of the finished receipt stays shown until the clear timer when it runs.
    TAppIniFile *app = GetAppIniFile();
    if (app && app->RosnSummaDelay() > 0 && !ReceivedSum.isZero()) {
        CanRefreshSumma = false;
    } else {
        ReceivedSum = Currency();
        ShowSumma();
    }
    ClientID = 0;
    EditAddInfo.clear();
    EditEMail.clear();
    EditAgentText.clear();
    ReceptSeria.clear();
    ReceptNumber.clear();
    ReceptDate = 0;
    EditInfoPreq.clear();
    TMyDBIniFile *ini = Ini();
    if (ini && ini->DisableRoundForCashPay() && !ActionNal) {
        CurrRovnParam = CurrRovnParamIsLiveneed = 0;
        CurrRovnparamUp = CurrRovnParamUpIsLiveneed = false;
    } else if (ini) {
        CurrRovnParam = ini->DefaultInvoiceRound();
        CurrRovnparamUp = ini->DefaultInvoiceRoundUp();
        CurrRovnParamIsLiveneed = ini->DefaultInvoiceRoundIsLiveneed();
        CurrRovnParamUpIsLiveneed = ini->DefaultInvoiceRoundUpIsLiveneed();
    }
}

void TCashDesk::CloseNaklad()
{
    FPrintedPasses.clear();
    if (TaThis.Active()) {
        TaThis.EmptyDataSet();
        SaveRecoveryFile();
        TaThis.Close();
    }
    FQuantities.clear();
}

// The receipt left in the recovery file today, back into the table on the user's OK: loaded
// from a copy, every row counted again in FQuantities.
void TCashDesk::restoreSession()
{
    const QString file = RecoveryFileName();
    const QFileInfo info(file);
    if (!info.exists() || info.lastModified() < dt::ToQDateTime(std::floor(dt::Now())))
        return;
    try {
        MemDataSet saved;
        saved.LoadFromFile(file);
        if (saved.IsEmpty())
            return;
        if (GetConfirm(QStringLiteral("Восстановить не сохраненные данные из последней сессии?")) != 1)
            return;
        QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/tempcdsXXXXXX.CDS"));
        if (!copy.open() || !QFile::remove(copy.fileName()) || !QFile::copy(file, copy.fileName()))
            throw Exception(QStringLiteral("Не удалось скопировать файл ") + file);
        MemDataSet rows;
        rows.LoadFromFile(copy.fileName());
        TaThis.CreateDataSet();
        FRestoring = true;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            TaThis.Append();
            for (int i = 0; i < rows.FieldCount(); ++i) {
                Field *src = rows.Fields(i);
                if (Field *dst = TaThis.FindField(src->FieldName()); dst && dst->Kind() == fkData)
                    dst->SetValue(src->Value());
            }
            TaThis.Post();
        }
        FRestoring = false;
        TaThis.First();
        ShowSumma();
    } catch (const Exception &e) {
        FRestoring = false;
        TaThis.Close();
        FQuantities.clear();
        CreateHintW(e.message(), QStringLiteral("Восстановление данных предыдущей сессии"), 60);
    }
}

void TCashDesk::defineTable()
{
    TaThis.ClearFields();
    TaThis.GetFieldDefs().Clear();
    for (const Def &d : kFields) {
        Field *f = TaThis.CreateField(QString::fromLatin1(d.Name), d.Type, d.Size);
        if (d.Type == ftCurrency)
            f->Currency = true;
    }
    for (const Def &d : kCalcFields) {
        Field *f = TaThis.CreateField(QString::fromLatin1(d.Name), d.Type, d.Size, fkCalculated);
        if (d.Type == ftCurrency)
            f->Currency = true;
    }
    TaThis.AddIndex(QStringLiteral("KeyField"), QStringLiteral("IDPRIMARY"));
    TaThis.AddIndex(QStringLiteral("ID"), QStringLiteral("ID"));
    TaThis.SetLogChanges(false);
    TaThis.OnCalcFields = [this](DataSet &) { calcFields(); };
    TaThis.OnNewRecord = [this](DataSet &ds) {
        ds.FieldByName(QStringLiteral("IDPRIMARY_PARENT"))->SetAsInteger(0);
        FHaveOld = false;
    };
    TaThis.BeforeEdit = [this](DataSet &) {
        FOldQuantity = rowQuantity();
        FOldGoods = TaThis.FieldByName(QStringLiteral("ID_GOODS"))->Value();
        FOldPrice = TaThis.FieldByName(QStringLiteral("PRICE"))->Value();
        FHaveOld = true;
    };
    TaThis.BeforePost = [this](DataSet &) { beforePost(); };
    TaThis.AfterPost = [this](DataSet &) {
        FHaveOld = false;
        if (FRestoring)
            return;
        if (!TaThis.ControlsDisabled())
            UpdateReceptPanel(true);
        SaveRecoveryFile();
    };
    TaThis.AfterDelete = [this](DataSet &) {
        AutoShowSumma();
        SaveRecoveryFile();
        UpdateReceptPanel(false);
    };
    TaThis.AfterCancel = [this](DataSet &) { FHaveOld = false; };
    TaThis.BeforeDelete = [this](DataSet &) { beforeDelete(); };
    TaThis.CreateDataSet();
}

// A new row has no quantity yet (Null), which the row checks treat as a quantity.
bool TCashDesk::quantityIsZero() const
{
    Field *q = TaThis.FieldByName(QStringLiteral("QUANTITY"));
    return !q->IsNull() && q->AsLargeInt() == 0;
}

TRational TCashDesk::rowQuantity() const
{
    return RationalOf(TaThis.FieldByName(QStringLiteral("QUANTITY"))->Value(),
                      TaThis.FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value());
}

// ---- FQuantities

void TCashDesk::AddQuantityByLot(const TRational &Value, qint64 ID)
{
    if (ID != 0)
        FQuantities[LotKey(ID)] = GetQuantityByLot(ID) + Value;
}

void TCashDesk::AddQuantityByGoods(const TRational &Value, qint64 ID)
{
    if (ID != 0)
        FQuantities[GoodsKey(ID)] = GetQuantityByGoods(ID) + Value;
}

TRational TCashDesk::GetQuantityByLot(qint64 ID) const
{
    return ID == 0 ? RationalInit(0) : FQuantities.value(LotKey(ID), RationalInit(0));
}

TRational TCashDesk::GetQuantityByGoods(qint64 ID) const
{
    return ID == 0 ? RationalInit(0) : FQuantities.value(GoodsKey(ID), RationalInit(0));
}

// ---- table events

void TCashDesk::beforePost()
{
    refusePartlyPrinted();
    CheckUserLog(sulsEdit);
    rowChecks();
    const TRational now = rowQuantity();
    const TRational delta = FHaveOld ? now - FOldQuantity : now;
    AddQuantityByGoods(delta, TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    AddQuantityByLot(delta, TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    refreshFutureBalances();
}

// The checks of a posted row whose quantity is new or changed: one unit per marked row, no
// split of a marked package, the prescription and the minimum and required quantity notices.
void TCashDesk::rowChecks()
{
    TMyDBIniFile *ini = Ini();
    if (!ini || FRestoring)
        return;
    auto f = [this](const char *n) { return TaThis.FieldByName(QString::fromLatin1(n)); };
    const bool inserted = TaThis.State() == dsInsert;
    const TRational old = FHaveOld ? FOldQuantity : RationalInit(0);
    const bool changed = inserted || !(rowQuantity() == old);
    if (!changed)
        return;
    const qint64 goodsId = f("ID_GOODS")->AsLargeInt();
    if (!(rowQuantity() == RationalInit(0)) && ini->EgaisRTL() && goodsId != 0 &&
        (DM()->IDGOODSInFilterEGAIS(goodsId) || DM()->IDGOODSInFilterEGAISBEER(goodsId)) &&
        !CheckNowTime(ini->EgaisMinTime(), ini->EgaisMaxTime(), QString())) {
        CreateHintE(QStringLiteral("Запрещены продажи вино-водочных товаров, а также пива в это время"), QString(), 10);
        setQuantityQuietly(RationalInit(0));
    }
    if (rowQuantity() > RationalInit(1) && !f("MARKS_BARCODES")->AsString().isEmpty()) {
        CreateHintW(QStringLiteral("Количество при продаже товара с помарочным учетом должно быть =1\rПросканируйте каждую "
                                   "единицу продукции отдельно"),
                    QStringLiteral("Внимание"), 5);
        setQuantityQuietly(RationalInit(1));
    }
    const qint64 lot = f("ID")->AsLargeInt();
    if (ini->MDLPNoDivide() && lot != 0 && RationalHasFraction(rowQuantity())) {
        bool excluded = false;
        const QString code = f("CODE")->AsString(), goods = f("ID_GOODS")->AsString();
        for (const QString &item : ini->MDLPNoDivideExcl().split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
            excluded = excluded || item.trimmed().compare(code, Qt::CaseInsensitive) == 0 ||
                       item.trimmed().compare(goods, Qt::CaseInsensitive) == 0;
        if (!excluded && DM()->IsMarking(lot) && !RationalHasFraction(DM()->GetBalances(lot, dt::Now()))) {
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
    const TRational left = DM()->GetBalances1(goods, CurrStorage, dt::Now()) - GetQuantityByGoods(goods) - rowQuantity() + old;
    const int minq = f("MINQUANTITY")->AsInteger();
    if (!ini->CheckMinQuantityWarning().isEmpty() && minq != 0 && left <= RationalInit(minq))
        CreateHintI(ini->CheckMinQuantityWarning(), QString(), 5);
    if (f("ISREQUIRED")->AsInteger() > 0) {
        if (!ini->CheckRequiredBlock().isEmpty() && left <= RationalInit(0)) {
            CreateHintE(ini->CheckRequiredBlock(), QStringLiteral("Ошибка выбора товара"), 5);
            setQuantityQuietly(RationalInit(0));
        } else if (!ini->CheckRequiredWarning().isEmpty() && left <= RationalInit(ini->CheckRequiredMinValue())) {
            CreateHintW(ini->CheckRequiredWarning(), QString(), 10);
        }
    }
}

void TCashDesk::beforeDelete()
{
    refusePartlyPrinted();
    CheckUserLog(sulsDelete);
    const TRational q = -rowQuantity();
    AddQuantityByGoods(q, TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    AddQuantityByLot(q, TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt());
}

// ---- balances of the current row

void TCashDesk::RefreshRowBalances()
{
    const qint64 goods = TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const qint64 lot = TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const DateTime now = dt::Now();
    if (goods != 0 && DM())
        PutRational(TaThis, QStringLiteral("BALANCE"), DM()->GetBalances1(goods, CurrStorage, now));
    if (lot != 0 && DM()) {
        PutRational(TaThis, QStringLiteral("BALANCE_CARD"), DM()->GetBalances(lot, now));
    } else {
        for (const char *f : {"BALANCE_CARD", "BALANCE_CARD_DNMR", "BALANCE_CARD_STRING"})
            TaThis.FieldByName(QString::fromLatin1(f))->Clear();
    }
    refreshFutureBalances();
}

// What is left after the receipt: the stored balances less the receipt's counts (called after
// the counts took the row's change).
void TCashDesk::refreshFutureBalances()
{
    const qint64 goods = TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const qint64 lot = TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (!TaThis.FieldByName(QStringLiteral("BALANCE"))->IsNull()) {
        const TRational b = RationalOf(TaThis.FieldByName(QStringLiteral("BALANCE"))->Value(),
                                       TaThis.FieldByName(QStringLiteral("BALANCE_DNMR"))->Value());
        PutRational(TaThis, QStringLiteral("BALANCE_FUTURE"), b - GetQuantityByGoods(goods));
    }
    if (lot != 0 && !TaThis.FieldByName(QStringLiteral("BALANCE_CARD"))->IsNull()) {
        const TRational b = RationalOf(TaThis.FieldByName(QStringLiteral("BALANCE_CARD"))->Value(),
                                       TaThis.FieldByName(QStringLiteral("BALANCE_CARD_DNMR"))->Value());
        PutRational(TaThis, QStringLiteral("BALANCE_FUTURE_CARD"), b - GetQuantityByLot(lot));
    }
}

// ---- row filling

void TCashDesk::SetRecord()
{
    DataSet &t = TaThis;
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    for (const char *n : {"ID_CARDS", "PRICE_OUT", "NDS", "NDS_OUT", "NDS_SUP", "BARCODE", "GTIN", "PRICE_IN", "PRICE_SUP",
                          "ID_ORGS", "ID_ORGS_IN", "NAME_ORGS", "NAME_ORGS_IN", "DATE_DOC", "DATE_DOC_IN", "ID_DOC_REASONS",
                          "CODE_DOC_REASONS", "ID_DOC_REASONS_SUP", "CODE_DOC_REASONS_SUP", "ID_DOC_REASONS_IN",
                          "CODE_DOC_REASONS_IN"})
        f(n)->Clear();
    const qint64 lot = f("ID")->AsLargeInt();
    if (lot != 0) {
        MemDataSet q;
        DM()->ReadQuery(&q,
                        QStringLiteral("select a.*,b.date_doc,b.id_doc_reasons,b.id_orgs,b.info_preq from in_invoices_rows a "
                                       "join in_invoices b on a.id_in_invoices =b.id where a.id = :id"),
                        {Variant(lot)});
        if (q.IsEmpty()) {
            f("ID_GOODS")->Clear();
        } else {
            auto v = [&q](const char *n) { return q.FieldByName(QString::fromLatin1(n))->Value(); };
            f("ID_CARDS")->SetValue(v("ID_CARDS"));
            f("ID_GOODS")->SetValue(v("ID_GOODS"));
            f("PRICE_OUT")->SetValue(v("PRICE_OUT"));
            f("NDS")->SetValue(v("NDS_OUT"));
            f("NDS_OUT")->SetValue(v("NDS_OUT"));
            f("NDS_SUP")->SetValue(v("NDS"));
            f("PRICE_IN")->SetValue(v("PRICE"));
            f("PRICE_SUP")->SetValue(v("PRICE"));
            f("ID_ORGS")->SetValue(v("ID_ORGS"));
            f("ID_ORGS_IN")->SetValue(v("ID_ORGS"));
            if (!v("ID_ORGS").isNull()) {
                const Variant name = DM()->QueryValue(QStringLiteral("select name from orgs where id = :id"), {v("ID_ORGS")});
                f("NAME_ORGS_IN")->SetValue(name);
                f("NAME_ORGS")->SetValue(name);
            }
            f("DATE_DOC_IN")->SetValue(v("DATE_DOC"));
            f("DATE_DOC")->SetValue(v("DATE_DOC"));
            f("ID_DOC_REASONS_IN")->SetValue(v("ID_DOC_REASONS"));
            if (!v("ID_DOC_REASONS").isNull())
                f("CODE_DOC_REASONS_IN")
                    ->SetValue(DM()->QueryValue(QStringLiteral("select code from doc_reasons where id = :id"),
                                                {v("ID_DOC_REASONS")}));
            f("info_preq")->SetValue(v("INFO_PREQ"));
        }
    }
    for (const char *n : {"BARCODE", "GTIN", "SHELF_LIFE", "SERIA", "ID_PRODUCERS", "NAME_PRODUCER", "ID_COUNTRIES",
                          "NAME_COUNTRY", "PRICE_FIRST", "PRICE_SUP", "PRICE_REGISTRY", "ACTION_LAB"})
        f(n)->Clear();
    const qint64 card = f("ID_CARDS")->AsLargeInt();
    if (card != 0) {
        MemDataSet c;
        DM()->ReadQuery(&c, QStringLiteral("select * from cards where id = :id"), {Variant(card)});
        if (!c.IsEmpty()) {
            auto v = [&c](const char *n) {
                Field *fl = c.FindField(QString::fromLatin1(n));
                return fl ? fl->Value() : Variant::null();
            };
            f("SHELF_LIFE")->SetValue(v("SHELF_LIFE"));
            f("SERIA")->SetValue(v("SERIA"));
            f("ID_PRODUCERS")->SetValue(v("ID_PRODUCERS"));
            if (!v("ID_PRODUCERS").isNull()) {
                const VarArr p = DM()->QueryValues(
                    QStringLiteral("select a.name,a.id_countries,b.name from producers a left join countries b on "
                                   "a.id_countries = b.id where a.id = :ID"),
                    {v("ID_PRODUCERS")});
                if (p.size() >= 3) {
                    f("NAME_PRODUCER")->SetValue(p[0]);
                    f("ID_COUNTRIES")->SetValue(p[1]);
                    f("NAME_COUNTRY")->SetValue(p[2]);
                }
            }
            f("PRICE_FIRST")->SetValue(v("PRICE_FIRST"));
            f("PRICE_SUP")->SetValue(v("PRICE"));
            f("PRICE_REGISTRY")->SetValue(v("PRICE_REGISTRY"));
            f("ACTION_LAB")->SetValue(v("ACTION_LAB"));
            f("ismarking")->SetValue(v("ISMARKING"));
            f("individual_order")->SetValue(v("INDIVIDUAL_ORDER"));
            f("BARCODE")->SetValue(v("BARCODE"));
            f("GTIN")->SetValue(v("GTIN"));
        }
    }
    for (const char *n : {"BOX", "ISRECEPTED", "IsNeedRecept", "ISLIVENEED", "ISNARCOTIC", "NAME", "CODE", "ARTICLE",
                          "UNITS", "ISREQUIRED", "MINQUANTITY", "LITRES", "ISFLOATBARCODE", "MNN"})
        f(n)->Clear();
    const qint64 goods = f("ID_GOODS")->AsLargeInt();
    if (goods != 0) {
        MemDataSet g;
        DM()->ReadQuery(&g,
                        QStringLiteral("select name, mnn, code, units, isrecepted, isneedrecept, isliveneed, isnarcotic, "
                                       "barcode, litres, isfloatbarcode, info, maxdiscount, maxpercent, "
                                       "ispartial_discount from goods where id = :id"),
                        {Variant(goods)});
        if (!g.IsEmpty()) {
            auto v = [&g](const char *n) {
                Field *fl = g.FindField(QString::fromLatin1(n));
                return fl ? fl->Value() : Variant::null();
            };
            f("NAME")->SetValue(v("NAME"));
            f("MNN")->SetValue(v("MNN"));
            f("CODE")->SetValue(v("CODE"));
            f("ARTICLE")->SetValue(v("CODE"));
            f("UNITS")->SetValue(v("UNITS"));
            f("ISRECEPTED")->SetValue(v("ISRECEPTED"));
            f("IsNeedRecept")->SetValue(v("ISNEEDRECEPT"));
            f("ISLIVENEED")->SetValue(v("ISLIVENEED"));
            f("ISNARCOTIC")->SetValue(v("ISNARCOTIC"));
            if (f("BARCODE")->IsNull())
                f("BARCODE")->SetValue(v("BARCODE"));
            f("LITRES")->SetValue(v("LITRES"));
            f("ISFLOATBARCODE")->SetValue(v("ISFLOATBARCODE"));
            f("INFO")->SetValue(v("INFO"));
            goodsLimits(v("MAXDISCOUNT"), v("MAXPERCENT"), v("ISPARTIAL_DISCOUNT"));
        }
    }
    registerPriceAndSection();
    // A generated row keeps its list price; others take the receipt's percents.
    SetRecordPrice(f("IDPRIMARY_PARENT")->AsInteger() != 0 ? 0.0 : std::nan(""));
    checkMaxPrice();
    // Rejected series of the lot.
    if (goods != 0) {
        MemDataSet bs;
        DM()->ReadQuery(&bs,
                        QStringLiteral("select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,:gtin)"),
                        {Variant(goods), f("ID_PRODUCERS")->Value(), f("SERIA")->Value(), f("NAME")->Value(),
                         f("BARCODE")->Value(), f("GTIN")->Value()});
        Field *isBad = bs.FindField(QStringLiteral("RESULT_ISBADSERIA"));
        if (!bs.IsEmpty() && isBad && isBad->AsInteger() != 0) {
            f("TYPE_BS")->SetAsInteger(isBad->AsInteger());
            auto v = [&bs](const char *n) {
                Field *fl = bs.FindField(QString::fromLatin1(n));
                return fl ? fl->Value() : Variant::null();
            };
            f("ID_BS")->SetValue(v("RESULT_ID_BAD_SERIES"));
            f("SERIA_BS")->SetValue(v("RESULT_SERIA"));
            f("PARAM_BS")->SetValue(v("RESULT_PARAM"));
            f("NAME_BSL")->SetValue(v("RESULT_NAME_LETTER"));
            f("TYPENAME_BS")->SetValue(v("RESULT_TYPENAME"));
            f("DATE_DOC_BSL")->SetValue(v("RESULT_DATE_DOC_LETTER"));
            CreateHintW(QStringLiteral("БРАК"), QStringLiteral("Забракованные серии"), 10);
        }
    }
    checkExpiry();
    needMark();
    RefreshRowBalances();
}

// The goods' limits of the row: the largest discount (negative), the partial-discount flag, the
// largest mark-ups and the prices they allow.
void TCashDesk::goodsLimits(const Variant &MaxDiscount, const Variant &MaxPercent, const Variant &Partial)
{
    DataSet &t = TaThis;
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    const qint64 md = MaxDiscount.isNullOrEmpty() ? 0 : std::llabs(MaxDiscount.toInt64());
    if (md == 0)
        f("MAXDISCOUNT")->Clear();
    else
        f("MAXDISCOUNT")->SetAsInteger(int(-md));
    f("ISPARTIALDISCOUNT")->SetAsInteger(Partial.isNullOrEmpty() ? 0 : Partial.toInt());
    const bool vital = f("ISLIVENEED")->AsInteger() != 0, narcotic = f("ISNARCOTIC")->AsInteger() != 0;
    const Currency first = f("PRICE_FIRST")->AsCurrency();
    const double maxPercent = CheckMaxPercent(MaxPercent.isNullOrEmpty() ? 0 : MaxPercent.toDouble(), first, vital,
                                              narcotic, iswhsstorage);
    const double maxOpt = GetGNVLSMaxPercentOpt(vital, narcotic, first);
    f("MAXPERCENT")->SetAsFloat(maxPercent);
    f("MAXPERCENT_OPT")->SetAsFloat(maxOpt);
    const int ndsOut = f("NDS_OUT")->AsInteger(), ndsSup = f("NDS_SUP")->AsInteger();
    const Currency registry = f("PRICE_REGISTRY")->AsCurrency();
    f("MAXPRICE")->SetAsCurrency(maxPercent == 0 ? Currency()
                                                 : GetOutPriceFromFirstPercent(maxPercent, f("PRICE_IN")->AsCurrency(), first,
                                                                               registry, Currency(), ndsOut, ndsSup, vital,
                                                                               narcotic, iswhsstorage, pFirstNacenType,
                                                                               pFirstPercentFormulaGNVLS));
    f("MAXPRICE_REG")->SetAsCurrency(
        CalcSalePrice(ndsOut, ndsSup, vital, maxPercent, maxOpt, registry, Currency(), narcotic, pFirstNacenType));
}

// The registered producer price, the fixed discount of the row and its register section.
void TCashDesk::registerPriceAndSection()
{
    DataSet &t = TaThis;
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    const qint64 goods = f("ID_GOODS")->AsLargeInt(), lot = f("ID")->AsLargeInt();
    if (goods == 0 || !DM())
        return;
    const RegistryPriceREC rp =
        DM()->GetRegistryPrice(goods, f("ID_PRODUCERS")->AsLargeInt(), f("BARCODE")->AsString(), f("GTIN")->AsString(),
                               std::floor(dt::Now()), qint16(f("ISLIVENEED")->AsInteger()));
    if (rp.Price.isZero())
        f("PRICE_RP")->Clear();
    else
        f("PRICE_RP")->SetAsCurrency(rp.Price);
    const bool marked = (lot != 0 && (DM()->IsMarking(lot) || DM()->HasMarks(lot) > 0)) ||
                        !f("MARKS_BARCODES")->AsString().isEmpty() || !f("MARKS_SGTIN")->AsString().isEmpty();
    if (DM()->FixedDiscountsActivatedNow()) {
        const FixedDiscRec d = DM()->GetFixedDiscounts(goods, CurrStorage, f("SHELF_LIFE")->AsDateTime(),
                                                       f("DATE_DOC_IN")->AsDateTime(), f("ID_DOC_REASONS_IN")->AsLargeInt(),
                                                       f("BARCODE")->AsString(), true, GetOsnov(), marked);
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
    if (!f("CASH_SECTION")->IsNull())
        return;
    TAppIniFile *app = GetAppIniFile();
    TMyDBIniFile *ini = Ini();
    int section = 0;
    const int n = DM()->FindGOODSInDeviceGroups(goods, f("NDS")->AsString(), marked);
    if (n >= 0 && app && app->ReasonIsInDeviceGroups(n, QString::number(GetOsnov()))) {
        const int tax = app->CashTaxTypeGroup(n);
        if (tax == 0)
            f("TAXTYPE")->Clear();
        else
            f("TAXTYPE")->SetAsInteger(tax);
        section = app->CashSectionGroup(n);
    } else if (app && app->OtdelNotNullField() != 0 && lot != 0 && DM()->IsNotNullFieldCard(lot)) {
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
void TCashDesk::needMark()
{
    DataSet &t = TaThis;
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    const qint64 goods = f("ID_GOODS")->AsLargeInt(), lot = f("ID")->AsLargeInt();
    TMyDBIniFile *ini = Ini();
    bool need = false;
    if (goods != 0 && DM() && ini) {
        need = f("ismarking")->AsInteger() != 0 || (lot != 0 && (DM()->IsMarking(lot) || DM()->HasMarks(lot) >= 1)) ||
               (ini->EgaisRTL() && DM()->IDGOODSInFilterEGAIS(goods)) || DM()->IDGOODSInFilterTOBACCO(goods) ||
               DM()->IDGOODSInFilterMilk(goods) || DM()->IDGOODSInFilterWater(goods) ||
               (!ini->FilterNNBadNeedIsMarking() && DM()->IDGOODSInFilterBAD(goods)) ||
               (!ini->FilterNNMIZDNeedIsMarking() && DM()->IDGOODSInFilterMIZD(goods)) ||
               (!ini->FilterNNASEPTNeedIsMarking() && DM()->IDGOODSInFilterASEPT(goods));
    }
    f("NeedMark")->SetAsBoolean(need);
    if (need && f("MARKS_BARCODES")->AsString().isEmpty() && f("MARKS_SGTIN")->AsString().isEmpty())
        CreateHintI(QStringLiteral("Требуется ввод марки для данной позиции: ") + f("NAME")->AsString(), QString(), 5);
}

int TCashDesk::CheckCenaDigits() const
{
    TMyDBIniFile *ini = Ini();
    if (ini && ini->DisableRoundForCashPay() && !ActionNal)
        return 2;
    return ini ? ini->CenaDigits() : 2;
}

void TCashDesk::SetRecordPrice(double CurrDSCSummary)
{
    DataSet &t = TaThis;
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    TMyDBIniFile *ini = Ini();
    const int digits = CheckCenaDigits();
    const Currency priceOut = f("PRICE_OUT")->AsCurrency();
    const Currency priceSup = f("PRICE_SUP")->AsCurrency();
    TRational quantity = rowQuantity();
    const double qty = RationalToDouble(quantity);
    double price = priceOut.toDouble();
    double percent = 0;
    double perUnit = 0;
    const bool byNumber = !std::isnan(CurrDSCSummary);
    if (byNumber) {
        if (f("QUANTITY")->AsLargeInt() > 0 && CurrDSCSummary < 0 && std::fabs(CurrDSCSummary) >= 0.001) {
            double floor = priceSup.toDouble() - price;
            if (floor > 0)
                floor = 0;
            perUnit = std::max(CurrDSCSummary / qty, floor);
        }
    } else if (!(ActiveNakladPartialDiscount && f("ISPARTIALDISCOUNT")->AsInteger() == 0)) {
        const bool hasFixed = !f("FIXED_DISCOUNTS")->IsNull() || !f("FIXED_DISCOUNTS_SUMMARY")->IsNull();
        const bool fixedOff = f("DR_DSC_OFF")->AsInteger() != 0 && (ActionDiskont || ActionDiskont1);
        if (!hasFixed || fixedOff || !DM() || !DM()->FixedDiscountsActivatedNow()) {
            percent = f("ISLIVENEED")->AsInteger() != 0 ? ActiveNakladNacenkaIsLiveneed : ActiveNakladNacenka;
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
        if (percent != 0 && !f("MAXDISCOUNT")->IsNull() && percent < f("MAXDISCOUNT")->AsFloat())
            percent = f("MAXDISCOUNT")->AsFloat();
        if (ActiveNakladNacenkaMG != 0) {
            const double margin = priceOut.toDouble() - priceSup.toDouble();
            price = margin > 0 ? zvRoundTo(priceSup.toDouble() + margin * (1 + ActiveNakladNacenkaMG / 100), -digits)
                               : priceOut.toDouble();
        } else {
            const bool counts = aCTIVENakladNacNN.isEmpty() || f("CODE")->AsString().startsWith(aCTIVENakladNacNN);
            price = zvRoundTo(priceOut.toDouble() * (1 + (counts ? percent : 0) / 100), -digits);
        }
        const bool vital = f("ISLIVENEED")->AsInteger() != 0;
        const int rule = vital ? CurrRovnParamIsLiveneed : CurrRovnParam;
        if (rule >= 0)
            price = GetRoundingMoney(Currency::fromDouble(price), rule,
                                     vital ? CurrRovnParamUpIsLiveneed : CurrRovnparamUp, false,
                                     ini && ini->CheckDivnRound() ? f("QUANTITY_DNMR")->AsInteger() : 0)
                        .toDouble();
    }
    const int dnmr = f("QUANTITY_DNMR")->AsInteger();
    Currency result = CheckPriceDivNum(Currency::fromDouble(price), priceOut, dnmr, quantity);
    result = CheckPositiveNacen(result, priceSup, priceOut, dnmr, quantity);
    f("PRICE")->SetAsCurrency(result);
}

Currency TCashDesk::CheckPriceDivNum(Currency CurrentPrice, Currency PriceOut, int DNMR, TRational) const
{
    if (DNMR > 1 && CurrentPrice != PriceOut) {
        const double part = zvRoundTo(zvRoundTo(CurrentPrice.toDouble() / DNMR, -4), -CheckCenaDigits());
        return Currency::fromDouble(part * DNMR);
    }
    return CurrentPrice;
}

Currency TCashDesk::CheckPositiveNacen(Currency CurrentPrice, Currency PriceIn, Currency PriceOut, int DNMR,
                                       TRational Quantity) const
{
    TMyDBIniFile *ini = Ini();
    if (!ini || !ini->DiscountsPositiveNacen() || PriceIn == Currency())
        return CurrentPrice;
    const double least = PriceIn.toDouble() * (1 + ini->DiscountsPositiveNacenval() / 100.0);
    if (CurrentPrice.toDouble() >= least)
        return CurrentPrice;
    const double minimum = zvRoundTo(least, -CheckCenaDigits(), rpUp);
    return CheckPriceDivNum(Currency::fromDouble(std::min(minimum, PriceOut.toDouble())), PriceOut, DNMR, Quantity);
}

void TCashDesk::zeroQuantity()
{
    FRowRefused = true;
    setQuantityQuietly(RationalInit(0));
}

// A quantity set back by a check: the quantity reactions stay off meanwhile.
void TCashDesk::setQuantityQuietly(TRational Value)
{
    FDisableChangeKol = true;
    try {
        SetQuantity(Value);
    } catch (...) {
        FDisableChangeKol = false;
        throw;
    }
    FDisableChangeKol = false;
}

void TCashDesk::checkMaxPrice()
{
    TMyDBIniFile *ini = Ini();
    Field *maxPrice = TaThis.FieldByName(QStringLiteral("MAXPRICE"));
    if (quantityIsZero() || !ini || ini->RosnbadFirstPercent() <= 0 || maxPrice->IsNull() ||
        maxPrice->AsCurrency() == Currency() ||
        !(TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency() > maxPrice->AsCurrency()))
        return;
    const QString text = QStringLiteral("Внимание! Превышение максимально допустимой цены на товар ") +
                         TaThis.FieldByName(QStringLiteral("NAME"))->AsString();
    if (ini->RosnbadFirstPercent() == 1) {
        CreateHintW(text, QStringLiteral("Превышение цены"), 5);
        return;
    }
    CreateHintE(text, QStringLiteral("Превышение цены"), 5);
    zeroQuantity();
}

void TCashDesk::checkExpiry()
{
    TMyDBIniFile *ini = Ini();
    Field *shelf = TaThis.FieldByName(QStringLiteral("SHELF_LIFE"));
    if (quantityIsZero() || !ini || ini->RosnBadSrok() <= 0 || shelf->IsNull())
        return;
    const double today = std::floor(dt::Now());
    const double expires = std::floor(shelf->AsDateTime());
    if (!(expires < today + 7))
        return;
    const QString name = TaThis.FieldByName(QStringLiteral("NAME"))->AsString();
    const QString head = QStringLiteral("Внимание! срок годности на товар ") + name;
    if (today > expires) {
        const QString text = head + QStringLiteral(" ВЫШЕЛ ") + DaysToText(qint64(today - expires)) + QStringLiteral(" назад");
        if (ini->RosnBadSrok() == 1) {
            CreateHintW(text, QStringLiteral("Срок годности истек"), 5);
        } else {
            CreateHintE(text, QStringLiteral("Срок годности истек"), 5);
            zeroQuantity();
        }
    } else if (today == expires && ini->RosnBadSrok() == 3) {
        CreateHintE(head + QStringLiteral(" исходит завтра"), QStringLiteral("Срок годности истек"), 5);
        zeroQuantity();
    } else {
        CreateHintI(head + QStringLiteral("\r истекает через ") + DaysToText(qint64(expires - today) + 1),
                    QStringLiteral("Истекающий срок годности"), 5);
    }
}

// ---- quantities

void TCashDesk::SetQuantity(TRational Value)
{
    refusePartlyPrinted();
    if (TaThis.IsEmpty())
        return;
    const bool wasEditing = TaThis.State() == dsEdit || TaThis.State() == dsInsert;
    if (!wasEditing)
        TaThis.Edit();
    const TRational old = FHaveOld ? FOldQuantity : RationalInit(0);
    PutRational(TaThis, QStringLiteral("QUANTITY"), Value);
    RefreshRowBalances();
    if (!FDisableChangeKol && !TaThis.ControlsDisabled()) {
        TMyDBIniFile *ini = Ini();
        const qint64 lot = TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const qint64 goods = TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        if (ini && ini->CannotMinusOstat()) {
            // The stored balance less what the other rows of the receipt already take (the
            // counts hold this row's quantity as it was when Edit began).
            bool refused = false;
            if (lot == 0 && goods != 0) {
                TAppIniFile *app = GetAppIniFile();
                const QString code = TaThis.FieldByName(QStringLiteral("CODE"))->AsString();
                const bool exempt = ini->CanChooseWithoutKart() && app && app->CanChooseWithoutKartCurrent() &&
                                    !ini->MinusGroups()->isEmpty() && (code.isEmpty() || ini->CodeInMinusGroups(code));
                if (!exempt)
                    refused = DM()->GetBalances1(goods, CurrStorage, dt::Now()) - GetQuantityByGoods(goods) + old - Value <
                              RationalInit(0);
            } else if (lot != 0) {
                refused = DM()->GetBalances(lot, dt::Now()) - GetQuantityByLot(lot) + old - Value < RationalInit(0);
            }
            if (refused) {
                CreateHintE(kNoMinus, QString(), 5);
                setQuantityQuietly(old);
            }
        }
        const QString reasonIn = TaThis.FieldByName(QStringLiteral("CODE_DOC_REASONS_IN"))->AsString();
        const bool blocked = (!reasonIn.isEmpty() && DM()->DocReasonIsDisabled(reasonIn)) || DM()->BlockIsEnabled(lot);
        if (blocked && rowQuantity() > RationalInit(0)) {
            CreateHintW(kBlocked, QString(), 5);
            setQuantityQuietly(RationalInit(0));
        }
    }
    if (!wasEditing)
        TaThis.Post();
}

void TCashDesk::ActionIncKolExecute()
{
    if (!TaThis.IsEmpty())
        SetQuantity(rowQuantity() + RationalInit(1));
}

void TCashDesk::ActionDecKolExecute()
{
    if (!TaThis.IsEmpty())
        SetQuantity(rowQuantity() - RationalInit(1));
}

void TCashDesk::DelRecord()
{
    refusePartlyPrinted();
    if (TaThis.IsEmpty())
        return;
    if (GetConfirm(QStringLiteral("Удалить строку?")) == 1)
        TaThis.Delete();
}

// ---- goods into the receipt

qint64 TCashDesk::GetIDGoods() const
{
    if (TaThis.IsEmpty())
        return 0;
    return TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
}

bool TCashDesk::IDISInTable(qint64 ID)
{
    MemDataSet c;
    c.CloneCursor(TaThis);
    return c.Locate(QStringLiteral("ID"), Variant(ID));
}

TRational TCashDesk::lotInReceipt(qint64 lot)
{
    MemDataSet c;
    c.CloneCursor(TaThis);
    TRational sum = RationalInit(0);
    for (c.First(); !c.Eof(); c.Next())
        if (c.FieldByName(QStringLiteral("ID"))->AsLargeInt() == lot)
            sum = sum + RationalOf(c.FieldByName(QStringLiteral("QUANTITY"))->Value(),
                                   c.FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value());
    return sum;
}

bool TCashDesk::NeedOwnRowPerUnit(qint64, qint64 IDLot)
{
    return IDLot != 0 && DM() && DM()->IsMarking(IDLot);
}

bool TCashDesk::CheckDoubleCard(bool ShowWarning, qint64 IDGoods, qint64 IDLot)
{
    TMyDBIniFile *ini = Ini();
    if (IDLot == 0 || !ini || !ini->NotDoubleKartInNakl())
        return true;
    if (!TaThis.IsEmpty() && TaThis.FieldByName(QStringLiteral("IDPRIMARY_PARENT"))->AsInteger() != 0)
        return true;
    if (NeedOwnRowPerUnit(IDGoods, IDLot))
        return true;
    const bool free = !IDISInTable(IDLot);
    if (!free && ShowWarning)
        CreateHintE(kDoubleCard, QString(), 10);
    return free;
}

bool TCashDesk::CheckInfoPreq(const QString &LotInfoPreq, const QString &GoodsName, bool ShowWarnings)
{
    TMyDBIniFile *ini = Ini();
    if (!ini)
        return true;
    const QString label = EditInfoPreq.trimmed();
    const bool receiptHas = ActionPreq || !label.isEmpty();
    QString refusal;
    if (ini->BlockInfoPreqFromNotInfoPreqIn() && LotInfoPreq.isEmpty() && receiptHas)
        refusal = QStringLiteral("Нельзя выбирать товар без метки \"Заявка\" в чек с меткой \"Заявка\": ") + GoodsName;
    else if (ini->BlockDifferentInfoPreq() && receiptHas && !LotInfoPreq.isEmpty() && LotInfoPreq != EditInfoPreq)
        refusal = QStringLiteral("Нельзя в чек с меткой \"Заявка\" выбирать товар с отличающейся пометкой \"Заявка\" : ") +
                  GoodsName;
    else if (ini->BlockNotInfoPreqFromInfoPreqIn() && !receiptHas && !LotInfoPreq.isEmpty())
        refusal = QStringLiteral("Нельзя выбирать товар с меткой \"Заявка\" в обычный чек: ") + GoodsName;
    if (refusal.isEmpty())
        return true;
    if (ShowWarnings)
        CreateHintW(refusal, QString(), 60);
    return false;
}

void TCashDesk::addLot(qint64 lot, TRational quantity)
{
    refusePartlyPrinted();
    TaThis.Append();
    try {
        TaThis.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(lot);
        // A row the filling refused (expired, over the maximum price) keeps its quantity 0.
        FRowRefused = false;
        SetRecord();
        if (!FRowRefused)
            SetQuantity(quantity);
        TaThis.Post();
    } catch (...) {
        if (TaThis.State() == dsInsert)
            TaThis.Cancel();
        throw;
    }
}

void TCashDesk::fromPicker(TLotPicker &picker)
{
    if (!ChooseLots || !ChooseLots(picker))
        return;
    DataSet &l = picker.TaThis;
    for (l.First(); !l.Eof(); l.Next()) {
        const TRational q = RationalOf(l.FieldByName(QStringLiteral("THQUANTITY"))->Value(),
                                       l.FieldByName(QStringLiteral("THQUANTITY_DNMR"))->Value());
        if (q == RationalInit(0))
            continue;
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        Field *preq = l.FindField(QStringLiteral("INFO_PREQ_II"));
        Field *preqSup = l.FindField(QStringLiteral("INFO_PREQ_II_SUP"));
        QString label = preq ? preq->AsString() : QString();
        if (label.isEmpty() && preqSup)
            label = preqSup->AsString();
        Field *name = l.FindField(QStringLiteral("NAME_GOODS"));
        if (CheckDoubleCard(true, goods, lot) && CheckInfoPreq(label, name ? name->AsString() : QString(), true))
            addLot(lot, q);
    }
}

namespace {
QString PickerLabel(DataSet &l)
{
    Field *preq = l.FindField(QStringLiteral("INFO_PREQ_II"));
    return preq ? preq->AsString() : QString();
}
QString PickerName(DataSet &l)
{
    Field *name = l.FindField(QStringLiteral("NAME_GOODS"));
    return name ? name->AsString() : QString();
}
} // namespace

bool TCashDesk::sellWithoutLot(const QString &barcode)
{
    MemDataSet g;
    DM()->ReadQuery(&g,
                    QStringLiteral("select a.id, a.code, a.name, b.price_current from goods a left join goods_registries b "
                                   "on a.id = b.id_goods and b.id_storage is null where a.barcode = :barcode"),
                    {Variant(barcode)});
    if (g.IsEmpty())
        // A producer's barcode: its row names the goods.
        DM()->ReadQuery(&g,
                        QStringLiteral("select a.id, a.code, a.name, b.price_current from goods a join producers_barcodes c "
                                       "on c.id_goods = a.id left join goods_registries b on a.id = b.id_goods and "
                                       "b.id_storage is null where c.barcode = :barcode"),
                        {Variant(barcode)});
    if (g.IsEmpty()) {
        CreateHintW(kNoStock, QString(), 5);
        return false;
    }
    TMyDBIniFile *ini = Ini();
    const QString code = g.FieldByName(QStringLiteral("CODE"))->AsString();
    if (!ini->MinusGroups()->isEmpty() && !ini->CodeInMinusGroups(code)) {
        CreateHintW(QStringLiteral("Товар \"") + g.FieldByName(QStringLiteral("NAME"))->AsString() +
                        QStringLiteral("\" не входит в список разрешенных к выбору без карточки."),
                    QString(), 10);
        return false;
    }
    TaThis.Append();
    try {
        TaThis.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(g.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        SetRecord();
        SetQuantity(RationalInit(1));
        const Variant pc = g.FieldByName(QStringLiteral("PRICE_CURRENT"))->Value();
        TaThis.FieldByName(QStringLiteral("PRICE"))
            ->SetAsCurrency(Currency::fromDouble(zvRoundTo(pc.isNull() ? 0.0 : pc.toDouble(), -4)));
        TaThis.Post();
    } catch (...) {
        if (TaThis.State() == dsInsert)
            TaThis.Cancel();
        throw;
    }
    return true;
}

void TCashDesk::SetBarCode(const QString &Value)
{
    TMyDBIniFile *ini = Ini();
    QString code = Value;
    bool weight = false;
    TRational weightQty = RationalInit(0);
    if (ini) {
        const QString prefix = ini->FloatBarcodePredicate();
        const int len = ini->FloatBarcodeLength();
        if ((code.size() == 12 || code.size() == 13) && len > 0 && !prefix.isEmpty() && code.startsWith(prefix)) {
            weight = true;
            weightQty = WeightQuantity(code.mid(prefix.size() + len, 12));
            code = code.mid(prefix.size(), len);
            while (code.startsWith(QLatin1Char('0')))
                code.remove(0, 1);
        }
    }
    TLotPicker picker;
    picker.ThSTORAGE = CurrStorage;
    picker.SetBarCode(code);
    DataSet &l = picker.TaThis;
    if (weight) {
        if (!picker.HasRecords()) {
            CreateHintW(kNoStock, QString(), 5);
            return;
        }
        TRational remaining = weightQty;
        for (l.First(); !l.Eof() && remaining > RationalInit(0); l.Next()) {
            const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            const TRational available =
                RationalOf(l.FieldByName(QStringLiteral("BALANCE"))->Value(), l.FieldByName(QStringLiteral("BALANCE_DNMR"))->Value()) -
                lotInReceipt(lot);
            if (available > RationalInit(0)) {
                addLot(lot, available < remaining ? available : remaining);
                remaining = remaining - available;
            }
        }
        if (remaining > RationalInit(0))
            CreateHintW(kWeightShort, QString(), 5);
        return;
    }
    if (!picker.HasRecords()) {
        TAppIniFile *app = GetAppIniFile();
        if (CheckInfoPreq(PickerLabel(l), PickerName(l), false)) {
            if (ini && ini->CanChooseWithoutKart() && app && app->CanChooseWithoutKartCurrent())
                sellWithoutLot(code);
            else
                CreateHintW(kNoStock, QString(), 5);
            return;
        }
        fromPicker(picker);
        return;
    }
    if (!picker.HasMultiRecords() && !picker.HasDivNum() && CheckInfoPreq(PickerLabel(l), PickerName(l), false)) {
        for (l.First(); !l.Eof(); l.Next()) {
            const TRational balance =
                RationalOf(l.FieldByName(QStringLiteral("BALANCE"))->Value(), l.FieldByName(QStringLiteral("BALANCE_DNMR"))->Value());
            if (!(balance > RationalInit(0)))
                continue;
            const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
            const TRational already = lotInReceipt(lot);
            if (!IDISInTable(lot) || NeedOwnRowPerUnit(goods, lot)) {
                addLot(lot, RationalInit(1));
                return;
            }
            if (already <= balance - RationalInit(1)) {
                TaThis.Locate(QStringLiteral("ID"), Variant(lot));
                TaThis.Edit();
                SetRecord();
                SetQuantity(rowQuantity() + RationalInit(1));
                TaThis.Post();
                return;
            }
        }
        CreateHintW(kAllTaken, QString(), 5);
        return;
    }
    fromPicker(picker);
}

void TCashDesk::SetCodeGoods(const QString &Value, bool DialogForOneVariant)
{
    if (Value.isEmpty())
        return;
    TLotPicker picker;
    picker.ThSTORAGE = CurrStorage;
    picker.SetCodeGoods(Value);
    DataSet &l = picker.TaThis;
    if (picker.HasRecords()) {
        if (!picker.HasMultiRecords()) {
            const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
            if (!IDISInTable(lot) && !DialogForOneVariant && CheckDoubleCard(false, goods, lot) &&
                CheckInfoPreq(PickerLabel(l), PickerName(l), false)) {
                addLot(lot, RationalInit(1));
                return;
            }
        }
        fromPicker(picker);
        return;
    }
    CreateHintW(QStringLiteral("Нет в наличии товара с симв. кодами, похожими на : ") + Value, QString(), 5);
}

void TCashDesk::SetIDGOODS(qint64 Value, bool DialogForOneVariant)
{
    if (Value == 0)
        return;
    const VarArr g = DM()->QueryValues(QStringLiteral("select id,code from goods where id = :ID"), {Variant(Value)});
    if (g.empty() || g[0].isNull()) {
        CreateHintW(QStringLiteral("Нет в справочнике товаров такого кода: ") + QString::number(Value), QString(), 5);
        return;
    }
    const QString code = g.size() > 1 ? g[1].toString() : QString();
    TLotPicker picker;
    picker.ThSTORAGE = CurrStorage;
    picker.SetID_GOODS(Value);
    DataSet &l = picker.TaThis;
    if (picker.HasRecords()) {
        if (!picker.HasMultiRecords()) {
            const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            if (!IDISInTable(lot) && !DialogForOneVariant && CheckDoubleCard(false, Value, lot) &&
                CheckInfoPreq(PickerLabel(l), PickerName(l), false)) {
                addLot(lot, RationalInit(1));
                return;
            }
        }
        fromPicker(picker);
        return;
    }
    TMyDBIniFile *ini = Ini();
    TAppIniFile *app = GetAppIniFile();
    if (ini && ini->CanChooseWithoutKart() && app && app->CanChooseWithoutKartCurrent() &&
        (ini->MinusGroups()->isEmpty() || ini->CodeInMinusGroups(code))) {
        TaThis.Append();
        TaThis.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(Value);
        SetRecord();
        SetQuantity(RationalInit(1));
        TaThis.Post();
        return;
    }
    CreateHintW(QStringLiteral("Нет в наличии такого товара: ") + QString::number(Value) + QStringLiteral(" : ") + code,
                QString(), 5);
}

qint64 TCashDesk::AddFromRefGoods(qint64 ID)
{
    SetIDGOODS(ID);
    return ID;
}

// ---- calculated fields and totals

void TCashDesk::calcFields()
{
    DataSet &t = TaThis;
    auto f = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)); };
    try {
        f("RECN")->SetAsInteger(t.RecNo());
        if (f("ID_GOODS")->AsLargeInt() == 0)
            return;
        const Currency price = f("PRICE")->AsCurrency();
        const int dnmr = f("QUANTITY_DNMR")->AsInteger() == 0 ? 1 : f("QUANTITY_DNMR")->AsInteger();
        f("SUMMA")->SetAsCurrency(
            Currency::fromDouble(zvRoundTo(price.toDouble() * double(f("QUANTITY")->AsLargeInt()) / dnmr, -2)));
        const Currency out = f("PRICE_OUT")->AsCurrency();
        if (!out.isZero())
            f("DISCOUNTPERCENT")->SetAsFloat((price.toDouble() / out.toDouble() - 1) * 100);
        f("PRICE_DNMR")->SetAsCurrency(price / dnmr);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Калькуляция полей"), 3);
    }
}

Currency TCashDesk::ShowSummaWithNalog(bool OnlyCalc, const QString &OnlyGroup, Currency &thNacenSumma)
{
    Q_UNUSED(OnlyCalc);
    FShowSumma = Currency();
    Currency total, discount;
    // The filter: ":N<rate>" a VAT rate, "<n>:<v>" a goods-group column, else a code prefix.
    enum { None, Vat, Group, Prefix } kind = OnlyGroup.isEmpty() ? None : Prefix;
    int rate = 0;
    QString groupColumn, groupValue;
    if (OnlyGroup.startsWith(QLatin1Char(':')) && OnlyGroup.size() > 2 && OnlyGroup.at(1).toUpper() == QLatin1Char('N')) {
        kind = Vat;
        rate = OnlyGroup.mid(2).toInt();
    } else if (OnlyGroup.indexOf(QLatin1Char(':')) >= 1 && OnlyGroup.mid(OnlyGroup.indexOf(QLatin1Char(':')) + 1).toLongLong() > 0) {
        kind = Group;
        const int colon = OnlyGroup.indexOf(QLatin1Char(':'));
        groupColumn = QStringLiteral("goods_group_") + OnlyGroup.left(colon);
        groupValue = OnlyGroup.mid(colon + 1);
    }
    if (!TaThis.Active()) {
        thNacenSumma = Currency();
        return Currency();
    }
    try {
        if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
            TaThis.Cancel();
        MemDataSet c;
        c.CloneCursor(TaThis);
        // The rows of one fiscal receipt while printing filters the table.
        if (TaThis.Filtered() && TaThis.OnFilterRecord) {
            c.OnFilterRecord = TaThis.OnFilterRecord;
            c.SetFiltered(true);
            c.RefreshFilter();
        }
        TMyDBIniFile *ini = Ini();
        for (c.First(); !c.Eof(); c.Next()) {
            if (kind != None && !c.FieldByName(QStringLiteral("CODE"))->AsString().startsWith(OnlyGroup)) {
                bool counts = false;
                if (kind == Vat) {
                    const char *vat = ini && ini->GoodsGroupNDS() == 1 ? "NDS" : "NDS_SUP";
                    counts = c.FieldByName(QString::fromLatin1(vat))->AsInteger() == rate;
                } else if (kind == Group) {
                    Field *g = c.FindField(groupColumn);
                    counts = g && g->AsString() == groupValue;
                }
                if (!counts)
                    continue;
            }
            const int dnmr = c.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger();
            const double q = double(c.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt()) / (dnmr == 0 ? 1 : dnmr);
            const double price = c.FieldByName(QStringLiteral("PRICE"))->AsCurrency().toDouble();
            const double out = c.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency().toDouble();
            total = total + Currency::fromDouble(price * q);
            discount = discount + Currency::fromDouble((price - out) * q);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу рассчитать суммы!"), 10);
    }
    FShowSumma = total;
    thNacenSumma = discount;
    return total;
}

Currency TCashDesk::ShowSumma(bool OnlyCalc, const QString &OnlyGroup)
{
    Currency discount;
    return ShowSummaWithNalog(OnlyCalc, OnlyGroup, discount);
}

// ---- the cashier's log

namespace {

TLogFile &CashUserLog()
{
    static TLogFile log(QStringLiteral("cashuserlog"), false, 10000000);
    return log;
}

// The quantity as a whole number, "/" and the denominator when it is 2 or more.
QString LogQuantity(const Variant &num, const Variant &dnmr)
{
    QString q = QString::number(num.isNull() ? 0 : num.toInt64());
    const qint64 d = dnmr.isNull() ? 1 : dnmr.toInt64();
    if (d >= 2)
        q += QLatin1Char('/') + QString::number(d);
    return q;
}

QString LogPrice(const QString &format, const Variant &price)
{
    return FormatFloat(format, price.isNull() ? 0.0 : price.toDouble());
}

} // namespace

void TCashDesk::CheckUserLog(TUserLogSaveType Action)
{
    TAppIniFile *app = GetAppIniFile();
    if (!app || !app->CheckRosnUserLog())
        return;
    try {
        DataSet &t = TaThis;
        auto v = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n))->Value(); };
        QStringList entries;
        const QString now = DateTimeToStr(dt::Now());
        if (Action == sulsEdit) {
            if (t.State() != dsEdit || !FHaveOld)
                return;
            const bool changed = rowQuantity() != FOldQuantity || !VarSameValue(v("PRICE"), FOldPrice) ||
                                 !VarSameValue(v("ID_GOODS"), FOldGoods);
            if (!changed)
                return;
            entries << now + QStringLiteral("\tизменение\t") + v("ID_GOODS").toString() + QLatin1Char('(') +
                           FOldGoods.toString() + QStringLiteral(")\t") + v("NAME").toString() + QLatin1Char('\t') +
                           LogQuantity(v("QUANTITY"), v("QUANTITY_DNMR")) + QLatin1Char('(') +
                           LogQuantity(FOldQuantity.Numerator, FOldQuantity.Denominator) + QStringLiteral(") x ") +
                           LogPrice(QStringLiteral("#.00##"), v("PRICE")) + QLatin1Char('(') +
                           LogPrice(QStringLiteral("#.00##"), FOldPrice) + QLatin1Char(')');
        } else if (Action == sulsDelete) {
            entries << now + QStringLiteral("\tудаление\t") + v("ID_GOODS").toString() + QLatin1Char('\t') +
                           v("NAME").toString() + QLatin1Char('\t') + LogQuantity(v("QUANTITY"), v("QUANTITY_DNMR")) +
                           QStringLiteral(" x ") + LogPrice(QStringLiteral("#.00##"), v("PRICE"));
        } else {
            if (!t.Active() || t.IsEmpty())
                return;
            const QString kind = Action == sulsCancel ? QStringLiteral("отмена чека") : QStringLiteral("закрытие окна");
            MemDataSet c;
            c.CloneCursor(TaThis);
            for (c.First(); !c.Eof(); c.Next()) {
                auto w = [&c](const char *n) { return c.FieldByName(QString::fromLatin1(n))->Value(); };
                entries << now + QLatin1Char('\t') + kind + QLatin1Char('\t') + w("ID_GOODS").toString() +
                               QLatin1Char('\t') + w("NAME").toString() + QLatin1Char('\t') +
                               LogQuantity(w("QUANTITY"), w("QUANTITY_DNMR")) + QStringLiteral(" x ") +
                               LogPrice(QStringLiteral("#.00"), w("PRICE"));
            }
        }
        TLogFile &log = CashUserLog();
        for (const QString &e : entries) {
            const int number = app->ReadInteger(QStringLiteral("generators"), QStringLiteral("gencashlogfile"), 1);
            log.Lock();
            try {
                log.AddStr(QString::number(number) + QLatin1Char('\t') + e);
            } catch (...) {
                log.UnLock();
                throw;
            }
            log.UnLock();
            app->WriteInteger(QStringLiteral("generators"), QStringLiteral("gencashlogfile"), number + 1);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу произвести запись в лог-файл."), 5);
    }
}
