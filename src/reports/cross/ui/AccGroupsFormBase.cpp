/*
 * Builds a report window whose filter pages and grid columns depend on FWindow. The constructor
 * creates the pages, ReadSettings fills their trees and restores the checks, and Query turns the
 * state of the controls into the conditions from which BuildQuery writes the SQL. Once a result is
 * shown, AfterShow has CheckFieldsInGrids match the generated grid columns to the fields that
 * arrived. A window lacks some pages, so the later steps test the control and helper pointers for
 * null before using them.
 */
#include "AccGroupsFormBase.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DataModule.h"
#include "zvdbGridSaver.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "NNVariantsFilter.h"
#include "NNVariantsUnit.h"
#include "RepoManager.h"
#include "ServiceRegistry.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString FilterOnlyActiveKey = QStringLiteral("FilterOnlyActive");

// Throws instead of returning null when the main module is not registered, so callers can use the
// result of the lookup directly.
fb::Database *accGroupsDB()
{
    const auto dm = GetService<IDMInterface>();
    if (!dm)
        throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
    return dm->GetDB();
}

} // namespace

TAccGroupsFormBase::TAccGroupsFormBase(QWidget *parent, TAccGroupsWindow Window, const QString &Caption,
                                       const QString &PrintGroup)
    : TReportForm(parent), FWindow(Window)
{
    setWindowTitle(Caption);
    RepoManager->GroupName = PrintGroup;
    Pager = PageControl;
    Pager->setObjectName(QStringLiteral("Pager"));

    // Pages left out for a window must leave their pointers null, as ReadSettings, WriteSettings
    // and Query take null to mean that the filter does not exist.
    if (GoodsRows()) {
        auto *common = new QWidget(Pager);
        new QVBoxLayout(common);
        CheckFilterOnlyActive = new QCheckBox(QStringLiteral("Фильтровать только активные коды"), common);
        CheckFilterOnlyActive->setObjectName(QStringLiteral("CheckFilterOnlyActive"));
        common->layout()->addWidget(CheckFilterOnlyActive);
        static_cast<QVBoxLayout *>(common->layout())->addStretch(1);
        Pager->addTab(common, QStringLiteral("Общие"));
    }
    if (FWindow != TAccGroupsWindow::GoodsPlans)
        ListStorages = addTree(QStringLiteral("Склады"), "ListStorages");
    if (GoodsRows()) {
        ListGoodsGroups = addTree(QStringLiteral("Товарные группы"), "ListGoodsGroups");
        TabSheetNNVariants = new QWidget(Pager);
        TabSheetNNVariants->setObjectName(QStringLiteral("TabSheetNNVariants"));
        new QVBoxLayout(TabSheetNNVariants);
        Pager->addTab(TabSheetNNVariants, QStringLiteral("Фильтры по кодам"));
    }
    if (FWindow != TAccGroupsWindow::GoodsStorages)
        ListAssortGroups = addTree(QStringLiteral("Асс.планы"), "ListAssortGroups");

    // ---- the design columns
    if (GoodsRows()) {
        AddGridColumn(Grid, QStringLiteral("CODE"), QStringLiteral("Код"), 60, -1);
        AddGridColumn(Grid, QStringLiteral("Name"), QStringLiteral("Наименование"), 157, -1);
        AddGridColumn(Grid, QStringLiteral("gr_name"), QStringLiteral("Товарные группы"), 169, -1);
        // The fixed count matches the design columns just added, so generated columns come after
        // the fixed part; change the two together.
        Grid->SetFixedCols(3);
    } else {
        AddGridColumn(Grid, QStringLiteral("ID"), QStringLiteral("Код"), 60, -1);
        AddGridColumn(Grid, QStringLiteral("Name"), QStringLiteral("Наименование"), 157, -1);
        AddGridColumnAligned(Grid, QStringLiteral("ACC_IND"), QStringLiteral("[Инд.]"), 53, -1, taCenter);
        Grid->SetFixedCols(2);
    }
    Grid->SetReadOnly(FWindow == TAccGroupsWindow::GoodsStorages);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Обновить"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonRefresh->setToolTip(QStringLiteral("Открыть / Обновить"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    SpButtonPrint->setToolTip(QStringLiteral("Печать"));
}

TAccGroupsFormBase::~TAccGroupsFormBase() = default;

// The page owns the tree and the pager owns the page through Qt parenting, so the returned pointer
// must not be deleted by the caller.
CheckTreeView *TAccGroupsFormBase::addTree(const QString &Caption, const char *Name)
{
    auto *page = new QWidget(Pager);
    new QVBoxLayout(page);
    auto *tree = new CheckTreeView(page);
    tree->setObjectName(QString::fromLatin1(Name));
    page->layout()->addWidget(tree);
    Pager->addTab(page, Caption);
    return tree;
}

void TAccGroupsFormBase::ReadSettings()
{
    // Window 0 shows a failure here as an alert; the plan windows let it through, as designed.
    auto create = [this] {
        // The box starts checked when no setting has been saved yet.
        if (CheckFilterOnlyActive)
            CheckFilterOnlyActive->setChecked(GetAppIniFile()->ReadBool(SettingsSection(), FilterOnlyActiveKey, true));
        // Each tree is filled before its checks are restored, because the saved checks need nodes
        // to apply to.
        if (ListStorages) {
            FStorages = new TTreeViewHelperStorages(ListStorages);
            FStorages->GenerateList();
            FStorages->RestoreGrid();
            FStorages->RestoreCheckedList();
        }
        if (ListGoodsGroups) {
            FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
            FGoodsGroups->GenerateList();
            FGoodsGroups->RestoreCheckedList();
        }
        if (ListAssortGroups) {
            FAssortGroups = new TTreeViewHelperAssortGroups(ListAssortGroups);
            FAssortGroups->GenerateList();
            FAssortGroups->RestoreGrid();
            FAssortGroups->RestoreCheckedList();
        }
        if (TabSheetNNVariants)
            NNVariants = EmbedNNVariantsForm(TabSheetNNVariants);
    };
    if (FWindow != TAccGroupsWindow::GoodsStorages) {
        create();
        return;
    }
    // A failure skips the remaining steps, so a tree can exist without its helper; this is why
    // Query and WriteSettings test the helpers and not the trees.
    try {
        create();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы: ") + windowTitle());
    }
}

void TAccGroupsFormBase::WriteSettings()
{
    if (CheckFilterOnlyActive)
        GetAppIniFile()->WriteBool(SettingsSection(), FilterOnlyActiveKey, CheckFilterOnlyActive->isChecked());
    // CheckFieldsInGrids enables the saver after creating the generated columns. Testing it here
    // avoids storing a layout while the saver is still off.
    if (FWindow == TAccGroupsWindow::GoodsStorages && Grid->SaverEnabled() && Grid->Saver())
        Grid->Saver()->SaveGrid();
    for (TTreeViewHelper *t : {FStorages, FGoodsGroups, FAssortGroups})
        if (t)
            t->SaveCheckedList();
}

TAccGroupsQuery TAccGroupsFormBase::Query() const
{
    TAccGroupsQuery q;
    q.Window = FWindow;
    q.FilterOnlyActive = CheckFilterOnlyActive && CheckFilterOnlyActive->isChecked();
    // Checked storages are passed on as they are, even when none is checked; there is no fallback
    // to the full list as there is for plans.
    if (FWindow == TAccGroupsWindow::GoodsStorages && FStorages) {
        const TInt64DynArray ids = FStorages->GetCheckedIDsArr();
        q.Storages.assign(ids.begin(), ids.end());
    }
    // With no plan checked, the IDs come from the tree's list instead of its checks, so an
    // untouched tree does not mean an empty choice of plans.
    if (FAssortGroups) {
        const TInt64DynArray ids = FAssortGroups->HasChecked() ? FAssortGroups->GetCheckedIDsArr()
                                                               : FAssortGroups->GetIDsArr(nullptr, false, false);
        q.Plans.assign(ids.begin(), ids.end());
    }
    // None checked and all checked both mean no restriction, so the condition is set only for a
    // partial choice: of 5 storages, 2 checked give a filter, 0 or 5 give none.
    if (FWindow == TAccGroupsWindow::StoragesPlans && FStorages && FStorages->HasChecked() && !FStorages->CheckedAll()) {
        // The lambda captures the helper itself and reads its checks when called, not now, so the
        // helper must outlive the query.
        TTreeViewHelper *s = FStorages;
        q.StoragesFilter = [s](TIDArray &arr) { return s->GenCheckedSQL(QStringLiteral("a.id"), &arr); };
    }
    // The cast yields null for a missing helper, which skips the filter. Both the ID and the code
    // field are handed over for the condition.
    if (auto *g = qobject_cast<TTreeViewHelperGoodsGroups *>(FGoodsGroups); g && g->CheckedCount() > 0)
        q.GoodsGroups = [g](TIDArray &arr) { return g->GenCheckedSQL(QStringLiteral("goods.id"), QStringLiteral("goods.code"), &arr); };
    // The condition and its parameters come from the same call and must travel together. The
    // const_cast is needed because this method is const while the lookup takes a non-const form.
    if (NNVariants) {
        const TNNSQLFilter nn = GetSQLFilter(QStringLiteral("goods.id"), QStringLiteral("goods.code"), QStringLiteral("goods.name"),
                                             GetNNVarsDataset(const_cast<TAccGroupsFormBase *>(this)));
        q.GoodsSetCondition = nn.Condition;
        q.GoodsSetParams = nn.Params;
    }
    return q;
}

void TAccGroupsFormBase::BuildQuery(TDBThread *Thread) { BuildAccGroupsSQL(Query(), *Thread); }

void TAccGroupsFormBase::AfterShow(TDBThread *)
{
    // The columns are matched to the new fields before the cursor moves to the first row.
    CheckFieldsInGrids();
    ResultDataSet()->First();
}

// Keeps generated columns that still have a field, deletes the others and adds the missing ones,
// so standing columns hold their place and width between refreshes. Design columns have kind None
// and are not touched.
void TAccGroupsFormBase::CheckFieldsInGrids()
{
    MemDataSet *ds = ResultDataSet();
    // Fetched before the layout is suspended, so a missing main module throws while the grid is
    // still in its normal state.
    fb::Database *db = accGroupsDB();
    Grid->StartLayout();
    // Widths of the standing generated columns of each kind, then the columns whose fields are gone.
    int widths[4] = {0, 0, 0, 0};
    TzvDBGridColumns &cols = Grid->Columns();
    // Walking backwards keeps the remaining indexes valid after a deletion.
    for (int i = cols.Count() - 1; i >= 0; --i) {
        const TAccGeneratedField f = AccGroupsField(FWindow, cols.Items(i)->FieldName());
        if (f.Kind == TAccColumnKind::None)
            continue;
        // The width is taken before the column may be deleted, so even a vanishing column passes
        // it on. The rightmost positive width of a kind wins: columns of 80 and then 95 give new
        // ones 95.
        int &w = widths[int(f.Kind)];
        if (w <= 0)
            w = cols.Items(i)->Width();
        if (!ds->FindField(cols.Items(i)->FieldName()))
            cols.Delete(i);
    }
    // Kinds without a standing column, as on the first showing, get the default width; index 0 is
    // None and stays unused.
    for (int k = 1; k < 4; ++k)
        if (widths[k] <= 0)
            widths[k] = AccGroupsDefaultWidth(TAccColumnKind(k));
    // New columns are added in field order, and a field that already has a column is skipped, so a
    // refresh makes no duplicates.
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const QString name = ds->Fields(i)->FieldName();
        const TAccGeneratedField f = AccGroupsField(FWindow, name);
        if (f.Kind == TAccColumnKind::None || FindGridColumn(Grid, name))
            continue;
        const int align = f.Kind == TAccColumnKind::Plans ? taLeftJustify : taCenter;
        TzvColumn *c = AddGridColumnAligned(Grid, name, AccGroupsCaption(db, f), widths[int(f.Kind)], -1, align);
        if (f.Kind == TAccColumnKind::Plan) {
            QFont bold = Grid->font();
            bold.setBold(true);
            c->SetFont(bold);
        }
    }
    Grid->StopLayout();
    // Enabled only now that the generated columns exist, which lets WriteSettings store the
    // layout.
    if (FWindow == TAccGroupsWindow::GoodsStorages)
        Grid->SetSaverEnabled(true);
    // Restoring comes last so that the saved layout finds the generated columns in place.
    if (Grid->Saver())
        Grid->Saver()->RestoreGrid();
}
