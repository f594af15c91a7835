/*
 * Creates preset widgets, actions and captions for the register windows. The makers give their
 * result a parent, which then owns it; only the radio maker also puts it into a layout, so the
 * other widgets must be placed by the caller.
 */
#include "BadSeriesWidgets.h"

#include "DateEdit.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

QLineEdit *MakeNamedEdit(QWidget *Parent, const char *Name, bool ReadOnly)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    e->setReadOnly(ReadOnly);
    return e;
}

// Date 0 counts as no date, and the blank special value text makes such a field look empty instead
// of showing a date.
DateEdit *MakeEmptyDate(QWidget *Parent, const char *Name)
{
    auto *d = new DateEdit(Parent);
    d->setObjectName(QString::fromLatin1(Name));
    d->setSpecialValueText(QStringLiteral(" "));
    d->SetDate(0);
    return d;
}

// The accept and reject roles make the box emit accepted and rejected, so the captions can be any
// text.
QDialogButtonBox *MakeDialogButtons(QDialog *Dialog, const QString &Ok, const QString &Cancel)
{
    auto *b = new QDialogButtonBox(Dialog);
    b->addButton(Ok, QDialogButtonBox::AcceptRole)->setDefault(true);
    b->addButton(Cancel, QDialogButtonBox::RejectRole);
    QObject::connect(b, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    return b;
}

QAction *MakeNamedAction(QWidget *Owner, const char *Name, const QString &Caption, const QString &Hint, const QKeySequence &Key)
{
    auto *a = new QAction(Caption, Owner);
    a->setObjectName(QString::fromLatin1(Name));
    a->setToolTip(Hint);
    if (!Key.isEmpty())
        a->setShortcut(Key);
    // Ties the shortcut to the window, so it works even if the action sits in no menu or toolbar.
    Owner->addAction(a);
    return a;
}

// Radio buttons with the same Parent exclude each other by default; two independent choices need
// separate parents or button groups.
QRadioButton *AddNamedRadio(QWidget *Parent, QBoxLayout *Layout, const char *Name, const QString &Text)
{
    auto *r = new QRadioButton(Text, Parent);
    r->setObjectName(QString::fromLatin1(Name));
    Layout->addWidget(r);
    return r;
}

QString OutsideFileImportCaption()
{
    return QStringLiteral("Импорт из внешнего файла (требуется стыковка наименований полей и расстановка кодов товаров, "
                          "производителей и поставщиков собственными силами)");
}

QString FarmnetImportCaption()
{
    return QStringLiteral("Импорт из системы Фармнет (www.farmnet.ru)\nТребуется установленная система фармнет, \nнастройки "
                          "подключения к ней см.  в параметрах работы программы.\nСинхронизация справочников предполагается "
                          "самостоятельная.");
}

QString MedZakazImportCaption()
{
    return QStringLiteral("Импорт из системы МедЗаказ (www.medzakaz.ru)\nТребуется установленная система МедЗаказ, "
                          "\nСинхронизация справочников предполагается самостоятельная.");
}
