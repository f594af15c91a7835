#pragma once
// The report manager as library code below printing reaches it: the factory service of the
// service registry makes one TRepoManager per print.
#include "RepoManager.h"
#include "RepoManagerService.h"

#include <QPointer>

// One manager for one print. The manager is a child of the owner when one is given (so its
// group defaults to the owner's class name); the handle deletes it unless the owner did first.
class TRepoManagerHandle : public IRepoManager
{
public:
    explicit TRepoManagerHandle(QObject *owner);
    ~TRepoManagerHandle() override;

    TRepoManager *Manager() const { return FManager; }

    void SetGroupName(const QString &Name) override;
    QString GroupName() const override;
    void SetDataSet(DataSet *ds) override;
    void SetSubDataSet(DataSet *ds) override;
    void SetCurrentReportName(const QString &Name) override;
    QString CurrentReportName() const override;
    void SetVariable(const QString &Name, const Variant &Value) override;
    void Execute(int Mode) override;
    int LastExecuteStatus() const override { return int(FLast.status); }
    QString LastExecuteText() const override { return FLast.Text; }

private:
    QPointer<TRepoManager> FManager;
    TRepoExecuteResult FLast;
    TRepoManager &manager() const;
};

class TRepoManagerFactory : public IRepoManagerFactory
{
public:
    std::unique_ptr<IRepoManager> create(QObject *owner) override;
};

// Registers TRepoManagerFactory as the program's IRepoManagerFactory (in place of the recording one).
void RegisterRepoManagerFactory();
