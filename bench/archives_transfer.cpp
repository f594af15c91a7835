// The archive unit and the transfer threads against the bare libraries on the same files in the
// same run: zip, unzip and 7z of many small files against libarchive alone (at most 1.2×), an
// FTP receive from the stand-in server against bare libcurl downloads (at most 1.3×), and a
// shared-folder copy against a read/write loop of the same 16 KB steps (at most 1.3×).
// The bare FTP side: one RETR per file over one libcurl handle into a QFile, nothing else (no
// listing, SIZE, MDTM, temporary, lock or rename), run by curl_multi_poll with the client's
// 10 ms wait; libcurl's own easy loop would lose a second whenever the server answers PASV at
// once (see FtpClient.cpp), which both sides would then pay. The bare copy side: a QFile read
// and write loop of 16 KB steps, nothing else (no lock, temporary or rename).
// The FTP receive and the copy take the best of three rounds, the two sides taking turns on
// emptied target folders, so that neither pays alone for pages another one left to write.
// Every file both sides received must equal its source byte for byte, or the run fails.
// Arguments: files (2000), file KB (100), FTP MB (200), copy MB (1024), "no7z" to leave 7z out.
#include "SidesCheck.h"
#include "EventLoopWait.h"
#include "BenchSize.h"
#include "FtpStandIn.h"
#include "zvCopyFilesThread.h"
#include "zvFTPThread.h"
#include "zvZIPUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

qint64 timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

bool report(const char *what, qint64 ours, qint64 bare, double limit)
{
    const double ratio = bare > 0 ? double(ours) / double(bare) : 0;
    std::printf("%-22s ours %7lld ms  bare %7lld ms  ratio %.2f (at most %.1f) %s\n", what, (long long)ours, (long long)bare,
                ratio, limit, ratio <= limit ? "ok" : "SLOW");
    return WithinTarget(ratio <= limit);
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

QByteArray content(int size, int seed)
{
    QByteArray b;
    b.reserve(size);
    quint32 x = quint32(seed) * 2654435761u + 1;
    while (b.size() < size) {
        x = x * 1103515245u + 12345u;
        b.append("goods;price;lot;" + QByteArray::number(x % 100000) + '\n');
    }
    b.truncate(size);
    return b;
}

QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDir d(dir);
    for (const QFileInfo &fi : d.entryInfoList(QDir::Files, QDir::Name))
        out << fi.absoluteFilePath();
    return out;
}

void bareWrite(const QString &archiveName, const QString &base, const QStringList &files, bool sevenZip)
{
    archive *a = archive_write_new();
    sevenZip ? archive_write_set_format_7zip(a) : archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(archiveName).constData());
    QByteArray buf;
    for (const QString &f : files) {
        QFile in(f);
        in.open(QIODevice::ReadOnly);
        buf = in.readAll();
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, QDir(base).relativeFilePath(f).toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, buf.size());
        archive_write_header(a, e);
        archive_write_data(a, buf.constData(), size_t(buf.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

void bareRead(const QString &archiveName, const QString &target)
{
    archive *a = archive_read_new();
    archive_read_support_format_all(a);
    archive_read_open_filename(a, QFile::encodeName(archiveName).constData(), 65536);
    archive_entry *e;
    char buf[65536];
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        QFile out(QDir(target).filePath(QString::fromUtf8(archive_entry_pathname(e))));
        QDir().mkpath(QFileInfo(out).path());
        out.open(QIODevice::WriteOnly);
        la_ssize_t n;
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            out.write(buf, n);
    }
    archive_read_free(a);
}

size_t toFile(char *p, size_t s, size_t n, void *f) { return size_t(static_cast<QFile *>(f)->write(p, qint64(s * n))); }

// One request on the easy handle, run to its end by the multi handle.
CURLcode bareRun(CURLM *m, CURL *c)
{
    curl_multi_add_handle(m, c);
    int running = 1;
    while (running) {
        curl_multi_perform(m, &running);
        if (running)
            curl_multi_poll(m, nullptr, 0, 10, nullptr);
    }
    CURLcode rc = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(m, &left))
        if (msg->msg == CURLMSG_DONE)
            rc = msg->data.result;
    curl_multi_remove_handle(m, c);
    return rc;
}

// The file equals the source byte for byte; a difference is printed.
bool sameBytes(const QString &file, const QString &source)
{
    QFile a(file), b(source);
    bool same = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.size() == b.size();
    while (same && !b.atEnd())
        same = a.read(1 << 20) == b.read(1 << 20);
    if (!same)
        std::printf("  %s differs from %s\n", qPrintable(file), qPrintable(source));
    return same;
}

// A transfer thread's run up to its end handler.
void runToEnd(TzvTransferThread &t)
{
    t.FreeOnTerminate = false;
    bool done = false;
    QObject::connect(&t, &TzvTransferThread::RunHandled, [&] { done = true; });
    t.Start();
    WaitUntil([&] { return done; }, 600000);
}

// The best of three rounds of each side, the sides taking turns; before each round of a side
// its target folder is emptied.
void bestOfThree(const QString &oursDir, const std::function<void()> &ours, qint64 &oursMs, const QString &bareDir,
                 const std::function<void()> &bare, qint64 &bareMs)
{
    oursMs = bareMs = -1;
    for (int round = 0; round < 3; ++round) {
        QDir(oursDir).removeRecursively();
        const qint64 o = timed(ours);
        QDir(bareDir).removeRecursively();
        const qint64 b = timed(bare);
        oursMs = oursMs < 0 ? o : std::min(oursMs, o);
        bareMs = bareMs < 0 ? b : std::min(bareMs, b);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int fileKb = argc > 2 ? std::atoi(argv[2]) : 100;
    const int ftpMb = argc > 3 ? std::atoi(argv[3]) : 200;
    const int copyMb = argc > 4 ? std::atoi(argv[4]) : 1024;
    QTemporaryDir tmp;
    const QString src = tmp.filePath("src");
    for (int i = 0; i < files; ++i)
        writeFile(QStringLiteral("%1/f%2.txt").arg(src).arg(i, 5, 10, QLatin1Char('0')), content(fileKb * 1024, i));
    const QStringList list = filesBelow(src);
    bool ok = true;

    ok &= report("zip", timed([&] { ZipDirectory(tmp.filePath("ours.zip"), nullptr, QString(), src, "*.txt", QString()); }),
                 timed([&] { bareWrite(tmp.filePath("bare.zip"), src, list, false); }), 1.2);
    ok &= report("unzip", timed([&] { UnzipFiles(tmp.filePath("ours.zip"), nullptr, tmp.filePath("u1")); }),
                 timed([&] { bareRead(tmp.filePath("bare.zip"), tmp.filePath("u2")); }), 1.2);
    const bool sevenZip = !(argc > 5 && QByteArray(argv[5]) == "no7z");
    if (sevenZip)
        ok &= report("7z", timed([&] { SevenZipPackDirectory(tmp.filePath("ours.7z"), src, src, "*.txt", QString()); }),
                 timed([&] { bareWrite(tmp.filePath("bare.7z"), src, list, true); }), 1.2);

    // FTP: the same files received by the thread and by bare downloads over one handle
    const QString server = tmp.filePath("server");
    const int ftpFiles = 20;
    for (int i = 0; i < ftpFiles; ++i)
        writeFile(QStringLiteral("%1/in/p%2.bin").arg(server).arg(i), content(ftpMb * 1024 * 1024 / ftpFiles, i));
    ftptest::FtpStandIn standIn(server);
    qint64 ours = 0, bare = 0;
    bestOfThree(
        tmp.filePath("ftp1"),
        [&] {
            TzvFTPThread t;
            t.FHost = "127.0.0.1";
            t.FPort = QString::number(standIn.Port());
            t.FUsername = "user";
            t.FPassword = "secret";
            t.FDirectory = "in";
            t.FLocalDirectory = tmp.filePath("ftp1");
            runToEnd(t);
        },
        ours, tmp.filePath("ftp2"),
        [&] {
            CURL *c = curl_easy_init();
            CURLM *m = curl_multi_init();
            QDir().mkpath(tmp.filePath("ftp2"));
            for (int i = 0; i < ftpFiles; ++i) {
                QFile out(tmp.filePath(QStringLiteral("ftp2/p%1.bin").arg(i)));
                out.open(QIODevice::WriteOnly);
                const QByteArray url =
                    QStringLiteral("ftp://user:secret@127.0.0.1:%1/in/p%2.bin").arg(standIn.Port()).arg(i).toUtf8();
                curl_easy_setopt(c, CURLOPT_URL, url.constData());
                curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, toFile);
                curl_easy_setopt(c, CURLOPT_WRITEDATA, &out);
                curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 0L);
                bareRun(m, c);
            }
            curl_multi_cleanup(m);
            curl_easy_cleanup(c);
        },
        bare);
    bool same = true;
    for (int i = 0; i < ftpFiles; ++i) {
        const QString source = QStringLiteral("%1/in/p%2.bin").arg(server).arg(i);
        same &= sameBytes(tmp.filePath(QStringLiteral("ftp1/p%1.bin").arg(i)), source);
        same &= sameBytes(tmp.filePath(QStringLiteral("ftp2/p%1.bin").arg(i)), source);
    }
    same &= filesBelow(tmp.filePath("ftp1")).size() == BreakBare(ftpFiles);
    std::printf("ftp receive: both sides' files %s the server's\n", same ? "equal" : "DIFFER from");
    ok &= same;
    ok &= report("ftp receive", ours, bare, 1.3);

    // shared folder: one large file copied by the thread and by a plain 16 KB loop
    const QString shared = tmp.filePath("shared");
    {
        QDir().mkpath(shared);
        QFile f(shared + "/big.bin");
        f.open(QIODevice::WriteOnly);
        const QByteArray chunk = content(1 << 20, 7);
        for (int i = 0; i < copyMb; ++i)
            f.write(chunk);
    }
    qint64 copyOurs = 0, copyBare = 0;
    bestOfThree(
        tmp.filePath("copy1"),
        [&] {
            TzvCopyFilesThread t;
            t.FDirectory = shared;
            t.FLocalDirectory = tmp.filePath("copy1");
            runToEnd(t);
        },
        copyOurs, tmp.filePath("copy2"),
        [&] {
            QDir().mkpath(tmp.filePath("copy2"));
            QFile in(shared + "/big.bin"), out(tmp.filePath("copy2/big.bin"));
            in.open(QIODevice::ReadOnly);
            out.open(QIODevice::WriteOnly);
            char buf[16384];
            qint64 n;
            while ((n = in.read(buf, sizeof buf)) > 0)
                out.write(buf, n);
        },
        copyBare);
    const bool copySame = sameBytes(tmp.filePath("copy1/big.bin"), shared + "/big.bin")
                          && sameBytes(tmp.filePath("copy2/big.bin"), shared + "/big.bin")
                          && filesBelow(tmp.filePath("copy1")).size() == 1;
    std::printf("shared-folder copy: both sides' files %s the source\n", copySame ? "equal" : "DIFFER from");
    ok &= copySame;
    ok &= report("shared-folder copy", copyOurs, copyBare, 1.3);
    return ok ? 0 : 1;
}
