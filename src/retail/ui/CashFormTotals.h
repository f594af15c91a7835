#pragma once
// The receipt window's totals panel: the received sum, the change, the total and the total plus
// percent, the register's state and the status label (row ":" rows), with their sizes and
// colours (see TCashFormGrid for the parts of the window).
#include "CashFormGrid.h"

#include <QPointer>

class QLabel;
class QMenu;

class TCashFormTotals : public TCashFormGrid
{
public:
    // Size step of the totals panel.
    int IncPanelSummarySizes() const { return FIncPanelSummarySizes; }
    void SetIncPanelSummarySizes(int Value);
    // The text of the status label (row ":" rows), and the label set to it (the grid's row moved).
    QString StatusText() const;
    void updateStatusLabel();

protected:
    explicit TCashFormTotals(QWidget *parent);
    ~TCashFormTotals() override;

    QWidget *PanelSummary = nullptr;
    QLineEdit *CurrencySum = nullptr; // what the customer handed over
    QLabel *LabItogNal = nullptr, *LabSumma = nullptr, *LabSummaAdv = nullptr, *LabSummaNacen = nullptr;
    QLabel *LabCashSummary = nullptr, *DBStatusLabel = nullptr, *LabKassa = nullptr, *LabCards = nullptr;
    QLabel *LabKassaState = nullptr; // the register's state in words, in the status line
    QLabel *LabSummaCaption = nullptr, *LabSummaAdvCaption = nullptr;
    QTimer *TimerClearSumma = nullptr;
    int FIncPanelSummarySizes = 2;
    // Font sizes and colours of the totals, the status label and the memos.
    QMenu *PopupMenuSizes = nullptr, *PopupMenuStatus = nullptr, *PopupMenuMemo = nullptr;
    QPointer<QWidget> FSizesMenuTarget;
    struct TStatusObserver;
    std::unique_ptr<TStatusObserver> FStatusObserver;

    void buildTotals();
    // A finished receipt's received sum and change cleared after the workstation's delay.
    void buildClearTimer();
    // The status label follows the receipt table.
    void bindStatusLabel();
    void buildSizesMenus();
    // The totals, the change and the register's hints from the model.
    void refreshTotals();
    void fontStep(QWidget *w, int delta);
    // "Цвет шрифта" of the totals control the menu was opened on.
    void chooseFontColour();
};
