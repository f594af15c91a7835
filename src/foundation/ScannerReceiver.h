#pragma once
// The barcode scanner as windows see it: a receiver placed on a window gets the codes the
// scanner reads while it is alive. A handler that uses the code empties it, and the next
// receiver is asked only while the code is not empty. The scanner driver of the channels
// (zvBarCodeScaner.h) feeds codes in through InjectScannedCode; tests call it directly.
//
// Which receivers are asked is the receiver order: without one every live receiver is asked,
// newest first. The window library installs an order (InstallScannerWindowOrder) that asks only
// the receivers of the most recently activated window that has any, newest first, so a code
// never reaches a window behind the one the user works in.
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class ScannerReceiver : public QObject
{
    Q_OBJECT
public:
    explicit ScannerReceiver(QObject *parent = nullptr);
    ~ScannerReceiver() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }

signals:
    // The code read; a handler that consumes it sets it empty.
    void scanned(QString &code);
    // The data as received, for receivers that asked the driver for raw data.
    void rawData(const QString &data);

private:
    friend bool InjectScannedCode(const QString &code);
    friend void InjectScannedRawData(const QString &data);
    bool FEnabled = true;
};

// Hands a read code to the receivers of the receiver order until one consumes it.
// Returns true when it was consumed. An empty code reaches nobody.
bool InjectScannedCode(const QString &code);

// Hands raw received data to the receivers of the receiver order (every one of them).
void InjectScannedRawData(const QString &data);

// The receivers to ask, in order, chosen from the enabled live receivers given newest first.
using TScannerReceiverOrder = std::function<QList<ScannerReceiver *>(const QList<ScannerReceiver *> &newestFirst)>;
// Installs the order; an empty function restores "every receiver, newest first".
void SetScannerReceiverOrder(TScannerReceiverOrder order);
