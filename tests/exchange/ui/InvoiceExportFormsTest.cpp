// The invoice export windows by object name: the export window's enabling and export, the
// organisation's export and import settings dialogs, the sibling synchronisation dialog, the
// hooks and actions the exchange windows install, and pictures for a person to look at.
#include "../InvoiceExportFixture.h"
#include "RefLookups.h"

#include "AppIniFile.h"
#include "ExchangeHooks.h"
#include "ExportInvoiceScriptClasses.h"
#include "ExportNaklTo1CUnit.h"
#include "ExportNaklToPelUnit.h"
#include "ImportInvoiceUnit.h"
#include "MyFastScript.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "ParamsExportInvoices.h"
#include "ParamsExportInvoicesUnit.h"
#include "ParamsImportInvoices.h"
#include "ParamsImportInvoicesUnit.h"
#include "Peloria1SyncUnit.h"
#include "RightsGate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Finds a widget by object name at any depth under w. The check is EXPECT because the ASSERT
// macros need a function returning void; the name is printed so that a failure tells which widget
// is gone.
template <class T> T *ExportChild(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Without VEX_SCREENSHOT_DIR it returns before show(), so an ordinary run neither shows the window
// nor writes a picture.
void ExportSnap(QWidget &w, const char *file)
{
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w.show();
    w.grab().save(QDir(dir).filePath(QString::fromLatin1(file)));
}

} // namespace

// Adds nothing to the base fixture; the separate name makes these tests a suite of their own, and
// each test still gets its own InvoiceExportTest set-up.
class InvoiceExportFormsTest : public InvoiceExportTest
{
};

TEST_F(InvoiceExportFormsTest, exchange_ExportWindowEnablesByChannelAndFormatAndExports)
{
    auto form = std::make_unique<TExportNaklToPelForm>(FDM.get());
    form->SetCurrentInvoice(false, Out);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Параметры экспорта файла накладной"));
    // The subject is built as soon as the invoice is set, before any export: number, date and
    // consignee come from the invoice.
    EXPECT_EQ(ExportChild<QLineEdit>(*form, "EditTheme")->text(),
              QStringLiteral("Накладная 12  (А-7) от 05.03.2024 Грузополучатель: Аптека 3"));
    auto *dir = ExportChild<QLineEdit>(*form, "EditDir");
    auto *address = ExportChild<QLineEdit>(*form, "EditAddress");
    auto *ld = ExportChild<QComboBox>(*form, "EditLD");
    // click() acts as the user does and also emits clicked, which setChecked() would not. The two
    // radio buttons are tried one after the other so that each line edit is seen both enabled and
    // disabled, and the folder channel is left chosen for the export below.
    ExportChild<QRadioButton>(*form, "CHECKInMail")->click();
    EXPECT_FALSE(dir->isEnabled());
    EXPECT_TRUE(address->isEnabled());
    ExportChild<QRadioButton>(*form, "CheckInDIR")->click();
    EXPECT_TRUE(dir->isEnabled());
    EXPECT_FALSE(address->isEnabled());
    // Index 3 comes first so that going back to 1 proves the language box is enabled again. Index
    // 1 then stays selected: it is what makes the export write naklad.dbf and what is stored as
    // the file type.
    ExportChild<QComboBox>(*form, "EditFileType")->setCurrentIndex(3);
    EXPECT_FALSE(ld->isEnabled());
    ExportChild<QComboBox>(*form, "EditFileType")->setCurrentIndex(1);
    EXPECT_TRUE(ld->isEnabled());
    EXPECT_EQ(ld->itemText(0), QStringLiteral(" По-умолчанию"));
    dir->setText(Target);
    // With the archive off, the header and the table lie in the folder as two separate files,
    // which the check of names relies on.
    ExportChild<QCheckBox>(*form, "CheckUseZip")->setChecked(false);
    ExportSnap(*form, "export-invoice-packet.png");
    form->DoExport();
    EXPECT_EQ(Names(Target), (QStringList{QStringLiteral("header.txt"), QStringLiteral("naklad.dbf")}));
    // The window is destroyed before the settings are read, so values written as late as its
    // destruction are covered. The key ends in the organisation's id, 15, and the value is the
    // file type index 1 chosen above.
    form.reset();
    // What the user left is written for the organisation.
    EXPECT_EQ(FDM->Ini()->ReadString(QStringLiteral("TExportNaklToPelForm"), QStringLiteral("filetype15"), QString()),
              QStringLiteral("1"));

    TExportNaklTo1CForm oneC(FDM.get());
    EXPECT_EQ(oneC.objectName(), QStringLiteral("TExportNaklTo1CForm"));
    // This window is never shown, so isVisible() would be false for every child; isHidden() is
    // true just for a widget that was itself hidden.
    EXPECT_TRUE(ExportChild<QComboBox>(oneC, "EditFileType")->isHidden());
    EXPECT_NE(oneC.findChild<QCheckBox *>(QStringLiteral("CheckUseNumberAsFilename")), nullptr);
}

TEST_F(InvoiceExportFormsTest, exchange_ExportSettingsDialogRulesAndStoredValues)
{
    // A row's position is the index in EditVariant. The flags are expected enabled states, except
    // numberChecked, which is a checked state. channels covers the folder button and its line, and
    // language also stands for the archive and header boxes. address is apart from channels
    // because the script variant enables the address without the folder.
    struct Case { bool script, channels, address, text, fileType, language, numberChecked; } cases[] = {
        {false, false, false, false, false, false, false}, // 0 "Вариант не указан"
        {false, false, false, false, false, false, false}, // 1 Quelt
        {false, true, true, true, false, true, true},      // 2 1C
        {false, true, true, true, true, true, false},      // 3 packet
        {true, false, true, false, false, false, false},   // 4 script
    };
    TFormParamsExportInvoices f(FDM.get(), B15);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Редактор параметров экспорта накладных"));
    auto *variant = ExportChild<QComboBox>(f, "EditVariant");
    EXPECT_EQ(variant->currentText(), QStringLiteral("Вариант не указан"));
    // The dialog opens at index 0, and setting the current index again would signal no change, so
    // the walk starts at 2. Ending with 0 and 1 shows that controls enabled by earlier variants
    // are switched off again; the step from 2 to 3 shows the number box being cleared.
    for (int i : {2, 3, 4, 0, 1}) {
        SCOPED_TRACE(i);
        const Case &c = cases[i];
        variant->setCurrentIndex(i);
        EXPECT_EQ(ExportChild<QLineEdit>(f, "EditScript")->isEnabled(), c.script);
        EXPECT_EQ(ExportChild<QRadioButton>(f, "CheckInDir")->isEnabled(), c.channels);
        EXPECT_EQ(ExportChild<QLineEdit>(f, "EditDir")->isEnabled(), c.channels);
        EXPECT_EQ(ExportChild<QLineEdit>(f, "EditAddress")->isEnabled(), c.address);
        EXPECT_EQ(ExportChild<QLineEdit>(f, "EditTheme")->isEnabled(), c.text);
        EXPECT_EQ(ExportChild<QComboBox>(f, "EditFileType")->isEnabled(), c.fileType);
        EXPECT_EQ(ExportChild<QComboBox>(f, "EditLD")->isEnabled(), c.language);
        EXPECT_EQ(ExportChild<QCheckBox>(f, "CheckUseZip")->isEnabled(), c.language);
        EXPECT_EQ(ExportChild<QCheckBox>(f, "CheckAddHeader")->isEnabled(), c.language);
        EXPECT_EQ(ExportChild<QCheckBox>(f, "CheckUseNumberAsFilename")->isChecked(), c.numberChecked);
    }
    // "Отмена" writes nothing.
    variant->setCurrentIndex(3);
    ExportChild<QPushButton>(f, "BtnCancel")->click();
    EXPECT_EQ(FDM->RefLookups().Orgs.GetOrgAdvVal(B15, QStringLiteral("ExportInvoicesVariant"), QStringLiteral("<none>")), QStringLiteral("<none>"));

    TFormParamsExportInvoices g(FDM.get(), B15);
    ExportChild<QComboBox>(g, "EditVariant")->setCurrentIndex(2);
    ExportChild<QRadioButton>(g, "CheckInDir")->setChecked(true);
    ExportChild<QLineEdit>(g, "EditDir")->setText(QStringLiteral("/tmp/1c"));
    ExportSnap(g, "export-invoices-params.png");
    ExportChild<QPushButton>(g, "BtnOK")->click();
    // Combo index 2 is stored as 1, one less than its position. Flags are stored as -1 for on and
    // 0 for off. The number, header and mail values are written too, although the test sets only
    // the variant, the folder button and the folder.
    for (const auto &[name, value] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("ExportInvoicesVariant"), QStringLiteral("1")},
             {QStringLiteral("ExportInvoicesUseNumberAsFilename"), QStringLiteral("-1")},
             {QStringLiteral("ExportInvoicesCheckInDir"), QStringLiteral("-1")},
             {QStringLiteral("ExportInvoicesCheckInMail"), QStringLiteral("0")},
             {QStringLiteral("ExportInvoicesAddHeader"), QStringLiteral("-1")},
             {QStringLiteral("ExportInvoicesDir"), QStringLiteral("/tmp/1c")}})
        EXPECT_EQ(FDM->RefLookups().Orgs.GetOrgAdvVal(B15, name, QStringLiteral("<none>")), value) << name.toStdString();
    // The stored value wins over the variant's default on load.
    TFormParamsExportInvoices h(FDM.get(), B15);
    // The stored 1 has to come back as index 2, the reverse of the shift made on saving.
    EXPECT_EQ(ExportChild<QComboBox>(h, "EditVariant")->currentIndex(), 2);
    EXPECT_TRUE(ExportChild<QCheckBox>(h, "CheckUseNumberAsFilename")->isChecked());

    TFormParamsImportInvoices imp(FDM.get(), P1);
    ExportChild<QComboBox>(imp, "EditVariant")->setCurrentText(QStringLiteral("вариант.ini"));
    ExportChild<QCheckBox>(imp, "EditPeloriaPeloria")->setChecked(true);
    ExportChild<QPushButton>(imp, "BtnOK")->click();
    // Both a variant name and the EditPeloriaPeloria box were saved; the variant name is the one
    // returned as the method.
    EXPECT_EQ(DoGetOrgImportInvoicesMethod(FDM.get(), P1), QStringLiteral("вариант.ini"));

    // What reached the database, read by isql-fb once the program has detached.
    FDM.reset();
    // isql-fb is a separate process and sees only committed data, so the connections are closed
    // first. Nothing after this point may use FDM.
    CloseAll();
    const QString stored = testdb::Isql(path(), QStringLiteral("set heading off;\n"
                                                               "select id_orgs, name, fvalue from orgs_adv where name in "
                                                               "('EXPORTINVOICESVARIANT', 'EXPORTINVOICESCHECKINMAIL', "
                                                               "'IMPORTINVOICESPELORIAPELORIA') order by id_orgs, name;\n"));
    // simplified() turns isql's padding and line breaks into single spaces, so three rows of three
    // columns become nine words. This works only while no selected value is empty or contains a
    // space. The import dialog's flag is stored as "True", unlike the -1 and 0 of the export
    // dialog.
    const QStringList words = stored.simplified().split(QLatin1Char(' '));
    // Names are stored upper-cased.
    EXPECT_EQ(words, (QStringList{QString::number(P1), QStringLiteral("IMPORTINVOICESPELORIAPELORIA"), QStringLiteral("True"),
                                  QStringLiteral("15"), QStringLiteral("EXPORTINVOICESCHECKINMAIL"), QStringLiteral("0"),
                                  QStringLiteral("15"), QStringLiteral("EXPORTINVOICESVARIANT"), QStringLiteral("1")}))
        << stored.toStdString();
}

TEST_F(InvoiceExportFormsTest, exchange_ScriptWrapperRemovesItsFilesWhenFreed)
{
    // Declared outside the inner block so that the path outlives the wrapper and can be checked
    // after its destruction.
    QString files;
    {
        TExportInvoiceTo1C wrapper(FDM.get());
        wrapper.Model().SetCurrentInvoice(false, Out);
        wrapper.Model().UseZip = true;
        files = wrapper.Model().MakeFiles();
        // With UseZip on, MakeFiles returns the path of one archive named by invoice number and
        // date, here 12 and 05.03.2024. Only the ending is compared because the folder differs
        // between runs.
        EXPECT_TRUE(files.endsWith(QStringLiteral("12_05.03.2024.zip"))) << files.toStdString();
        EXPECT_TRUE(QFileInfo::exists(files));
        // path() is the folder holding the archive. Masking its permissions with the two read bits
        // must leave nothing: neither the group nor others may read it.
        EXPECT_EQ(QFileInfo(QFileInfo(files).path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
    }
    // The wrapper's destructor removes the whole folder, not just the archive in it.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(files).path()));
}

// The button's caption is the run state: while it reads "СТОП!" a close request is refused and
// only puts the caption back, which the run sees as the order to stop. The next close then
// succeeds.
TEST_F(InvoiceExportFormsTest, exchange_SyncDialogRefusesToCloseWhileRunning)
{
    TZentarSyncForm f;
    f.show();
    EXPECT_EQ(f.BtnDo->text(), QStringLiteral("Синхронизировать"));
    f.BtnDo->setText(QStringLiteral("СТОП!")); // as during a run
    f.close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.BtnDo->text(), QStringLiteral("Синхронизировать")) << "the close request asked the run to stop";
    // With the caption put back by the refused close, CheckNotStop() is false, the answer that
    // tells a run not to go on.
    EXPECT_FALSE(f.CheckNotStop());
    f.close();
    EXPECT_FALSE(f.isVisible());

    // An empty alias takes the local setting; the run reports no error.
    GetAppIniFile()->SetFullIntegrationPeloriaAlias(QStringLiteral("sibling_db"));
    QString log;
    // The dialog belongs to DoPeloriaSync, so its log is copied out while the hook has it at hand.
    // The hook is static and captures a local, so it is cleared right after the run.
    TZentarSyncForm::OnRunFinished = [&log](TZentarSyncForm &d) { log = d.LogText(); };
    EXPECT_EQ(DoPeloriaSync(QString(), true, true), QString());
    TZentarSyncForm::OnRunFinished = nullptr;
    GetAppIniFile()->SetFullIntegrationPeloriaAlias(QString());
    // The alias passed in was empty, so its name in the log can only come from the local setting.
    EXPECT_TRUE(log.contains(QStringLiteral("sibling_db"))) << log.toStdString();
}

TEST_F(InvoiceExportFormsTest, exchange_ExchangeWindowsInstallHooksAndActions)
{
    RegisterExchangeWindows();
    EXPECT_TRUE(EditExportInvoicesParamsAvailable());
    EXPECT_TRUE(EditImportInvoicesParamsAvailable());
    EXPECT_TRUE(AutoExportOutInvoicesAvailable());
    EXPECT_TRUE(ExportOutInvoiceByScriptAvailable());
    EXPECT_TRUE(IsActionHandlerRegistered(QStringLiteral("ActionSyncTrade1")));
    EXPECT_TRUE(IsActionHandlerRegistered(QStringLiteral("ActionExportPacketToAll")));
    // An empty list is answered with a returned message, not an exception or an alert.
    EXPECT_EQ(AutoExportOutInvoices({}), QStringLiteral("Не указаны накладные, которые надо экспортировать"));
    FindActionHandler(QStringLiteral("ActionExportPacketToAll"))();
    // Alerts are kept as "header|text", and section() from 1 drops the header. value(0) yields an
    // empty string when there was no alert, so the comparison fails instead of reading past the
    // end.
    EXPECT_EQ(Alerts(mtCustom).value(0).section(QLatin1Char('|'), 1), QStringLiteral("Новых данных нет. Все обновления уже были отправлены."));
}

// The script class as a user script drives it: create, properties, the invoice, the export, free.
TEST_F(InvoiceExportFormsTest, exchange_ScriptClassExportsIntoAFolder)
{
    // The module list is one instance for the whole process, so it is emptied before registering
    // and again at the end, to keep these classes out of other tests.
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    RegisterExportInvoiceScriptClasses();
    {
        // The inner block destroys the script host before the module list is reset.
        TMyFastScript host;
        host.SetVariable(QStringLiteral("OutID"), QStringLiteral("Int64"), Variant(Out));
        host.SetVariable(QStringLiteral("Target"), QStringLiteral("String"), Variant(Target));
        host.SetVariable(QStringLiteral("Seen"), QStringLiteral("String"), Variant(QString()));
        // The script takes the invoice id first, the reverse of the C++ SetCurrentInvoice. Seen
        // gathers what the properties read back: the out-of-range variant 7 gives -1, the short
        // name 'ancyrr' finds its full entry, and an unknown name gives -1. The variant is set to
        // 0 again before the export.
        host.SetText(QStringLiteral(
            "var e: TExportInvoiceToPeloria;\n"
            "begin\n"
            "  e := TExportInvoiceToPeloria.Create;\n"
            "  e.SetCurrentInvoice(OutID, False);\n"
            "  e.OutputFileType := 4; e.UseZip := False; e.OutputToDirectory := Target;\n"
            "  e.OutputVariant := 7; Seen := IntToStr(e.OutputVariant);\n"
            "  e.OutputVariant := 0;\n"
            "  e.OutputFileLanguageName := 'ancyrr'; Seen := Seen + ' ' + IntToStr(e.OutputFileLanguage);\n"
            "  e.OutputFileLanguageName := 'нет такого'; Seen := Seen + ' ' + IntToStr(e.OutputFileLanguage);\n"
            "  Seen := Seen + ' ' + e.OutputMailTheme;\n"
            "  e.DoExport;\n"
            "  e.Free;\n"
            "end."));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
        EXPECT_EQ(host.ErrorMsg, QString());
        // The expected language number is looked up in LanguageNames(), so the check holds if the
        // order of the list changes.
        EXPECT_EQ(host.GetVariable(QStringLiteral("Seen")).toString(),
                  QStringLiteral("-1 %1 -1 Накладная 12  (А-7) от 05.03.2024 Грузополучатель: Аптека 3")
                      .arg(TExportNaklToPel::LanguageNames().indexOf(QStringLiteral("Pdox ANSI Cyrillic (ancyrr)"))));
    }
    ScriptModuleList::instance().ResetForTests();
    // File type 4 gives naklad.csv, and the export goes through although the last language
    // assignment left the language at -1.
    EXPECT_EQ(Names(Target), (QStringList{QStringLiteral("header.txt"), QStringLiteral("naklad.csv")}));
}
