#include "EditTextUnit.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QDialogButtonBox *AcceptCancelButtons(QDialog *Dialog)
{
    auto *buttons = new QDialogButtonBox(Dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    return buttons;
}

TEditTextForm::TEditTextForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditTextForm"));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    QDialogButtonBox *buttons = AcceptCancelButtons(this);
    auto *l = new QVBoxLayout(this);
    l->addWidget(Memo, 1);
    l->addWidget(buttons);
    resize(400, 300);
}

bool TEditTextForm::EditLines(const QString &Caption, QStringList &Lines, QWidget *parent)
{
    TEditTextForm f(parent);
    f.setWindowTitle(Caption);
    f.Memo->setPlainText(Lines.join(QLatin1Char('\n')));
    if (f.exec() != QDialog::Accepted)
        return false;
    Lines = f.Memo->toPlainText().split(QLatin1Char('\n'));
    return true;
}
