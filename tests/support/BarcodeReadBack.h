#pragma once
// Reads barcodes and QR codes back from image files with zbarimg (zbar-tools, installed by
// tools/deps.sh for the tests), so a painted symbol is checked by a reader that is not ours.
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vex::test {

inline bool ZbarAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(); }

// The decoded text of the first symbol of the image (UTF-8), empty when none was found. UPC-A
// and UPC-E are reported as themselves rather than folded into EAN-13.
inline QString ZbarRead(const QString &imageFile)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Supca.enable"),
                                        QStringLiteral("-Supce.enable"), imageFile});
    if (!p.waitForFinished(30000))
        return QString();
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    while (out.endsWith(QLatin1Char('\n')) || out.endsWith(QLatin1Char('\r')))
        out.chop(1);
    return out;
}

} // namespace vex::test
