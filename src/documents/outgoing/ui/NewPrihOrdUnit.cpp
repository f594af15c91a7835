/*
 * Builds a small dialog with a date and a number as plain text fields, where the date travels
 * through SetDate and Date and the number is read and set directly on EditNomer. A zero DateTime
 * stands for no date in both directions.
 */
#include "NewPrihOrdUnit.h"

#include "Formatting.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNewPrihOrdForm::TNewPrihOrdForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewPrihOrdForm"));
    setWindowTitle(QStringLiteral("Приходный ордер:"));
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditDate = new QLineEdit(this);
    EditDate->setObjectName(QStringLiteral("EditDate"));
    EditNomer = new QLineEdit(this);
    EditNomer->setObjectName(QStringLiteral("EditNomer"));
    EditNomer->setMaxLength(20);
    form->addRow(QStringLiteral("-дата"), EditDate);
    form->addRow(QStringLiteral("-номер"), EditNomer);
    l->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
}

// Zero shows as an empty field instead of being formatted as a date.
void TNewPrihOrdForm::SetDate(DateTime Value) { EditDate->setText(Value != 0 ? DateToStr(Value) : QString()); }

DateTime TNewPrihOrdForm::Date() const
{
    // Starts from zero, so an empty field reads back as the same "no date" that SetDate accepts.
    DateTime d = 0;
    TryStrToDate(EditDate->text(), d);
    return d;
}
