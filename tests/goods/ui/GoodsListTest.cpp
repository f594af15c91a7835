// The goods list offscreen on a real database: balance filters and storages, the hand-over to
// the document window in front, opening from documents and refreshing shown balances, attribute
// edits in place, pictures, and the window in the main window's MDI area.
#include "../GoodsFixture.h"
#include "StockService.h"

#include "ActiveProcessUnit.h"
#include "AppIniFile.h"
#include "GetValForm.h"
#include "CompHelpersUi.h"
#include "FormatSettings.h"
#include "GoodsHooks.h"
#include "KnownForms.h"
#include "Pictures.h"
#include "PrivateProgramFolder.h"
#include "RegisterGoods.h"
#include "p2RefGoodsUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "OverflowMenu.h"
#include "TestDirs.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSplitter>
#include <QToolButton>

namespace {

// A document window that takes goods.
class TakerWindow : public QWidget, public IInterfaceRefGoodsDestination
{
public:
    explicit TakerWindow(const QString &name) { setObjectName(name); }
    // Ids in the order they were handed over. Tests compare the whole list, so a second, unwanted
    // hand-over shows up as well as a missing one.
    QList<qint64> Got;
    // The answer given to IsOpened. A test sets it to false to play a window that is on screen but
    // whose document cannot take goods.
    bool Opened = true;
    bool Fails = false;
    int Shown = 0;
    bool IsOpened() override { return Opened; }
    void ShowForm() override { ++Shown; }
    // The throw comes before the id is recorded, so a refused hand-over leaves Got as it was. The
    // exception text is what the test later looks for in the alert.
    qint64 AddFromRefGoods(qint64 ID) override
    {
        if (Fails)
            throw Exception(QStringLiteral("Документ закрыт для изменений"));
        Got << ID;
        return ID;
    }
};

} // namespace

// The goods list tests share the goods fixture's database and data module.
class goods_list : public goods
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        goods::SetUp();
        // The tests compare display text, so the number format is fixed here: 12.35 has to come
        // out as "12,35" whatever the machine's locale.
        SetProcessFormatSettings(RussianFormatSettings());
        // With auto fetch off the table need not hold all its rows after opening. Names therefore
        // fetches the rest itself, and the balance refresh test can check that the count of
        // fetched rows stays put.
        GetAppIniFile()->SetAutoFetch(false);
        // Drops the saved settings section that carries the form's name, so that choices left by
        // one test do not decide the filters of the next. Choices saved within a test stay, which
        // ChoicesAreKeptFromOneRunToTheNext relies on.
        GetAppIniFile()->EraseSection(QStringLiteral("tP2RefGoodsForm"));
        RegisterGoodsBooks();
    }
    void TearDown() override
    {
        // The main window is a local of the test body and is already destroyed when TearDown runs,
        // so the registered pointer has to be cleared before anything else can use it.
        SetMainForm(nullptr);
        goods::TearDown();
    }
    // Makes a top-level list owned by the caller. Tests of the MDI area call CreateRefForm
    // themselves instead, because there the subwindow holds the form.
    std::unique_ptr<tP2RefGoodsForm> NewForm()
    {
        std::unique_ptr<tP2RefGoodsForm> f(CreateRefForm<tP2RefGoodsForm>(nullptr));
        // The unique_ptr owns the form. If closing also deleted it, it would be destroyed twice.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->resize(1000, 600);
        f->show();
        return f;
    }
    // Walks the whole table and so leaves the cursor past the last row; a caller that then reads a
    // field has to move to a row first. The names are sorted to keep the comparisons independent
    // of the list's own order.
    static QStringList Names(tP2RefGoodsForm &f)
    {
        QStringList out;
        f.Table->FetchAll();
        for (f.Table->First(); !f.Table->Eof(); f.Table->Next())
            out << f.Table->FieldByName(QStringLiteral("NAME"))->AsString();
        out.sort();
        return out;
    }
    // Reads the current row, and takes the text the grid would show, not the stored value, so
    // formatting and computed strings are tested too.
    static QString Shown(tP2RefGoodsForm &f, const QString &field)
    {
        return f.Table->FieldByName(field)->DisplayText();
    }
    // A failed ASSERT returns from this helper but not from the test that called it, so the test
    // goes on with the cursor wherever it was, and later failures may just follow from this one.
    static void Locate(tP2RefGoodsForm &f, qint64 id) { ASSERT_TRUE(f.Table->LocateID(id)); }
    // The program's main window with its MDI area, shown (TearDown forgets it).
    static QMdiArea *MainWithMdiArea(QMainWindow &main)
    {
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        SetMainForm(&main);
        main.show();
        return area;
    }
    // Receipt of Num/Dnmr and a sale of Out of it, balances set.
    qint64 Stocked(const QString &name, qint64 storage, qint64 num, int dnmr, qint64 out = 0)
    {
        const qint64 g = NewGoods(name);
        const qint64 inv = Receive(storage, g, num, dnmr);
        if (out != 0) {
            // The sale has to name the receipt row it takes from, so that row's id is read back
            // through the invoice just made.
            const qint64 lot = Value(QStringLiteral("select id from in_invoices_rows where id_in_invoices = :i"), {inv}).toInt64();
            OutRow(OutInvoice(storage, Today()), lot, out, 1);
        }
        // Runs after both movements, since the filters and balance columns read the register and
        // not the invoices. EXPECT is used because ASSERT cannot stand in a function that returns
        // a value.
        EXPECT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        return g;
    }
};

// Three goods stand for a positive, a zero and a negative balance, and a fourth has no register
// row at all, so each filter item has a different expected set.
TEST_F(goods_list, BalanceFiltersFollowTheStorageAndTheToggle)
{
    const qint64 s1 = Storage(QStringLiteral("S1"));
    Stocked(QStringLiteral("G1"), s1, 3, 2);
    Stocked(QStringLiteral("G2"), s1, 1, 1, 1);
    Stocked(QStringLiteral("G3"), s1, 1, 1, 2);
    NewGoods(QStringLiteral("G4")); // never received: no register row
    auto f = NewForm();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Справочник товаров"));
    EXPECT_EQ(Names(*f), (QStringList{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"), QStringLiteral("G4")}));

    // Counts openings of the table, to prove that a storage change reopens it once and that a
    // repeated value costs no query.
    int opened = 0;
    QObject::connect(f.get(), &Tp2RefForm::tableOpened, [&] { ++opened; });
    f->SetStorageID(s1);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Справочник товаров(Склад: S1)"));
    EXPECT_EQ(f->Element()->GetParam(QStringLiteral("PAR_ID_STORAGE")).toInt64(), s1);
    EXPECT_EQ(opened, 1);
    f->SetStorageID(s1); // the same storage again: no macro changes, no reopen
    EXPECT_EQ(opened, 1);

    f->BtnFiltOst->click();
    struct Case
    {
        int item;
        QStringList names;
    };
    // G4 appears under gbfAll alone: without a register row it does not count as a zero balance,
    // so gbfZero gives just G2.
    const Case cases[] = {
        {gbfUnsold, {QStringLiteral("G1")}},
        {gbfNegative, {QStringLiteral("G3")}},
        {gbfZero, {QStringLiteral("G2")}},
        {gbfAll, {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"), QStringLiteral("G4")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        f->EditFiltOstat->setCurrentIndex(c.item);
        EXPECT_EQ(Names(*f), c.names);
    }
    f->EditFiltOstat->setCurrentIndex(gbfUnsold);
    // Names left the cursor at the end, so it goes back to the first row, which under this filter
    // is G1, the one item listed. Its three halves read as one whole and one half.
    f->Table->First();
    EXPECT_EQ(Shown(*f, QStringLiteral("BALANCE_STORAGE_STRING")), QStringLiteral("1 (1/2)"));
    bool titled = false;
    // The loop looks the column up by field name, as its position depends on the layout. The
    // comparison is case-sensitive, so the column has to carry the name in lower case.
    for (int i = 0; i < f->Grid->Columns().Count(); ++i)
        if (f->Grid->Columns()[i]->FieldName() == QLatin1String("balance_storage_string"))
            titled = f->Grid->Columns()[i]->Title().Caption == QStringLiteral("Остаток|Склад");
    EXPECT_TRUE(titled);

    // "Остатки = 0" with the toggle down but no storage tests the all-storages register.
    f->SetStorageID(0);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Справочник товаров"));
    f->EditFiltOstat->setCurrentIndex(gbfZero);
    // Without a storage the condition is on alias gr; with one it is on gr1, as the test of kept
    // choices shows. Mixing up the two would filter by the wrong balance.
    EXPECT_EQ(f->Macros().BalanceFilter, QStringLiteral("gr.balance_isnot0=0"));
    EXPECT_EQ(Names(*f), QStringList{QStringLiteral("G2")});

    // F4: from "Остатки < 0" to "Все остатки", from there to "Непроданные остатки".
    f->EditFiltOstat->setCurrentIndex(gbfNegative);
    f->ActionChangeFilterBalances->trigger();
    EXPECT_EQ(f->EditFiltOstat->currentText(), QStringLiteral("Все остатки"));
    f->ActionChangeFilterBalances->trigger();
    EXPECT_EQ(f->EditFiltOstat->currentText(), QStringLiteral("Непроданные остатки"));
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
}

// Both lists live in one test, so the saved settings are not erased between them. The second form
// gets its state from what the first one left behind.
TEST_F(goods_list, ChoicesAreKeptFromOneRunToTheNext)
{
    const qint64 s1 = Storage(QStringLiteral("S1"));
    {
        auto f = NewForm();
        // Checked before the storage is set, since this button is what asks for the storage to be
        // brought back next time.
        f->BtnRestoreStorage->setChecked(true);
        f->SetStorageID(s1);
        f->BtnFiltOst->click();
        f->EditFiltOstat->setCurrentIndex(gbfNegative);
    }
    // The first form was destroyed at the end of the block above, so its choices must have been
    // written by then.
    auto f = NewForm();
    EXPECT_EQ(f->StorageID(), s1);
    EXPECT_TRUE(f->BtnFiltOst->isChecked());
    EXPECT_EQ(f->EditFiltOstat->currentIndex(), int(gbfNegative));
    EXPECT_EQ(f->Macros().BalanceFilter, QStringLiteral("gr1.balance_isnot0=1 and gr1.balance<0"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Справочник товаров(Склад: S1)"));
}

TEST_F(goods_list, SelectHandsTheGoodsToTheWindowInFront)
{
    const qint64 g = NewGoods(QStringLiteral("Аспирин"));
    QMainWindow main;
    QMdiArea *area = MainWithMdiArea(main);
    auto *w2 = new TakerWindow(QStringLiteral("W2"));
    auto *w1 = new TakerWindow(QStringLiteral("W1"));
    auto *w3 = new TakerWindow(QStringLiteral("W3"));
    // The order of adding sets the order of the windows: w1 comes last and is in front, w3 is
    // behind it and w2 at the back. Hiding w3 then checks that a hidden window is passed over when
    // the list looks for the next one.
    area->addSubWindow(w2)->show();
    area->addSubWindow(w3)->show();
    area->addSubWindow(w1)->show();
    w3->parentWidget()->hide();

    tP2RefGoodsForm *f = CreateRefForm<tP2RefGoodsForm>(nullptr);
    f->show();
    ASSERT_TRUE(qobject_cast<QMdiSubWindow *>(f->parentWidget()));
    // Called directly, so that the state of the two actions does not depend on when events get
    // processed.
    f->UpdateDestinationActions();
    EXPECT_TRUE(f->ActionOk->isVisible());
    EXPECT_TRUE(f->ActionReturn->isVisible());
    Locate(*f, g);
    f->ActionOk->trigger();
    EXPECT_EQ(w1->Got, QList<qint64>{g});
    EXPECT_TRUE(w2->Got.isEmpty());
    f->ActionReturn->trigger();
    EXPECT_EQ(w1->Shown, 1);

    // Closing the subwindow takes w1 out of the running and may delete it, so the test does not
    // read w1 after this. The next choice has to reach w2, past the hidden w3.
    w1->parentWidget()->close();
    f->ActionOk->trigger();
    EXPECT_EQ(w2->Got, QList<qint64>{g});
    EXPECT_TRUE(w3->Got.isEmpty());

    // An error of the window is an error alert; the list stays.
    w2->Fails = true;
    f->ActionOk->trigger();
    ASSERT_EQ(Alerts(mtError).size(), 1);
    EXPECT_TRUE(Alerts(mtError)[0].endsWith(QStringLiteral("|Документ закрыт для изменений"))) << Alerts(mtError)[0].toStdString();
    EXPECT_TRUE(f->isVisible());

    // A window whose document is not open takes nothing; with none left both actions go.
    w2->Opened = false;
    f->UpdateDestinationActions();
    EXPECT_FALSE(f->ActionOk->isVisible());
    EXPECT_FALSE(f->ActionReturn->isVisible());
    // Opened is set back to true first, so that the actions can go away just because the window is
    // closed and not because its document is.
    w2->Opened = true;
    w2->parentWidget()->close();
    f->UpdateDestinationActions();
    EXPECT_FALSE(f->ActionOk->isVisible());
    EXPECT_FALSE(f->ActionReturn->isEnabled());
    f->parentWidget()->close();
}

// In a main window of 1280×800 with a document open, the goods book (maximised in it) offers
// "Выбрать" and "Вернуться" in view or in its tool bar's "››" menu, which opens on a click, and
// in the grid's menu; pictured as "goods_book_select_1280x800.png".
TEST_F(goods_list, SelectAndReturnWithinReachAt1280)
{
    const qint64 g = NewGoods(QStringLiteral("Аспирин"));
    QMainWindow main;
    QMdiArea *area = MainWithMdiArea(main);
    main.setGeometry(0, 0, 1280, 800);
    auto *taker = new TakerWindow(QStringLiteral("W1"));
    area->addSubWindow(taker)->show();
    tP2RefGoodsForm *f = CreateRefForm<tP2RefGoodsForm>(nullptr);
    f->show();
    auto *sub = qobject_cast<QMdiSubWindow *>(f->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showMaximized();
    f->UpdateDestinationActions();
    Locate(*f, g);
    // Maximising and laying out the tool bar can post further events, so several rounds are run
    // before positions are tested.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The given path is where the picture of the window is saved; the second call below checks its
    // command without one.
    EXPECT_TRUE(vex::test::CommandReachable(f->ToolBar1, QStringLiteral("Выбрать"),
                                            QDir(vex::test::PictureDir()).filePath(QStringLiteral("goods_book_select_1280x800.png"))));
    EXPECT_TRUE(vex::test::CommandReachable(f->ToolBar1, QStringLiteral("Вернуться")));
    const QList<QAction *> gridMenu = f->Grid->PopupMenu()->actions();
    EXPECT_TRUE(gridMenu.contains(f->ActionOk));
    EXPECT_TRUE(gridMenu.contains(f->ActionReturn));
    // Chosen from the grid's menu, the goods go to the document.
    f->Grid->PopupMenu()->actions().at(gridMenu.indexOf(f->ActionOk))->trigger();
    EXPECT_EQ(taker->Got, QList<qint64>{g});
    sub->close();
}

TEST_F(goods_list, OpeningFromDocumentsNeedsTheRightAndRefreshesShownBalances)
{
    const qint64 s1 = Storage(QStringLiteral("S1"));
    for (int i = 0; i < 5; ++i)
        NewGoods(QStringLiteral("Товар %1").arg(i, 2, 10, QLatin1Char('0')));
    const qint64 g = Stocked(QStringLiteral("Аспирин"), s1, 3, 2);

    // A group without the right gets the warning and no window.
    const qint64 group = Id(QStringLiteral("insert into db_users_groups (name) values ('Кассиры') returning id"));
    Exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REF:GOODS', :g, 0)"), {group});
    UserProgram()->SetUserGroup(group);
    // The rights already looked up are cached, so both the new policy row and the changed group
    // would go unnoticed without this.
    DropPolicyCaches();
    OpenRefGoods(s1);
    ASSERT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning)[0].endsWith(QStringLiteral("|Нет доступа для данного рабочего места к справочнику товаров")));
    bool any = false;
    // allWidgets also returns hidden widgets, so a list that was created but not shown would be
    // found too.
    for (QWidget *w : QApplication::allWidgets())
        any = any || qobject_cast<tP2RefGoodsForm *>(w);
    EXPECT_FALSE(any);

    UserProgram()->SetUserGroup(0);
    DropPolicyCaches();
    OpenRefGoods(s1);
    tP2RefGoodsForm *f = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *x = qobject_cast<tP2RefGoodsForm *>(w))
            f = x;
    ASSERT_TRUE(f);
    EXPECT_EQ(f->StorageID(), s1);
    OpenRefGoods(0); // the open list is reused
    int lists = 0;
    for (QWidget *w : QApplication::allWidgets())
        lists += qobject_cast<tP2RefGoodsForm *>(w) ? 1 : 0;
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(f->StorageID(), 0);

    f->resize(1000, 800);
    Locate(*f, g);
    EXPECT_EQ(Shown(*f, QStringLiteral("BALANCE_STRING")), QStringLiteral("1 (1/2)"));
    // The count and the position are kept to show that the refresh changes values in the rows
    // already fetched. Reopening the table would lose the position and could change the count.
    const int fetched = f->Table->RecordCount();
    const int recNo = f->Table->RecNo();
    // Writes the register directly, behind the list's back. The row with a null storage is the
    // total over all storages, the one BALANCE_STRING shows; 7 with a divisor of 1 has no fraction
    // and reads "7".
    Exec(QStringLiteral("update goods_registries set balance = 7, balance_dnmr = 1 where id_goods = :g and id_storage is null"), {g});
    PostRefreshRefGoodsBalances();
    // Posting a refresh just queues it, so the queue has to be run before the new balance can be
    // seen.
    RunDeferredCalls(true);
    EXPECT_EQ(Shown(*f, QStringLiteral("BALANCE_STRING")), QStringLiteral("7"));
    EXPECT_EQ(f->Table->RecordCount(), fetched);
    EXPECT_EQ(f->Table->RecNo(), recNo);
    EXPECT_EQ(f->Table->FieldByName(QStringLiteral("ID"))->AsLargeInt(), g);
    f->close();
    // This list was made by OpenRefGoods and has no owner in the test. Deleting it directly is
    // fine even if close has scheduled a deletion, as Qt drops events pending for a destroyed
    // object.
    delete f;
}

TEST_F(goods_list, AttributesAreEditedInPlaceByAFixedListOfColumns)
{
    const qint64 s1 = Storage(QStringLiteral("S1"));
    const qint64 g = NewGoods(QStringLiteral("A"));
    NewGoods(QStringLiteral("B"));
    auto f = NewForm();
    // The user shows the price columns (the default layout has none).
    for (const char *name : {"MIN_PRICE", "MIN_PRICE_STORAGE"}) {
        TzvColumn *c = f->Grid->Columns().Add();
        c->SetFieldName(QString::fromLatin1(name));
    }
    Variant typed;
    int key = 0;
    int asked = 0;
    // Stands in for the dialog: it hands back the value and last key the test has set, returns
    // true for an accepted edit, and counts the calls so that a refused column can be told from an
    // edit with no effect.
    f->RunAttributeEditor = [&](TGoodsAttributeEdit &e) {
        ++asked;
        e.Value = typed;
        e.LastKey = key;
        return true;
    };
    // Acts as a user would: picks the column, goes to the goods, then starts the edit. The field
    // needs a column in the grid, otherwise the earlier selection stays. Case is ignored because
    // column names come in both cases.
    auto edit = [&](const char *field) {
        for (int i = 0; i < f->Grid->Columns().Count(); ++i)
            if (f->Grid->Columns()[i]->FieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                f->Grid->SetSelectedIndex(i);
        Locate(*f, g);
        f->ActionEditField->trigger();
    };
    // Gives each attribute row as storage:price:required, with 0 for no storage and -1 for a null
    // price. "0:12.35:0" is thus the row for all storages, priced 12.35 and not required.
    auto rows = [&] {
        QStringList r;
        for (const Variant &v : uib::UIBQueryValuesRowsDB(QStringLiteral(
                                                              "select coalesce(id_storage, 0) || ':' || coalesce(cast(min_price as numeric(18,2)), -1) || ':' || isrequired "
                                                              "from goods_attributes where id_goods = :g order by id_storage nulls first"),
                                                          {g}, db()))
            r << v.toString();
        return r;
    };

    // Has three decimals on purpose: the price is expected to be held with two, as 12.35.
    typed = Variant(12.345);
    edit("MIN_PRICE");
    EXPECT_EQ(rows(), QStringList{QStringLiteral("0:12.35:0")});
    EXPECT_EQ(Shown(*f, QStringLiteral("MIN_PRICE")), QStringLiteral("12,35")); // Russian settings

    edit("MIN_PRICE_STORAGE"); // no storage chosen: nothing asked, nothing written
    EXPECT_EQ(asked, 1);
    // NAME is not among the columns that can be edited in place, so the counter stays at 1.
    edit("NAME");
    EXPECT_EQ(asked, 1);

    f->SetStorageID(s1);
    typed = Variant(1);
    key = VK_DOWN;
    edit("ISREQUIRED_STORAGE");
    // The storage gets a row of its own with no price, and the row for all storages is untouched.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("0:12.35:0"), QString::number(s1) + QStringLiteral(":-1.00:1")}));
    EXPECT_NE(f->Table->FieldByName(QStringLiteral("ID"))->AsLargeInt(), g); // Down moved the grid

    // An empty number stores Null.
    typed = Variant::null();
    key = 0;
    edit("MIN_PRICE");
    // The storage is still chosen, yet MIN_PRICE writes to the row without one, which the query
    // sorts first. The row is kept with a null price and not deleted.
    EXPECT_EQ(rows().first(), QStringLiteral("0:-1.00:0"));
}

TEST_F(goods_list, PicturesAreStoredPackedAndShownMainFirst)
{
    const qint64 g = NewGoods(QStringLiteral("С картинками"));
    const qint64 other = NewGoods(QStringLiteral("С одной"));
    auto f = NewForm();
    f->SplitterRight->setSizes({700, 200});
    const QString folder = testdb::Folder();
    // Each picture is one flat colour, which serves as its identity later. PNG keeps colours
    // exactly, so a single pixel is enough to compare.
    auto picture = [&](const QString &name, QColor colour) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = QDir(folder).filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    };
    const QString red = picture(QStringLiteral("red.png"), Qt::red);

    Locate(*f, g);
    QString chosen = red;
    // Replaces the file dialog. The lambda captures chosen by reference, so giving it a new path
    // is all that is needed before the next picture is added.
    f->ChoosePictureFile = [&] { return chosen; };
    f->ActionAddImage->trigger();
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select packed_type, is_main, filename, id from goods_images where id_goods = :g"), {g}, db());
    ASSERT_EQ(row.size(), 4u);
    // The goods' first picture becomes the main one without being asked, and its file name is
    // stored without the folder.
    EXPECT_EQ(row[0].toInt(), 2);
    EXPECT_EQ(row[1].toInt(), 1);
    EXPECT_EQ(row[2].toString(), QStringLiteral("red.png"));
    {
        const QByteArray packed = Value(QStringLiteral("select image from goods_images where id = :id"), {row[3]}).toBytes();
        const QString packedPath = QDir(folder).filePath(QStringLiteral("red.z"));
        QFile out(packedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(packed);
        out.close();
        QProcess py;
        // Unpacking with another zlib implementation shows that the column holds a plain zlib
        // stream. Data straight from qCompress would fail here, because Qt puts a four-byte length
        // in front. The test needs python3 on the path.
        py.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QStringLiteral("import sys,zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1],'rb').read()))"),
                                             packedPath});
        ASSERT_TRUE(py.waitForFinished(30000));
        QFile original(red);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(py.readAllStandardOutput(), original.readAll());
    }
    EXPECT_FALSE(f->ImageGoods->pixmap().isNull());

    chosen = picture(QStringLiteral("green.png"), Qt::green);
    f->ActionAddImage->trigger();
    chosen = picture(QStringLiteral("blue.png"), Qt::blue);
    f->ActionAddImage->trigger();
    EXPECT_EQ(f->ImagePanels().size(), 3);
    // Reads the image kept in the label's property and not the pixmap on screen, so scaling cannot
    // change the colour. A label without an image gives an invalid colour, which equals none of
    // the expected ones.
    auto colourOf = [](QFrame *panel) {
        const QImage img = panel->findChild<QLabel *>()->property("Picture").value<QImage>();
        return img.isNull() ? QColor() : img.pixelColor(0, 0);
    };
    EXPECT_EQ(colourOf(f->ImagePanels()[0]), QColor(Qt::blue)); // the newest first
    // The panels stand one under the other, square.
    EXPECT_EQ(f->ImagePanels()[1]->y(), f->ImagePanels()[0]->y() + f->ImagePanels()[0]->height() + 2);
    EXPECT_EQ(f->ImagePanels()[0]->width(), f->ImagePanels()[0]->height());

    // Deleting the main picture shows the newest other one first.
    FPort->PushAnswer(mrOk);
    // The picture commands act on the label in PopupImage, so it has to be set before each
    // trigger.
    f->PopupImage = f->ImageGoods;
    f->ActionDeleteImage->trigger();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods_images where id_goods = :g"), {g}).toInt64(), 2);
    EXPECT_EQ(colourOf(f->ImagePanels()[0]), QColor(Qt::green));
    // With blue gone the order is green, red, so panel 1 is the red picture, and making it the
    // main one has to bring it to the top.
    f->PopupImage = f->ImagePanels()[1]->findChild<QLabel *>();
    f->ActionSetImageMain->trigger();
    EXPECT_EQ(colourOf(f->ImagePanels()[0]), QColor(Qt::red));

    // An item with one picture frees the extra panel; a stored name with a path loads as JPG.
    QImage jpeg(8, 8, QImage::Format_RGB32);
    jpeg.fill(Qt::yellow);
    QByteArray bytes;
    {
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        jpeg.save(&b, "JPG");
    }
    // Packed type 0 means the bytes are stored as they are. The name has folders in it and no
    // extension of a picture, so the loader cannot get the format from the name.
    Exec(QStringLiteral("insert into goods_images (id_goods, image, filename, packed_type, is_main) values (:g, :i, 'x.p/../../a', 0, 1)"),
         {other, bytes});
    DM()->Ini()->SetLoadPictureType(0);
    Locate(*f, other);
    EXPECT_EQ(f->ImagePanels().size(), 1);
    EXPECT_FALSE(f->ImageGoods->pixmap().isNull()) << f->ImageGoods->toolTip().toStdString();
    EXPECT_TRUE(LastPictureTempFileForTests().endsWith(QLatin1String(".JPG"))) << LastPictureTempFileForTests().toStdString();
    // The folders in the stored name must not lead the temporary file out of the temp folder, and
    // the check below shows that the file is gone once the picture is loaded.
    EXPECT_TRUE(LastPictureTempFileForTests().startsWith(QDir::tempPath()));
    EXPECT_FALSE(QFile::exists(LastPictureTempFileForTests()));
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();

    // Without pictures: "Нет фото".
    const qint64 none = NewGoods(QStringLiteral("Без картинок"));
    // The goods were added after the table was opened, so it has to be refreshed before the row
    // can be found.
    f->ActionRefresh->trigger();
    Locate(*f, none);
    EXPECT_EQ(f->ImageGoods->text(), QStringLiteral("Нет фото"));
}

TEST_F(goods_list, TheMainWindowsActionOpensTheListInTheMDIArea)
{
    QMainWindow main;
    QMdiArea *area = MainWithMdiArea(main);
    EXPECT_EQ(FindKnownForm(QStringLiteral("tP2RefGoodsForm")), QStringLiteral("tP2RefGoodsForm"));
    QWidget *w = CreateKnownForm(QStringLiteral("tP2RefGoodsForm"));
    ASSERT_TRUE(w);
    w->show();
    auto *f = qobject_cast<tP2RefGoodsForm *>(w);
    ASSERT_TRUE(f);
    EXPECT_EQ(area->subWindowList().size(), 1);
    // The area must hold the form itself, with no wrapper widget between it and the subwindow.
    EXPECT_EQ(area->subWindowList().value(0)->widget(), f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Справочник товаров"));
    f->parentWidget()->close();
}

// A title wraps between its words; a default column is wide enough for each word of its title
// ("Символьный код" once showed as "Символьны|код").
TEST_F(goods_list, NoWordOfADefaultTitleIsCut)
{
    auto f = NewForm();
    const QFontMetrics fm(f->Grid->TitleFont());
    const int textRoom = 6; // the title's text inside its column: 1 + 2 pixels each side
    int checked = 0;
    for (int i = 0; i < f->Grid->Columns().Count(); ++i) {
        const TzvColumn *c = f->Grid->Columns()[i];
        // A bar in a caption separates the levels of a grouped title, and just the last part
        // stands over this column alone: "Остаток|Склад" gives "Склад".
        const QString last = c->Title().Caption.section(QLatin1Char('|'), -1);
        SCOPED_TRACE(last.toStdString());
        for (const QString &word : last.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // A column 70 pixels wide, for example, may have words of up to 64 pixels.
            EXPECT_LE(fm.horizontalAdvance(word), c->Width() - textRoom) << word.toStdString();
            ++checked;
        }
    }
    // Guards against a pass with nothing tested: if the default columns or their titles were
    // missing, the loop above would find no fault.
    EXPECT_GT(checked, 60);
    for (const char *title : {"Символьный код", "Наркотические и психотропные", "Отпускается по рецепту"}) {
        bool present = false;
        for (int i = 0; i < f->Grid->Columns().Count(); ++i)
            present = present || f->Grid->Columns()[i]->Title().Caption == QString::fromUtf8(title);
        EXPECT_TRUE(present) << title;
    }
}

TEST_F(goods_list, DisabledCodesAndPrescriptionGoodsHaveTheirColours)
{
    const qint64 s1 = Storage(QStringLiteral("Аптека №1"));
    const qint64 g = Stocked(QStringLiteral("Аспирин Кардио табл. 100мг №30"), s1, 3, 2);
    Stocked(QStringLiteral("Парацетамол табл. 500мг №10"), s1, 12, 1);
    const qint64 off = Stocked(QStringLiteral("Анальгин табл. 500мг №10 (снят)"), s1, 1, 4);
    const qint64 rx = Stocked(QStringLiteral("Феназепам табл. 1мг №50"), s1, 2, 1);
    Exec(QStringLiteral("update goods set isdisabled = 1 where id = :g"), {off});
    Exec(QStringLiteral("update goods set isrecepted = 1, box_type = 2 where id = :g"), {rx});
    Exec(QStringLiteral("update goods set info = 'Антиагрегант. Принимать после еды.', box_type = 1 where id = :g"), {g});
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(QColor(240, 240, 255));
    for (int y = 30; y < 90; ++y)
        for (int x = 20; x < 100; ++x)
            img.setPixelColor(x, y, QColor(200, 30, 30));
    const QString png = QDir(testdb::Folder()).filePath(QStringLiteral("aspirin.png"));
    ASSERT_TRUE(img.save(png, "PNG"));

    auto f = NewForm();
    f->resize(1280, 700);
    f->SetStorageID(s1);
    f->SplitterRight->setSizes({1060, 220});
    Locate(*f, g);
    f->ChoosePictureFile = [&] { return png; };
    f->ActionAddImage->trigger();
    EXPECT_EQ(Shown(*f, QStringLiteral("BOX_TYPE")), QStringLiteral("Открытая"));
    EXPECT_EQ(f->MemoInfo->toPlainText(), QStringLiteral("Антиагрегант. Принимать после еды."));

    // Calls the grid's cell handler as painting would. The handler looks at the current row, hence
    // the Locate first. It starts from a default font on white, so an unchanged colour means that
    // no rule applied.
    auto cell = [&](qint64 id, const char *field) {
        Locate(*f, id);
        CellFont font;
        TColor bg = clWhite;
        f->Grid->OnGetCellParams(f->Grid, f->Table->FieldByName(QString::fromLatin1(field)), font, bg, false);
        return std::make_pair(font.Color, bg);
    };
    TAppIniFile *ini = GetAppIniFile();
    EXPECT_EQ(cell(off, "NAME").first, ini->ColorDisabledCode());
    EXPECT_EQ(cell(rx, "NAME").first, ini->ColorRecepted());
    EXPECT_NE(cell(rx, "ID").first, ini->ColorRecepted()); // never the ID column
    EXPECT_EQ(cell(g, "NAME").first, CellFont().Color); // left as it is

    // The rejected-series search follows the list (once such a window installs its hook).
    QList<qint64> followed;
    auto old = SetSearchInBadSeriesHook([&](bool create, bool overwrite, const QString &, qint64, qint64 id) {
        // Scrolling may just update a search that exists, so both the create and the overwrite
        // flags have to be false.
        EXPECT_FALSE(create);
        EXPECT_FALSE(overwrite);
        followed << id;
    });
    Locate(*f, rx);
    Locate(*f, g);
    // The earlier hook is put back before the test ends, because the lambda refers to a local list
    // that is destroyed before the form.
    SetSearchInBadSeriesHook(old);
    // Looks at the last two ids alone, which leaves room for calls made by moves before these.
    EXPECT_EQ(followed.mid(followed.size() - 2), (QList<qint64>{rx, g}));
    // A picture for a person to look at: VEX_SCREENSHOT_DIR names the folder.
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QApplication::processEvents();
        EXPECT_TRUE(f->grab().save(QDir(dir).filePath(QStringLiteral("goods_list.png")), "PNG"));
    }
}

// The synonym window's command shows only with the two hooks; it opens the window on the current
// goods, and scrolling the list moves the window along.
TEST_F(goods_list, SynonymWindowFollowsTheList)
{
    const qint64 s1 = Storage(QStringLiteral("Аптека №1"));
    const qint64 a = Stocked(QStringLiteral("Аспирин табл. №10"), s1, 3, 1);
    const qint64 b = Stocked(QStringLiteral("Бинт стерильный"), s1, 2, 1);
    {
        auto plain = NewForm();
        EXPECT_FALSE(plain->ActionSynonimsBrak->isVisible());
    }
    // The port is shared by the whole process and the hooks set below refer to locals of this
    // test, so the old one is kept and put back at the end.
    const TBadSeriesPort saved = BadSeriesPort();
    int shown = 0;
    QList<qint64> followed;
    TBadSeriesPort port = saved;
    // Counts the call and returns true, as the count is above zero from the first call on.
    port.ShowSynonimsBrak = [&shown] { return ++shown > 0; };
    port.FollowSynonimsBrak = [&followed](qint64 id) { followed << id; };
    SetBadSeriesPort(port);
    {
        // The form is made after the port is set, and the block destroys it before the port is put
        // back, so it does not outlive the hooks it was made with.
        auto f = NewForm();
        f->SetStorageID(s1);
        ASSERT_TRUE(f->ActionSynonimsBrak->isVisible());
        Locate(*f, a);
        // Opening the list and moving to a may have reported ids already. Clearing them lets the
        // next check prove that the command itself sends the current goods, once.
        followed.clear();
        f->ActionSynonimsBrak->trigger();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(followed, QList<qint64>{a});
        Locate(*f, b);
        EXPECT_EQ(followed.last(), b);
    }
    SetBadSeriesPort(saved);
}
