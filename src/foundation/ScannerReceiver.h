#pragma once
// The barcode scanner as windows see it: a receiver placed on a window gets every code the
// scanner reads while it is alive. A handler that uses the code empties it, and receivers
// created later get the code first. The scanner channel of the devices subsystem feeds
// codes in through InjectScannedCode; tests call it directly.
#include <QObject>
#include <QString>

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

private:
    friend bool InjectScannedCode(const QString &code);
    bool FEnabled = true;
};

// Hands a read code to the live receivers, newest first, until one consumes it.
// Returns true when it was consumed.
bool InjectScannedCode(const QString &code);
