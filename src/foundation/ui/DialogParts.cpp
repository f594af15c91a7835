#include "DialogParts.h"

#include "DateEdit.h"
#include "FormatSettings.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace dialogparts {

QRect DialogScreenRect()
{
    QScreen *screen = nullptr;
    if (QWidget *w = QApplication::activeWindow())
        screen = w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QHBoxLayout *AddAcceptCancelRow(QDialog *dialog, QPushButton *&Ok, QPushButton *&Cancel, const char *OkName,
                                const char *CancelName)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    Ok = new QPushButton(QStringLiteral("Принять"), dialog);
    Ok->setObjectName(QLatin1String(OkName));
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    Cancel->setObjectName(QLatin1String(CancelName));
    row->addWidget(Ok);
    row->addWidget(Cancel);
    return row;
}

QHBoxLayout *AddAcceptCancelRow(QDialog *dialog)
{
    QPushButton *ok = nullptr, *cancel = nullptr;
    QHBoxLayout *row = AddAcceptCancelRow(dialog, ok, cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

void KeepInFront(QDialog *dialog)
{
    auto *timer = new QTimer(dialog);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, dialog, [dialog] {
        if (dialog->isVisible()) {
            dialog->raise();
            dialog->activateWindow();
        }
    });
    timer->start();
}

QString QtShortDateFormat()
{
    QString f = GetFormatSettings().ShortDateFormat;
    if (f.isEmpty())
        return QStringLiteral("dd.MM.yyyy");
    // The program's "m" is the month; Qt's month is "M".
    f.replace(QLatin1Char('m'), QLatin1Char('M'));
    return f;
}

QDateEdit *NewDateEdit(QWidget *parent, const QString &objectName)
{
    // The program's date box: the empty date shows blank.
    auto *e = new DateEdit(parent);
    e->setObjectName(objectName);
    e->setMaximumDate(QDate(9999, 12, 31));
    e->setDisplayFormat(QtShortDateFormat());
    e->setCalendarPopup(true);
    return e;
}

void SetEditDate(QDateEdit *edit, DateTime value)
{
    if (auto *d = qobject_cast<DateEdit *>(edit))
        d->SetDate(value);
    else
        edit->setDate(dt::ToQDate(value));
}

DateTime EditDate(const QDateEdit *edit)
{
    if (auto *d = qobject_cast<const DateEdit *>(edit))
        return d->Date();
    return dt::FromQDate(edit->date());
}

QSize FitLabel(QLabel *label, int maxWidth, int minWidth, int minHeight)
{
    label->setWordWrap(false);
    QSize s = label->sizeHint();
    if (s.width() > maxWidth) {
        label->setWordWrap(true);
        s = QSize(maxWidth, label->heightForWidth(maxWidth));
    }
    return QSize(qMax(s.width(), minWidth), qMax(s.height(), minHeight));
}

int ScrollBarWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

} // namespace dialogparts
