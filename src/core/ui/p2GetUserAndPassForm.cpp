/*
 * Builds the dialog in its constructor and ends it through the two buttons; the typed texts stay
 * in the public edits for the caller to read.
 */
#include "p2GetUserAndPassForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tp2GetUserAndPassForm::Tp2GetUserAndPassForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("p2GetUserAndPassForm"));
    setWindowTitle(QStringLiteral("Запрос пользователя"));
    EditUserName = new QLineEdit(this);
    EditUserName->setObjectName(QStringLiteral("EditUserName"));
    EditUserName->setEchoMode(QLineEdit::Password);
    EditPassWord = new QLineEdit(this);
    EditPassWord->setObjectName(QStringLiteral("EditPassWord"));
    EditPassWord->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Пользователь:"), EditUserName);
    form->addRow(QStringLiteral("Пароль:"), EditPassWord);

    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // Enter in either edit presses this button.
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    // Being the dialog's own layout, it takes ownership of the two layouts added to it.
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    connect(BtnOk, &QPushButton::clicked, this, [this] {
        // Set before accept(), so it is already true when exec() returns. Nothing sets it back, so
        // it stays true if the same instance is shown again.
        FOkResult = true;
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
