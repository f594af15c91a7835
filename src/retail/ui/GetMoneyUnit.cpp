#include "GetMoneyUnit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

TGetMoneyForm::TGetMoneyForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetMoneyForm"));
    auto *form = new QFormLayout(this);
    EditSumma = new QDoubleSpinBox(this);
    EditSumma->setObjectName(QStringLiteral("EditSumma"));
    EditSumma->setDecimals(2);
    EditSumma->setRange(0, 1e12);
    form->addRow(QStringLiteral("Сумма:"), EditSumma);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

bool TGetMoneyForm::Ask(const QString &Caption, Currency &Value)
{
    TGetMoneyForm f(QApplication::activeWindow());
    f.setWindowTitle(Caption);
    if (f.exec() != QDialog::Accepted)
        return false;
    // Two decimals as typed; through the text so that no binary fraction reaches the amount.
    Value = Currency::fromDouble(QString::number(f.EditSumma->value(), 'f', 2).toDouble());
    return true;
}
