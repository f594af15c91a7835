#pragma once
// The database's file catalogue over the table DB_FILES: files addressed by a relative name in
// the catalogue form (DBFileCheckName), compared upper-cased, stored as is, as a zip archive of
// one item or zlib-packed. Every operation runs in a transaction of its own on the database.
#include "DataModule.h"

#include <QPointer>

class DbFilesStore : public IDBFilesInterface
{
public:
    explicit DbFilesStore(fb::Database *db);

    // Creates a store over db and registers it as the program's IDBFilesInterface.
    static std::shared_ptr<DbFilesStore> Register(fb::Database *db);

    fb::Database *Database() const { return FDB; }

    // The row's ID, 0 when there is none (any error also gives 0).
    qint64 DBFileID(const QString &DbFilename);
    // Raises "Файл '<name>' не найден в файловой базе" when the file is not stored.
    void DbFileCheckExists(const QString &DbFilename);

    std::vector<TDBFileInfoREC> DbFileList(const QString &DBFileMask) override;
    void DBFileList(const QString &DBFileMask, StringList &List) override;
    bool DBFileExists(const QString &DBFilename) override;
    qint64 DBFileSize(const QString &DBFilename) override;
    qint64 DBFileRealSize(const QString &DBFilename) override;
    DateTime DBFileDT(const QString &DBFilename) override;
    DateTime DBFileREGDT(const QString &DBFilename) override;
    QString DBFileCheckName(const QString &DBFileName) override;
    void DBFileFromFile(const QString &DBFileName, const QString &FileName, TPackType PackType) override;
    void DBFileToFile(const QString &DBFileName, const QString &OutFileName) override;
    void DBFileToStrings(const QString &DBFileName, StringList &Strings) override;
    void DBFileFromStrings(const QString &DBFileName, const StringList &Strings, TPackType PackType, DateTime FileAge) override;
    void DBFileToIni(const QString &DBFileName, MemIniFile &Ini) override;
    void DBFileFromIni(const QString &DBFileName, const MemIniFile &Ini, TPackType PackType, DateTime FileAge) override;
    void DBFileCopy(const QString &DbFilename, const QString &NewFilename, bool ReplaceExisting) override;
    void DBFileRename(const QString &DBFilename, const QString &NewFilename) override;
    void DBFileDelete(const QString &DBFilename) override;

    // The stored file's contents, unpacked by its pack type.
    QByteArray DBFileToBytes(const QString &DBFilename);
    // Stores data under the name (the row of an existing name is updated, its ID kept);
    // FileAge 0 stores Null.
    void DBFileFromBytes(const QString &DBFilename, const QByteArray &data, DateTime FileAge, TPackType PackType);

private:
    QPointer<fb::Database> FDB;
    fb::Database *db() const;
    qint64 sizeOf(const QString &DBFilename, const QString &expr);
};

