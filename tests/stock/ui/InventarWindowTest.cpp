// The inventory sheet window and its dialogs offscreen: the main window's menu item, opening
// the remembered sheet, choosing and creating through the dialogs (answered in place), the
// status box, the list dialog's buttons and the script procedure.
#include "../InventoryFixture.h"

#include "ActionCatalogue.h"
#include "DateEdit.h"
#include "EditInventoryParamsUnit.h"
#include "InventarUnit.h"
#include "InventoryInvoices.h"
#include "KnownForms.h"
#include "MyFastScript.h"
#include "RegisterStockWindows.h"
#include "RepoManagerFactory.h"
#include "RightsGate.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "SelectInventoryUnit.h"
#include "ServiceRegistry.h"
#include "ShippedLayoutPrinting.h"
#include "../StockSeed.h"
#include "zvControls.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

// Drives the inventory window and its dialogs offscreen and checks the result in the database, the
// settings file and the messages the port recorded. A case usually prepares a sheet, stores its ID
// in the settings, then builds the form, whose constructor opens the remembered sheet and whose
// destructor writes settings back, so the ID has to be stored before the form exists. Modal
// dialogs pass through the static ExecDialog hook, which answer() replaces with handlers that
// press buttons in place. The dialogs run that way collect in shown, while messages stay in the
// port until a case clears it.
class stock_Window : public InventoryTest
{
protected:
    // The base set-up runs first because the lines after it use the settings file. The main window
    // with its MDI area has to be in place before a form is built, since the tests look for opened
    // windows among the sub-windows of FArea.
    void SetUp() override
    {
        InventoryTest::SetUp();
        // Without this, a sheet ID left by an earlier test would be opened by the next form's
        // constructor, and the cases that expect an empty window would fail.
        GetAppIniFile()->EraseSection(QStringLiteral("TInventarForm"));
        FMain = new QMainWindow;
        FArea = new QMdiArea(FMain);
        FMain->setCentralWidget(FArea);
        FMain->resize(1100, 700);
        FMain->show();
        SetMainForm(FMain);
        // The hook is static, shared by every form in the process, so the original is kept here
        // for TearDown to put back.
        FSavedExec = TInventarForm::ExecDialog();
    }
    // Undoes SetUp before the base fixture goes. The hook is restored first because the installed
    // lambda holds this, which is about to be destroyed.
    void TearDown() override
    {
        TInventarForm::ExecDialog() = FSavedExec;
        // Cleared before the delete, so that nothing finds a destroyed window through the main
        // form pointer.
        SetMainForm(nullptr);
        // FArea is a child of FMain and goes with it, as do the sub-windows still open in it.
        // Forms that tests keep on the stack have already been destroyed by now, and have taken
        // themselves off their Qt parent, so they are not deleted twice.
        delete FMain;
        ClearKnownForms();
        DropPolicyCaches();
        InventoryTest::TearDown();
    }
    // Makes the current user a member of a plain, non-administrator group for which the given
    // policy is switched off. The group is inserted with the fixed id 12 on each call, so the
    // helper is meant for one call per test.
    void deny(const char *key)
    {
        exec(QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (12, 'a', 0, 0)"));
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (:n, 12, 0)"), {QString::fromLatin1(key)});
        UserProgram()->SetUserGroup(12);
        UserProgram()->SetUserLevel(5);
        // Policies are cached, so the cache has to be dropped after the rows are written, or a
        // check could still answer from what was read before.
        DropPolicyCaches();
    }
    // Pumps events until the dialog's list has been read. A timeout is not reported here, so
    // callers check RecordCount() themselves.
    static void waitList(TSelectInventoryForm *d)
    {
        QElapsedTimer t;
        t.start();
        // Runs for at least about 20 ms even when nothing is running yet, which gives a query
        // started from a queued event time to begin, and gives up after 20 s. For example, an idle
        // dialog at 5 ms keeps looping, an idle one at 21 ms ends the wait, and a busy one goes on
        // until it finishes or 20000 ms pass.
        while ((d->IsRunning() || !t.hasExpired(20)) && !t.hasExpired(20000))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Answers the dialogs the window runs: the selection dialog by its handler, the
    // creation dialog by its own; a dialog without a handler is cancelled.
    void answer(std::function<void(TSelectInventoryForm *)> select, std::function<void(TEditInventoryParamsForm *)> create = {})
    {
        // The handlers are copied into the hook, but locals they capture by reference are not, so
        // those locals must outlive every dialog run in the test. A later call to answer()
        // replaces the earlier handlers, while shown keeps growing.
        TInventarForm::ExecDialog() = [this, select, create](QDialog *d) {
            // Recorded on entry, before any handler acts, so shown gives the order of opening and
            // includes dialogs that were cancelled.
            shown << QString::fromLatin1(d->metaObject()->className());
            if (auto *s = qobject_cast<TSelectInventoryForm *>(d); s && select) {
                s->show();
                // The handler may read or move through the list at once, so it is called only
                // after the reading has ended.
                waitList(s);
                select(s);
            } else if (auto *e = qobject_cast<TEditInventoryParamsForm *>(d); e && create) {
                create(e);
            } else {
                d->reject();
            }
            // No event loop is run: a button's accept or reject has already set the result. A
            // handler that closes nothing leaves a new dialog's result at 0, which equals
            // Rejected.
            return d->result();
        };
    }
    // Creates the sheet for storage S through the real code, then sets doc_status straight in the
    // table, so a test can start from any status without questions. The status box index is one
    // higher: doc_status 0 shows as item 1, 1 as item 2, and item 0 means no sheet.
    qint64 newSheet(int status = 0)
    {
        TInventorySheet s(dm.get());
        InventoryParams p;
        p.IDStorage = S;
        const qint64 id = s.Create(p);
        exec(QStringLiteral("update inventories set doc_status = :s where id = :id"), {Variant(status), Variant(id)});
        return id;
    }
    // Returns every hint since the port was last cleared. Cases that compare the whole list
    // therefore call port->Clear() first, while the others only look for one text in it.
    QStringList hintTexts()
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            out << r.Text;
        return out;
    }
    QStringList shown;
    QMainWindow *FMain = nullptr;
    QMdiArea *FArea = nullptr;
    std::function<int(QDialog *)> FSavedExec;
};

// Checks the menu item in two steps: the gate's verdict with hand-made rights, then the window
// that the catalogue row's target class really creates.
TEST_F(stock_Window, TheMenuItemNeedsTheRightAndOpensTheWindow)
{
    RegisterStockWindows();
    const CatalogueRow *row = FindCatalogueAction(QStringLiteral("ActionInventar"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Caption, QStringLiteral("Инвентаризация"));
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds);
        UserRights user;
        user.IsAdmin = [] { return false; };
        user.UserLevel = [] { return 5; };
        // Refuses just the one key under test, so a change in visibility can come from nothing
        // else. With holds false, "OPER:INVENTAR" gives false, while "OPER:INVENTAR:NEW" still
        // gives true.
        user.CheckPolicy = [holds](const QString &key) { return key != QLatin1String("OPER:INVENTAR") || holds; };
        GateInput in;
        in.User = &user;
        // Answers from the real form registry, so this part depends on the RegisterStockWindows()
        // call above.
        in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
        in.IsHandlerRegistered = [](const QString &) { return false; };
        EXPECT_EQ(GateAction(*row, in).Visible, holds);
    }
    // The nine keys, allowed by default and checked.
    QStringList keys;
    for (const TPolicyRecord &p : PolicyRegistry()) {
        if (!p.name.startsWith(QLatin1String("OPER:INVENTAR")))
            continue;
        keys << p.name;
        EXPECT_EQ(p.DefaultValue, 1) << p.name.toStdString();
        EXPECT_EQ(p.checking, 1) << p.name.toStdString();
        EXPECT_EQ(p.indexvalue, 0) << p.name.toStdString();
        if (p.name == QLatin1String("OPER:INVENTAR:EDITMARKS"))
            EXPECT_EQ(p.HINT, QStringLiteral("Доступ к изменению реальных остатков в редакторе марок в инвентарных ведомостях"));
    }
    // The loop checks only the keys it meets; the count is what catches a key that was lost or
    // added.
    EXPECT_EQ(keys.size(), 9);
    QWidget *form = CreateKnownForm(row->TargetClass);
    ASSERT_NE(form, nullptr);
    form->show();
    // The form is looked up through the MDI area rather than by casting the returned pointer,
    // which also proves that it was placed in the main window exactly once.
    ASSERT_EQ(FArea->subWindowList().size(), 1);
    auto *inv = qobject_cast<TInventarForm *>(FArea->subWindowList()[0]->widget());
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->windowTitle(), QStringLiteral("Инвентарная ведомость"));
    EXPECT_EQ(inv->PageControl->currentWidget(), inv->TabGeneral);
    // SetUp erased the remembered ID, so the constructor had nothing to open.
    EXPECT_FALSE(inv->Sheet().IsOpened());
    EXPECT_EQ(inv->ComboStatus->currentIndex(), 0);
    EXPECT_TRUE(inv->ActionOpen->isEnabled());
    EXPECT_EQ(inv->ActionOpen->toolTip(), QStringLiteral("Открыть ранее созданную инвентарную ведомость"));
}

TEST_F(stock_Window, TheRememberedSheetOpensAndIsWrittenBack)
{
    const qint64 id = newSheet(1);
    GetAppIniFile()->WriteInt64(QStringLiteral("TInventarForm"), QStringLiteral("ID"), id);
    {
        // The block matters: leaving it destroys the form, which writes the sheet ID back to the
        // settings that the second form reads.
        TInventarForm f;
        EXPECT_EQ(f.ID(), id);
        EXPECT_EQ(f.Grid->DataSource()->DataSet(), &f.Sheet().Table);
        EXPECT_EQ(f.Sheet().Table.RecordCount(), 2);
        EXPECT_EQ(f.ComboStatus->currentText(), QStringLiteral("Закрыто"));
        EXPECT_EQ(f.ID_Storage(), S);
        bool waited = false;
        for (const UiRecord &w : port->Records(UiRecord::Wait))
            waited = waited || w.Text == QStringLiteral("Открытие инвентарной ведомости");
        EXPECT_TRUE(waited);
    }
    // A sheet removed meanwhile opens nothing, says so, and is forgotten.
    exec(QStringLiteral("delete from inventories where id = :id"), {Variant(id)});
    {
        TInventarForm f;
        EXPECT_EQ(f.ID(), 0);
        EXPECT_FALSE(f.Sheet().IsOpened());
        EXPECT_EQ(f.ComboStatus->currentIndex(), 0);
        EXPECT_TRUE(hintTexts().contains(QStringLiteral("Не найдена инвентарная ведомость с ID = ") + QString::number(id)));
    }
    // The default of -1 tells a stored 0 from a missing key: the ID must have been overwritten,
    // not merely be absent.
    EXPECT_EQ(GetAppIniFile()->ReadInt64(QStringLiteral("TInventarForm"), QStringLiteral("ID"), -1), 0);
}

// Follows creation from the window's button through both dialogs to the stored row, then checks
// that a cancelled creation changes neither the window nor the table.
TEST_F(stock_Window, CreatingThroughTheDialogs)
{
    TInventarForm f;
    bool refusedFirst = false;
    answer([](TSelectInventoryForm *s) { s->BtnNew->click(); },
           [&](TEditInventoryParamsForm *e) {
               EXPECT_EQ(e->EditDateDoc->Date(), dt::EncodeDate(2024, 3, 10));
               e->BtnOk->click();   // no storage yet
               // Captured between the two clicks, because the second one accepts the dialog and
               // would hide that the first was refused.
               refusedFirst = e->result() != QDialog::Accepted;
               e->SetStorage(S);
               // The spaces around the name are deliberate: the stored name is compared without
               // them below.
               e->EditName->setText(QStringLiteral("  Годовая  "));
               e->BtnOk->click();
           });
    f.ActionOpen->trigger();
    EXPECT_TRUE(refusedFirst);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("TSelectInventoryForm"), QStringLiteral("TEditInventoryParamsForm")}));
    EXPECT_TRUE(hintTexts().contains(QStringLiteral("Необходимо указать склад/торговую точку")));
    ASSERT_NE(f.ID(), 0);
    EXPECT_EQ(value(QStringLiteral("select name from inventories where id = :id"), {Variant(f.ID())}).toString(), QStringLiteral("Годовая"));
    EXPECT_EQ(f.Sheet().Table.RecordCount(), 2);
    EXPECT_EQ(f.ComboStatus->currentText(), QStringLiteral("Создание"));
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabData) << "a sheet just made shows its rows";

    // Cancelling the creation dialog leaves the window as it was.
    const qint64 before = f.ID();
    answer([](TSelectInventoryForm *s) { s->BtnNew->click(); }, [](TEditInventoryParamsForm *e) { e->BtnCancel->click(); });
    // An ID of 0 names no sheet, so the call runs the selection dialog, as the button does.
    f.LoadInventory(0);
    EXPECT_EQ(f.ID(), before);
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories")).toInt64(), 1);
}

// The creation handler is supplied although it must not be reached: if the dialog did open, it
// would be cancelled and its class name would appear in shown.
TEST_F(stock_Window, WithoutTheCreationRightNoDialogIsShown)
{
    deny("OPER:INVENTAR:NEW");
    TInventarForm f;
    answer([](TSelectInventoryForm *s) { s->BtnNew->click(); }, [](TEditInventoryParamsForm *e) { e->BtnCancel->click(); });
    f.LoadInventory(0);
    EXPECT_EQ(shown, QStringList{QStringLiteral("TSelectInventoryForm")});
    EXPECT_TRUE(hintTexts().contains(QStringLiteral("Пользователю запрещено создавать новые инвентарные ведомости")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories")).toInt64(), 0);
}

TEST_F(stock_Window, SelectionDialogChoosesDeletesAndFilters)
{
    // Three sheets in a known order: b keeps its creation date, a is moved to 1 March and the one
    // in storage T is dated 1 February. Newest first gives b, a, other, so a single Next() lands
    // on a.
    const qint64 a = newSheet(0), b = newSheet(1);
    exec(QStringLiteral("update inventories set date_doc = '2024-03-01' where id = :id"), {Variant(a)});
    const qint64 other = id(QStringLiteral("insert into inventories (id_storage, date_doc) values (:s, '2024-02-01') returning id"), {Variant(T)});
    // Gives sheet a a mark, so that the later count of zero marks proves the deletion reached the
    // third table too.
    exec(QStringLiteral("insert into inventories_marks (id_inventories_rows, barcode) select first 1 id, 'm' from inventories_rows where id_inventories = :id"),
         {Variant(a)});
    TInventarForm f;

    // "Выбрать" takes the highlighted sheet, also after the user moved.
    answer([&](TSelectInventoryForm *s) {
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Выберите инвентарную ведомость"));
        // A failed ASSERT inside a handler leaves only the lambda. The dialog then counts as
        // rejected and the test goes on with the checks after it.
        ASSERT_EQ(s->List.RecordCount(), 3);
        EXPECT_EQ(s->List.FieldByName(QStringLiteral("ID"))->Value().toInt64(), b) << "newest first";
        s->List.Next();
        s->BtnSelect->click();
    });
    f.LoadInventory(0);
    EXPECT_EQ(f.ID(), a);
    EXPECT_EQ(f.PageControl->currentWidget(), f.TabGeneral) << "a sheet chosen opens as the window was";

    // The storage field narrows the list; "Удалить" removes the highlighted sheet with its rows
    // and marks, asking nothing, and reads the list again.
    int afterDelete = -1;
    answer([&](TSelectInventoryForm *s) {
        EXPECT_EQ(s->List.FieldByName(QStringLiteral("ID"))->Value().toInt64(), a) << "the current sheet located";
        s->SetStorage(T);
        waitList(s);
        ASSERT_EQ(s->List.RecordCount(), 1);
        EXPECT_EQ(s->List.FieldByName(QStringLiteral("ID"))->Value().toInt64(), other);
        s->SetStorage(S);
        waitList(s);
        // Changing the storage read the list again, so the sheet to delete is located anew instead
        // of relying on the old position.
        s->List.Locate(QStringLiteral("ID"), Variant(a));
        s->ActionDelete->trigger();
        waitList(s);
        // Under the filter for S the list held a and b, so one row is left; the sheet in T is not
        // counted.
        afterDelete = s->List.RecordCount();
        s->BtnCancel->click();
    });
    f.LoadInventory(0);
    EXPECT_EQ(afterDelete, 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm).size(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories where id = :id"), {Variant(a)}).toInt64(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories_rows where id_inventories = :id"), {Variant(a)}).toInt64(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories_marks")).toInt64(), 0);
    // The window keeps the ID of a although its row has just been deleted through the dialog,
    // because cancelling loads nothing.
    EXPECT_EQ(f.ID(), a) << "cancelling leaves the window as it was";

    // An empty list: both buttons warn.
    exec(QStringLiteral("delete from inventories"));
    // Drops the hints of the earlier steps, since the list is compared as a whole below.
    port->Clear();
    answer([&](TSelectInventoryForm *s) {
        s->BtnSelect->click();
        s->ActionDelete->trigger();
        EXPECT_FALSE(s->Chosen);
        // Neither button closes the dialog when the list is empty, so the handler ends it itself.
        s->reject();
    });
    f.LoadInventory(0);
    EXPECT_EQ(hintTexts(), (QStringList{QStringLiteral("Список инвентарных ведомостей не открыт или пуст, нет возможности выбирать"),
                                        QStringLiteral("Список инвентарных ведомостей не открыт или пуст, нет возможности удалить")}));
}

// "Создать новую" carries the storage of the list's filter into the creation dialog; without
// a filter the dialog starts with no storage.
TEST_F(stock_Window, CreatingStartsWithTheStorageOfTheFilter)
{
    TInventarForm f;
    // Starts at -1 because 0 is a meaningful answer, no storage. A handler that never ran would
    // leave -1 and fail the check.
    qint64 offered = -1;
    answer([&](TSelectInventoryForm *s) {
               s->SetStorage(T);
               waitList(s);
               s->findChild<QPushButton *>(QStringLiteral("BtnNew"))->click();
           },
           [&](TEditInventoryParamsForm *e) {
               offered = e->Params().IDStorage;
               // Pressed without touching the fields: acceptance shows that the storage carried
               // over is enough for the sheet to be created.
               e->findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
           });
    f.LoadInventory(0);
    EXPECT_EQ(offered, T);
    ASSERT_NE(f.ID(), 0);
    EXPECT_EQ(f.ID_Storage(), T);

    offered = -1;
    answer([&](TSelectInventoryForm *s) { s->findChild<QPushButton *>(QStringLiteral("BtnNew"))->click(); },
           [&](TEditInventoryParamsForm *e) {
               offered = e->Params().IDStorage;
               e->reject();
           });
    f.LoadInventory(0);
    EXPECT_EQ(offered, 0);
}

// The selection dialog at its own size: its two toolbar commands are named apart (the one that
// chooses like the button it repeats), and every title of the list shows whole. With
// VEX_SCREENSHOT_DIR set, the dialog is saved there for a person.
TEST_F(stock_Window, SelectionDialogNamesItsCommandsApartAndShowsItsTitlesWhole)
{
    newSheet(1);
    TInventorySheet sheet(dm.get());
    // Built directly on a sheet object, without the window, so the dialog keeps the size it gives
    // itself. The sheet is declared first and so outlives the dialog that holds its address.
    TSelectInventoryForm dlg(&sheet, 0);
    dlg.show();
    waitList(&dlg);
    ASSERT_EQ(dlg.List.RecordCount(), 1);
    if (const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(dlg.grab().save(QDir(dir).filePath(QStringLiteral("inventory_select.png"))));
    }
    auto *open = dlg.findChild<QAction *>(QStringLiteral("ActionOpen"));
    auto *edit = dlg.findChild<QAction *>(QStringLiteral("ActionEdit"));
    auto *select = dlg.findChild<QPushButton *>(QStringLiteral("BtnSelect"));
    auto *grid = dlg.findChild<TzvDBGrid *>(QStringLiteral("Grid"));
    ASSERT_TRUE(open && edit && select && grid);
    EXPECT_EQ(open->text(), QStringLiteral("Открыть"));
    EXPECT_NE(edit->text(), open->text()) << edit->text().toStdString();
    EXPECT_EQ(edit->text(), select->text()) << edit->text().toStdString();

    QHeaderView *h = grid->horizontalHeader();
    // Widths are measured with the grid's title font; another font would give widths that don't
    // match what is painted.
    const QFontMetrics fm(grid->TitleFont());
    ASSERT_EQ(grid->Columns().Count(), 8);
    // A title can have several levels, so each band of each column is checked. The rectangle
    // passed to BandRect is the column's whole header section in viewport coordinates, which is
    // why the result can be compared with the viewport's width.
    for (int c = 0; c < grid->Columns().Count(); ++c)
        for (int l = 0; l < grid->LevelCount(c); ++l) {
            const QString text = grid->BandText(c, l);
            SCOPED_TRACE(text.toStdString());
            const QRect band = grid->BandRect(c, l, QRect(h->sectionViewportPosition(c), 0, h->sectionSize(c), h->height()));
            EXPECT_GE(band.left(), 0);
            EXPECT_LT(band.right(), h->viewport()->width());
            // A title may wrap at spaces but not inside a word, so the longest word decides. A
            // band 60 pixels wide accepts a word of up to 58, two pixels being kept back.
            for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_LE(fm.horizontalAdvance(word), band.width() - 2) << word.toStdString();
        }
}

// Closing the window writes back the sheet and the sort, and of the other settings only those
// changed in the window: a value set meanwhile in "Установки" survives.
TEST_F(stock_Window, ClosingWritesBackOnlyTheSettingsChangedInTheWindow)
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString sounds = QStringLiteral("Sounds"), form = QStringLiteral("TInventarForm");
    ini.EraseSection(sounds);
    const qint64 sheetId = newSheet(0);
    ini.WriteInt64(form, QStringLiteral("ID"), sheetId);
    // Each setting: the value set meanwhile elsewhere and the value after closing. The window
    // changes the sort and the import menu's default item; the sort goes back in any case.
    struct Setting { QString section; const char *key; int meanwhile, after; };
    // In the import row the outside value 1 must give way to 2, because the window's own action
    // changes that setting. In the export row the outside 1 must stay, because the window leaves
    // it alone. ORDER goes from 5 to 2, the index chosen in the box.
    const Setting settings[] = {
        {sounds, "InventarIndex", 2, 2},       {sounds, "InventarSpeakerHz", 1500, 1500},
        {sounds, "InventarSpeakerMs", 100, 100}, {sounds, "InventarWindowsN", 3, 3},
        {form, "DefaultPMExportIndex", 1, 1},  {form, "DefaultPMImportIndex", 1, 2},
        {form, "ORDER", 5, 2},
    };
    {
        // The order inside this block is the test: the form loads its settings, the file is then
        // changed behind its back, the window changes two settings of its own, and the destructor
        // writes at the closing brace.
        TInventarForm f;
        ASSERT_EQ(f.ID(), sheetId);
        for (const Setting &m : settings)
            ini.WriteInteger(m.section, QLatin1String(m.key), m.meanwhile);
        // With no handlers, any dialog the import command may run is cancelled at once instead of
        // waiting for a person.
        answer({});
        f.ComboOrder->setCurrentIndex(2);
        f.findChild<QAction *>(QStringLiteral("ActionIMportBarcodes"))->trigger();
    }
    for (const Setting &m : settings)
        EXPECT_EQ(ini.ReadInteger(m.section, QLatin1String(m.key), -1), m.after) << m.key;
    EXPECT_EQ(ini.ReadInt64(form, QStringLiteral("ID"), -1), sheetId);
}

// The right is removed before the dialog is built, and the button's state is checked without
// showing the dialog.
TEST_F(stock_Window, DeletingNeedsItsRight)
{
    deny("OPER:INVENTAR:DELETE");
    TInventorySheet sheet(dm.get());
    TSelectInventoryForm dlg(&sheet, 0);
    EXPECT_FALSE(dlg.ActionDelete->isEnabled());
}

// Walks one sheet through a declined closing, an accepted closing and a reopening, and checks the
// box, the table and CheckStatus() along the way.
TEST_F(stock_Window, StatusBoxFollowsTheRules)
{
    const qint64 id = newSheet(0);
    GetAppIniFile()->WriteInt64(QStringLiteral("TInventarForm"), QStringLiteral("ID"), id);
    TInventarForm f;
    // Answers are queued beforehand because the question is asked inside StatusBoxChosen(). A
    // refusal must put the box back to the status the sheet still has.
    port->PushAnswer(mrConfirmNo);
    f.StatusBoxChosen(2);
    EXPECT_EQ(f.ComboStatus->currentText(), QStringLiteral("Создание"));
    port->PushAnswer(mrConfirmOk);
    f.StatusBoxChosen(2);
    EXPECT_EQ(f.ComboStatus->currentText(), QStringLiteral("Закрыто"));
    EXPECT_EQ(value(QStringLiteral("select doc_status from inventories where id = :id"), {Variant(id)}).toInt64(), 1);
    // A closed sheet fails the check and a reopened one passes it again, so the result follows the
    // status, not whether a sheet is open.
    EXPECT_FALSE(f.CheckStatus(false));
    f.StatusBoxChosen(3);
    EXPECT_EQ(f.ComboStatus->currentText(), QStringLiteral("Редактирование ранее сохраненной"));
    EXPECT_TRUE(f.CheckStatus(false));
}

TEST_F(stock_Window, ScriptOpensASheet)
{
    // The module list is a process-wide singleton: it is emptied before registering, so that
    // earlier tests leave nothing in it, and emptied again at the end for those that follow.
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    RegisterStockWindows();
    const qint64 id = newSheet(2);
    {
        TMyFastScript host;
        host.SetText(QStringLiteral("begin OpenInventory(%1); end.").arg(id));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
    }
    // The script has no handle on the window it opens, so the form is found through the MDI area.
    // It outlives the script host, whose block has already ended.
    ASSERT_EQ(FArea->subWindowList().size(), 1);
    auto *f = qobject_cast<TInventarForm *>(FArea->subWindowList()[0]->widget());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ID(), id);
    EXPECT_EQ(f->ComboStatus->currentText(), QStringLiteral("Редактирование ранее сохраненной"));
    EXPECT_FALSE(f->isMinimized());

    // Without arguments it runs the selection.
    answer([](TSelectInventoryForm *s) { s->BtnCancel->click(); });
    {
        TMyFastScript host;
        host.SetText(QStringLiteral("begin OpenInventory; end."));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
    }
    EXPECT_EQ(shown, QStringList{QStringLiteral("TSelectInventoryForm")});
    ScriptModuleList::instance().ResetForTests();
}

// A sheet of a pharmacy storage of a few hundred lots, some counted, on the data page: the
// picture is saved for a person to look at.
TEST_F(stock_Window, ScreenshotOfAPharmacySheet)
{
    const qint64 pharmacy = id(QStringLiteral("insert into orgs (name, code, is_storage) values ('Аптека №5 (Центральная)', 'A5', 1) returning id"));
    MakePharmacyStock(db(), pharmacy, 6, 50, 60);
    TInventorySheet sheet(dm.get());
    InventoryParams p;
    p.IDStorage = pharmacy;
    p.Name = QStringLiteral("Годовая инвентаризация 2024");
    const qint64 sheetId = sheet.Create(p);
    // Counts every fourth row, some of them short by one or two packs. Row id 8 with balance 10
    // takes off 8 mod 3 = 2 and gets 8; row id 4 with balance 1 is not above 4 mod 3 = 1, so it
    // keeps 1. The comparison keeps the subtraction from reaching zero or below.
    exec(QStringLiteral("update inventories_rows set balance_real = iif(balance > mod(id, 3), balance - mod(id, 3), balance), balance_real_dnmr = balance_dnmr "
                        "where id_inventories = :id and mod(id, 4) = 0"), {Variant(sheetId)});
    GetAppIniFile()->WriteInt64(QStringLiteral("TInventarForm"), QStringLiteral("ID"), sheetId);
    TInventarForm f;
    f.PageControl->setCurrentWidget(f.TabData);
    f.show();
    // Once placed in the MDI area the form has a parent, and it is that outer window that must be
    // resized and grabbed to get the frame as well. Without a parent the form itself is used.
    QWidget *window = f.parentWidget() ? f.parentWidget() : static_cast<QWidget *>(&f);
    window->resize(1280, 620);
    QApplication::processEvents();
    const qint64 lots = value(QStringLiteral("select count(*) from inventories_rows where id_inventories = :id"), {Variant(sheetId)}).toInt64();
    EXPECT_GT(lots, 250);
    EXPECT_EQ(f.Sheet().Table.RecordCount(), lots);
    EXPECT_EQ(f.Sheet().Table.FieldByName(QStringLiteral("PRICE_OUT"))->DisplayText(), QStringLiteral("65,00"));
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir::temp().filePath(QStringLiteral("stock_inventar_sheet.png"))));
}

// "Оформить накладные" on a counted sheet: the two invoices are made and named, the status
// line says so, and a second press is refused with them named; with the outgoing reason not
// set, the refusal says where it is set. The status box without a sheet says why it stays
// empty. With VEX_SCREENSHOT_DIR set, the applied sheet is saved there for a person.
TEST_F(stock_Window, InvoicesFromTheCountedSheet)
{
    const qint64 sheetId = newSheet(0);
    // The two lots are counted off their book balances in opposite directions, so applying the
    // sheet needs both an outgoing and an incoming invoice.
    exec(QStringLiteral("update inventories_rows set balance_real = 1, balance_real_dnmr = 1 where id_inventories = :s and id_in_invoices_rows = :l"),
         {Variant(sheetId), Variant(L1)});
    exec(QStringLiteral("update inventories_rows set balance_real = 4, balance_real_dnmr = 1 where id_inventories = :s and id_in_invoices_rows = :l"),
         {Variant(sheetId), Variant(L3)});
    const qint64 shortage = id(QStringLiteral("insert into doc_reasons (name, is_out, invoice_type) values ('Недостача по инвентаризации', 1, 0) returning id"));
    const qint64 surplus = id(QStringLiteral("insert into doc_reasons (name, is_in, invoice_type) values ('Излишки по инвентаризации', 1, 0) returning id"));
    // Only the reason for incoming invoices is set here. The outgoing one is held back until its
    // refusal has been seen.
    dm->Ini()->SetInventarPROsnov(QString::number(surplus));
    {
        // Has to come before the sheet ID is written to the settings; otherwise this form would
        // open the sheet and the case without one could not be tested.
        TInventarForm empty;
        ASSERT_EQ(empty.ID(), 0);
        port->Clear();
        empty.StatusBoxChosen(1);
        EXPECT_EQ(empty.ComboStatus->currentIndex(), 0);
        EXPECT_EQ(hintTexts(), QStringList{QStringLiteral("Инвентаризация не открыта: нажмите «Открыть» и выберите или создайте ведомость")});
        EXPECT_EQ(empty.ActionOpen->text(), QStringLiteral("Открыть")) << "the warning names the window's button";
    }

    GetAppIniFile()->WriteInt64(QStringLiteral("TInventarForm"), QStringLiteral("ID"), sheetId);
    TInventarForm f;
    f.PageControl->setCurrentWidget(f.TabData);
    f.show();
    ASSERT_EQ(f.ID(), sheetId);
    QAction *apply = f.findChild<QAction *>(QStringLiteral("SpButtonDoNaklad"));
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply->isEnabled());
    // The button reads as the refusals name it.
    EXPECT_EQ(apply->iconText(), QStringLiteral("Оформить накладные"));

    // Still being counted: refused with its status named.
    port->Clear();
    apply->trigger();
    EXPECT_EQ(hintTexts(), QStringList{QStringLiteral("Ведомость в состоянии «Создание»: пересчет не закончен. Закончите его, "
                                                      "выберите статус «Закрыто» и нажмите «Оформить накладные» снова")});
    port->PushAnswer(1);   // "Перевести инвентарную ведомость в статус закрытой?"
    f.StatusBoxChosen(2);
    ASSERT_EQ(value(QStringLiteral("select doc_status from inventories where id = :s"), {Variant(sheetId)}).toInt64(), 1);

    port->Clear();
    apply->trigger();
    // The refusal must leave nothing half done: although the incoming reason is known, the
    // outgoing invoices are still just those the fixture made.
    EXPECT_EQ(value(QStringLiteral("select count(*) from out_invoices")).toInt64(), 2) << "the fixture's two sales only";
    ASSERT_EQ(hintTexts().size(), 1);
    EXPECT_TRUE(hintTexts().first().startsWith(QStringLiteral("Не указано основание для расходных накладных по результатам "
                                                             "инвентаризации: укажите его в Установки → Документы → Инвентаризация")))
        << hintTexts().first().toStdString();

    dm->Ini()->SetInventarrsOsnov(QString::number(shortage));
    port->Clear();
    port->PushAnswer(1);   // "Оформить" under what will be written off and taken in
    apply->trigger();
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_TRUE(port->Records(UiRecord::Confirm).first().Text.startsWith(QStringLiteral("Будут оформлены:")));
    // The outgoing and incoming invoices are linked by separate rows, each with its own column
    // filled, so each query skips the row where that column is null. The final count of 2 relies
    // on the same layout.
    const qint64 out = value(QStringLiteral("select id_out_invoices from inventories_invoices where id_inventories = :s and id_out_invoices is not null"),
                             {Variant(sheetId)}).toInt64();
    const qint64 in = value(QStringLiteral("select id_in_invoices from inventories_invoices where id_inventories = :s and id_in_invoices is not null"),
                            {Variant(sheetId)}).toInt64();
    ASSERT_NE(out, 0) << hintTexts().join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(in, 0);
    // The text is taken once and expected in both the success message and the later refusal, so
    // the two must name the same invoices in the same words.
    const QString named = TInventoryInvoices::AppliedInvoices(dm.get(), sheetId);
    EXPECT_EQ(hintTexts(), QStringList{QStringLiteral("Оформлены накладные: ") + named});
    EXPECT_TRUE(named.contains(QStringLiteral("расходная накладная № ")) && named.contains(QStringLiteral("приходная накладная № ")))
        << named.toStdString();
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QWidget *window = f.parentWidget() ? f.parentWidget() : static_cast<QWidget *>(&f);
        window->resize(1280, 620);
        QApplication::processEvents();
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("inventory_applied.png"))));
    }

    port->Clear();
    // The count below stays at 2, which shows that the repeated press adds no further links.
    apply->trigger();
    EXPECT_EQ(hintTexts(), QStringList{QStringLiteral("Накладные по этой ведомости уже оформлены: ") + named});
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories_invoices")).toInt64(), 2);
}

// "Печать" of an open sheet prints through the layout the program ships: the sheet's name, date
// and storage, and per lot the goods, series, book balance and counted balance.
TEST_F(stock_Window, PrintFindsTheShippedLayout)
{
    TInventorySheet sheet(dm.get());
    InventoryParams p;
    p.IDStorage = S;
    p.Name = QStringLiteral("Плановая инвентаризация");
    const qint64 sheetId = sheet.Create(p);
    exec(QStringLiteral("update inventories_rows set balance_real = 17, balance_real_dnmr = 1 "
                        "where id_inventories = :id and id_in_invoices_rows = :l"), {Variant(sheetId), Variant(L1)});
    GetAppIniFile()->WriteInt64(QStringLiteral("TInventarForm"), QStringLiteral("ID"), sheetId);
    // A guard object, so that the factory is unregistered even when an ASSERT leaves the test
    // early. Being declared before the printing helper and the form, it is destroyed after both.
    struct Factory
    {
        Factory() { RegisterRepoManagerFactory(); }
        ~Factory() { ServiceRegistry::instance().Unregister<IRepoManagerFactory>(); }
    } factory;
    // Set up before the form is built and the print command triggered, since the helper collects
    // what that command offers, hands over and prints.
    ShippedLayoutPrinting printing({QStringLiteral("Инвентарная ведомость[Основной]")});
    ASSERT_TRUE(printing.Ready);
    TInventarForm f;
    ASSERT_TRUE(f.Sheet().IsOpened());
    f.ActionPrint->trigger();
    EXPECT_EQ(printing.Group, QStringLiteral("Инвентарная ведомость"));
    EXPECT_EQ(printing.Offered, QStringList{QStringLiteral("Основной")});
    EXPECT_EQ(printing.HandOverFaults.join(u", ").toStdString(), "") << "prints only what the window hands over";
    const QString text = printing.Text();
    // The header texts are looked for anywhere in the output, while the lot lines below are
    // matched by their endings, which leaves whatever precedes the goods name open.
    for (const QString &s : {QStringLiteral("Инвентарная ведомость Плановая инвентаризация от 10.03.2024"),
                             QStringLiteral("Склад: Аптека №1"), QStringLiteral("Остаток по учету"), QStringLiteral("Остаток по факту")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << " in: " << text.toStdString();
    // A lot's line: goods, series, then the book balance and the counted one (none when not counted).
    EXPECT_TRUE(printing.Line(QStringLiteral("A101")).endsWith(QStringLiteral("Анальгин таб. 500мг №10 A101 31.01.26 100,50 2 17")))
        << printing.Line(QStringLiteral("A101")).toStdString();
    // This lot was not counted, so its line stops after the book balance 3 (1/2). The A101 line
    // has one value more: book balance 2, then the 17 written above.
    EXPECT_TRUE(printing.Line(QStringLiteral("A103")).endsWith(QStringLiteral("Анальгин таб. 500мг №10 A103 31.01.26 100,50 3 (1/2)")))
        << printing.Line(QStringLiteral("A103")).toStdString();
}
