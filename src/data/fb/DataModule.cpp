#include "DataModule.h"
#include "KeptAttachments.h"
#include "KeptReads.h"

#include "DatabaseVersions.h"
#include "DbFilesStore.h"

#include "FbDataSet.h"
#include "FibHelpers.h"
#include "PreparedSQL.h"
#include "ServiceRegistry.h"
#include "UibHelpers.h"

#include <QHash>
#include <mutex>

std::shared_ptr<IDBFilesInterface> GetDBFilesInterface(QObject *component)
{
    if (component) {
        if (auto *i = dynamic_cast<IDBFilesInterface *>(component))
            return std::shared_ptr<IDBFilesInterface>(i, [](IDBFilesInterface *) {});
        return nullptr;
    }
    return GetService<IDBFilesInterface>();
}

bool SupportsDMFibInterface(QObject *object) { return GetDMFibInterface(object) != nullptr; }
IDMFibInterface *GetDMFibInterface(QObject *object) { return object ? dynamic_cast<IDMFibInterface *>(object) : nullptr; }
bool SupportsDMInterface(QObject *component) { return GetDMInterface(component) != nullptr; }
IDMInterface *GetDMInterface(QObject *component) { return component ? dynamic_cast<IDMInterface *>(component) : nullptr; }
std::shared_ptr<IDMInterface> FindDMInterface() { return GetService<IDMInterface>(); }

namespace {
struct EnumLists
{
    std::mutex lock;
    QHash<QString, QStringList> lists{{QStringLiteral("NDS"), {QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20")}}};
};
EnumLists &enumLists()
{
    static EnumLists e;
    return e;
}
} // namespace

void SetEnumArrValues(const QString &Name, const QStringList &Values)
{
    std::lock_guard g(enumLists().lock);
    enumLists().lists[Name.toUpper()] = Values;
}

QStringList ConfiguredEnumArr(const QString &Name)
{
    std::lock_guard g(enumLists().lock);
    return enumLists().lists.value(Name.toUpper());
}

QStringList IDMInterface::GetEnumArr(const QString &Name) { return ConfiguredEnumArr(Name); }

QStringList DMGetEnumArr(const QString &Name)
{
    if (auto dm = FindDMInterface())
        return dm->GetEnumArr(Name);
    return ConfiguredEnumArr(Name);
}

TCustomDM::TCustomDM(QObject *parent) : QObject(parent), FFibDB(new fb::Database(this)), FUIBDB(new fb::Database(this))
{
    setObjectName(QStringLiteral("DM"));
    FFibDB->setObjectName(QStringLiteral("FibDB"));
    FUIBDB->setObjectName(QStringLiteral("UIBDB"));
    // Attachments kept by worker calls go with the program's own: the login may change, the
    // database may be replaced, restored or dropped next.
    for (fb::Database *db : {FFibDB, FUIBDB})
        connect(db, &fb::Database::detaching, this, [] { fb::ClearKeptAttachments(); }, Qt::DirectConnection);
}

TCustomDM::~TCustomDM()
{
    fb::ClearKeptAttachments();
    if (FRegistered) {
        if (FindDMInterface().get() == static_cast<IDMInterface *>(this))
            ServiceRegistry::instance().Unregister<IDMInterface>();
        if (GetService<IDMFibInterface>().get() == static_cast<IDMFibInterface *>(this))
            ServiceRegistry::instance().Unregister<IDMFibInterface>();
        if (FDBFiles && GetService<IDBFilesInterface>() == FDBFiles)
            ServiceRegistry::instance().Unregister<IDBFilesInterface>();
    }
}

void TCustomDM::RegisterServices()
{
    ServiceRegistry::instance().RegisterUnowned<IDMInterface>(this);
    ServiceRegistry::instance().RegisterUnowned<IDMFibInterface>(this);
    FDBFiles = DbFilesStore::Register(FUIBDB);
    FRegistered = true;
}

void TCustomDM::OpenConnection(fb::Database *db)
{
    if (db->Connected())
        return;
    BeforeConnect(db);
    db->Attach();
    AfterConnect(db);
}

void TCustomDM::Connect(bool Reconnect)
{
    if (Reconnect) {
        FUIBDB->Detach();
        SetLoginParams(FUIBDB);
        FFibDB->Detach();
        SetLoginParams(FFibDB);
    }
    OpenConnection(FUIBDB);
    OpenConnection(FFibDB);
    AfterConnectInit();
}

void TCustomDM::Disconnect()
{
    FFibDB->Detach();
    FUIBDB->Detach();
}

qint64 TCustomDM::GET_DATABASE_VERSIONS_MAX() { return VexDatabaseVersionsMax; }

void TCustomDM::DropOtherConnections(QObject *DB)
{
    if (DB == FFibDB)
        FUIBDB->Detach();
    else if (DB == FUIBDB)
        FFibDB->Detach();
}

// ---- factories

fb::Transaction *TCustomDM::CreateFibTransaction(bool Write, bool SnapShot) { return CreateFibTransaction(this, Write, SnapShot); }

fb::Transaction *TCustomDM::CreateFibTransaction(QObject *AOwner, bool Write, bool SnapShot)
{
    return fib::NewFibTransaction(AOwner, FFibDB, Write, SnapShot);
}

fb::Statement *TCustomDM::CreateFibQuery(bool Write, bool Snapshot) { return CreateFibQuery(this, Write, Snapshot); }

fb::Statement *TCustomDM::CreateFibQuery(QObject *AOwner, bool Write, bool Snapshot)
{
    return fib::NewFibQueryDB(AOwner, FFibDB, Write, Snapshot);
}

fb::FbDataSet *TCustomDM::CreateFibDataSet(bool Write, bool Snapshot) { return CreateFibDataSet(this, Write, Snapshot); }

fb::FbDataSet *TCustomDM::CreateFibDataSet(QObject *AOwner, bool Write, bool Snapshot)
{
    auto *ds = new fb::FbDataSet(AOwner);
    fb::Transaction *tr = fib::NewFibTransaction(ds, FFibDB, Write, Snapshot);
    ds->SetTransaction(tr);
    if (Write)
        ds->SetUpdateTransaction(tr);
    return ds;
}

fb::FbDataSet *TCustomDM::CreateDataSet(QObject *AOwner, fb::Transaction *Transaction, fb::Transaction *UpdateTransaction)
{
    return new fb::FbDataSet(AOwner, Transaction, UpdateTransaction);
}

fb::Transaction *TCustomDM::CreateTransaction(bool Write, bool SnapShot) { return CreateTransaction(this, Write, SnapShot); }

fb::Transaction *TCustomDM::CreateTransaction(QObject *AOwner, bool Write, bool SnapShot)
{
    return uib::NewUIBTransaction(AOwner, FUIBDB, Write, SnapShot);
}

fb::Statement *TCustomDM::CreateQuery(bool Write, bool Snapshot) { return CreateQuery(this, Write, Snapshot); }

fb::Statement *TCustomDM::CreateQuery(QObject *AOwner, bool Write, bool Snapshot)
{
    return uib::NewUIBQueryDB(AOwner, FUIBDB, Write, Snapshot);
}

fb::Statement *TCustomDM::SideCreateQuery(bool onUIB, QObject *AOwner, fb::Transaction *Transaction)
{
    // The main connection's statements belong to the module when no owner is given.
    return new fb::Statement(AOwner || onUIB ? AOwner : this, Transaction);
}

fb::FbDataSet *TCustomDM::CreateDataSet(bool Write, bool Snapshot) { return CreateDataSet(this, Write, Snapshot); }

fb::FbDataSet *TCustomDM::CreateDataSet(QObject *AOwner, bool Write, bool Snapshot)
{
    auto *ds = new fb::FbDataSet(AOwner);
    ds->SetTransaction(uib::NewUIBTransaction(ds, FUIBDB, Write, Snapshot));
    return ds;
}

fb::FbDataSet *TCustomDM::CreateDataSet(QObject *AOwner, fb::Transaction *Transaction)
{
    auto *ds = new fb::FbDataSet(AOwner, Transaction);
    ds->OnClose = fb::EndAction::StayIn;
    return ds;
}

// ---- one-call helpers

bool TCustomDM::onUIBRules(bool onUIB, fb::Transaction *tr) const
{
    if (tr && tr->DefaultDatabase() == FUIBDB)
        return true;
    if (tr && tr->DefaultDatabase() == FFibDB)
        return false;
    return onUIB;
}

namespace {

// Runs work on tr, or, without one, on a transaction of its own on db (read or write, nowait,
// read committed with record versions) that is freed afterwards.
template <class F>
auto onTransaction(fb::Transaction *tr, fb::Database *db, bool write, F &&work)
{
    using R = decltype(work(tr));
    if (tr)
        return work(tr);
    R out{};
    fb::RunOnDatabase(db, write, [&](fb::Transaction *own) { out = work(own); });
    return out;
}

} // namespace

uib::TUIBPreparedQ *TCustomDM::ReadCache(fb::Database *db) const
{
    return (db == FUIBDB ? FUIBReadCache : FFibReadCache).get();
}

uib::TUIBPreparedQ &TCustomDM::readCache(fb::Database *db)
{
    std::unique_ptr<uib::TUIBPreparedQ> &cache = db == FUIBDB ? FUIBReadCache : FFibReadCache;
    if (!cache) {
        cache = std::make_unique<uib::TUIBPreparedQ>(nullptr, db);
        cache->SetMaxCount(ReadCacheSize);
    }
    return *cache;
}

// Runs a read through the connection's cache (see fb::ReadThroughCache).
template <class F>
auto TCustomDM::cachedRead(fb::Database *db, const QString &SQL, const fb::VarArr &Params, F &&build)
{
    decltype(build(std::declval<fb::Statement &>())) out{};
    fb::ReadThroughCache(readCache(db), SQL, Params, [&](fb::Statement &q) { out = build(q); });
    return out;
}

Variant TCustomDM::SideQueryValue(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction)
{
    const bool uibRules = onUIBRules(onUIB, Transaction);
    if (!Transaction)
        return cachedRead(sideDatabase(uibRules), SQL, Params, [&](fb::Statement &q) { return fb::RowValue(q, !uibRules); });
    return onTransaction(Transaction, sideDatabase(uibRules), false, [&](fb::Transaction *tr) {
        return uibRules ? uib::UIBQueryValue(SQL, Params, tr) : fib::FIBQueryValue(SQL, Params, tr);
    });
}

Variant TCustomDM::SideExecSQL(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction)
{
    const bool uibRules = onUIBRules(onUIB, Transaction);
    return onTransaction(Transaction, sideDatabase(uibRules), true, [&](fb::Transaction *tr) {
        return uibRules ? uib::UIBExecSQLTr(SQL, Params, tr) : fib::FibExecSQLTr(SQL, Params, tr);
    });
}

fb::VarArr TCustomDM::SideQueryValues(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction)
{
    const bool uibRules = onUIBRules(onUIB, Transaction);
    if (!Transaction)
        return cachedRead(sideDatabase(uibRules), SQL, Params, [](fb::Statement &q) { return fb::FirstRow(q); });
    return onTransaction(Transaction, sideDatabase(uibRules), false,
                         [&](fb::Transaction *tr) { return fb::QueryValues(tr, SQL, Params); });
}

Variant TCustomDM::SideQueryValues2D(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction)
{
    const bool uibRules = onUIBRules(onUIB, Transaction);
    if (!Transaction)
        return cachedRead(sideDatabase(uibRules), SQL, Params, [](fb::Statement &q) { return fb::AllRows2D(q); });
    return onTransaction(Transaction, sideDatabase(uibRules), false,
                         [&](fb::Transaction *tr) { return fb::QueryValues2D(tr, SQL, Params); });
}

void TCustomDM::SideReadQuery(bool onUIB, MemDataSet *Destination, const QString &SQL, const fb::VarArr &Params,
                              fb::Transaction *Transaction)
{
    const bool uibRules = onUIBRules(onUIB, Transaction);
    if (!Transaction) {
        cachedRead(sideDatabase(uibRules), SQL, Params, [&](fb::Statement &q) {
            fb::CopyQueryToMemDataSet(Destination, &q);
            return 0;
        });
        return;
    }
    onTransaction(Transaction, sideDatabase(uibRules), false, [&](fb::Transaction *tr) {
        fb::ReadQuery(Destination, tr, SQL, Params);
        return 0;
    });
}

fb::VarArr TCustomDM::QueryValuesRows(const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction)
{
    return SideQueryValuesRows(false, SQL, Params, Transaction);
}

fb::VarArr TCustomDM::SideQueryValuesRows(bool onUIB, const QString &SQL, const fb::VarArr &Params, fb::Transaction *Transaction)
{
    fb::Database *db = sideDatabase(onUIBRules(onUIB, Transaction));
    if (!Transaction)
        return cachedRead(db, SQL, Params, [](fb::Statement &q) { return fb::FirstColumn(q); });
    return fb::QueryValuesRows(Transaction, SQL, Params);
}

// ---- database variables and metadata

fib::TableFieldARR TCustomDM::GetFields(const QString &TableName) { return uib::UIBGetTableFields(FUIBDB, TableName); }

fib::TableFieldREC TCustomDM::GetField(const QString &TableName, const QString &FieldName)
{
    return fib::FindTableField(GetFields(TableName), FieldName);
}

fib::TableFieldREC TCustomDM::GetField(const fib::TableFieldARR &Fields, const QString &FieldName)
{
    return fib::FindTableField(Fields, FieldName);
}

bool TCustomDM::FieldExists(const QString &TableName, const QString &FieldName)
{
    return !GetField(TableName, FieldName).FieldName.isEmpty();
}

bool TCustomDM::FieldExists(const fib::TableFieldARR &Fields, const QString &FieldName)
{
    return !GetField(Fields, FieldName).FieldName.isEmpty();
}

QString TCustomDM::DbVarsColumn(const QString &VAR_NAME)
{
    // Only a name the metadata confirms reaches the SQL text, and then quoted.
    const QString &name = VAR_NAME;
    if (!fib::IsPlainIdentifier(name))
        return QString();
    const QString field = GetField(QStringLiteral("DB_VARS"), name).FieldName.trimmed();
    if (field.isEmpty() || field.compare(name, Qt::CaseInsensitive) != 0)
        return QString();
    return field.toUpper();
}

Variant TCustomDM::ReadDbVar(fb::Database *db, const QString &VAR_NAME)
{
    const QString column = DbVarsColumn(VAR_NAME);
    if (!column.isEmpty())
        return fb::QueryValueDB(db, QStringLiteral("select ") + fib::QuoteIdentifier(column) + QStringLiteral(" from DB_VARS"), {});
    return fb::QueryValueDB(db, QStringLiteral("select FVALUE from DB_VARS_EXTENDED where NAME = :NAME"), {VAR_NAME});
}

void TCustomDM::Set_DB_VARS(const QString &VAR_NAME, const Variant &Value)
{
    Variant v = Value;
    if (v.type() == Variant::Bool)
        v = Variant(v.toBool() ? 1 : 0);
    const QString column = DbVarsColumn(VAR_NAME);
    if (!column.isEmpty())
        uib::UIBExecSQL(QStringLiteral("update DB_VARS set ") + fib::QuoteIdentifier(column) + QStringLiteral("=:VAL"), {v},
                        FUIBDB);
    else
        uib::UIBExecSQL(QStringLiteral("update or insert into DB_VARS_EXTENDED (FVALUE,NAME) values (:FVALUE,:NAME) matching(NAME)"),
                        {v.isNullOrEmpty() ? Variant::null() : Variant(v.toString()), VAR_NAME}, FUIBDB);
}

// ---- login

void TCustomDM::SetLoginParams(QObject *Component)
{
    if (!Component)
        throw Exception(QStringLiteral("Не указан параметр базы данных в процедуре SetLoginParams"));
    auto *db = qobject_cast<fb::Database *>(Component);
    if (!db)
        throw Exception(QStringLiteral("Неизвестный тип базы данных ") + QString::fromLatin1(Component->metaObject()->className())
                        + QStringLiteral(" в процедуре SetLoginParams"));
    db->Detach();
    db->Dialect = 3;
    db->UserName = UserName;
    db->RoleName = RoleName;
    db->Password = Password;
    db->DatabaseName = DatabaseName;
    db->CharSet = CharacterSet.isEmpty() ? QStringLiteral("UTF8") : CharacterSet;
}

void TCustomDM::SetContextParams(QObject *Component)
{
    if (!Component)
        throw Exception(QStringLiteral("Не указан параметр компонента базы данных в процедуре SetContextParams"));
    bool known = qobject_cast<fb::Database *>(Component) || qobject_cast<fb::Transaction *>(Component)
                 || qobject_cast<fb::Statement *>(Component) || qobject_cast<fb::FbDataSet *>(Component);
    if (!known)
        throw Exception(QStringLiteral("Неизвестный тип компонента базы данных ")
                        + QString::fromLatin1(Component->metaObject()->className())
                        + QStringLiteral(" в процедуре SetContextParams"));
    uib::SetContextVariable(Component, uib::csSession, QStringLiteral("ID_DB_USERS"), QString::number(FCurrentUserID));
}
