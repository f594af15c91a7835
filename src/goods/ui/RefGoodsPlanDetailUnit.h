#pragma once
// The rows of one per-goods plan: "План закупок - детализация" (TRefGoodsInPlanDetailForm) and
// "План продаж - детализация" (TRefGoodsOutPlanDetailForm), one window per plan, found again
// by its PlanID. Goods chosen in the goods book arrive through AddFromRefGoods. Price, total
// and monthly quantity are edited in place over the cell (a digit typed on one of those
// columns opens the editor with it); closing the editor with Down or Up moves the row.
#include "GoodsPlanRows.h"
#include "InterfaceRefGoodsDestinationUnit.h"

#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QComboBox;
class QLabel;
class TGoodsPlanScriptsMenu;
class TInPlaceEditorForm;
class TzvDBGrid;

class TRefGoodsPlanDetailForm : public QWidget, public IInterfaceRefGoodsDestination
{
    Q_OBJECT
public:
    TRefGoodsPlanDetailForm(QWidget *parent, TGoodsPlanKind Kind);
    ~TRefGoodsPlanDetailForm() override;

    TGoodsPlanKind Kind() const { return FModel.Kind(); }
    qint64 PlanID() const { return FModel.PlanID; }
    void SetPlanID(qint64 ID);
    void Open(qint64 RowID);
    TGoodsPlanRows &Model() { return FModel; }
    DataSet &Rows() { return FModel.Rows; }

    bool IsOpened() override { return FModel.IsOpened(); }
    void ShowForm() override;
    qint64 AddFromRefGoods(qint64 ID) override;

    void EditPrice();
    // The cell editor over the selected column, starting with Initial (empty: the cell's value).
    void EditCell(const QString &Initial);

    // Runs a cell editor modally; true on OK. Tests replace it.
    std::function<bool(TInPlaceEditorForm &)> ExecEditor;

    TzvDBGrid *GridDetail = nullptr;
    QComboBox *EditOrder = nullptr;
    QLabel *LabelCount = nullptr;
    QAction *ActionOpen = nullptr, *ActionAdd = nullptr, *ActionEdit = nullptr, *ActionDel = nullptr;
    TGoodsPlanScriptsMenu *Scripts = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TGoodsPlanRows FModel;
    QString FDesignCaption;
    DataSource *FSource = nullptr;
    void runScript(QAction *Item);
};

class TRefGoodsInPlanDetailForm : public TRefGoodsPlanDetailForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRefGoodsInPlanDetailForm(QWidget *parent = nullptr) : TRefGoodsPlanDetailForm(parent, TGoodsPlanKind::In) {}
};

class TRefGoodsOutPlanDetailForm : public TRefGoodsPlanDetailForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRefGoodsOutPlanDetailForm(QWidget *parent = nullptr) : TRefGoodsPlanDetailForm(parent, TGoodsPlanKind::Out) {}
};
