/*
 * Shows a supplier contract in a modal dialog, adding a bonus percentage to the fields inherited
 * from TContractFormBase. The form owns its model, and values cross between the two in whole sets:
 * ModelToControls fills the fields and ControlsToModel reads them back. Pressing "Принять" reads
 * the fields first and then asks the model to accept them. EditContractIn wraps this in one
 * blocking call.
 */
#include "EditContractInUnit.h"

#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "PaymentFormsCommon.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditContractInForm::TEditContractInForm(QWidget *parent) : TContractFormBase(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    form->addRow(QStringLiteral("Поставщик/Организация:"), EditOrg);
    form->addRow(QStringLiteral("Счет контрагента по-умолчанию:"), EditShetAccounts);
    form->addRow(QStringLiteral("Наш счет по-умолчанию:"), EditShetAccountsStorage);
    form->addRow(QStringLiteral("дата договора"), EditDateDoc);
    form->addRow(QStringLiteral("номер договора"), EditNumberDoc);
    form->addRow(QStringLiteral("Комментарий:"), EditComments);
    form->addRow(QStringLiteral("начало действия договора"), EditDateStart);
    form->addRow(QStringLiteral("окончание действия договора"), EditDateEnd);
    form->addRow(QStringLiteral("срок действия в днях"), EditDaysEnd);
    form->addRow(QStringLiteral("сумма договора"), EditSummary);
    form->addRow(QStringLiteral("сумма скидки"), EditDiscount);
    form->addRow(QStringLiteral("Внутр.предприятие /склад:"), EditStorage);
    form->addRow(QStringLiteral("срок оплаты договора"), EditPayDeadline);
    form->addRow(QStringLiteral("-МДЛП: тип договора"), EditMDLP_CONTRACT_TYPE);
    form->addRow(QStringLiteral("-МДЛП: тип источника финансирования"), EditMDLP_SOURCE_TYPE);
    form->addRow(QStringLiteral("-идентификатор госконтракта"), EditID_PUBLIC);
    form->addRow(QStringLiteral("-реестр.номер\nконтракта в ЕИС СЗ"), EditID_PUBLIC1);
    EditBonusPercent = new QLineEdit(this);
    EditBonusPercent->setObjectName(QStringLiteral("EditBonusPercent"));
    form->addRow(QStringLiteral("Гонорары (%)"), EditBonusPercent);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    // Neither picker has a change reaction here, so a new choice reaches the model only with the
    // next ControlsToModel.
    BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsInOrgs"));
    BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    // The account choice ends by refilling the whole form from the model, so the fields are read
    // into it beforehand; without that, text typed since the last exchange would be lost.
    BindAccountButtons(Model, [this] { ControlsToModel(); }, [this] { ModelToControls(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        ControlsToModel();
        // On a zero result the dialog stays open with the entries untouched.
        if (Model.Accept() != 0)
            accept();
    });
    ModelToControls();
}

void TEditContractInForm::ModelToControls()
{
    CommonToControls(Model);
    // A zero percentage is shown as a blank field.
    EditBonusPercent->setText(Model.BonusPercent.isZero() ? QString() : MoneyText(Model.BonusPercent));
}

void TEditContractInForm::ControlsToModel()
{
    CommonFromControls(Model);
    const Currency bonus = ParseMoney(EditBonusPercent->text());
    // A negative percentage is stored as zero, so -5 becomes 0 and shows as blank at the next
    // refill.
    Model.BonusPercent = bonus < Currency() ? Currency() : bonus;
}

qint64 EditContractIn(bool OrgEditable, qint64 OrgID, qint64 ContractID)
{
    TEditContractInForm f;
    f.Model.Preset(OrgID, OrgEditable);
    if (ContractID != 0)
        f.Model.Load(ContractID);
    // The constructor filled the fields from a still empty model, so they are filled again after
    // Preset and Load.
    f.ModelToControls();
    if (f.exec() != QDialog::Accepted)
        return 0;
    return f.Model.ContractID;
}
