/*
 * Keeps files in a sorted map in memory and offers them through the catalogue interface, so code
 * under test needs no database. Names pass through one normalising step and are upper-cased to
 * form the key, which makes lookups ignore letter case and slash style. Most operations rest on
 * two helpers, one that finds a file or throws and one that stores or overwrites it. Text and INI
 * content is converted to and from UTF-8 bytes on the way.
 */
#include "FakeDBFiles.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Turns " C:/docs//a.txt " into "C\docs\a.txt". The loop is needed because one pass only halves a
// run of backslashes: four become two, then one. After that at most one can lead, so removing a
// single character is enough. A trailing backslash stays.
QString FakeDBFiles::DBFileCheckName(const QString &DBFileName)
{
    QString s = DBFileName.trimmed();
    s.replace(QLatin1Char(':'), QLatin1Char('\\')).replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (s.contains(QLatin1String("\\\\")))
        s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    if (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    return s;
}

// The reference points into the map, so it must not be used after that entry is removed; callers
// that change the map take a copy.
const FakeDBFiles::File &FakeDBFiles::get(const QString &name)
{
    QString n = DBFileCheckName(name);
    auto it = Files.constFind(n.toUpper());
    if (it == Files.constEnd())
        throw Exception(QStringLiteral("Файл '") + n + QStringLiteral("' не найден в файловой базе"));
    return *it;
}

void FakeDBFiles::put(const QString &name, const QByteArray &data, DateTime dt)
{
    QString n = DBFileCheckName(name);
    // Overwrites an existing entry without asking. The key is upper-cased, but File keeps the name
    // in its given case for listings.
    Files[n.toUpper()] = File{n, data, dt};
}

std::vector<TDBFileInfoREC> FakeDBFiles::DbFileList(const QString &DBFileMask)
{
    StringList names;
    DBFileList(DBFileMask, names);
    std::vector<TDBFileInfoREC> out;
    for (int i = 0; i < names.Count(); ++i) {
        const File &f = get(names[i]);
        out.push_back({f.Name, f.Data.size(), f.Data.size(), f.DT, f.DT});
    }
    return out;
}

void FakeDBFiles::DBFileList(const QString &DBFileMask, StringList &List)
{
    List.Clear();
    QString mask = DBFileMask.trimmed().toUpper();
    // escape turns "*" into "\*", which then becomes ".*"; other characters, "?" included, match
    // literally. "docs\*.txt" also finds files in subfolders, as ".*" crosses backslashes. The
    // mask is not normalised, so it has to use backslashes like the keys.
    QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(mask).replace(QLatin1String("\\*"), QLatin1String(".*"))
                          + QStringLiteral("$"));
    for (auto it = Files.constBegin(); it != Files.constEnd(); ++it)
        if (mask.isEmpty() || re.match(it.key()).hasMatch())
            List.Add(it->Name);
}

bool FakeDBFiles::DBFileExists(const QString &DBFilename) { return Files.contains(DBFileCheckName(DBFilename).toUpper()); }

qint64 FakeDBFiles::DBFileSize(const QString &DBFilename)
{
    QString n = DBFileCheckName(DBFilename).toUpper();
    qint64 sum = 0;
    for (auto it = Files.constBegin(); it != Files.constEnd(); ++it)
        if (it.key() == n || (!Files.contains(n) && it.key().startsWith(n)))
            sum += it->Data.size();
    return sum;
}

DateTime FakeDBFiles::DBFileDT(const QString &DBFilename) { return get(DBFilename).DT; }
DateTime FakeDBFiles::DBFileREGDT(const QString &DBFilename) { return get(DBFilename).DT; }

void FakeDBFiles::DBFileFromFile(const QString &DBFileName, const QString &FileName, TPackType)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось открыть файл ") + FileName);
    // The entry takes the disk file's modification time; the pack type is ignored and the bytes
    // are stored as read.
    put(DBFileName, f.readAll(), dt::FromQDateTime(QFileInfo(FileName).lastModified()));
}

void FakeDBFiles::DBFileToFile(const QString &DBFileName, const QString &OutFileName)
{
    // Looked up first, so a missing source throws before a folder is created or the target is
    // truncated.
    const File &src = get(DBFileName);
    QDir().mkpath(QFileInfo(OutFileName).absolutePath());
    QFile f(OutFileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(src.Data) != src.Data.size())
        throw EInOutError(QStringLiteral("Не удалось записать файл ") + OutFileName);
}

void FakeDBFiles::DBFileToStrings(const QString &DBFileName, StringList &Strings)
{
    Strings.SetText(QString::fromUtf8(get(DBFileName).Data));
}

void FakeDBFiles::DBFileFromStrings(const QString &DBFileName, const StringList &Strings, TPackType, DateTime FileAge)
{
    put(DBFileName, Strings.Text().toUtf8(), FileAge);
}

void FakeDBFiles::DBFileToIni(const QString &DBFileName, MemIniFile &Ini)
{
    StringList l;
    DBFileToStrings(DBFileName, l);
    Ini.SetStrings(l);
}

void FakeDBFiles::DBFileFromIni(const QString &DBFileName, const MemIniFile &Ini, TPackType PackType, DateTime FileAge)
{
    StringList l;
    Ini.GetStrings(l);
    DBFileFromStrings(DBFileName, l, PackType, FileAge);
}

void FakeDBFiles::DBFileCopy(const QString &DbFilename, const QString &NewFilename, bool ReplaceExisting)
{
    // A copy, not a reference: deleting the target below may remove the source's own entry, for
    // example when "a.txt" is copied to "A.TXT".
    File src = get(DbFilename);
    if (DBFileExists(NewFilename)) {
        if (!ReplaceExisting)
            throw Exception(QStringLiteral("Файл с предлагаемым именем ") + NewFilename + QStringLiteral(" уже существует"));
        DBFileDelete(NewFilename);
    }
    put(NewFilename, src.Data, src.DT);
}

void FakeDBFiles::DBFileRename(const QString &DBFilename, const QString &NewFilename)
{
    File src = get(DBFilename);
    // Checked before the removal, so a refused rename leaves the catalogue unchanged. Names
    // differing only in case share a key and count as existing.
    if (DBFileExists(NewFilename))
        throw Exception(QStringLiteral("Файл с предлагаемым именем ") + NewFilename + QStringLiteral(" уже существует"));
    Files.remove(DBFileCheckName(DBFilename).toUpper());
    put(NewFilename, src.Data, src.DT);
}

// get is called only for its exception when the file is missing.
void FakeDBFiles::DBFileDelete(const QString &DBFilename)
{
    get(DBFilename);
    Files.remove(DBFileCheckName(DBFilename).toUpper());
}
