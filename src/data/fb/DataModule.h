#pragma once
// The data module's interfaces as library code finds them in the ServiceRegistry, the finders,
// and the data module's connections with the SQL helpers behind both interfaces (TCustomDM).
#include "FbDataSet.h"
#include "FbOneCall.h"
#include "FibHelpers.h"
#include "PackType.h"
#include "StringList.h"

class MemIniFile;
namespace uib {
class TUIBPreparedQ;
}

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

    // The main connection.
    virtual fb::Database *GetFibDB() = 0;
    // Transactions on the main connection, owned by the module or by AOwner.
    virtual fb::Transaction *CreateFibTransaction(bool Write, bool SnapShot) = 0;
    virtual fb::Transaction *CreateFibTransaction(QObject *AOwner, bool Write, bool SnapShot) = 0;
    // A statement with a transaction of its own (owned by the statement), started on execution.
    virtual fb::Statement *CreateFibQuery(bool Write, bool Snapshot) = 0;
    virtual fb::Statement *CreateFibQuery(QObject *AOwner, bool Write, bool Snapshot) = 0;
    // A statement on the given transaction, owned by AOwner or, without one, by the module.
    virtual fb::Statement *CreateQuery(QObject *AOwner, fb::Transaction *Transaction) = 0;
    // A dataset with a transaction of its own, which is also its update transaction when Write.
    virtual fb::FbDataSet *CreateFibDataSet(bool Write, bool Snapshot) = 0;
    virtual fb::FbDataSet *CreateFibDataSet(QObject *AOwner, bool Write, bool Snapshot) = 0;
    virtual fb::FbDataSet *CreateDataSet(QObject *AOwner, fb::Transaction *Transaction, fb::Transaction *UpdateTransaction) = 0;
    // The one-call helpers: no transaction runs in one of its own; an inactive one is started
    // and committed (rolled back on error); an active one is left to the caller.
    virtual Variant QueryValue(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual Variant QueryValue(const QString &SQL, fb::Transaction *Transaction) = 0;
    virtual fb::VarArr QueryValues(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual fb::VarArr QueryValues(const QString &SQL, fb::Transaction *Transaction) = 0;
    virtual Variant QueryValues2D(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual Variant QueryValues2D(const QString &SQL, fb::Transaction *Transaction) = 0;
    virtual Variant UpdateSQL(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual Variant ExecSQL(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual void ReadQuery(MemDataSet *DataSet, const QString &SQL, fb::Transaction *Transaction, const fb::VarArr &Params) = 0;
    virtual void ReadQuery(MemDataSet *Destination, const QString &SQL, fb::Transaction *Transaction) = 0;
    virtual Variant GET_FIB_DB_VARS(const QString &VAR_NAME) = 0;
    virtual qint64 GET_DATABASE_VERSIONS_MAX() = 0;
    virtual void Connect(bool Reconnect) = 0;
    virtual void DropOtherConnections(QObject *DB) = 0;
};

class IDMInterface
{
public:
    static constexpr const char *IID = "{371756A5-661B-44D5-8533-D5616DB3F2BA}";
    virtual ~IDMInterface() = default;

    // The second connection.
    virtual fb::Database *GetDB() = 0;
    // Write transactions end with a rollback by default; every one starts on first use.
    virtual fb::Transaction *CreateTransaction(bool Write, bool SnapShot) = 0;
    virtual fb::Transaction *CreateTransaction(QObject *AOwner, bool Write, bool SnapShot) = 0;
    virtual fb::Statement *CreateQuery(bool Write, bool Snapshot) = 0;
    virtual fb::Statement *CreateQuery(QObject *AOwner, bool Write, bool Snapshot) = 0;
    virtual fb::Statement *CreateQuery(QObject *AOwner, fb::Transaction *Transaction) = 0;
    virtual fb::FbDataSet *CreateDataSet(bool Write, bool Snapshot) = 0;
    virtual fb::FbDataSet *CreateDataSet(QObject *AOwner, bool Write, bool Snapshot) = 0;
    // Closing this dataset leaves the transaction open.
    virtual fb::FbDataSet *CreateDataSet(QObject *AOwner, fb::Transaction *Transaction) = 0;
    virtual Variant GET_DB_VARS(const QString &VAR_NAME) = 0;
    virtual qint64 GET_DATABASE_VERSIONS_MAX() = 0;
    virtual void ReadQuery(MemDataSet *DataSet, const QString &SQL, fb::Transaction *Transaction, const fb::VarArr &Params) = 0;
    virtual void ReadQuery(MemDataSet *Destination, const QString &SQL, fb::Transaction *Transaction) = 0;
    virtual Variant QueryValue(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual Variant QueryValue(const QString &SQL, fb::Transaction *Transaction) = 0;
    virtual fb::VarArr QueryValues(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual fb::VarArr QueryValues(const QString &SQL, fb::Transaction *Transaction) = 0;
    virtual Variant QueryValues2D(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual Variant QueryValues2D(const QString &SQL, fb::Transaction *Transaction) = 0;
    virtual Variant ExecSQL(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual Variant UpdateSQL(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;

    // What the library's own attachments (background queries) need of the login: the
    // current login's parameters on a database component, and the current user's ID as the
    // attachment's context variable.
    virtual void SetLoginParams(QObject *Component) = 0;
    virtual void SetContextParams(QObject *Component) = 0;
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

// The two interfaces name several operations alike with the same arguments (the platform told
// them apart by the transaction's class). Each side forwards them with its own flag, so one
// implementation serves both and knows which connection a call without a transaction means.
template <class I, bool OnUIB>
class TDMSide : public I
{
public:
    fb::Statement *CreateQuery(QObject *AOwner, fb::Transaction *Transaction) final { return SideCreateQuery(OnUIB, AOwner, Transaction); }
    Variant QueryValue(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) final
    {
        return SideQueryValue(OnUIB, SQL, Params, Transaction);
    }
    Variant QueryValue(const QString &SQL, fb::Transaction *Transaction) final { return SideQueryValue(OnUIB, SQL, {}, Transaction); }
    fb::VarArr QueryValues(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) final
    {
        return SideQueryValues(OnUIB, SQL, Params, Transaction);
    }
    fb::VarArr QueryValues(const QString &SQL, fb::Transaction *Transaction) final { return SideQueryValues(OnUIB, SQL, {}, Transaction); }
    Variant QueryValues2D(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) final
    {
        return SideQueryValues2D(OnUIB, SQL, Params, Transaction);
    }
    Variant QueryValues2D(const QString &SQL, fb::Transaction *Transaction) final { return SideQueryValues2D(OnUIB, SQL, {}, Transaction); }
    Variant ExecSQL(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) final
    {
        return SideExecSQL(OnUIB, SQL, Params, Transaction);
    }
    Variant UpdateSQL(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) final
    {
        return SideExecSQL(OnUIB, SQL, Params, Transaction);
    }
    void ReadQuery(MemDataSet *DataSet, const QString &SQL, fb::Transaction *Transaction, const fb::VarArr &Params) final
    {
        SideReadQuery(OnUIB, DataSet, SQL, Params, Transaction);
    }
    void ReadQuery(MemDataSet *Destination, const QString &SQL, fb::Transaction *Transaction) final
    {
        SideReadQuery(OnUIB, Destination, SQL, {}, Transaction);
    }

protected:
    virtual fb::Statement *SideCreateQuery(bool onUIB, QObject *AOwner, fb::Transaction *Transaction) = 0;
    virtual Variant SideQueryValue(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual fb::VarArr SideQueryValues(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual Variant SideQueryValues2D(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual Variant SideExecSQL(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) = 0;
    virtual void SideReadQuery(bool onUIB, MemDataSet *Destination, const QString &SQL, const fb::VarArr &Params,
                               fb::Transaction *Transaction) = 0;
};

using TDMFibSide = TDMSide<IDMFibInterface, false>;
using TDMUIBSide = TDMSide<IDMInterface, true>;

// The data module's connections and SQL helpers: the main connection FibDB and the second
// connection UIBDB to one database with one login, and both interfaces over them. The
// program's data module TDM builds on it; library tests and tools use it as it is.
//
// Results: no output column gives Null, one its value, several an array [0..n-1]. A select
// without a row gives Null on UIBDB and, on FibDB, Null for one column and an array of Nulls
// for several. A call with a transaction works on that transaction's connection; without one
// on the connection of the interface it came through (FibDB for the module's own forms).
class TCustomDM : public QObject, public TDMFibSide, public TDMUIBSide
{
    Q_OBJECT
public:
    explicit TCustomDM(QObject *parent = nullptr);
    ~TCustomDM() override;

    // Login parameters of both connections (the current login's, set by the login).
    QString DatabaseName;
    QString UserName = QStringLiteral("SYSDBA");
    QString Password;
    QString RoleName;
    QString CharacterSet = QStringLiteral("UTF8");
    QString ClientLibrary = QStringLiteral("libfbclient.so.2");
    qint64 FCurrentUserID = 0;

    // Registers this module as IDMInterface and IDMFibInterface, and the file catalogue over the
    // second connection as IDBFilesInterface (all unregistered when destroyed).
    void RegisterServices();
    // Closes both connections.
    void Disconnect();

    // ---- IDMFibInterface
    fb::Database *GetFibDB() override { return FFibDB; }
    fb::Transaction *CreateFibTransaction(bool Write, bool SnapShot) override;
    fb::Transaction *CreateFibTransaction(QObject *AOwner, bool Write, bool SnapShot) override;
    fb::Statement *CreateFibQuery(bool Write, bool Snapshot) override;
    fb::Statement *CreateFibQuery(QObject *AOwner, bool Write, bool Snapshot) override;
    fb::FbDataSet *CreateFibDataSet(bool Write, bool Snapshot) override;
    fb::FbDataSet *CreateFibDataSet(QObject *AOwner, bool Write, bool Snapshot) override;
    fb::FbDataSet *CreateDataSet(QObject *AOwner, fb::Transaction *Transaction, fb::Transaction *UpdateTransaction) override;
    Variant GET_FIB_DB_VARS(const QString &VAR_NAME) override { return ReadDbVar(FFibDB, VAR_NAME); }
    // The highest structure version this build knows (the upgrade scripts' highest number, else 721).
    qint64 GET_DATABASE_VERSIONS_MAX() override;
    // Reconnect: both connections are closed and given the login parameters first. Then UIBDB
    // and FibDB are connected (when not yet), and AfterConnectInit runs.
    void Connect(bool Reconnect) override;
    // FibDB closes UIBDB and UIBDB closes FibDB; anything else: nothing.
    void DropOtherConnections(QObject *DB) override;

    // ---- IDMInterface
    fb::Database *GetDB() override { return FUIBDB; }
    fb::Transaction *CreateTransaction(bool Write, bool SnapShot) override;
    fb::Transaction *CreateTransaction(QObject *AOwner, bool Write, bool SnapShot) override;
    fb::Statement *CreateQuery(bool Write, bool Snapshot) override;
    fb::Statement *CreateQuery(QObject *AOwner, bool Write, bool Snapshot) override;
    fb::FbDataSet *CreateDataSet(bool Write, bool Snapshot) override;
    fb::FbDataSet *CreateDataSet(QObject *AOwner, bool Write, bool Snapshot) override;
    fb::FbDataSet *CreateDataSet(QObject *AOwner, fb::Transaction *Transaction) override;
    // A column of DB_VARS (confirmed in the metadata) is read from DB_VARS; any other name
    // from DB_VARS_EXTENDED (Null when it has no row).
    Variant GET_DB_VARS(const QString &VAR_NAME) override { return ReadDbVar(FUIBDB, VAR_NAME); }
    // A Boolean is stored as 1 or 0; a column of DB_VARS is updated there, any other name
    // goes to DB_VARS_EXTENDED; a write transaction of its own on UIBDB.
    void Set_DB_VARS(const QString &VAR_NAME, const Variant &Value);
    void SetLoginParams(QObject *Component) override;
    void SetContextParams(QObject *Component) override;

    // The main connection's forms of the one-call helpers (calls with a transaction of the
    // second connection follow its rules), and the first column of every row.
    using TDMFibSide::CreateQuery;
    using TDMFibSide::ExecSQL;
    using TDMFibSide::QueryValue;
    using TDMFibSide::QueryValues;
    using TDMFibSide::QueryValues2D;
    using TDMFibSide::ReadQuery;
    using TDMFibSide::UpdateSQL;
    fb::VarArr QueryValuesRows(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction);
    fb::VarArr QueryValuesRows(const QString &SQL, fb::Transaction *Transaction) { return QueryValuesRows(SQL, {}, Transaction); }
    fb::VarArr SideQueryValuesRows(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction);
    // The second connection's view of the same helpers.
    IDMInterface &UIB() { return *this; }

    // Metadata on UIBDB.
    fib::TableFieldARR GetFields(const QString &TableName);
    // The column, or a record with an empty FieldName.
    fib::TableFieldREC GetField(const QString &TableName, const QString &FieldName);
    static fib::TableFieldREC GetField(const fib::TableFieldARR &Fields, const QString &FieldName);
    bool FieldExists(const QString &TableName, const QString &FieldName);
    static bool FieldExists(const fib::TableFieldARR &Fields, const QString &FieldName);

    qint64 CurrentUserID() const { return FCurrentUserID; }

    // The reads without a transaction of the caller's reuse a prepared statement per connection
    // and text (at most ReadCacheSize, least recently used first out) and read through one
    // long-lived read-only read-committed transaction of the connection: they see what a new
    // transaction would, the committed data. Null until the first such read on that connection.
    static constexpr int ReadCacheSize = 256;
    uib::TUIBPreparedQ *ReadCache(fb::Database *db) const;

protected:
    // Run by Connect after both connections are open; the program's module adds its steps.
    virtual void AfterConnectInit() {}
    // Before a connection is opened (its login parameters) and after (its context).
    virtual void BeforeConnect(fb::Database *db) { SetLoginParams(db); }
    virtual void AfterConnect(fb::Database *db) { SetContextParams(db); }
    // Opens a connection with the two hooks around it.
    void OpenConnection(fb::Database *db);
    // The DB_VARS column of a variable's name, upper-cased; empty when it is no column.
    QString DbVarsColumn(const QString &VAR_NAME);
    Variant ReadDbVar(fb::Database *db, const QString &VAR_NAME);

    fb::Statement *SideCreateQuery(bool onUIB, QObject *AOwner, fb::Transaction *Transaction) override;
    Variant SideQueryValue(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) override;
    fb::VarArr SideQueryValues(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) override;
    Variant SideQueryValues2D(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) override;
    Variant SideExecSQL(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction) override;
    void SideReadQuery(bool onUIB, MemDataSet *Destination, const QString &SQL, const fb::VarArr &Params,
                       fb::Transaction *Transaction) override;

    fb::Database *FFibDB;
    fb::Database *FUIBDB;

private:
    bool FRegistered = false;
    std::shared_ptr<IDBFilesInterface> FDBFiles;
    // Whether a call goes by the second connection's rules: by the transaction's connection,
    // else by the side it came through.
    bool onUIBRules(bool onUIB, fb::Transaction *tr) const;
    std::unique_ptr<uib::TUIBPreparedQ> FFibReadCache, FUIBReadCache;
    uib::TUIBPreparedQ &readCache(fb::Database *db);
    template <class F>
    auto cachedRead(fb::Database *db, const QString &SQL, const fb::VarArr &Params, F &&build);
    fb::Database *sideDatabase(bool onUIBRules) const { return onUIBRules ? FUIBDB : FFibDB; }
};
