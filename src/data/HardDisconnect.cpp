#include "HardDisconnect.h"

#include "ActiveProcessUnit.h"
#include "FbClient.h"
#include "TickStamp.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

std::vector<qint64> SelectHardStopAttachments(const std::vector<WaitStopState> &waits, qint64 mainAttachmentID,
                                              qint64 now)
{
    std::vector<qint64> ids;
    for (const WaitStopState &w : waits)
        if (w.StoppingCNT >= 2 && w.AttachmentID != 0 && w.AttachmentID != mainAttachmentID
            && now - w.StoppingStartTC > 1000)
            ids.push_back(w.AttachmentID);
    return ids;
}

std::vector<WaitStopState> LiveWaitStopStates()
{
    std::vector<WaitStopState> states;
    for (TMyWait *w : LiveWaits())
        states.push_back(WaitStopState{w->AttachmentID(), w->StoppingCNT(), w->StoppingStartTC()});
    return states;
}

TTimerHardDisconnectThreads::TTimerHardDisconnectThreads(fb::Database *mainConnection, QObject *parent)
    : QObject(parent), FMain(mainConnection)
{
    Clock = [] { return GetTickCount64(); };
    FreeConnectionsProc = [](fb::Database *db, const std::vector<qint64> &ids) { uib::FreeConnections(db, ids); };
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TTimerHardDisconnectThreads::Tick);
    FTimer.start();
}

void TTimerHardDisconnectThreads::Tick()
{
    try {
        if (!FMain || !FMain->Connected() || TActiveProcess::Count() > 0)
            return;
        TActiveProcess busy;
        const std::vector<qint64> ids = SelectHardStopAttachments(LiveWaitStopStates(), FMain->AttachmentID(), Clock());
        if (ids.empty())
            return;
        try {
            FreeConnectionsProc(FMain, ids);
        } catch (const Exception &e) {
            CreateHintW(QStringLiteral("Ошибка при отключении потоков: \r\nтекст: ") + e.message());
        }
    } catch (...) {
        // the timer goes on
    }
}
