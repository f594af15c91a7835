#include "ProcessStateReset.h"
#include "QtTranslations.h"
#include "ToolbarOverflow.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's data folder of this test process alone: settings and logs of a test that sets
    // no program folder of its own never reach the real one.
    QTemporaryDir userData;
    qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
    QApplication app(argc, argv);
    // The windows under test see Qt's Russian texts as the program does. VEX_TEST_NO_TRANSLATOR:
    // not here, for a test that sees whether the program's own start-up installs them.
    if (qEnvironmentVariableIsEmpty("VEX_TEST_NO_TRANSLATOR"))
        InstallQtRussianTranslations();
    // Tool bars too narrow for their buttons offer the rest behind "››", as in the program.
    InstallToolbarOverflow();
    // The program's plugins are found beside the test programs, also by a copy of the program
    // that a test starts in a folder of its own.
    if (qEnvironmentVariableIsEmpty("VEX_PLUGIN_PATH"))
        qputenv("VEX_PLUGIN_PATH", QFile::encodeName(QCoreApplication::applicationDirPath()));
    ::testing::InitGoogleTest(&argc, argv);
    ProcessStateReset::Install();
    return RUN_ALL_TESTS();
}
