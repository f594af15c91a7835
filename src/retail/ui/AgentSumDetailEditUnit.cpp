#include "AgentSumDetailEditUnit.h"

#include "DateEdit.h"
#include "ComboeditClassHelper.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

TAgentSumDetailEditForm::TAgentSumDetailEditForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AgentSumDetailEditForm"));
    auto *form = new QFormLayout(this);
    EditDAte = new DateEdit(this);
    EditDAte->setObjectName(QStringLiteral("EditDAte"));
    EditDAte->SetDate(std::floor(dt::Now()));
    EditNumber = new QLineEdit(this);
    EditNumber->setObjectName(QStringLiteral("EditNumber"));
    EditNumber->setValidator(new QIntValidator(0, INT_MAX, EditNumber));
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    Storage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    EditComment = new QLineEdit(this);
    EditComment->setObjectName(QStringLiteral("EditComment"));
    EditSumm = new QDoubleSpinBox(this);
    EditSumm->setObjectName(QStringLiteral("EditSumm"));
    EditSumm->setDecimals(2);
    EditSumm->setRange(-1e12, 1e12);
    form->addRow(QStringLiteral("- дата"), EditDAte);
    form->addRow(QStringLiteral("- номер"), EditNumber);
    form->addRow(QStringLiteral("- склад"), EditStorage);
    form->addRow(QStringLiteral("- комментарий"), EditComment);
    form->addRow(QStringLiteral("- сумма"), EditSumm);
    auto *buttons = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("Принять"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    form->addRow(buttons);
}
