#pragma once
// The lists of per-goods plans: "Планы закупок поштучно" (TRefGoodsInPlanForm) and "Планы
// продаж поштучно" (TRefGoodsOutPlanForm), one shell over the model of GoodsPlanRows.h.
// - The plan's header is added and edited in the reports' header dialog of the kind, created
//   by class name and given the property "ID"; without that dialog the two actions stay off.
// - Deleting asks first, closes the plan's open detail window and drops the row.
// - "Ред.состав" brings up the one detail window of the current plan, creating it when none
//   shows that plan.
// - Editing actions need the kind's right; "Скрипты" runs the kind's scripts with the list.
// The sort selector and the default script are kept in the window's section.
#include "GoodsPlanKind.h"
#include "MemDataSet.h"

#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QComboBox;
class QDialog;
class QLabel;
class TGoodsPlanScriptsMenu;
class TRefGoodsPlanDetailForm;
class TzvDBGrid;

class TRefGoodsPlanForm : public QWidget
{
    Q_OBJECT
public:
    TRefGoodsPlanForm(QWidget *parent, TGoodsPlanKind Kind);
    ~TRefGoodsPlanForm() override;

    TGoodsPlanKind Kind() const { return FKind; }
    // Reloads the list at the plan ID (0: the current one).
    void Open(qint64 ID);
    void EditPlan(bool Insert);
    void DeletePlan();
    // The detail window of the current plan, shown (nullptr when refused).
    TRefGoodsPlanDetailForm *EditRows();
    // The open detail window of the kind showing that plan, if any.
    TRefGoodsPlanDetailForm *FindDetail(qint64 PlanID) const;

    // Runs the header dialog modally; true on OK. Tests replace it.
    std::function<bool(QDialog &)> ExecDialog;

    MemDataSet Data;
    TzvDBGrid *GridHeader = nullptr;
    QComboBox *EditOrder = nullptr;
    QLabel *LabelCount = nullptr;
    QAction *ActionOpen = nullptr, *ActionAddPlan = nullptr, *ActionEditPlan = nullptr, *ActionDelPlan = nullptr,
            *ActionEdit = nullptr;
    TGoodsPlanScriptsMenu *Scripts = nullptr;

private:
    TGoodsPlanKind FKind;
    DataSource *FSource = nullptr;
    void runScript(QAction *Item);
};

class TRefGoodsInPlanForm : public TRefGoodsPlanForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRefGoodsInPlanForm(QWidget *parent = nullptr) : TRefGoodsPlanForm(parent, TGoodsPlanKind::In) {}
};

class TRefGoodsOutPlanForm : public TRefGoodsPlanForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRefGoodsOutPlanForm(QWidget *parent = nullptr) : TRefGoodsPlanForm(parent, TGoodsPlanKind::Out) {}
};

// The list window of the kind: the one alive, else a new one; then Open(0).
TRefGoodsPlanForm *ShowGoodsPlanList(TGoodsPlanKind Kind);
