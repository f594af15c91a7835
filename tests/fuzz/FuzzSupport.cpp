#include "FuzzSupport.h"

#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "UiPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <unistd.h>

namespace fuzz {
namespace {
std::shared_ptr<TRecordingUiPort> &port()
{
    static std::shared_ptr<TRecordingUiPort> p;
    return p;
}
} // namespace

QString &LastError()
{
    static QString message;
    return message;
}

void Init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetProcessFormatSettings(RussianFormatSettings());
    port() = std::make_shared<TRecordingUiPort>();
    SetUiPort(port());
}

void ForgetUi()
{
    if (port())
        port()->Clear();
}

QString WriteScratch(const QByteArray &bytes, const char *extension)
{
    static const QString dir = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString name = QStringLiteral("%1/vexfuzz-%2.%3").arg(dir).arg(::getpid()).arg(QLatin1String(extension));
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", qPrintable(name));
        std::abort();
    }
    return name;
}

QList<QByteArray> SplitParts(const QByteArray &input)
{
    QList<QByteArray> out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = input.indexOf("\x01\x01", from);
        if (at < 0) {
            out << input.mid(from);
            return out;
        }
        out << input.mid(from, at - from);
        from = at + 2;
    }
}

void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "round trip failed: %s %s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

} // namespace fuzz
