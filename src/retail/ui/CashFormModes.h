#pragma once
// The receipt window's sale-mode bar and discount panel: the ten sale-mode actions, "СК. %",
// the hard discount "-%" with its button, the price-script buttons and the discount label, and
// the font size of the bars (see TCashFormGrid for the parts of the window).
#include "CashFormClient.h"

#include <QHash>
#include <QList>

class QToolButton;

class TCashFormModes : public TCashFormClient
{
public:
    // Font size of the sale-mode and client bars (0: keep) and the layout that follows it.
    void ApplyToolbarFontSize(int Value);
    int ToolbarFontSize() const { return FToolbarFontSize; }

protected:
    using TCashFormClient::TCashFormClient;

    QToolBar *FModesBar = nullptr; // ToolBarBtn
    QHash<QString, QAction *> FModes;
    // "СК. %" (F10), the hard discount "-%" (Alt+F10) with its button, and the price-script
    // buttons (actions with the tag 135 beside it).
    QAction *ActionNacenka = nullptr, *ActionNacDef = nullptr;
    QToolButton *ButtonNacDef = nullptr;
    QList<QAction *> FPriceScriptActions;
    QWidget *PanelTop = nullptr, *PanelDiscount = nullptr;
    QLabel *LabDiscount = nullptr;
    int FToolbarFontSize = 0, StdToolBtnFontSize = 0;

    void buildDiscountActions();
    void buildModes();
    // The sale-mode bar in its order with the discount panel to its right, at the end of Layout.
    void buildTopPanel(QVBoxLayout *layout);
    void buildPriceScripts();
    // The bars' font-size menu, on the sale-mode, client and command bars.
    void buildBarSizesMenu(QWidget *CommandBar);
    // The sale-mode actions' state from the model.
    void refreshModes();
    // The discount commands' state, captions and label from the model (Open: a receipt is open).
    void refreshDiscounts(bool Open);
};
