#include "RegisterShell.h"

#include "EditSchedulerForm.h"
#include "ImportTableUnit.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "ParamsFramesShell.h"
#include "RightsGate.h"
#include "UserMenuUnit.h"
#include "p2ParamProgUnit.h"
#include "zvControls.h"
#include "zvDBFilesInterfaceDialogUnit.h"

#include <QMenu>
#include <QMenuBar>

void RegisterShell()
{
    RegisterParamProgForm();
    RegisterKnownForm<TImportTableForm>();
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
}
