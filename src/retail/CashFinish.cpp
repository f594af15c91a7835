// "ЧЕК" on an open receipt: checks, reserve journal, printing and saving, each step logged.
#include "CashDesk.h"

#include "AppIniFile.h"
#include "CashUtilsUnit.h"
#include "Exceptions.h"
#include "MyFastScript.h"
#include "UiPort.h"
#include "zvShowHintUnit.h"

namespace {

void log(const QString &text) { TCashDesk::WriteCashLog(text); }

} // namespace

// Runs the checks in order and stops at the first that refuses, then lets outcome steer the rest.
// A refused stock or sum check or a failed print turns outcome to 2, which skips printing and
// saving but still reaches commonEnd().
void TCashDesk::FinishReceipt()
{
    // A second call while a finish, an invoice save or a print is still running returns without a
    // message, so one receipt cannot be printed or saved twice by repeated input.
    if (FFinishing || FInvoiceSaving > 0 || FCashPrinting > 0)
        return;
    FFinishing = true;
    // Clears FFinishing on each way out, the early returns and exceptions included; a flag left
    // set would make every later call return at once.
    struct Done
    {
        bool &f;
        ~Done() { f = false; }
    } done{FFinishing};
    // A row still being edited is posted first, so that the checks and the cloned cursor below
    // read the values the cashier has entered.
    if (TaThis.State() == dsEdit || TaThis.State() == dsInsert)
        TaThis.Post();
    // 1: print and save, 5: save without printing, 2: neither.
    int outcome = CheckNotKassa ? 5 : 1;

    log(QStringLiteral("Старт"));
    log(QStringLiteral("Проверка скидок"));
    if (!CheckDiscountAllowed(false, true, 0)) {
        log(QStringLiteral("Проверка скидок не пройдена"));
        return;
    }
    log(QStringLiteral("Проверка модификаторов"));
    if (!CheckModificators(true)) {
        log(QStringLiteral("Проверка модификаторов не пройдена"));
        return;
    }
    UpdateReceptPanel(false);
    // The series, number and date are tested in that order and only the first missing one is
    // reported. A series or number of spaces counts as missing.
    if (PanelReceptVisible) {
        QString missing;
        if (ReceptSeria.trimmed().isEmpty())
            missing = QStringLiteral("Не указана серия в обязательном рецепте");
        else if (ReceptNumber.trimmed().isEmpty())
            missing = QStringLiteral("Не указан номер в обязательном рецепте");
        else if (ReceptDate == 0)
            missing = QStringLiteral("Не указана дата в обязательном рецепте");
        if (!missing.isEmpty()) {
            CreateHintW(missing);
            log(missing);
            return;
        }
    }
    if (!EditInfoPreq.isEmpty() && FDSC_CP_ID_USED != 0) {
        const QString t = QStringLiteral("Нельзя использовать купон на скидку для заявок");
        CreateHintW(t);
        log(t);
        return;
    }
    if (CurrStorage == 0) {
        CreateHintE(QStringLiteral("Склад по-умолчанию не указан, сохранение чека будет невозможно"),
                    QStringLiteral("Ошибка сохранения"), 10);
        log(QStringLiteral("Склад по-умолчанию не указан"));
        return;
    }
    log(QStringLiteral("Проверка атрибутов"));
    {
        // The rows are walked through a clone, so the current row of TaThis stays where the
        // cashier left it. The first bad row ends the walk and the finish.
        MemDataSet c;
        c.CloneCursor(TaThis);
        for (c.First(); !c.Eof(); c.Next()) {
            QString logText, box;
            if (c.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt() == 0) {
                logText = QStringLiteral("Некоторые позиции в чеке имеют неверный код товара!");
                box = QStringLiteral("Удалите из чека строки с неверными кодами товара!");
            } else if (c.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt() == 0) {
                logText = QStringLiteral("Некоторые позиции в чеке имеют неверное количество!");
                box = QStringLiteral("Удалите из чека строки с нулевыми количествами!");
            } else if (c.FieldByName(QStringLiteral("NeedMark"))->AsBoolean()
                       && c.FieldByName(QStringLiteral("MARKS_BARCODES"))->AsString().isEmpty()
                       && c.FieldByName(QStringLiteral("MARKS_SGTIN"))->AsString().isEmpty()) {
                logText = box = QStringLiteral("Не на все позиции введены марки!");
            }
            if (!box.isEmpty()) {
                log(logText);
                UiPort().Message(TMessageKind::Error, box, QString());
                return;
            }
        }
    }
    // Unlike the checks above, a failure here does not return: the reserve journal of mode 5 is
    // still written and commonEnd() still runs.
    if (!CheckOstat())
        outcome = 2;
    if (outcome != 2) {
        const bool sert = Checked(QStringLiteral("ActionSert"));
        const Currency total = ShowSumma(true, QString());
        // A received sum of zero is refused only when ActionSert is checked; otherwise zero means
        // that no sum was entered. For a total of 500 without a certificate, 0 and 500 pass and
        // 400 is refused.
        if (ReceivedSum.isZero() && sert) {
            CreateHintE(QStringLiteral("Сумма \"получено\" не указана, операция остановлена"), QString(), 10);
            log(QStringLiteral("Сумма \"получено\" не указано"));
            outcome = 2;
        } else if (ReceivedSum > Currency() && ReceivedSum < total) {
            // Splitting a certificate receipt is not offered: the sum is refused.
            CreateHintE(QStringLiteral("Сумма \"получено\" меньше суммы чека, операция остановлена"), QString(), 10);
            log(sert ? QStringLiteral("Сумма сертификата меньше суммы чека") : QStringLiteral("Сумма \"получено\" меньше суммы чека"));
            outcome = 2;
        }
    }
    // Mode 5 writes the journal before printing and whatever the outcome is, even 2. Mode 4 writes
    // it further down, only after a successful print or when printing is switched off.
    if (GetAppIniFile()->CheckRosnJournal() == 5) {
        log(QStringLiteral("Резервный журнал (5)"));
        WriteReserveJournalRows(5);
    }
    if (outcome == 1) {
        log(QStringLiteral("Печать чека"));
        // Printing comes before saving, so a receipt that the register failed to print is not
        // saved.
        if (PrintCash()) {
            log(QStringLiteral("Печать чека завершена успешно."));
            if (!FDSC_CP_GUID_GENERATED.isEmpty())
                printCoupon();
        } else {
            log(QStringLiteral("Печать чека завершилась ошибкой"));
            outcome = 2;
        }
    }
    if (outcome == 1 || outcome == 5) {
        if (GetAppIniFile()->CheckRosnJournal() == 4)
            WriteReserveJournalRows(4);
        log(QStringLiteral("Сохранение в базе"));
        // A failed save leaves the receipt open with its rows, because CloseNaklad() and
        // openNewReceipt() run only after success.
        if (SaveInvoice()) {
            log(QStringLiteral("Финиш"));
            // The total is taken before the receipt is closed, since openNewReceipt() replaces the
            // rows it is computed from.
            const Currency total = ShowSumma(true, QString());
            CloseNaklad();
            openNewReceipt();
            // The finished receipt's total stays shown with its received sum and change.
            if (!CanRefreshSumma)
                FShowSumma = total;
            AdvOsnov = AdvOsnovBN = AdvOsnovBN1 = AdvOsnovSert = 0;
            AdvSection = 0;
        } else {
            log(QStringLiteral("Не сохранено"));
        }
    }
    commonEnd();
}

// Runs between a successful print and the save, while TaThis still holds the rows that the script
// gets as its Dataset. An Exception ends here as a warning and a log line, so the save goes on
// without a printed coupon.
void TCashDesk::printCoupon()
{
    log(QStringLiteral("Параметры скрипта скидочного купона"));
    try {
        // The hold lasts to the end of the try block and so covers both the setting of the
        // variables and Execute().
        TCashScriptHold s = HoldCashScript(TCashScriptKind::DiscountCouponsPrint);
        SetCashVariable(*s, QStringLiteral("VarDevice"), QStringLiteral("variant"), GetMainCashDevice());
        SetCashVariable(*s, QStringLiteral("VARID_STorage"), QStringLiteral("int64"), Variant(CurrStorage));
        SetCashVariable(*s, QStringLiteral("VARCashSerialNumber"), QStringLiteral("integer"), Variant(CashSerialNumber));
        SetCashVariable(*s, QStringLiteral("VARCashSession"), QStringLiteral("integer"), Variant(CashSession));
        SetCashVariable(*s, QStringLiteral("VARCashNumberDoc"), QStringLiteral("integer"), Variant(CashNumberDoc));
        SetCashDataSet(*s, QStringLiteral("Dataset"), &TaThis);
        SetCashVariable(*s, QStringLiteral("VarDSC_CP_GUID"), QStringLiteral("string"), Variant(FDSC_CP_GUID_GENERATED));
        s->Execute();
    } catch (const Exception &e) {
        // Cleared before SaveInvoice() runs, so after a failed coupon print the receipt is saved
        // with no generated coupon GUID.
        FDSC_CP_GUID_GENERATED.clear();
        CreateHintW(e.message(), QStringLiteral("Ошибка при печати скидочного купона"));
        log(QStringLiteral("Ошибка при печати скидочного купона:") + e.message());
    }
}
