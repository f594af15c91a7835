#pragma once
// "Редактор договора" of a client contract over TContractOutEditor, and EditContractOut, which
// shows it until the contract is saved or the user cancels.
#include "ContractEditors.h"

#include <QDialog>
#include <functional>

class DateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class TzvComboEdit;

// The shared look of the two contract editors: the two account fields and the MDLP lists.
class TContractFormBase : public QDialog
{
    Q_OBJECT
public:
    explicit TContractFormBase(QWidget *parent);

    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr;
    DateEdit *EditDateDoc = nullptr, *EditPayDeadline = nullptr, *EditDateStart = nullptr, *EditDateEnd = nullptr;
    QLineEdit *EditNumberDoc = nullptr, *EditDiscount = nullptr, *EditSummary = nullptr, *EditDaysEnd = nullptr,
              *EditID_PUBLIC = nullptr, *EditID_PUBLIC1 = nullptr;
    QPlainTextEdit *EditComments = nullptr;
    QLineEdit *EditShetAccounts = nullptr, *EditShetAccountsStorage = nullptr;
    QComboBox *EditMDLP_CONTRACT_TYPE = nullptr, *EditMDLP_SOURCE_TYPE = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

protected:
    // The fields both records have, into the controls and back.
    void CommonToControls(const TContractEditorBase &m);
    void CommonFromControls(TContractEditorBase &m) const;
    // The account fields' buttons: the organisation's accounts offered, the choice kept.
    void BindAccountButtons(TContractEditorBase &m, const std::function<void()> &before, const std::function<void()> &after);
    // Offers the organisation's accounts for an account field; the chosen one or the current.
    static qint64 ChooseAccount(qint64 current, qint64 org, const QString &noOrgWarning);
    static std::optional<Currency> MoneyField(QLineEdit *e);
    static void SetMoneyField(QLineEdit *e, const std::optional<Currency> &v);
};

class TEditContractOutForm : public TContractFormBase
{
    Q_OBJECT
public:
    explicit TEditContractOutForm(QWidget *parent = nullptr);

    TContractOutEditor Model;

    TzvComboEdit *EditContractType = nullptr, *EditManager = nullptr;
    QLineEdit *EditVisitorsCount = nullptr;
    QCheckBox *CheckStartTime = nullptr, *CheckEndTime = nullptr;
    QTimeEdit *EditStartTime = nullptr, *EditEndTime = nullptr;
    QPushButton *BtnAddNum = nullptr, *Button1 = nullptr;

    // The model's values into the controls and back.
    void ModelToControls();
    void ControlsToModel();

private:
    bool FSyncing = false;
};

// ContractID 0: a new contract. OrgID not 0 presets the client (its field then enabled as
// OrgEditable says). The saved contract's ID, or 0 when cancelled.
qint64 EditContractOut(bool OrgEditable, qint64 OrgID, qint64 ContractID);
