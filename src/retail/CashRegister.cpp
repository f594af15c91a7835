// Printing the open receipt on the register through the cash scripts: one fiscal receipt per
// document reason and tax type, the card terminal first when it takes the payment.
#include "CashRegister.h"
#include "CashLog.h"
#include "CashSaleModes.h"

#include "AppIniFile.h"
#include "CashUtilsUnit.h"
#include "DM.h"
#include "RefLookups.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "MyFastScript.h"
#include "ReceiptReason.h"
#include "TickStamp.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QRegularExpression>

namespace {

const QString kRegisterError = QStringLiteral("Ошибка исполнения скрипта работы с кассой");

// One text for a reason's code or name; empty when not found.
QString reasonText(const char *column, qint64 reason)
{
    // Without a database, or for a reason of 0 or less, the text is empty and no query is run.
    if (!DM() || reason <= 0)
        return QString();
    try {
        // A column name cannot be a query parameter, so it is joined into the text; the callers
        // here pass the literals "code" and "name". The ID goes in as a parameter.
        const Variant v = DM()->QueryValue(QStringLiteral("select ") + QString::fromLatin1(column)
                                               + QStringLiteral(" from doc_reasons where id = :ID"),
                                           {Variant(reason)});
        return v.isNull() || v.isEmpty() ? QString() : v.toString();
    } catch (const Exception &) {
        // A failed lookup leaves the script's variable empty instead of stopping the printing.
        return QString();
    }
}

// Every card number in the text (a run of 13 to 19 digits, with single blanks or dashes between
// them allowed, as terminals print "4276 1234 5678 9012") keeps its first six and last four
// digits; the digits between become "*", the blanks and dashes stay. Longer runs are no card.
QString maskCardNumber(const QString &card)
{
    // One digit plus 12 to 18 more makes the 13 to 19. The lookbehinds refuse to start inside a
    // run and the lookahead refuses to end inside one, so a run of 20 digits is not matched in
    // part either.
    static const QRegularExpression run(QStringLiteral("(?<![0-9])(?<![0-9][ -])[0-9](?:[ -]?[0-9]){12,18}(?![ -]?[0-9])"));
    QString out = card;
    // Matching reads card while the changes go to out. Each digit is replaced by one character, so
    // the positions stay the same in both.
    QRegularExpressionMatchIterator it = run.globalMatch(card);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The digits are counted first, because blanks and dashes make the match longer than the
        // number.
        int digits = 0;
        for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i)
            digits += card[i].isDigit() ? 1 : 0;
        int seen = 0;
        for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i) {
            if (!card[i].isDigit())
                continue;
            ++seen;
            // With 16 digits the 7th to the 12th are replaced: "4276 1234 5678 9012" becomes "4276
            // 12** **** 9012".
            if (seen > 6 && seen <= digits - 4)
                out[i] = QLatin1Char('*');
        }
    }
    return out;
}

// Stops the current printing with the alert already shown.
struct StopPrinting
{
};

} // namespace

// The leading :: picks the global function; without it the method would call itself without end.
void TCashRegister::WriteCashLog(const QString &Text) { ::WriteCashLog(Text); }

QString TCashRegister::CashLogFileName() { return ::CashLogFileName(); }

// Turns the register's use on or off after a question worded for the current state. FCheckNotKassa
// is true while the program works without the register.
void TCashRegister::SwitchKassa()
{
    const QString q = FCheckNotKassa ? QStringLiteral("Вы хотите подключить кассовый аппарат к программе?")
                                    : QStringLiteral("Вы хотите отключить программу от кассового аппарата и сделать его автономным?");
    if (GetConfirm(q) != 1)
        return;
    FCheckNotKassa = !FCheckNotKassa;
    FSavedWithoutRegister = false;
    // The callback runs only when the register is being switched off, and only if one is set.
    if (FCheckNotKassa && ErrorsSettled)
        ErrorsSettled(dt::Now());
    // The terminal follows the register: switched off with it, and switched on with it when a card
    // script is configured. An earlier choice made in SwitchCards is therefore overwritten.
    FCheckNotCards = FCheckNotKassa || GetAppIniFile()->RTLCreditCardScript().trimmed().isEmpty();
    FSteps.RefreshCashState();
}

void TCashRegister::SwitchCards()
{
    // The terminal cannot be used without the register or without a card script, so there is
    // nothing to switch.
    if (FCheckNotKassa || GetAppIniFile()->RTLCreditCardScript().trimmed().isEmpty())
        return;
    // Only switching the terminal off asks for confirmation; switching it back on takes effect at
    // once.
    if (!FCheckNotCards
        && GetConfirm(QStringLiteral("Вы хотите отключить программу от терминала оплаты картами и сделать его автономным?")) != 1)
        return;
    FCheckNotCards = !FCheckNotCards;
    FSteps.RefreshCashState();
}

void TCashRegister::SysAdminCancelCheck()
{
    if (CallCashService(QStringLiteral("CASH_CancelCheck")))
        CreateHintI(QStringLiteral("Операция завершена"));
}

void TCashRegister::ContinuePrint() { CallCashService(QStringLiteral("CASH_RepeatCheck")); }

QString TCashRegister::PartlyPrintedText() const
{
    // No saved documents means the receipt is not yet in the database, so the cashier is told to
    // save or cancel it; otherwise only the printing is left.
    return FSavedDocs.isEmpty() ? QStringLiteral("Чек уже частично напечатан на кассе. Сохраните или отмените его.")
                                : SavedNotPrintedText();
}

QString TCashRegister::SavedNotPrintedText()
{
    return QStringLiteral("Чек сохранен в базе, но не пробит на кассе. Нажмите \"ЧЕК\", чтобы пробить его, или отмените его.");
}

// A guard: returns quietly when nothing has been partly printed. Otherwise the hint is shown
// first, since Abort() then ends the step.
void TCashRegister::refusePartlyPrinted()
{
    if (!PartlyPrinted())
        return;
    CreateHintW(PartlyPrintedText());
    Abort();
}

// Each pass filters the receipt to one group, adds up its sums, runs the card script if needed,
// then the register script, and last the card commit. Printed passes are kept in FPrintedPasses,
// so a call after a failure goes on with those still missing. True means no pass failed.
bool TCashRegister::PrintCash()
{
    // Working without the register gives false as well, so the result alone does not tell this
    // from a failed print.
    if (FCheckNotKassa || !FReceipt.Table().Active())
        return false;
    // The reasons in the settings may have changed since the modes last did.
    FSaleModes.refreshReason();
    TAppIniFile *app = GetAppIniFile();
    TMyWait wait(QStringLiteral("Идет сохранение чека"));
    ++FCashPrinting;
    struct Done
    {
        TCashRegister *d;
        TCashReceipt &r;
        ~Done()
        {
            --d->FCashPrinting;
            // This runs on every way out, including a pass stopped halfway before its own
            // unfilter; otherwise the receipt would stay cut down to that pass's rows.
            r.Table().SetFiltered(false);
            r.Table().OnFilterRecord = nullptr;
        }
    } done{this, FReceipt};

    // The terminal needs a script, must not be switched off, and the payment must fit the setting:
    // smKredit with mode 1 or smBeznal with mode 0. In mode 1 with just smBeznal checked the card
    // script is not run.
    const bool useCards = !app->RTLCreditCardScript().trimmed().isEmpty() && !FCheckNotCards
        && ((FModes.Checked(smKredit) && app->RTLCreditCardMode() == 1)
            || (FModes.Checked(smBeznal) && app->RTLCreditCardMode() == 0));
    // Cleared so that numbers of an earlier print cannot be taken for this one's if the first pass
    // stops.
    FCashSerialNumber.clear();
    FCashSession.clear();
    FCashNumberDoc = 0;
    // An open edit is posted before the groups and sums are taken from the table.
    if (FReceipt.Table().State() == dsEdit || FReceipt.Table().State() == dsInsert)
        FReceipt.Table().Post();

    std::unique_ptr<MemDataSet> groups = GetReasonTaxGroups(true, false);
    const bool fixDisabled = GetIsDisabledFixOsn();
    // With fixed reasons disabled the whole receipt is one pass, however many groups there are.
    const int passes = fixDisabled ? 1 : groups->RecordCount();
    bool allPrinted = true;
    bool printedNow = false;
    const QString userName = UserProgram() ? UserProgram()->UserName() : QString();
    const int userId = UserProgram() ? int(UserProgram()->ID()) : 0;

    try {
        groups->First();
        // The move to the next group stands in the loop header, so the continue for an already
        // printed pass advances it too and pass and group stay in step.
        for (int pass = 0; pass < passes; ++pass, groups->Next()) {
            qint64 reason = FReceipt.GetOsnov();
            // The receipt's own reason is kept apart, because reason may be replaced by the
            // group's below and the scripts get both.
            const qint64 receiptReason = reason;
            int taxType = app->CashTaxTypeDefault();
            // These two values identify the pass in FPrintedPasses. They stay -1 and -1 for the
            // single pass with fixed reasons disabled; in a group, -1 stands for null.
            qint64 keyReason = -1, keyTax = -1;
            QString filter;
            if (!fixDisabled) {
                Field *gr = groups->FieldByName(QStringLiteral("id_doc_reasons"));
                Field *gt = groups->FieldByName(QStringLiteral("taxtype"));
                keyReason = gr->IsNull() ? -1 : gr->AsLargeInt();
                keyTax = gt->IsNull() ? -1 : gt->AsInteger();
                // The pass's rows share the group's reason.
                reason = RowsReason({gr->IsNull() ? 0 : gr->AsLargeInt()}, fixDisabled, receiptReason);
                // A group's tax type replaces the default only when it is set and not 0.
                if (!gt->IsNull() && gt->AsInteger() != 0)
                    taxType = gt->AsInteger();
                // A single group covers the whole receipt, so it needs no filter and the filter
                // text stays empty.
                if (passes >= 2) {
                    // The condition exists twice, as text handed to the scripts and as the
                    // function below for the table, and both must select the same rows. Reason 5
                    // with tax type 2 gives id_doc_reasons = 5 and taxtype = 2; tax type 0 also
                    // takes the null ones.
                    filter = (gr->IsNull() ? QStringLiteral("id_doc_reasons is null")
                                           : QStringLiteral("id_doc_reasons = ") + QString::number(keyReason))
                        + QStringLiteral(" and ")
                        + (gt->IsNull() || gt->AsInteger() == 0 ? QStringLiteral(" (taxtype is null or taxtype = 0)")
                                                                : QStringLiteral(" taxtype = ") + QString::number(keyTax));
                    const qint64 r = keyReason, t = keyTax;
                    // The keys are captured by value, since the table holds this function beyond
                    // the block in which r and t live.
                    FReceipt.Table().OnFilterRecord = [r, t](const DataSet &d, const DataRow &row) {
                        const Variant rv = d.RowValue(row, QStringLiteral("ID_DOC_REASONS"));
                        const Variant tv = d.RowValue(row, QStringLiteral("TAXTYPE"));
                        const bool reasonOk = r < 0 ? rv.isNull() || rv.isEmpty() : !rv.isNull() && !rv.isEmpty() && rv.toInt64() == r;
                        const bool noTax = tv.isNull() || tv.isEmpty() || tv.toInt64() == 0;
                        // A key of -1 or 0 accepts rows whose tax type is null, empty or 0; any
                        // other key must match exactly.
                        const bool taxOk = t <= 0 ? noTax : !noTax && tv.toInt64() == t;
                        return reasonOk && taxOk;
                    };
                    FReceipt.Table().SetFiltered(true);
                    FReceipt.Table().RefreshFilter();
                }
            }
            auto unfilter = [this] {
                FReceipt.Table().SetFiltered(false);
                FReceipt.Table().OnFilterRecord = nullptr;
            };

            // A pass printed earlier for this receipt is not printed again.
            bool remembered = false;
            for (const TPrintedPass &p : FPrintedPasses)
                if (p.Reason == keyReason && p.TaxType == keyTax) {
                    // The register's numbers are restored as well, so they are filled even when
                    // this call prints nothing new.
                    FCashSerialNumber = p.CashSerialNumber;
                    FCashSession = p.CashSession;
                    FCashNumberDoc = p.CashNumberDoc;
                    remembered = true;
                }
            if (remembered) {
                // The continue skips the unfilter at the end of the pass, so the filter has to be
                // removed here.
                unfilter();
                continue;
            }

            // The pause comes only between two receipts printed in this call, not before the first
            // or after a remembered pass. A setting of 3 is passed on as 3000.
            if (printedNow && app->CashPrintDelay() > 0)
                DelayWithMessages(app->CashPrintDelay() * 1000, &wait);

            // The sums of the device groups.
            const int groupsCount = app->CashDeviceGroupCount();
            // SummGroup is a member, so the sums of the previous pass must go before this pass
            // adds its own.
            SummGroup.clear();
            for (int n = 0; n < groupsCount; ++n) {
                SummGr g;
                // Codes may be separated by semicolons, commas or blanks, and empty pieces are
                // dropped: "1;2, 3" gives 1, 2 and 3. The sums and the nac values of all the codes
                // are added up in one entry.
                for (const QString &code :
                     app->CashCheckDeviceGroup(n).split(QRegularExpression(QStringLiteral("[;, ]")), Qt::SkipEmptyParts)) {
                    Currency nac;
                    g.Summ = g.Summ + FReceipt.ShowSummaWithNalog(true, code, nac);
                    g.SummNac = g.SummNac + nac;
                }
                SummGroup << g;
            }
            Currency discountSummary;
            Currency summary = FReceipt.ShowSummaWithNalog(false, QString(), discountSummary);
            double summaNotNullField = 0;
            // The pass's rows as the scripts' Dataset: a cursor of its own over the receipt.
            MemDataSet passRows;
            FReceipt.CloneWithCalcFields(passRows);
            if (FReceipt.Table().Filtered() && FReceipt.Table().OnFilterRecord) {
                // The filter is set again on the clone, so the scripts see the rows of this pass
                // alone. As it is a separate cursor, their moves do not shift the receipt's
                // current row.
                passRows.OnFilterRecord = FReceipt.Table().OnFilterRecord;
                passRows.SetFiltered(true);
                passRows.RefreshFilter();
            }
            {
                MemDataSet &c = passRows;
                // Without the field name in the settings no row is looked up and the sum stays 0.
                const bool checkField = DM() && !app->OtdelNotNullFieldName().trimmed().isEmpty();
                for (c.First(); !c.Eof(); c.Next()) {
                    if (!checkField || !DM()->RefLookups().Barcodes.IsNotNullFieldCard(c.FieldByName(QStringLiteral("ID"))->AsLargeInt()))
                        continue;
                    const int dnmr = c.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger();
                    // Price times the quantity fraction: 100 with 3/10 adds 30. A denominator of 0
                    // counts as 1.
                    summaNotNullField += c.FieldByName(QStringLiteral("PRICE"))->AsCurrency().toDouble()
                        * double(c.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt()) / (dnmr == 0 ? 1 : dnmr);
                }
                // The walk above ended behind the last row, so the cursor is put back on the first
                // one for the scripts.
                c.First();
            }
            // A sum of zero or less stops here, before the terminal or the register has been
            // called for this pass.
            if (summary <= Currency()) {
                const QString t = QStringLiteral("Попытка сохранить пустой чек с нулевой суммой. Операция невозможна.");
                CreateHintW(t, QString(), 5);
                WriteCashLog(QStringLiteral("Ошибка: ") + t);
                throw StopPrinting();
            }

            const qint64 osnov = receiptReason;
            const QString reasonTextNo = QString::number(reason);
            // The variables both scripts get, from Summary to NAME_DOC_REASONS_FILTERED.
            auto common = [&](TMyFastScript &s, bool trimEmail) {
                // The lambda captures by reference, so it passes the value summary has at the
                // moment of the call. The reason variables without a suffix describe the whole
                // receipt, those ending in _FILTERED the current pass.
                SetCashVariable(s, QStringLiteral("Summary"), QStringLiteral("currency"), Variant(summary));
                SetCashVariable(s, QStringLiteral("PaySummary"), QStringLiteral("currency"), Variant(FHead.ReceivedSum));
                SetCashVariable(s, QStringLiteral("Discount"), QStringLiteral("double"), Variant(FPercents.ActiveNakladNacenka));
                SetCashVariable(s, QStringLiteral("DiscountWithSummary"), QStringLiteral("double"),
                                Variant(FPercents.ActiveNakladNacenkaWithSummary));
                SetCashVariable(s, QStringLiteral("DiscountIsLiveNeed"), QStringLiteral("double"),
                                Variant(FPercents.ActiveNakladNacenkaIsLiveneed));
                SetCashVariable(s, QStringLiteral("DiscountMG"), QStringLiteral("double"), Variant(FPercents.ActiveNakladNacenkaMG));
                SetCashVariable(s, QStringLiteral("DiscountIsLiveNeedMG"), QStringLiteral("double"),
                                Variant(FPercents.ActiveNakladNacenkaMGIsLiveneed));
                SetCashVariable(s, QStringLiteral("DiscountSummary"), QStringLiteral("double"), Variant(discountSummary.toDouble()));
                SetCashVariable(s, QStringLiteral("ClientName"), QStringLiteral("string"), Variant(FHead.EditAgentText));
                SetCashVariable(s, QStringLiteral("ClientID"), QStringLiteral("integer"), Variant(int(FHead.ClientID)));
                SetCashVariable(s, QStringLiteral("ADDINFO"), QStringLiteral("string"), Variant(FHead.EditAddInfo));
                SetCashVariable(s, QStringLiteral("INFOPREQ"), QStringLiteral("string"), Variant(FHead.EditInfoPreq));
                SetCashVariable(s, QStringLiteral("EMAIL"), QStringLiteral("string"), Variant(trimEmail ? FHead.EditEMail.trimmed() : FHead.EditEMail));
                SetCashVariable(s, QStringLiteral("ID_DOC_REASONS"), QStringLiteral("string"), Variant(QString::number(osnov)));
                SetCashVariable(s, QStringLiteral("CODE_DOC_REASONS"), QStringLiteral("string"), Variant(reasonText("code", osnov)));
                SetCashVariable(s, QStringLiteral("NAME_DOC_REASONS"), QStringLiteral("string"), Variant(reasonText("name", osnov)));
                SetCashVariable(s, QStringLiteral("ID_DOC_REASONS_FILTERED"), QStringLiteral("string"), Variant(reasonTextNo));
                SetCashVariable(s, QStringLiteral("CODE_DOC_REASONS_FILTERED"), QStringLiteral("string"),
                                Variant(reasonText("code", reason)));
                SetCashVariable(s, QStringLiteral("NAME_DOC_REASONS_FILTERED"), QStringLiteral("string"),
                                Variant(reasonText("name", reason)));
            };

            // The card terminal.
            TCashScriptHold card;
            // The hold is declared outside this block because the commit after the register script
            // has to run on the same script object.
            if (useCards) {
                WriteCashLog(QStringLiteral("Запуск скрипта терминала оплаты"));
                Variant device;
                // Fetching the device has its own handler, so a failure is reported as an error of
                // the register and not of the card script.
                try {
                    device = GetMainCashDevice();
                } catch (const Exception &e) {
                    CreateHintE(e.message(), kRegisterError, 10);
                    WriteCashLog(kRegisterError + QStringLiteral(": ") + e.message());
                    throw StopPrinting();
                }
                try {
                    card = HoldCashScript(TCashScriptKind::CreditCard);
                    Currency nac;
                    // This overwrites the pass's summary, so the register script later in the pass
                    // gets this value as well.
                    summary = FReceipt.ShowSummaWithNalog(true, QString(), nac);
                    SetCashVariable(*card, QStringLiteral("VarDevice"), QStringLiteral("variant"), device);
                    common(*card, false);
                    SetCashVariable(*card, QStringLiteral("Summary"), QStringLiteral("currency"), Variant(summary));
                    SetCashVariable(*card, QStringLiteral("TAXTYPE"), QStringLiteral("integer"), Variant(taxType));
                    SetCashVariable(*card, QStringLiteral("USER_NAME"), QStringLiteral("string"), Variant(userName));
                    SetCashVariable(*card, QStringLiteral("USER_ID"), QStringLiteral("integer"), Variant(userId));
                    SetCashVariable(*card, QStringLiteral("NUMBER_DOC"), QStringLiteral("integer"), Variant(0));
                    SetCashDataSet(*card, QStringLiteral("Dataset"), &passRows, filter);
                    SetCashVariable(*card, QStringLiteral("STORAGE_ID"), QStringLiteral("int64"), Variant(FReceipt.CurrStorage()));
                    const QString fn = FIsVozvrat ? QStringLiteral("RTLCC_ExecuteReturn") : QStringLiteral("RTLCC_Execute");
                    if (!card->FindLocal(fn)) {
                        const QString t = QStringLiteral("В скрипте для работы с картой не найдена процедура ") + fn;
                        CreateHintW(t, QString(), 10);
                        WriteCashLog(t);
                        // StopPrinting does not derive from Exception, so it passes the handler
                        // below and no second alert is shown.
                        throw StopPrinting();
                    }
                    // The payment runs before the register: if it fails, no fiscal receipt is
                    // printed for this pass.
                    card->Evaluate(fn);
                } catch (const Exception &e) {
                    CreateHintE(e.message(), QStringLiteral("Ошибка исполнения скрипта работы с картой"), 10);
                    WriteCashLog(QStringLiteral("Ошибка скрипта работы с кассой: ") + e.message());
                    throw StopPrinting();
                }
                // The card script has already run by now, so a failure to read its values is only
                // a warning and the printing goes on.
                try {
                    QStringList values;
                    for (const char *n : {"ClientCard", "CardName", "TermNum", "MerchantTSN", "MerchantBatchNum"})
                        values << CashVariableText(*card, QString::fromLatin1(n));
                    // Whichever value the terminal's script put a card number in.
                    const QString joined = maskCardNumber(values.join(QLatin1Char(':')));
                    // The masked text is added behind what is already there, after a semicolon.
                    // EditAddInfo goes to the register script as ADDINFO and into the stored
                    // document, so the masking has to come first.
                    FHead.EditAddInfo = FHead.EditAddInfo.isEmpty() ? joined : FHead.EditAddInfo + QLatin1Char(';') + joined;
                } catch (const Exception &e) {
                    CreateHintW(e.message(), QStringLiteral("Ошибка при взятии переменных из скрипта"), 10);
                    WriteCashLog(QStringLiteral("Ошибка при взятии переменных из скрипта: ") + e.message());
                }
                WriteCashLog(QStringLiteral("Скрипт терминала оплаты завершен"));
            }

            // The register.
            if (CashScriptSetting(TCashScriptKind::Register).isEmpty()) {
                const QString t = NoCashScriptText();
                CreateHintW(t, QString(), 10);
                WriteCashLog(t);
                throw StopPrinting();
            }
            try {
                TCashScriptHold kkm = HoldCashScript(TCashScriptKind::Register);
                // Checked before any variable is set, so a script without the function stops with
                // a clear message instead of a failed call.
                if (!kkm->FindLocal(QStringLiteral("CASH_Execute"))) {
                    const QString t = QStringLiteral("Функция CASH_Execute не прописана в скрипте, работающем с кассой");
                    CreateHintW(t, QString(), 10);
                    WriteCashLog(t);
                    throw StopPrinting();
                }
                TMyFastScript &s = *kkm;
                // The e-mail is trimmed for the register script, while the card script gets it as
                // entered.
                common(s, true);
                SetCashVariable(s, QStringLiteral("DOC_TYPE_CLOSE"), QStringLiteral("integer"), Variant(int(GetTypeClose(reason))));
                SetCashVariable(s, QStringLiteral("SummaNotNullField"), QStringLiteral("double"), Variant(summaNotNullField));
                SetCashVariable(s, QStringLiteral("USER_NAME"), QStringLiteral("string"), Variant(userName));
                SetCashVariable(s, QStringLiteral("USER_ID"), QStringLiteral("integer"), Variant(userId));
                SetCashVariable(s, QStringLiteral("IsReturn"), QStringLiteral("boolean"), Variant(FIsVozvrat));
                SetCashVariable(s, QStringLiteral("NUMBER_DOC"), QStringLiteral("integer"), Variant(0));
                SetCashDataSet(s, QStringLiteral("Dataset"), &passRows, filter);
                SetCashVariable(s, QStringLiteral("STORAGE_ID"), QStringLiteral("int64"), Variant(FReceipt.CurrStorage()));
                SetCashVariable(s, QStringLiteral("CurrentSection"), QStringLiteral("integer"), Variant(FSteps.GetCurrentSection()));
                // Each pair ties a script variable to a sale mode; the loop below sets them all,
                // so a further mode needs just one more line here.
                const struct
                {
                    const char *Var;
                    TSaleModeKind Mode;
                } flags[] = {{"VarActionNal", smNal},         {"VarActionBN", smBeznal},
                                            {"VarActionKredit", smKredit},   {"VarActionSert", smSert},
                                            {"VarActionDiskont", smDiskont}, {"VarActionDiskont1", smDiskont1},
                                            {"VarActionPension", smPension}, {"VarActionVIP", smVip},
                                            {"VarActionInsurance", smInsurance}, {"VarActionPreq", smPreq}};
                for (const auto &f : flags)
                    SetCashVariable(s, QString::fromLatin1(f.Var), QStringLiteral("boolean"), Variant(FModes.Checked(f.Mode)));
                s.Evaluate(QStringLiteral("CASH_Execute"));
                // The script leaves its results in these variables, so they are read after the
                // call and before the script is released at the end of the block.
                FCashSerialNumber = CashVariableText(s, QStringLiteral("ResultSerialNumber"));
                FCashSession = CashVariableText(s, QStringLiteral("ResultSessionNumber"));
                FCashNumberDoc = CashVariableInt(s, QStringLiteral("ResultDocumentNumber"));
            } catch (const Exception &e) {
                CreateHintE(e.message(), kRegisterError, 10);
                WriteCashLog(kRegisterError + QStringLiteral(": ") + e.message());
                throw StopPrinting();
            }
            // The fiscal receipt exists from here on, whatever the terminal's commit does.
            FPrintedPasses << TPrintedPass{keyReason, keyTax, FCashSerialNumber, FCashSession, FCashNumberDoc};
            printedNow = true;

            if (useCards) {
                const QString fn = FIsVozvrat ? QStringLiteral("RTLCC_CommitReturn") : QStringLiteral("RTLCC_Commit");
                // A failed commit stops the remaining passes and makes the result false. The pass
                // is already remembered, so a later call does not print its receipt a second time.
                try {
                    if (!card->FindLocal(fn)) {
                        const QString t = QStringLiteral("Не найдена процедура ") + fn + QStringLiteral(" в драйвере платежных карт");
                        CreateHintW(t, QString(), 10);
                        WriteCashLog(t);
                        throw StopPrinting();
                    }
                    card->Evaluate(fn);
                } catch (const Exception &e) {
                    CreateHintE(e.message(), QStringLiteral("Ошибка подтверждения оплаты по платежной карте"), 10);
                    WriteCashLog(QStringLiteral("Ошибка подтверждения оплаты по платежной карте: ") + e.message());
                    throw StopPrinting();
                }
            }
            // The next pass must start on the full receipt, as it asks for the receipt's reason
            // before setting its own filter.
            unfilter();
        }
    } catch (const StopPrinting &) {
        // The alert was shown and logged where the pass stopped, so nothing more is reported here.
        allPrinted = false;
    } catch (const Exception &e) {
        // This catches what has no handler of its own, such as errors while grouping, filtering or
        // adding up.
        CreateHintE(e.message(), QStringLiteral("Ошибка при печати чека"));
        WriteCashLog(QStringLiteral("Ошибка при печати чека: ") + e.message());
        allPrinted = false;
    }
    return allPrinted;
}

// Gives the report the receipt's head, reason and percents as name and value pairs. Some values go
// under two names, such as the reason as VAROSNOV and VARID_DOC_REASONS, so a change to one has to
// be made to its twin. A prescription date that is not set goes as an empty Variant instead of the
// zero date.
QList<QPair<QString, Variant>> TCashRegister::PrintReportVariables()
{
    const qint64 osnov = FReceipt.GetOsnov();
    return {
        {QStringLiteral("VARADDINFO"), Variant(FHead.EditAddInfo)},
        {QStringLiteral("VARINFOPREQ"), Variant(FHead.EditInfoPreq)},
        {QStringLiteral("VAREMAIL"), Variant(FHead.EditEMail)},
        {QStringLiteral("VAROSNOV"), Variant(osnov)},
        {QStringLiteral("VARSTORAGE"), Variant(FReceipt.CurrStorage())},
        {QStringLiteral("VARCURRENCYSUMM"), Variant(FHead.ReceivedSum)},
        {QStringLiteral("VARID_DOC_REASONS"), Variant(osnov)},
        {QStringLiteral("VARDiscount"), Variant(FPercents.ActiveNakladNacenka)},
        {QStringLiteral("VARDiscountWithSummary"), Variant(FPercents.ActiveNakladNacenkaWithSummary)},
        {QStringLiteral("VARDiscountIsLiveNeed"), Variant(FPercents.ActiveNakladNacenkaIsLiveneed)},
        {QStringLiteral("VARDiscountMG"), Variant(FPercents.ActiveNakladNacenkaMG)},
        {QStringLiteral("VARDiscountMGIsLiveNeed"), Variant(FPercents.ActiveNakladNacenkaMGIsLiveneed)},
        {QStringLiteral("VARDiscountIsLiveNeedMG"), Variant(FPercents.ActiveNakladNacenkaMGIsLiveneed)},
        {QStringLiteral("VARClientName"), Variant(FHead.EditAgentText)},
        {QStringLiteral("VARClientID"), Variant(FHead.ClientID)},
        {QStringLiteral("VarReceptSeria"), Variant(FHead.ReceptSeria)},
        {QStringLiteral("VarReceptNumber"), Variant(FHead.ReceptNumber)},
        {QStringLiteral("VarReceptDate"), FHead.ReceptDate > 0 ? Variant::fromDateTime(FHead.ReceptDate) : Variant()},
    };
}
