#include "BadSeriesWidgets.h"

#include "DateEdit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

QLineEdit *MakeNamedEdit(QWidget *Parent, const char *Name, bool ReadOnly)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    e->setReadOnly(ReadOnly);
    return e;
}

DateEdit *MakeEmptyDate(QWidget *Parent, const char *Name)
{
    auto *d = new DateEdit(Parent);
    d->setObjectName(QString::fromLatin1(Name));
    d->setSpecialValueText(QStringLiteral(" "));
    d->SetDate(0);
    return d;
}

QDialogButtonBox *MakeDialogButtons(QDialog *Dialog, const QString &Ok, const QString &Cancel)
{
    auto *b = new QDialogButtonBox(Dialog);
    b->addButton(Ok, QDialogButtonBox::AcceptRole)->setDefault(true);
    b->addButton(Cancel, QDialogButtonBox::RejectRole);
    QObject::connect(b, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    return b;
}
