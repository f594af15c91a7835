/*
 * Edits one transfer of auto-generation rules in a modal form. The caller fills it with
 * SetTransfer, runs the dialog and takes the values back with Transfer if it was accepted. Nothing
 * is stored here: the two buttons only close the dialog with their result.
 */
#include "EditInvoicesAutoGenAdvUnit.h"

#include "DateEdit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

TEditInvoicesAutoGenAdvForm::TEditInvoicesAutoGenAdvForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Перенос автогенерации"));
    auto *form = new QFormLayout(this);
    EditDateTo = new DateEdit(this);
    EditDateTo->setObjectName(QStringLiteral("EditDateTo"));
    // A new transfer starts with today as its activation date; SetTransfer overwrites it for an
    // existing one.
    EditDateTo->SetDate(dt::Date());
    form->addRow(QStringLiteral("- дата активации правила переноса"), EditDateTo);
    EditDAteFrom = new DateEdit(this);
    EditDAteFrom->setObjectName(QStringLiteral("EditDAteFrom"));
    // Starts at 0 and not today, as the label below lets the user leave this date out, in which
    // case no source rules are used.
    EditDAteFrom->SetDate(0);
    form->addRow(QStringLiteral("- дата, правила которой будут задействованы\n(дату можно не указывать,\nтогда никакие правила не используются)"),
                 EditDAteFrom);
    EditIsReplace = new QCheckBox(QStringLiteral("Заменять данные полностью (то есть, правила на дату активации будут не активны, "
                                                 "в противном случае они объединяются)"),
                                  this);
    EditIsReplace->setObjectName(QStringLiteral("EditIsReplace"));
    form->addRow(EditIsReplace);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TEditInvoicesAutoGenAdvForm::SetTransfer(const TInvAutoGenTransfer &t)
{
    // The Id has no control on the form. It is kept aside so that Transfer returns the same
    // record's Id; without SetTransfer it stays 0.
    FId = t.Id;
    EditDateTo->SetDate(t.DateTo);
    EditDAteFrom->SetDate(t.DateFrom);
    EditIsReplace->setChecked(t.IsReplace);
}

// Reads the controls as they stand, whichever button closed the dialog, so the caller must check
// the dialog result before using the values.
TInvAutoGenTransfer TEditInvoicesAutoGenAdvForm::Transfer() const
{
    TInvAutoGenTransfer t;
    t.Id = FId;
    t.DateTo = EditDateTo->Date();
    t.DateFrom = EditDAteFrom->Date();
    t.IsReplace = EditIsReplace->isChecked();
    return t;
}
