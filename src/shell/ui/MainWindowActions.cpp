#include "MainWindowActions.h"

#include "AppIniFile.h"
#include "CalcFileNameForm.h"
#include "DM.h"
#include "SQLTrace.h"
#include "Exceptions.h"
#include "FbErrorOptions.h"
#include "FibHelpers.h"
#include "FileExecute.h"
#include "RightsGate.h"
#include "VexBuildSettings.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QDir>
#include <QUrl>

using namespace Qt::StringLiterals;

TMakerLinks BuildMakerLinks()
{
    return TMakerLinks{QStringLiteral(VEX_HELP_URL), QStringLiteral(VEX_HOMEPAGE), QStringLiteral(VEX_SUPPORT_MAIL),
                       QStringLiteral(VEX_CHANGELOG_URL)};
}

void RegisterMakerLinks(const TMakerLinks &Links)
{
    const std::pair<const char *, QString> links[] = {
        {"ActionHelp", Links.Help},
        {"ActionKovraWeb", Links.HomePage},
        {"ActionEmailUs", Links.SupportMail.isEmpty() ? QString() : u"mailto:"_s + Links.SupportMail},
        {"ActionChangeLog", Links.ChangeLog},
    };
    for (const auto &[action, address] : links) {
        const QString name = QString::fromLatin1(action);
        if (address.isEmpty()) {
            UnregisterActionHandler(name);
            continue;
        }
        RegisterActionHandler(name, [address] { FileExecute(address, QString(), QString()); });
    }
}

void RegisterMainWindowActions()
{
    RegisterMakerLinks(BuildMakerLinks());
    // Every workstation is thrown out, this one too: its data module restores its own
    // attachments as after any lost connection.
    RegisterActionHandler(u"ActionFreeAllConnections"_s, [] {
        if (GetConfirm(u"Вы хотите отключить всех пользователей, подключенных а этой базе данных?"_s) != mrConfirmOk)
            return;
        TDM *dm = DM();
        if (!dm)
            return;
        fb::Database *db = dm->GetFibDB();
        if (!fib::IsServerConnectString(db->DatabaseName)) {
            // An embedded file: only this process is attached; the engine's administrator needs
            // no password here, and the program's account may not cut SYSDBA's attachments.
            fb::Database admin;
            admin.DatabaseName = db->DatabaseName;
            admin.UserName = u"SYSDBA"_s;
            admin.Attach();
            // Every attachment but its own, this program's too, which restores itself.
            fib::DeleteAttachments(&admin, false);
            admin.Detach();
        } else if (fib::IsDatabaseAdministrator(db)) {
            fib::DeleteAttachments(db, true);
        } else {
            CreateHintE(u"Отключить всех пользователей от базы данных на сервере может только администратор сервера "
                        u"Firebird (SYSDBA): у учетной записи программы нет на это прав"_s);
            return;
        }
        CreateHintI(u"Все пользователи отключены от нашей базы данных"_s);
    });
    // The check marks of the two switches follow the data module (the main window reads them).
    RegisterActionHandler(u"ActionLOGACTIVE"_s, [] {
        if (TDM *dm = DM())
            dm->SQLTrace().SetSQLMonitor(!dm->SQLTrace().SQLMonitor());
    });
    RegisterActionHandler(u"ActionLogOpen"_s, [] {
        if (TDM *dm = DM())
            dm->SQLTrace().ShowSQLLog();
    });
    // Marked: the engine's own messages, none of the error handler's options.
    RegisterActionHandler(u"ActionNoTranslateOfSQLErrors"_s, [] {
        fb::SetErrorHandlerOptions(fb::ErrorHandlerOptions() ? 0u : fb::AllErrorHandlerOptions);
    });
    RegisterActionHandler(u"ActionCalc"_s, [] { RunCalculator(GetAppIniFile()); });
    RegisterActionHandler(u"ActionExplorer"_s, [] { FileExecute(QDir::homePath(), QString(), QString()); });
    RegisterActionHandler(u"ActionSeeSys"_s, [] { CreateHintW(u"Сведения о системе (msinfo32) недоступны в этой системе"_s); });
    RegisterActionHandler(u"ActionKurs"_s, [] { throw Exception(u"Пока не реализовано!"_s); });
}
