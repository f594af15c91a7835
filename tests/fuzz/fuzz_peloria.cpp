// Exchange packets: any bytes as the zip file either read into the row set or raise the
// program's own error, and on an error the row set is empty; the reader's own folder is gone
// after every input.
#include "FuzzSupport.h"
#include "MemDataSet.h"
#include "PeloriaPackage.h"
#include "StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    static const QString tmp = [] {
        const QString path = QDir::temp().filePath(QStringLiteral("vex_fuzz_peloria_%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(path);
        qputenv("TMPDIR", QFile::encodeName(path));
        return path;
    }();
    const QString file = fuzz::WriteScratch(fuzz::Bytes(data, size), "zip");
    MemDataSet rows;
    FieldDefs &d = rows.GetFieldDefs();
    d.Add("name", ftString, 100);
    d.Add("kol", ftFloat);
    d.Add("NDS", ftInteger);
    d.Add("price_registry", ftFloat);
    d.Add("srok", ftDate);
    rows.CreateDataSet();
    StringList header;
    header.Add("X=1");
    if (!fuzz::OnlyOwnExceptions([&] { ReadPeloriaPackage(&rows, &header, file); })) {
        if (rows.RecordCount() != 0 || header.Text() != QStringLiteral("X=1\r\n"))
            fuzz::Fail("a refused packet left rows or changed the header");
    }
    if (!QDir(tmp).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        fuzz::Fail("the packet's folder was left behind");
    return 0;
}
