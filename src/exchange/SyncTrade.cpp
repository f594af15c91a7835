/*
 * Runs the integration command that the local settings select and turns its failure into a
 * notification, and separately reports what the packet generator made. SyncTrade wraps runCommand,
 * which signals a failed command by throwing, so one catch serves each kind of command. Command 1
 * goes through a process-wide port that must be installed beforehand; until then it does nothing.
 * CreateDataPackets shares none of this state.
 */
#include "SyncTrade.h"

#include "ActiveProcessUnit.h"
#include "AppIniFile.h"
#include "DM.h"
#include "Exceptions.h"
#include "FileExecute.h"
#include "MyFastScript.h"
#include "StringList.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QCursor>
#include <QGuiApplication>
#include <memory>

const char *const WshNotSupportedText = "сценарии Windows Script Host на этой платформе не поддерживаются";

namespace {

TPeloriaSyncPort &port()
{
    // Built on first use, so the port can be installed from another unit's static initialisation
    // whatever the order.
    static TPeloriaSyncPort p;
    return p;
}

// The update-packet generator: this system sends no update packets, so it makes none.
int GenerateDataPackets(StringList &, const std::function<void(int)> &) { return 0; }

void runCommand(bool ShowDialog, bool DoToTrade, bool DoFromTrade)
{
    TAppIniFile *ini = GetAppIniFile();
    switch (ini->FullIntegrationCommand()) {
    case 1: {
        const QString alias = ini->FullIntegrationPeloriaAlias();
        if (ShowDialog) {
            if (port().Show)
                port().Show(alias);
        } else if (port().Run) {
            // The sibling returns its failure as text; throwing it brings it to the same
            // notification as the other commands' errors.
            const QString error = port().Run(alias, DoToTrade, DoFromTrade);
            if (!error.isEmpty())
                throw Exception(error);
        }
        break;
    }
    case 2:
        FileExecuteWait(ini->FullIntegrationFile());
        break;
    case 3:
        throw Exception(QString::fromUtf8(WshNotSupportedText));
    case 4: {
        const QString file = StripEnclosingQuotes(ini->FullIntegrationFile().trimmed());
        if (file.isEmpty())
            break;
        auto script = std::make_unique<TMyFastScript>(nullptr);
        try {
            script->LoadFromFile(file);
        } catch (const Exception &) {
            // An empty FileName after the failed load is the sign of a file not found; any other
            // load error goes on to SyncTrade.
            if (script->FileName().isEmpty())
                break; // the script host does not find it: nothing to run
            throw;
        }
        // Both variables are set before Compile, so the script's text can refer to them.
        script->SetVariable(QStringLiteral("DoToTrade"), QStringLiteral("Boolean"), Variant(DoToTrade));
        script->SetVariable(QStringLiteral("DoFromTrade"), QStringLiteral("Boolean"), Variant(DoFromTrade));
        if (!script->Compile())
            throw Exception(script->GetErrorString());
        // Execute's failure is read from ErrorMsg, so a text left from earlier steps would
        // otherwise count as one.
        script->ErrorMsg.clear();
        script->Execute();
        if (!script->ErrorMsg.isEmpty())
            throw Exception(script->ErrorMsg);
        break;
    }
    default:
        break;
    }
}

} // namespace

void SetPeloriaSyncPort(TPeloriaSyncPort Port) { port() = std::move(Port); }
const TPeloriaSyncPort &PeloriaSyncPort() { return port(); }

void SyncTrade(TDM *DM, bool ShowDialog, bool DoToTrade, bool DoFromTrade)
{
    TActiveProcess active;
    // Without a GUI application the cast gives null and the cursor is left alone. Override cursors
    // stack, so the restore below must match this one.
    const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    try {
        runCommand(ShowDialog, DoToTrade, DoFromTrade);
    } catch (const std::exception &e) {
        // The program's own Exception carries a QString; other exceptions offer only the bytes of
        // what().
        const QString message = dynamic_cast<const Exception *>(&e) ? static_cast<const Exception &>(e).message()
                                                                     : QString::fromUtf8(e.what());
        DM->CreateNotify(QStringLiteral("Ошибка при синхронизации с торговой программой: ") + message,
                         QStringLiteral("SyncTrade"), atError, QString(), 0);
    }
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
}

void CreateDataPackets(TDM *DM, bool ShowDialog)
{
    StringList errors;
    int made = 0;
    {
        std::unique_ptr<TMyWait> wait;
        if (ShowDialog) {
            wait = std::make_unique<TMyWait>(QStringLiteral("Создание пакетов данных..."));
            wait->SHOW();
        }
        // Null without the dialog, and then progress is dropped. The block destroys the wait
        // window before a hint appears.
        TMyWait *w = wait.get();
        made = GenerateDataPackets(errors, [w](int pos) {
            if (w)
                w->SetProgressBarPos(pos);
        });
    }
    const QString lines = errors.Text().trimmed();
    // Error lines take precedence over the count. Without the dialog a clean run stays silent.
    if (ShowDialog) {
        if (!lines.isEmpty())
            CreateHintW(lines, QStringLiteral("В ходе выполнения появились ошибки: "));
        else if (made == 0)
            CreateHint(QStringLiteral("Новых данных нет. Все обновления уже были отправлены."));
        else
            CreateHint(QStringLiteral("Пакеты обновлений созданы и сохранены в исходящей почте."));
    } else if (!lines.isEmpty()) {
        DM->CreateNotify(QStringLiteral("Ошибки при генерации пакетов с данными: ") + lines, QStringLiteral("CreateDataPackets"),
                         atError, QString(), 0);
    }
}
