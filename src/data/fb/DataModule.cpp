#include "DataModule.h"

#include "DbFilesStore.h"

#include "FbDataSet.h"
#include "FibHelpers.h"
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

TDM::TDM(QObject *parent) : QObject(parent), FFibDB(new fb::Database(this)), FUIBDB(new fb::Database(this))
{
    setObjectName(QStringLiteral("DM"));
}

TDM::~TDM()
{
    if (FRegistered) {
        if (FindDMInterface().get() == static_cast<IDMInterface *>(this))
            ServiceRegistry::instance().Unregister<IDMInterface>();
        if (GetService<IDMFibInterface>().get() == static_cast<IDMFibInterface *>(this))
            ServiceRegistry::instance().Unregister<IDMFibInterface>();
        if (FDBFiles && GetService<IDBFilesInterface>() == FDBFiles)
            ServiceRegistry::instance().Unregister<IDBFilesInterface>();
    }
}

void TDM::RegisterServices()
{
    ServiceRegistry::instance().RegisterUnowned<IDMInterface>(this);
    ServiceRegistry::instance().RegisterUnowned<IDMFibInterface>(this);
    FDBFiles = DbFilesStore::Register(FUIBDB);
    FRegistered = true;
}

void TDM::Connect()
{
    for (fb::Database *db : {FFibDB, FUIBDB}) {
        SetLoginParams(db);
        db->Attach();
    }
}

void TDM::Disconnect()
{
    FFibDB->Detach();
    FUIBDB->Detach();
}

fb::Transaction *TDM::CreateFibTransaction(QObject *AOwner, bool Write, bool SnapShot)
{
    return fib::NewFibTransaction(AOwner, FFibDB, Write, SnapShot);
}

fb::Statement *TDM::CreateQuery(bool Write, bool Snapshot) { return uib::NewUIBQueryDB(nullptr, FUIBDB, Write, Snapshot); }

void TDM::SetLoginParams(QObject *Component)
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

void TDM::SetContextParams(QObject *Component)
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
