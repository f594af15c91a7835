#include "DevicePort.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "ScriptRegistry.h"
#include "SerialLine.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <mutex>

namespace {

std::mutex gFactoryLock;
DevicePortFactory gFactory;

class SerialDevicePort : public IDevicePort
{
public:
    SerialDevicePort(const QString &address, const QString &device, int baud) : FAddress(address)
    {
        FPort.setPortName(device);
        SetSerialLine(FPort, baud);
    }
    void Open() override
    {
        if (FPort.isOpen())
            return;
        if (!FPort.open(QIODevice::ReadWrite))
            RaiseDevicePortError(FAddress, FPort.errorString());
    }
    void Close() override { FPort.close(); }
    bool Opened() const override { return FPort.isOpen(); }
    void Write(const QByteArray &data) override
    {
        if (!FPort.isOpen())
            RaiseDevicePortError(FAddress, QStringLiteral("порт не открыт"));
        qint64 done = 0;
        while (done < data.size()) {
            const qint64 n = FPort.write(data.constData() + done, data.size() - done);
            if (n < 0)
                RaiseDevicePortError(FAddress, FPort.errorString());
            done += n;
        }
        while (FPort.bytesToWrite() > 0)
            if (!FPort.waitForBytesWritten(5000))
                RaiseDevicePortError(FAddress, FPort.errorString());
    }
    QByteArray Read(int maxBytes, int timeoutMs) override
    {
        if (!FPort.isOpen())
            RaiseDevicePortError(FAddress, QStringLiteral("порт не открыт"));
        if (FPort.bytesAvailable() == 0)
            FPort.waitForReadyRead(std::max(0, timeoutMs));
        return FPort.read(std::max(0, maxBytes));
    }

private:
    QString FAddress;
    QSerialPort FPort;
};

class TcpDevicePort : public IDevicePort
{
public:
    TcpDevicePort(const QString &address, const QString &host, quint16 port) : FAddress(address), FHost(host), FPortNo(port) {}
    void Open() override
    {
        if (Opened())
            return;
        FSocket.connectToHost(FHost, FPortNo);
        if (!FSocket.waitForConnected(5000)) {
            const QString reason = FSocket.errorString();
            FSocket.abort();
            RaiseDevicePortError(FAddress, reason);
        }
    }
    void Close() override
    {
        if (FSocket.state() == QAbstractSocket::ConnectedState) {
            FSocket.flush();
            FSocket.disconnectFromHost();
            if (FSocket.state() != QAbstractSocket::UnconnectedState)
                FSocket.waitForDisconnected(1000);
        }
        FSocket.abort();
    }
    bool Opened() const override { return FSocket.state() == QAbstractSocket::ConnectedState; }
    void Write(const QByteArray &data) override
    {
        if (!Opened())
            RaiseDevicePortError(FAddress, QStringLiteral("соединение не установлено"));
        if (FSocket.write(data) != data.size())
            RaiseDevicePortError(FAddress, FSocket.errorString());
        while (FSocket.bytesToWrite() > 0)
            if (!FSocket.waitForBytesWritten(5000))
                RaiseDevicePortError(FAddress, FSocket.errorString());
    }
    QByteArray Read(int maxBytes, int timeoutMs) override
    {
        if (!Opened() && FSocket.bytesAvailable() == 0)
            RaiseDevicePortError(FAddress, QStringLiteral("соединение не установлено"));
        if (FSocket.bytesAvailable() == 0)
            FSocket.waitForReadyRead(std::max(0, timeoutMs));
        return FSocket.read(std::max(0, maxBytes));
    }

private:
    QString FAddress, FHost;
    quint16 FPortNo;
    QTcpSocket FSocket;
};

TDevicePort &portOf(QObject *instance)
{
    TDevicePort *p = CallContext::Cast<TDevicePort>(instance);
    if (!p)
        throw Exception(QStringLiteral("Объект TDevicePort не создан"));
    return *p;
}

} // namespace

void RaiseDevicePortError(const QString &address, const QString &reason)
{
    throw Exception(QStringLiteral("Порт устройства ") + address + QStringLiteral(" недоступен: ") + reason);
}

std::unique_ptr<IDevicePort> MakeSystemDevicePort(const QString &address)
{
    const QString kind = address.section(QLatin1Char(':'), 0, 0).toLower();
    if (kind == QLatin1String("serial")) {
        const QStringList parts = address.mid(7).split(QLatin1Char(':'));
        const QString device = parts.value(0);
        int baud = 9600;
        if (parts.size() > 1) {
            bool ok = false;
            baud = parts.at(1).toInt(&ok);
            if (!ok || baud <= 0)
                RaiseDevicePortError(address, QStringLiteral("неверная скорость"));
        }
        if (device.isEmpty() || parts.size() > 2)
            RaiseDevicePortError(address, QStringLiteral("неверный адрес"));
        return std::make_unique<SerialDevicePort>(address, device, baud);
    }
    if (kind == QLatin1String("tcp")) {
        const QString rest = address.mid(4);
        const int colon = rest.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? rest.mid(colon + 1).toInt(&ok) : 0;
        if (!ok || port <= 0 || port > 65535)
            RaiseDevicePortError(address, QStringLiteral("неверный адрес"));
        return std::make_unique<TcpDevicePort>(address, rest.left(colon), quint16(port));
    }
    RaiseDevicePortError(address, QStringLiteral("неизвестный вид адреса"));
}

DevicePortFactory SetDevicePortFactory(DevicePortFactory factory)
{
    std::lock_guard<std::mutex> g(gFactoryLock);
    DevicePortFactory old = std::move(gFactory);
    gFactory = std::move(factory);
    return old;
}

std::unique_ptr<IDevicePort> MakeDevicePort(const QString &address)
{
    DevicePortFactory f;
    {
        std::lock_guard<std::mutex> g(gFactoryLock);
        f = gFactory;
    }
    return f ? f(address) : MakeSystemDevicePort(address);
}

// ---------------------------------------------------------------- recording ports

QStringList TRecordingDevice::Writes() const
{
    QStringList r;
    for (const QString &s : Records)
        if (s.startsWith(QLatin1String("write ")))
            r << s.mid(6);
    return r;
}

void TRecordingDevicePort::Open()
{
    if (FDevice->Unavailable.contains(FAddress))
        RaiseDevicePortError(FAddress, QStringLiteral("устройство не отвечает"));
    FDevice->Records << QStringLiteral("open ") + FAddress;
    FOpened = true;
}

void TRecordingDevicePort::Close()
{
    if (!FOpened)
        return;
    FDevice->Records << QStringLiteral("close ") + FAddress;
    FOpened = false;
}

void TRecordingDevicePort::Write(const QByteArray &data)
{
    if (!FOpened)
        RaiseDevicePortError(FAddress, QStringLiteral("порт не открыт"));
    FDevice->Records << QStringLiteral("write ") + QString::fromLatin1(data);
}

QByteArray TRecordingDevicePort::Read(int maxBytes, int)
{
    if (!FOpened)
        RaiseDevicePortError(FAddress, QStringLiteral("порт не открыт"));
    if (FDevice->ReadQueue.isEmpty())
        return QByteArray();
    QByteArray &front = FDevice->ReadQueue.front();
    QByteArray r = front.left(std::max(0, maxBytes));
    front.remove(0, r.size());
    if (front.isEmpty())
        FDevice->ReadQueue.removeFirst();
    return r;
}

DevicePortFactory InstallRecordingDevicePorts(std::shared_ptr<TRecordingDevice> device)
{
    return SetDevicePortFactory([device](const QString &address) -> std::unique_ptr<IDevicePort> {
        return std::make_unique<TRecordingDevicePort>(device, address);
    });
}

// ---------------------------------------------------------------- the script object

TDevicePort::TDevicePort(const QString &address) : FAddress(address), FPort(MakeDevicePort(address)) {}

TDevicePort::~TDevicePort()
{
    try {
        if (FPort)
            FPort->Close();
    } catch (...) {
    }
}

void TDevicePort::Open() { FPort->Open(); }

void TDevicePort::Close() { FPort->Close(); }

void TDevicePort::Write(const QString &data, const QString &codePage)
{
    const QString page = codePage.trimmed().toLower();
    QByteArray bytes;
    if (page.isEmpty()) {
        bytes.reserve(data.size());
        for (QChar c : data) {
            if (c.unicode() > 255)
                throw Exception(QStringLiteral("Символ \"") + c + QStringLiteral("\" нельзя передать устройству без кодовой страницы"));
            bytes.append(char(c.unicode()));
        }
    } else if (page == QLatin1String("cp866")) {
        bytes = Codepage::fromUnicode(data, Codepage::Cp866);
    } else if (page == QLatin1String("cp1251")) {
        bytes = Codepage::fromUnicode(data, Codepage::Cp1251);
    } else if (page == QLatin1String("utf-8") || page == QLatin1String("utf8")) {
        bytes = data.toUtf8();
    } else {
        throw Exception(QStringLiteral("Неизвестная кодовая страница: ") + codePage);
    }
    FPort->Write(bytes);
}

QString TDevicePort::Read(int maxBytes, int timeoutMs) { return QString::fromLatin1(FPort->Read(maxBytes, timeoutMs)); }

void RegisterDevicePortClass(ScriptScope &scope)
{
    ClassEntry *c = scope.AddClassIfNew(QStringLiteral("TDevicePort"), QStringLiteral("TObject"));
    c->AddConstructor(QStringLiteral("constructor Create(Address: string)"),
                      [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
                          return ScriptResult::Object(new TDevicePort(ctx.ArgString(0)), QStringLiteral("TDevicePort"));
                      });
    c->AddMethod(QStringLiteral("procedure Open"), [](QObject *i, ClassEntry *, const QString &, CallContext &) {
        portOf(i).Open();
        return Variant();
    });
    c->AddMethod(QStringLiteral("procedure Close"), [](QObject *i, ClassEntry *, const QString &, CallContext &) {
        portOf(i).Close();
        return Variant();
    });
    c->AddMethod(QStringLiteral("function Opened: boolean"), [](QObject *i, ClassEntry *, const QString &, CallContext &) {
        return ScriptResult::Boolean(portOf(i).Opened());
    });
    c->AddMethod(QStringLiteral("procedure Write(Data: string; CodePage: string = '')"),
                 [](QObject *i, ClassEntry *, const QString &, CallContext &ctx) {
                     portOf(i).Write(ctx.ArgString(0), ctx.ArgString(1));
                     return Variant();
                 });
    c->AddMethod(QStringLiteral("function Read(MaxBytes, TimeoutMs: integer): string"),
                 [](QObject *i, ClassEntry *, const QString &, CallContext &ctx) {
                     return ScriptResult::String(portOf(i).Read(ctx.ArgInteger(0), ctx.ArgInteger(1)));
                 });
}
