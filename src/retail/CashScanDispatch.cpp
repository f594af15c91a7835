// The one way every scanned or typed code takes into the receipt: the scan script may rewrite
// it, then it is tried as a receipt discount barcode, a client's card, a sale-mode barcode, the
// category of price-script buttons and a discount coupon; what is left is a goods barcode
// (shorter than 20 characters) or a marking code. The first interpretation that applies
// consumes the code. Errors never reach the scanner: they are shown under "Ввод штрихкода".
//
// Also the goods of a stock card typed into the "№ Карточки" column, and the searches by name,
// international name, series and price typed into the grid, each through the lot picker.
#include "CashScanDispatch.h"

#include "CashDiscounts.h"
#include "CashGoodsLinks.h"
#include "CashMarks.h"
#include "CashReceiptRows.h"
#include "CashSaleModes.h"

#include "AppIniFile.h"
#include "BarcodeLookups.h"
#include "CashDeskPrivate.h"
#include "CashUtilsUnit.h"
#include "DM.h"
#include "DMConnectionRestore.h"
#include "FbClient.h"
#include "FbErrorTexts.h"
#include "StockService.h"
#include "RefLookups.h"
#include "Field.h"
#include "Formatting.h"
#include "LotPicker.h"
#include "MDLPMarkCodes.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "zvShowHintUnit.h"

#include <cmath>

using namespace cashdesk;

namespace {

// Takes codes and search texts and turns them into discounts, modes, marks or receipt rows. A scan
// passes through the optional script and then a chain of probes in dispatchScan, where a probe
// that recognises the code ends the chain even if it then refuses it. Client cards, mode barcodes
// and coupons end in the sale modes and discounts, which share the receipt head and percents with
// this class. The searches share another path: a lot picker is limited to the receipt's storage
// and filtered, its lots become rows, and then gifts are checked and the sum refreshed.
const QString kScanHeader = QStringLiteral("Ввод штрихкода");

// The sale-mode barcodes ("cash" + mode + "barcode" + payment) in the order they are compared,
// with the actions a match runs. "Default" re-prices without a mode; "DefaultSK" presses the
// hard-discount button.
struct SaleModeBarcode
{
    const char *Mode;
    const char *Payment;
    // The modes pressed, in order (-1: none).
    int Actions[2];
};
// The first row whose setting equals the code wins, so if two settings hold the same barcode, the
// upper one decides. Each press runs the whole mode chain, so with two actions the final percents
// come from the second press.
const SaleModeBarcode kSaleModeBarcodes[] = {
    {"Default", "", {-1, -1}},
    {"DefaultSK", "", {-1, -1}},
    {"Diskont", "", {smDiskont, smNal}},
    {"Diskont", "BN", {smDiskont, smBeznal}},
    {"Diskont", "BN1", {smDiskont, smKredit}},
    {"Diskont", "Sert", {smDiskont, smSert}},
    {"", "BN", {smBeznal, -1}},
    {"", "BN1", {smKredit, -1}},
    {"", "Sert", {smSert, -1}},
    {"Pension", "", {smPension, smNal}},
    {"Pension", "BN", {smPension, smBeznal}},
    {"Pension", "BN1", {smPension, smKredit}},
    {"Pension", "Sert", {smPension, smSert}},
    {"VIP", "", {smVip, smNal}},
    {"VIP", "BN", {smVip, smBeznal}},
    {"VIP", "BN1", {smVip, smKredit}},
    {"VIP", "Sert", {smVip, smSert}},
    {"Insurance", "", {smInsurance, smNal}},
    {"Preq", "", {smPreq, smNal}},
    {"Insurance", "BN", {smInsurance, smBeznal}},
    {"Preq", "BN", {smPreq, smBeznal}},
    {"Insurance", "BN1", {smInsurance, smKredit}},
    {"Preq", "BN1", {smPreq, smKredit}},
    {"Insurance", "Sert", {smInsurance, smSert}},
    {"Preq", "Sert", {smPreq, smSert}},
};

// Codes longer than this may be a coupon's GUID (up to the column's width).
constexpr int kCouponMinLength = 31;

// Keeps a null or empty database value from reaching the receipt head as anything but an empty
// string.
QString Text(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }

} // namespace

// ScanCode is both input and output: the script may replace it, and it is cleared once the code
// has been dealt with. While FSteps is busy the scan is ignored and the code is left as it came.
void TCashScanDispatch::zvBarCodeScanerReceiverScannerEvent(bool FromScanner, QString &ScanCode)
{
    if (ScanCode.isEmpty() || FSteps.Busy())
        return;
    // The scan script: may rewrite or consume the code and change the percents, reasons and
    // sections; its error is shown and the code goes on unchanged.
    TAppIniFile *app = GetAppIniFile();
    if (app && !app->RosnScancodeReceiverEvent().trimmed().isEmpty()) {
        try {
            TCashScriptHold s = HoldCashScript(TCashScriptKind::RosnScancodeReceiverEvent);
            SetCashVariable(*s, QStringLiteral("SCANCODE"), QStringLiteral("string"), Variant(ScanCode));
            // The document values go in before the run and come back after it, so the script works
            // on the current percents and its changes reach the receipt before the code is
            // dispatched.
            FDiscounts.SetScriptDocValues(*s);
            s->Execute();
            // Read after Execute has returned, so a script that throws while running leaves the
            // scanned code untouched.
            const QString code = CashVariableText(*s, QStringLiteral("SCANCODE"));
            if (code != ScanCode)
                ScanCode = code;
            FDiscounts.GetScriptDocValues(*s);
        } catch (const EAbort &) {
            // An abort inside the script leaves this method at once: the code is neither
            // dispatched nor cleared. An abort during dispatch is instead shown as a hint below.
            throw;
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"), 10);
        }
        // A script consumes the code by emptying SCANCODE; the changes it made to the document
        // values are kept.
        if (ScanCode.isEmpty())
            return;
    }
    try {
        dispatchScan(FromScanner, ScanCode);
    } catch (const EAbort &) {
        CreateHintW(QStringLiteral("Операция остановлена пользователем"), kScanHeader);
    } catch (const Exception &e) {
        // The database away is no fault of the code: told in the user's words, the alert goes
        // when the connection is back (then the code can be scanned again).
        if (ConnectionAwayError(DM(), e))
            CreateHintFor(QString::fromLatin1(fb::LostConnectionCause), fb::UserErrorText(e), kScanHeader, -1, mtWarning);
        else
            CreateHintE(fb::UserErrorText(e), kScanHeader);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()), kScanHeader);
    }
    // Reached after success and after a reported error alike, so the caller gets an empty code
    // back and a failed one has to be scanned again.
    ScanCode.clear();
}

// The order of the probes is the priority of the meanings. Each one that recognises the code
// returns, so the step for a new empty row at the end is reached by goods and marking codes alone.
void TCashScanDispatch::dispatchScan(bool FromScanner, QString &code)
{
    TDM *dm = DM();
    // A receipt discount by barcode.
    const double percent = dm->Stock().GetRosnPercentByBarcode(code, FReceipt.CurrStorage());
    // Zero means that the code is no discount barcode, so such a barcode cannot be used to set the
    // discount to 0.
    if (percent != 0) {
        // A percent from a barcode replaces a discount given as a sum, so the sum is cleared
        // first.
        FPercents.ActiveNakladNacenkaWithSummary = 0;
        const double previous = FPercents.ActiveNakladNacenka;
        FPercents.ActiveNakladNacenka = percent;
        // Scanning the same discount twice does not re-price the rows; the shown total is just
        // refreshed.
        if (percent != previous) {
            // NaN stands for "no value" here, as it does in applyCoupon: no discount sum goes with
            // the percent.
            FDiscounts.DoNacenka(percent, FPercents.ActiveNakladNacenkaIsLiveneed, FPercents.ActiveNakladNacenkaMG, FPercents.ActiveNakladNacenkaMGIsLiveneed,
                      std::nan(""));
            CreateHintI(QStringLiteral("Применена скидка ") + QString::number(percent) + QStringLiteral(" по штрихкоду"),
                        QString(), 5);
        } else {
            FReceipt.AutoShowSumma();
        }
        return;
    }
    // A client's card.
    const TidTypeRec org = dm->RefLookups().Barcodes.GetIDByBarcode(code, idtOrg);
    if (org.ID != 0) {
        // Checked before the head is touched, so a refused card leaves the previous client in
        // place. The code still counts as used and is not tried as anything else.
        if (!FSaleModes.CheckDiscountAllowed(true, true, 0))
            return;
        // The client has to be set before the mode is pressed: smDiskont1 without a client would
        // open the client choice, and the chain reads the client's percents by this ID.
        FHead.ClientID = org.ID;
        FHead.EditAgentText = Text(dm->QueryValue(QStringLiteral("select name from orgs where id = :id"), {Variant(org.ID)}));
        FHead.EditAddInfo = code;
        if (ClientChosen)
            ClientChosen(org.ID);
        // A non-zero is_cash_client selects the cumulative mode smDiskont1, with percents stored
        // for the client; null or 0 selects smDiskont, with percents from the settings.
        const Variant cash = dm->QueryValue(QStringLiteral("select is_cash_client from orgs where id =:id"), {Variant(org.ID)});
        FSaleModes.ActionDiskontExecute(!cash.isNullOrEmpty() && cash.toInt() != 0 ? smDiskont1
                                                                         : smDiskont);
        return;
    }
    if (saleModeBarcode(code))
        return;
    if (FDiscounts.ExecutePriceScriptByCategory(code))
        return;
    // A long code that matches no coupon is not lost: applyCoupon returns false, and the code goes
    // on as a marking code.
    if (code.size() >= kCouponMinLength && applyCoupon(code))
        return;
    if (code.size() < 20) {
        FRows.SetBarCode(code);
    } else {
        // The code goes to the current row when that row waits for a code of its goods.
        bool toCurrent = false;
        if (FReceipt.Table().Active() && !FReceipt.Table().IsEmpty()) {
            auto f = [this](const char *n) { return FReceipt.Table().FieldByName(QString::fromLatin1(n)); };
            // A row that already holds either form of mark does not take another, so the code is
            // passed on with toCurrent false.
            if (f("MARKS_BARCODES")->AsString().isEmpty() && f("MARKS_SGTIN")->AsString().isEmpty()) {
                // A row that requires a mark is offered the code without comparing goods here. The
                // comparison below is for rows where a mark is optional.
                if (f("NeedMark")->AsBoolean()) {
                    toCurrent = true;
                } else {
                    TMyDBIniFile *ini = Ini();
                    const qint64 goods = f("ID_GOODS")->AsLargeInt();
                    // A mark is optional when one of three goods filters is switched on in the
                    // settings and contains the goods of the row.
                    const bool optional = ini && goods != 0
                                          && ((ini->FilterNNBadNeedIsMarking() && dm->RefLookups().Filters.IDGOODSInFilterBAD(goods))
                                              || (ini->FilterNNMIZDNeedIsMarking() && dm->RefLookups().Filters.IDGOODSInFilterMIZD(goods))
                                              || (ini->FilterNNASEPTNeedIsMarking() && dm->RefLookups().Filters.IDGOODSInFilterASEPT(goods)));
                    // For optional marks the code must belong to the row's goods, by barcode or by
                    // GTIN. The tests for empty matter: without them a code that yields no barcode
                    // would match a row whose BARCODE is empty.
                    const QString barcode = MDLPMarkToBarcode(code), gtin = MDLPMarkToGTIN(code);
                    toCurrent = optional && ((!barcode.isEmpty() && f("BARCODE")->AsString() == barcode)
                                             || (!gtin.isEmpty() && f("GTIN")->AsString() == gtin));
                }
            }
        }
        FMarks.SetMark(code, toCurrent);
    }
    // After a scanned code a new empty row waits, unless the current row still waits for its code.
    TAppIniFile *app = GetAppIniFile();
    if (FromScanner && app && app->RosnEnterAfterScaner() && FReceipt.Table().Active()) {
        // The row is read again because SetBarCode or SetMark may have changed the table. A row
        // still lacking its required mark keeps the cursor, so that the next scan can fill it.
        const bool waits = !FReceipt.Table().IsEmpty() && FReceipt.Table().FieldByName(QStringLiteral("NeedMark"))->AsBoolean()
                           && FReceipt.Table().FieldByName(QStringLiteral("MARKS_BARCODES"))->AsString().isEmpty()
                           && FReceipt.Table().FieldByName(QStringLiteral("MARKS_SGTIN"))->AsString().isEmpty();
        if (!waits)
            FRows.ActionGetBarCodeExecute();
    }
}

// Compares the code with the barcodes set up for the modes and runs the actions of the match.
// Without settings no code matches.
bool TCashScanDispatch::saleModeBarcode(const QString &code)
{
    TMyDBIniFile *ini = Ini();
    if (!ini)
        return false;
    for (const SaleModeBarcode &m : kSaleModeBarcodes) {
        const QString setting = ini->CashBarcode(QString::fromLatin1(m.Mode), QString::fromLatin1(m.Payment));
        // A mode with no barcode set up gives an empty setting and is skipped.
        if (setting.isEmpty() || setting != code)
            continue;
        if (qstrcmp(m.Mode, "Default") == 0) {
            FSaleModes.ActionDiskontExecute();
        } else if (qstrcmp(m.Mode, "DefaultSK") == 0) {
            // The window's button handler is preferred when one is installed; otherwise the
            // discount action is run directly.
            if (PressButtonNacDef)
                PressButtonNacDef();
            else
                FDiscounts.ActionNacDefExecute();
        } else {
            for (int a : m.Actions)
                if (a >= 0)
                    FSaleModes.ActionDiskontExecute(TSaleModeKind(a));
        }
        // The code is consumed even if the sale modes refused the press, so it does not go on to
        // be looked up as goods.
        return true;
    }
    return false;
}

// A discount coupon by its GUID; false when no coupon has the code (it goes on as a mark).
bool TCashScanDispatch::applyCoupon(const QString &code)
{
    TDM *dm = DM();
    // The width of the GUID column is read from Firebird's system tables. A longer code cannot be
    // a stored coupon, and as a parameter it could fail with a truncation error, so it is left for
    // the marking codes.
    const Variant width = dm->QueryValue(
        QStringLiteral("select f.rdb$character_length from rdb$relation_fields r join rdb$fields f on r.rdb$field_source = "
                       "f.rdb$field_name where r.rdb$relation_name = 'DISCOUNT_COUPONS' and r.rdb$field_name = 'GUID'"),
        {});
    if (width.isNullOrEmpty() || code.size() > width.toInt())
        return false;
    MemDataSet coupon;
    dm->ReadQuery(&coupon, QStringLiteral("select * from discount_coupons where GUID = :GUID"), {Variant(code)});
    if (coupon.IsEmpty())
        return false;
    auto c = [&coupon](const char *n) { return coupon.FieldByName(QString::fromLatin1(n))->Value(); };
    const qint64 id = c("ID").toInt64();
    auto warn = [](const QString &text) { CreateHintW(text, QString(), 60); };
    const QString support = QStringLiteral("\rОбратитесь в техподдержку");
    // From here on the code is known to be a coupon, so each refusal returns true to stop it being
    // tried as a mark. The ID is passed so that this coupon's minimum sum is tested, not that of
    // one applied earlier.
    if (!FSaleModes.CheckDiscountAllowed(true, true, id))
        return true;
    if (!c("ISDISABLED").isNullOrEmpty() && c("ISDISABLED").toInt() == 1) {
        warn(QStringLiteral("Указанный дисконтный купон отключен (") + code + QLatin1Char(')'));
        return true;
    }
    // A link to an outgoing invoice marks the coupon as spent; coupons are good for one receipt.
    if (!c("ID_OUT_INVOICES_USED").isNullOrEmpty()) {
        warn(QStringLiteral("Указанный дисконтный купон уже использовался ранее (") + code + QLatin1Char(')'));
        return true;
    }
    const qint64 type = c("ID_DISCOUNT_COUPON_TYPES").isNullOrEmpty() ? 0 : c("ID_DISCOUNT_COUPON_TYPES").toInt64();
    if (type == 0) {
        warn(QStringLiteral("К указанному дисконтному купону не указан типовой купон (") + code + QLatin1Char(')') + support);
        return true;
    }
    // The counterpart of the check in switchMode, which refuses the request mode once a coupon is
    // applied.
    if (!FHead.EditInfoPreq.trimmed().isEmpty()) {
        warn(QStringLiteral("Нельзя использовать купон на скидку для заявок"));
        return true;
    }
    MemDataSet kind;
    dm->ReadQuery(&kind, QStringLiteral("select * from discount_coupon_types where id = :id"), {Variant(type)});
    if (kind.IsEmpty()) {
        warn(QStringLiteral("К указанному дисконтному купону не найден типовой купон (") + code + QLatin1Char(')') + support);
        return true;
    }
    auto k = [&kind](const char *n) { return kind.FieldByName(QString::fromLatin1(n))->Value(); };
    const Variant created = c("REGDT_CREATED"), firstSet = k("ACTIVE_FIRST_DAY");
    // Times of day are cut off, so the comparisons below are in whole days and a coupon issued
    // this afternoon is already valid today.
    const DateTime issued = created.isNullOrEmpty() ? 0 : std::floor(created.toDateTime());
    // The term is counted from the type's fixed first day if it has one, otherwise from the day
    // the coupon was issued.
    const DateTime first = firstSet.isNullOrEmpty() ? issued : std::floor(firstSet.toDateTime());
    const DateTime today = std::floor(dt::Now());
    if (today < first) {
        warn(QStringLiteral("Для указанного дисконтного купона не наступила дата начала реализации: ") + DateToStr(first));
        return true;
    }
    const Variant days = k("ACTIVE_DAYS");
    // The last day is included: with a first day of 1 June and 10 days, the coupon works through
    // 11 June and is refused on 12 June. A null number of days means no time limit.
    if (!days.isNullOrEmpty() && today - first > days.toDouble()) {
        QString text = QStringLiteral("Указанный дисконтный купон просрочен: Дата выпуска: ") + DateToStr(issued)
                       + QStringLiteral("\r\n");
        if (!firstSet.isNullOrEmpty())
            text += QStringLiteral("Дата начала реализации: ") + DateToStr(first) + QStringLiteral("\r\n");
        warn(text + QStringLiteral("Ограничение в днях: ") + QString::number(days.toInt64()));
        return true;
    }
    const double none = std::nan("");
    const Variant p = k("DISCOUNT_PERCENT"), s = k("DISCOUNT_SUMMARY");
    // Discounts are held as negative values whatever sign was entered, so 10 and -10 both give
    // -10. Null becomes 0, which is passed on as "no value" below.
    const double pv = p.isNullOrEmpty() ? 0 : -std::fabs(p.toDouble());
    const double sv = s.isNullOrEmpty() ? 0 : -std::fabs(s.toDouble());
    // NaN tells an absent value from a real one, so a coupon with a sum alone passes no percent,
    // and the other percents are not given either.
    FDiscounts.DoNacenka(pv == 0 ? none : pv, none, none, none, sv == 0 ? none : sv);
    // Recorded after DoNacenka, so an exception there does not leave the receipt with a coupon
    // that was not applied. Later discount checks and the request mode read this ID.
    FHead.FDSC_CP_ID_USED = id;
    CreateHintI(QStringLiteral("Применена скидка ") + QString::number(pv) + QStringLiteral("%\r по скидочному купону (") + code
                    + QLatin1Char(')'),
                QString(), 10);
    return true;
}

// ---- goods by stock-card number

void TCashScanDispatch::SetCard(const QString &Value)
{
    bool ok = false;
    const qint64 card = Value.trimmed().toLongLong(&ok);
    TLotPicker picker;
    picker.ThSTORAGE = FReceipt.CurrStorage();
    // The number was typed into a row being edited. That edit is dropped first, because the code
    // below moves through the table and posts other rows.
    if (FReceipt.Table().State() == dsEdit || FReceipt.Table().State() == dsInsert)
        FReceipt.Table().Cancel();
    // Text that is not a number is searched as card 0.
    picker.SetID_Cards(ok ? card : 0);
    DataSet &l = picker.TaThis;
    if (!picker.HasRecords()) {
        CreateHintW(QStringLiteral("Нет в наличии товаров с данной карточкой"), QString(), 5);
        return;
    }
    auto label = [&l] { return l.FieldByName(QStringLiteral("INFO_PREQ_II"))->AsString(); };
    auto name = [&l] { return l.FieldByName(QStringLiteral("NAME_GOODS"))->AsString(); };
    TMyDBIniFile *ini = Ini();
    // The short way is taken when the picker reports neither several records nor a divided number
    // and the request note raises no objection; otherwise the choice below is offered.
    if (!picker.HasMultiRecords() && !picker.HasDivNum() && FRows.CheckInfoPreq(label(), name(), false)) {
        bool added = false;
        for (l.First(); !l.Eof() && !added; l.Next()) {
            const TRational balance =
                RationalOf(l.FieldByName(QStringLiteral("BALANCE"))->Value(), l.FieldByName(QStringLiteral("BALANCE_DNMR"))->Value());
            // A lot with no balance left is passed over and the next one is tried.
            if (!(balance > RationalInit(0)))
                continue;
            const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
            const qint64 goods = l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
            // Goods in the EGAIS filter get a new row for each addition when EgaisRTL is on, even
            // if the lot is already in the receipt.
            const bool ownRow = ini && ini->EgaisRTL() && DM()->RefLookups().Filters.IDGOODSInFilterEGAIS(goods);
            if (!FRows.IDISInTable(lot) || ownRow) {
                FRows.addLot(lot, RationalInit(1));
                added = true;
            } else if (!(FRows.lotInReceipt(lot) > balance - RationalInit(1))) {
                // A cloned cursor finds the lot's row, and the receipt is then positioned by the
                // row's unique key.
                MemDataSet c;
                c.CloneCursor(FReceipt.Table());
                c.Locate(QStringLiteral("ID"), Variant(lot));
                const Variant primary = c.FieldByName(QStringLiteral("IDPRIMARY"))->Value();
                FReceipt.Table().Locate(QStringLiteral("IDPRIMARY"), primary);
                // The row must be in edit state before its fields and quantity are set, and Post
                // ends the change.
                FReceipt.Table().Edit();
                FRows.SetRecord();
                FRows.SetQuantity(RationalOf(FReceipt.Table().FieldByName(QStringLiteral("QUANTITY"))->Value(),
                                       FReceipt.Table().FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value())
                            + RationalInit(1));
                FReceipt.Table().Post();
                added = true;
            }
        }
        if (!added)
            CreateHintW(QStringLiteral("Нет в наличии такого товара или Вы уже выбрали все, что оставалось, в чек!"), QString(), 5);
        else
            FLinks.CheckGifts();
        if (added && FLinks.SelectColumn)
            FLinks.SelectColumn(QStringLiteral("QUANTITY_STRING"));
        FReceipt.AutoShowSumma();
        return;
    }
    // With no choice dialog installed, or when it is cancelled, the receipt stays as it is.
    if (!FRows.ChooseLots || !FRows.ChooseLots(picker))
        return;
    for (l.First(); !l.Eof(); l.Next()) {
        const TRational q = RationalOf(l.FieldByName(QStringLiteral("THQUANTITY"))->Value(),
                                       l.FieldByName(QStringLiteral("THQUANTITY_DNMR"))->Value());
        // The chosen quantities come back in the picker's own rows; a zero means the lot was not
        // picked.
        if (q == RationalInit(0))
            continue;
        const qint64 lot = l.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // A refusal concerns this lot alone, and the remaining picked lots are still processed.
        if (!FRows.CheckDoubleCard(true, l.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), lot)
            || !FRows.CheckInfoPreq(label(), name(), true))
            continue;
        FRows.addLot(lot, q);
        if (FLinks.SelectColumn)
            FLinks.SelectColumn(QStringLiteral("QUANTITY_STRING"));
    }
    FLinks.CheckGifts();
    FReceipt.AutoShowSumma();
}

// ---- the searches typed into the grid

void TCashScanDispatch::searchLots(const std::function<void(TLotPicker &)> &filter, const QString &NotFound)
{
    TLotPicker picker;
    picker.ThSTORAGE = FReceipt.CurrStorage();
    filter(picker);
    // The row counter is compared before and after, so gifts are checked when rows were really
    // added and not after a cancelled choice.
    const int before = FRows.RowsAdded();
    if (picker.HasRecords()) {
        FRows.fromPicker(picker);
        if (FRows.RowsAdded() != before)
            FLinks.CheckGifts();
    } else
        CreateHintW(NotFound, QString(), 5);
    FReceipt.AutoShowSumma();
}

// An empty text searches nothing and shows no hint, so leaving the cell blank has no effect; the
// three text searches below keep the same rule.
void TCashScanDispatch::SetNameLike(const QString &Value)
{
    if (!Value.isEmpty())
        searchLots([&](TLotPicker &p) { p.SetNameLike(Value); },
                   QStringLiteral("Нет в наличии товаров с похожими наименованиями!"));
}

void TCashScanDispatch::SetMNN(const QString &Value)
{
    if (!Value.isEmpty())
        searchLots([&](TLotPicker &p) { p.SetMNN(Value); }, QStringLiteral("Нет в наличии товаров с похожими наименованиями!"));
}

void TCashScanDispatch::SetMNNLike(const QString &Value)
{
    if (!Value.isEmpty())
        searchLots([&](TLotPicker &p) { p.SetMNNLike(Value); }, QStringLiteral("Нет в наличии товаров с похожими МНН!"));
}

void TCashScanDispatch::SetSeria(const QString &Value)
{
    if (!Value.isEmpty())
        searchLots([&](TLotPicker &p) { p.SetSeria(Value); }, QStringLiteral("Нет в наличии товаров с такими сериями!"));
}

// Unlike the text searches, this one first refuses a partly printed receipt, even before a zero
// price is ignored.
void TCashScanDispatch::SetPrice(Currency Value, bool Partial)
{
    FSteps.refusePartlyPrinted();
    if (Value.isZero())
        return;
    searchLots(
        [&](TLotPicker &p) {
            // The picker gets the price as a whole number of 1/10,000 units, so 12.50 is passed as
            // 125000 and no floating-point comparison is involved.
            if (Partial)
                p.SetPricePartial(Value.raw());
            else
                p.SetPrice(Value.raw());
        },
        QStringLiteral("Нет в наличии товаров с такими ценами!"));
}
