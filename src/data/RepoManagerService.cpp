/*
 * Fetches the report manager factory from the service registry and supplies a recording one. Each
 * recording manager shares its record with the factory, so what it was told can still be read
 * after the manager is destroyed.
 */
#include "RepoManagerService.h"

#include "Exceptions.h"
#include "ServiceRegistry.h"

std::shared_ptr<IRepoManagerFactory> GetRepoManagerFactory()
{
    auto f = GetService<IRepoManagerFactory>();
    if (!f)
        throw Exception(QStringLiteral("Печать отчетов недоступна"));
    return f;
}

Variant RepoManagerRecord::Variable(const QString &name) const
{
    // Calls are kept in order, so searching from the end finds the latest value: after A=1 and
    // a=2, Variable("A") gives 2.
    for (auto it = Variables.rbegin(); it != Variables.rend(); ++it)
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
            return it->second;
    return Variant();
}

void RecordingRepoManager::SetGroupName(const QString &Name) { FRec->GroupName = Name; }
void RecordingRepoManager::SetDataSet(DataSet *ds) { FRec->MainDataSet = ds; }
void RecordingRepoManager::SetSubDataSet(DataSet *ds) { FRec->SubDataSet = ds; }
void RecordingRepoManager::SetCurrentReportName(const QString &Name) { FRec->CurrentReportName = Name; }
void RecordingRepoManager::SetVariable(const QString &Name, const Variant &Value) { FRec->Variables.emplace_back(Name, Value); }
void RecordingRepoManager::Execute(int Mode) { FRec->Executed.push_back(Mode); }

std::unique_ptr<IRepoManager> RecordingRepoManagerFactory::create(QObject *owner)
{
    auto rec = std::make_shared<RepoManagerRecord>();
    rec->Owner = owner;
    {
        std::lock_guard lock(FLock);
        FRecords.push_back(rec);
    }
    return std::make_unique<RecordingRepoManager>(rec);
}

std::vector<std::shared_ptr<RepoManagerRecord>> RecordingRepoManagerFactory::Records() const
{
    // The list is copied under the lock, but the records in it are shared: the lock does not cover
    // changes a manager makes to them.
    std::lock_guard lock(FLock);
    return FRecords;
}

std::shared_ptr<RecordingRepoManagerFactory> RegisterRecordingRepoManagerFactory()
{
    auto f = std::make_shared<RecordingRepoManagerFactory>();
    RegisterService<IRepoManagerFactory>(f);
    return f;
}
