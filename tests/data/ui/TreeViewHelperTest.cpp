// Filter trees over the demo reference rows of a real embedded database: grouping, check
// marks, the SQL filters (literal lists and TEMP_IDS sets run against the database), the
// goods-group filters, the settings file and the reference elements.
#include "TestFiles.h"
#include "CheckTreeView.h"
#include "DataModule.h"
#include "DemoReferences.h"
#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "RecordingUiPort.h"
#include "RefElement.h"
#include "TestDatabase.h"
#include "TreeViewHelperRef.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QVBoxLayout>

// Q_OBJECT gives the form a class name of its own, and the settings sections checked below start
// with it. As the class is declared in a .cpp file, the .moc include at the end is needed too.
class TDemoForm : public QWidget
{
    Q_OBJECT
public:
    // The tree's object name becomes the second part of the settings section, as in
    // [TDemoForm.TreeGG.BGColors], so two trees on a form need different names to keep their
    // states apart.
    explicit TDemoForm(const QString &treeName = QStringLiteral("Tree"))
    {
        auto *l = new QVBoxLayout(this);
        Tree = new CheckTreeView(this);
        Tree->setObjectName(treeName);
        l->addWidget(Tree);
    }
    CheckTreeView *Tree;
};

namespace {
// Returns the item nodes without groups and sections, in the order ForEachNode visits them. The
// pointers belong to the tree; fetch them again after GenerateList.
QList<TTreeNode *> Items(TTreeNode *root)
{
    QList<TTreeNode *> out;
    ForEachNode(root, [&](TTreeNode *n) {
        if (n->IsItem())
            out << n;
    });
    return out;
}
// Takes the direct children only, in their present order, so comparing the result checks sorting
// as well as content.
QStringList Names(TTreeNode *parent)
{
    QStringList out;
    for (const auto &c : parent->Children)
        out << c->Data.Name;
    return out;
}
} // namespace

// Filters are checked twice here: as text, and by running them through Rows against the ID lists
// that GoodsWhere or the demo data give.
class data_ui_Trees : public DbTest
{
protected:
    QTemporaryDir tmp;
    DemoReferences demo;
    std::unique_ptr<TCustomDM> dm;
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> prevPort;

    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        // Set for the whole process before any helper exists, so the expected texts do not depend
        // on the settings the process started with.
        SetProcessFormatSettings(RussianFormatSettings());
        SetProgramFilePath(tmp.path() + QStringLiteral("/vexlager"));
        vex::test::MarkPortableFolder(tmp.path());
        // Follows the change of the program path; settings kept from an earlier case would
        // otherwise be mixed into this temporary folder.
        FreeTreeViewHelperIni();
        demo = FillDemoReferences(db());
        dm = std::make_unique<TCustomDM>();
        dm->DatabaseName = path();
        dm->Connect(false);
        dm->RegisterServices();
        port = std::make_shared<TRecordingUiPort>();
        prevPort = SetUiPort(port);
    }
    void TearDown() override
    {
        SetUiPort(prevPort);
        FreeTreeViewHelperIni();
        // Released while the base fixture's database still exists, since the module was connected
        // to that file.
        dm.reset();
        SetProgramFilePath(QString());
        DbTest::TearDown();
    }
    QString iniPath() const { return tmp.path() + QStringLiteral("/vexlager_TreeViewHelper.ini"); }
    QString iniText() const
    {
        QFile f(iniPath());
        // Opened without the text flag, so the \r\n pairs that the cases search for stay as
        // written. A file that cannot be opened gives an empty string, and the contains checks
        // then fail with a plain message.
        return f.open(QIODevice::ReadOnly) ? Codepage::toUnicode(f.readAll()) : QString();
    }
    // The IDs of the rows of a select on the main connection, in order; sets are stored first.
    QList<qint64> Rows(const QString &sql, const TIDArray *sets = nullptr)
    {
        QList<qint64> ids;
        fb::RunOnDatabase(dm->GetFibDB(), false, [&](fb::Transaction *tr) {
            // The sets are saved in the same transaction that runs the select, because the filter
            // text refers to their TEMP_IDS rows by tag.
            tr->StartTransaction();
            if (sets)
                sets->Save(tr);
            for (const Variant &v : fb::QueryValuesRows(tr, sql, {}))
                ids << v.toInt64();
            // Discards the saved sets, so the same TIDArray can be passed to several calls without
            // its rows adding up: a second run would otherwise count 202 instead of 101.
            tr->Rollback();
        });
        return ids;
    }
    // Goods whose links or code satisfy pred, in ID order.
    QList<qint64> GoodsWhere(const std::function<bool(int goodsIndex)> &pred) const
    {
        // pred gets the index into demo.Goods, not the ID. The result can be compared directly
        // with a select ordered by ID as long as demo.Goods is ascending.
        QList<qint64> out;
        for (int i = 0; i < demo.Goods.size(); ++i)
            if (pred(i))
                out << demo.Goods.at(i);
        return out;
    }
    // Mixes two kinds of argument: the goods are given by index, the group by database ID. Links
    // holds pairs of goods ID and group ID.
    bool Linked(int goodsIndex, qint64 group) const
    {
        return demo.Links.contains(qMakePair(demo.Goods.at(goodsIndex), group));
    }
};

TEST_F(data_ui_Trees, StorageFilterIsALiteralListOrATempIdsSet)
{
    CheckTreeView tree;
    tree.setObjectName(QStringLiteral("TreeStorages"));
    auto *h = new TTreeViewHelperStorages(&tree);
    EXPECT_EQ(GetHelper(&tree, true), h);
    h->GenerateList();
    const QList<TTreeNode *> items = Items(tree.TreeModel()->Root());
    // Three cities with 40 storages each and 5 storages without a city.
    ASSERT_EQ(items.size(), 125);

    TIDArray arr;
    arr.Add(&tree);
    // A tree with nothing checked adds no set, and its filter is an empty string. A caller that
    // builds a where clause has to handle that case.
    EXPECT_EQ(arr.Count(), 0);
    EXPECT_EQ(h->GenCheckedSQL(QStringLiteral("ID"), &arr), QString());

    for (int i = 0; i < 3; ++i)
        items[i]->CheckState = csCheckedNormal;
    EXPECT_EQ(h->GenCheckedSQL(QStringLiteral("ID"), nullptr),
              QStringLiteral("ID in (%1,%2,%3)\r\n").arg(items[0]->Data.ID).arg(items[1]->Data.ID).arg(items[2]->Data.ID));

    // Adds 98 marks to the first 3. Three IDs are written into the text as a list, while 101 go
    // into a set that the text refers to by tag.
    for (int i = 3; i < 101; ++i)
        items[i]->CheckState = csCheckedNormal;
    EXPECT_EQ(h->GenCheckedSQL(QStringLiteral("ID"), &arr),
              QStringLiteral("ID in (select ID from TEMP_IDS where TAGValue = 'TreeStorages')\r\n"));
    ASSERT_EQ(arr.Count(), 1);
    // The set is named after the tree's object name, which is also the TAGValue in the SQL. Trees
    // whose sets are saved together therefore need different names.
    EXPECT_EQ(arr.GetItem(0).Name, QStringLiteral("TreeStorages"));
    EXPECT_EQ(arr.GetItem(0).ID, 0);
    EXPECT_EQ(arr.GetItem(0).Arr.size(), 101);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from TEMP_IDS where TAGValue = 'TreeStorages'"), &arr),
              QList<qint64>{101});
    // The filter selects exactly the checked storages.
    QList<qint64> checked;
    for (int i = 0; i < 101; ++i)
        checked << items[i]->Data.ID;
    // The IDs were collected in tree order, by city and then name, while the select returns them
    // by ID.
    std::sort(checked.begin(), checked.end());
    // No array is passed to the generator this time, but Rows still stores arr first, so the
    // tagged rows exist if the text refers to them.
    EXPECT_EQ(Rows(QStringLiteral("select ID from ORGS where ") + h->GenCheckedSQL(QStringLiteral("ID"), nullptr)
                       + QStringLiteral(" order by ID"),
                   &arr),
              checked);

    TIDArray viaTree;
    viaTree.Add(&tree);
    ASSERT_EQ(viaTree.Count(), 1);
    EXPECT_EQ(viaTree.GetItem(0).Arr.size(), 101);
    try {
        // The cast gives the null argument the QObject pointer type. Null has its own message,
        // different from that for an object without a helper.
        viaTree.Add(static_cast<QObject *>(nullptr));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("В функции TIDArray.add ну указан объект Treeview"));
    }
    QObject plain;
    EXPECT_TRUE(ThrowsWithText([&] { viaTree.Add(&plain); }, QStringLiteral("GetHelper: искомый объект типа TTreeViewHelper не найден")));
    // The second argument decides what a missing helper means: true throws, as Add has just shown,
    // and false returns null.
    EXPECT_EQ(GetHelper(&plain, false), nullptr);
    try {
        TTreeViewHelper bad(&plain);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Owner должен быть элементом класса TVirtualStringTree"));
    }
}

TEST_F(data_ui_Trees, GroupingByCityAndGroupOrder)
{
    CheckTreeView tree;
    auto *h = new TTreeViewHelperStorages(&tree);
    h->GenerateList();
    TTreeNode *root = tree.TreeModel()->Root();
    // The node for a missing city comes first, followed by the cities by name.
    EXPECT_EQ(Names(root), (QStringList{QStringLiteral("[Город не указан]"), QStringLiteral("Владимир"),
                                        QStringLiteral("Москва"), QStringLiteral("Тверь")}));
    // The node without a city takes position 0, so city c of the demo data is root child c + 1.
    for (int c = 0; c < 3; ++c) {
        TTreeNode *city = root->Child(c + 1);
        EXPECT_TRUE(city->Data.IsGroup);
        EXPECT_EQ(city->Data.ID, demo.Cities.at(c));
        ASSERT_EQ(city->ChildCount(), 40);
        QList<qint64> ids;
        for (const auto &n : city->Children)
            ids << n->Data.ID;
        EXPECT_EQ(ids, demo.StoragesByCity.at(c)); // inserted in name order
        EXPECT_TRUE(h->NodeStaticText(city).startsWith(QStringLiteral("(40) "))) << h->NodeStaticText(city).toStdString();
    }
    EXPECT_EQ(root->Child(0)->ChildCount(), 5);
    // No code column and no ID column: an item's static text is its code and ID.
    TTreeNode *first = root->Child(1)->Child(0);
    EXPECT_EQ(h->NodeStaticText(first), QStringLiteral("S001 : %1").arg(first->Data.ID));

    // City, then group: a new city starts new group nodes even when the group repeats.
    h->SetGroupsOrder({0, 1});
    h->GenerateList();
    root = tree.TreeModel()->Root();
    const QStringList groupsOfCity1 = Names(root->Child(1));
    const QStringList groupsOfCity2 = Names(root->Child(2));
    EXPECT_EQ(groupsOfCity1, (QStringList{QStringLiteral("[Без группы]"), QStringLiteral("Аптеки"),
                                          QStringLiteral("Оптовые склады"), QStringLiteral("Офисы")}));
    EXPECT_EQ(groupsOfCity2, groupsOfCity1);
    // Child 1 is "Аптеки" under both cities: same name, same level, but two separate nodes.
    EXPECT_NE(root->Child(1)->Child(1), root->Child(2)->Child(1));
    EXPECT_EQ(root->Child(1)->Data.Cnt, 0);

    // The head-organisation level has no NullText.
    h->SetGroupsOrder({3});
    h->GenerateList();
    root = tree.TreeModel()->Root();
    // Level 3 has no text of its own for a missing value, so "[-]" is used in its place.
    EXPECT_EQ(Names(root), (QStringList{QStringLiteral("[-]"), QStringLiteral("Склад 001")}));
    EXPECT_EQ(root->Child(1)->ChildCount(), 9);

    // Wrong orders stop the build.
    h->SetGroupsOrder({7});
    try {
        h->GenerateList();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("GenerateList: Неверное значение элемента GroupOrder[0]=7"));
    }
    // Levels 0 to 3 exist already, so the appended one gets index 4. Its field is missing from the
    // result of the select, which shows up only when the list is built.
    h->Groups.append(TGroupRec{QStringLiteral("x"), QStringLiteral("no_such"), QString(), QString()});
    h->SetGroupsOrder({4});
    try {
        h->GenerateList();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("GenerateList: поле no_such не найдено в сгенерированной таблице"));
    }
    // An empty field name is reported apart from an unknown one, and the 4 in this message is the
    // index of the level, not a position in the order.
    h->Groups.last().FieldName.clear();
    try {
        h->GenerateList();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("GenerateList: Не указано имя поля, связанного с группой 4"));
    }
    // The order still points to the level without a field name, yet the message is now about
    // database access: the SQL text is checked before the levels.
    h->SQLText.clear();
    try {
        h->GenerateList();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TTreeViewHelper: не проинициализирован доступ к базе данных"));
    }

    // Without levels the items lie at the root by name.
    CheckTreeView groupsTree;
    auto *g = new TTreeViewHelperORGGroups(&groupsTree);
    g->GenerateList();
    EXPECT_EQ(Names(groupsTree.TreeModel()->Root()),
              (QStringList{QStringLiteral("Аптеки"), QStringLiteral("Оптовые склады"), QStringLiteral("Офисы")}));
}

TEST_F(data_ui_Trees, EveryReferenceTreeLoads)
{
    struct Case
    {
        // A factory and not a ready helper, because a helper needs its tree at construction and
        // each case gets a fresh tree in the loop.
        std::function<TTreeViewHelper *(QObject *)> make;
        int items;
        QStringList top;
    };
    const Case cases[] = {
        {[](QObject *o) { return new TTreeViewHelperParentOrgs(o); }, 1, {QStringLiteral("Склад 001")}},
        {[](QObject *o) { return new TTreeViewHelperPricesHeaders(o); }, 3, {QStringLiteral("Владимир"), QStringLiteral("Москва"), QStringLiteral("Тверь")}},
        {[](QObject *o) { return new TTreeViewHelperSuppliers(o); }, 130, {QStringLiteral("Поставщики"), QStringLiteral("Склады")}},
        {[](QObject *o) { return new TTreeViewHelperClients(o); }, 131, {QStringLiteral("Покупатели"), QStringLiteral("Склады")}},
        {[](QObject *o) { return new TTreeViewHelperAssortGroups(o); }, 2, {QStringLiteral("Витамины и БАД"), QStringLiteral("Гигиена")}},
        {[](QObject *o) { return new TTreeViewHelperServiceJobs(o); }, 2, {QStringLiteral("[Без типа]"), QStringLiteral("Ремонт")}},
        {[](QObject *o) { return new TTreeViewHelperOutOrgsContractTypes(o); }, 2, {QStringLiteral("[Без типа]"), QStringLiteral("Розница")}},
        {[](QObject *o) { return new TTreeViewHelperDBUsers(o); }, 2, {QStringLiteral("[Без группы]"), QStringLiteral("Кассиры")}},
        {[](QObject *o) { return new TTreeViewHelperStorageGroups(o); }, 3, {QStringLiteral("Аптеки"), QStringLiteral("Оптовые склады"), QStringLiteral("Офисы")}},
        {[](QObject *o) { return new TTreeViewHelperDocReasons(o, true, true); }, 7, {QStringLiteral("[-]"), QStringLiteral("Приходные"), QStringLiteral("Приходные Расходные"), QStringLiteral("Расходные")}},
        {[](QObject *o) { return new TTreeViewHelperInDocReasons(o, true, false); }, 2, {QStringLiteral("[-]"), QStringLiteral("Приходные")}},
        {[](QObject *o) { return new TTreeViewHelperOutDocReasons(o, false, true); }, 4, {QStringLiteral("[-]"), QStringLiteral("Расходные")}},
    };
    for (const Case &c : cases) {
        CheckTreeView tree;
        TTreeViewHelper *h = c.make(&tree);
        h->GenerateList();
        // The class name is added to the message because all cases share these two checks and the
        // line alone would not tell which tree failed.
        EXPECT_EQ(Items(tree.TreeModel()->Root()).size(), c.items) << h->metaObject()->className();
        EXPECT_EQ(Names(tree.TreeModel()->Root()), c.top) << h->metaObject()->className();
    }
    // The price lists: checked by default, counts and dates summed up to the city.
    CheckTreeView prices;
    // Captions are set before the helper is created, as the helper finds its count and date
    // columns by header text.
    prices.SetColumns({QString(), QStringLiteral("Записей"), QStringLiteral("Дата")});
    auto *p = new TTreeViewHelperPricesHeaders(&prices);
    p->GenerateList();
    // Nothing has been checked by hand: the three lists are checked as soon as they are loaded.
    EXPECT_EQ(p->CheckedCount(), 3);
    EXPECT_TRUE(p->CheckedAll());
    int total = 0;
    DateTime latest = 0;
    for (const auto &city : prices.TreeModel()->Root()->Children) {
        total += city->Data.Cnt;
        latest = std::max(latest, city->Data.DT);
    }
    // Each city node carries the sum of the counts and the latest date of the lists below it, so
    // the top level alone gives 6 and the newest date.
    EXPECT_EQ(total, 1 + 2 + 3);
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), latest), QStringLiteral("03.01.2026 11:00"));
}

TEST_F(data_ui_Trees, GoodsGroupFilters)
{
    CheckTreeView tree;
    tree.setObjectName(QStringLiteral("TreeGoodsGroups"));
    auto *h = new TTreeViewHelperGoodsGroups(&tree);
    // Must be set before GenerateList, which then puts a null child into the categories; that
    // child is what selects goods without a group there.
    h->UseNull = true;
    h->GenerateList();
    TTreeNode *root = tree.TreeModel()->Root();
    ASSERT_EQ(Names(root), (QStringList{QStringLiteral("[Кодовые группы]"), QStringLiteral("Производители"),
                                        QStringLiteral("Фармгруппы")}));
    // Category 0 is the node of the code groups; the other two are found by their database IDs.
    TTreeNode *codes = h->FindCatNode(0);
    TTreeNode *small = h->FindCatNode(demo.CatSmall);
    TTreeNode *large = h->FindCatNode(demo.CatLarge);
    ASSERT_TRUE(codes && small && large);
    EXPECT_TRUE(small->Data.IsSection);
    EXPECT_EQ(small->Child(0)->Data.Name, h->NullName);
    const QString goodsSQL = QStringLiteral("select ID from GOODS where %1 order by ID");

    // A group is found by category and ID; the third argument is a goods code and matters for the
    // code groups, where category and ID are both 0.
    auto node = [&](qint64 cat, qint64 id) { return h->FindNode(cat, id, QString()); };
    // Starts from an unchecked tree and sets the marks directly on the nodes. This bypasses the
    // model, so the marks of the parents do not follow.
    auto check = [&](std::initializer_list<TTreeNode *> nodes) {
        h->SetCheckedAll(mctUncheck);
        for (TTreeNode *n : nodes)
            n->CheckState = csCheckedNormal;
    };

    // Groups 5 and 7 of one category.
    const qint64 g5 = demo.GroupsSmall.at(4), g7 = demo.GroupsSmall.at(6);
    // Groups of one category are alternatives and share one "in" list: goods linked to either of
    // them pass.
    check({node(demo.CatSmall, g5), node(demo.CatSmall, g7)});
    EXPECT_EQ(h->CheckedCatsCount(), 0); // the category's own mark is not recomputed here
    QString sql = h->GenCheckedSQL(QStringLiteral("ID"), QStringLiteral("CODE"), nullptr);
    EXPECT_EQ(sql, QStringLiteral("ID in (select id_goods from goods_groups_ref where id_goods_groups in (%1,%2))").arg(g5).arg(g7));
    EXPECT_EQ(Rows(goodsSQL.arg(sql)), GoodsWhere([&](int i) { return Linked(i, g5) || Linked(i, g7); }));

    // Two categories: both must hold.
    const qint64 l0 = demo.GroupsLarge.at(0), l4 = demo.GroupsLarge.at(4);
    check({node(demo.CatSmall, demo.GroupsSmall.at(0)), node(demo.CatLarge, l0), node(demo.CatLarge, l4)});
    sql = h->GenCheckedSQL(QStringLiteral("ID"), QStringLiteral("CODE"), nullptr);
    // Each category gives its own subselect, joined with "and". The large category stands first in
    // the text although its nodes come last in the call above.
    EXPECT_EQ(sql, QStringLiteral("ID in (select id_goods from goods_groups_ref where id_goods_groups in (%1,%2)) and ID in "
                                  "(select id_goods from goods_groups_ref where id_goods_groups in (%3))")
                       .arg(l0).arg(l4).arg(demo.GroupsSmall.at(0)));
    EXPECT_EQ(Rows(goodsSQL.arg(sql)), GoodsWhere([&](int i) {
                  return (Linked(i, l0) || Linked(i, l4)) && Linked(i, demo.GroupsSmall.at(0));
              }));

    // Only the null child of a category: the goods in no group of it.
    check({small->Child(0)});
    sql = h->GenCheckedSQL(QStringLiteral("ID"), QStringLiteral("CODE"), nullptr);
    EXPECT_EQ(sql, QStringLiteral("ID not in (select ggr.id_goods from goods_groups_ref ggr join goods_groups gg on "
                                  "ggr.id_goods_groups = gg.id  where gg.id_goods_groups_cat=%1)").arg(demo.CatSmall));
    // In the demo data, goods with index 3, 7, 11 and so on have no group in the small category.
    EXPECT_EQ(Rows(goodsSQL.arg(sql)), GoodsWhere([&](int i) { return i % 4 == 3; }));
    // Within a category the null child is one more alternative: goods of group 5 and goods without
    // a group both pass.
    check({small->Child(0), node(demo.CatSmall, g5)});
    sql = h->GenCheckedSQL(QStringLiteral("ID"), QStringLiteral("CODE"), nullptr);
    EXPECT_EQ(Rows(goodsSQL.arg(sql)), GoodsWhere([&](int i) { return i % 4 == 3 || Linked(i, g5); }));

    // 101 groups of one category go through TEMP_IDS under "GGCAT" + the category.
    h->SetCheckedAll(mctUncheck);
    for (int i = 0; i < 101; ++i)
        node(demo.CatLarge, demo.GroupsLarge.at(i))->CheckState = csCheckedNormal;
    TIDArray arr;
    sql = h->GenCheckedSQL(QStringLiteral("ID"), QStringLiteral("CODE"), &arr);
    const QString tag = QStringLiteral("GGCAT%1").arg(demo.CatLarge);
    EXPECT_EQ(sql, QStringLiteral("ID in (select ggf.id_goods from goods_groups_ref ggf join temp_ids ti on "
                                  "ggf.id_goods_groups = ti.id where ti.TAGValue = '%1')").arg(tag));
    ASSERT_EQ(arr.Count(), 1);
    EXPECT_EQ(arr.GetItem(0).Name, tag);
    // Here the set carries the category ID, where a storage set has 0. The category is also part
    // of the tag, so sets of several categories do not mix in TEMP_IDS.
    EXPECT_EQ(arr.GetItem(0).ID, demo.CatLarge);
    EXPECT_EQ(arr.GetItem(0).Arr.size(), 101);
    EXPECT_EQ(Rows(goodsSQL.arg(sql), &arr), demo.Goods); // every goods item lies in one of the first 40

    // Code groups by the goods code's prefix; quotes in codes are doubled.
    arr.Clear();
    // The node is looked up by a full goods code but stands for its prefix: "01007" leads to the
    // group "01". No group fits "99001", which gives null.
    check({h->FindNode(0, 0, QStringLiteral("01007")), h->FindNode(0, 0, QStringLiteral("O'B021"))});
    EXPECT_EQ(h->FindNode(0, 0, QStringLiteral("99001")), nullptr);
    sql = h->GenCheckedSQL(QStringLiteral("ID"), QStringLiteral("CODE"), &arr);
    EXPECT_EQ(sql, QStringLiteral("(CODE like '01%' or CODE like 'O''B%')\r\n"));
    EXPECT_EQ(arr.Count(), 1);
    // The prefixes are kept raw here; the quote is doubled only in the SQL text.
    EXPECT_EQ(arr.GetItem(0).StrArr, (QStringList{QStringLiteral("01"), QStringLiteral("O'B")}));
    // Codes with prefix "01" belong to goods 0 to 9 and those with "O'B" to goods 20 to 24, 15
    // rows together.
    EXPECT_EQ(Rows(goodsSQL.arg(sql)), GoodsWhere([&](int i) { return i < 10 || (i >= 20 && i < 25); }));

    // Everything checked still gives a filter on this tree; nothing checked gives none.
    h->SetCheckedAll(mctCheck);
    // SetCheckedAll marks the category nodes too, so all three count, unlike after the direct
    // marks on single groups above.
    EXPECT_EQ(h->CheckedCatsCount(), 3);
    EXPECT_FALSE(h->GenCheckedSQL(QStringLiteral("ID"), QStringLiteral("CODE"), nullptr).isEmpty());
    h->SetCheckedAll(mctUncheck);
    EXPECT_EQ(h->GenCheckedSQL(QStringLiteral("ID"), QStringLiteral("CODE"), &arr), QString());
    try {
        h->GenCheckedArrays(nullptr);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не определен параметр IDArr в объекте класса TTreeViewHeperGoodsGroups"));
    }
}

TEST_F(data_ui_Trees, CheckOperationsAndReferenceElements)
{
    CheckTreeView tree;
    auto *h = new TTreeViewHelperStorages(&tree);
    h->UseNull = true;
    h->GenerateList();
    TTreeNode *root = tree.TreeModel()->Root();
    ASSERT_EQ(root->Child(0)->Data.Name, h->NullName);
    const QList<TTreeNode *> items = Items(root);

    // Disabled checked items do not count when only enabled ones are asked for.
    h->SetCheckedAll(mctCheck);
    EXPECT_TRUE(h->CheckedAll());
    // The 125 storages plus the null node.
    EXPECT_EQ(h->CheckedCount(), 126);
    h->SetEnabled(demo.StoragesByCity[0][3], false);
    // Every node with the ID: the city group and the storage that happens to have the same ID.
    h->SetEnabled(demo.Cities[1], false);
    // The second argument of FindNode picks between a group (true) and an item (false) with the
    // same ID.
    EXPECT_FALSE(h->FindNode(demo.Cities[1], true)->Data.Enabled);
    ASSERT_NE(h->FindNode(demo.Cities[1], false), nullptr);
    // Two items are disabled, the storage picked by position and the one that shares its ID with
    // the city: 126 - 2 = 124. The disabled city is a group and does not count.
    EXPECT_EQ(h->CheckedCount(nullptr, true), 124);
    EXPECT_EQ(h->CheckedCount(nullptr, false), 126);
    EXPECT_EQ(h->GetCheckedIDsArr(nullptr, true).size(), 124);
    h->SetEnabledAll(true);

    // The null node gives 0; groups are never returned.
    h->SetCheckedAll(mctUncheck);
    root->Child(0)->CheckState = csCheckedNormal;
    root->Child(2)->CheckState = csCheckedNormal; // the group "Владимир"
    h->SetChecked(demo.StoragesByCity[1][0], csCheckedNormal);
    // The checked city "Владимир" is left out, and checking the node directly did not check its
    // storages either.
    EXPECT_EQ(h->GetCheckedIDsArr(), (TInt64DynArray{0, demo.StoragesByCity[1][0]}));
    EXPECT_EQ(h->GetCheckedCodesArr(), (QStringList{QString(), QStringLiteral("S041")}));
    EXPECT_EQ(h->GetCheckedNamesAsString(), h->NullName + QStringLiteral(",Склад 041"));
    // The first checked ID is that of the null node, so 0 here does not mean that nothing is
    // checked.
    EXPECT_EQ(h->GetCheckedIDFirst(), 0);
    // The null node becomes "is null" and its 0 stays out of the list. The parentheses keep the
    // "or" together when the caller joins further conditions with "and".
    EXPECT_EQ(h->GenCheckedSQL(QStringLiteral("a.ID"), nullptr),
              QStringLiteral("(a.ID in (%1) or a.ID is null)\r\n").arg(demo.StoragesByCity[1][0]));
    // With this overload the caller places the parts: the first %s takes " in (...)", the second
    // the given null condition. No parentheses are added.
    EXPECT_EQ(h->GenCheckedSQL(QStringLiteral("a.ID%s%s"), QStringLiteral(" or a.ID is null"), nullptr),
              QStringLiteral("a.ID in (%1) or a.ID is null\r\n").arg(demo.StoragesByCity[1][0]));
    EXPECT_TRUE(h->IsChecked(demo.StoragesByCity[1][0], csCheckedNormal));
    EXPECT_EQ(h->FindNode(demo.Cities[0], true), root->Child(2));

    // Invert swaps checked and unchecked and leaves mixed marks.
    root->Child(3)->CheckState = csMixedNormal;
    h->SetCheckedAll(mctInvert);
    EXPECT_EQ(root->Child(3)->CheckState, csMixedNormal);
    EXPECT_EQ(root->Child(0)->CheckState, csUncheckedNormal);
    // Before the call the null node and one storage were checked; inverted, the other 126 - 2 =
    // 124 items are.
    EXPECT_EQ(h->CheckedCount(), 124);

    // Reference elements.
    QObject edit;
    TzvRefElementBase *e = BindRefElement(&edit);
    EXPECT_EQ(GetRefElementBase(&edit, true), e);
    QObject unbound;
    try {
        GetRefElementBase(&unbound, true);
        FAIL();
    } catch (const Exception &ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("GetElement: искомый объект типа tzvRefElement не найден"));
    }
    e->SetIDInt(99);
    h->SynchronizeTo(&edit); // many checked: the element is cleared
    // One element cannot hold 124 IDs, so it is set to 0 and the old 99 does not stay behind.
    EXPECT_EQ(e->IDInt(), 0);
    const qint64 id17 = demo.StoragesByCity[2][16];
    e->SetIDInt(id17);
    h->SynchronizeFrom(&edit);
    // Taking over an ID replaces the whole selection: the 124 marks are gone and this storage
    // alone is checked.
    EXPECT_EQ(h->GetCheckedIDsArr(), TInt64DynArray{id17});
    e->SetIDInt(0);
    // Both Synchronize methods accept the element itself as well as the object it is bound to.
    h->SynchronizeTo(e);
    EXPECT_EQ(e->IDInt(), id17);
    e->SetIDInt(0);
    h->SynchronizeFrom(e); // ID 0 and one checked: everything unchecked
    EXPECT_EQ(h->CheckedCount(), 0);
    // An object without an element is skipped without an exception, in contrast to
    // GetRefElementBase with true above.
    h->SynchronizeFrom(&unbound); // ignored

    // A user's click on a city checks its items and the marks above follow.
    TCheckTreeModel *m = tree.TreeModel();
    TTreeNode *city = root->Child(2);
    // Going through setData is what spreads a mark to the children and parents; assigning
    // CheckState, as above, changes one node.
    ASSERT_TRUE(m->setData(m->IndexOf(city), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(h->CheckedCount(city), 40);
    ASSERT_TRUE(m->setData(m->IndexOf(city->Child(0)), Qt::Unchecked, Qt::CheckStateRole));
    // 39 of the 40 storages are still checked, so the city turns mixed, which the model reports to
    // the view as partially checked.
    EXPECT_EQ(city->CheckState, csMixedNormal);
    EXPECT_EQ(m->data(m->IndexOf(city), Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
}

TEST_F(data_ui_Trees, DocumentReasonCommands)
{
    CheckTreeView tree;
    auto *h = new TTreeViewHelperDocReasons(&tree, true, true);
    h->GenerateList();
    QStringList captions;
    for (QAction *a : tree.PopupMenu()->actions())
        captions << a->text();
    // The helper puts its own three commands at the end of the menu, so the last three captions
    // are compared and the entries before them may change.
    ASSERT_GE(captions.size(), 3);
    EXPECT_EQ(captions.mid(captions.size() - 3),
              (QStringList{QStringLiteral("Выделить все основания, являющиеся чеками ТЗ"),
                           QStringLiteral("Выделить все основания-перебросы"), QStringLiteral("Выделить все основания-возвраты")}));
    // Checked beforehand to show that the commands add to the selection: after SelectReturnReasons
    // there are two marks, this one and the return reason.
    h->SetChecked(demo.ReasonIn, csCheckedNormal);
    h->SelectReturnReasons();
    EXPECT_EQ(h->GetCheckedIDsArr().size(), 2);
    EXPECT_TRUE(h->IsChecked(demo.ReasonIn, csCheckedNormal));
    EXPECT_TRUE(h->IsChecked(demo.ReasonReturn, csCheckedNormal));
    // Runs the command through its menu action, found by object name, which also checks that the
    // action is connected.
    tree.findChild<QAction *>(QStringLiteral("TreeNSelectCash"))->trigger();
    h->SelectTransferReasons();
    QList<qint64> ids = h->GetCheckedIDsArr();
    std::sort(ids.begin(), ids.end());
    QList<qint64> expected{demo.ReasonIn, demo.ReasonReturn, demo.ReasonCash, demo.ReasonTransfer};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);

    // Without incoming reasons none of them is listed.
    CheckTreeView outOnly;
    auto *o = new TTreeViewHelperDocReasons(&outOnly, false, true);
    o->GenerateList();
    // The condition Is_in=0 also drops the reason that is both incoming and outgoing, even though
    // outgoing ones were asked for.
    for (qint64 id : {demo.ReasonIn, demo.ReasonInOut, demo.ReasonTransfer})
        EXPECT_EQ(o->FindNode(id, false), nullptr);
    EXPECT_NE(o->FindNode(demo.ReasonOut, false), nullptr);
    EXPECT_TRUE(o->SQLText.endsWith(QStringLiteral(" where 1=1 and Is_in=0")));
}

TEST_F(data_ui_Trees, StateSurvivesInTheSettingsFile)
{
    const qint64 item5 = demo.StoragesByCity[0][4];
    {
        // The form and its tree are gone at the end of this block, so the next block can get its
        // state from the settings file alone.
        TDemoForm form;
        auto *h = new TTreeViewHelperStorages(form.Tree);
        h->GenerateList();
        h->RestoreCheckedList();
        h->SetChecked(item5, csCheckedNormal);
        for (qint64 id : demo.StoragesByCity[1])
            h->SetChecked(id, csCheckedNormal);
        h->SaveCheckedList();
        h->SetGroupsOrder({0, 1});
        h->SaveGroupsOrder();
        EXPECT_EQ(h->OwnerFormName(), QStringLiteral("TDemoForm"));
    }
    const QString text = iniText();
    // Check marks are stored under form and tree, one line per item with its ID as key; 2 is
    // written for a checked item.
    EXPECT_TRUE(text.contains(QStringLiteral("[TDemoForm.Tree.CheckedItems]\r\n%1=2\r\n").arg(item5))) << text.toStdString();
    // The group order is stored under the class of the helper, so trees with the same kind of
    // helper share it, whichever form they are on.
    EXPECT_TRUE(text.contains(QStringLiteral("[TTreeViewHelperStorages]\r\nGroupsOrder=0,1\r\n"))) << text.toStdString();

    {
        TDemoForm form;
        auto *h = new TTreeViewHelperStorages(form.Tree);
        // Overridden by the next line: a saved order wins over one set in code. After
        // ClearGroupsOrderIni the same call keeps its effect.
        h->SetGroupsOrder({0});
        h->GenerateList(); // reads the saved order
        EXPECT_EQ(h->GroupsOrder, (QList<int>{0, 1}));
        h->ClearGroupsOrderIni();
        h->SetGroupsOrder({0});
        h->GenerateList();
        h->RestoreCheckedList();
        EXPECT_TRUE(h->IsChecked(item5, csCheckedNormal));
        // One storage of the first city and all 40 of the second.
        EXPECT_EQ(h->CheckedCount(), 41);
        TTreeNode *root = form.Tree->TreeModel()->Root();
        // The city marks follow from the restored items: 1 of 40 gives mixed, 40 of 40 checked,
        // none unchecked.
        EXPECT_EQ(root->Child(1)->CheckState, csMixedNormal);
        EXPECT_EQ(root->Child(2)->CheckState, csCheckedNormal);
        EXPECT_EQ(root->Child(3)->CheckState, csUncheckedNormal);
    }

    // Items under a section node are keyed with the section's ID; colours only when set.
    TDemoForm form(QStringLiteral("TreeGG"));
    form.Tree->SetColumns({QString(), QStringLiteral("Цвет")});
    auto *g = new TTreeViewHelperGoodsGroups(form.Tree);
    g->GenerateList();
    TTreeNode *group = g->FindNode(demo.CatSmall, demo.GroupsSmall.at(1), QString());
    ASSERT_TRUE(group);
    group->CheckState = csCheckedNormal;
    group->Data.BGColor = clRed;
    g->SaveCheckedList();
    g->SaveColorField();
    // The section ID in front keeps equal IDs in different sections apart.
    EXPECT_EQ(g->ItemKey(group), QStringLiteral("%1:%2").arg(demo.CatSmall).arg(demo.GroupsSmall.at(1)));
    const QString text2 = iniText();
    EXPECT_TRUE(text2.contains(QStringLiteral("[TDemoForm.TreeGG.CheckedItems]\r\n%1:%2=2\r\n")
                                   .arg(demo.CatSmall).arg(demo.GroupsSmall.at(1))));
    // Colours are written as plain numbers, clRed as 255. No font colour was set, so that section
    // is not written at all.
    EXPECT_TRUE(text2.contains(QStringLiteral("[TDemoForm.TreeGG.BGColors]\r\n%1:%2=255\r\n")
                                   .arg(demo.CatSmall).arg(demo.GroupsSmall.at(1))))
        << text2.toStdString();
    EXPECT_FALSE(text2.contains(QStringLiteral("[TDemoForm.TreeGG.FontColors]")));
    // With no font colour the cell names the background colour; a node with neither shows "не
    // указан".
    EXPECT_EQ(g->NodeText(group, 1), QStringLiteral("Красный"));
    EXPECT_EQ(g->NodeText(group->Parent, 1), QStringLiteral("не указан"));

    // Cleared in memory, then the list is rebuilt, so the red found afterwards can come only from
    // the file. The old node pointer is looked up again after the rebuild.
    group->Data.BGColor = clNone;
    g->GenerateList();
    g->RestoreColorField();
    group = g->FindNode(demo.CatSmall, demo.GroupsSmall.at(1), QString());
    EXPECT_EQ(group->Data.BGColor, clRed);
    EXPECT_EQ(group->Data.FontColor, clNone);
}

TEST_F(data_ui_Trees, ColumnsWidthsAndSorting)
{
    TDemoForm form;
    form.Tree->SetColumns({QString(), QStringLiteral("Код"), QStringLiteral("Записей"), QStringLiteral("?")});
    auto *h = new TTreeViewHelperPricesHeaders(form.Tree);
    // Columns are found by caption; two of these indexes may name the same column, and a caption
    // that is not in the header gives -1.
    EXPECT_EQ(h->CodeHeaderIndex(), 1);
    EXPECT_EQ(h->CountHeaderIndex(), 2);
    EXPECT_EQ(h->TXTHeaderIndex(), 3);
    EXPECT_EQ(h->DT1HeaderIndex(), 3);
    EXPECT_EQ(h->IDHeaderIndex(), -1);
    // A new caption works at once, without a rebuild. It is set back to "ID" so that no column
    // counts as the ID column when the list is built.
    h->SetIDHeaderName(QStringLiteral("Код"));
    EXPECT_EQ(h->IDHeaderIndex(), 1);
    h->SetIDHeaderName(QStringLiteral("ID"));
    h->GenerateList();
    form.Tree->TreeModel()->SetColumnWidth(1, 77);
    h->SaveGrid();
    EXPECT_TRUE(iniText().contains(QStringLiteral("[TTreeViewHelperPricesHeaders]\r\nColumns0.width=")));
    EXPECT_TRUE(iniText().contains(QStringLiteral("Columns1.width=77\r\n")));
    // Changed to a third value after saving, so that 77 can come back only from the file.
    form.Tree->TreeModel()->SetColumnWidth(1, 50);
    h->RestoreGrid();
    EXPECT_EQ(form.Tree->TreeModel()->ColumnWidth(1), 77);

    // Header clicks: a new column sorts, the same column reverses.
    TTreeNode *city = form.Tree->TreeModel()->Root()->Child(0);
    ASSERT_GE(city->ChildCount(), 1);
    TTreeNode *root = form.Tree->TreeModel()->Root();
    h->TreeStdHeaderClick(2);
    EXPECT_EQ(form.Tree->TreeModel()->SortColumn(), 2);
    QList<int> counts;
    for (const auto &c : root->Children)
        counts << c->Data.Cnt;
    // A click sorts the existing nodes in place, so root stays valid and its children are read
    // again in the new order.
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    h->TreeStdHeaderClick(2);
    counts.clear();
    for (const auto &c : root->Children)
        counts << c->Data.Cnt;
    EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend()));
    // With false as second argument the click on column 0 does not take over the sorting, which
    // stays on column 2.
    h->TreeStdHeaderClick(0, false);
    EXPECT_EQ(form.Tree->TreeModel()->SortColumn(), 2);
    h->SaveSorting();
    // Sorting is stored per form and tree, unlike the column widths, which go under the helper
    // class. Direction 1 is descending, left by the second click.
    EXPECT_TRUE(iniText().contains(QStringLiteral("[TDemoForm.Tree]\r\ntreeorgsortcolumn=2\r\ntreeorgsortdirection=1\r\n")))
        << iniText().toStdString();
    // Resets both column and direction, so InitSorting has to bring back both from the file.
    form.Tree->TreeModel()->SetSort(-1, Qt::AscendingOrder);
    h->InitSorting();
    EXPECT_EQ(form.Tree->TreeModel()->SortColumn(), 2);
    EXPECT_EQ(form.Tree->TreeModel()->SortDirection(), Qt::DescendingOrder);
}

#include "TreeViewHelperTest.moc"
