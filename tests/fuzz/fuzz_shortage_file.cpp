// Shortage files of the sibling pharmacy program (".CDS" data packets, or a zip holding one) read
// into the shortage list: whatever the bytes, the reading answers true or false and raises
// nothing; a refused file leaves the list exactly as it was, an accepted one holds no line
// without an amount. The first byte picks a plain packet or the same bytes zipped.
#include "FuzzSupport.h"
#include "ShortageList.h"

#include <QDir>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    if (size == 0)
        return 0;
    static QTemporaryDir folder;
    const bool zipped = (data[0] & 1) != 0;
    const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
    const QString file = zipped ? fuzz::WriteScratch(fuzz::Zip({{"PREQ.CDS", bytes}}), ".ZIP")
                                : fuzz::WriteScratch(bytes, ".CDS");
    TShortageList list(nullptr);
    list.DataFolder = folder.path();
    QFile::remove(list.FileName());
    if (!list.Open())
        fuzz::Fail("an empty shortage list does not open");
    list.CDSExtDefect.Append();
    list.CDSExtDefect.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("before"));
    list.CDSExtDefect.FieldByName(QStringLiteral("DEMAND"))->SetAsFloat(1);
    list.CDSExtDefect.Post();
    const QByteArray before = list.CDSExtDefect.SaveToBytes();
    bool read = false;
    if (!fuzz::OnlyOwnExceptions([&] { read = list.LoadShortageFile(file); }))
        fuzz::Fail("the reading raised:", fuzz::LastError());
    if (!read && list.CDSExtDefect.SaveToBytes() != before)
        fuzz::Fail("a refused file changed the list");
    if (read)
        for (list.CDSExtDefect.First(); !list.CDSExtDefect.Eof(); list.CDSExtDefect.Next())
            if (list.CDSExtDefect.FieldByName(QStringLiteral("DEMAND"))->AsFloat() == 0)
                fuzz::Fail("a line without an amount was taken");
    if (!QDir(folder.path() + QStringLiteral("/PREQ")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        fuzz::Fail("an unpacked folder stayed behind");
    return 0;
}
