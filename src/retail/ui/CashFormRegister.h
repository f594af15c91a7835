#pragma once
// The receipt window's printout and register: "Печать" through the report manager, the
// register and card-terminal switches, the register functions and the "Касса-доп." menu with
// the user's register scripts (see TCashFormGrid for the parts of the window).
#include "CashFormModes.h"

class TRepoManager;

class TCashFormRegister : public TCashFormModes
{
public:
    // "Печать": the non-fiscal printout through the report manager.
    void ActionPrintExecute();

protected:
    using TCashFormModes::TCashFormModes;

    // "Печать" (F4), the register and terminal switches and the "Касса-доп." menu.
    QAction *ActionPrint = nullptr, *SpButtonDoCash = nullptr, *SpButtonDoCards = nullptr;
    QAction *CheckNotKassa = nullptr, *CheckNotCards = nullptr;
    QAction *NSysAdminCancelCheck = nullptr, *NContinuePrint = nullptr;
    QAction *ActionSummaWithoutTovar = nullptr, *ActionVozvratWithoutTovar = nullptr;
    QToolButton *CashAdvButton = nullptr;
    QMenu *CashAdvMenu = nullptr;
    TRepoManager *RepoManager = nullptr;

    void buildCashActions();
    // The register functions of the action list, acting only while "Касса-доп." is enabled.
    void buildRegisterActions();
    void fillCashAdvMenu();
    // The switches' state and hints from the model and the user's rights.
    void refreshRegister();
};
