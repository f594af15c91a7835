/*
 * Edits one revenue plan entry through three accessor pairs that translate between plain values
 * and the widgets. A caller sets the values, runs the dialog and reads them back once it is
 * accepted. An absent date or storage is expressed as 0 in both directions.
 */
#include "EditCashPlanUnit.h"

#include "DateEdit.h"
#include "Rounding.h"
#include "ValidateEdit.h"
#include "p2RefElementOrgsUnit.h"
#include "ComboeditClassHelper.h"
#include "zvComboEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

TEditCashPlanForm::TEditCashPlanForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditCashPlanForm"));
    setWindowTitle(QStringLiteral("Редактор плана выручки"));
    auto *form = new QFormLayout(this);
    EditDateStart = new DateEdit(this);
    EditDateStart->setObjectName(QStringLiteral("EditDateStart"));
    // The earliest date stands for "no date" and shows no text.
    EditDateStart->setSpecialValueText(QStringLiteral(" "));
    // The special text set above is one blank because Qt treats an empty one as switched off and
    // would print the earliest date.
    EditDateStart->SetDate(0);
    form->addRow(QStringLiteral("- начало действия"), EditDateStart);
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    EditStorage->setToolTip(QStringLiteral("Контрагентов можно выбирать из списка!"));
    FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>());
    // The binding was made without a filter name and left it empty; this sets the one the picker
    // starts with.
    if (FStorage)
        FStorage->SetDefaultSelectFilterAction(QStringLiteral("FilterIsStorage"));
    form->addRow(QStringLiteral("- склад"), EditStorage);
    EditSumm = new ValidateEdit(this);
    EditSumm->setObjectName(QStringLiteral("EditSumm"));
    form->addRow(QStringLiteral("- сумма"), EditSumm);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The widget cannot hold "no date", so its minimum is translated back to 0. Without this test the
// caller would get the earliest date as a real start.
DateTime TEditCashPlanForm::DateStart() const { return EditDateStart->date() == EditDateStart->minimumDate() ? 0 : EditDateStart->Date(); }
void TEditCashPlanForm::SetDateStart(DateTime Value) { EditDateStart->SetDate(Value); }
qint64 TEditCashPlanForm::IDStorage() const { return FStorage ? FStorage->IDInt() : 0; }
void TEditCashPlanForm::SetIDStorage(qint64 Value)
{
    if (FStorage)
        FStorage->SetIDInt(Value);
}
Currency TEditCashPlanForm::Summary() const { return Currency::fromDouble(zvRoundTo(EditSumm->Value(), -2)); }
void TEditCashPlanForm::SetSummary(Currency Value) { EditSumm->SetValue(Value.toDouble()); }
