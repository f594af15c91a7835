#pragma once
// The print entry of windows as library code reaches it: a factory service in the
// ServiceRegistry makes one report manager per print, owned by the caller. Until the printing
// subsystem registers its own factory, a recording factory keeps what each manager was told.
#include "Variant.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

class DataSet;

class IRepoManager
{
public:
    virtual ~IRepoManager() = default;
    // The print group whose report variants are offered.
    virtual void SetGroupName(const QString &Name) = 0;
    virtual QString GroupName() const = 0;
    // The main and the sub data set of the layouts (may be null).
    virtual void SetDataSet(DataSet *ds) = 0;
    virtual void SetSubDataSet(DataSet *ds) = 0;
    virtual void SetCurrentReportName(const QString &Name) = 0;
    virtual QString CurrentReportName() const = 0;
    virtual void SetVariable(const QString &Name, const Variant &Value) = 0;
    // 0 opens the print manager dialog over the group's variants.
    virtual void Execute(int Mode) = 0;
    // The outcome of the last Execute: 0 done, 1 cancelled, 2 refused (a warning stopped it),
    // 3 failed; the warning's or the error's text.
    virtual int LastExecuteStatus() const { return 0; }
    virtual QString LastExecuteText() const { return QString(); }
};

class IRepoManagerFactory
{
public:
    virtual ~IRepoManagerFactory() = default;
    // A new manager for one print; owner is the window it prints for (may be null).
    virtual std::unique_ptr<IRepoManager> create(QObject *owner) = 0;
};

// The registered factory; raises "Печать отчетов недоступна" when there is none.
std::shared_ptr<IRepoManagerFactory> GetRepoManagerFactory();

// What one recording manager was told, in order.
struct RepoManagerRecord
{
    QPointer<QObject> Owner;
    QString GroupName;
    DataSet *MainDataSet = nullptr;
    DataSet *SubDataSet = nullptr;
    QString CurrentReportName;
    std::vector<std::pair<QString, Variant>> Variables; // every SetVariable call
    std::vector<int> Executed;                          // the modes of every Execute call
    Variant Variable(const QString &name) const;        // the last value set, Empty when never
};

class RecordingRepoManager : public IRepoManager
{
public:
    explicit RecordingRepoManager(std::shared_ptr<RepoManagerRecord> record) : FRec(std::move(record)) {}
    void SetGroupName(const QString &Name) override;
    QString GroupName() const override { return FRec->GroupName; }
    void SetDataSet(DataSet *ds) override;
    void SetSubDataSet(DataSet *ds) override;
    void SetCurrentReportName(const QString &Name) override;
    QString CurrentReportName() const override { return FRec->CurrentReportName; }
    void SetVariable(const QString &Name, const Variant &Value) override;
    void Execute(int Mode) override;

private:
    std::shared_ptr<RepoManagerRecord> FRec;
};

class RecordingRepoManagerFactory : public IRepoManagerFactory
{
public:
    std::unique_ptr<IRepoManager> create(QObject *owner) override;
    // The records of every manager made, oldest first.
    std::vector<std::shared_ptr<RepoManagerRecord>> Records() const;

private:
    mutable std::mutex FLock;
    std::vector<std::shared_ptr<RepoManagerRecord>> FRecords;
};

// Registers a new recording factory as the program's IRepoManagerFactory and returns it.
std::shared_ptr<RecordingRepoManagerFactory> RegisterRecordingRepoManagerFactory();
