// The cash desk's receipt table: the desk and its recovery file, opening and closing the
// receipt, the table's fields, the counts of goods and lots taken, the row events and checks,
// the balances of the current row, the calculated fields and totals, and the cashier's log.
#include "CashReceipt.h"

#include "AppIniFile.h"
#include "BackgroundFileWriter.h"
#include "DataPacketWriter.h"
#include "CashDeskPrivate.h"
#include "CashMessages.h"
#include "DM.h"
#include "StockService.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "Field.h"
#include "Formatting.h"
#include "LogFileUnit.h"
#include "LotPicker.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "StringList.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include "AppDataFolderUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cmath>

using namespace cashdesk;

namespace {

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
    {"ID_GOODS", ftLargeint, 0}, {"NAME", ftString, 300}, {"CODE", ftString, 50}, {"ARTICLE", ftString, 100},
    {"UNITS", ftString, 20}, {"BARCODE", ftString, 50}, {"GTIN", ftString, 50}, {"MNN", ftString, 500},
    {"BOX", ftString, 50}, {"SERIA", ftString, 100}, {"SHELF_LIFE", ftDate, 0}, {"ID_PRODUCERS", ftLargeint, 0},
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
    {"BALANCE_FUTURE_CARD_STRING", ftString, 50}, {"ID_ORGS", ftLargeint, 0}, {"NAME_ORGS", ftString, 250},
    {"ID_ORGS_IN", ftLargeint, 0}, {"NAME_ORGS_IN", ftString, 250}, {"DATE_DOC", ftDateTime, 0},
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
    {"ID_BS", ftLargeint, 0}, {"SERIA_BS", ftString, 100}, {"PARAM_BS", ftString, 1000}, {"NAME_BSL", ftString, 200},
    {"DATE_DOC_BSL", ftDateTime, 0}, {"ACTION_LAB", ftString, 250}, {"ID_IN_PREQ_ROWS", ftLargeint, 0},
    {"info_preq", ftString, 250}, {"LITRES", ftFloat, 0}, {"INFO", ftMemo, 0}, {"COMMENTS", ftString, 300},
};

const Def kCalcFields[] = {
    {"RECN", ftInteger, 0}, {"SUMMA", ftCurrency, 0}, {"PRICE_DNMR", ftCurrency, 0},
    {"DISCOUNTPERCENT", ftFloat, 0}, {"PERCENT", ftFloat, 0}, {"FIRSTPERCENT", ftFloat, 0},
};

} // namespace

QString TCashReceipt::RecoveryFileName() const
{
    return GetAppLocalDataFolder() + QStringLiteral("cashtmp/") + FName + QStringLiteral("_cashform.cds");
}

namespace {
// The table's content for its recovery file: a copy of its rows, written to a packet later (an
// empty table when it is closed).
std::function<QByteArray()> RecoveryContent(MemDataSet &t)
{
    if (t.Active())
        return [rows = PacketSnapshotOf(t)] { return rows.Bytes(); };
    MemDataSet empty;
    empty.GetFieldDefs() = t.GetFieldDefs();
    empty.CreateDataSet();
    return [bytes = empty.SaveToBytes(PacketFormat::Binary)] { return bytes; };
}
} // namespace

void TCashReceipt::SaveRecoveryFile()
{
    PutFileInBackground(RecoveryFileName(), RecoveryContent(TaThis));
}

void TCashReceipt::SaveRecoveryFileNow()
{
    WriteFileNow(RecoveryFileName(), RecoveryContent(TaThis));
}

void TCashReceipt::defineTable()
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
    TaThis.BeforePost = [this](DataSet &) { FEvents.BeforePost(); };
    TaThis.AfterPost = [this](DataSet &) {
        FHaveOld = false;
        if (FRestoring)
            return;
        if (!TaThis.ControlsDisabled()) {
            FEvents.Posted();
        }
        SaveRecoveryFile();
    };
    TaThis.AfterDelete = [this](DataSet &) {
        AutoShowSumma();
        SaveRecoveryFile();
        FEvents.Deleted();
    };
    TaThis.AfterCancel = [this](DataSet &) { FHaveOld = false; };
    TaThis.BeforeDelete = [this](DataSet &) { FEvents.BeforeDelete(); };
    TaThis.CreateDataSet();
}

// A new row has no quantity yet (Null), which the row checks treat as a quantity.
bool TCashReceipt::quantityIsZero() const
{
    Field *q = TaThis.FieldByName(QStringLiteral("QUANTITY"));
    return !q->IsNull() && q->AsLargeInt() == 0;
}

TRational TCashReceipt::rowQuantity() const
{
    return RationalOf(TaThis.FieldByName(QStringLiteral("QUANTITY"))->Value(),
                      TaThis.FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value());
}

// ---- FQuantities

void TCashReceipt::AddQuantityByLot(const TRational &Value, qint64 ID)
{
    if (ID != 0)
        FQuantities[LotKey(ID)] = GetQuantityByLot(ID) + Value;
}

void TCashReceipt::AddQuantityByGoods(const TRational &Value, qint64 ID)
{
    if (ID != 0)
        FQuantities[GoodsKey(ID)] = GetQuantityByGoods(ID) + Value;
}

TRational TCashReceipt::GetQuantityByLot(qint64 ID) const
{
    return ID == 0 ? RationalInit(0) : FQuantities.value(LotKey(ID), RationalInit(0));
}

TRational TCashReceipt::GetQuantityByGoods(qint64 ID) const
{
    return ID == 0 ? RationalInit(0) : FQuantities.value(GoodsKey(ID), RationalInit(0));
}

// ---- table events

// ---- balances of the current row

TRational TCashReceipt::storedGoodsBalance(qint64 goods)
{
    if (FBalances.Active) {
        const auto it = FBalances.Goods.constFind(goods);
        if (it != FBalances.Goods.cend())
            return *it;
    }
    const TRational b = DM()->Stock().GetBalances1(goods, FCurrStorage, dt::Now());
    if (FBalances.Active)
        FBalances.Goods.insert(goods, b);
    return b;
}

TRational TCashReceipt::storedLotBalance(qint64 lot)
{
    if (FBalances.Active) {
        const auto it = FBalances.Lots.constFind(lot);
        if (it != FBalances.Lots.cend())
            return *it;
    }
    const TRational b = DM()->Stock().GetBalances(lot, dt::Now());
    if (FBalances.Active)
        FBalances.Lots.insert(lot, b);
    return b;
}

void TCashReceipt::keepLotReads(qint64 goods, TRational goodsBalance, qint64 lot, TRational lotBalance, bool blocked)
{
    if (!FBalances.Active)
        return;
    // A figure the scan already read stays the one it sees.
    if (goods != 0 && !FBalances.Goods.contains(goods))
        FBalances.Goods.insert(goods, goodsBalance);
    if (lot != 0 && !FBalances.Lots.contains(lot))
        FBalances.Lots.insert(lot, lotBalance);
    if (lot != 0 && !FBalances.Blocked.contains(lot))
        FBalances.Blocked.insert(lot, blocked);
}

void TCashReceipt::keepGoodsLinks(qint64 goods, bool hasRelated, bool hasGift)
{
    if (!FBalances.Active || goods == 0)
        return;
    if (!FBalances.Related.contains(goods))
        FBalances.Related.insert(goods, hasRelated);
    if (!FBalances.Gifts.contains(goods))
        FBalances.Gifts.insert(goods, hasGift);
}

bool TCashReceipt::keptLotBlocked(qint64 lot, bool &known) const
{
    const auto it = FBalances.Active ? FBalances.Blocked.constFind(lot) : FBalances.Blocked.cend();
    known = it != FBalances.Blocked.cend();
    return known && *it;
}

void TCashReceipt::RefreshRowBalances()
{
    const qint64 goods = TaThis.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const qint64 lot = TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (goods != 0 && DM())
        PutRational(TaThis, QStringLiteral("BALANCE"), storedGoodsBalance(goods));
    if (lot != 0 && DM()) {
        PutRational(TaThis, QStringLiteral("BALANCE_CARD"), storedLotBalance(lot));
    } else {
        for (const char *f : {"BALANCE_CARD", "BALANCE_CARD_DNMR", "BALANCE_CARD_STRING"})
            TaThis.FieldByName(QString::fromLatin1(f))->Clear();
    }
    refreshFutureBalances();
}

// What is left after the receipt: the stored balances less the receipt's counts (called after
// the counts took the row's change).
void TCashReceipt::refreshFutureBalances()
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

// ---- calculated fields and totals

void TCashReceipt::calcFields() { calcRowFields(TaThis); }

void TCashReceipt::calcRowFields(DataSet &t)
{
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

void TCashReceipt::CloneWithCalcFields(MemDataSet &c)
{
    c.Close();
    c.ClearFields();
    for (const Def &d : kCalcFields) {
        Field *f = c.CreateField(QString::fromLatin1(d.Name), d.Type, d.Size, fkCalculated);
        if (d.Type == ftCurrency)
            f->Currency = true;
    }
    c.OnCalcFields = [](DataSet &ds) { calcRowFields(ds); };
    c.CloneCursor(TaThis);
}

Currency TCashReceipt::ShowSummaWithNalog(bool OnlyCalc, const QString &OnlyGroup, Currency &thNacenSumma)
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
        // A row being typed counts as typed: it is posted (an untouched new row is dropped),
        // never cancelled, so its values stay; a refused post leaves it in edit.
        TaThis.CheckBrowseMode();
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

Currency TCashReceipt::ShowSumma(bool OnlyCalc, const QString &OnlyGroup)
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

void TCashReceipt::CheckUserLog(TUserLogSaveType Action)
{
    // What has nothing to write goes first: every post of a row comes here, and the setting is
    // read from its file.
    if (Action == sulsEdit && (TaThis.State() != dsEdit || !FHaveOld))
        return;
    if ((Action == sulsCancel || Action == sulsClose) && (!TaThis.Active() || TaThis.IsEmpty()))
        return;
    TAppIniFile *app = GetAppIniFile();
    if (!app || !app->CheckRosnUserLog())
        return;
    try {
        DataSet &t = TaThis;
        auto v = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n))->Value(); };
        QStringList entries;
        const QString now = DateTimeToStr(dt::Now());
        if (Action == sulsEdit) {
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
        if (entries.isEmpty())
            return;
        // The entries take consecutive numbers; the number after them is written back before
        // the entries, in one write of the settings file for a whole receipt (a failure after
        // it leaves a gap in the numbers, never a number used twice).
        TLogFile &log = CashUserLog();
        const int first = app->ReadInteger(QStringLiteral("generators"), QStringLiteral("gencashlogfile"), 1);
        app->WriteInteger(QStringLiteral("generators"), QStringLiteral("gencashlogfile"), first + int(entries.size()));
        log.Lock();
        try {
            int number = first;
            for (const QString &e : entries)
                log.AddStr(QString::number(number++) + QLatin1Char('\t') + e);
        } catch (...) {
            log.UnLock();
            throw;
        }
        log.UnLock();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Не могу произвести запись в лог-файл."), 5);
    }
}
