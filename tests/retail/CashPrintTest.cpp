// Printing a receipt on the register through the workstation's scripts, run by our engine on
// recording byte ports: passes per reason and tax type, the card terminal, failures, passes
// remembered after a partial print, and the contract's variables and service calls.
#include "CashScriptsFixture.h"

#include "engine/fsScope.h"

namespace {
// Runs receipts through real script files whose ports record what is written, and compares those
// records, the alerts and the cash log with what is expected. Row() fills the receipt; PrintCash()
// splits its rows into passes by reason and tax type, calls the register script for each, and puts
// the card terminal script around them when a card pays. Loaded scripts are shared between
// receipts, so the tests set variables in the loaded instance or free it before the next print.
// Passes already printed are remembered until the receipt is closed.
const QString kRegisterError = QStringLiteral("Ошибка исполнения скрипта работы с кассой");
}

TEST_F(retail_cash, OnePassPrintsAndKeepsTheScriptLoaded)
{
    Row(100, 5);
    Row(50, 5);
    ASSERT_TRUE(desk->Register().PrintCash());
    // "main" is written by the script's body when it is loaded, "exec" by its CASH_Execute. The
    // exec line holds the total first, the reason third and the row count last: 100 + 50 under
    // reason 5 make one pass of 150 with two rows.
    EXPECT_EQ(Writes(), (QStringList{QStringLiteral("main"), QStringLiteral("exec;150;0;5;2")}));
    // The serial number travels back from the script as text, which keeps its leading zeros.
    EXPECT_EQ(desk->Register().CashSerialNumber(), QStringLiteral("0001234"));
    EXPECT_EQ(desk->Register().CashSession(), QStringLiteral("17"));
    EXPECT_EQ(desk->Register().CashNumberDoc(), 42);
    EXPECT_FALSE(desk->Register().Printing());
    // Passes select their rows by a filter; if one stayed on, the receipt would show just part of
    // its rows after printing.
    EXPECT_FALSE(desk->Receipt().Table().Filtered());

    // The next receipt calls the loaded instance: no second "main".
    desk->CloseNaklad();
    desk->OpenNaklad();
    Row(30, 5);
    ASSERT_TRUE(desk->Register().PrintCash());
    EXPECT_EQ(Writes(QStringLiteral("main")).size(), 1);
    EXPECT_EQ(Writes().last(), QStringLiteral("exec;30;0;5;1"));

    // Unloaded: the next receipt loads and runs the file again.
    FreeMainCashScript();
    desk->CloseNaklad();
    desk->OpenNaklad();
    Row(30, 5);
    ASSERT_TRUE(desk->Register().PrintCash());
    EXPECT_EQ(Writes(QStringLiteral("main")).size(), 2);

    // Unloaded from inside its own CASH_Execute: the call ends, the next use loads it again.
    LoadedCashScript(TCashScriptKind::Register)->SetVariable(QStringLiteral("FreeInside"), Variant(true));
    desk->CloseNaklad();
    desk->OpenNaklad();
    Row(30, 5);
    // The print still succeeds although the script asked for its own unloading in the middle of
    // the call; the instance is gone once the call has returned.
    EXPECT_TRUE(desk->Register().PrintCash());
    EXPECT_EQ(LoadedCashScript(TCashScriptKind::Register), nullptr);
    desk->CloseNaklad();
    desk->OpenNaklad();
    Row(30, 5);
    EXPECT_TRUE(desk->Register().PrintCash());
    // Three loads in all: the first print, the one after FreeMainCashScript, and the one after the
    // script unloaded itself.
    EXPECT_EQ(Writes(QStringLiteral("main")).size(), 3);
}

TEST_F(retail_cash, PassDatasetHoldsThePassRowsReadOnly)
{
    Row(100, 5);
    Row(20, 7);
    Row(5, 7);
    // Loads the script ahead of printing, so that the variable is set in the very instance
    // PrintCash will call.
    GetMainCashScript()->SetVariable(QStringLiteral("Probe"), Variant(1));
    qint64 tick = 0, slept = 0;
    SetTickSourceForTests([&] { return tick; });
    // Sleeping moves the fake clock forward, so a wait that watches the ticks ends at once in real
    // time.
    SetSleepForTests([&](int ms) {
        tick += ms;
        slept += ms;
    });
    app->SetCashPrintDelay(1);
    ASSERT_TRUE(desk->Register().PrintCash());
    // Reason 5 has one row of 100; reason 7 has 20 + 5 = 25. A tax type of null and one of 0 fall
    // into the same group.
    EXPECT_EQ(Writes(QStringLiteral("probe")),
              (QStringList{QStringLiteral("probe;100;id_doc_reasons = 5 and  (taxtype is null or taxtype = 0);True"),
                           QStringLiteral("probe;25;id_doc_reasons = 7 and  (taxtype is null or taxtype = 0);True")}));
    EXPECT_EQ(Writes(QStringLiteral("exec")), (QStringList{QStringLiteral("exec;100;0;5;1"), QStringLiteral("exec;25;0;7;2")}));
    // Two passes with a delay of 1 sleep for about one second in total, so the pause stands
    // between passes and is not repeated after the last one.
    EXPECT_GE(slept, 1000);
    EXPECT_LT(slept, 1100);
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 3);

    // Tax types split a reason; rows without either form their own group.
    desk->CloseNaklad();
    desk->OpenNaklad();
    Row(10, 5, 2);
    // A reason of 0 is selected as "is null". Its pass is printed first although the row was added
    // second.
    Row(11, 0, 0);
    dev->Records.clear();
    ASSERT_TRUE(desk->Register().PrintCash());
    EXPECT_EQ(Writes(QStringLiteral("probe")),
              (QStringList{QStringLiteral("probe;11;id_doc_reasons is null and  (taxtype is null or taxtype = 0);True"),
                           QStringLiteral("probe;10;id_doc_reasons = 5 and  taxtype = 2;True")}));

    // A change through the script's dataset is refused.
    LoadedCashScript(TCashScriptKind::Register)->SetVariable(QStringLiteral("Probe"), Variant(2));
    desk->CloseNaklad();
    desk->OpenNaklad();
    Row(10, 5);
    ui().Clear();
    // The refused write ends as an alert and a false result; no exception leaves PrintCash.
    EXPECT_FALSE(desk->Register().PrintCash());
    ASSERT_FALSE(Alerts().isEmpty());
    EXPECT_TRUE(Alerts().last().startsWith(kRegisterError + QLatin1Char('|'))) << Alerts().last().toStdString();
    EXPECT_TRUE(Alerts().last().contains(QStringLiteral("Набор данных доступен только для чтения")));
}

TEST_F(retail_cash, DisabledFixedReasonsPrintOneReceipt)
{
    TMyDBIniFile *ini = dm()->Ini();
    ini->SetDisableFixOsn(QStringLiteral("BN"), QString(), true);
    desk->Modes().SetChecked(smNal, false);
    desk->Modes().SetChecked(smBeznal, true);
    // Reasons 5 and 7 would normally print as two passes. With the setting on they become one,
    // with a total of 120 and two rows.
    Row(100, 5);
    Row(20, 7);
    ASSERT_TRUE(desk->Register().PrintCash());
    const QStringList exec = Writes(QStringLiteral("exec"));
    ASSERT_EQ(exec.size(), 1);
    // Just the start and the end of the line are compared, which leaves the fields between total
    // and row count open.
    EXPECT_TRUE(exec[0].startsWith(QStringLiteral("exec;120;")));
    EXPECT_TRUE(exec[0].endsWith(QStringLiteral(";2")));
    ini->SetDisableFixOsn(QStringLiteral("BN"), QString(), false);
}

TEST_F(retail_cash, CardTerminalPaysFirstAndCommitsAfterTheRegister)
{
    app->SetRTLCreditCardScript(dir.filePath(QStringLiteral("term.pas")));
    desk->Register().SetCheckNotCards(false);
    // The terminal is expected in smKredit when the card mode is 1 and in smBeznal when it is 0; a
    // sale in smNal goes to the register alone.
    struct Case
    {
        TSaleModeKind mode;
        int creditCardMode;
        bool terminal;
    } cases[] = {{smKredit, 1, true}, {smBeznal, 1, false}, {smBeznal, 0, true}, {smKredit, 0, false},
                 {smNal, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(c.mode)).arg(c.creditCardMode).toStdString());
        desk->CloseNaklad();
        desk->OpenNaklad();
        // Exactly one of the three payment modes is switched on for the case; other modes keep
        // their state.
        for (const auto &m : desk->Modes())
            if (m.Kind == smNal || m.Kind == smBeznal
                || m.Kind == smKredit)
                desk->Modes().SetChecked(m.Kind, m.Kind == c.mode);
        app->SetRTLCreditCardMode(c.creditCardMode);
        // Text already in the field shows whether the terminal's answer is appended after ";" or
        // replaces it.
        desk->Head().EditAddInfo = QStringLiteral("abc");
        Row(40, 5);
        dev->Records.clear();
        ASSERT_TRUE(desk->Register().PrintCash());
        // Keeps the names of the three calls whose order matters and cuts off the parameters of
        // exec. Other records, such as "main", depend on whether a script was already loaded.
        QStringList order;
        for (const QString &w : Writes())
            if (w == QLatin1String("RTLCC_Execute") || w == QLatin1String("RTLCC_Commit") || w.startsWith(QLatin1String("exec")))
                order << w.section(QLatin1Char(';'), 0, 0);
        if (c.terminal) {
            // The commit comes last, so a payment is confirmed after the register has done its
            // part.
            EXPECT_EQ(order, (QStringList{QStringLiteral("RTLCC_Execute"), QStringLiteral("exec"), QStringLiteral("RTLCC_Commit")}));
            EXPECT_EQ(desk->Head().EditAddInfo, QStringLiteral("abc;427600******1234:VISA:T1:9:3"));
        } else {
            EXPECT_EQ(order, QStringList{QStringLiteral("exec")});
            EXPECT_EQ(desk->Head().EditAddInfo, QStringLiteral("abc"));
        }
    }

    // A card number is masked before it is used, bare or written in groups; no card value
    // reaches the cash log.
    const int mark = CashLog().size();
    app->SetRTLCreditCardMode(1);
    struct CardCase
    {
        QString given, stored;
    };
    // The first six and last four digits stay, counted without separators, which keep their
    // places: of 19 digits starting 4276-12 the last four are 2 and 345. Numbers of 15, 16 and 19
    // digits are masked; the 12-digit RRN and the run of 24 digits are left as they are.
    const CardCase cards[] = {
        {QStringLiteral("4276000011112222"), QStringLiteral("427600******2222")},
        {QStringLiteral("4276 1234 5678 9012"), QStringLiteral("4276 12** **** 9012")},
        {QStringLiteral("4276-1234-5678-9012-345"), QStringLiteral("4276-12**-****-***2-345")},
        {QStringLiteral("Карта 5469 3800 1234 567 RRN 123456789012"), QStringLiteral("Карта 5469 38** ***4 567 RRN 123456789012")},
        {QStringLiteral("1234 5678 9012 3456 7890 1234"), QStringLiteral("1234 5678 9012 3456 7890 1234")},
    };
    for (const CardCase &c : cards) {
        SCOPED_TRACE(c.given.toStdString());
        desk->CloseNaklad();
        desk->OpenNaklad();
        for (const auto &m : desk->Modes())
            desk->Modes().SetChecked(m.Kind, m.Kind == smKredit);
        desk->Head().EditAddInfo.clear();
        Row(40, 5);
        // Relies on the terminal script that the cases above loaded; closing and opening a receipt
        // does not unload it.
        LoadedCashScript(TCashScriptKind::CreditCard)->SetVariable(QStringLiteral("CardNumber"), Variant(c.given));
        ASSERT_TRUE(desk->Register().PrintCash());
        EXPECT_EQ(desk->Head().EditAddInfo, c.stored + QStringLiteral(":VISA:T1:9:3"));
    }
    const QString log = CashLog().mid(mark);
    EXPECT_TRUE(log.contains(QStringLiteral("Запуск скрипта терминала оплаты")));
    EXPECT_TRUE(log.indexOf(QStringLiteral("Запуск скрипта терминала оплаты")) < log.indexOf(QStringLiteral("Скрипт терминала оплаты завершен")));
    // Looks for fragments instead of whole values, so a number logged in part, or after masking,
    // would be found as well.
    for (const char *v : {"4276", "2222", "VISA", "T1:"})
        EXPECT_FALSE(log.contains(QString::fromLatin1(v))) << v;

    // The register's device reaches the terminal script: empty without Cash_CheckDevice.
    EXPECT_TRUE(Writes(QStringLiteral("device;")).contains(QStringLiteral("device;")));
    QString kkm = Text("kkm.pas");
    // Inserts CASH_CheckDevice before an existing procedure, so the rest of the script stays as it
    // was.
    kkm.replace(QStringLiteral("procedure CASH_CancelCheck;"),
                QStringLiteral("procedure CASH_CheckDevice;\nbegin\n  VarDevice := 'dev1';\nend;\n\nprocedure CASH_CancelCheck;"));
    Script("kkm.pas", kkm);
    // The loaded instance still runs the old text; without freeing it the new procedure would not
    // be seen.
    FreeMainCashScript();
    desk->CloseNaklad();
    desk->OpenNaklad();
    Row(40, 5);
    dev->Records.clear();
    ASSERT_TRUE(desk->Register().PrintCash());
    EXPECT_TRUE(Writes().contains(QStringLiteral("device;dev1")));
}

TEST_F(retail_cash, FailedPassesAreRetriedAloneAndPrintedOnesNeverAgain)
{
    // A terminal without RTLCC_Commit: the register printed, the result is false.
    QString term = Text("term.pas");
    // Renaming the procedure takes it out of the contract while the script still compiles, so the
    // failure appears at the commit and not at loading.
    term.replace(QStringLiteral("procedure RTLCC_Commit;"), QStringLiteral("procedure RTLCC_Commit_Gone;"));
    Script("term.pas", term);
    app->SetRTLCreditCardScript(dir.filePath(QStringLiteral("term.pas")));
    desk->Register().SetCheckNotCards(false);
    for (const auto &m : desk->Modes())
        desk->Modes().SetChecked(m.Kind, m.Kind == smKredit);
    Row(40, 5);
    EXPECT_FALSE(desk->Register().PrintCash());
    ASSERT_FALSE(Alerts().isEmpty());
    EXPECT_TRUE(Alerts().last().endsWith(QStringLiteral("|Не найдена процедура RTLCC_Commit в драйвере платежных карт|10")));
    // The register had already printed when the commit failed, which is why its numbers are kept
    // although the result is false.
    EXPECT_EQ(Writes(QStringLiteral("exec")).size(), 1);
    EXPECT_EQ(desk->Register().CashSerialNumber(), QStringLiteral("0001234"));
    // Printing again prints nothing and keeps the numbers; row changes are refused.
    EXPECT_TRUE(desk->Register().PrintCash());
    EXPECT_EQ(Writes(QStringLiteral("exec")).size(), 1);
    // The second print does not call the terminal again either, so the card is not charged twice.
    EXPECT_EQ(Writes(QStringLiteral("RTLCC_Execute")).size(), 1);
    EXPECT_EQ(desk->Register().CashNumberDoc(), 42);
    ui().Clear();
    desk->Receipt().Table().First();
    // A changed quantity would no longer agree with the printed slip, so the change throws and the
    // row keeps its old value.
    EXPECT_ANY_THROW(desk->Rows().SetQuantity(2, 1));
    EXPECT_TRUE(Alerts().join(QLatin1Char('\n')).contains(QStringLiteral("Чек уже частично напечатан на кассе. Сохраните или отмените его.")));
    EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("QUANTITY"))->AsInteger(), 1);

    // Reasons 5 and 7 with the paper out on 7: false, the error shown and logged.
    desk->Register().SetCheckNotCards(true);
    desk->CloseNaklad();
    desk->OpenNaklad();
    Row(100, 5);
    Row(20, 7);
    // Makes the script fail on reason 7 alone, after the pass for reason 5 has gone through.
    LoadedCashScript(TCashScriptKind::Register)->SetVariable(QStringLiteral("FailReason"), Variant(QStringLiteral("7")));
    dev->Records.clear();
    ui().Clear();
    const int mark = CashLog().size();
    EXPECT_FALSE(desk->Register().PrintCash());
    EXPECT_EQ(Writes(QStringLiteral("exec")), QStringList{QStringLiteral("exec;100;0;5;1")});
    ASSERT_FALSE(Alerts().isEmpty());
    EXPECT_TRUE(Alerts().last().startsWith(kRegisterError + QLatin1Char('|')));
    EXPECT_TRUE(Alerts().last().contains(QStringLiteral("paper out")));
    const QString log = CashLog().mid(mark);
    EXPECT_TRUE(log.contains(kRegisterError + QStringLiteral(": ")));
    // Searches from the error heading onwards, so the device's message has to belong to that
    // entry.
    EXPECT_TRUE(log.mid(log.indexOf(kRegisterError)).contains(QStringLiteral("paper out")));
    // With the paper back only reason 7 is printed, by the loaded script.
    LoadedCashScript(TCashScriptKind::Register)->SetVariable(QStringLiteral("FailReason"), Variant(QString()));
    dev->Records.clear();
    EXPECT_TRUE(desk->Register().PrintCash());
    // One line and no "main": reason 5 is remembered as printed, and the script kept in memory is
    // used again.
    EXPECT_EQ(Writes(), QStringList{QStringLiteral("exec;20;0;7;1")});
    // Cancelling forgets the printed passes.
    desk->CloseNaklad();
    EXPECT_FALSE(desk->Register().PartlyPrinted());
}

TEST_F(retail_cash, PrintingFailures)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        // An alert that starts with "|" has an empty header here and is compared by its end, since
        // the actual header is the default one.
        QString alert; // "header|text|seconds", or the start of the text when it ends with "*"
        // When empty, the log is not checked for that case.
        QString logLine;
    };
    // This script compiles but lacks CASH_Execute, whereas the next one has a syntax error, so the
    // two fail at different stages.
    const QString missingExec = Script("noexec.pas", QStringLiteral("var X: integer;\nbegin\nend."));
    const QString broken = Script("broken.pas", QStringLiteral("var X: integer;\nbegin\n  X := ;\nend."));
    const Case cases[] = {
        {"no script", [&] { app->SetCashScriptName(QString()); },
         QStringLiteral("|Не указан скрипт для работы с кассой: укажите его в Установки → Документы → Накладные → Чеки ТЗ → "
                        "Периферия → \"Кассовый аппарат, скрипт\" либо включите \"Касса автономна\"|10"),
         QStringLiteral("Не указан скрипт для работы с кассой: укажите его в Установки")},
        {"no CASH_Execute", [&] { app->SetCashScriptName(missingExec); },
         QStringLiteral("|Функция CASH_Execute не прописана в скрипте, работающем с кассой|10"), QString()},
        {"missing file", [&] { app->SetCashScriptName(QStringLiteral("kkm_gone.pas")); },
         kRegisterError + QStringLiteral("|Скрипт kkm_gone.pas не найден.|10"),
         kRegisterError + QStringLiteral(": Скрипт kkm_gone.pas не найден.")},
        {"zero total", [&] { desk->Receipt().Table().Edit(); desk->Receipt().Table().FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency()); desk->Receipt().Table().Post(); },
         QStringLiteral("|Попытка сохранить пустой чек с нулевой суммой. Операция невозможна.|5"),
         QStringLiteral("Ошибка: Попытка сохранить пустой чек с нулевой суммой. Операция невозможна.")},
        {"compile error", [&] { app->SetCashScriptName(broken); }, kRegisterError + QStringLiteral("|Ошибка : *"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every kind up to RosnScancodeReceiverEvent is unloaded, so no case can succeed with a
        // script left over from an earlier one.
        for (int k = 0; k <= int(TCashScriptKind::RosnScancodeReceiverEvent); ++k)
            FreeCashScript(TCashScriptKind(k));
        // The previous case may have pointed the name at a bad file; the receipt is opened with
        // the good one before the case changes it again.
        app->SetCashScriptName(dir.filePath(QStringLiteral("kkm.pas")));
        desk->CloseNaklad();
        desk->OpenNaklad();
        Row(10, 5);
        c.arrange();
        // arrange() may have changed the script name. An instance loaded under the earlier name
        // would be called in its place and hide the failure.
        FreeMainCashScript();
        ui().Clear();
        const int mark = CashLog().size();
        EXPECT_FALSE(desk->Register().PrintCash());
        ASSERT_FALSE(Alerts().isEmpty());
        // Warnings carry the default header.
        if (c.alert.endsWith(QLatin1Char('*')))
            EXPECT_TRUE(Alerts().last().startsWith(c.alert.chopped(1))) << Alerts().last().toStdString();
        else if (c.alert.startsWith(QLatin1Char('|')))
            EXPECT_TRUE(Alerts().last().endsWith(c.alert)) << Alerts().last().toStdString();
        else
            EXPECT_EQ(Alerts().last(), c.alert);
        if (!c.logLine.isEmpty())
            EXPECT_TRUE(CashLog().mid(mark).contains(c.logLine));
        // None of these failures gets as far as a printed pass, so the receipt must not be locked
        // as partly printed.
        EXPECT_FALSE(desk->Register().PartlyPrinted());
    }
    // The compile error's text (the last case) names the module and the place.
    const QString last = Alerts().last();
    EXPECT_TRUE(last.contains(QStringLiteral(" в модуле ")) && last.contains(QStringLiteral(" (")) && last.contains(QStringLiteral(")")))
        << last.toStdString();

    // An autonomous register prints nothing and loads no script.
    for (int k = 0; k <= int(TCashScriptKind::RosnScancodeReceiverEvent); ++k)
        FreeCashScript(TCashScriptKind(k));
    // The name points to a working script again, so the missing output is due to the autonomous
    // register and not to a bad file.
    app->SetCashScriptName(dir.filePath(QStringLiteral("kkm.pas")));
    desk->Register().SetCheckNotKassa(true);
    dev->Records.clear();
    EXPECT_FALSE(desk->Register().PrintCash());
    EXPECT_TRUE(dev->Records.isEmpty());
    EXPECT_EQ(LoadedCashScript(TCashScriptKind::Register), nullptr);
}

TEST_F(retail_cash, ServiceCallsAndTerminalReports)
{
    ui().Clear();
    // A service procedure absent from the script gives false and alerts; no exception reaches the
    // caller.
    EXPECT_TRUE(CallCashService(QStringLiteral("CASH_OpenDrawer")) == false);
    EXPECT_TRUE(Alerts().contains(QStringLiteral("|Функция открытия ящика CASH_OpenDrawer не прописана в скрипте, работающем с кассой|-1"))
                || Alerts().join(QLatin1Char('\n')).contains(
                    QStringLiteral("Функция открытия ящика CASH_OpenDrawer не прописана в скрипте, работающем с кассой")));
    EXPECT_TRUE(Alerts().last().startsWith(kRegisterError + QLatin1Char('|')));

    ui().Clear();
    dev->Records.clear();
    desk->Register().SysAdminCancelCheck();
    // There is no "main" here because the call above already loaded the script, and cancelling
    // uses that instance.
    EXPECT_EQ(Writes(), QStringList{QStringLiteral("cancel")});
    ASSERT_FALSE(Alerts().isEmpty());
    EXPECT_EQ(Alerts().last().section(QLatin1Char('|'), 1, 1), QStringLiteral("Операция завершена"));

    // GetMainCashDevice without Cash_CheckDevice is empty; the script functions reach it too.
    EXPECT_TRUE(GetMainCashDevice().isEmpty() || GetMainCashDevice().isNull());
    TMyFastScript host;
    // A separate script calls the same functions by name. Its FreeMainCashScript unloads the
    // register script, which the check after Execute confirms.
    host.SetText(QStringLiteral("var d: Variant; s: TMyFastScript;\nbegin\n  d := GetMainCashDevice;\n  s := GetMainCashScript;\n"
                                "  CloseMainCashScript(True);\n  FreeMainCashScript;\nend."));
    ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
    host.Execute();
    EXPECT_EQ(LoadedCashScript(TCashScriptKind::Register), nullptr);

    // The terminal's Z report without RTLCC_ZReport.
    app->SetRTLCreditCardScript(dir.filePath(QStringLiteral("term.pas")));
    ui().Clear();
    CashCardTerminalReport(true);
    // Header and text are compared; the display time in the last field is cut off.
    EXPECT_EQ(Alerts().last().section(QLatin1Char('|'), 0, 1),
              QStringLiteral("Ошибка исполнения скрипта работы с картой - Z-Отчет|Не найдена функция RTLCC_ZReport"));
}

TEST_F(retail_cash, ContractVariables)
{
    // A text for a numeric type stays the text, undeclared or declared as string.
    struct Case
    {
        const char *declaration;
    } cases[] = {{""}, {"var VARCashSerialNumber: string;\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declaration);
        TMyFastScript s;
        s.SetText(QString::fromLatin1(c.declaration) + QStringLiteral("begin\nend."));
        ASSERT_TRUE(s.Compile());
        // Converting to the stated integer type would turn "0001234" into 1234, so the text has to
        // win for a variable that is undeclared or declared as string.
        SetCashVariable(s, QStringLiteral("VARCashSerialNumber"), QStringLiteral("integer"), Variant(QStringLiteral("0001234")));
        EXPECT_EQ(CashVariableText(s, QStringLiteral("VARCashSerialNumber")), QStringLiteral("0001234"));
        // Variables the script does not have read as empty text or 0, so callers need no check of
        // their own.
        EXPECT_EQ(CashVariableText(s, QStringLiteral("ClientCard")), QString());
        EXPECT_EQ(CashVariableInt(s, QStringLiteral("ResultDocumentNumber")), 0);
    }
    // A declared integer keeps its type.
    TMyFastScript s;
    s.SetText(QStringLiteral("var N: integer;\nbegin\nend."));
    ASSERT_TRUE(s.Compile());
    SetCashVariable(s, QStringLiteral("N"), QStringLiteral("string"), Variant(QStringLiteral("17")));
    // The opposite case: the type named in the call is string, yet the script's own declaration
    // decides and "17" becomes a number.
    EXPECT_EQ(s.GetVariable(QStringLiteral("N")).type(), Variant::Int32);

    // The script functions' declarations.
    struct Decl
    {
        const char *name, *description;
    } decls[] = {{"GetMainCashDevice", "Получить ссылку на проинициализированный драйвер кассы"},
                 {"CashPrintText", "Распечатать слип в кассе"},
                 {"GetMainCashScript", "Получить ссылку на рабочий скрипт драйвера кассы"},
                 {"CloseMainCashScript", "Закрыть скрипт драйвера кассы (устарело, ничего не делает)"},
                 {"FreeMainCashScript", "Выгрузить скрипт драйвера кассы"}};
    for (const Decl &d : decls) {
        SCOPED_TRACE(d.name);
        // Looks the function up through a compiled script. The cast gives null both for an unknown
        // name and for an item that is not a routine.
        auto *r = dynamic_cast<fs::fsRoutineItem *>(s.Find(QString::fromLatin1(d.name)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->category, QStringLiteral("Peloria"));
        EXPECT_EQ(r->description, QString::fromUtf8(d.description));
    }
}

TEST_F(retail_cash, SwitchingTheRegisterLoadsAndReleasesTheScript)
{
    app->SetRTLCreditCardScript(dir.filePath(QStringLiteral("term.pas")));
    desk->Register().SetCheckNotCards(false);
    // Loads the script without printing anything, so the switch below has an instance to release.
    desk->RefreshCashState();
    ASSERT_NE(LoadedCashScript(TCashScriptKind::Register), nullptr);
    ui().Clear();
    ui().PushAnswer(1);
    desk->Register().SwitchKassa();
    EXPECT_EQ(ui().Records(UiRecord::Confirm).value(0).Text,
              QStringLiteral("Вы хотите отключить программу от кассового аппарата и сделать его автономным?"));
    EXPECT_TRUE(desk->Register().CheckNotKassa());
    // Making the register autonomous switches the terminal off with it, and connecting the
    // register again switches both back on.
    EXPECT_TRUE(desk->Register().CheckNotCards());
    EXPECT_EQ(LoadedCashScript(TCashScriptKind::Register), nullptr);
    ui().Clear();
    ui().PushAnswer(1);
    desk->Register().SwitchKassa();
    EXPECT_EQ(ui().Records(UiRecord::Confirm).value(0).Text, QStringLiteral("Вы хотите подключить кассовый аппарат к программе?"));
    EXPECT_FALSE(desk->Register().CheckNotKassa());
    EXPECT_FALSE(desk->Register().CheckNotCards());
    EXPECT_NE(LoadedCashScript(TCashScriptKind::Register), nullptr);
    // One load from RefreshCashState and one after reconnecting, since the first instance was
    // released in between.
    EXPECT_EQ(Writes(QStringLiteral("main")).size(), 2);
    // The terminal asks only when switched off; a refused question changes nothing.
    ui().Clear();
    // Answer 2 refuses the question, while 1 accepts it.
    ui().PushAnswer(2);
    desk->Register().SwitchCards();
    EXPECT_FALSE(desk->Register().CheckNotCards());
    ui().Clear();
    ui().PushAnswer(1);
    desk->Register().SwitchCards();
    EXPECT_TRUE(desk->Register().CheckNotCards());
    ui().Clear();
    // No answer is queued here, because switching the terminal back on must not ask.
    desk->Register().SwitchCards();
    EXPECT_TRUE(ui().Records(UiRecord::Confirm).isEmpty());
    EXPECT_FALSE(desk->Register().CheckNotCards());
}
