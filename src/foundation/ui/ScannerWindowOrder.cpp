/*
 * Directs scanned codes by window activation. An application event filter keeps a list of
 * activated top-level windows, and the order function given to SetScannerReceiverOrder uses it to
 * find the best-ranked window among the receivers and to keep that window's receivers alone.
 */
#include "ScannerWindowOrder.h"

#include "ScannerReceiver.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Top-level windows, the most recently activated first.
class TWindowActivations : public QObject
{
public:
    using QObject::QObject;
    QList<QPointer<QWidget>> Order;

    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (e->type() == QEvent::WindowActivate && obj->isWidgetType()) {
            auto *w = static_cast<QWidget *>(obj);
            if (w->isWindow()) {
                // Removing the old entry first keeps a window in the list once; entries of
                // destroyed windows, now null, go in the same pass.
                Order.removeIf([w](const QPointer<QWidget> &p) { return !p || p == w; });
                Order.prepend(w);
            }
        }
        return false;
    }

    // 0 for the most recently activated window; never activated windows and receivers
    // outside any window rank after every activated one.
    int Rank(QWidget *window) const
    {
        // With three windows in the list the ranks are 0 to 2, an unlisted window gets 4 and no
        // window gets 5.
        if (!window)
            return Order.size() + 2;
        for (int i = 0; i < Order.size(); ++i)
            if (Order[i] == window)
                return i;
        return Order.size() + 1;
    }
};

QWidget *scannerWindowOf(const QObject *o)
{
    for (const QObject *p = o->parent(); p; p = p->parent())
        if (p->isWidgetType())
            return static_cast<const QWidget *>(p)->window();
    return nullptr;
}

QPointer<TWindowActivations> &scannerActivations()
{
    static QPointer<TWindowActivations> a;
    return a;
}

} // namespace

void InstallScannerWindowOrder()
{
    if (!scannerActivations()) {
        scannerActivations() = new TWindowActivations(qApp);
        qApp->installEventFilter(scannerActivations());
        // This window was activated before the filter existed, so its event was missed and it is
        // entered by hand.
        if (QWidget *w = QApplication::activeWindow())
            scannerActivations()->Order.prepend(w);
    }
    SetScannerReceiverOrder([](const QList<ScannerReceiver *> &newestFirst) {
        // Looked up at each call through a QPointer: once the tracker is destroyed, the receivers
        // are returned unfiltered.
        TWindowActivations *a = scannerActivations();
        if (!a)
            return newestFirst;
        int best = -1;
        QWidget *bestWindow = nullptr;
        for (ScannerReceiver *r : newestFirst) {
            QWidget *w = scannerWindowOf(r);
            const int rank = a->Rank(w);
            // The strict comparison settles ties between unlisted windows for the one met first,
            // which holds the newest receiver.
            if (best < 0 || rank < best) {
                best = rank;
                bestWindow = w;
            }
        }
        QList<ScannerReceiver *> out;
        for (ScannerReceiver *r : newestFirst)
            if (scannerWindowOf(r) == bestWindow)
                out.append(r);
        return out;
    });
}
