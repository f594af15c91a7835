#pragma once
// "Редактор договора" of a supplier contract over TContractInEditor, and EditContractIn.
#include "EditContractOutUnit.h"

class TEditContractInForm : public TContractFormBase
{
    Q_OBJECT
public:
    explicit TEditContractInForm(QWidget *parent = nullptr);

    TContractInEditor Model;

    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr;
    DateEdit *EditDateDoc = nullptr, *EditPayDeadline = nullptr, *EditDateStart = nullptr, *EditDateEnd = nullptr;
    QLineEdit *EditNumberDoc = nullptr, *EditDiscount = nullptr, *EditSummary = nullptr, *EditDaysEnd = nullptr,
              *EditID_PUBLIC = nullptr, *EditID_PUBLIC1 = nullptr, *EditBonusPercent = nullptr;
    QPlainTextEdit *EditComments = nullptr;

    void ModelToControls();
    void ControlsToModel();
};

// As EditContractOut for a supplier contract; the supplier comes from the caller.
qint64 EditContractIn(bool OrgEditable, qint64 OrgID, qint64 ContractID);
