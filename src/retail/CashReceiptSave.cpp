// "ЧЕК" on an open receipt: checks, reserve journal, printing and saving, each step logged.
#include "CashReceiptSave.h"
#include "CashReceiptRows.h"
#include "CashRegister.h"
#include "CashSaleModes.h"

#include "AppIniFile.h"
#include "CashDocSave.h"
#include "CashEgais.h"
#include "CashUtilsUnit.h"
#include "EgaisHooks.h"
#include "FBUserProgram.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "DMConnectionRestore.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "Field.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "UiPort.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QUuid>

namespace {

void finishLog(const QString &text) { TCashRegister::WriteCashLog(text); }

} // namespace

void TCashReceiptSave::FinishReceipt()
{
    // Dialogs shown further down can let a second press of the button in, so a run already under
    // way, a save or a print makes this call do nothing.
    if (FFinishing || Saving() || FRegister.Printing())
        return;
    // The script's choices and the toggles set the reason as they change; the reasons in the
    // settings may have changed since (the settings window, another workstation).
    FSaleModes.refreshReason();
    // The database is away: nothing reaches the register or the alcohol exchange, and the
    // receipt stays in the window (and its recovery file) to be finished after the restore.
    if (ConnectionRestorePending(DM())) {
        finishLog(QStringLiteral("Нет подключения к базе данных"));
        CreateHintFor(QString::fromLatin1(fb::LostConnectionCause),
                      QStringLiteral("Нет подключения к базе данных. Чек остается в окне: пробейте его после восстановления подключения."),
                      QString(), -1, mtWarning);
        return;
    }
    FFinishing = true;
    const DateTime started = dt::Now();
    // The guard lowers the flag on every way out, the many early returns and exceptions included.
    // Without it one refused check would block the button from then on.
    struct Done
    {
        bool &f;
        ~Done() { f = false; }
    } done{FFinishing};
    // A row still being typed is posted first, so the checks, the total and the documents below
    // work with its final values. If its checks refuse it by an exception, the run ends here.
    if (FReceipt.Table().State() == dsEdit || FReceipt.Table().State() == dsInsert)
        FReceipt.Table().Post();
    // A receipt stored earlier and not yet printed is only printed: its checks were passed and
    // its balances are already taken.
    if (!FRegister.SavedDocs().isEmpty()) {
        finishLog(QStringLiteral("Печать сохраненного чека"));
        if (FRegister.CheckNotKassa()) {
            // The register switched off meanwhile: the stored receipt stays without its numbers.
            FRegister.SetSavedWithoutRegister(true);
            finishSaved();
        } else {
            printSavedReceipt();
        }
        FSteps.commonEnd();
        return;
    }
    // 1: print and save, 5: save without printing, 2: neither.
    int outcome = FRegister.CheckNotKassa() ? 5 : 1;

    // From here a failed check ends the run in one of two ways. Some return at once, without
    // commonEnd; others set outcome to 2, which lets the remaining checks run, keeps the register
    // and the database untouched, and still reaches commonEnd.
    finishLog(QStringLiteral("Старт"));
    finishLog(QStringLiteral("Проверка скидок"));
    if (!FSaleModes.CheckDiscountAllowed(false, true, 0)) {
        finishLog(QStringLiteral("Проверка скидок не пройдена"));
        return;
    }
    finishLog(QStringLiteral("Проверка модификаторов"));
    if (!FSaleModes.CheckModificators(true)) {
        finishLog(QStringLiteral("Проверка модификаторов не пройдена"));
        return;
    }
    // The panel is updated before its visibility is read, because that visibility decides whether
    // the prescription data are required.
    FSteps.UpdateReceptPanel(false);
    if (FHead.PanelReceptVisible) {
        // Only the first gap is reported, in the order series, number, date. Series and number
        // made of spaces count as missing, and a date of 0 means none was entered.
        QString missing;
        if (FHead.ReceptSeria.trimmed().isEmpty())
            missing = QStringLiteral("Не указана серия в обязательном рецепте");
        else if (FHead.ReceptNumber.trimmed().isEmpty())
            missing = QStringLiteral("Не указан номер в обязательном рецепте");
        else if (FHead.ReceptDate == 0)
            missing = QStringLiteral("Не указана дата в обязательном рецепте");
        if (!missing.isEmpty()) {
            CreateHintW(missing);
            finishLog(missing);
            return;
        }
    }
    // A used discount coupon and a request label exclude each other; an id of 0 means no coupon
    // was used.
    if (!FHead.EditInfoPreq.isEmpty() && FHead.FDSC_CP_ID_USED != 0) {
        const QString t = QStringLiteral("Нельзя использовать купон на скидку для заявок");
        CreateHintW(t);
        finishLog(t);
        return;
    }
    if (FReceipt.CurrStorage() == 0) {
        CreateHintE(NoStorageText(), QStringLiteral("Ошибка сохранения"), 10);
        finishLog(QStringLiteral("Склад по-умолчанию не указан"));
        return;
    }
    finishLog(QStringLiteral("Проверка атрибутов"));
    {
        // The rows are walked on a clone so the cashier's current row stays where it is. The first
        // bad row stops the run, and nothing has been sent or stored by then.
        MemDataSet c;
        c.CloneCursor(FReceipt.Table());
        for (c.First(); !c.Eof(); c.Next()) {
            QString logText, box;
            if (c.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt() == 0) {
                logText = QStringLiteral("Некоторые позиции в чеке имеют неверный код товара!");
                box = QStringLiteral("Удалите из чека строки с неверными кодами товара!");
            } else if (c.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt() == 0) {
                // Looking at the numerator alone is enough: 0/10 is zero whatever the denominator,
                // while 1/10 of a pack has numerator 1 and passes.
                logText = QStringLiteral("Некоторые позиции в чеке имеют неверное количество!");
                box = QStringLiteral("Удалите из чека строки с нулевыми количествами!");
            } else if (c.FieldByName(QStringLiteral("NeedMark"))->AsBoolean()
                       && c.FieldByName(QStringLiteral("MARKS_BARCODES"))->AsString().isEmpty()
                       && c.FieldByName(QStringLiteral("MARKS_SGTIN"))->AsString().isEmpty()) {
                // A row that needs a mark passes with either kind filled, the barcodes or the
                // SGTIN; both empty stop the receipt.
                logText = box = QStringLiteral("Не на все позиции введены марки!");
            }
            if (!box.isEmpty()) {
                finishLog(logText);
                UiPort().Message(TMessageKind::Error, box, QString());
                return;
            }
        }
    }
    if (!FSteps.CheckOstat())
        outcome = 2;
    if (outcome != 2) {
        const bool sert = FModes.Checked(smSert);
        const Currency total = FReceipt.ShowSumma(true, QString());
        // A received sum of 0 is an error only under a certificate; otherwise it means that no sum
        // was typed, and the receipt goes on. For a total of 500, a received 300 leads to the
        // offer to split under a certificate and to a refusal without one, while 500 or more
        // passes.
        if (FHead.ReceivedSum.isZero() && sert) {
            CreateHintE(QStringLiteral("Сумма \"получено\" не указана, операция остановлена"), QString(), 10);
            finishLog(QStringLiteral("Сумма \"получено\" не указано"));
            outcome = 2;
        } else if (FHead.ReceivedSum > Currency() && FHead.ReceivedSum < total && sert) {
            // Part of the goods under the certificate, the rest paid in cash.
            if (GetConfirm(QStringLiteral("Сумма сертификата меньше суммы чека. Выделить часть товаров в оплату "
                                          "сертификатом,\rа остальное пробить за наличный расчет?"))
                == 1) {
                // After a split the outcome stays as it was, so the run goes on with what
                // DivideCashWithSummary left in the receipt. A refusal by the cashier stops it.
                finishLog(QStringLiteral("Деление чека"));
                TMyDBIniFile *ini = DM() ? DM()->Ini() : nullptr;
                // The rest goes under the cash reason.
                FSaleModes.DivideCashWithSummary(FHead.ReceivedSum,
                                      QString::number(ini ? ReceiptReason(*ini, {TCashPayKind::Cash, QString(), 0, false}) : 0));
            } else {
                finishLog(QStringLiteral("Сумма сертификата меньше суммы чека"));
                outcome = 2;
            }
        } else if (FHead.ReceivedSum > Currency() && FHead.ReceivedSum < total) {
            CreateHintE(QStringLiteral("Сумма \"получено\" меньше суммы чека, операция остановлена"), QString(), 10);
            finishLog(QStringLiteral("Сумма \"получено\" меньше суммы чека"));
            outcome = 2;
        }
    }
    TMyDBIniFile *ini = DM() ? DM()->Ini() : nullptr;
    if (ini && ini->CashMessagesAuto() && !FHead.FCAshMessagesAutoChecked) {
        // Without an installed handler the answer counts as 0. Answers 0, 1 and 8 let the run go
        // on; another one stops it and raises the flag, so the messages do not hold up the next
        // press while the flag stands.
        const int r = ShowCashMessagesAuto ? ShowCashMessagesAuto(FReceipt.CurrStorage()) : 0;
        if (r != 0 && r != 1 && r != 8) {
            finishLog(QStringLiteral("Остановлено по дополнительным сообщениям"));
            FHead.FCAshMessagesAutoChecked = true;
            return;
        }
    }
    {
        // The labels were checked when the rows were added, but the receipt's own label and
        // request mode may have changed since, so each row is checked again against their present
        // state.
        MemDataSet c;
        c.CloneCursor(FReceipt.Table());
        for (c.First(); !c.Eof(); c.Next())
            if (!FRows.CheckInfoPreq(c.FieldByName(QStringLiteral("info_preq"))->AsString(),
                               c.FieldByName(QStringLiteral("NAME"))->AsString(), true)) {
                finishLog(QStringLiteral("Остановлено по проверкам заявок"));
                return;
            }
    }
    // A document without a reason is refused before the alcohol or the fiscal register hears of it.
    const QList<TCashDocInput> docs = CashDocInputs();
    // A bad reason is reported by an exception, and the first one refuses the whole receipt, even
    // if its other documents are in order.
    try {
        for (const TCashDocInput &in : docs)
            CheckCashDocReason(in);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка сохранения"), 10);
        finishLog(e.message());
        return;
    }
    // Beer counts for the hours of sale, so the count is asked for with it; the registration
    // further down asks without it. The refusal sets the outcome and does not return.
    if (ini && GoodsEgaisCnt(true) > 0 && !FSaleModes.CheckNowTime(ini->EgaisMinTime(), ini->EgaisMaxTime(), QString())) {
        CreateHintE(QStringLiteral("Запрещены продажи вино-водочных товаров, а также пива в это время"), QString(), 10);
        finishLog(QStringLiteral("Запрещены продажи вино-водочных товаров"));
        outcome = 2;
    }
    // A new coupon is prepared only if none was used on this receipt and a print script is set.
    // The GUID is made only for a type other than 0, and later a filled GUID is the sign that a
    // coupon has to be printed.
    if (FHead.FDSC_CP_ID_USED == 0 && !GetAppIniFile()->CashDiscountCouponsPrintScript().isEmpty() && DM()) {
        FHead.FDSC_CP_T_ID_GENERATED = DM()->Stock().GetDiscountCouponType(FReceipt.CurrStorage(), FReceipt.GetOsnov(), FReceipt.ShowSumma(true, QString()));
        if (FHead.FDSC_CP_T_ID_GENERATED != 0)
            FHead.FDSC_CP_GUID_GENERATED = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    // The setting chooses the moment of the reserve journal. With 5 it is written here, before the
    // exchange and the print and whatever the outcome; with 4 it waits until the receipt is
    // printed, or until just before the save when there is no register.
    if (GetAppIniFile()->CheckRosnJournal() == 5) {
        finishLog(QStringLiteral("Резервный журнал (5)"));
        WriteReserveJournalRows(5);
    }
    // The alcohol register: the receipt's alcohol (beer aside) is registered as an EGAIS cheque
    // before the fiscal receipt; without the exchange module it cannot be and is not printed.
    FEgaisSign.clear();
    // These fields outlive one receipt and are read as signs later: a filled signature means there
    // is a cheque to take back, a filled URL that a slip is to be printed. Values left from the
    // previous receipt would set off either for the wrong one.
    FEgaisURL.clear();
    FEgaisChequeDAta.clear();
    // Only a receipt that is going to the register is registered; outcome 5, a save without
    // printing, passes by. A failure in any step below turns the outcome to 2, so nothing is
    // printed or stored.
    if (outcome == 1 && ini && ini->EgaisRTL() && GoodsEgaisCnt(false) > 0) {
        const QString saveHeader = QStringLiteral("Ошибка при работе с модулем ЕГАИС (сохранение чека)");
        if (!EgaisAvailable()) {
            const QString msg = QStringLiteral("Обмен с ЕГАИС не подключен");
            CreateHintE(msg, saveHeader, 10);
            finishLog(saveHeader + QStringLiteral(": ") + msg);
            outcome = 2;
        } else if (!GetCashSerialNumberAndSessionForEgais(FRegister.CheckNotKassa(), FEgaisCashSErialNumber, FEgaisCashSession,
                                                          FEgaisCashNumberDoc)) {
            // The register's own message was shown by the routine.
            CreateHintE(QStringLiteral("Ошибка при работе с модулем ЕГАИС (номер сессии)"), QString(), 10);
            finishLog(QStringLiteral("Ошибка при работе с модулем ЕГАИС (номер сессии)"));
            outcome = 2;
        } else {
            TEgaisChequeRequest rq;
            rq.Rows = &FReceipt.Table();
            rq.Kassa = FEgaisCashSErialNumber;
            rq.Shift = FEgaisCashSession;
            rq.Number = FEgaisCashNumberDoc;
            // The time is kept in a field together with the register's number, session and
            // document number, because the slip and a later cancellation must name the same
            // cheque.
            rq.Time = FEgaisDT = dt::Now();
            rq.StorageID = FReceipt.CurrStorage();
            rq.UserID = UserProgram() ? UserProgram()->ID() : 0;
            TEgaisChequeAnswer answer;
            if (!SendEgaisCheque(rq, answer)) {
                CreateHintE(answer.ResultText, saveHeader, 10);
                finishLog(saveHeader + QStringLiteral(": ") + answer.ResultText);
                outcome = 2;
            } else {
                FEgaisSign = answer.Sign;
                FEgaisURL = answer.Url;
                FEgaisChequeDAta = answer.ChequeXML;
            }
        }
    }
    // The register prints after the documents are stored when the database says so
    // (SaveInCashAfterSaveInBase), else before them.
    if (outcome == 1 && ini && ini->SaveInCashAfterSaveInBase()) {
        // Stored without the register's numbers (a former receipt's are not carried over).
        FRegister.ClearCashNumbers();
        // In this order a failed save leaves nothing printed, and a failed print leaves stored
        // documents that the next press sends to the register again.
        finishLog(QStringLiteral("Сохранение в базе"));
        if (!SaveInvoice()) {
            finishLog(QStringLiteral("Не сохранено"));
            // Nothing is printed: the alcohol cheque registered for it is taken back.
            if (!FEgaisSign.isEmpty())
                cancelEgaisCheque();
        } else {
            // The documents are handed over before printing, since printSavedReceipt takes them
            // from the register object. If the print fails they remain there, and the next press
            // goes straight to printing without repeating the checks. The alcohol cheque is kept
            // too, as the stored receipt still awaits its print.
            FRegister.SetSavedDocs(LastSavedDocs);
            printSavedReceipt();
        }
        FSteps.commonEnd();
        return;
    }
    if (outcome == 1) {
        // Here the print comes before the save, so the register's numbers exist by the time the
        // documents are stored. A failed print sets outcome 2, which skips the save, and takes
        // back the alcohol cheque if one was registered.
        if (printReceipt()) {
            if (!FHead.FDSC_CP_GUID_GENERATED.isEmpty())
                printCoupon();
        } else {
            outcome = 2;
            if (ini && ini->EgaisRTL() && GoodsEgaisCnt(false) > 0)
                cancelEgaisCheque();
        }
    }
    // Outcome 1 arrives here already printed, outcome 5 without a register; outcome 2 skips the
    // journal and the save.
    if (outcome == 1 || outcome == 5) {
        if (GetAppIniFile()->CheckRosnJournal() == 4) {
            finishLog(QStringLiteral("Резервный журнал (4)"));
            WriteReserveJournalRows(4);
        }
        finishLog(QStringLiteral("Сохранение в базе"));
        // The receipt is closed and a new one opened only after a successful save. ErrorsSettled
        // is optional and gets the time this run began; the flag below records whether the
        // documents were stored without a register.
        if (SaveInvoice()) {
            if (FRegister.ErrorsSettled)
                FRegister.ErrorsSettled(started);
            FRegister.SetSavedWithoutRegister(outcome == 5);
            finishSaved();
        } else {
            finishLog(QStringLiteral("Не сохранено"));
        }
    }
    FSteps.commonEnd();
}

bool TCashReceiptSave::printReceipt()
{
    finishLog(QStringLiteral("Печать чека"));
    if (!FRegister.PrintCash()) {
        finishLog(QStringLiteral("Печать чека завершилась ошибкой"));
        return false;
    }
    finishLog(QStringLiteral("Печать чека завершена успешно."));
    TMyDBIniFile *ini = DM() ? DM()->Ini() : nullptr;
    // The slip needs the URL from the exchange's answer, so it is skipped when no alcohol was
    // registered or when its script is blank.
    if (ini && ini->EgaisRTL() && !FEgaisURL.isEmpty() && !GetAppIniFile()->EgaisQRPrintScript().trimmed().isEmpty()) {
        finishLog(QStringLiteral("Печать слипа"));
        try {
            TEgaisSlip slip{FEgaisSign, FEgaisURL, FEgaisChequeDAta, FEgaisCashSErialNumber, FEgaisCashSession,
                            FEgaisDT, FEgaisCashNumberDoc, FReceipt.CurrStorage(), &FReceipt.Table()};
            EgaisPrintBarcode(FRegister.CheckNotKassa(), slip);
        } catch (const Exception &e) {
            // By now the fiscal receipt is out, so a slip that fails is only shown and logged. The
            // method still returns true; false would make FinishReceipt treat a printed receipt as
            // unprinted and cancel its cheque.
            CreateHintW(e.message(), QStringLiteral("Ошибка при печати QR-чека"), 10);
            finishLog(QStringLiteral("Ошибка:") + e.message());
        }
    }
    return true;
}

// The stored documents of the open receipt (FSavedDocs) to the register: once printed, the
// register's numbers go into them and the receipt is finished; otherwise it stays open, its
// rows fixed, for "ЧЕК" to print it again.
void TCashReceiptSave::printSavedReceipt()
{
    // On failure the saved documents are left in place, which is what lets the next press try the
    // print again.
    if (!printReceipt()) {
        CreateHintE(FRegister.SavedNotPrintedText(), QStringLiteral("Ошибка при печати чека"), 10);
        finishLog(FRegister.SavedNotPrintedText());
        return;
    }
    // The list is copied and then cleared before the numbers are stored. If storing them fails,
    // the documents no longer count as unprinted, and the next press does not print them a second
    // time.
    const QList<qint64> docs = FRegister.SavedDocs();
    FRegister.ClearSavedDocs();
    try {
        StoreCashRegisterNumbers(docs, FRegister.CashSerialNumber(), FRegister.CashSession(), FRegister.CashNumberDoc());
    } catch (const Exception &e) {
        // Missing numbers do not hold the receipt open: it is already printed, so the error is
        // shown and logged and the steps below still finish it.
        CreateHintE(e.message(), QStringLiteral("Ошибка при сохранении номера чека кассы"), 10);
        finishLog(QStringLiteral("Номер чека кассы не сохранен: ") + e.message());
    }
    if (GetAppIniFile()->CheckRosnJournal() == 4) {
        finishLog(QStringLiteral("Резервный журнал (4)"));
        WriteReserveJournalRows(4);
    }
    if (!FHead.FDSC_CP_GUID_GENERATED.isEmpty())
        printCoupon();
    FRegister.SetSavedWithoutRegister(false);
    finishSaved();
}

void TCashReceiptSave::finishSaved()
{
    finishLog(QStringLiteral("Финиш"));
    // The total is read before the receipt is closed, because afterwards it could no longer be
    // worked out from the rows.
    const Currency total = FReceipt.ShowSumma(true, QString());
    FSteps.CloseNaklad();
    FSteps.openNewReceipt();
    // The finished receipt's total stays shown with its received sum and change.
    if (!FHead.CanRefreshSumma)
        FReceipt.SetShownSumma(total);
    FModes.ClearScriptChoices();
}

void TCashReceiptSave::printCoupon()
{
    finishLog(QStringLiteral("Параметры скрипта скидочного купона"));
    try {
        // The script receives its values through variables, so all of them are set before Execute.
        // The receipt's table is handed over as well, and so the coupon has to be printed before
        // finishSaved closes the receipt.
        TCashScriptHold s = HoldCashScript(TCashScriptKind::DiscountCouponsPrint);
        SetCashVariable(*s, QStringLiteral("VarDevice"), QStringLiteral("variant"), GetMainCashDevice());
        SetCashVariable(*s, QStringLiteral("VARID_STorage"), QStringLiteral("int64"), Variant(FReceipt.CurrStorage()));
        SetCashVariable(*s, QStringLiteral("VARCashSerialNumber"), QStringLiteral("integer"), Variant(FRegister.CashSerialNumber()));
        SetCashVariable(*s, QStringLiteral("VARCashSession"), QStringLiteral("integer"), Variant(FRegister.CashSession()));
        SetCashVariable(*s, QStringLiteral("VARCashNumberDoc"), QStringLiteral("integer"), Variant(FRegister.CashNumberDoc()));
        SetCashDataSet(*s, QStringLiteral("Dataset"), &FReceipt.Table());
        SetCashVariable(*s, QStringLiteral("VarDSC_CP_GUID"), QStringLiteral("string"), Variant(FHead.FDSC_CP_GUID_GENERATED));
        MemDataSet type;
        DM()->ReadQuery(&type, QStringLiteral("select * from discount_coupon_types where id = :id"),
                        {Variant(FHead.FDSC_CP_T_ID_GENERATED)});
        // Each column of the coupon type becomes a variable named by the prefix and the field
        // name, so a column NAME arrives as VarDSC_CP_T_NAME. As the query takes all columns,
        // renaming one in the database renames the variable the script sees. If the type is not
        // found, none of these variables is set.
        if (type.Active() && !type.Eof())
            for (int i = 0; i < type.FieldCount(); ++i)
                SetCashVariable(*s, QStringLiteral("VarDSC_CP_T_") + type.Fields(i)->FieldName(), QStringLiteral("variant"),
                                type.Fields(i)->Value());
        s->Execute();
    } catch (const Exception &e) {
        // A failed coupon does not undo the sale. Its GUID is cleared, so the steps that follow do
        // not take the coupon for a printed one.
        FHead.FDSC_CP_GUID_GENERATED.clear();
        CreateHintW(e.message(), QStringLiteral("Ошибка при печати скидочного купона"));
        finishLog(QStringLiteral("Ошибка при печати скидочного купона:") + e.message());
    }
}

int TCashReceiptSave::GoodsEgaisCnt(bool WithBeer)
{
    if (!FReceipt.Table().Active() || !DM())
        return 0;
    // Rows are counted, not units, and a row matching both filters counts once. One wine row and
    // two beer rows give 1 without beer and 3 with it. A closed table or an absent data module
    // gives 0.
    int n = 0;
    MemDataSet c;
    c.CloneCursor(FReceipt.Table());
    for (c.First(); !c.Eof(); c.Next()) {
        const qint64 goods = c.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
        if (DM()->RefLookups().Filters.IDGOODSInFilterEGAIS(goods) || (WithBeer && DM()->RefLookups().Filters.IDGOODSInFilterEGAISBEER(goods)))
            ++n;
    }
    return n;
}

// The cheque registered before a print that failed is taken back at the alcohol register.
void TCashReceiptSave::cancelEgaisCheque()
{
    TEgaisChequeRequest rq;
    rq.Rows = &FReceipt.Table();
    // The request repeats the register, session, number and time kept from the registration and
    // differs by the return flag. It must therefore run before another receipt overwrites those
    // fields and while the rows are still in the table.
    rq.IsReturn = true;
    rq.Kassa = FEgaisCashSErialNumber;
    rq.Shift = FEgaisCashSession;
    rq.Number = FEgaisCashNumberDoc;
    rq.Time = FEgaisDT;
    rq.StorageID = FReceipt.CurrStorage();
    rq.UserID = UserProgram() ? UserProgram()->ID() : 0;
    TEgaisChequeAnswer answer;
    // A refused cancellation is shown and logged but not retried here, and the caller gets no sign
    // of it.
    if (!SendEgaisCheque(rq, answer)) {
        CreateHintE(answer.ResultText, QStringLiteral("Ошибка при работе с модулем ЕГАИС"), 10);
        finishLog(QStringLiteral("Ошибка при работе с модулем ЕГАИС (отмена чека(1)): ") + answer.ResultText);
    }
}

void TCashReceiptSave::CheckEgaisSaleTime()
{
    TMyDBIniFile *ini = DM() ? DM()->Ini() : nullptr;
    if (!ini)
        return;
    const DateTime from = ini->EgaisMinTime(), to = ini->EgaisMaxTime();
    const bool inside = FSaleModes.CheckNowTime(from, to, QString());
    // A hint appears only when the answer differs from the last one, however often the method is
    // called. With hours from 8 to 23, the first call after 23 warns and later ones stay silent
    // until sales are allowed again.
    if (inside != FOldCheckEgais) {
        if (!inside)
            CreateHintW(QStringLiteral("Внимание! Торговля вино-водочными продуктами запрещена"), QString(), 10);
        else if (from != 0 || to != 0)
            CreateHintI(QStringLiteral("Торговля вино-водочными продуктами разрешена"), QString(), 10);
    }
    // The state is stored even when no hint was shown, as when both limits are 0 and there are no
    // set hours to announce.
    FOldCheckEgais = inside;
}
