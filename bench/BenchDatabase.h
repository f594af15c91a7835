#pragma once
// The database a benchmark runs on: a fresh one of the program's schema in a temporary folder
// (removed afterwards), the data module connected to it as SYSDBA and, unless told otherwise,
// the data module's services registered. With ownDataFolder the user's data folder (settings,
// logs, recovery files) and the program's folder lie in the same temporary folder. Given a
// kept file's path (PreparedDatabase.h), the data module connects to that file instead, made
// from the schema first when it does not exist yet.
#include "DM.h"
#include "FBUserProgram.h"
#include "BenchSchema.h"

#include "AppDataFolderUnit.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

class BenchDatabase
{
public:
    explicit BenchDatabase(bool registerServices = true, bool ownDataFolder = false)
        : FPath(FDir.filePath(QStringLiteral("bench.fdb")))
    {
        if (ownDataFolder) {
            qputenv("XDG_DATA_HOME", QFile::encodeName(FDir.path()));
            SetProgramFilePath(FDir.path() + QStringLiteral("/vexlager"));
        }
        CreateBenchDatabase(FPath);
        connectModule(registerServices);
    }

    explicit BenchDatabase(const QString &keptPath, bool registerServices = true) : FPath(keptPath)
    {
        if (!QFile::exists(FPath))
            CreateBenchDatabase(FPath);
        connectModule(registerServices);
    }

    TDM &Module() { return *FModule; }
    const QString &Path() const { return FPath; }
    // A file of the temporary folder.
    QString FilePath(const QString &name) const { return FDir.filePath(name); }

private:
    void connectModule(bool registerServices)
    {
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(FPath);
        FModule = std::make_unique<TDM>();
        FModule->Connect(false);
        if (registerServices)
            FModule->RegisterServices();
    }

    QTemporaryDir FDir;
    QString FPath;
    std::unique_ptr<TDM> FModule;
};
