#include "BackgroundListLoad.h"

#include "AppDataFolderUnit.h"
#include "DBThread.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"

#include <QWidget>

TDBThread *StartListLoad(QWidget *owner, MemDataSet &dest, const QString &waitText, const std::function<void(TDBThread &)> &setup,
                         std::function<void(TDBThread *)> done)
{
    TDBThread *th = nullptr;
    QPointer<TMyWait> wait;
    try {
        th = new TDBThread(true, enUIB);
        th->DisconnectAfterExecute = true;
        dest.Close();
        th->SetReturnData(&dest);
        wait = new TMyWaitOpening(waitText, owner, owner, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        setup(*th);
        QPointer<QWidget> alive(owner);
        th->OnTerminate = [alive, done = std::move(done)](TDBThread *t) {
            if (alive)
                done(t);
        };
        if (FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(QString::fromLatin1(owner->metaObject()->className()));
        th->start();
        return th;
    } catch (...) {
        delete th;
        delete wait.data();
        throw;
    }
}

void StopListLoad(const QPointer<TDBThread> &thread)
{
    if (TDBThread *t = thread.data()) {
        t->Terminate();
        t->wait();
        t->SetReturnData(nullptr);
        t->OnTerminate = nullptr;
    }
}
