/*
 * Attaches a wait window and a completion handler to a database thread, and starts it last, when
 * everything it uses is already set.
 */
#include "LotsThreadStart.h"

#include "AppDataFolderUnit.h"
#include "DBThread.h"
#include "MyWaitOpening.h"

#include <QWidget>

void StartLotsThread(TDBThread *Thread, QWidget *Owner, const QString &WaitText, const QString &Section,
                     std::function<void(TDBThread *)> Done)
{
    auto *wait = new TMyWaitOpening(WaitText, Owner, Owner, true, false, wpDefault, true, true);
    Thread->SetWaitForm(wait);
    Thread->FreeWaitForm = true;
    // Becomes null when the window is destroyed, so a query that finishes later skips Done.
    QPointer<QWidget> owner(Owner);
    Thread->OnTerminate = [owner, Done](TDBThread *t) {
        if (owner)
            Done(t);
    };
    if (FlagFileExists(QStringLiteral("DEBUG")))
        Thread->SaveSQLToFile(Section);
    Thread->start();
}
