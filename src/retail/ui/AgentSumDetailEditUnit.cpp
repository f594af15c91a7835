/*
 * Builds the edit dialog for one sum row: five labelled editors in a form layout over an
 * accept/cancel row. The constructor only creates and configures the widgets; values go in and out
 * through the public pointers, so no row is read or written here.
 */
#include "AgentSumDetailEditUnit.h"

#include "DialogParts.h"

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
    // The floor drops the time of day and leaves midnight: 45000.75 becomes 45000.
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
    // Negative sums are allowed. Without an explicit range a QDoubleSpinBox would stop at 0 to
    // 99.99.
    EditSumm->setRange(-1e12, 1e12);
    form->addRow(QStringLiteral("- дата"), EditDAte);
    form->addRow(QStringLiteral("- номер"), EditNumber);
    form->addRow(QStringLiteral("- склад"), EditStorage);
    form->addRow(QStringLiteral("- комментарий"), EditComment);
    form->addRow(QStringLiteral("- сумма"), EditSumm);
    form->addRow(dialogparts::AddAcceptCancelRow(this));
    // The buttons are found by object name, so this must follow AddAcceptCancelRow; a name that is
    // not there leaves nullptr.
    BtnOk = findChild<QPushButton *>(QStringLiteral("BtnOk"));
    BtnCancel = findChild<QPushButton *>(QStringLiteral("BtnCancel"));
}
