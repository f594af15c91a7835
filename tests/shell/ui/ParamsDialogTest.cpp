// The settings dialog "Установки" over a real test database: the page registry and tree, the
// save rules (confirmation, checks before writing, only opened pages, restart request), the
// splitter, the action that opens it, and every page of the shell through the round trip.
#include "MainWindowFixture.h"

#include "ColorBox.h"
#include "EmptyFrameUnit.h"
#include "Exceptions.h"
#include "ParamsFramesShell.h"
#include "ParamsRefEditsUnit.h"
#include "ParamsRoundTrip.h"
#include "ParamsTablePaths.h"
#include "p2ParamProgUnit.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// A page standing in for the pages of other subsystems; Refuse makes Check raise.
class TStandInPage : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TStandInPage(QWidget *owner) : TParamsFrameBase(owner) { setObjectName(u"StandInPage"_s); }
    // Both values are static, so they are shared by the instances the registry makes and outlive a
    // test; SetUp resets them.
    static inline bool Refuse = false;
    static inline int Saved = 0;
    void Check() override
    {
        if (Refuse)
            throw Exception(u"Значение не принято"_s);
    }
    // Only counts the calls, so a count of zero after a refused save shows that the page's Save
    // was not reached.
    void Save() override { ++Saved; }
};

// A colour page of the kind later subsystems add: one colour bound to a local colour key.
class TColorStandInPage : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TColorStandInPage(QWidget *owner) : TParamsFrameBase(owner)
    {
        // The last argument is the colour that the entry "По умолчанию" stands for; the "default"
        // case of the colour test expects exactly this number in the settings.
        BindColor(AddColor(u"EditColorSelected"_s, u"Выделенные строки"_s), PARAMS_APP(ColorSelected), 0x00123456u);
    }
};

// A file that cannot be opened reads as empty, so a before-and-after comparison also works for a
// file that does not exist yet.
QByteArray fileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Fixture that signs in as admin and fills the page registry afresh for each test. Tests reach the
// dialog through ParamProgForm(), so at most one dialog made by open() is alive at a time.
class shell_Params : public shell_MainWindow
{
protected:
    // Number of times the program was asked to quit; the hook set in SetUp counts instead of
    // ending the test process.
    int quits = 0;
    TParamsQuitHook previousQuit;

    void SetUp() override
    {
        shell_MainWindow::SetUp();
        connectAs(u"admin"_s, u"Zx9-secret"_s);
        // A splitter width left by an earlier dialog would change the layout a test starts from,
        // so the dialog's section is removed and the removal flushed.
        ini()->EraseSection(u"Tp2ParamProgForm"_s);
        ini()->UpdateFile();
        // The registry outlives a test and raises on a row that is already taken, so it has to be
        // emptied before the shell's pages are registered again.
        ClearParamsFrames();
        RegisterShellParamsFrames();
        RegisterParamsRefEdits();
        // The hook captures this fixture, so TearDown must put the previous one back before the
        // fixture is gone.
        previousQuit = SetParamsQuitHook([this] { ++quits; });
        TStandInPage::Refuse = false;
        TStandInPage::Saved = 0;
    }
    void TearDown() override
    {
        // The dialog goes first, while the hook, the registry and the base fixture's services are
        // still in place. Deleting null is harmless when the test has closed it already.
        delete ParamProgForm();
        SetParamsQuitHook(previousQuit);
        ClearParamsFrames();
        // The restart test switches the settings location; both switches are turned off so that
        // the next test starts from the same place.
        SetDataLocationInAppData(false);
        SetDataLocationInRegistry(false);
        shell_MainWindow::TearDown();
    }

    // The dialog (made when there is none) with the page of the path in front.
    TParamsFrameBase *open(const QString &path)
    {
        // A new form becomes the one ParamProgForm() returns, so nobody keeps the pointer here.
        // Repeated calls reuse the open dialog, which lets a test open several pages and save them
        // together.
        Tp2ParamProgForm *f = ParamProgForm() ? ParamProgForm() : new Tp2ParamProgForm;
        EXPECT_TRUE(f->SelectPath(path)) << path.toStdString();
        // Gives null when the page in front is not a TParamsFrameBase; tests that need a concrete
        // page class cast once more and assert.
        return dynamic_cast<TParamsFrameBase *>(f->CurrentPage());
    }
    // "Сохранить" confirmed, then the dialog closed.
    void saveAndClose()
    {
        // The answer must be queued before DoSave, which takes it while it runs: 1 confirms, 2
        // declines.
        port->PushAnswer(1);
        EXPECT_TRUE(ParamProgForm()->DoSave());
        delete ParamProgForm();
        // Flushed so that the tests can read the result through a new settings object instead of
        // the one the dialog wrote to.
        DM()->Ini()->UpdateFile();
    }
    // Counts the whole table, so a difference between two calls also reveals keys a test did not
    // think of.
    int iniRows() { return uib::UIBQueryValueDB(u"select count(*) from ini"_s, {}, Other()).toInt(); }
    // Picks the recorded messages with this header, oldest first. Records pile up during a test,
    // so a count covers everything since the last clearing.
    QList<UiRecord> alerts(const QString &header) const
    {
        QList<UiRecord> out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            if (r.Header == header)
                out << r;
        return out;
    }
};

TEST_F(shell_Params, RegistryKeepsTheTableOrderAndRefusesADuplicateRow)
{
    ClearParamsFrames();
    // Rows are numbered from 1 and the path table from 0, so row 25 takes kPagePaths[24].
    std::vector<int> rows(std::size(params_table::kPagePaths));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i) + 1;
    // Registering in a shuffled order shows that the tree follows the row numbers, not the order
    // of the calls. The fixed seed keeps a failure repeatable.
    std::shuffle(rows.begin(), rows.end(), std::mt19937(20261214));
    for (int row : rows)
        RegisterParamsFrame<TStandInPage>(row, QString::fromUtf8(params_table::kPagePaths[row - 1]));
    try {
        // Row 25 is taken by the loop above; the message must name the refused caption, not the
        // one already there.
        RegisterParamsFrame<TStandInPage>(25, u"Другая"_s);
        ADD_FAILURE() << "a duplicate row was registered";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"Страница настроек уже зарегистрирована: Другая"_s);
    }
    // The refused call must leave no trace: the count is unchanged and index 24, which is row 25,
    // still has its own caption.
    EXPECT_EQ(ParamsFrames().size(), rows.size());
    EXPECT_EQ(ParamsFrames()[24].Caption, u"Автоматизация: Маркировка: Группы"_s);

    Tp2ParamProgForm form;
    EXPECT_EQ(form.TreeListing(), QString::fromUtf8(params_table::kPageTree));
    // The first node's page is shown at once; the four nodes without a page share one empty page.
    ASSERT_EQ(form.Pages().size(), 1);
    EXPECT_EQ(form.LabPageName->text(), u"Общие"_s);
    // The first path comes again at the end, so going back to a node already visited is covered
    // too.
    for (const QString &p : {u"Справочники"_s, u"Отчеты"_s, u"Отчеты: Кросс-отчеты"_s, u"Документы: Расценки"_s,
                             u"Справочники"_s}) {
        SCOPED_TRACE(p.toStdString());
        ASSERT_TRUE(form.SelectPath(p));
        EXPECT_NE(qobject_cast<TEmptyFrame *>(form.CurrentPage()), nullptr);
        EXPECT_EQ(form.LabPageName->text(), p);
    }
    // Two pages after five selections: the one of "Общие" made at the start and the shared empty
    // one. The next selection makes the third.
    EXPECT_EQ(form.Pages().size(), 2);
    ASSERT_TRUE(form.SelectPath(u"Автоматизация: Маркировка: Группы"_s));
    EXPECT_NE(qobject_cast<TStandInPage *>(form.CurrentPage()), nullptr);
    EXPECT_EQ(form.Pages().size(), 3);
}

TEST_F(shell_Params, PagesOfUnregisteredReferenceEditsAreNotShown)
{
    Tp2ParamProgForm form;
    EXPECT_TRUE(form.SelectPath(u"Общие: Организация"_s));
    EXPECT_FALSE(form.SelectPath(u"Автоматизация: Напоминания в контактах для редактируемых договоров"_s));
    // The tree is checked on a form built after the class was removed. SetUp registers the edits
    // again, so the removal does not reach later tests.
    UnregisterParamsRefEditClass(u"tp2RefElementOrgs"_s);
    Tp2ParamProgForm without;
    EXPECT_FALSE(without.SelectPath(u"Общие: Организация"_s));
    EXPECT_FALSE(without.SelectPath(u"Справочники: Товары"_s));
}

TEST_F(shell_Params, CancelWritesNothingAndSaveWritesOnlyOpenedPages)
{
    // Pending writes are flushed before the snapshot; otherwise they could land in the file later
    // and look like something the cancelled dialog wrote.
    ini()->UpdateFile();
    const QString file = TAppIniFile::ProgramIniFileName();
    const QByteArray bytes = fileBytes(file);
    const int rows = iniRows();

    TParamsFrameBase *main = open(u"Общие"_s);
    main->findChild<QLineEdit *>(u"EditSharedDir"_s)->setText(u"/srv/общий"_s);
    main->findChild<QLineEdit *>(u"EditInOutDir"_s)->setText(u"/srv/обмен"_s);
    // Answer 2 declines the confirmation, so DoSave returns false and both stores must equal their
    // snapshots.
    port->PushAnswer(2);
    EXPECT_FALSE(ParamProgForm()->DoSave());
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm)[0].Text, u" Сохранить изменения?"_s);
    EXPECT_EQ(fileBytes(file), bytes);
    EXPECT_EQ(iniRows(), rows);

    // The dialog is still open with the typed values, so confirming now saves what the declined
    // attempt left alone.
    port->PushAnswer(1);
    EXPECT_TRUE(ParamProgForm()->DoSave());
    // A new object reads from disk, so the value cannot come from the memory of the settings
    // object in use.
    TAppIniFile fresh(file);
    EXPECT_EQ(fresh.ReadString(u"common"_s, u"shareddir"_s, {}), u"/srv/общий"_s);
    // The settings file is Windows-1251 text: "общий" is EE E1 F9 E8 E9 there.
    EXPECT_TRUE(fileBytes(file).contains(QByteArray("/srv/\xEE\xE1\xF9\xE8\xE9")));
    // Only the keys of "Общие" reached the database; pages never opened wrote nothing.
    const QString written = uib::UIBQueryValueDB(u"select list(upper(ident), ',') from (select ident from ini "
                                                 "order by ident)"_s,
                                                 {}, Other())
                                .toString();
    // Two new rows though just one database edit was typed in: an opened page writes its untouched
    // values as well, here INOUTPACKAGEPREFIX. The shared directory went to the file and adds no
    // row.
    EXPECT_EQ(iniRows(), rows + 2) << written.toStdString();
    EXPECT_TRUE(written.contains(u"INOUTDIR"_s));
    EXPECT_TRUE(written.contains(u"INOUTPACKAGEPREFIX"_s));
    EXPECT_FALSE(fileBytes(file).contains("reconnectinterval"));
    EXPECT_EQ(quits, 0);
}

TEST_F(shell_Params, ChangedSettingsLocationAsksForARestartOnce)
{
    TParamsFrameBase *main = open(u"Общие"_s);
    // The current value is inverted rather than set to a constant, so the save is sure to see a
    // change.
    main->findChild<QCheckBox *>(u"CheckAppDataFolder"_s)->setChecked(!IsDataLocationInAppData());
    port->PushAnswer(1);
    ParamProgForm()->ActionSaveAndClose->trigger();
    // The action closes the dialog by a deferred delete, which needs an event loop to run.
    // Delivering those events by hand makes ParamProgForm() null here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ParamProgForm(), nullptr);
    EXPECT_TRUE(IsDataLocationInAppData());
    const QList<UiRecord> restart = alerts(u"Внимание!"_s);
    ASSERT_EQ(restart.size(), 1);
    EXPECT_EQ(restart[0].Text, u"После смены некоторых параметров необходимо перезагрузить программу!"_s);
    EXPECT_EQ(quits, 1);

    // The second save changes no location, so both the quit count and the number of recorded
    // alerts stay at 1. ActionSave also leaves the dialog open, unlike ActionSaveAndClose.
    open(u"Общие"_s);
    port->PushAnswer(1);
    ParamProgForm()->ActionSave->trigger();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(alerts(u"Внимание!"_s).size(), 1);
    EXPECT_NE(ParamProgForm(), nullptr);
}

TEST_F(shell_Params, ARefusingCheckWritesNoPage)
{
    RegisterParamsFrame<TStandInPage>(200, u"Проверка"_s);
    const QString file = TAppIniFile::ProgramIniFileName();
    // "Общие" is opened and changed before the refusing page. If pages were checked and written
    // one by one, its directory would already be on disk when the second page refuses.
    TParamsFrameBase *main = open(u"Общие"_s);
    main->findChild<QLineEdit *>(u"EditSharedDir"_s)->setText(u"/srv/не-записано"_s);
    open(u"Проверка"_s);
    TStandInPage::Refuse = true;
    const QByteArray bytes = fileBytes(file);
    const int rows = iniRows();
    port->PushAnswer(1);
    ParamProgForm()->ActionSaveAndClose->trigger();
    EXPECT_NE(ParamProgForm(), nullptr) << "the dialog closed after a refusal";
    EXPECT_EQ(fileBytes(file), bytes);
    EXPECT_EQ(iniRows(), rows);
    EXPECT_EQ(TStandInPage::Saved, 0);
    // The exception does not leave the action: its message becomes the text of one alert, and the
    // dialog stays open for a correction.
    const QList<UiRecord> errors = alerts(u"Ошибка при сохранении параметров"_s);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].Text, u"Значение не принято"_s);

    // The same dialog is saved again without retyping, so the refused attempt must have kept the
    // edits on the pages.
    TStandInPage::Refuse = false;
    port->PushAnswer(1);
    EXPECT_TRUE(ParamProgForm()->DoSave());
    EXPECT_EQ(TStandInPage::Saved, 1);
    EXPECT_EQ(TAppIniFile(file).ReadString(u"common"_s, u"shareddir"_s, {}), u"/srv/не-записано"_s);
}

TEST_F(shell_Params, AThrowingPageFactoryKeepsThePreviousPage)
{
    RegisterParamsFrame(201, u"Сломанная"_s, [](QWidget *) -> QWidget * { throw Exception(u"Нет данных"_s); });
    open(u"Общие"_s);
    QWidget *before = ParamProgForm()->CurrentPage();
    // SelectPath still returns true, because the node exists; the failure shows in the alert and
    // in the page in front staying the same.
    ASSERT_TRUE(ParamProgForm()->SelectPath(u"Сломанная"_s));
    EXPECT_EQ(ParamProgForm()->CurrentPage(), before);
    const QList<UiRecord> errors = alerts(u"Ошибка при открытии параметров"_s);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].Text, u"Нет данных"_s);
}

TEST_F(shell_Params, SplitterWidthIsRestoredWithinItsMinimum)
{
    // A stored 150 is below the minimum and opens at 200, while 240 is used as it is. With 0 the
    // key is left out altogether.
    const struct
    {
        int stored; // 0: none
        int shown;  // 0: the design width 289, or wider where the widest tree entry needs it
    } cases[] = {{0, 0}, {150, 200}, {240, 240}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        ini()->EraseSection(u"Tp2ParamProgForm"_s);
        if (c.stored)
            ini()->WriteInteger(u"Tp2ParamProgForm"_s, u"splitter"_s, c.stored);
        auto *form = new Tp2ParamProgForm;
        form->show();
        // The splitter's sizes are final only after the shown window has been laid out.
        QCoreApplication::processEvents();
        const int shown = form->Splitter->sizes().value(0);
        if (c.shown) {
            EXPECT_EQ(shown, c.shown);
        } else {
            EXPECT_GE(shown, 289);
            // Every entry shows whole in the tree as it opens.
            form->TreeView->expandAll();
            QCoreApplication::processEvents();
            // An entry's right edge is its indented left edge plus the width of its text. The tree
            // is expanded first because entries under a closed node have no rectangle to measure.
            const QFontMetrics fm(form->TreeView->font());
            for (QTreeWidgetItemIterator it(form->TreeView); *it; ++it)
                EXPECT_LE(form->TreeView->visualItemRect(*it).left() + fm.horizontalAdvance((*it)->text(0)),
                          form->TreeView->viewport()->width())
                    << (*it)->text(0).toStdString();
        }
        // The width is written when the form is destroyed, so it is read after the delete. In the
        // 150 case the stored number is replaced by 200.
        delete form;
        EXPECT_EQ(ini()->ReadInteger(u"Tp2ParamProgForm"_s, u"splitter"_s, 0), shown);
    }
}

TEST_F(shell_Params, ActionAdminOpensOneDialogAndIsHiddenBelowLevelOne)
{
    RegisterParamProgForm();
    bool found = false;
    for (const TPolicyRecord &r : PolicyRegistry())
        if (r.name == u"УСТАНОВКИ:PARAMSPROG"_s) {
            found = true;
            EXPECT_EQ(r.MSG, u"Параметры работы программы"_s);
            EXPECT_EQ(r.HINT, u"Доступ к диалогу с настройками параметров работы программы"_s);
            EXPECT_EQ(r.indexvalue, -1000);
            EXPECT_FALSE(r.DefaultValue);
            EXPECT_TRUE(r.checking);
        }
    EXPECT_TRUE(found);
    {
        // The window lives in this block so that it is gone before another user signs in.
        TMainVexlagerForm form;
        ASSERT_TRUE(form.Action(u"ActionAdmin"_s)->isVisible());
        form.Action(u"ActionAdmin"_s)->trigger();
        Tp2ParamProgForm *first = ParamProgForm();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        form.Action(u"ActionAdmin"_s)->trigger();
        EXPECT_EQ(ParamProgForm(), first);
        // Counted over the real windows, because ParamProgForm() alone would not reveal a second
        // dialog beside the first.
        int dialogs = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            dialogs += qobject_cast<Tp2ParamProgForm *>(w) ? 1 : 0;
        EXPECT_EQ(dialogs, 1);
        delete first;
    }
    // The visibility is checked on a window built after the new sign-in, not on the one made for
    // admin.
    UserProgram()->Clear();
    connectAs(u"kassa"_s, u"k1"_s);
    TMainVexlagerForm form;
    EXPECT_FALSE(form.Action(u"ActionAdmin"_s)->isVisible());
    // The handler would otherwise stay registered for the tests that follow.
    UnregisterActionHandler(u"ActionAdmin"_s);
}

TEST_F(shell_Params, GridPopupAddsAndDeletesRows)
{
    TParamsFrameBase *page = open(u"Общие: Переменные"_s);
    auto *grid = page->findChild<TzvDBGrid *>(u"GridAdvancedVarsLocal"_s);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->PopupMenu(), ParamProgForm()->PopupMenuGrids);
    const QStringList items{ParamProgForm()->PopupMenuGrids->actions()[0]->text(),
                            ParamProgForm()->PopupMenuGrids->actions()[1]->text()};
    EXPECT_EQ(items, (QStringList{u"Добавить"_s, u"Удалить"_s}));
    // No mouse opens the menu here, so the grid its entries act on is named by hand.
    ParamProgForm()->SetPopupGrid(grid);
    DataSet *ds = grid->ActiveDataSet();
    const int before = ds->RecordCount();
    ParamProgForm()->PopupMenuGrids->actions()[0]->trigger();
    // The first entry leaves a row being edited; it is named and posted before counting. The
    // second entry then deletes the current row, which is this one.
    ds->FieldByName(u"Name"_s)->SetAsString(u"новая"_s);
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), before + 1);
    ParamProgForm()->PopupMenuGrids->actions()[1]->trigger();
    EXPECT_EQ(ds->RecordCount(), before);
}

TEST_F(shell_Params, ColourBindingStoresNoneDefaultSystemAndCustomColours)
{
    // AskColor is a static hook. The replacement refers to a local variable, so the old one must
    // be restored before the test returns.
    auto previousAsk = ColorBox::AskColor;
    // Colours are stored with blue in the high part and red in the low: red 12, green 9A and blue
    // BC become 0x00BC9A12, and plain red becomes 0x000000FF.
    QColor asked(0x12, 0x9A, 0xBC);
    ColorBox::AskColor = [&](const QColor &, QWidget *) { return asked; };
    const struct
    {
        const char *what;
        std::function<void(ColorBox *)> choose;
        quint32 stored;
    } cases[] = {
        {"none", [](ColorBox *b) { b->setCurrentIndex(b->findText(u"Нет"_s)); }, 0x1FFFFFFFu},
        {"default", [](ColorBox *b) { b->setCurrentIndex(b->findText(u"По умолчанию"_s)); }, 0x00123456u},
        {"system", [](ColorBox *b) { b->setCurrentIndex(b->findText(u"Системный: Кнопка"_s)); }, 0xFF00000Fu},
        {"standard", [](ColorBox *b) { b->setCurrentIndex(b->findText(u"Красный"_s)); }, 0x000000FFu},
        {"custom",
         [](ColorBox *b) {
             const int i = b->findText(u"Другой..."_s);
             // Setting the index from code does not send activated, which Qt keeps for a user's
             // choice. The test sends it itself to make the box ask for a colour.
             b->setCurrentIndex(i);
             emit b->activated(i);
         },
         0x00BC9A12u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TColorStandInPage page(nullptr);
        auto *box = page.findChild<ColorBox *>(u"EditColorSelected"_s);
        ASSERT_NE(box, nullptr);
        c.choose(box);
        page.Save();
        ini()->UpdateFile();
        // The fallback 7 equals none of the expected numbers, so a key that was not written fails
        // the test. Numbers with the high bit set come back negative, hence the cast to int.
        EXPECT_EQ(TAppIniFile(TAppIniFile::ProgramIniFileName()).ReadInteger(u"common"_s, u"ColorSelected"_s, 7),
                  int(c.stored));
        TColorStandInPage again(nullptr);
        EXPECT_EQ(quint32(again.findChild<ColorBox *>(u"EditColorSelected"_s)->Selected()), c.stored);
    }
    // A cancelled colour dialog keeps the colour chosen before.
    asked = QColor();
    TColorStandInPage page(nullptr);
    auto *box = page.findChild<ColorBox *>(u"EditColorSelected"_s);
    const int custom = box->findText(u"Другой..."_s);
    box->setCurrentIndex(custom);
    emit box->activated(custom);
    EXPECT_EQ(quint32(box->Selected()), 0x00BC9A12u);
    ColorBox::AskColor = previousAsk;
}

#include "ParamsDialogTest.moc"
