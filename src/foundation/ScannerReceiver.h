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
    // The data as received, for receivers that asked the driver for raw data.
    void rawData(const QString &data);

private:
    friend bool InjectScannedCode(const QString &code);
    friend void InjectScannedRawData(const QString &data);
    bool FEnabled = true;
};

// Hands a read code to the live receivers, newest first, until one consumes it.
// Returns true when it was consumed.
bool InjectScannedCode(const QString &code);

// Hands raw received data to every live receiver (sent only while the driver delivers raw data).
void InjectScannedRawData(const QString &data);

// The text of a scanner kind (0 none, 1 keyboard, 2 COM port): "Не выбрано", "Клавиатурный",
// "COM-порт"; empty for any other.
QString ScanerTypeName(int ScanerType);

// The barcode scanner driver, one instance owned by the data module. This holds the least the
// settings pages need: the scanner kind, the active state (switched on only for a chosen kind)
// and whether raw data is delivered too; the port thread and keyboard hook come with the
// devices subsystem, which feeds InjectScannedCode / InjectScannedRawData.
class TzvBarCodeScaner : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // 0 none, 1 keyboard, 2 COM port.
    int ScanerType() const { return FScanerType; }
    void SetScanerType(int value) { FScanerType = value; }
    bool Active() const { return FActive; }
    // Switching on without a scanner kind leaves it off.
    void SetActive(bool value) { FActive = value && FScanerType != 0; }
    bool NeedSendRawData() const { return FNeedSendRawData; }
    void SetNeedSendRawData(bool value) { FNeedSendRawData = value; }
    // Delivers received data as the port would: raw data when asked for, then the code.
    bool Receive(const QString &rawData, const QString &code);

private:
    int FScanerType = 0;
    bool FActive = false;
    bool FNeedSendRawData = false;
};
