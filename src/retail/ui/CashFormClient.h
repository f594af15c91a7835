#pragma once
// The receipt window's client bar and prescription row: the client, additional information,
// e-mail and order fields and the prescription's series, number and date, kept equal to the
// model's (see TCashFormGrid for the parts of the window).
#include "CashFormTotals.h"

class QToolBar;
class TzvComboEdit;
class TzvRefElement;

class TCashFormClient : public TCashFormTotals
{
protected:
    using TCashFormTotals::TCashFormTotals;

    TzvComboEdit *EditAgent = nullptr;
    TzvRefElement *FAgent = nullptr;
    QLineEdit *EditAddInfo = nullptr, *EditEMail = nullptr, *EditInfoPreq = nullptr;
    QWidget *PanelRecept = nullptr;
    QLineEdit *EditReceptSeria = nullptr, *EditReceptNumber = nullptr, *EditReceptDate = nullptr;
    // The client bar and its "*" button's menu (the bars' font size).
    QToolBar *ToolBarBtn1 = nullptr;
    QMenu *PopupMenusizesBtn = nullptr;
    // The window is showing the model's state: a client set then is not a client chosen.
    bool FSyncing = false;

    void buildClientFields();
    // The client bar and the prescription row at the end of Layout.
    void buildClientBar(QVBoxLayout *layout);
    // A client card scanned: the client and its information shown, the focus on the information.
    void bindClient();
    // The client set in the model shown in the client field.
    void refreshClient();
    // The fields' texts and the prescription row from the model.
    void refreshClientFields();
    // The edit fields' texts into the model (before printing).
    void syncFields();
};
