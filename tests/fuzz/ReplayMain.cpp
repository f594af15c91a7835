// The harnesses of this folder without the fuzzer: "fuzz_replay <harness> <folder>" feeds every
// file of the folder, in name order, to that harness once, as the fuzzer feeds its seeds. A
// harness that finds a fault aborts, so a test over a harness's seeds fails on a crash, a broken
// round trip or a foreign exception, in the ordinary build and in CTest.
#include "FuzzReplayList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_replay <harness> <folder>\n");
        return 2;
    }
    const Harness *h = nullptr;
    for (const Harness &k : kHarnesses)
        if (std::strcmp(k.name, argv[1]) == 0)
            h = &k;
    if (!h) {
        std::fprintf(stderr, "no harness %s\n", argv[1]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[2]));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no inputs in %s\n", argv[2]);
        return 2;
    }
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            return 2;
        }
        const QByteArray input = f.readAll();
        std::fprintf(stderr, "%s: %s (%lld bytes)\n", h->name, qPrintable(name), static_cast<long long>(input.size()));
        h->run(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    }
    return 0;
}
