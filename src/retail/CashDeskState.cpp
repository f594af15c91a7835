// The cash desk's window state without widgets: creation, opening a receipt ("ЧЕК" with no
// receipt open), the caption and status texts, the totals texts, typing into the grid (the
// searches it starts are the scan dispatch's) and the balances timer.
#include "CashDesk.h"

#include "BackgroundFileWriter.h"
#include "CashReturn.h"
#include "CashStorage.h"
#include "CashDeskPrivate.h"
#include "CashMessages.h"
#include "LotPicker.h"
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryFile>
#include "CashUtilsUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "StockService.h"
#include "DMConnectionRestore.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FBUserProgram.h"
#include "Field.h"
#include "Formatting.h"
#include "LotPicker.h"
#include "MyDBIniFile.h"
#include "UiPort.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QSet>
#include <cmath>

namespace {

using cashdesk::Ini;

// Without a user program the answer is false, so an action bound to a policy is refused rather
// than allowed.
bool Holds(const QString &key)
{
    TFBUserProgram *u = UserProgram();
    return u && u->CheckPolicy(key);
}

} // namespace

QString NoCashReasonText()
{
    return QStringLiteral("Не указано основание чека: укажите его в Установки → Документы → Накладные → Чеки ТЗ → "
                          "Основания для основных операций");
}

// More than a getter: a call can clear the register's SavedWithoutRegister flag, so asking for the
// text changes state.
QString TCashDesk::RegisterStatusText()
{
    // The note about the last receipt lasts until the next one has a row. An open but empty table
    // still shows it; the first row drops it here.
    if (Register().SavedWithoutRegister() && Receipt().Table().Active() && !Receipt().Table().IsEmpty())
        Register().SetSavedWithoutRegister(false);
    // The note is given only while the register is off. With the register on, the plain state text
    // is returned even if the flag is still set.
    if (Register().SavedWithoutRegister() && Register().CheckNotKassa())
        return CashRegisterStateText(true, QStringLiteral("Чек"));
    return CashRegisterStateText(Register().CheckNotKassa());
}

// Everything before the try block is plain state clearing. The steps that read settings, scripts
// or the database are inside it, so an Exception there ends in a hint and leaves the desk created,
// with the steps after the failed one not done.
void TCashDesk::Create()
{
    Receipt().ResetAutoShowSummary();
    Receipt().SetQuantityChangesOff(false);
    Receipt().SetStopRestoreCashSession(false);
    Head().FDSC_CP_T_ID_GENERATED = 0;
    Head().FDSC_CP_GUID_GENERATED.clear();
    Head().FDSC_CP_ID_USED = 0;
    Register().ResetPrinting();
    Save().ResetSaving();
    Receipt().ClearQuantities();
    Percents().CurrRovnParam = Percents().CurrRovnParamIsLiveneed = 0;
    Percents().CurrRovnparamUp = Percents().CurrRovnParamUpIsLiveneed = false;
    // True means no received sum is being held on display. ResetReceivedSum returns at once in
    // this state, and OpenNaklad sets it false when it keeps a sum.
    Head().CanRefreshSumma = true;
    Receipt().SetShownSumma(Currency());
    try {
        Percents().ActiveNakladNacenka = Percents().ActiveNakladNacenkaIsLiveneed = 0;
        Percents().ActiveNakladNacenkaMG = Percents().ActiveNakladNacenkaMGIsLiveneed = 0;
        Percents().ActiveNakladNacenkaWithSummary = 0;
        TMyDBIniFile *ini = Ini();
        // The timed base discount named "main".
        if (ini && SaleModes().CheckNowTime(ini->DiscountTimeMin(QStringLiteral("main")), ini->DiscountTimeMax(QStringLiteral("main")),
                                QString())) {
            // The sign in the settings does not matter: 5 and -5 both give -5, a discount.
            // Positive values of these percents would be mark-ups.
            Percents().ActiveNakladNacenka = -std::fabs(ini->MainDiscountPercent());
            Percents().ActiveNakladNacenkaIsLiveneed = -std::fabs(ini->MainDiscountPercentIsLiveneed());
        }
        Percents().aCTIVENakladNacNN.clear();
        Percents().ActiveNakladPartialDiscount = ini && ini->CheckPartialDiscount();
        TAppIniFile *app = GetAppIniFile();
        // Without application settings the register counts as off, the same as the default of the
        // setting itself.
        Register().SetCheckNotKassa(!app || app->ReadBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), true));
        // The card terminal depends on the register: it is off when the register is off, and also
        // when no card script is named.
        Register().SetCheckNotCards(Register().CheckNotKassa() || !app || app->RTLCreditCardScript().isEmpty());
        // The table is closed: the window opens with no receipt until "ЧЕК".
        if (Receipt().Table().Active())
            Receipt().Table().Close();
        // This first refresh applies the register state and fills the texts before the storage is
        // looked up, so the window has them even if a later step fails. The refresh further down
        // repeats it with the storage known, to put its name in the caption, and does not load the
        // register script again.
        RefreshCashState();
        const CashStorageChoice storage = CurrentCashStorage();
        Receipt().SetCurrStorage(storage.Storage);
        // No storage is not an error here: the user sees the reason for 10 seconds and the
        // creation goes on, with readStorageFlags doing nothing.
        if (Receipt().CurrStorage() == 0)
            CreateHintW(storage.Refusal, QString(), 10);
        readStorageFlags();
        SaleModes().CheckModificators(true);
        Modes().ClearScriptChoices();
        Discounts().ReadPriceScripts();
        RefreshCashState();
        Receipt().ShowSumma();
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Ошибка: ") + e.message(), QString(), 10);
    }
}

// Reads by the receipt's current storage, so SetCurrStorage must come first. Both callers, Create
// and SwitchStorage, keep that order.
void TCashDesk::readStorageFlags()
{
    // With no data module or storage 0 the flags are left as they were; they are not reset.
    if (DM() && Receipt().CurrStorage() != 0) {
        const Variant w = DM()->QueryValue(QStringLiteral("select is_wholesale from orgs where id = :id"),
                                           {Variant(Receipt().CurrStorage())});
        // A null or empty is_wholesale counts as not wholesale.
        Receipt().SetStorageFlags(!w.isNullOrEmpty() && w.toInt() != 0,
                                  DM()->Stock().GetFirstNacenTypeFromOrg(Receipt().CurrStorage()),
                                  DM()->Stock().GetFirstPercentFormulaGNVLSFromOrg(Receipt().CurrStorage()));
    }
}

// Unlike Create, nothing is caught here: a failed read goes to the caller with the new storage
// already set and the caption not yet refreshed.
void TCashDesk::SwitchStorage(qint64 Storage)
{
    Receipt().SetCurrStorage(Storage);
    readStorageFlags();
    RefreshCashState();
}

// The result is true whenever ActionNewExecute returns, whichever of its two ways it took; a
// failure leaves as an exception.
bool TCashDesk::NewOpen()
{
    ActionNewExecute();
    return true;
}

// One command with two meanings, chosen by whether the table is open. A caller that wants a new
// receipt for certain must close the table first, as ActionCancelExecute does.
void TCashDesk::ActionNewExecute()
{
    // An open receipt is finished (checked, printed, saved); with none open a new one opens.
    if (Receipt().Table().Active()) {
        Save().FinishReceipt();
        return;
    }
    // If the opening throws, commonEnd is skipped, so its steps can rely on a table that
    // OpenNaklad has opened.
    openNewReceipt();
    commonEnd();
}

// Runs after the table is open, because the prescription panel is worked out from the rows, which
// may have come back from the recovery file.
void TCashDesk::commonEnd()
{
    UpdateReceptPanel(false);
    SaleModes().CheckModificators(true);
    if (DM())
        DM()->Stock().CheckSkidkiChanges();
    Save().CheckEgaisSaleTime();
    // The generated and used ids are dropped at each opening, so those of the previous receipt do
    // not pass to the next one.
    Head().FDSC_CP_GUID_GENERATED.clear();
    Head().FDSC_CP_T_ID_GENERATED = 0;
    Head().FDSC_CP_ID_USED = 0;
}

// The order matters: payment and percents are set before OpenNaklad, which reads them to choose
// the rounding and to build the discount label.
void TCashDesk::openNewReceipt()
{
    // OpenNaklad checks smNal to decide on rounding, so the payment must already be the new
    // receipt's and not the one left from the last sale.
    ApplyDefaultPayMode();
    for (TSaleModeKind m : TCashModeState::DiscountModes)
        Modes().SetChecked(m, false);
    Percents().ActiveNakladNacenkaIsLiveneed = 0;
    Percents().ActiveNakladNacenkaMG = Percents().ActiveNakladNacenkaMGIsLiveneed = 0;
    Percents().ActiveNakladNacenkaWithSummary = 0;
    Head().FCAshMessagesAutoChecked = false;
    // Comes after the discount modes are switched off and before OpenNaklad, whose
    // RefreshCashState writes the active percent into DiscountLabel.
    SaleModes().ApplyBaseDiscount();
    OpenNaklad();
}

void TCashDesk::ActionCancelExecute()
{
    // The log entry must come first: CloseNaklad empties the table, and afterwards there would be
    // no rows to log.
    Receipt().CheckUserLog(sulsCancel);
    // The table must be closed before ActionNewExecute. With it still open, that call would finish
    // the cancelled receipt instead of opening a new one.
    CloseNaklad();
    ActionNewExecute();
}

void TCashDesk::ApplyDefaultPayMode()
{
    TAppIniFile *app = GetAppIniFile();
    const int mode = app ? app->RTLDefaultPayMode() : 0;
    // Any value other than 1 and 2 means cash, and so do missing settings: 0 and 7 both give
    // smNal.
    const TSaleModeKind on = mode == 1 ? smKredit : mode == 2 ? smBeznal : smNal;
    // Each payment is written, not just the chosen one, so exactly one is left checked.
    for (TSaleModeKind p : TCashModeState::Payments)
        Modes().SetChecked(p, p == on);
}

// Safe to repeat, but not free of effects: with an open receipt it moves the table to its first
// row, and it queries the storage's name each time. It should not be called in the middle of a
// walk over the rows.
void TCashDesk::RefreshCashState()
{
    TMyDBIniFile *ini = Ini();
    QString text;
    GridEnabled = Receipt().Table().Active();
    if (Receipt().Table().Active()) {
        text = QStringLiteral("Новый чек");
        Percents().ActiveNakladPartialDiscount = ini && ini->CheckPartialDiscount();
        Receipt().Table().First();
    } else {
        // Keeps the part before the storage, so repeated refreshes do not pile up storage names:
        // "Новый чек, Склад: А" gives "Новый чек", and the storage is added again below. On the
        // first call Caption is empty and the default text is used.
        text = Caption.section(QStringLiteral(", Склад: "), 0, 0);
        Receipt().SetShownSumma(Currency());
    }
    // The register script is loaded when the register is switched on and released when it is
    // switched off (the refreshes in between leave it, so a failure is shown once).
    // A script that cannot be loaded leaves the register autonomous, the reason in the hint.
    if (FKassaApplied != int(Register().CheckNotKassa())) {
        // FKassaApplied starts at -1, which equals neither 0 nor 1, so the first refresh always
        // comes through here. Later ones do so only after CheckNotKassa has changed.
        if (Register().CheckNotKassa()) {
            FKassaFailure.clear();
            if (LoadedCashScript(TCashScriptKind::Register))
                DoneCashDevice();
        } else if (!LoadedCashScript(TCashScriptKind::Register)) {
            FKassaFailure.clear();
            // Without a script named the register stays on: a receipt is refused with what to set.
            if (!InitCashDevice(&FKassaFailure) && !CashScriptSetting(TCashScriptKind::Register).isEmpty()) {
                // The failed register is switched off in the state itself, together with the
                // cards, so the rest of the desk sees it as off and not only the hint.
                Register().SetCheckNotKassa(true);
                Register().SetCheckNotCards(true);
            }
        }
        // InitCashDevice may have filled the reason although no script is named. The register then
        // stays on, so the reason is dropped.
        if (!Register().CheckNotKassa())
            FKassaFailure.clear();
        // Stores the state that came out, not the one asked for. After a failed load this is 1, so
        // the next refresh finds nothing changed and does not try again until the register is
        // switched on anew.
        FKassaApplied = int(Register().CheckNotKassa());
    }
    if (!Register().CheckNotKassa())
        KassaHint = QStringLiteral("Касса активна!");
    else if (!FKassaFailure.isEmpty())
        KassaHint = QStringLiteral("Касса не подключена: ") + FKassaFailure;
    else
        KassaHint = QStringLiteral("Касса работает автономно либо отключена");
    TAppIniFile *app = GetAppIniFile();
    const bool noCards = Register().CheckNotCards() || Register().CheckNotKassa() || !app || app->RTLCreditCardScript().isEmpty();
    CardsHint = noCards ? QStringLiteral("Терминал оплаты картами работает автономно либо отключен")
                        : QStringLiteral("Терминал оплаты картами подключен");
    // A percent takes precedence over a sum: the sum is shown only when the percent is 0.
    if (Percents().ActiveNakladNacenka != 0)
        DiscountLabel = QStringLiteral(" ") + FormatFloat(QStringLiteral("#.##%: "), Percents().ActiveNakladNacenka);
    else if (Percents().ActiveNakladNacenkaWithSummary != 0)
        DiscountLabel = QStringLiteral(" ") + FormatFloat(QStringLiteral(",0.00: "), Percents().ActiveNakladNacenkaWithSummary);
    else
        DiscountLabel.clear();
    // Reached with empty text on the first refresh without a receipt, when there is no earlier
    // caption to keep.
    if (text.trimmed().isEmpty())
        text = QStringLiteral("Чек розницы");
    StorageName.clear();
    if (DM() && Receipt().CurrStorage() != 0)
        StorageName = DM()->QueryValue(QStringLiteral("select name from orgs where id =:id"), {Variant(Receipt().CurrStorage())}).toString();
    Caption = text + QStringLiteral(", Склад: ") + StorageName;
    Discounts().SetNacBtnCap();
}

// Picks the section from the most specific setting to the most general: the discount mode with the
// payment, the mode alone, then the default. A section of 0 in the settings means "not set" and
// lets the next choice decide.
int TCashDesk::GetCurrentSection()
{
    TAppIniFile *app = GetAppIniFile();
    TMyDBIniFile *ini = Ini();
    if (!app)
        return 1;
    auto otdel = [app](const QString &m, const QString &p = QString()) { return app->OtdelValue(m, p); };
    const bool bn = Modes().Checked(smBeznal), bn1 = Modes().Checked(smKredit),
               sert = Modes().Checked(smSert);
    // A section chosen by a script replaces the default only; a section set for an active mode or
    // payment still wins over it.
    qint64 d = Modes().ScriptChoices().AdvSection != 0 ? Modes().ScriptChoices().AdvSection : otdel(QStringLiteral("Default"));
    qint64 r = d;
    bool found = false;
    for (TSaleModeKind m : TCashModeState::DiscountModes) {
        if (!Modes().Checked(m))
            continue;
        const QString key = TCashModeState::ModeKey(m);
        found = true;
        // For example, with a card payment, BN1 set to 5 and the mode's own section 3, the result
        // is 5. If BN1 is 0 and no other payment applies, it is 3; if both are 0, the default
        // stays.
        if (bn1 && otdel(key, QStringLiteral("BN1")) != 0)
            r = otdel(key, QStringLiteral("BN1"));
        else if (bn && otdel(key, QStringLiteral("BN")) != 0)
            r = otdel(key, QStringLiteral("BN"));
        else if (sert && otdel(key, QStringLiteral("Sert")) != 0)
            r = otdel(key, QStringLiteral("Sert"));
        else if (otdel(key) != 0)
            r = otdel(key);
        // Only the first checked discount mode counts, in the order of DiscountModes, even if it
        // has no section of its own.
        break;
    }
    // Payments decide alone only when no discount mode is checked; here cashless is tried before
    // the card, the reverse of the order above. Last comes the DefaultSK section, for an active
    // percent whose size equals the percent set under that key.
    if (!found) {
        if (bn && otdel(QStringLiteral("BN")) != 0)
            r = otdel(QStringLiteral("BN"));
        else if (bn1 && otdel(QStringLiteral("BN1")) != 0)
            r = otdel(QStringLiteral("BN1"));
        else if (sert && otdel(QStringLiteral("Sert")) != 0)
            r = otdel(QStringLiteral("Sert"));
        else if (Percents().ActiveNakladNacenka != 0 && ini &&
                 std::fabs(Percents().ActiveNakladNacenka) == ini->ProcentByKey(QStringLiteral("DefaultSK"), QString()) &&
                 otdel(QStringLiteral("DefaultSK")) > 0)
            r = otdel(QStringLiteral("DefaultSK"));
    }
    // The section must fit a signed 16-bit number: 40000 raises here instead of being cut to
    // another section.
    if (r < -32768 || r > 32767)
        throw Exception(QStringLiteral("Номер отдела вне допустимого диапазона: ") + QString::number(r));
    return r == 0 ? 1 : int(r);
}

bool TCashDesk::CheckOstat()
{
    if (!Receipt().Table().Active())
        return true;
    MemDataSet c;
    // The walk goes over a cloned cursor, so the user's current row in the grid does not move.
    c.CloneCursor(Receipt().Table());
    TMyDBIniFile *ini = Ini();
    for (c.First(); !c.Eof(); c.Next()) {
        if (c.FieldByName(QStringLiteral("BALANCE_FUTURE"))->AsLargeInt() >= 0)
            continue;
        // Where the settings forbid negative balances there is nothing to ask: the receipt is
        // refused at once, naming the goods and the lot as the save's own refusals do.
        if (ini && ini->CannotMinusOstat()) {
            // The series names the lot for the user; a row without one is named by its lot number.
            const QString seria = c.FieldByName(QStringLiteral("SERIA"))->AsString().trimmed();
            const QString which = seria.isEmpty()
                                      ? QStringLiteral("партия %1").arg(c.FieldByName(QStringLiteral("ID"))->AsLargeInt())
                                      : QStringLiteral("серия ") + seria;
            UiPort().Message(TMessageKind::Error,
                             QStringLiteral("Запрещены отрицательные остатки! Товара \"") + c.FieldByName(QStringLiteral("NAME"))->AsString()
                                 + QStringLiteral("\" (") + which + QStringLiteral(") не хватает для продажи. Уменьшите количество."),
                             QString());
            return false;
        }
        // Tested after the setting that forbids negative balances, so that refusal is repeated on
        // each call, while the question is asked only once. The first negative row decides; the
        // rows after it are not looked at.
        if (FOstatAsked)
            return true;
        FOstatAsked = true;
        return GetConfirm(QStringLiteral("Появятся отрицательные остатки! Вы хотите продолжить?")) == 1;
    }
    return true;
}

void TCashDesk::UpdateReceptPanel(bool CurrentOnly)
{
    if (!Receipt().Table().Active() || Receipt().Table().IsEmpty()) {
        Head().PanelReceptVisible = false;
        return;
    }
    // This way can only switch the panel on, so it suits a row just added or changed. After a row
    // is removed the full walk is needed, as only that can switch the panel off.
    if (CurrentOnly) {
        Head().PanelReceptVisible = Head().PanelReceptVisible || Receipt().Table().FieldByName(QStringLiteral("IsNeedRecept"))->AsInteger() != 0;
        return;
    }
    Head().PanelReceptVisible = false;
    // A clone again, to leave the current row alone; the walk ends at the first row that needs a
    // prescription.
    MemDataSet c;
    c.CloneCursor(Receipt().Table());
    for (c.First(); !c.Eof() && !Head().PanelReceptVisible; c.Next())
        Head().PanelReceptVisible = c.FieldByName(QStringLiteral("IsNeedRecept"))->AsInteger() != 0;
}

// ---- display texts

QString TCashDesk::SummaText() const { return CurrToStrF(Receipt().ShownSumma(), 2); }

// For example, a total of 200.00 with 5 percent gives 210.00. Without settings the percent is 0
// and the text equals the plain total.
QString TCashDesk::SummaAdvText() const
{
    TMyDBIniFile *ini = Ini();
    const double perc = ini ? ini->RosnAdvSumPerc() : 0;
    return CurrToStrF(Currency::fromDouble(Receipt().ShownSumma().toDouble() * (1 + perc / 100)), 2);
}

QString TCashDesk::ChangeText() const
{
    // Zero means no money has been entered, so there is no change to show.
    if (Head().ReceivedSum.isZero())
        return QString();
    try {
        TAppIniFile *app = GetAppIniFile();
        const Currency change = Head().ReceivedSum - Receipt().ShownSumma();
        return app ? app->MyCurrToStr(change) : CurrToStr(change);
    } catch (...) {
        return QStringLiteral("???");
    }
}

QString TCashDesk::NacenText() const
{
    QString r;
    if (Percents().ActiveNakladNacenka != 0) {
        r = FormatFloat(QStringLiteral("#.##%: "), Percents().ActiveNakladNacenka);
        // The second percent is added only when it says something new: -5 and -3 are both shown,
        // -5 and -5 only once.
        if (Percents().ActiveNakladNacenkaIsLiveneed != 0 && Percents().ActiveNakladNacenkaIsLiveneed != Percents().ActiveNakladNacenka)
            r += QStringLiteral(", ЖВ ") + FormatFloat(QStringLiteral("#.##%: "), Percents().ActiveNakladNacenkaIsLiveneed);
    } else if (Percents().ActiveNakladNacenkaWithSummary != 0) {
        r = FormatFloat(QStringLiteral(",0.00: "), Percents().ActiveNakladNacenkaWithSummary);
    }
    if (!Receipt().NacenSumma().isZero())
        r += CurrToStrF(Receipt().NacenSumma(), 2);
    return r;
}

// Does its work once for each held sum. The timer, a key and a click can all call it, and those
// that come after the first find the flag set and return.
void TCashDesk::ResetReceivedSum()
{
    if (Head().CanRefreshSumma)
        return;
    Head().CanRefreshSumma = true;
    Head().ReceivedSum = Currency();
    Receipt().ShowSumma();
}

// ---- typing into the grid and searches

bool TCashDesk::GridTypeIn(const QString &Column, const QString &Text)
{
    // True means that the edit box may close, not that something was stored: text typed with no
    // open receipt, or into a row without goods, is dropped with true.
    if (!Receipt().Table().Active())
        return true;
    const QString col = Column.toUpper();
    // Filled means neither null, empty nor "0", so a row whose goods number is 0 counts as a row
    // without goods.
    auto has = [this](const char *f) {
        Field *x = Receipt().Table().FieldByName(QString::fromLatin1(f));
        return !Receipt().Table().IsEmpty() && !x->IsNull() && !x->AsString().isEmpty() && x->AsString() != QStringLiteral("0");
    };
    if (col == QStringLiteral("QUANTITY_STRING")) {
        if (!has("ID_GOODS"))
            return true;
        // The parser reads anything; a zero denominator is what it makes of unreadable text.
        const TRational q = ParseStringToRational(Text);
        if (q.Denominator == 0) {
            CreateHintW(QStringLiteral("Не удалось прочитать количество \"") + Text + QStringLiteral("\""),
                        QStringLiteral("Неверно введено количество"), 5);
            return false;
        }
        Rows().SetQuantity(q);
        Receipt().AutoShowSumma();
    } else if (col == QStringLiteral("QUANTITY")) {
        if (!has("CODE"))
            return true;
        bool ok = false;
        const double v = QString(Text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            return false;
        // The typed number is a count of the row's own fractions, and its decimals are cut: "3,7"
        // in a row with denominator 10 becomes 3/10. A denominator of 0 is raised to 1.
        const int dnmr = std::max(1, Receipt().Table().FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger());
        Rows().SetQuantity(MakeRational(qint64(std::trunc(v)), dnmr));
        Receipt().AutoShowSumma();
    } else if (col == QStringLiteral("BARCODE") || col == QStringLiteral("GTIN")) {
        // A text of 20 characters or more is treated as a mark and needs the policy. The refusal
        // returns true, so the box closes instead of opening again with the forbidden text.
        if (Text.size() >= 20 && !Holds(QStringLiteral("OPER:CASH_INVOICES:MANUAL_ADD_MARK"))) {
            CreateHintW(QStringLiteral("Для данного рабочего места запрещен ручной ввод марки через штрихкоды"), QString(), 5);
            return true;
        }
        // A typed code takes the scanner's way (without the new row a scan appends).
        QString code = Text.trimmed();
        Scan().zvBarCodeScanerReceiverScannerEvent(false, code);
    } else if (col == QStringLiteral("ID_CARDS")) {
        Scan().SetCard(Text.trimmed());
    } else if (col == QStringLiteral("CODE")) {
        Rows().SetCodeGoods(Text.trimmed(), true);
    } else if (col == QStringLiteral("ID_GOODS")) {
        // Unreadable text becomes 0 here, with no message of its own.
        Rows().SetIDGOODS(Text.trimmed().toLongLong(), false);
    } else if (col == QStringLiteral("NAME")) {
        Scan().SetNameLike(Text.toUpper());
    } else if (col == QStringLiteral("MNN")) {
        Scan().SetMNNLike(Text.toUpper());
    } else if (col == QStringLiteral("SERIA")) {
        Scan().SetSeria(Text.toUpper());
    } else if (col == QStringLiteral("PRICE")) {
        bool ok = false;
        const double v = QString(Text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            return false;
        TMyDBIniFile *ini = Ini();
        // A row with no lot has its own setting that allows the price to be changed, even where
        // changing prices in general is off.
        const bool noLot = Receipt().Table().FieldByName(QStringLiteral("ID"))->AsLargeInt() == 0;
        if (ini && (ini->RosnCanChangePrice() || (ini->RosnCanChangePriceIfNullIDPR() && noLot)) && has("CODE")) {
            Receipt().Table().Edit();
            Receipt().Table().FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(v));
            Receipt().Table().Post();
            Receipt().AutoShowSumma();
        } else {
            // Without the right to change the price, or on a row without goods, the price is
            // searched for instead. The flag tells whether it was typed whole: true for "120",
            // false for "120.00" and "120,00".
            Scan().SetPrice(Currency::fromDouble(v), !Text.contains(QLatin1Char('.')) && !Text.contains(QLatin1Char(',')));
        }
    } else if (col == QStringLiteral("COMMENTS")) {
        if (Receipt().Table().IsEmpty())
            return true;
        Receipt().Table().Edit();
        const QString t = Text.trimmed();
        // Blank text is stored as null, not as an empty string.
        if (t.isEmpty())
            Receipt().Table().FieldByName(QStringLiteral("COMMENTS"))->Clear();
        else
            Receipt().Table().FieldByName(QStringLiteral("COMMENTS"))->SetAsString(t);
        Receipt().Table().Post();
    }
    return true;
}

// ---- balances of every row

namespace {
// Null reads as 0 and a missing or zero denominator as 1, so a row whose balances were never
// filled compares as 0 and not as an invalid fraction.
TRational StoredRational(DataSet &t, const char *field)
{
    Field *n = t.FieldByName(QString::fromLatin1(field));
    Field *d = t.FieldByName(QString::fromLatin1(field) + QStringLiteral("_DNMR"));
    const qint64 num = n->IsNull() ? 0 : n->AsLargeInt();
    const int den = d->IsNull() || d->AsInteger() == 0 ? 1 : d->AsInteger();
    return MakeRational(num, den);
}
} // namespace

// Works on the table's current row and may edit and post it, so the table must stand on a row and
// not be in edit or insert already; TimerBalancesTimer checks this first.
bool TCashDesk::RefreshRowBalancesIfChanged()
{
    const qint64 goods = Receipt().Table().FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
    const qint64 lot = Receipt().Table().FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (!DM())
        return false;
    try {
        const DateTime now = dt::Now();
        const TRational g = goods != 0 ? DM()->Stock().GetBalances1(goods, Receipt().CurrStorage(), now) : RationalInit(0);
        const TRational l = lot != 0 ? DM()->Stock().GetBalances(lot, now) : RationalInit(0);
        // The future balance is the stock less what this receipt takes: 10 in stock and 3 in the
        // receipt give 7. Quantities are summed over the receipt, so a change in one row also
        // makes other rows of the same goods differ. Rows without a lot skip both lot comparisons.
        const bool same = StoredRational(Receipt().Table(), "BALANCE") == g &&
                          (lot == 0 || StoredRational(Receipt().Table(), "BALANCE_CARD") == l) &&
                          StoredRational(Receipt().Table(), "BALANCE_FUTURE") == g - Receipt().GetQuantityByGoods(goods) &&
                          (lot == 0 || StoredRational(Receipt().Table(), "BALANCE_FUTURE_CARD") == l - Receipt().GetQuantityByLot(lot));
        // Most turns of the timer end here, without an edit and post of the row.
        if (same)
            return false;
        Receipt().Table().Edit();
        Receipt().RefreshRowBalances();
        Receipt().Table().Post();
        return true;
    } catch (const Exception &e) {
        // The row must leave edit mode before the error is passed on or shown. If it stayed in
        // dsEdit, the timer would return early on every later turn.
        if (Receipt().Table().State() == dsEdit)
            Receipt().Table().Cancel();
        // The database away is the caller's to handle: the data module has told of it once.
        if (ConnectionAwayError(DM(), e))
            throw;
        // Other errors are shown and swallowed, so one bad row does not stop the walk over the
        // rest.
        CreateHintE(e.message(), QStringLiteral("Ошибка при калькуляции остатков"), 3);
        return false;
    }
}

void TCashDesk::TimerBalancesTimer()
{
    // Rows do not change while the receipt is printed or saved.
    if (Register().Printing() || Save().Saving() || !Receipt().Table().Active() || Receipt().Table().IsEmpty() ||
        Receipt().Table().State() == dsEdit || Receipt().Table().State() == dsInsert)
        return;
    // The database is away: the data module's one alert says so and its restore is pending;
    // the timer waits for it instead of failing every turn.
    if (ConnectionRestorePending(DM()))
        return;
    // The walk moves the real table, as rows may be edited, so the position is kept and put back
    // on both the normal and the failed way out.
    const int at = Receipt().Table().RecNo();
    try {
        for (Receipt().Table().First(); !Receipt().Table().Eof(); Receipt().Table().Next())
            RefreshRowBalancesIfChanged();
    } catch (const Exception &e) {
        Receipt().Table().SetRecNo(at);
        // The loss itself: the data module has shown its alert and restores the connections.
        if (ConnectionAwayError(DM(), e))
            return;
        throw;
    }
    Receipt().Table().SetRecNo(at);
}

void TCashDesk::OpenNaklad()
{
    // Traces of the previous receipt go first: passes, saved documents, rows, quantity counts and
    // links. The counts must be empty before restoreSession, which counts the recovered rows anew.
    Register().ClearPrintedPasses();
    Register().ClearSavedDocs();
    Receipt().Table().Close();
    Receipt().ClearQuantities();
    Links().ClearGoodsJoinInfo();
    if (!Receipt().StopRestoreCashSession())
        restoreSession();
    // Still closed when there was nothing to restore, the user declined or the restoring failed;
    // the receipt then starts empty.
    if (!Receipt().Table().Active())
        Receipt().Table().CreateDataSet();
    Receipt().Table().SetLogChanges(false);
    // Must follow restoreSession: written earlier, the file would lose the rows that were to be
    // offered back.
    Receipt().SaveRecoveryFileNow();
    RefreshCashState();
    UpdateReceptPanel(false);
    // The received sum of the finished receipt stays shown until the clear timer when it runs.
    TAppIniFile *app = GetAppIniFile();
    // Holding the sum needs a delay above 0 and a sum that is not zero. ResetReceivedSum later
    // ends the hold; otherwise the sum is cleared at once.
    if (app && app->RosnSummaDelay() > 0 && !Head().ReceivedSum.isZero()) {
        Head().CanRefreshSumma = false;
    } else {
        Head().ReceivedSum = Currency();
        Receipt().ShowSumma();
    }
    Head().ClientID = 0;
    Head().EditAddInfo.clear();
    Head().EditEMail.clear();
    Head().EditAgentText.clear();
    Head().ReceptSeria.clear();
    Head().ReceptNumber.clear();
    Head().ReceptDate = 0;
    Head().EditInfoPreq.clear();
    TMyDBIniFile *ini = Ini();
    // With this setting on, rounding is left to cash receipts only, and any other payment gets
    // none. Without database settings neither branch runs and the former rounding stays.
    if (ini && ini->DisableRoundForCashPay() && !Modes().Checked(smNal)) {
        Percents().CurrRovnParam = Percents().CurrRovnParamIsLiveneed = 0;
        Percents().CurrRovnparamUp = Percents().CurrRovnParamUpIsLiveneed = false;
    } else if (ini) {
        Percents().CurrRovnParam = ini->DefaultInvoiceRound();
        Percents().CurrRovnparamUp = ini->DefaultInvoiceRoundUp();
        Percents().CurrRovnParamIsLiveneed = ini->DefaultInvoiceRoundIsLiveneed();
        Percents().CurrRovnParamUpIsLiveneed = ini->DefaultInvoiceRoundUpIsLiveneed();
    }
}

void TCashDesk::CloseNaklad()
{
    Register().ClearPrintedPasses();
    // A receipt stored and left unprinted stays in the books without the register's numbers.
    for (qint64 doc : std::as_const(Register().SavedDocs()))
        Register().WriteCashLog(QStringLiteral("Чек закрыт без печати на кассе, документ ") + QString::number(doc));
    // Cleared only after the loop has logged each document, as the list is the source of those
    // entries.
    Register().ClearSavedDocs();
    if (Receipt().Table().Active()) {
        // The table is emptied before the recovery file is written, so the file holds no rows and
        // the next opening does not offer the closed receipt back.
        Receipt().Table().EmptyDataSet();
        Receipt().SaveRecoveryFileNow();
        Receipt().Table().Close();
    }
    Receipt().ClearQuantities();
}

// The receipt left in the recovery file today, back into the table on the user's OK: loaded
// from a copy, every row counted again in the receipt's quantity counts.
void TCashDesk::restoreSession()
{
    // The file as this process last left it.
    FlushBackgroundFiles();
    const QString file = Receipt().RecoveryFileName();
    const QFileInfo info(file);
    // Rounding the current time down gives today's midnight: a file written at 23:59 yesterday is
    // not offered, one from 00:01 today is.
    if (!info.exists() || info.lastModified() < dt::ToQDateTime(std::floor(dt::Now())))
        return;
    try {
        // Loaded before the question is put, so the user is not asked about a file without rows.
        MemDataSet saved;
        saved.LoadFromFile(file);
        if (saved.IsEmpty())
            return;
        if (GetConfirm(QStringLiteral("Восстановить не сохраненные данные из последней сессии?")) != 1)
            return;
        // The temporary file serves to get a free name. It is removed before the copy because
        // QFile::copy does not overwrite an existing file.
        QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/tempcdsXXXXXX.CDS"));
        if (!copy.open() || !QFile::remove(copy.fileName()) || !QFile::copy(file, copy.fileName()))
            throw Exception(QStringLiteral("Не удалось скопировать файл ") + file);
        MemDataSet rows;
        rows.LoadFromFile(copy.fileName());
        Receipt().Table().CreateDataSet();
        // Set for the whole load and cleared on both ways out, since a flag left on would carry
        // over into normal work on the receipt.
        Receipt().SetRestoring(true);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            Receipt().Table().Append();
            // Values are matched by field name, so a file with other columns still loads: unknown
            // columns are skipped, and only fields of kind fkData are written.
            for (int i = 0; i < rows.FieldCount(); ++i) {
                Field *src = rows.Fields(i);
                if (Field *dst = Receipt().Table().FindField(src->FieldName()); dst && dst->Kind() == fkData)
                    dst->SetValue(src->Value());
            }
            Receipt().Table().Post();
        }
        Receipt().SetRestoring(false);
        // A second walk, made once all the rows are in and the restoring flag is off.
        for (Receipt().Table().First(); !Receipt().Table().Eof(); Receipt().Table().Next())
            Links().CheckGoodsJoinCashInfo();
        Receipt().Table().First();
        Receipt().ShowSumma();
    } catch (const Exception &e) {
        // A failure leaves nothing half restored: the rows loaded so far and their counts are
        // dropped, the reason is shown for 60 seconds, and OpenNaklad goes on with an empty
        // receipt.
        Receipt().SetRestoring(false);
        Receipt().Table().Close();
        Receipt().ClearQuantities();
        CreateHintW(e.message(), QStringLiteral("Восстановление данных предыдущей сессии"), 60);
    }
}
