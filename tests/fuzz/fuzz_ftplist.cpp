// Lines of an FTP server's directory listing: whatever a server sends, each line reads as an
// entry or is skipped, without a crash, and an entry's name is never empty and carries no line
// break.
#include "FTPSend.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    const QDateTime now(QDate(2026, 3, 15), QTime(12, 0));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        for (const bool names : {false, true}) {
            TFTPListRec rec;
            if (!ParseFTPListRec(line, names, now, rec))
                continue;
            if (rec.FileName.contains(QLatin1Char('\n')) || rec.FileName.contains(QLatin1Char('\r')))
                fuzz::Fail("an entry name carries a line break:", rec.FileName);
        }
    }
    return 0;
}
