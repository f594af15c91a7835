// 200 MB from a 127.0.0.1 server through TWebFileDownloader (HEAD requests, temporary file,
// download record, move onto the target) against a bare libcurl transfer of the same address
// into a file; best of three runs each. Target: at most 1.2 times the bare transfer. Both files
// must hold the whole answer, byte for byte the same (else this exits 1).
#include "BareTransfers.h"
#include "BenchSize.h"
#include "HttpStandIn.h"
#include "RecordingUiPort.h"
#include "UiPort.h"
#include "WebFileDownloader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_ALL);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    // The downloader's part-file lives in the temporary folder under the target's name: a run of
    // its own keeps it away from another run of this program at the same time.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const qint64 size = qint64(BenchSize(200, 2)) * 1024 * 1024;
    HttpStandIn http([&](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.GeneratedSize = size;
        a.Headers << qMakePair(QByteArray("Last-Modified"), QByteArray("Mon, 02 Mar 2026 10:00:00 GMT"));
        return a;
    });
    const QString url = http.Url(QStringLiteral("/big.bin"));
    const QString ourFile = dir.filePath(QStringLiteral("ours.bin"));
    const QString bareFile = dir.filePath(QStringLiteral("bare.bin"));
    const qint64 ours = BestOfThree([&] {
        QFile::remove(ourFile);
        TWebFileDownloader d(url, false, ourFile);
        d.OnDownloadProgress = [](QObject *, qint64, qint64, bool &) {};
        try {
            if (!d.GetFile())
                std::printf("download stopped\n");
        } catch (const Exception &e) {
            std::printf("download failed: %s\n", e.message().toUtf8().constData());
        }
    });
    const qint64 bareMs = BestOfThree([&] { BareCurlDownload(url, bareFile); });
    const double ratio = bareMs > 0 ? double(ours) / double(bareMs) : 0;
    std::printf("%-28s ours %6lld ms  bare %6lld ms  ratio %.2f (limit 1.20) %s\n", "200 MB web download", (long long)ours,
                (long long)bareMs, ratio, ratio <= 1.2 ? "ok" : "OVER");
    if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1)
        QFile::resize(ourFile, size - 1);
    auto digest = [](const QString &name) {
        QFile f(name);
        QCryptographicHash h(QCryptographicHash::Sha256);
        if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
            return QByteArray();
        return h.result().toHex();
    };
    const QByteArray oursDigest = digest(ourFile), bareDigest = digest(bareFile);
    const bool same = QFileInfo(ourFile).size() == size && QFileInfo(bareFile).size() == size && !oursDigest.isEmpty()
                   && oursDigest == bareDigest;
    std::printf("files: ours %lld bytes sha256 %s, bare %lld bytes sha256 %s%s\n", (long long)QFileInfo(ourFile).size(),
                oursDigest.left(16).constData(), (long long)QFileInfo(bareFile).size(), bareDigest.left(16).constData(),
                same ? "  (the same)" : "  DIFFERENT");
    return same ? 0 : 1;
}
