/*
 * Builds the dialog for a cash amount and, through Ask, shows it modally under the caller's
 * caption. Ask makes a new dialog for each question, so no entry carries over from the one before,
 * and it hands the amount back only after OK.
 */
#include "GetMoneyUnit.h"

#include "AppIniFile.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TGetMoneyForm::TGetMoneyForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetMoneyForm"));
    setWindowTitle(QStringLiteral("Внесение суммы"));
    auto *form = new QFormLayout(this);
    EditSumma = new QDoubleSpinBox(this);
    EditSumma->setObjectName(QStringLiteral("EditSumma"));
    EditSumma->setDecimals(2);
    // Negative amounts cannot be entered; the sign or direction of the money is up to the caller.
    // Zero is accepted.
    EditSumma->setRange(0, 1e12);
    form->addRow(QStringLiteral("Укажите сумму:"), EditSumma);
    // Makes the whole-number fields alike: both accept 0 to 1000000 and differ only in their
    // object name.
    auto whole = [this](const char *name) {
        auto *e = new QSpinBox(this);
        e->setObjectName(QLatin1String(name));
        e->setRange(0, 1000000);
        return e;
    };
    EditDevice = whole("EditDevice");
    LabDevice = new QLabel(QStringLiteral("Укажите кассу:"), this);
    LabDevice->setObjectName(QStringLiteral("LabDevice"));
    form->addRow(LabDevice, EditDevice);
    EditSection = whole("EditSection");
    form->addRow(QStringLiteral("Укажите отдел:"), EditSection);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Without cash device groups there is no register to choose.
    const bool groups = GetAppIniFile()->CashDeviceGroupCount() > 0;
    LabDevice->setEnabled(groups);
    EditDevice->setEnabled(groups);
}

bool TGetMoneyForm::Ask(const QString &Caption, Currency &Value)
{
    TGetMoneyForm f(QApplication::activeWindow());
    f.setWindowTitle(Caption);
    // On cancel Value keeps what the caller had in it, so the result has to be tested before the
    // amount is used.
    if (f.exec() != QDialog::Accepted)
        return false;
    // Two decimals as typed; through the text so that no binary fraction reaches the amount.
    Value = Currency::fromDouble(QString::number(f.EditSumma->value(), 'f', 2).toDouble());
    return true;
}
