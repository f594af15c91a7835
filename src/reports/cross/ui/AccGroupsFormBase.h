#pragma once
// The assortment-plan cross windows (AccGroupsQuery): goods by storages, storages by plans and
// goods by plans. A run adds one grid column per generated field, captioned by the name of the
// storage or plan its name carries; a run after the choice changed deletes the columns whose
// fields are gone, so the columns follow the checked storages or plans.
//
// - Goods by storages: the balance column "<storage>|Остаток" (80 wide, centred) and the plan
//   column "<storage>|Планы" (250, left) per checked storage, the widths of a standing column of
//   the kind kept; the grid's layout saver is switched on after the first run.
// - The plan windows: one centred bold column per plan (the checked ones, else every plan),
//   50 wide unless a plan column stands; the stored layout is restored, the saver stays off.
// - Kept: "FilterOnlyActive" (goods windows) and the trees' checked nodes.
// - A failure while the statement is built shows "Ошибка при генерации запроса: " + caption; at
//   completion "Ошибка при завершении запроса для отчетной формы: " + caption.
#include "AccGroupsQuery.h"
#include "ReportFormUnit.h"

class CheckTreeView;
class QCheckBox;
class TNNVariantsForm;
class TTreeViewHelper;

class TAccGroupsFormBase : public TReportForm
{
    Q_OBJECT
public:
    ~TAccGroupsFormBase() override;

    // Adds and deletes the generated columns for the shown result.
    void CheckFieldsInGrids();
    // The run's choices from the controls.
    TAccGroupsQuery Query() const;
    TAccGroupsWindow Window() const { return FWindow; }

    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr;
    QTabWidget *Pager = nullptr;
    QCheckBox *CheckFilterOnlyActive = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListGoodsGroups = nullptr, *ListAssortGroups = nullptr;
    QWidget *TabSheetNNVariants = nullptr;
    TNNVariantsForm *NNVariants = nullptr;

protected:
    TAccGroupsFormBase(QWidget *parent, TAccGroupsWindow Window, const QString &Caption, const QString &PrintGroup);
    bool GoodsRows() const { return FWindow != TAccGroupsWindow::StoragesPlans; }

    QString Subject() const override { return windowTitle(); }
    QString BuildErrorHeader() const override { return QStringLiteral("Ошибка при генерации запроса: ") + windowTitle(); }
    QString DoneErrorHeader() const override
    {
        return QStringLiteral("Ошибка при завершении запроса для отчетной формы: ") + windowTitle();
    }
    void BuildQuery(TDBThread *Thread) override;
    bool HasSelection() const override { return false; }
    void AfterShow(TDBThread *Thread) override;
    void ReadSettings() override;
    void WriteSettings() override;

private:
    CheckTreeView *addTree(const QString &Caption, const char *Name);
    TAccGroupsWindow FWindow;
    TTreeViewHelper *FStorages = nullptr, *FGoodsGroups = nullptr, *FAssortGroups = nullptr;
};
