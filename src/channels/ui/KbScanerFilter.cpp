#include "KbScanerFilter.h"

#include "ScanKeys.h"
#include "TickStamp.h"
#include "zvBarCodeScaner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The control a typed character goes to.
QWidget *kbTarget()
{
    if (QWidget *w = QApplication::focusWidget())
        return w;
    return QApplication::activeWindow();
}

Qt::Key kbKeyOf(QChar c)
{
    if (c == QLatin1Char('\r'))
        return Qt::Key_Return;
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
        return Qt::Key(c.toUpper().unicode());
    return Qt::Key_unknown;
}

void kbReplay(const QString &chars)
{
    for (const QChar c : chars) {
        QWidget *target = kbTarget();
        if (!target)
            break;
        QKeyEvent press(QEvent::KeyPress, kbKeyOf(c), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, kbKeyOf(c), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &release);
    }
    QCoreApplication::processEvents();
}

QPointer<TKbScanerFilter> &kbFilter()
{
    static QPointer<TKbScanerFilter> f;
    return f;
}

} // namespace

bool TKbScanerFilter::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !obj->isWidgetType())
        return false;
    TKbScaner *kb = TKbScaner::Current();
    if (!kb)
        return false;
    // a key event travels up to the parents when not taken: examine it once, at its target
    if (obj != kbTarget())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Ctrl+] is a GS1 code's group separator, whether its text is the character 29 or empty.
    const QString text = ScanKeyText(key->key(), key->modifiers(), key->text());
    if (text.size() != 1)
        return false;
    const QChar c = text.at(0);
    if (c.unicode() < 0x20 && c != QLatin1Char('\r') && c != QLatin1Char('\t') && c.unicode() != ScanGroupSeparator)
        return false;
    return kb->Key(c, GetTickCount()) != TKbScaner::Pass;
}

void InstallKbScanerFilter()
{
    if (kbFilter())
        return;
    kbFilter() = new TKbScanerFilter(qApp);
    qApp->installEventFilter(kbFilter());
    TKbScaner::SetReplayHandler(kbReplay);
}
