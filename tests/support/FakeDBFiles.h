/*
 * Declares a file catalogue held in a map, for passing to code that expects the database-backed
 * interface. Callers use the interface methods, which reach the map through two private helpers,
 * while tests may also read or fill the map directly. Nothing is written to disk except by the
 * export to a file.
 */
#pragma once
// An in-memory file catalogue for tests of code that reaches IDBFilesInterface.
#include "DataModule.h"

#include <QMap>

class FakeDBFiles : public QObject, public IDBFilesInterface
{
public:
    std::vector<TDBFileInfoREC> DbFileList(const QString &DBFileMask) override;
    void DBFileList(const QString &DBFileMask, StringList &List) override;
    bool DBFileExists(const QString &DBFilename) override;
    qint64 DBFileSize(const QString &DBFilename) override;
    // Nothing is packed here, so the real size equals the stored size.
    qint64 DBFileRealSize(const QString &DBFilename) override { return DBFileSize(DBFilename); }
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

    // Name is the normalised name in its original letter case, while the map key is upper-cased.
    struct File
    {
        QString Name;
        QByteArray Data;
        DateTime DT = 0;
    };
    // An entry added directly needs a key equal to DBFileCheckName(name).toUpper(), such as
    // "DOCS\A.TXT"; otherwise the lookups do not find it.
    QMap<QString, File> Files; // keyed by the upper-cased catalogue name

private:
    const File &get(const QString &name);
    void put(const QString &name, const QByteArray &data, DateTime dt);
};
