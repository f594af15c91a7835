#pragma once
// "Редактор договора" of a supplier contract over TContractInEditor, and EditContractIn.
#include "EditContractOutUnit.h"

class TEditContractInForm : public TContractFormBase
{
    Q_OBJECT
public:
    explicit TEditContractInForm(QWidget *parent = nullptr);

    TContractInEditor Model;

    QLineEdit *EditBonusPercent = nullptr;

    void ModelToControls();
    void ControlsToModel();
};

// As EditContractOut for a supplier contract; the supplier comes from the caller.
qint64 EditContractIn(bool OrgEditable, qint64 OrgID, qint64 ContractID);
