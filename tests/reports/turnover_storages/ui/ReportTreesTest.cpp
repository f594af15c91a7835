// The goods report and the summary turnover with their filter trees on the reports seed:
// reason, day, counterparty and document rows, the storage tree and the additional issues.
#include "CheckTreeView.h"
#include "DBThread.h"
#include "GoodsReportBlock.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "ReportsFixture.h"
#include "TreeViewHelperRef.h"
#include "TurnoverByStoragesBlock.h"

#include <QPointer>

namespace {

// A DateTime counts days from 30 December 1899, so 1 March 2024 is 45352.
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// Null becomes an empty string, so an expected empty text stands for a Null cell or an empty one.
// Float and BCD fields go through Currency to give plain digits such as 400.
QString text(Field *f)
{
    if (f->IsNull())
        return QString();
    return f->IsFloatField() || f->IsBCDField() ? f->AsCurrency().toPlainString() : f->AsString();
}

// A tree control with its helper; Check leaves exactly the given IDs checked.
template <class Helper, class... Args>
struct Tree
{
    explicit Tree(Args... args)
    {
        helper = new Helper(&view, args...);
        // Fills the tree. Check visits only nodes that exist, so this has to come first.
        helper->GenerateList();
    }
    void Check(const QList<qint64> &ids)
    {
        // Sets the state on the item nodes directly, checking those in ids and unchecking the
        // rest; other nodes are passed over. An ID without a node has no effect.
        ForEachNode(view.TreeModel()->Root(), [&](TTreeNode *n) {
            if (n->IsItem())
                n->CheckState = ids.contains(n->Data.ID) ? csCheckedNormal : csUncheckedNormal;
        });
    }
    CheckTreeView view;
    Helper *helper = nullptr;
};

} // namespace

class turnover_storages_ui_Trees : public ReportsTest
{
protected:
    // The private program folder is chosen before the base set-up runs, and the seeded database is
    // connected last, before a test builds its trees.
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        FreeTreeViewHelperIni();
        connect(seededPath());
    }
    void TearDown() override
    {
        FreeTreeViewHelperIni();
        ReportsTest::TearDown();
    }
    // Runs a statement written by build and gives its result.
    void run(const std::function<void(TDBThread &)> &build, MemDataSet &result)
    {
        QString error;
        // The statement, the result dataset and the error handler are all attached before start.
        // The QPointer is also taken first, since the thread object may be gone soon after it
        // runs; its turning null is the sign that the work is over. The handler writes to the
        // local error, so the wait has to come before that is read.
        auto *t = new TDBThread(true, enFibPlus);
        build(*t);
        t->SetReturnData(&result);
        t->OnTerminate = [&](TDBThread *) { error = t->ExceptionMessage(); };
        QPointer<TDBThread> ptr(t);
        t->start();
        ASSERT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    QList<qint64> ids(std::initializer_list<const char *> names)
    {
        QList<qint64> r;
        for (const char *n : names)
            r << seed()[QLatin1String(n)];
        return r;
    }
    static QString org(const char *code) { return QStringLiteral("Орг ") + QLatin1String(code); }
    static QString reason(const char *code) { return QStringLiteral("Основание ") + QLatin1String(code); }
};

TEST_F(turnover_storages_ui_Trees, GoodsReportDetailRows)
{
    using Reasons = Tree<TTreeViewHelperDocReasons, bool, bool>;
    struct Case
    {
        const char *name;
        // Picks the filter of the parameters that this case sets; the others keep their defaults.
        TTreeViewHelper *TGoodsReportParams::*tree;
        std::initializer_list<const char *> reasons;
        QString caption;
        QString sup;
    };
    // Captions are matched whole, down to dates without leading zeros and the two spaces before
    // the day.
    const Case cases[] = {
        {"reasons of issues", &TGoodsReportParams::ReasonsOut, {"R_SALE"}, "Расходы с основанием \"" + reason("R_SALE") + "\"", "400"},
        {"reasons and days of issues", &TGoodsReportParams::ReasonDaysOut, {"R_SALE"},
         "Расходы с основанием \"" + reason("R_SALE") + "\"  10.3.2024", "400"},
        {"counterparties of receipts", &TGoodsReportParams::OrgsIn, {"R_IN", "R_INN"}, "Приходы от \"" + org("SUP2") + "\"", "470"},
        {"documents of receipts", &TGoodsReportParams::DocsIn, {"R_INN"},
         "Приход №2 от 5.3.2024осн.:\"" + reason("R_INN") + "\", \"" + org("SUP2") + "\"", "470"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reasons tree(true, true);
        tree.Check(ids(c.reasons));
        TGoodsReportParams p;
        p.MinDate = day(2024, 3, 1);
        p.MaxDate = day(2024, 3, 31);
        // The parameters hold a plain pointer to the helper, so tree has to live until the run is
        // done.
        p.*c.tree = tree.helper;
        MemDataSet result;
        run([&](TDBThread &t) { BuildGoodsReportBlock(t, p); }, result);
        // Catches a caption that no row has, which the loop alone would pass over in silence.
        bool found = false;
        for (result.First(); !result.Eof(); result.Next())
            if (text(result.FieldByName(QStringLiteral("NAME"))) == c.caption) {
                found = true;
                EXPECT_EQ(text(result.FieldByName(QStringLiteral("SUMMARY_SUP"))), c.sup);
                // The document columns are checked for DocsIn alone, since its caption belongs to
                // a single document.
                if (c.tree == &TGoodsReportParams::DocsIn) {
                    EXPECT_EQ(result.FieldByName(QStringLiteral("ID_INVOICE"))->AsLargeInt(), seed()[QStringLiteral("IN2")]);
                    EXPECT_EQ(text(result.FieldByName(QStringLiteral("NUMBER_DOC"))), QStringLiteral("2"));
                    EXPECT_EQ(result.FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime(), day(2024, 3, 5));
                }
            }
        EXPECT_TRUE(found) << c.caption.toStdString();
    }
}

// The cash document OUT6 is expected last and without names. If names were carried over from row
// to row, it would show the text of a document before it.
TEST_F(turnover_storages_ui_Trees, DocumentRowsDoNotShowAnEarlierRowsNames)
{
    Tree<TTreeViewHelperDocReasons, bool, bool> tree(true, true);
    tree.Check(ids({"R_SALE", "R_TR", "R_CASH"}));
    TGoodsReportParams p;
    p.MinDate = day(2024, 3, 1);
    p.MaxDate = day(2024, 3, 31);
    p.DocsOut = tree.helper;
    MemDataSet result;
    run([&](TDBThread &t) { BuildGoodsReportBlock(t, p); }, result);
    std::vector<std::pair<qint64, QString>> docs;   // document, counterparty name
    // Starts as a mark that is not empty, so that a missing OUT6 does not pass for an empty name.
    QString cashName = QStringLiteral("?");
    for (result.First(); !result.Eof(); result.Next()) {
        // Rows without a document, such as the balances, are not part of this check.
        if (result.FieldByName(QStringLiteral("ID_INVOICE"))->IsNull())
            continue;
        const qint64 doc = result.FieldByName(QStringLiteral("ID_INVOICE"))->AsLargeInt();
        docs.push_back({doc, text(result.FieldByName(QStringLiteral("NAME_ORGS")))});
        if (doc == seed()[QStringLiteral("OUT6")])
            cashName = text(result.FieldByName(QStringLiteral("NAME")));
    }
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].first, seed()[QStringLiteral("OUT3")]);
    EXPECT_EQ(docs[1].first, seed()[QStringLiteral("OUT4")]);
    EXPECT_EQ(docs[2].first, seed()[QStringLiteral("OUT6")]);
    EXPECT_EQ(docs[2].second, QString());
    EXPECT_EQ(cashName, QString());
}

TEST_F(turnover_storages_ui_Trees, StorageTreeAndAdditionalIssues)
{
    {
        SCOPED_TRACE("goods report, storage S2 alone");
        Tree<TTreeViewHelperStorages> storages;
        storages.Check(ids({"S2"}));
        TGoodsReportParams p;
        p.MinDate = day(2024, 3, 1);
        p.MaxDate = day(2024, 3, 31);
        p.Storages = storages.helper;
        MemDataSet result;
        run([&](TDBThread &t) { BuildGoodsReportBlock(t, p); }, result);
        QStringList sups;
        for (result.First(); !result.Eof(); result.Next())
            sups << text(result.FieldByName(QStringLiteral("SUMMARY_SUP")));
        // Opening balance, receipts, issues and closing balance of S2 alone: the first is empty,
        // then 200 - 100 leaves 100.
        EXPECT_EQ(sups, (QStringList{"", "200", "100", "100"}));
    }
    struct Case
    {
        const char *name;
        std::initializer_list<const char *> reasons;   // checked; "*" all
        QString s2Adv;
    };
    // The additional issues are filled only for a partial choice: with no reason or all reasons
    // checked the cell stays empty, with the cash reason alone it is 100.
    for (const Case &c : {Case{"none checked", {}, ""}, Case{"all checked", {"*"}, ""}, Case{"cash reason", {"R_CASH"}, "100"}}) {
        SCOPED_TRACE(c.name);
        Tree<TTreeViewHelperDocReasons, bool, bool> reasons(true, true);
        // The size is tested first, because begin() of an empty list must not be read.
        if (c.reasons.size() == 1 && QLatin1String(*c.reasons.begin()) == QLatin1String("*"))
            reasons.helper->SetCheckedAll(mctCheck);
        else
            reasons.Check(ids(c.reasons));
        TTurnoverByStoragesParams p;
        p.MinDate = day(2024, 3, 1);
        p.MaxDate = day(2024, 3, 31);
        p.AdvReasons = reasons.helper;
        MemDataSet result;
        run([&](TDBThread &t) { BuildTurnoverByStoragesBlock(t, p); }, result);
        bool seen = false;
        for (result.First(); !result.Eof(); result.Next())
            if (text(result.FieldByName(QStringLiteral("NAME"))) == org("S2")) {
                seen = true;
                EXPECT_EQ(text(result.FieldByName(QStringLiteral("OUT_ADV_SUMMARY_SUP"))), c.s2Adv);
                // The total of issues is 100 in each case, so the additional column is a separate
                // figure and does not add to it.
                EXPECT_EQ(text(result.FieldByName(QStringLiteral("OUT_ALL_SUMMARY_SUP"))), QStringLiteral("100"));
            }
        EXPECT_TRUE(seen);
    }
}
