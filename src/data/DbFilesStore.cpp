/*
 * Keeps files as rows of DB_FILES and moves their contents between the table and bytes, disk
 * files, text lines and ini data. Single files are looked up by their cleaned, upper-cased name,
 * lists by a LIKE mask. Reading and writing contents comes down to DBFileToBytes and
 * DBFileFromBytes, the two places that unpack and pack; the ini methods go through the text
 * methods, and those through the bytes. Methods that need a stored file call DbFileCheckExists
 * first, so a missing one raises an error.
 */
#include "DbFilesStore.h"

#include "Codepage.h"
#include "IniFile.h"
#include "ServiceRegistry.h"
#include "FbOneCall.h"
#include "KeptReads.h"
#include "UibHelpers.h"
#include "zvFiles.h"
#include "zvIniUnit.h"
#include "Pictures.h"
#include "zvZIPUnit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace {

const QString NotFoundPrefix = QStringLiteral("Файл '");
const QString NotFoundSuffix = QStringLiteral("' не найден в файловой базе");

QString existsMessage(const QString &name)
{
    return QStringLiteral("Файл с предлагаемым именем ") + name + QStringLiteral(" уже существует");
}

// The list mask: trimmed, empty = everything, "*" = "%", upper-cased.
QString likeMask(const QString &mask)
{
    // For example " reports\*.txt " becomes "REPORTS\%.TXT". Slashes are not converted here, so a
    // mask has to use the backslashes of the catalogue form.
    QString m = mask.trimmed();
    if (m.isEmpty())
        return QStringLiteral("%");
    m.replace(QLatin1Char('*'), QLatin1Char('%'));
    return m.toUpper();
}

// Null reads as 0, the counterpart of DBFileFromBytes, which stores 0 as Null.
DateTime dateOf(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toDateTime(); }

} // namespace

DbFilesStore::DbFilesStore(fb::Database *db) : FDB(db) {}

std::shared_ptr<DbFilesStore> DbFilesStore::Register(fb::Database *db)
{
    auto store = std::make_shared<DbFilesStore>(db);
    RegisterService<IDBFilesInterface>(store);
    return store;
}

fb::Database *DbFilesStore::db() const
{
    // The QPointer turns null when the database object is destroyed, so it is tested at each use
    // and not just once in the constructor.
    if (!FDB)
        throw EDatabaseError(QStringLiteral("Не определена база данных файлового хранилища"));
    return FDB.data();
}

QString DbFilesStore::DBFileCheckName(const QString &DBFileName)
{
    QString s = DBFileName;
    // Drive colons and both kinds of slash become one separator: "C:/Docs//a.txt" is
    // "C\Docs\a.txt" by the time it reaches the cleaning.
    s.replace(QLatin1Char(':'), QLatin1Char('\\')).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // One pass is not enough for longer runs: four backslashes become two, and only the next pass
    // leaves one.
    while (s.contains(QLatin1String("\\\\")))
        s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    s = CorrectFilename(s.trimmed(), true);
    // the cleaning keeps ":" and "/" with the path; they never stay in the catalogue form
    s.replace(QLatin1Char(':'), QLatin1Char('\\')).replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (s.contains(QLatin1String("\\\\")))
        s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    // Names are relative to the catalogue's root, so "/a.txt" and "a.txt" must give the same key.
    while (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    return s;
}

qint64 DbFilesStore::DBFileID(const QString &DbFilename)
{
    try {
        // Both sides are upper-cased, so names that differ only in case are one file. db() is
        // called inside the try, so a missing database gives 0 as well.
        Variant v = uib::UIBQueryValueDB(QStringLiteral("select ID from DB_FILES where upper(filename)=:FName"),
                                         {DBFileCheckName(DbFilename).toUpper()}, db());
        return v.isNullOrEmpty() ? 0 : v.toInt64();
    } catch (...) {
        return 0;
    }
}

bool DbFilesStore::DBFileExists(const QString &DBFilename) { return DBFileID(DBFilename) != 0; }

void DbFilesStore::DbFileCheckExists(const QString &DbFilename)
{
    // Relies on DBFileID, so a lookup that failed for another reason is also reported as a file
    // not found.
    if (!DBFileExists(DbFilename))
        throw Exception(NotFoundPrefix + DBFileCheckName(DbFilename) + NotFoundSuffix);
}

qint64 DbFilesStore::sizeOf(const QString &DBFilename, const QString &expr)
{
    // A stored name gives that file's size. Any other name is taken as a prefix and the sizes of
    // all files beginning with it are summed, which gives the size of a folder; no match makes the
    // sum null and the result 0. The expression goes into the SQL text as it is, so callers must
    // pass fixed column expressions only.
    const QString name = DBFileCheckName(DBFilename).toUpper();
    Variant v;
    if (DBFileExists(DBFilename))
        v = uib::UIBQueryValueDB(QStringLiteral("select ") + expr + QStringLiteral(" from DB_FILES where upper(filename)=:FName"),
                                 {name}, db());
    else
        v = uib::UIBQueryValueDB(QStringLiteral("select sum(") + expr
                                     + QStringLiteral(") from DB_FILES where upper(filename) like :FName"),
                                 {name + QLatin1Char('%')}, db());
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

qint64 DbFilesStore::DBFileSize(const QString &DBFilename) { return sizeOf(DBFilename, QStringLiteral("filesize")); }
qint64 DbFilesStore::DBFileRealSize(const QString &DBFilename)
{
    // The bytes held in the table, after packing, whereas filesize is the length before it: 1000
    // bytes packed into 300 give 1000 there and 300 here.
    return sizeOf(DBFilename, QStringLiteral("octet_length(filedata)"));
}

DateTime DbFilesStore::DBFileDT(const QString &DBFilename)
{
    // Without this check a missing file would come back as date 0, just like a file stored without
    // a date.
    DbFileCheckExists(DBFilename);
    return dateOf(uib::UIBQueryValueDB(QStringLiteral("select fileage from DB_FILES where upper(filename)=:FName"),
                                       {DBFileCheckName(DBFilename).toUpper()}, db()));
}

DateTime DbFilesStore::DBFileREGDT(const QString &DBFilename)
{
    DbFileCheckExists(DBFilename);
    return dateOf(uib::UIBQueryValueDB(QStringLiteral("select regdt from DB_FILES where upper(filename)=:FName"),
                                       {DBFileCheckName(DBFilename).toUpper()}, db()));
}

void DbFilesStore::DBFileList(const QString &DBFileMask, StringList &List)
{
    List.Clear();
    // Listed for every form the report manager prints: through a statement kept prepared on the
    // database's read-committed reading transaction, which sees what a fresh one would.
    fb::VarArr rows;
    fb::ReadKept(db(), QStringLiteral("select Filename from DB_FILES where upper(filename) like :FMask order by upper(filename)"),
                 {likeMask(DBFileMask)}, [&](fb::Statement &q) { rows = fb::FirstColumn(q); });
    // The list is filled only after the read has finished, from values already copied out of the
    // statement.
    for (const Variant &v : rows)
        List.Add(v.toString());
}

std::vector<TDBFileInfoREC> DbFilesStore::DbFileList(const QString &DBFileMask)
{
    std::vector<TDBFileInfoREC> out;
    fb::RunOnDatabase(db(), false, [&](fb::Transaction *tr) {
        fb::RunOneCall(tr,
                       QStringLiteral("select id,filename,filesize,octet_length(filedata) as realsize,fileage,regdt "
                                      "from DB_FILES where upper(filename) like :FMask order by upper(filename)"),
                       {likeMask(DBFileMask)}, [&](fb::Statement &q) {
                           // The statement arrives standing on its first row, if there is one, so
                           // HasRow is asked first and Next only after a row was taken.
                           for (bool row = q.HasRow(); row; row = q.Next()) {
                               TDBFileInfoREC r;
                               r.Filename = q.Value(1).toString();
                               r.FileSize = q.Value(2).isNullOrEmpty() ? 0 : q.Value(2).toInt64();
                               r.RealSize = q.Value(3).isNullOrEmpty() ? 0 : q.Value(3).toInt64();
                               r.DT = dateOf(q.Value(4));
                               r.REGDT = dateOf(q.Value(5));
                               out.push_back(r);
                           }
                       });
    });
    return out;
}

void DbFilesStore::DBFileDelete(const QString &DBFilename)
{
    DbFileCheckExists(DBFilename);
    uib::UIBExecSQLDB(QStringLiteral("delete from DB_Files where upper(filename)=:FName"), {DBFileCheckName(DBFilename).toUpper()},
                      db());
}

void DbFilesStore::DBFileRename(const QString &DBFilename, const QString &NewFilename)
{
    DbFileCheckExists(DBFilename);
    const QString newName = DBFileCheckName(NewFilename);
    // The lookup ignores case, so the new name has to differ from every stored name by more than
    // its case.
    if (DBFileExists(newName))
        throw Exception(existsMessage(newName));
    // Only the name changes; the row keeps its ID, contents and dates.
    uib::UIBExecSQLDB(QStringLiteral("update DB_Files set filename = :newfile where upper(filename)=:FName"),
                      {CorrectFilename(newName, true), DBFileCheckName(DBFilename).toUpper()}, db());
}

void DbFilesStore::DBFileCopy(const QString &DbFilename, const QString &NewFilename, bool ReplaceExisting)
{
    DbFileCheckExists(DbFilename);
    const qint64 id = DBFileID(DbFilename);
    if (DBFileExists(NewFilename)) {
        if (!ReplaceExisting)
            throw Exception(existsMessage(DBFileCheckName(NewFilename)));
        // The replaced file's row is removed and a new one inserted, unlike DBFileFromBytes, which
        // updates the row in place.
        DBFileDelete(NewFilename);
    }
    // The database copies row to row, packed bytes together with their pack type, so nothing is
    // unpacked on the way. The file date goes along; regdt is not among the copied columns.
    uib::UIBExecSQLDB(QStringLiteral("insert into db_files(filename,filesize,packed_type,filedata,fileage) "
                                     "select :filename,filesize,packed_type,filedata,fileage from db_files where ID = :id"),
                      {NewFilename, id}, db());
}

QByteArray DbFilesStore::DBFileToBytes(const QString &DBFilename)
{
    DbFileCheckExists(DBFilename);
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select packed_type, filedata from db_Files where upper(filename)=:FNAME"),
        {DBFileCheckName(DBFilename).toUpper()}, db());
    // The check above was a query of its own, so the row can be gone by the time it is read.
    if (row.empty())
        throw Exception(QStringLiteral("Файл ") + DBFilename + QStringLiteral(" не найден"));
    const int packed = row[0].isNullOrEmpty() ? 0 : row[0].toInt();
    const QByteArray stored = row[1].toBytes();
    if (packed == ptNone)
        return stored;
    if (packed == ptZip) {
        QByteArray out;
        if (!UnzipStreamToStream(stored, out, QString()))
            throw Exception(QStringLiteral("Не удалось распаковать содержимое файла"));
        return out;
    }
    // Every type other than ptNone and ptZip is unpacked this way, matching the last branch of
    // DBFileFromBytes.
    return UnpackBytes(stored);
}

void DbFilesStore::DBFileFromBytes(const QString &DBFilename, const QByteArray &data, DateTime FileAge, TPackType PackType)
{
    // The ID decides between updating the existing row and inserting a new one.
    const qint64 id = DBFileID(DBFilename);
    // A pack type added here needs its counterpart in DBFileToBytes, or the stored contents cannot
    // be read back.
    QByteArray stored;
    if (PackType == ptNone)
        stored = data;
    else if (PackType == ptZip)
        // the archive format has no item without a name: the item is named after the file
        stored = ZipBytesAsFile(data, QFileInfo(DBFileCheckName(DBFilename).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName());
    else
        stored = PackBytes(data, 2);
    const Variant age = FileAge == 0 ? Variant::null() : Variant::fromDateTime(FileAge);
    // The order follows the parameters of both statements below, with the ID added last for the
    // update. The size is that of the data before packing.
    const fb::VarArr values{DBFileCheckName(DBFilename), qint64(data.size()), int(PackType), stored, age};
    // A failed statement leaves the transaction rolled back; the error reaches the caller.
    if (id != 0) {
        fb::VarArr withId = values;
        withId.push_back(id);
        // The name is written again too, so its letter case follows the latest save.
        uib::UIBExecSQLDB(QStringLiteral("update db_files set filename = :filename,filesize=:filesize,packed_type=:packed_type,"
                                         "filedata=:filedata,fileage=:fileage  where id=:id"),
                          withId, db());
    } else {
        uib::UIBExecSQLDB(QStringLiteral("insert into db_files(filename,filesize,packed_type,filedata,fileage) "
                                         "values (:filename,:filesize,:packed_type,:filedata, :fileage)"),
                          values, db());
    }
}

void DbFilesStore::DBFileFromFile(const QString &DBFileName, const QString &FileName, TPackType PackType)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось открыть файл ") + FileName);
    const QByteArray data = f.readAll();
    // The disk file's modification time becomes the stored file date.
    DBFileFromBytes(DBFileName, data, dt::FromQDateTime(QFileInfo(FileName).lastModified()), PackType);
}

void DbFilesStore::DBFileToFile(const QString &DBFileName, const QString &OutFileName)
{
    // The contents are read before the output is opened, so a missing or damaged stored file does
    // not truncate an existing file on disk.
    const QByteArray data = DBFileToBytes(DBFileName);
    QDir().mkpath(QFileInfo(OutFileName).absolutePath());
    QFile f(OutFileName);
    // Writing fewer bytes than asked counts as a failure, just like a file that cannot be opened.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        throw EInOutError(QStringLiteral("Не удалось записать файл ") + OutFileName);
}

void DbFilesStore::DBFileToStrings(const QString &DBFileName, StringList &Strings)
{
    // Cp1251 is also what DBFileFromStrings writes, so the two have to change together.
    Strings.SetText(Codepage::decodeWithBom(DBFileToBytes(DBFileName), Codepage::Cp1251));
}

void DbFilesStore::DBFileFromStrings(const QString &DBFileName, const StringList &Strings, TPackType PackType,
                                     DateTime FileAge)
{
    // Characters that Cp1251 does not have cannot be kept in the stored text.
    DBFileFromBytes(DBFileName, Codepage::fromUnicode(Strings.Text(), Codepage::Cp1251), FileAge, PackType);
}

void DbFilesStore::DBFileToIni(const QString &DBFileName, MemIniFile &Ini)
{
    StringList lines;
    DBFileToStrings(DBFileName, lines);
    // The ini is parsed from the decoded lines, so it shares the code page and unpacking of text
    // files.
    Ini.SetStrings(lines);
}

void DbFilesStore::DBFileFromIni(const QString &DBFileName, const MemIniFile &Ini, TPackType PackType, DateTime FileAge)
{
    StringList lines;
    // The ini is first turned into lines, so it is stored exactly as a text file would be.
    Ini.GetStrings(lines);
    DBFileFromStrings(DBFileName, lines, PackType, FileAge);
}
