#pragma once
// The data module's interfaces as library code finds them in the ServiceRegistry, the finders,
// and the minimal data module TDM (login parameters, the two attachments, transactions and
// queries on them, the login and context parameters of other database components).
#include "FbStatement.h"
#include "PackType.h"
#include "StringList.h"

class MemIniFile;

struct TDBFileInfoREC
{
    QString Filename;
    qint64 FileSize = 0;
    qint64 RealSize = 0;
    DateTime DT = 0;
    DateTime REGDT = 0;
};

// The database's file catalogue.
class IDBFilesInterface
{
public:
    static constexpr const char *IID = "{B43891E7-536F-4DAF-9362-A1B5E0F0B5C8}";
    virtual ~IDBFilesInterface() = default;
    virtual std::vector<TDBFileInfoREC> DbFileList(const QString &DBFileMask) = 0;
    virtual void DBFileList(const QString &DBFileMask, StringList &List) = 0;
    virtual bool DBFileExists(const QString &DBFilename) = 0;
    virtual qint64 DBFileSize(const QString &DBFilename) = 0;
    virtual qint64 DBFileRealSize(const QString &DBFilename) = 0;
    virtual DateTime DBFileDT(const QString &DBFilename) = 0;
    virtual DateTime DBFileREGDT(const QString &DBFilename) = 0;
    virtual QString DBFileCheckName(const QString &DBFileName) = 0;
    virtual void DBFileFromFile(const QString &DBFileName, const QString &FileName, TPackType PackType) = 0;
    virtual void DBFileToFile(const QString &DBFileName, const QString &OutFileName) = 0;
    virtual void DBFileToStrings(const QString &DBFileName, StringList &Strings) = 0;
    virtual void DBFileFromStrings(const QString &DBFileName, const StringList &Strings, TPackType PackType, DateTime FileAge) = 0;
    virtual void DBFileToIni(const QString &DBFileName, MemIniFile &Ini) = 0;
    virtual void DBFileFromIni(const QString &DBFileName, const MemIniFile &Ini, TPackType PackType, DateTime FileAge) = 0;
    virtual void DBFileCopy(const QString &DbFilename, const QString &NewFilename, bool ReplaceExisting) = 0;
    virtual void DBFileRename(const QString &DBFilename, const QString &NewFilename) = 0;
    virtual void DBFileDelete(const QString &DBFilename) = 0;
};

class IDMFibInterface
{
public:
    static constexpr const char *IID = "{CEA90853-0D75-4C6C-B139-7D363465009B}";
    virtual ~IDMFibInterface() = default;
    // A transaction on the main connection, owned by AOwner.
    virtual fb::Transaction *CreateFibTransaction(QObject *AOwner, bool Write, bool SnapShot) = 0;
};

class IDMInterface
{
public:
    static constexpr const char *IID = "{371756A5-661B-44D5-8533-D5616DB3F2BA}";
    virtual ~IDMInterface() = default;
    // A statement with its own transaction on the second connection; the caller frees it.
    virtual fb::Statement *CreateQuery(bool Write, bool Snapshot) = 0;
    virtual void SetLoginParams(QObject *Component) = 0;
    virtual void SetContextParams(QObject *Component) = 0;
    virtual qint64 CurrentUserID() const = 0;
    // The values of the named database enumeration; until the data module reads the
    // enumerations table, the configured lists (SetEnumArrValues) answer.
    virtual QStringList GetEnumArr(const QString &Name);
};

// The configured enumeration lists ("nds": "0", "10", "20" unless set otherwise).
void SetEnumArrValues(const QString &Name, const QStringList &Values);
QStringList ConfiguredEnumArr(const QString &Name);
// GetEnumArr of the registered data module, else the configured list.
QStringList DMGetEnumArr(const QString &Name);

// Finders. With a component: that component's interface (null when it has none); without one:
// the service registered in the ServiceRegistry (null when none).
std::shared_ptr<IDBFilesInterface> GetDBFilesInterface(QObject *component = nullptr);
bool SupportsDMFibInterface(QObject *object);
IDMFibInterface *GetDMFibInterface(QObject *object);
bool SupportsDMInterface(QObject *component);
IDMInterface *GetDMInterface(QObject *component);
std::shared_ptr<IDMInterface> FindDMInterface();

// The minimal data module: two attachments of the login's database.
class TDM : public QObject, public IDMInterface, public IDMFibInterface
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // Login parameters.
    QString DatabaseName;
    QString UserName = QStringLiteral("SYSDBA");
    QString Password;
    QString RoleName;
    QString CharacterSet = QStringLiteral("UTF8");
    QString ClientLibrary = QStringLiteral("libfbclient.so.2");
    qint64 FCurrentUserID = 0;

    fb::Database *FibDatabase() const { return FFibDB; }
    fb::Database *UIBDataBase() const { return FUIBDB; }
    // Attaches both connections with the login parameters.
    void Connect();
    void Disconnect();
    // Registers this module as IDMInterface and IDMFibInterface, and the file catalogue over the
    // second connection as IDBFilesInterface (all unregistered when destroyed).
    void RegisterServices();

    fb::Transaction *CreateFibTransaction(QObject *AOwner, bool Write, bool SnapShot) override;
    fb::Statement *CreateQuery(bool Write, bool Snapshot) override;
    void SetLoginParams(QObject *Component) override;
    void SetContextParams(QObject *Component) override;
    qint64 CurrentUserID() const override { return FCurrentUserID; }

private:
    fb::Database *FFibDB;
    fb::Database *FUIBDB;
    bool FRegistered = false;
    std::shared_ptr<IDBFilesInterface> FDBFiles;
};
