#include "GetPasswordForm.h"

#include "DialogParts.h"
#include "QueryDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TGetPasswordForm::TGetPasswordForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetPasswordForm"));
    setWindowTitle(querytext::PasswordCaption());
    auto *lay = new QVBoxLayout(this);
    Label1 = new QLabel(querytext::PasswordLabel(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    lay->addWidget(Label1);
    lay->addWidget(EditPassword);
    lay->addLayout(dialogparts::AddAcceptCancelRow(this));
    EditPassword->setFocus();
}
