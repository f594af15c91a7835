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
    auto line = [&](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto date = [&](const char *name) {
        auto *d = new DateEdit(this);
        d->setObjectName(QLatin1String(name));
        return d;
    };
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    form->addRow(QStringLiteral("Поставщик/Организация:"), EditOrg);
    form->addRow(QStringLiteral("Счет контрагента по-умолчанию:"), EditShetAccounts);
    form->addRow(QStringLiteral("Наш счет по-умолчанию:"), EditShetAccountsStorage);
    EditDateDoc = date("EditDateDoc");
    form->addRow(QStringLiteral("дата договора"), EditDateDoc);
    EditNumberDoc = line("EditNumberDoc");
    form->addRow(QStringLiteral("номер договора"), EditNumberDoc);
    EditComments = new QPlainTextEdit(this);
    EditComments->setObjectName(QStringLiteral("EditComments"));
    EditComments->setMaximumHeight(60);
    form->addRow(QStringLiteral("Комментарий:"), EditComments);
    EditDateStart = date("EditDateStart");
    form->addRow(QStringLiteral("начало действия договора"), EditDateStart);
    EditDateEnd = date("EditDateEnd");
    form->addRow(QStringLiteral("окончание действия договора"), EditDateEnd);
    EditDaysEnd = line("EditDaysEnd");
    form->addRow(QStringLiteral("срок действия в днях"), EditDaysEnd);
    EditSummary = line("EditSummary");
    form->addRow(QStringLiteral("сумма договора"), EditSummary);
    EditDiscount = line("EditDiscount");
    form->addRow(QStringLiteral("сумма скидки"), EditDiscount);
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    form->addRow(QStringLiteral("Внутр.предприятие /склад:"), EditStorage);
    EditPayDeadline = date("EditPayDeadline");
    form->addRow(QStringLiteral("срок оплаты договора"), EditPayDeadline);
    form->addRow(QStringLiteral("-МДЛП: тип договора"), EditMDLP_CONTRACT_TYPE);
    form->addRow(QStringLiteral("-МДЛП: тип источника финансирования"), EditMDLP_SOURCE_TYPE);
    EditID_PUBLIC = line("EditID_PUBLIC");
    form->addRow(QStringLiteral("-идентификатор госконтракта"), EditID_PUBLIC);
    EditID_PUBLIC1 = line("EditID_PUBLIC1");
    form->addRow(QStringLiteral("-реестр.номер\nконтракта в ЕИС СЗ"), EditID_PUBLIC1);
    EditBonusPercent = line("EditBonusPercent");
    form->addRow(QStringLiteral("Гонорары (%)"), EditBonusPercent);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsInOrgs"));
    BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    auto account = [this](bool storage) {
        ControlsToModel();
        if (storage)
            Model.SetIDOrgAccountStorage(ChooseAccount(Model.IDOrgAccountStorage(), Model.IdStorage,
                                                       QStringLiteral("Не указан наш склад/внутр.предприятие")));
        else
            Model.SetIDOrgAccount(ChooseAccount(Model.IDOrgAccount(), Model.IdOrgs, QStringLiteral("Не указан контрагент")));
        ModelToControls();
    };
    auto *a1 = EditShetAccounts->addAction(QIcon(), QLineEdit::TrailingPosition);
    a1->setText(QStringLiteral("…"));
    connect(a1, &QAction::triggered, this, [account] { account(false); });
    auto *a2 = EditShetAccountsStorage->addAction(QIcon(), QLineEdit::TrailingPosition);
    a2->setText(QStringLiteral("…"));
    connect(a2, &QAction::triggered, this, [account] { account(true); });
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        ControlsToModel();
        if (Model.Accept() != 0)
            accept();
    });
    ModelToControls();
}

void TEditContractInForm::ModelToControls()
{
    const TContractInEditor &m = Model;
    SetComboID(EditOrg, m.IdOrgs);
    EditOrg->setEnabled(m.OrgEnabled);
    SetComboID(EditStorage, m.IdStorage);
    EditDateDoc->SetDate(m.DateDoc);
    EditNumberDoc->setText(m.NumberDoc);
    EditComments->setPlainText(m.Comments);
    EditDateStart->SetDate(m.DateStart);
    EditDateEnd->SetDate(m.DateEnd);
    EditDaysEnd->setText(m.DaysEnd ? QString::number(m.DaysEnd) : QString());
    EditSummary->setText(m.Summary.isZero() ? QString() : MoneyText(m.Summary));
    SetMoneyField(EditDiscount, m.Discount);
    EditPayDeadline->SetDate(m.PayDeadline);
    EditShetAccounts->setText(m.AccountText);
    EditShetAccountsStorage->setText(m.AccountStorageText);
    EditMDLP_CONTRACT_TYPE->setCurrentIndex(m.MdlpContractType);
    EditMDLP_SOURCE_TYPE->setCurrentIndex(m.MdlpSourceType);
    EditID_PUBLIC->setText(m.IdPublic);
    EditID_PUBLIC1->setText(m.IdPublic1);
    EditBonusPercent->setText(m.BonusPercent.isZero() ? QString() : MoneyText(m.BonusPercent));
    BtnOk->setEnabled(m.OkEnabled);
}

void TEditContractInForm::ControlsToModel()
{
    TContractInEditor &m = Model;
    m.IdOrgs = ComboID(EditOrg);
    m.IdStorage = ComboID(EditStorage);
    m.DateDoc = EditDateDoc->Date();
    m.NumberDoc = EditNumberDoc->text();
    m.Comments = EditComments->toPlainText();
    m.DateStart = EditDateStart->Date();
    m.DateEnd = EditDateEnd->Date();
    m.DaysEnd = EditDaysEnd->text().trimmed().toInt();
    m.Summary = ParseMoney(EditSummary->text());
    m.Discount = MoneyField(EditDiscount);
    m.PayDeadline = EditPayDeadline->Date();
    m.MdlpContractType = qMax(0, EditMDLP_CONTRACT_TYPE->currentIndex());
    m.MdlpSourceType = qMax(0, EditMDLP_SOURCE_TYPE->currentIndex());
    m.IdPublic = EditID_PUBLIC->text();
    m.IdPublic1 = EditID_PUBLIC1->text();
    const Currency bonus = ParseMoney(EditBonusPercent->text());
    m.BonusPercent = bonus < Currency() ? Currency() : bonus;
}

qint64 EditContractIn(bool OrgEditable, qint64 OrgID, qint64 ContractID)
{
    TEditContractInForm f;
    f.Model.Preset(OrgID, OrgEditable);
    if (ContractID != 0)
        f.Model.Load(ContractID);
    f.ModelToControls();
    if (f.exec() != QDialog::Accepted)
        return 0;
    return f.Model.ContractID;
}
