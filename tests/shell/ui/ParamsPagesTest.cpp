// The shell's settings pages over a real test database: every binding of every page through
// the round trip, the coverage of each page, and the page's own conversions and actions.
#include "ParamsPagesFixture.h"
#include "DocNumbering.h"
#include "DeviceService.h"
#include "zvBarCodeScaner.h"

#include "CheckMailParams.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "ParamsFrameAutoBarcodesScanerUnit.h"
#include "ParamsFrameAutoScanDirUnit.h"
#include "ParamsRoundTrip.h"
#include "ScanerTestUnit.h"
#include "ScannerReceiver.h"

#include "ModalSteps.h"
#include "TestDirs.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

// The page list comes from ShownParamsFrames, so a newly shown page enters the loop by itself and
// only the expected count at the end has to follow. Each page is opened once for the coverage
// check and then again by the round trip.
TEST_F(shell_ParamsPages, EveryBindingOfEveryPageRoundTrips)
{
    // Raw keys the pages name besides the key tables.
    QStringList rawKeys{u"locationinregistry.flag"_s, u"locationinappdata.flag"_s, u"ADVANCED"_s,
                              u"SumPRStorageUnitScriptsSection"_s, u"SumRSStorageUnitScriptsSection"_s,
                              u"weightscripts"_s, u"AutoScanFiles.v2.xml"_s};
    // The same key list goes to the coverage check of every page, not only to the page that uses a
    // given key.
    rawKeys << DocsRawKeys() << GeneralRawKeys();
    // Colour boxes of the grid look hold named colours: the next entry after "Нет" would be
    // "По умолчанию", which is saved as the box's own colour.
    for (TColor *c : {&GridLook().GlobalGradientStartColor, &GridLook().GlobalGradientEndColor,
                      &GridLook().GlobalGradientHighlightStartColor, &GridLook().GlobalGradientHighlightEndColor,
                      &GridLook().GlobalHighlightColor, &GridLook().GlobalHighlightTextColor, &GridLook().GlobalLineColor,
                      &GridLook().GlobalFixedColor, &GridLook().GlobalStrippedColor, &GridLook().GlobalFullRowSelectionColor})
        *c = clGreen;
    // Counted so that a shortened or empty page list fails the test instead of passing with
    // nothing checked.
    int pages = 0;
    for (const TParamsFramesRec &rec : ShownParamsFrames()) {
        SCOPED_TRACE(rec.Caption.toStdString());
        ++pages;
        params_rt::CheckCoverage(open(rec.Caption), rawKeys);
        // The dialog opened for the coverage check is deleted without a save, so the round trip
        // starts from one that its own callback opens.
        delete ParamProgForm();
        params_rt::RoundTrip([&] { return open(rec.Caption); }, [&] { saveAndClose(); }, Other(),
                             storages.value(1),
                             // The location flags are the restart test's; they move the settings.
                             {u"CheckIniInRegistry"_s, u"CheckAppDataFolder"_s});
    }
    // Row 16 waits for the contact types' edit.
    EXPECT_EQ(pages, 82);
}

// The blocks share one pattern: prepare a setting through the live objects, open the page, read or
// change a control, save, then read back through a newly built TAppIniFile or a TMyDBIniFile over
// Other(). The new reader shows what was really stored, not what the live objects still hold in
// memory.
TEST_F(shell_ParamsPages, ConversionsOfThePages)
{
    TAppIniFile *ini = GetAppIniFile();
    TMyDBIniFile *dbi = DM()->Ini();

    // Goods refresh interval: milliseconds shown as whole seconds.
    for (const auto &[stored, shown, saved] : {std::tuple{10000u, 10, 10000u}, std::tuple{1500u, 1, 1000u}}) {
        // The shown value is cut to whole seconds, and the save multiplies it back. 10000 shows 10
        // and returns as 10000, but 1500 shows 1 and is stored as 1000, so saving an untouched
        // page drops the odd 500 ms.
        SCOPED_TRACE(stored);
        dbi->SetAutoRefreshGoodsInterval(stored);
        TParamsFrameBase *p = open(u"Справочники: Товары"_s);
        EXPECT_EQ(control<QSpinBox>(p, u"EditAutoRefreshGoodsInterval"_s)->value(), shown);
        saveAndClose();
        EXPECT_EQ(TMyDBIniFile(Other()).AutoRefreshGoodsInterval(), saved);
    }

    // Zero shows as an empty edit.
    ini->SetInOutDirCleanDays(0);
    ini->SetBarcodeScanerTimeout(0);
    // Both pages are opened in turn and only read; the dialog is then deleted, so nothing is saved
    // from this block.
    EXPECT_EQ(control<QLineEdit>(open(u"Общие"_s), u"EditInOutDirCleanDays"_s)->text(), QString());
    EXPECT_EQ(control<QLineEdit>(open(u"Автоматизация: Штрихкоды: Оборудование"_s), u"EditBarcodeScanerTimeout"_s)->text(),
              QString());
    delete ParamProgForm();

    // Formats: separators keep the stored one when empty, else their first character; an empty
    // short date stores "dd/mm/yy"; a blank remains separator stores and shows " /".
    ini->SetMyThousandSeparator(QLatin1Char(' '));
    // The starting separators are fixed so that the two rules can be told apart: the emptied
    // thousand separator must still be a space, while the comma must give way to the "a" of "ab".
    ini->SetMyDecimalSeparator(QLatin1Char(','));
    TParamsFrameBase *f = open(u"Общие: Форматы"_s);
    control<QLineEdit>(f, u"EditThousandSeparator"_s)->setText(QString());
    control<QLineEdit>(f, u"EditDecimalSeparator"_s)->setText(u"ab"_s);
    control<QLineEdit>(f, u"EditShortDateFormat"_s)->setText(QString());
    control<QLineEdit>(f, u"EditOstatDelimiter"_s)->setText(u"   "_s);
    port->PushAnswer(1);
    // DoSave is used instead of saveAndClose because the next check reads the edit after the save,
    // so the dialog must still exist.
    ParamProgForm()->DoSave();
    EXPECT_EQ(control<QLineEdit>(f, u"EditOstatDelimiter"_s)->text(), u" /"_s);
    delete ParamProgForm();
    TAppIniFile fresh(TAppIniFile::ProgramIniFileName());
    // The raw text is compared with the live object's text and not with a literal, so the test
    // does not fix how a space is written in the file. The next line checks the decoded character.
    EXPECT_EQ(fresh.ReadString(u"common"_s, u"ThousandSeparator"_s, u"<none>"_s), ini->ReadString(u"common"_s, u"ThousandSeparator"_s, u"<none>"_s));
    EXPECT_EQ(ini->MyThousandSeparator(), QLatin1Char(' '));
    EXPECT_EQ(fresh.ReadString(u"common"_s, u"DecimalSeparator"_s, {}), u"a"_s);
    EXPECT_EQ(fresh.ReadString(u"common"_s, u"ShortDateFormat"_s, {}), u"dd/mm/yy"_s);
    EXPECT_EQ(fresh.ReadString(u"common"_s, u"OstatDelimiter"_s, {}), u" /"_s);

    // EGAIS: the "do not delete" box is the inverted setting.
    TParamsFrameBase *e = open(u"Автоматизация: ЕГАИС"_s);
    control<QCheckBox>(e, u"CheckEGAISNotDeleteDocs"_s)->setChecked(true);
    saveAndClose();
    EXPECT_FALSE(TMyDBIniFile(Other()).EgaisDeleteDocsFromSiteAfterRead());

    // Scanner: no kind selected stores 0 and shows "Не выбрано"; header codes move to the front.
    TParamsFrameBase *s = open(u"Автоматизация: Штрихкоды: Оборудование"_s);
    // Index -1 means that no entry is selected, which differs from index 0, the first entry of the
    // list.
    control<QComboBox>(s, u"CheckBarcodeScanerType"_s)->setCurrentIndex(-1);
    control<QComboBox>(s, u"EditBarCodeHeader1"_s)->setCurrentIndex(0);
    // Entry 0 stands for "no code" and is stored as -1, so a code sits one position further than
    // its number: index 66 is code 65, hexadecimal 41, the letter A. The boxes hold (none, 65,
    // none) and the save packs them to 65, -1, -1.
    control<QComboBox>(s, u"EditBarCodeHeader2"_s)->setCurrentIndex(66);
    control<QComboBox>(s, u"EditBarCodeHeader3"_s)->setCurrentIndex(0);
    EXPECT_EQ(control<QComboBox>(s, u"EditBarCodeHeader2"_s)->currentText(), u"65: 41: A"_s);
    saveAndClose();
    TAppIniFile fresh2(TAppIniFile::ProgramIniFileName());
    // The default -5 is not an expected value here, so a key that was never written fails the
    // check instead of passing as 0 or -1.
    EXPECT_EQ(fresh2.ReadInteger(u"common"_s, u"BarcodeScanerType"_s, -5), 0);
    EXPECT_EQ(fresh2.ReadInteger(u"common"_s, u"BarCodeHeader1"_s, -5), 65);
    EXPECT_EQ(fresh2.ReadInteger(u"common"_s, u"BarCodeHeader2"_s, -5), -1);
    EXPECT_EQ(fresh2.ReadInteger(u"common"_s, u"BarCodeHeader3"_s, -5), -1);
    s = open(u"Автоматизация: Штрихкоды: Оборудование"_s);
    EXPECT_EQ(control<QComboBox>(s, u"CheckBarcodeScanerType"_s)->currentText(), u"Не выбрано"_s);
    EXPECT_EQ(control<QComboBox>(s, u"EditBarCodeHeader1"_s)->currentText(), u"65: 41: A"_s);
    delete ParamProgForm();

    // A cleared reference edit stores 0.
    dbi->SetMainOrg(storages.value(0));
    // An existing ID is stored first, so the final 0 can only come from clearing the edit and not
    // from a setting that was empty all along.
    TParamsFrameBase *o = open(u"Общие: Организация"_s);
    auto *mainOrg = control<TParamsRefEdit>(o, u"EditMainOrg"_s);
    EXPECT_EQ(mainOrg->IDText(), QString::number(storages.value(0)));
    mainOrg->LocateByField(u"ID"_s, QString());
    saveAndClose();
    EXPECT_EQ(TMyDBIniFile(Other()).MainOrg(), 0);

    // Counter period 3 of incoming orders shows "Раз в год".
    dbi->SetRefrPrihOrdNomer(rnYear);
    EXPECT_EQ(control<QComboBox>(open(u"Автоматизация: Генераторы"_s), u"EditPrihOrdRefresh"_s)->currentText(),
              u"Раз в год"_s);
}

// Names and values live in ADVANCED, and comments in ADVANCED_COMMENTS under the same key. A
// rename therefore has to move both entries and a delete has to leave neither section with the old
// key.
TEST_F(shell_ParamsPages, VariablesGridsRenameAndDeleteInBothStores)
{
    TAppIniFile *ini = GetAppIniFile();
    TMyDBIniFile *dbi = DM()->Ini();
    // The casts give both pointers the same type, which the braced list needs to be looped over;
    // the file store and the database store then get identical rows.
    for (CustomIniFile *store : {static_cast<CustomIniFile *>(ini), static_cast<CustomIniFile *>(dbi)}) {
        // Erased first because the grid and the stored sections are later compared as whole texts,
        // where any leftover key would show.
        store->EraseSection(u"ADVANCED"_s);
        store->EraseSection(u"ADVANCED_COMMENTS"_s);
        store->WriteString(u"ADVANCED"_s, u"a"_s, u"1"_s);
        store->WriteString(u"ADVANCED_COMMENTS"_s, u"a"_s, u"x"_s);
        store->WriteString(u"ADVANCED"_s, u"b"_s, u"2"_s);
    }
    ini->UpdateFile();
    TParamsFrameBase *p = open(u"Общие: Переменные"_s);
    for (const QString &grid : {u"GridAdvancedVars"_s, u"GridAdvancedVarsLocal"_s}) {
        SCOPED_TRACE(grid.toStdString());
        DataSet *ds = control<TzvDBGrid>(p, grid)->ActiveDataSet();
        ASSERT_NE(ds, nullptr);
        // The database store keeps its keys upper-cased.
        EXPECT_EQ(params_rt::Shown(control<TzvDBGrid>(p, grid)).toUpper(), u"A|1|X;B|2|"_s);
        // The check above has fixed the row order as A, B. Last and Delete therefore remove "b",
        // and First returns to "a", which is renamed to "c" with its value 1 and comment x
        // untouched.
        ds->Last();
        ds->Delete();
        ds->First();
        ds->Edit();
        ds->FieldByName(u"Name"_s)->SetAsString(u"c"_s);
        ds->Post();
    }
    // One save covers the edits of both grids, since they sit on the same page.
    saveAndClose();
    TAppIniFile fresh(TAppIniFile::ProgramIniFileName());
    TMyDBIniFile freshDb(Other());
    for (CustomIniFile *store : {static_cast<CustomIniFile *>(&fresh), static_cast<CustomIniFile *>(&freshDb)}) {
        EXPECT_EQ(params_rt::SectionText(*store, u"ADVANCED"_s).toUpper(), u"C=1"_s);
        EXPECT_EQ(params_rt::SectionText(*store, u"ADVANCED_COMMENTS"_s).toUpper(), u"C=X"_s);
    }
}

// A variant is stored as name=script // hotkey // barcode // hint. Texts are compared in upper
// case because the database store does not keep the case of its keys.
TEST_F(shell_ParamsPages, ScriptVariantGridsKeepTheLineFormat)
{
    const QString section = u"SumPRStorageUnitScriptsSection"_s;
    // Each call opens the page, so a data set taken from it belongs to the dialog of that moment
    // and must be fetched again after saveAndClose.
    auto grid = [this] {
        return control<TzvDBGrid>(open(u"Отчеты: Кросс-отчеты: Склады и основания в приходных документах"_s),
                                  u"GridCrossInStorageReasons"_s);
    };
    auto stored = [&] {
        TMyDBIniFile fresh(Other());
        return params_rt::SectionText(fresh, section);
    };
    DataSet *ds = grid()->ActiveDataSet();
    // The data set pointer is captured by value, so this helper stays bound to the first dialog
    // and must not be called once that dialog is closed.
    auto row = [ds](const QString &name, const QString &value) {
        ds->Append();
        ds->FieldByName(u"name"_s)->SetAsString(name);
        ds->FieldByName(u"value"_s)->SetAsString(value);
        ds->FieldByName(u"hotkey"_s)->SetAsString(u"Ctrl+1"_s);
        ds->FieldByName(u"BARCODE"_s)->SetAsString(u"2000"_s);
        ds->FieldByName(u"HINT"_s)->SetAsString(u"подсказка"_s);
        ds->Post();
    };
    row(u"Склады"_s, u"cross1.pas"_s);
    // A variant without a name is accepted and stored under "Без имени".
    row(QString(), u"cross2.pas"_s);
    // A row without a script is refused.
    EXPECT_THROW(row(u"Пустой"_s, u"  "_s), EAbort);
    // The exception cuts row() short and leaves the refused record in editing. Cancel drops it, so
    // the save deals only with the two complete rows.
    ds->Cancel();
    bool refused = false;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        refused = refused || r.Text == u"Не указан скрипт"_s;
    EXPECT_TRUE(refused);
    saveAndClose();
    EXPECT_EQ(stored().toUpper(), u"БЕЗ ИМЕНИ=CROSS2.PAS // CTRL+1 // 2000 // ПОДСКАЗКА\n"
                                  u"СКЛАДЫ=CROSS1.PAS // CTRL+1 // 2000 // ПОДСКАЗКА"_s);

    // Renaming one variant and deleting the other leave no old key.
    ds = grid()->ActiveDataSet();
    // On success the cursor stays on the found row, which is what the following Delete and Edit
    // act on. The data set is captured by reference, so the search follows the reassigned pointer.
    auto seek = [&ds](const QString &name) {
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(u"name"_s)->AsString().toUpper() == name)
                return true;
        return false;
    };
    // An assertion is used because Delete after a failed search would act on whatever row the
    // cursor had reached.
    ASSERT_TRUE(seek(u"БЕЗ ИМЕНИ"_s));
    ds->Delete();
    ASSERT_TRUE(seek(u"СКЛАДЫ"_s));
    ds->Edit();
    ds->FieldByName(u"name"_s)->SetAsString(u"Основания"_s);
    ds->Post();
    saveAndClose();
    EXPECT_EQ(stored().toUpper(), u"ОСНОВАНИЯ=CROSS1.PAS // CTRL+1 // 2000 // ПОДСКАЗКА"_s);
}

// Answer 2 declines the question and answer 1 accepts it, so the same button is clicked once for
// each outcome.
TEST_F(shell_ParamsPages, ResettingTheNumberCountersAsksFirst)
{
    DM()->Numbering().SetDBGenerator(u"GEN_DOCS_1_2026"_s, u"15"_s);
    DM()->Numbering().SetDBGenerator(u"GEN_DOCS_2_2026"_s, u"7"_s);
    // This counter lies outside the GEN_DOCS_ group and must survive the reset.
    DM()->Numbering().SetDBGenerator(u"OTHER"_s, u"3"_s);
    // Counting through Other() looks at the table from outside the connection under test, so it
    // reflects what the reset has made visible to others.
    auto count = [this] {
        return uib::UIBQueryValueDB(u"select count(*) from db_generators where name like 'GEN_DOCS_%'"_s, {}, Other()).toInt();
    };
    TParamsFrameBase *g = open(u"Автоматизация: Генераторы"_s);
    auto *reset = control<QPushButton>(g, u"Button2"_s);
    port->PushAnswer(2);
    reset->click();
    EXPECT_EQ(count(), 2);
    port->PushAnswer(1);
    reset->click();
    EXPECT_EQ(count(), 0);
    // The one remaining row is OTHER, so the reset removed the document counters and did not empty
    // the table. The check also relies on the table holding no other counters beforehand.
    EXPECT_EQ(uib::UIBQueryValueDB(u"select count(*) from db_generators"_s, {}, Other()).toInt(), 1);
    // Two records prove that the declined click asked as well.
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 2);
    EXPECT_EQ(port->Records(UiRecord::Confirm)[0].Text, u"Переинициализировать счетчики номеров?"_s);
    bool done = false;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        done = done || r.Text == u"Операция завершена"_s;
    EXPECT_TRUE(done);
}

// The mail button of the channels page opens the mail settings dialog over the local settings.
TEST_F(shell_ParamsPages, MailButtonEditsTheLocalMailSettings)
{
    // Stands in for the mail dialog: it records the values it is given and answers like a user who
    // changes the server and port and accepts.
    struct Port : IMailParamsDialogPort
    {
        QList<TMailParamsValues> shown;
        bool Execute(TMailParamsValues &v) override
        {
            // The copy is taken before the changes below, so it holds what the page passed in.
            shown << v;
            v.SMTPServer = u"smtp.apteka.local"_s;
            v.SMTPPort = 587;
            return true;
        }
    };
    GetAppIniFile()->WriteString(u"internet"_s, u"MyMailAddress"_s, u"zakaz@apteka.local"_s);
    auto dialog = std::make_shared<Port>();
    // The port is shared by the whole program, so the previous one is kept and put back right
    // after the click. That happens before the ASSERT, which would leave the test on failure with
    // the stub still installed.
    auto previous = SetMailParamsDialogPort(dialog);
    TParamsFrameBase *p = open(u"Автоматизация: Каналы связи"_s);
    control<QPushButton>(p, u"MailEditBtn"_s)->click();
    SetMailParamsDialogPort(previous);
    ASSERT_EQ(dialog->shown.size(), 1);
    EXPECT_EQ(dialog->shown[0].Flags, int(cmpAll));
    EXPECT_EQ(dialog->shown[0].MyMailAddress, u"zakaz@apteka.local"_s);
    // No page save comes before these reads: accepting the dialog is enough to put the new values
    // into the local settings.
    EXPECT_EQ(GetAppIniFile()->ReadString(u"internet"_s, u"smtpserver"_s, QString()), u"smtp.apteka.local"_s);
    EXPECT_EQ(GetAppIniFile()->ReadInteger(u"internet"_s, u"SMTPPORT"_s, 0), 587);
}

TEST_F(shell_ParamsPages, ScannerPageSavesReopensAndTests)
{
    // The display of characters below 32.
    const struct
    {
        // Mode 0 leaves the character as it is, mode 1 writes its code in hexadecimal and mode 2
        // in decimal. A carriage return is code 13, hence <0D> and <13>.
        int mode;
        const char *shown;
    } cases[] = {{0, "12\r"}, {1, "12<0D>"}, {2, "12<13>"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(TScanerTestForm::DisplayText(u"12\r"_s, c.mode), QString::fromUtf8(c.shown));
    }

    // Without a scanner kind the scanner stays off: a warning, no window.
    TParamsFrameBase *p = open(u"Автоматизация: Штрихкоды: Оборудование"_s);
    control<QComboBox>(p, u"CheckBarcodeScanerType"_s)->setCurrentIndex(0);
    port->PushAnswer(1);
    control<QPushButton>(p, u"BtnScanerTest"_s)->click();
    EXPECT_FALSE(DM()->Devices().BarCodeScaner()->Active());
    bool warned = false;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        warned = warned || r.Text == u"Сканер неактивен, тестирование невозможно"_s;
    EXPECT_TRUE(warned);

    // A keyboard scanner: saving reopens it; a scan while the test window is open reaches only it.
    control<QComboBox>(p, u"CheckBarcodeScanerType"_s)->setCurrentIndex(1);
    // Plays the part of an open document that listens for scans; the counter shows whether a scan
    // got through to it.
    ScannerReceiver document;
    int reached = 0;
    QObject::connect(&document, &ScannerReceiver::scanned, [&](QString &) { ++reached; });
    QString codes;
    // The handler is registered before the click, because the click does not return until the test
    // window is closed.
    OnModal<TScanerTestForm>([&](TScanerTestForm *w) {
        w->EditNonPrintable->setCurrentIndex(2);
        EXPECT_TRUE(DM()->Devices().BarCodeScaner()->NeedSendRawData());
        // The first argument is the raw input with its terminator, the second the code taken from
        // it. The window shows the code in MemoCODE and the raw text in Memo, where decimal mode
        // turns the carriage return into <13>.
        EXPECT_TRUE(DM()->Devices().BarCodeScaner()->Receive(u"4600\r"_s, u"4600"_s));
        // The texts are copied out now, since the window is not available to the checks after the
        // click.
        codes = w->MemoCODE->toPlainText() + u"|"_s + w->Memo->toPlainText();
        w->reject();
    });
    port->PushAnswer(1);
    control<QPushButton>(p, u"BtnScanerTest"_s)->click();
    EXPECT_TRUE(DM()->Devices().BarCodeScaner()->Active());
    // Raw data is wanted only while the test window is open, so the flag must be off again once it
    // has closed.
    EXPECT_FALSE(DM()->Devices().BarCodeScaner()->NeedSendRawData());
    EXPECT_EQ(codes, u"4600|4600<13>"_s);
    EXPECT_EQ(reached, 0);
    // The chosen display mode is remembered in the local settings, even though the window was
    // closed with reject.
    EXPECT_EQ(GetAppIniFile()->ReadInteger(u"scanertest"_s, u"editnonprintable"_s, 0), 2);
    // After the window the scans reach the document again.
    DM()->Devices().BarCodeScaner()->Receive(u"1"_s, u"1"_s);
    EXPECT_EQ(reached, 1);
}

TEST_F(shell_ParamsPages, WatchedFoldersStoreTheActionKind)
{
    // Any file from an earlier run is removed, so that the single record expected below is the one
    // entered here.
    QFile::remove(TDeviceService::AutoScanDirFileName());
    auto *page = dynamic_cast<TParamsFrameAUTOScanDir *>(open(u"Автоматизация: Сканирование каталогов"_s));
    ASSERT_NE(page, nullptr);
    MemDataSet *t = page->CDSAutoScanDir();
    t->Append();
    t->FieldByName(u"DirName"_s)->SetAsString(u"/srv/входящие"_s);
    t->FieldByName(u"AliasName"_s)->SetAsString(u"Вход"_s);
    t->Post();
    auto *kind = control<QComboBox>(page, u"EditDirCommand"_s);
    kind->setCurrentIndex(4);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is emitted by hand to make the page take over the new kind.
    emit kind->activated(4);
    EXPECT_EQ(t->FieldByName(u"DirCommand"_s)->DisplayText(), u"Печатная форма"_s);
    saveAndClose();
    // A separate data set loads the file, so the checks see the saved contents. The kind is stored
    // as the number 4, while the page displays its caption.
    MemDataSet back;
    back.LoadFromFile(TDeviceService::AutoScanDirFileName());
    back.Open();
    ASSERT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName(u"DirCommand"_s)->AsInteger(), 4);
    EXPECT_EQ(back.FieldByName(u"DirName"_s)->AsString(), u"/srv/входящие"_s);

    // A file that cannot be written: the alert, and the dialog's save goes on.
    const QString file = TDeviceService::AutoScanDirFileName();
    QFile::remove(file);
    // The page is opened while the path is still free and the folder is created afterwards, so the
    // obstacle is met by the save and not by the loading of the page.
    open(u"Автоматизация: Сканирование каталогов"_s);
    QDir().mkpath(file); // a folder in the file's place
    // A change on a second page of the same dialog gives the save something else to store, which
    // the last check looks for.
    open(u"Общие"_s)->findChild<QLineEdit *>(u"EditSharedDir"_s)->setText(u"/srv/после"_s);
    port->PushAnswer(1);
    EXPECT_TRUE(ParamProgForm()->DoSave());
    // Cleared before the checks, so the folder does not stay in the file's place for later tests.
    QDir(file).removeRecursively();
    bool alerted = false;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        alerted = alerted || r.Text.startsWith(u"Ошибка при просмотре настроек параметров сканирования каталогов: \r"_s);
    EXPECT_TRUE(alerted);
    EXPECT_EQ(TAppIniFile(TAppIniFile::ProgramIniFileName()).ReadString(u"common"_s, u"shareddir"_s, {}), u"/srv/после"_s);
}

// For a person to look at: the dialog with the marking page and realistic values, written to
// params_marking.png in the picture folder
// (vex::test::PictureDir).
TEST_F(shell_ParamsPages, MarkingPageScreenshot)
{
    TMyDBIniFile *dbi = DM()->Ini();
    dbi->SetFilterNNMed(u"01%;02%;1:123"_s);
    dbi->SetMDLPFilterStorageID(u"00000000104494"_s);
    dbi->SetMDLPAutoParse601Days(3);
    dbi->SetMDLPNoDivideExcl(u"4601234;4605678"_s);
    GetAppIniFile()->SetMDLPTicketTimeout(45);
    GetAppIniFile()->SetMDLPTimeout(90);
    open(u"Автоматизация: Маркировка"_s);
    Tp2ParamProgForm *f = ParamProgForm();
    f->resize(1000, 640);
    f->show();
    // Lets the pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QDir(vex::test::PictureDir()).filePath(u"params_marking.png"_s)));
}
