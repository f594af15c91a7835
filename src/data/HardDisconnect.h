#pragma once
// The hard stop of background queries: once a wait's Stop was pressed at least twice and more
// than a second has passed since the first press, the main connection drops the query's
// attachment, so a statement stuck in the server ends with "connection shutdown".
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

namespace fb {
class Database;
}

struct WaitStopState
{
    qint64 AttachmentID = 0;
    int StoppingCNT = 0;
    qint64 StoppingStartTC = 0;
};

// The attachments to drop: Stop pressed at least twice, attachment neither 0 nor the main
// one, and the first press more than 1000 ms before now.
std::vector<qint64> SelectHardStopAttachments(const std::vector<WaitStopState> &waits, qint64 mainAttachmentID,
                                              qint64 now);
// The states of the live waits.
std::vector<WaitStopState> LiveWaitStopStates();

// The data module's one-second timer of the hard stop, on its main (second) connection.
class TTimerHardDisconnectThreads : public QObject
{
    Q_OBJECT
public:
    explicit TTimerHardDisconnectThreads(fb::Database *mainConnection, QObject *parent = nullptr);

    // Milliseconds of the tick counter (default GetTickCount64).
    std::function<qint64()> Clock;
    // Drops the attachments (default uib::FreeConnections on the main connection).
    std::function<void(fb::Database *, const std::vector<qint64> &)> FreeConnectionsProc;
    QTimer &Timer() { return FTimer; }

    // One tick: nothing while the connection is closed or a long operation runs.
    void Tick();

private:
    QPointer<fb::Database> FMain;
    QTimer FTimer;
};
