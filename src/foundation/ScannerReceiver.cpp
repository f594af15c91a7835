#include "ScannerReceiver.h"

#include <QList>
#include <QPointer>

namespace {
QList<ScannerReceiver *> &liveReceivers()
{
    static QList<ScannerReceiver *> list;
    return list;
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

bool InjectScannedCode(const QString &code)
{
    QString c = code;
    if (c.isEmpty())
        return false;
    // A handler may create or destroy receivers: walk a guarded copy.
    QList<QPointer<ScannerReceiver>> list;
    for (auto *r : liveReceivers())
        list.prepend(r);
    for (const auto &r : list) {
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
    QList<QPointer<ScannerReceiver>> list;
    for (auto *r : liveReceivers())
        list.prepend(r);
    for (const auto &r : list)
        if (r && r->FEnabled)
            emit r->rawData(data);
}

bool TzvBarCodeScaner::Receive(const QString &rawData, const QString &code)
{
    if (!FActive)
        return false;
    if (FNeedSendRawData)
        InjectScannedRawData(rawData);
    return InjectScannedCode(code);
}

QString ScanerTypeName(int ScanerType)
{
    switch (ScanerType) {
    case 0:
        return QStringLiteral("Не выбрано");
    case 1:
        return QStringLiteral("Клавиатурный");
    case 2:
        return QStringLiteral("COM-порт");
    default:
        return QString();
    }
}
