/*
 * Installs the dialog's root layout and button row, so call it once per dialog, with the controls'
 * layout already created.
 */
#include "ExchangeDialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

void FinishExchangeDialog(QDialog *dialog, QLayout *controls, const QString &okText, std::function<void()> beforeAccept)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, beforeAccept] {
        // Calling an empty std::function would throw std::bad_function_call, so a dialog without a
        // hook goes straight to accept().
        if (beforeAccept)
            beforeAccept();
        dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(controls);
    layout->addWidget(buttons);
}
