#pragma once
// "Итого заказов:": the order totals of the summary price list per branch (GridTop) and per
// supplier, branch and price list (Grid), with the ticks of the requests to make, their ready
// marks and comments. "Принять" answers OK; "Отмена", Esc and F5 answer Cancel. The rules live
// in TMultiPriceOrderTotal.
#include "MultiPriceOrderTotal.h"

#include <QDialog>

class DataSource;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSplitter;
class TzvDBGrid;

class TMultiPriceOrderTotalForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMultiPriceOrderTotalForm(TMultiPrice *owner, QWidget *parent = nullptr);
    ~TMultiPriceOrderTotalForm() override;

    TMultiPriceOrderTotal &Model() { return FModel; }
    // Builds the totals (the owner's kept totals first) and shows the sums.
    void CalcTotals();
    void ShowSummary();
    // A click on a CHECKED or CAN_USE cell of the current row toggles it.
    void ToggleCell(const QString &fieldName);
    // The branch comment through "Выбор комментария".
    void EditBranchComment();

    TzvDBGrid *GridTop = nullptr;
    TzvDBGrid *Grid = nullptr;
    QSplitter *Splitter = nullptr;
    QLabel *LabSumma = nullptr;
    QLabel *LabSummaChecked = nullptr;
    QCheckBox *CheckFilterBranches = nullptr;
    QAction *ActionRefuse = nullptr;
    QAction *ActionDuplicateComment = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TMultiPriceOrderTotal FModel;
    DataSource *FDSTop = nullptr;
    DataSource *FDS = nullptr;
};

// "Выбор комментария": one comment for every row.
class TGetCommentForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetCommentForm(QWidget *parent = nullptr);
    QLineEdit *EditComment = nullptr;
};

// Asks for a comment starting from text; false on Cancel.
bool GetCommentText(QString &text, QWidget *parent = nullptr);
