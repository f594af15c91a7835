/*
 * Gives the fuzz harnesses their common ground: one-time process set-up, scratch files, and ways
 * to cut an input or build a zip from it. Init has to run before the recording port exists; the
 * port and the last error live in function statics and so outlast a single input. Failures of the
 * harness itself abort, so they can't pass for a bad input.
 */
#include "FuzzSupport.h"

#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "UiPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <unistd.h>

namespace fuzz {
namespace {
std::shared_ptr<TRecordingUiPort> &port()
{
    // Empty until Init fills it, which is why ForgetUi tests it first.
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
    // The process id keeps harnesses running side by side out of each other's files.
    const QString name = QStringLiteral("%1/vexfuzz-%2.%3").arg(dir).arg(::getpid()).arg(QLatin1String(extension));
    QFile f(name);
    // A short write counts as a failure too, or the parser would read a cut input.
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
        // With no separator left the rest is the last part, so an empty input gives one empty
        // part. Of three \x01 in a row the first two cut and the third begins the next part.
        const qsizetype at = input.indexOf("\x01\x01", from);
        if (at < 0) {
            out << input.mid(from);
            return out;
        }
        out << input.mid(from, at - from);
        from = at + 2;
    }
}

QByteArray Zip(const QList<QPair<const char *, QByteArray>> &entries)
{
    std::unique_ptr<archive, int (*)(archive *)> a(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(a.get());
    // The archive is written into fixed memory that can't grow, so room is set aside beforehand:
    // two entries of 100 bytes get 2 * 512 + 4096 + 400 = 5520.
    QByteArray out(entries.size() * 512 + 4096, '\0');
    for (const auto &e : entries)
        out.resize(out.size() + e.second.size() * 2);
    size_t used = 0;
    if (archive_write_open_memory(a.get(), out.data(), size_t(out.size()), &used) != ARCHIVE_OK)
        Fail("archive_write_open_memory");
    for (const auto &e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry *)> en(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(en.get(), e.first);
        archive_entry_set_filetype(en.get(), AE_IFREG);
        archive_entry_set_perm(en.get(), 0644);
        archive_entry_set_size(en.get(), e.second.size());
        archive_write_header(a.get(), en.get());
        archive_write_data(a.get(), e.second.constData(), size_t(e.second.size()));
    }
    // Closing writes the zip's directory and settles the final size, so the buffer may be cut only
    // afterwards.
    archive_write_close(a.get());
    out.resize(qsizetype(used));
    return out;
}

void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "round trip failed: %s %s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

} // namespace fuzz
