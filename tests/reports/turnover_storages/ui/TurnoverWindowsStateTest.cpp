// What the turnover windows keep and how they react: the summary window's settings across a
// reopening, its storage and supplier pickers following their trees and back, its print
// variables, a stop in either window, and the goods report's start date moved to the earliest
// date the user may see.
#include "TurnoverWindowTest.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DateEdit.h"
#include "MemDataSet.h"
#include "DataSource.h"
#include "UibHelpers.h"
#include "zvWaitUnit1.h"
#include "OborotSumUnit.h"
#include "OborotSummaryStoragesUnit.h"
#include "RefElement.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvVariants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {

// Drives the two turnover windows without a main window and checks the state they hold around a
// run. The tests share the program-wide user, the ini file and the data module set up by the
// fixture, so most windows set NotSave to keep their choices out of later tests. Dates go in as
// day numbers counted from 30.12.1899. Figures are read from the in-memory result once a run has
// ended.
const auto day = TurnoverDay;

// Makes RepoNeedData callable from a test, so the print variables can be filled without printing.
class SummaryProbe : public TOborotSummaryStoragesForm
{
public:
    using TOborotSummaryStoragesForm::RepoNeedData;
};

// Gives an empty Variant both for a name that is not in the list and for an entry whose object is
// not a TVarListObject, so a missing variable shows up as a failed comparison and not as a crash.
Variant variable(TRepoManager *m, const char *name)
{
    const StringList &vars = m->VarList();
    const int i = vars.IndexOfName(QString::fromLatin1(name));
    if (i < 0)
        return Variant();
    auto obj = std::dynamic_pointer_cast<TVarListObject>(vars.Objects(i));
    return obj ? obj->Value : Variant();
}

// A user's click on the check mark of the tree node with that ID.
void click(TTreeViewHelper *tree, qint64 id, bool checked)
{
    // The node must exist, or the ASSERT leaves click at once. UserSetCheck is used in place of
    // SetChecked because the pickers are expected to react to a user's click.
    TTreeNode *node = tree->FindNode(id, false);
    ASSERT_NE(node, nullptr) << id;
    tree->Model()->UserSetCheck(node, checked);
}

// Zero means that the picker has no choice.
qint64 pickerID(TzvComboEdit *edit) { return GetRefElementBase(edit, true)->IDInt(); }

} // namespace

class turnover_storages_ui_WindowState : public TurnoverWindowTest
{
};

TEST_F(turnover_storages_ui_WindowState, SummarySettingsSurviveReopening)
{
    const qint64 cash = seed()[QStringLiteral("R_CASH")];
    {
        QPointer<TOborotSummaryStoragesForm> first = new TOborotSummaryStoragesForm;
        first->EditOrder->setCurrentIndex(3);
        first->EditStatus->setCurrentIndex(1);
        first->CheckDetail->setCurrentIndex(1);
        first->CheckNotSuspendCleanData->setChecked(true);
        first->DocReasons->SetChecked(cash, csCheckedNormal);
        first->EditMinDate->SetDate(day(2020, 1, 1));
        first->show();
        first->close();
        // If closing only queued the form for deletion, it dies here and the QPointer turns null,
        // which makes the delete below a no-op. If the form is still alive, that delete frees it.
        // Either way it is gone before the second window reads the settings.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete first.data();
    }
    TOborotSummaryStoragesForm f;
    EXPECT_EQ(f.EditOrder->currentIndex(), 3);
    EXPECT_EQ(f.EditStatus->currentIndex(), 1);
    EXPECT_EQ(f.CheckDetail->currentIndex(), 1);
    EXPECT_TRUE(f.CheckNotSuspendCleanData->isChecked());
    EXPECT_EQ(f.DocReasons->GetCheckedIDsAsString(), QString::number(cash));
    EXPECT_NE(f.EditMinDate->Date(), day(2020, 1, 1)) << "the period is not kept";
    f.NotSave = true;

    // A stored totals height under 100 is raised to 100.
    GetAppIniFile()->WriteInteger(QStringLiteral("TOborotSummaryStoragesForm"), QStringLiteral("SUMMARY_HEIGHT"), 50);
    TOborotSummaryStoragesForm low;
    low.resize(800, 700);
    low.show();
    // The totals grid gets its real height only on the current page and after the layout events
    // have run, so both come before the check.
    low.PageControl->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_GE(low.GridSummary->height(), 100);
    low.NotSave = true;
    low.hide();
}

TEST_F(turnover_storages_ui_WindowState, PickersAndTreesFollowEachOther)
{
    const qint64 s1 = seed()[QStringLiteral("S1")], s2 = seed()[QStringLiteral("S2")];
    const qint64 sup1 = seed()[QStringLiteral("SUP1")], sup2 = seed()[QStringLiteral("SUP2")];
    TOborotSummaryStoragesForm f;
    f.NotSave = true;

    // The storage picker checks its storage alone in the tree.
    GetRefElementBase(f.EditStorage, true)->SetIDInt(s2);
    EXPECT_EQ(f.Storages->GetCheckedIDsAsString(), QString::number(s2));
    // A second check in the tree clears the picker, a single one chooses it.
    click(f.Storages, s1, true);
    EXPECT_EQ(pickerID(f.EditStorage), 0);
    click(f.Storages, s2, false);
    EXPECT_EQ(pickerID(f.EditStorage), s1);
    // With no storage checked the picker shows 0, the same as with two checked: it names a storage
    // only while exactly one is checked.
    click(f.Storages, s1, false);
    EXPECT_EQ(pickerID(f.EditStorage), 0);

    // The same for the suppliers.
    click(f.Suppliers, sup1, true);
    EXPECT_EQ(pickerID(f.EditSupplier), sup1);
    GetRefElementBase(f.EditSupplier, true)->SetIDInt(sup2);
    EXPECT_EQ(f.Suppliers->GetCheckedIDsAsString(), QString::number(sup2));
    GetRefElementBase(f.EditSupplier, true)->SetIDInt(0);
    EXPECT_EQ(f.Suppliers->CheckedCount(), 0);
}

TEST_F(turnover_storages_ui_WindowState, SummaryPrintVariablesNameTheTotals)
{
    const qint64 cash = seed()[QStringLiteral("R_CASH")], s1 = seed()[QStringLiteral("S1")];
    SummaryProbe f;
    f.NotSave = true;
    f.EditMinDate->SetDate(day(2024, 3, 1));
    f.EditMaxDate->SetDate(day(2024, 3, 31));
    // Index 3 is the order whose caption is expected in VarSort below.
    f.EditOrder->setCurrentIndex(3);
    f.DocReasons->SetChecked(cash, csCheckedNormal);
    f.Storages->SetChecked(s1, csCheckedNormal);
    run(f);
    f.RepoNeedData();
    TRepoManager *m = f.RepoManager;
    EXPECT_EQ(variable(m, "VarReasonList").toString(), QString::number(cash));
    EXPECT_EQ(variable(m, "VarStorageList").toString(), QString::number(s1));
    EXPECT_EQ(variable(m, "VarSort").toString(), QStringLiteral("Остаток конечный(-)"));
    EXPECT_EQ(variable(m, "VARFinance").toInt64(), 0);
    EXPECT_EQ(variable(m, "VARFinanceName").toString(), QString());
    EXPECT_EQ(variable(m, "VARCDS_SUMMARY").toString(), f.SummaryDataSet()->Name);
    ASSERT_EQ(m->AdvDatasets().size(), 1u);
    // The print gets the window's own dataset, not a copy, so its 11 rows are the totals just
    // shown.
    EXPECT_EQ(m->AdvDatasets().front(), f.SummaryDataSet());
    EXPECT_EQ(m->AdvDatasets().front()->RecordCount(), 11);
}

TEST_F(turnover_storages_ui_WindowState, StopLeavesGridsEmptyAndFiltersAsTheyWere)
{
    // The zero timer is queued before Open and fires once the run processes events, when the wait
    // object can be found among the window's children. The window is the timer's context, so the
    // callback is dropped if the window dies first.
    auto stopAtOnce = [](QWidget *w) {
        QTimer::singleShot(0, w, [w] {
            if (auto *wait = w->findChild<TMyWait *>())
                wait->SetStopped(true);
        });
    };
    {
        SCOPED_TRACE("summary turnover");
        TOborotSummaryStoragesForm f;
        f.NotSave = true;
        f.EditMinDate->SetDate(day(2024, 3, 1));
        f.EditMaxDate->SetDate(day(2024, 3, 31));
        f.CheckDetail->setCurrentIndex(0);
        run(f);
        ASSERT_EQ(f.SummaryDataSet()->RecordCount(), 11);
        stopAtOnce(&f);
        // The checks follow without any waiting, so Open(true) has to come back with the run
        // already ended. The run before it left 11 totals, which shows that a stop empties the
        // grid but not the dataset behind it.
        f.Open(true);
        EXPECT_FALSE(f.IsShown());
        EXPECT_EQ(f.GridSummary->DataSource()->DataSet(), nullptr) << "the totals grid stays empty";
        EXPECT_EQ(f.SummaryDataSet()->RecordCount(), 11) << "the previous totals are kept";
        EXPECT_EQ(f.EditMinDate->Date(), day(2024, 3, 1));
        EXPECT_EQ(f.CheckDetail->currentIndex(), 0);
        EXPECT_TRUE(f.ToolBar->isEnabled());
    }
    {
        SCOPED_TRACE("goods report");
        TOborotSumForm f;
        f.NotSave = true;
        f.EditMinDate->SetDate(day(2024, 3, 1));
        f.EditMaxDate->SetDate(day(2024, 3, 31));
        f.CheckSkladDivide->setChecked(true);
        stopAtOnce(&f);
        f.Open(true);
        EXPECT_FALSE(f.IsShown());
        EXPECT_EQ(f.EditMaxDate->Date(), day(2024, 3, 31));
        EXPECT_TRUE(f.CheckSkladDivide->isChecked());
        EXPECT_TRUE(f.ToolBar->isEnabled());
    }
}

TEST_F(turnover_storages_ui_WindowState, GoodsReportStartMovesToTheEarliestVisibleDate)
{
    // An ordinary user (level 2) with the earliest visible date 05.03.2024.
    UserProgram()->SetUserLevel(2);
    SetProgramMinDateSeeDoc(day(2024, 3, 5));
    TOborotSumForm f;
    f.NotSave = true;
    f.EditMinDate->SetDate(day(2024, 3, 1));
    f.EditMaxDate->SetDate(day(2024, 3, 31));
    f.Open(true);
    // The earliest date and the user level are program-wide. They are put back before the first
    // ASSERT, which would leave the test on failure and hand them on to the next one.
    SetProgramMinDateSeeDoc(0);
    UserProgram()->SetUserLevel(0);
    ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.EditMinDate->Date(), day(2024, 3, 5));
    MemDataSet *ds = f.ResultDataSet();
    // The requested 01.03 lies before the allowed 05.03, so both the date edit and the opening
    // row's caption must carry the later day.
    ds->First();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Остаток на начало 05.03.2024"));
}

TEST_F(turnover_storages_ui_WindowState, GoodsGroupKeepsItsGoodsOnly)
{
    // A copy of the seed with one category whose group holds G10.
    const QString copy = seededPath(true);
    qint64 group = 0;
    {
        auto db = testdb::Attach(copy);
        const qint64 cat =
            uib::UIBExecSQLDB(QStringLiteral("insert into goods_groups_cat (name) values ('Категория') returning id"), {}, db.get()).toInt64();
        group = uib::UIBExecSQLDB(QStringLiteral("insert into goods_groups (name, id_goods_groups_cat) values ('Группа А', ?) returning id"),
                                  {Variant(cat)}, db.get())
                    .toInt64();
        uib::UIBExecSQLDB(QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (?, ?)"),
                          {Variant(seed()[QStringLiteral("G10")]), Variant(group)}, db.get());
        db->Detach();
    }
    // The old module goes first and the database name is changed before the new one is made, so
    // the window below reads the copy with the new group.
    FTDM.reset();
    UserProgram()->SetDatabaseName(copy);
    FTDM = MakeProgramDataModule(copy);

    TOborotSumForm f;
    f.NotSave = true;
    f.EditMinDate->SetDate(day(2024, 3, 1));
    f.EditMaxDate->SetDate(day(2024, 3, 31));
    // Whatever an earlier window kept: no option, no reason.
    for (QCheckBox *b : {f.CheckSkladDivide, f.CheckTransferSummary, f.CheckReturnSummary, f.CheckTZSummary, f.CheckDetailTZ})
        b->setChecked(false);
    // Checked reasons would change the rows of the report, and the windows load what an earlier
    // one stored, so every tree is cleared by hand.
    for (TTreeViewHelper *t : f.Reasons)
        t->SetCheckedAll(mctUncheck);
    f.GoodsGroups->SetChecked(group, csCheckedNormal);
    ASSERT_EQ(f.GoodsGroups->CheckedCount(), 1);
    run(f);
    QStringList sums;
    MemDataSet *ds = f.ResultDataSet();
    for (ds->First(); !ds->Eof(); ds->Next())
        sums << TurnoverText(ds->FieldByName(QStringLiteral("SUMMARY_SUP")));
    // Opening, receipts, issues and closing of G10 alone: 1000 + 640 - 600 = 1040. Goods outside
    // the group would raise the opening and closing sums.
    EXPECT_EQ(sums, (QStringList{"1000", "640", "600", "1040"}));
}
