#pragma once
// The program folder of this test process alone: a temporary folder made on first use, which also
// stands as XDG_DATA_HOME, so the process-wide settings and logs land there and nowhere else.
#include "TestFiles.h"
#include "AppDataFolderUnit.h"

#include <QFile>
#include <QTemporaryDir>

inline QString UsePrivateProgramFolder()
{
    static QTemporaryDir data;
    static const bool set = [] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        SetProgramFilePath(data.path() + QStringLiteral("/vexlager"));
        vex::test::MarkPortableFolder(data.path());
        return true;
    }();
    (void)set;
    return data.path();
}
