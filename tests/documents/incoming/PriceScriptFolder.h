#pragma once
// Pricing scripts for a test: the script modules registered afresh, the program's script folder
// made and set as the only place scripts are found; all undone at the end of the scope.
#include "MyFastScript.h"
#include "PrivateProgramFolder.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"

#include <QDir>
#include <QFile>

class TPriceScriptFolder
{
public:
    TPriceScriptFolder() : FFolder(UsePrivateProgramFolder() + QStringLiteral("/scripts"))
    {
        ScriptModuleList::instance().ResetForTests();
        RegisterScriptModules();
        QDir().mkpath(FFolder);
        InitScriptsPath();
    }
    ~TPriceScriptFolder()
    {
        ScriptModuleList::instance().ResetForTests();
        DoneScriptsPath();
    }
    // Writes a script under its name; false when it cannot be written.
    bool Write(const char *name, const char *text) const
    {
        QFile f(QDir(FFolder).filePath(QLatin1String(name)));
        return f.open(QIODevice::WriteOnly) && f.write(text) >= 0;
    }

private:
    QString FFolder;
};
