#pragma once
// The receipt window, split by concern into parts stacked one on the other, each a class of its
// own: the receipt grid over the model's table with its cell edit box, the row memos and the
// grid's colour rules (this one), the totals panel and the status label (TCashFormTotals), the
// client, order and prescription fields (TCashFormClient), the sale-mode bar and the discount
// panel (TCashFormModes), the printout, the register and card-terminal switches and "Касса-доп."
// (TCashFormRegister), the action list, bars, menus, keys, the scanner and the voice prompts
// (TCashFormActions), and the window's life and wiring over them all (TCashForm). A part uses the
// parts below it directly and reaches a part above it through Form(); only TCashForm is ever
// made. Every decision is the model's (TCashDesk); the window routes keys and commands to it and
// shows what it leaves.
#include "CashDesk.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class DataSource;
class Exception;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QVBoxLayout;
class TCashForm;
class TzvDBGrid;

class TCashFormGrid : public QWidget
{
public:
    TCashDesk &Desk() { return *FDesk; }
    TzvDBGrid *Grid() const { return FGrid; }
    // A key typed into the grid: opens the cell's edit box with Text as its first characters.
    void GridTypeIn(const QString &Text);
    // The cell's edit box (nullptr when closed) and its confirmation.
    QLineEdit *CellEdit() const { return FCellEdit; }
    void AcceptCellEdit();

protected:
    explicit TCashFormGrid(QWidget *parent);
    TCashForm &Form();

    std::unique_ptr<TCashDesk> FDesk;
    DataSource *FSource = nullptr;
    TzvDBGrid *FGrid = nullptr;
    // The current row's information and the related goods' codes, under the grid.
    QPlainTextEdit *MemoInfo = nullptr, *MemoGoodsJoinCodes = nullptr;
    QSplitter *SplitterBottom = nullptr, *SplitterMemo = nullptr;
    QTimer *TimerBalances = nullptr;
    QLineEdit *FCellEdit = nullptr;
    QString FCellColumn;
    int FCellIndex = 0;

    // The grid over the receipt table with its columns; the memos; their place in the layout.
    void buildGrid();
    void buildMemos();
    void layOutGrid(QVBoxLayout *layout);
    // Every row's balances read again every 10 s.
    void buildBalancesTimer();
    // The model's hooks on the grid: the row shown, the focus, the selected column, the memo of
    // related goods.
    void bindGrid();
    // The grid's colour rules from the workstation's colours.
    void defineColourRules();
    void showRow();
    // Scrolls the grid sideways so that the current row's name is in view (the cursor stays in
    // its cell): after a scan, whose row the cursor leaves on its quantity.
    void showRowName();
    void closeCellEdit();
    void appendRow();
    // The grid column of BARCODE (-1 without one).
    int barcodeColumn() const;
    // A command of the model run with errors shown, then the view refreshed.
    void run(const std::function<void()> &f);
    // A command's error as an alert, none for the database away (ConnectionAwayError).
    void showError(const Exception &e);
    // A new action named Name among the window's actions.
    QAction *newAction(const char *Name, const char *Caption = "");
};
