#pragma once
// The byte port through which cash scripts reach their register or card terminal: a serial line
// ("serial:<device>[:<baud>]", 8 data bits, no parity, one stop bit, 9600 by default) or a TCP
// connection ("tcp:<host>:<port>", 5 s to connect). Scripts see it as the class TDevicePort.
//
// Ports are made by a replaceable factory; tests install the recording one, which keeps every
// open, write and close in order and answers reads from a queue.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ScriptScope;

class IDevicePort
{
public:
    virtual ~IDevicePort() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Opened() const = 0;
    virtual void Write(const QByteArray &data) = 0;
    // Up to maxBytes bytes, waiting at most timeoutMs for the first; empty on time-out.
    virtual QByteArray Read(int maxBytes, int timeoutMs) = 0;
};

using DevicePortFactory = std::function<std::unique_ptr<IDevicePort>(const QString &address)>;

// The real ports by address; an unknown form raises the port error.
std::unique_ptr<IDevicePort> MakeSystemDevicePort(const QString &address);
// Installs a factory (an empty one puts the system ports back); returns the previous one.
DevicePortFactory SetDevicePortFactory(DevicePortFactory factory);
std::unique_ptr<IDevicePort> MakeDevicePort(const QString &address);
// "Порт устройства <address> недоступен: " + reason.
[[noreturn]] void RaiseDevicePortError(const QString &address, const QString &reason);

// What the recording ports of a test saw, shared by every port the factory made.
class TRecordingDevice
{
public:
    // "open <address>", "write <bytes as characters 0–255>", "close <address>" in order.
    QStringList Records;
    // The bytes of the writes alone, as text (Latin-1).
    QStringList Writes() const;
    // Answers of Read, taken from the front.
    QList<QByteArray> ReadQueue;
    // Addresses whose Open fails.
    QStringList Unavailable;
};

class TRecordingDevicePort : public IDevicePort
{
public:
    TRecordingDevicePort(std::shared_ptr<TRecordingDevice> device, const QString &address)
        : FDevice(std::move(device)), FAddress(address) {}
    void Open() override;
    void Close() override;
    bool Opened() const override { return FOpened; }
    void Write(const QByteArray &data) override;
    QByteArray Read(int maxBytes, int timeoutMs) override;

private:
    std::shared_ptr<TRecordingDevice> FDevice;
    QString FAddress;
    bool FOpened = false;
};

// Installs a factory of recording ports over device; returns the previous factory.
DevicePortFactory InstallRecordingDevicePorts(std::shared_ptr<TRecordingDevice> device);

// The script object of one port.
class TDevicePort : public QObject
{
public:
    explicit TDevicePort(const QString &address);
    ~TDevicePort() override;
    void Open();
    void Close();
    bool Opened() const { return FPort && FPort->Opened(); }
    // Without a code page every character must be below 256 and goes out as that byte;
    // "cp866", "cp1251" or "utf-8" encode the text.
    void Write(const QString &data, const QString &codePage = QString());
    // The bytes read as characters 0–255.
    QString Read(int maxBytes, int timeoutMs);
    const QString &Address() const { return FAddress; }

private:
    QString FAddress;
    std::unique_ptr<IDevicePort> FPort;
};

// The class TDevicePort for scripts.
void RegisterDevicePortClass(ScriptScope &scope);
