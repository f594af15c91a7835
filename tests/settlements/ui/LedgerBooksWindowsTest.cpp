// The ledger's reference-book windows offscreen: the menu opens the four lists, the analytic
// accounts list filters by the tree, the picker and a typed code, the operation-types list shows
// and deletes template rows, and a picture of the analytic accounts list.
#include "LedgerFixture.h"

#include "LedgerBooksUnit.h"
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "PrivateProgramFolder.h"
#include "RegisterLedgerUnit.h"
#include "FBUserProgram.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include "RefCardHost.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace {

// Collects the IDs in the order of the list. FetchAll comes first so that rows not yet fetched are
// counted too. The window's own table is walked and left at its end, so callers that need a
// current row must position it again.
QList<qint64> ListedIDs(Tp2RefForm &f)
{
    QList<qint64> ids;
    f.Table->FetchAll();
    for (f.Table->First(); !f.Table->Eof(); f.Table->Next())
        ids << f.Table->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    return ids;
}

// Finds the first node at any depth whose text starts with the prefix, or null. Callers end a code
// with a space: "41 " finds account 41, while "41" would also match 411.
QTreeWidgetItem *NodeOf(QTreeWidget *tree, const QString &prefix)
{
    const auto found = tree->findItems(prefix, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class settlements_ui_LedgerBooks : public LedgerTest
{
protected:
    void SetUp() override
    {
        // The private folder is set before the base set-up, so that the set-up already works with
        // it.
        UsePrivateProgramFolder();
        LedgerTest::SetUp();
        RegisterLedgerUnit();
    }
};

TEST_F(settlements_ui_LedgerBooks, AnalyticAccountsFollowTheTreeThePickerAndATypedCode)
{
    Group(QStringLiteral("90"), QStringLiteral("Продажи"));
    const qint64 a9 = Account(QStringLiteral("90.1"), QStringLiteral("Выручка"), 2);
    std::unique_ptr<tp2RefAccountsForm> f(CreateRefForm<tp2RefAccountsForm>(nullptr));
    f->resize(1100, 420);
    f->show();
    QCoreApplication::processEvents();

    // The tree: 411 under 41, the others under "Все".
    QTreeWidget *tree = f->TreeViewCodes;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Все"));
    QTreeWidgetItem *n41 = NodeOf(tree, QStringLiteral("41 "));
    QTreeWidgetItem *n411 = NodeOf(tree, QStringLiteral("411 "));
    QTreeWidgetItem *n60 = NodeOf(tree, QStringLiteral("60 "));
    ASSERT_TRUE(n41 && n411 && n60);
    EXPECT_EQ(n411->parent(), n41);
    EXPECT_EQ(n60->parent(), tree->topLevelItem(0));

    // Choosing 41 in the tree lists 4115 only, and puts its code into the code edit.
    tree->setCurrentItem(n41);
    EXPECT_EQ(f->EditAccountGroupCode->text(), QStringLiteral("41"));
    EXPECT_EQ(BoundID(f->EditAccountGroup), G41);
    EXPECT_EQ(ListedIDs(*f), QList<qint64>{A4115});

    // A typed code that no synthetic account has still filters, with the picker cleared.
    f->EditAccountGroupCode->setText(QStringLiteral("9"));
    // setText() does not emit textEdited, which Qt keeps for the user's typing, so the signal is
    // sent by hand; the picker is cleared in answer to it.
    emit f->EditAccountGroupCode->textEdited(QStringLiteral("9"));
    EXPECT_EQ(BoundID(f->EditAccountGroup), 0);
    f->ActionRefreshExecute();
    EXPECT_EQ(ListedIDs(*f), QList<qint64>{a9});
    // The filter string has three lines: the first is empty here, the second holds the code and
    // the third the picker's ID, which is empty when nothing is chosen.
    EXPECT_EQ(f->GetFilterString(), QStringLiteral("\r\n9\r\n"));

    // The filter string sets the code and the picker; an empty code lists all.
    f->SetFilterString(QStringLiteral("\r\n4\r\n") + QString::number(G41));
    EXPECT_EQ(BoundID(f->EditAccountGroup), G41);
    f->ActionRefreshExecute();
    EXPECT_EQ(ListedIDs(*f), QList<qint64>{A4115});
    // The root node stands for no filter, so it empties the code. The six accounts then listed
    // include 90.1, added by this test.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(f->EditAccountGroupCode->text(), QString());
    EXPECT_EQ(ListedIDs(*f).size(), 6);

    // ListedIDs() left the table at its end; going back to the first row puts the top of the list
    // in the picture.
    f->Table->First();
    QCoreApplication::processEvents();
    const QString file = QDir::temp().filePath(QStringLiteral("vex_accounts_list.png"));
    ASSERT_TRUE(f->grab().save(file));
}

TEST_F(settlements_ui_LedgerBooks, OperationTypesShowTheirRowsAndTheRowsGridDeletesWithoutAQuestion)
{
    const qint64 type = OperType(1);
    // The rows are added in reverse, number 2 before number 1, so that the check below tells
    // sorting by row number from the order of insertion.
    const qint64 later = TemplateRow(type, 2, A50, QString(), A601, QString(), Money(7));
    const qint64 first = TemplateRow(type, 1, A50, QString(), 0, QStringLiteral("60"), Money(3));
    Exec(QStringLiteral("update oper_types set name = 'Оплата поставщику' where id = :id"), {type});
    std::unique_ptr<tP2RefOperTypesForm> f(CreateRefForm<tP2RefOperTypesForm>(nullptr));
    f->resize(1100, 500);
    f->show();
    // A widget gets the keyboard focus only in an active window, and the actions below choose
    // between types and rows by the focus.
    QApplication::setActiveWindow(f.get());
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->Table->Active());
    ASSERT_TRUE(f->TableDetail->Active());
    EXPECT_EQ(f->TreeViewCodes->topLevelItem(0)->text(0), QStringLiteral("Все"));
    QList<qint64> rows;
    for (f->TableDetail->First(); !f->TableDetail->Eof(); f->TableDetail->Next())
        rows << f->TableDetail->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_EQ(rows, (QList<qint64>{first, later}));

    f->TableDetail->First();
    // With the focus on the rows grid, delete removes the template row. The counts below show that
    // the operation type itself stays and one row is left.
    f->GridRows->setFocus();
    QCoreApplication::processEvents();
    f->ActionDelete->trigger();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_types_rows where id = :id"), {first}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_types where id = :id"), {type}), 1);
    EXPECT_EQ(f->TableDetail->RecordCount(), 1);

    // A group chosen in the tree filters the types; "Все" lists them all again.
    const qint64 group = Id(QStringLiteral("insert into oper_types_groups (name) values ('Закупки') returning id"));
    const qint64 grouped = OperType(0, 0, QString(), group);
    // The group was written straight to the database, so the tree has to be read again before its
    // node can be found.
    f->LoadTree();
    QTreeWidgetItem *node = NodeOf(f->TreeViewCodes, QStringLiteral("Закупки"));
    ASSERT_NE(node, nullptr);
    f->TreeViewCodes->setCurrentItem(node);
    EXPECT_EQ(ListedIDs(*f), QList<qint64>{grouped});
    f->TreeViewCodes->setCurrentItem(f->TreeViewCodes->topLevelItem(0));
    EXPECT_EQ(ListedIDs(*f).size(), 2);

    // "Изменить" on the rows of a type without rows opens the new-row dialog.
    auto host = std::make_shared<TRecordingRefHost>();
    auto previous = SetRefDialogHost(host);
    // The grouped type has no rows, so there is nothing to change and the action turns to adding.
    ASSERT_TRUE(f->Table->LocateID(grouped));
    f->GridRows->setFocus();
    f->ActionUpdate->trigger();
    SetRefDialogHost(previous);
    EXPECT_EQ(host->Created, QStringList{QStringLiteral("TEditOperTypesRowForm")});

    // Returns to the type that still has a row, so that the picture shows both grids filled.
    ASSERT_TRUE(f->Table->LocateID(type));
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->grab().save(QDir::temp().filePath(QStringLiteral("vex_oper_types_list.png"))));
}

TEST_F(settlements_ui_LedgerBooks, ListActionsFollowTheEditAndDeleteRights)
{
    const qint64 group = Id(QStringLiteral("insert into db_users_groups (name) values ('Без правки') returning id"));
    for (const char *key : {"ACCOUNTS:ACCOUNTS_GROUPS:DELETE", "ACCOUNTS:ACCOUNTS:EDIT", "ACCOUNTS:OPERTYPES_GROUPS:EDIT", "ACCOUNTS:OPER_TYPES:EDIT"})
        Exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (:k, :g, 0)"), {QString::fromLatin1(key), group});
    UserProgram()->SetUserGroup(group);
    DropPolicyCaches();
    // The windows are made by functions, so each is created after the rights are set and destroyed
    // before the next one.
    struct Case { std::function<Tp2RefForm *()> make; bool add, update, del; };
    // For analytic accounts and operation groups, losing EDIT disables add and update but leaves
    // delete. For operation types the same loss disables delete too, although no DELETE key is
    // refused. Synthetic accounts lose DELETE alone and keep the other two.
    const Case cases[] = {
        {[] { return CreateRefForm<tp2RefAccountsGroupsForm>(nullptr); }, true, true, false},
        {[] { return CreateRefForm<tp2RefAccountsForm>(nullptr); }, false, false, true},
        {[] { return CreateRefForm<tp2RefOperTypesGroupsForm>(nullptr); }, false, false, true},
        {[] { return CreateRefForm<tP2RefOperTypesForm>(nullptr); }, false, false, false},
    };
    for (const Case &c : cases) {
        std::unique_ptr<Tp2RefForm> f(c.make());
        SCOPED_TRACE(f->metaObject()->className());
        f->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f->ActionAdd->isEnabled(), c.add);
        EXPECT_EQ(f->ActionUpdate->isEnabled(), c.update);
        EXPECT_EQ(f->ActionDelete->isEnabled(), c.del);
    }
    // The refusals must not stay in the cache for tests that run later.
    DropPolicyCaches();
}

class settlements_ui_LedgerBooksMainWindow : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterLedgerUnit();
    }
};

TEST_F(settlements_ui_LedgerBooksMainWindow, TheMenuOpensTheFourBooks)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    auto form = std::make_unique<TMainVexlagerForm>();
    form->show();
    struct Case { const char *action, *windowClass, *caption; };
    const Case cases[] = {
        {"ActionAccountsGroups", "tp2RefAccountsGroupsForm", "Синтетические счета"},
        {"ActionAccounts", "tp2RefAccountsForm", "Аналитические счета"},
        {"ActionOperTypesGroups", "tp2RefOperTypesGroupsForm", "Группы типовых операций"},
        {"ActionOperTypes", "tP2RefOperTypesForm", "Типовые операции"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        QAction *a = form->Action(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isVisible());
        a->trigger();
        // The window is searched for by class name and not by position; a subwindow may have no
        // widget, hence the check before its class is read.
        QWidget *shown = nullptr;
        for (QMdiSubWindow *s : form->MdiArea()->subWindowList())
            if (s->widget() && QString::fromLatin1(s->widget()->metaObject()->className()) == QLatin1String(c.windowClass))
                shown = s->widget();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->windowTitle(), QString::fromUtf8(c.caption));
        // Closing only schedules the deletion, so the posted event is sent by hand to have the
        // window gone before the next menu item is tried.
        shown->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    form.reset();
}
