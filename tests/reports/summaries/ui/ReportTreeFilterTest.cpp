// Tree filters of the report frame on the demo references: 100 checked storages are a literal
// list, 101 go through TEMP_IDS, all checked adds nothing; each gives the rows a plain query
// over the same IDs gives.
#include "CheckTreeView.h"
#include "DBThread.h"
#include "DataModule.h"
#include "DemoReferences.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "ReportFormUnit.h"
#include "ReportQueryUnit.h"
#include "TestDatabase.h"
#include "TreeViewHelperRef.h"

#include <QSet>
#include <QVBoxLayout>

namespace {

// A report with one filter, the storages tree, and the statement of its last run kept in LastSQL,
// so a test can see which form the filter took as well as the rows it gave.
class TTreeReportForm : public TReportForm
{
public:
    TTreeReportForm()
    {
        Tree = new CheckTreeView(PanelTop);
        Tree->setObjectName(QStringLiteral("ListStorages"));
        auto *h = new TTreeViewHelperStorages(Tree);
        h->GenerateList();
        InitFrame();
    }
    CheckTreeView *Tree;
    QString LastSQL;

protected:
    QString Subject() const override { return QStringLiteral("складам"); }
    void BuildQuery(TDBThread *t) override
    {
        // The "where true" lets the filter be appended as "and ..." or left out altogether with
        // the statement still valid.
        t->AddSQL(QStringLiteral("select i.id, i.id_storage from in_invoices i where true"));
        AddReportTreeFilter(*t, Tree, QStringLiteral("i.id_storage"), true);
        // Copied after the filter is added, so the text shows the condition or its absence.
        LastSQL = t->SQLText;
    }
};

// Group nodes are skipped. The list keeps the walk's order, which the test relies on when it
// checks the first so many items.
QList<TTreeNode *> items(TTreeNode *root)
{
    QList<TTreeNode *> out;
    ForEachNode(root, [&](TTreeNode *n) {
        if (n->IsItem())
            out << n;
    });
    return out;
}

} // namespace

class summaries_ui_Trees : public DbTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        DbTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        FreeTreeViewHelperIni();
        demo = FillDemoReferences(db());
        // One invoice per storage, so the number of rows a run gives equals the number of storages
        // checked.
        fb::RunOnDatabase(db(), true, [&](fb::Transaction *tr) {
            tr->StartTransaction();
            for (qint64 storage : demo.AllStorages)
                fb::QueryValue(tr, QStringLiteral("insert into in_invoices (date_doc, id_storage) values ('2024-03-01', ?) returning id"),
                               {Variant(storage)});
            tr->Commit();
        });
        dm = std::make_unique<TCustomDM>();
        dm->DatabaseName = path();
        dm->Connect(false);
        dm->RegisterServices();
        port = std::make_shared<TRecordingUiPort>();
        prev = SetUiPort(port);
    }
    void TearDown() override
    {
        SetUiPort(prev);
        FreeTreeViewHelperIni();
        // The data module is connected to the database at path(), so it goes before the base class
        // tears that down.
        dm.reset();
        DbTest::TearDown();
    }
    DemoReferences demo;
    std::unique_ptr<TCustomDM> dm;
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> prev;
};

TEST_F(summaries_ui_Trees, LiteralListTempIdsOrNothing)
{
    TTreeReportForm f;
    const QList<TTreeNode *> nodes = items(f.Tree->TreeModel()->Root());
    // The cases rest on this count: 100 and 101 must leave some storages unchecked, and 125 must
    // be all of them.
    ASSERT_EQ(nodes.size(), 125);
    struct Case
    {
        int checked;
        bool tempIds, condition;
    };
    for (const Case c : {Case{100, false, true}, Case{101, true, true}, Case{125, false, false}}) {
        SCOPED_TRACE(c.checked);
        QSet<qint64> expected;
        for (int i = 0; i < nodes.size(); ++i) {
            // Every item is written, checked or not, so nothing of the previous case's choice
            // remains.
            nodes[i]->CheckState = i < c.checked ? csCheckedNormal : csUncheckedNormal;
            if (i < c.checked)
                expected << nodes[i]->Data.ID;
        }
        f.NotSave = true;
        f.Open(true);
        ASSERT_TRUE(f.IsShown());
        EXPECT_EQ(f.LastSQL.contains(QStringLiteral("TEMP_IDS")), c.tempIds) << f.LastSQL.toStdString();
        // The "and" is part of the search because i.id_storage also stands in the select list and
        // would be found with no filter at all.
        EXPECT_EQ(f.LastSQL.contains(QStringLiteral("and i.id_storage")), c.condition) << f.LastSQL.toStdString();
        QSet<qint64> got;
        MemDataSet *r = f.ResultDataSet();
        for (r->First(); !r->Eof(); r->Next())
            got << r->FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt();
        EXPECT_EQ(got, expected);
        // The set above hides repeated rows; the count would show a storage returned twice.
        EXPECT_EQ(r->RecordCount(), c.checked);
    }
    EXPECT_EQ(fb::QueryValueDB(db(), QStringLiteral("select count(*) from temp_ids"), {}).toInt(), 0)
        << "the thread's rows go with its transaction";
}
