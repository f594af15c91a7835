// Exchange packets: the input is the zip file itself when it begins as one ("PK"); otherwise it
// gives a header and a rows table, cut by 0x01 0x01, the first byte of the table part choosing
// its format (Paradox, DBF, tab- or semicolon-separated text, XML data packet), and the harness
// packs them as "header.txt" and "naklad.<format>" into a zip, so that the inner tables are
// reached past the archive's checksums. Either way the packet reads into the row set or raises
// the program's own error, and on an error the row set is empty and the header as it was; the
// reader's own folder is gone after every input.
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
    const QByteArray input = fuzz::Bytes(data, size);
    QByteArray packet = input;
    if (!input.startsWith("PK")) {
        static const char *const tables[] = {"naklad.db", "naklad.dbf", "naklad.txt", "naklad.csv", "naklad.xml"};
        const QList<QByteArray> p = fuzz::SplitParts(input);
        const QByteArray table = p.value(1);
        packet = fuzz::Zip({{"header.txt", p.value(0)}, {tables[table.isEmpty() ? 0 : quint8(table[0]) % 5], table.mid(1)}});
    }
    const QString file = fuzz::WriteScratch(packet, "zip");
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
