/*
 * Puts a TRepoManager behind the IRepoManager interface and registers the factory that makes such
 * handles; the forwarding methods reach the manager through manager(), which throws once it is
 * gone.
 */
#include "RepoManagerFactory.h"

#include "Exceptions.h"
#include "ServiceRegistry.h"

TRepoManagerHandle::TRepoManagerHandle(QObject *owner) : FManager(new TRepoManager(owner)) {}

// The window may have deleted the manager first; data() is then null and the delete does nothing.
TRepoManagerHandle::~TRepoManagerHandle() { delete FManager.data(); }

TRepoManager &TRepoManagerHandle::manager() const
{
    if (!FManager)
        throw Exception(QStringLiteral("Диспетчер печати уже удален вместе с окном"));
    return *FManager;
}

void TRepoManagerHandle::SetGroupName(const QString &Name) { manager().GroupName = Name; }
QString TRepoManagerHandle::GroupName() const { return manager().GroupName; }
void TRepoManagerHandle::SetDataSet(DataSet *ds) { manager().SetDataSet(ds); }
void TRepoManagerHandle::SetSubDataSet(DataSet *ds) { manager().SetSubDataSet(ds); }
void TRepoManagerHandle::SetCurrentReportName(const QString &Name) { manager().CurrentReportName = Name; }
QString TRepoManagerHandle::CurrentReportName() const { return manager().CurrentReportName; }
void TRepoManagerHandle::SetVariable(const QString &Name, const Variant &Value) { manager().SetVariable(Name, Value); }
// The outcome stays in FLast until the next run; if manager() throws, the earlier outcome remains.
void TRepoManagerHandle::Execute(int Mode) { FLast = manager().Execute(Mode); }

std::unique_ptr<IRepoManager> TRepoManagerFactory::create(QObject *owner)
{
    // Each handle gets its own manager, so group, data sets and variables are not shared between
    // callers.
    return std::make_unique<TRepoManagerHandle>(owner);
}

void RegisterRepoManagerFactory()
{
    RegisterService<IRepoManagerFactory>(std::make_shared<TRepoManagerFactory>());
}
