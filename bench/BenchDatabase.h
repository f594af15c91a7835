#pragma once
// The database a benchmark runs on: a fresh one of the program's schema in a temporary folder
// (removed afterwards), the data module connected to it as SYSDBA and, unless told otherwise,
// the data module's services registered.
#include "DM.h"
#include "FBUserProgram.h"
#include "Schema.h"

#include <QTemporaryDir>
#include <memory>

class BenchDatabase
{
public:
    explicit BenchDatabase(bool registerServices = true) : FPath(FDir.filePath(QStringLiteral("bench.fdb")))
    {
        schema::CreateDatabase(FPath);
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(FPath);
        FModule = std::make_unique<TDM>();
        FModule->Connect(false);
        if (registerServices)
            FModule->RegisterServices();
    }

    TDM &Module() { return *FModule; }
    const QString &Path() const { return FPath; }

private:
    QTemporaryDir FDir;
    QString FPath;
    std::unique_ptr<TDM> FModule;
};
