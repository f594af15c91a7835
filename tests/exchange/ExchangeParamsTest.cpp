// The organisations' exchange settings, the import method, the batch export, the export by script
// and the trading-program synchronisation.
#include "InvoiceExportFixture.h"
#include "RefLookups.h"

#include "AppIniFile.h"
#include "ExchangeHooks.h"
#include "ParamsExportInvoices.h"
#include "ParamsImportInvoices.h"
#include "ScriptModules.h"
#include "SyncTrade.h"

#include <gtest/gtest.h>

// Drives the invoice exchange through settings stored per organisation: tests write settings, call
// the export, script or synchronisation entry point, and compare returned texts, written files and
// messages in notify_logs. The exports return their errors as a string, empty on success, while
// synchronisation failures are recorded as notifications. Scripting has to be running before a
// script is executed, so SetUp starts it on top of the base fixture and TearDown stops it before
// the base is torn down. The ini file and the sync port outlive a test, so TearDown clears what
// was set in them.
class ExchangeParamsTest : public InvoiceExportTest
{
protected:
    void SetUp() override
    {
        InvoiceExportTest::SetUp();
        InitScripting();
    }
    void TearDown() override
    {
        DoneScripting();
        // The port may hold a lambda that captures a test's local variable by reference, so it
        // must not survive the test.
        SetPeloriaSyncPort({});
        GetAppIniFile()->EraseSection(QStringLiteral("integration"));
        InvoiceExportTest::TearDown();
    }
    // The organisation exports by the variant into the folder.
    void SetVariant(qint64 org, int variant, const QString &dir, bool numberAsName = false)
    {
        TExportInvoicesParams p;
        p.Variant = variant;
        p.Dir = dir;
        // An empty folder also switches the folder channel off, which leaves a variant with
        // nowhere to deliver to; the batch export test relies on that.
        p.CheckInDir = !dir.isEmpty();
        p.UseNumberAsFilename = numberAsName;
        p.FileType = 3;
        WriteExportInvoicesParams(FDM.get(), org, p);
    }
    QString WriteText(const QString &name, const QString &text)
    {
        const QString file = Tmp.filePath(name);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        // The QFile closes and flushes as it goes out of scope here, so the text is complete on
        // disk when the caller uses the path.
        return file;
    }
    QStringList Notifications()
    {
        QStringList r;
        // Ordered by ID, so last() is the newest message. Earlier entries stay, and the counts in
        // a test are running totals.
        for (const ::Variant &v : FDM->QueryValuesRows(QStringLiteral("select msg from notify_logs order by id")))
            r << v.toString();
        return r;
    }
};

TEST_F(ExchangeParamsTest, exchange_BooleansAndStoredExportValues)
{
    // Recognised texts are paired with the opposite default, so falling back to it would fail the
    // case. Empty or unknown text gives the default, which is why the empty string appears with
    // both.
    struct Case { const char *text; bool def, expected; } cases[] = {
        {"-1", false, true}, {"0", true, false},  {"True", false, true}, {"false", true, false}, {"Да", false, true},
        {"нет", true, false}, {"yes", false, true}, {"", true, true},     {"", false, false},    {"мусор", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OrgAdvBool(QString::fromUtf8(c.text), c.def), c.expected);
    }
    SetVariant(B15, 1, QStringLiteral("/tmp/a"), true);
    EXPECT_EQ(FDM->RefLookups().Orgs.GetOrgAdvVal(B15, QStringLiteral("ExportInvoicesVariant"), QString()), QStringLiteral("1"));
    // Export flags are stored as -1 and 0, while the import flag in the next test is stored as the
    // word True; OrgAdvBool reads both forms.
    EXPECT_EQ(FDM->RefLookups().Orgs.GetOrgAdvVal(B15, QStringLiteral("ExportInvoicesUseNumberAsFilename"), QString()), QStringLiteral("-1"));
    EXPECT_EQ(FDM->RefLookups().Orgs.GetOrgAdvVal(B15, QStringLiteral("ExportInvoicesUseZip"), QString()), QStringLiteral("0"));
    const TExportInvoicesParams back = ReadExportInvoicesParams(FDM.get(), B15);
    EXPECT_EQ(back.Variant, 1);
    EXPECT_TRUE(back.CheckInDir);
    // SetVariant does not assign AddHeader, so this true is a default and not something the test
    // wrote.
    EXPECT_TRUE(back.AddHeader);
    EXPECT_EQ(back.Dir, QStringLiteral("/tmp/a"));
    // No entry chosen deletes the variant.
    TExportInvoicesParams none = back;
    none.VariantSet = false;
    WriteExportInvoicesParams(FDM.get(), B15, none);
    // The marker passed as the default tells a deleted value from one stored as an empty string.
    EXPECT_EQ(FDM->RefLookups().Orgs.GetOrgAdvVal(B15, QStringLiteral("ExportInvoicesVariant"), QStringLiteral("<none>")), QStringLiteral("<none>"));
}

TEST_F(ExchangeParamsTest, exchange_ImportMethodScriptBeatsVariantBeatsPacketFlag)
{
    EXPECT_EQ(DoGetOrgImportInvoicesMethod(FDM.get(), P1), QString());
    // The same p is written three times, each time with one more setting and the earlier ones
    // kept, so each answer shows which of the settings present wins.
    TImportInvoicesParams p;
    p.PeloriaPeloria = true;
    WriteImportInvoicesParams(FDM.get(), P1, p);
    EXPECT_EQ(FDM->RefLookups().Orgs.GetOrgAdvVal(P1, QStringLiteral("ImportInvoicesPeloriaPeloria"), QString()), QStringLiteral("True"));
    EXPECT_EQ(DoGetOrgImportInvoicesMethod(FDM.get(), P1), QStringLiteral("CHECK_IMPORT_FROM_PELORIA_TAG"));
    p.Variant = QStringLiteral("Поставщик.ini -(общ)");
    WriteImportInvoicesParams(FDM.get(), P1, p);
    EXPECT_EQ(DoGetOrgImportInvoicesMethod(FDM.get(), P1), p.Variant);
    p.Script = QStringLiteral("import.pas");
    WriteImportInvoicesParams(FDM.get(), P1, p);
    EXPECT_EQ(DoGetOrgImportInvoicesMethod(FDM.get(), P1), QStringLiteral("import.pas"));
    // The flag is still stored: it loses by precedence and is not erased by the stronger settings.
    EXPECT_TRUE(ReadImportInvoicesParams(FDM.get(), P1).PeloriaPeloria);
    // Without the exchange library installed the hook answers "not configured".
    EXPECT_EQ(GetOrgImportInvoicesMethod(P1), QString());
}

TEST_F(ExchangeParamsTest, exchange_AutoExportChoosesOrganisationAndCollectsErrors)
{
    EXPECT_EQ(DoAutoExportOutInvoices(FDM.get(), {}), QStringLiteral("Не указаны накладные, которые надо экспортировать"));
    // Neither the consignee nor the organisation has a variant: the organisation is named.
    EXPECT_EQ(DoAutoExportOutInvoices(FDM.get(), {Out}), QStringLiteral("Не прописано вариантов для организации 15 (Покупатель 15)"));

    // The consignee's 1C variant wins over the organisation's packet.
    SetVariant(C3, 1, Target + QStringLiteral("/c3"), true);
    SetVariant(B15, 2, Target + QStringLiteral("/b15"));
    EXPECT_EQ(DoAutoExportOutInvoices(FDM.get(), {Out}), QString());
    EXPECT_EQ(Names(Target + QStringLiteral("/c3")), (QStringList{QStringLiteral("12.dbf"), QStringLiteral("header.txt")}));
    // The organisation's folder is not even created, so its variant was passed over and not run
    // second.
    EXPECT_FALSE(QFileInfo::exists(Target + QStringLiteral("/b15")));

    // A failing invoice, a missing one, then one exported; lines joined by CR.
    const qint64 second = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, doc_status) "
                             "values (13, '2024-03-06', :s, :o, 1) returning id",
                             {S1, B15});
    Row(second, L2, G2, 1, 0, 50, 0);
    SetVariant(C3, 2, QString()); // a variant without a channel: the no-channel path checks the address
    // One call covers three outcomes. Out fails for want of a channel and 987654321 is not found,
    // yet the third invoice is still exported, so an error does not stop the batch. Success adds
    // no line, which leaves two messages with one CR between them.
    const QString text = DoAutoExportOutInvoices(FDM.get(), {Out, 987654321, second});
    EXPECT_EQ(text, QStringLiteral("Накладная %1: Необходимо указать адрес получателя\rНе найдена накладная под кодом 987654321").arg(Out))
        << text.toStdString();
    EXPECT_EQ(Names(Target + QStringLiteral("/b15")), (QStringList{QStringLiteral("header.txt"), QStringLiteral("naklad.txt")}));

    // Variant "0" (the Quelt service) does nothing and says nothing.
    SetVariant(C3, 0, QString());
    // The missing folder that failed variant 2 above is no error here.
    EXPECT_EQ(DoAutoExportOutInvoices(FDM.get(), {Out}), QString());
}

TEST_F(ExchangeParamsTest, exchange_ExportByScriptGivesVariablesAndRows)
{
    // Just the card behind L1 gets a GTIN; the other goods row must come out as a name with
    // nothing after the bar.
    Exec("update cards set gtin = '04601234567890' where id = (select id_cards from in_invoices_rows where id = :r)", {L1});
    FDM->RefLookups().Orgs.SetOrgAdvVal(B15, QStringLiteral("ExportInvoicesAddress"), QStringLiteral("b15@x.ru"));
    const QString out = Tmp.filePath(QStringLiteral("script-out.txt"));
    const QStringList names{"VariantName", "VariantFile", "ExportEMAIL", "exportAgent", "exportAgentName", "exportAgentCODE",
                            "exportAgent2", "exportAgent2Name", "exportAgent2CODE", "ExportEMAIL2", "exportNakladID",
                            "exportNakladISChanged", "exportNakladNom", "ExportNakladID_DOC", "ExportNakladDATA",
                            "ExportNakladOsn", "ExportNakladOsnov", "ExportNakladOsnovCODE", "ExportNakladFACTURA",
                            "ExportNakladSklad", "ExportNakladSrok", "ExportNakladID_USER", "ExportSklad", "ExportSkladName",
                            "ExportSkladCODE"};
    QString body = QStringLiteral("var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n");
    // arg() replaces both %1 in the line, so each name yields sl.Add('name=' + VarToStr(name)). A
    // name the exporter does not define would surface as an error text from the call below.
    for (const QString &n : names)
        body += QStringLiteral("  sl.Add('%1=' + VarToStr(%1));\n").arg(n);
    body += QStringLiteral("  Dataset.First;\n  while not Dataset.Eof do begin\n"
                           "    sl.Add(Dataset.FieldByName('name').AsString + '|' + Dataset.FieldByName('gtin').AsString);\n"
                           "    Dataset.Next;\n  end;\n  sl.SaveToFile('%1');\n  sl.Free;\nend.\n")
                .arg(out);
    const QString script = WriteText(QStringLiteral("export.pas"), body);
    EXPECT_EQ(DoExportOutInvoiceByScript(FDM.get(), script, QStringLiteral("Вариант"), nullptr, Out), QString());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll()).isEmpty() ? QString() : FileLines(out).join(QLatin1Char('\n'));
    for (const QString &line : {QStringLiteral("VariantName=Вариант"), QStringLiteral("ExportEMAIL=b15@x.ru"),
                                QStringLiteral("exportAgent=15"), QStringLiteral("exportAgent2Name=Аптека 3"),
                                QStringLiteral("exportAgent2CODE=C-3"), QStringLiteral("exportNakladNom=12"),
                                QStringLiteral("ExportNakladID_DOC=А-7"), QStringLiteral("ExportNakladOsnovCODE=01"),
                                QStringLiteral("ExportNakladOsnov=Продажа"), QStringLiteral("ExportNakladFACTURA=0"),
                                QStringLiteral("ExportSkladName=Склад 1"), QStringLiteral("exportNakladID=") + QString::number(Out),
                                QStringLiteral("Аспирин|04601234567890"), QStringLiteral("Бинт|")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    // Lines are counted by their separators: 25 names plus 3 make 28 lines, so 27 separators. An
    // extra or lost line fails here even when the contains checks pass.
    EXPECT_EQ(text.count(QLatin1Char('\n')) + 1, names.size() + 3);

    EXPECT_EQ(DoExportOutInvoiceByScript(FDM.get(), script, QString(), nullptr, 4242), QStringLiteral("Не найден расходный документ с ID =4242"));
    const QString broken = WriteText(QStringLiteral("broken.pas"), QStringLiteral("begin\n  x := ;\nend."));
    // The wording comes from the script compiler, so only the presence of an error is checked. It
    // is returned as text, not thrown.
    EXPECT_FALSE(DoExportOutInvoiceByScript(FDM.get(), broken, QString(), nullptr, Out).isEmpty());
}

TEST_F(ExchangeParamsTest, exchange_SyncTradeCommands)
{
    TAppIniFile *ini = GetAppIniFile();
    const QString prefix = QStringLiteral("Ошибка при синхронизации с торговой программой: ");
    // 0, and 4 with a file that does not exist: nothing.
    SyncTrade(FDM.get(), true);
    ini->SetFullIntegrationCommand(4);
    ini->SetFullIntegrationFile(QStringLiteral("\"") + Tmp.filePath(QStringLiteral("none.pas")) + QStringLiteral("\""));
    SyncTrade(FDM.get(), false);
    EXPECT_EQ(Notifications(), QStringList());

    // 4 with a script that does not compile: one notification.
    ini->SetFullIntegrationFile(WriteText(QStringLiteral("sync.pas"), QStringLiteral("begin\n  x := ;\nend.")));
    SyncTrade(FDM.get(), false);
    ASSERT_EQ(Notifications().size(), 1);
    EXPECT_TRUE(Notifications().first().startsWith(prefix)) << Notifications().first().toStdString();

    // 4 with a script that runs: the two variables reach it.
    const QString flag = Tmp.filePath(QStringLiteral("flag.txt"));
    ini->SetFullIntegrationFile(WriteText(
        QStringLiteral("sync2.pas"),
        QStringLiteral("var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Add(VarToStr(DoToTrade) + ' ' + VarToStr(DoFromTrade));\n"
                       "  sl.SaveToFile('%1');\n  sl.Free;\nend.")
            .arg(flag)));
    // Different values for the two directions show that they reach the script unswapped.
    SyncTrade(FDM.get(), false, true, false);
    EXPECT_EQ(FileLines(flag).value(0), QStringLiteral("True False"));

    // 2 runs the program and waits for it.
    const QString touched = Tmp.filePath(QStringLiteral("touched"));
    ini->SetFullIntegrationCommand(2);
    ini->SetFullIntegrationFile(QStringLiteral("/usr/bin/touch ") + touched);
    SyncTrade(FDM.get(), true);
    // Checked right after the call without polling: a SyncTrade that returned before the program
    // ended could fail here.
    EXPECT_TRUE(QFileInfo::exists(touched));

    // 3: refused with a notification.
    ini->SetFullIntegrationCommand(3);
    SyncTrade(FDM.get(), true);
    // The count runs over the whole test: the script that did not compile gave the first message
    // and this refusal the second, with none from the runs between.
    ASSERT_EQ(Notifications().size(), 2);
    EXPECT_EQ(Notifications().last(), prefix + QString::fromUtf8(WshNotSupportedText));

    // 1 without the dialog runs the sibling synchronisation for the alias; its error text fails it.
    ini->SetFullIntegrationCommand(1);
    ini->SetFullIntegrationPeloriaAlias(QStringLiteral("peloria_db"));
    QString alias;
    SetPeloriaSyncPort({nullptr, [&alias](const QString &a, bool, bool) {
                            alias = a;
                            // An empty string means no error text, so the count of notifications
                            // stays at two below.
                            return QString();
                        }});
    SyncTrade(FDM.get(), false);
    EXPECT_EQ(alias, QStringLiteral("peloria_db"));
    EXPECT_EQ(Notifications().size(), 2);

    // The update packets: there are never new ones.
    CreateDataPackets(FDM.get(), true);
    // An alert is Header|Text, and the part after the first bar leaves the text alone. With no
    // alert value(0) is an empty string, so the check fails without a crash.
    EXPECT_EQ(Alerts(mtCustom).value(0).section(QLatin1Char('|'), 1), QStringLiteral("Новых данных нет. Все обновления уже были отправлены."));
}
