/*
 * Offers scanner data to a program-wide list of receivers, which each receiver joins on
 * construction and leaves on destruction. Every delivery first builds its own guarded list of the
 * enabled receivers, arranged by the installed order, and then walks that.
 */
#include "ScannerReceiver.h"

#include <QPointer>

namespace {
QList<ScannerReceiver *> &liveReceivers()
{
    static QList<ScannerReceiver *> list;
    return list;
}

TScannerReceiverOrder &scannerReceiverOrder()
{
    static TScannerReceiverOrder order;
    return order;
}

// The receivers to ask now, guarded: a handler may create or destroy receivers.
QList<QPointer<ScannerReceiver>> scannerReceiversToAsk()
{
    QList<ScannerReceiver *> newestFirst;
    // Receivers are listed in order of creation, so prepending puts the newest first.
    for (auto *r : liveReceivers())
        if (r->Enabled())
            newestFirst.prepend(r);
    if (scannerReceiverOrder())
        newestFirst = scannerReceiverOrder()(newestFirst);
    QList<QPointer<ScannerReceiver>> out;
    for (auto *r : newestFirst)
        out.append(r);
    return out;
}
} // namespace

ScannerReceiver::ScannerReceiver(QObject *parent) : QObject(parent)
{
    liveReceivers().append(this);
}

ScannerReceiver::~ScannerReceiver()
{
    liveReceivers().removeAll(this);
}

void SetScannerReceiverOrder(TScannerReceiverOrder order) { scannerReceiverOrder() = std::move(order); }

bool InjectScannedCode(const QString &code)
{
    // Handlers empty this copy, so the caller's code stays intact.
    QString c = code;
    if (c.isEmpty())
        return false;
    for (const auto &r : scannerReceiversToAsk()) {
        // Checked again because an earlier handler may have destroyed or disabled this receiver
        // since the list was built.
        if (!r || !r->FEnabled)
            continue;
        emit r->scanned(c);
        if (c.isEmpty())
            return true;
    }
    return false;
}

void InjectScannedRawData(const QString &data)
{
    for (const auto &r : scannerReceiversToAsk())
        if (r && r->FEnabled)
            emit r->rawData(data);
}
