#pragma once
// The shared-folder exchange thread: the FTP thread's job with plain file copies between a local
// folder and a shared folder. The receiving side writes each file under a temporary name
// ("_ZVCFTEMP_" + name + "_" + size + "_" + time + ".ZVCFTMP") and renames it when complete;
// source and temporary are held under an exclusive advisory lock (flock) while copying, and a
// file another process holds so is treated as locked. Copies go in steps of SendBufferSize bytes,
// so that a stop and the progress are seen between steps. Its alerts are always shown; it writes
// no log. MaxErrorCount counts restarts here: 3 gives four attempts.
#include "zvTransferThread.h"

class TzvCopyFilesThread : public TzvTransferThread
{
    Q_OBJECT
    Q_PROPERTY(qint64 SendBufferSize MEMBER FSendBufferSize)

public:
    explicit TzvCopyFilesThread(int currErrorCount = 0, QObject *parent = nullptr);
    ~TzvCopyFilesThread() override;

    qint64 FSendBufferSize = 16384;

protected:
    void Execute() override;
    QString WaitText() const override;
    QString DirText() const override;
    bool AlertsOn() const override { return true; }
    bool MayRestart() const override;
    TzvTransferThread *NewRestart() override;
    void CountRun(int delta) override;
    QString StoppedText() const override;
    QString ReadingHeader() const override;
    QString WritingHeader() const override;
    QString ScriptClassName() const override { return QStringLiteral("TzvCopyFilesThread"); }

private:
    // Copies source into temp from offset; false when the run is to stop.
    bool copyFile(const QString &source, const QString &temp, qint64 offset, qint64 size);
    void receive(const QString &sharedDir, const QString &localDir);
    void send(const QString &sharedDir, const QString &localDir);
};

// How many copy runs are in progress in this process.
qint64 zvCFGetCount();
