#include "RegisterShell.h"

#include "AboutUnit.h"
#include "CheckDatabaseVersionUnit.h"
#include "FBUserProgram.h"
#include "DataModule.h"
#include "EditSchedulerForm.h"
#include "ImportTableUnit.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MainWindowActions.h"
#include "MyTaSeeUnit.h"
#include "ParamsFramesShell.h"
#include "ProgramUpdate.h"
#include "RegisterAdminTools.h"
#include "RightsGate.h"
#include "Startup.h"
#include "UserMenuUnit.h"
#include "VexBuildSettings.h"
#include "p2ParamProgUnit.h"
#include "zvControls.h"
#include "zvDBFilesInterfaceDialogUnit.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

void RegisterShell()
{
    RegisterParamProgForm();
    RegisterKnownForm<TImportTableForm>();
    RegisterAdminTools();
    RegisterTableEditorBDE();
    RegisterShellParamsFrames();
    StartPeriodFuncTimer();
    RegisterActionHandler(QStringLiteral("ActionEditScheduler"), [] { ShowSchedulerEditor(); });
    RegisterActionHandler(QStringLiteral("ActionDBFilesInterfaceDialog"), [] { ShowDBFilesInterfaceDialog(); });
    // The user's own menus stand before "Администратор"; the editor rebuilds them there.
    SetUserMenuLoader(LoadUserMenu);
    RegisterActionHandler(QStringLiteral("ActionUsrMenu"), [] {
        auto *main = qobject_cast<TMainVexlagerForm *>(MainForm());
        QMenu *anchor = main ? main->TopMenu(QStringLiteral("Администратор")) : nullptr;
        ShowUserMenuEditor(main ? main->menuBar() : nullptr, anchor ? anchor->menuAction() : nullptr, true);
    });
    // The database upgrade after the start, the about box and, when the build names an update
    // folder, the download of a new program copy (the program ends once it was replaced).
    SetDatabaseVersionCheck([](QObject *sender) {
        ClassHelper::CheckDatabaseVersion(sender);
        // An older database left closed: the main window offers only what needs no database.
        if (!UserProgram()->Logged())
            if (auto *main = qobject_cast<TMainVexlagerForm *>(MainForm()))
                main->ApplyRightsGate();
    });
    RegisterActionHandler(QStringLiteral("ActionAbout"), [] { ShowAboutBox(); });
    // The main window's own jobs: connections, the SQL trace, the calculator and the links.
    RegisterMainWindowActions();
    if (!QStringLiteral(VEX_UPDATE_URL).isEmpty())
        RegisterActionHandler(QStringLiteral("ActionUpdate"), [] {
            if (DownloadUpdateArchive(QStringLiteral(VEX_UPDATE_URL), GetDBFilesInterface().get(), ProgramUpdateDBFolder(),
                                      ProgramUpdateSharedFolder()))
                QCoreApplication::quit();
        });
}
