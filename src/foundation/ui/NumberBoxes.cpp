/*
 * Makes every QDoubleSpinBox use the program's decimal separator and accept either "." or "," for
 * it. One application-wide event filter does both: it sets the locale at the Polish event and
 * replaces the key press of the other separator. InstallNumberBoxes adds the filter and updates
 * the boxes that already exist.
 */
#include "NumberBoxes.h"

#include "FormatSettings.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

class TNumberBoxFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *box = qobject_cast<QDoubleSpinBox *>(watched))
                box->setLocale(NumberBoxLocale(GetFormatSettings()));
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        // The keys go to the box's line edit, whose parent is the box.
        auto *box = qobject_cast<QDoubleSpinBox *>(watched);
        // The watched object may be the box itself or its inner line edit; key presses for other
        // widgets pass through.
        if (!box)
            if (auto *line = qobject_cast<QLineEdit *>(watched))
                box = qobject_cast<QDoubleSpinBox *>(line->parentWidget());
        if (!box)
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        const QString point = box->locale().decimalPoint();
        // With "," as the point, a typed "." is resent as ",". The resent key passes this filter
        // again, but its text now equals the point, so it goes on to the box and does not loop.
        if ((k->text() == QLatin1String(".") || k->text() == QLatin1String(",")) && k->text() != point && !point.isEmpty()) {
            const int key = point == QLatin1String(",") ? Qt::Key_Comma : Qt::Key_Period;
            QKeyEvent own(QEvent::KeyPress, key, k->modifiers(), point, k->isAutoRepeat(), ushort(k->count()));
            QCoreApplication::sendEvent(watched, &own);
            // Swallows the original key; otherwise both separators would reach the box.
            return true;
        }
        return false;
    }
};

// The application owns the filter. QPointer turns null when it is destroyed, so a later
// application object can get a new one.
QPointer<TNumberBoxFilter> &numberBoxFilter()
{
    static QPointer<TNumberBoxFilter> f;
    return f;
}

} // namespace

QLocale NumberBoxLocale(const FormatSettings &fs)
{
    QLocale l = fs.DecimalSeparator == QLatin1Char(',') ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

void InstallNumberBoxes()
{
    if (numberBoxFilter() || !qApp)
        return;
    numberBoxFilter() = new TNumberBoxFilter(qApp);
    qApp->installEventFilter(numberBoxFilter());
    // Boxes polished before the filter existed will not pass through its Polish branch, so their
    // locale is set here.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *box = qobject_cast<QDoubleSpinBox *>(w))
            box->setLocale(NumberBoxLocale(GetFormatSettings()));
}
