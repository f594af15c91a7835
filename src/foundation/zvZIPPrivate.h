#pragma once
// What the archive sources share inside the foundation: the archive source, progress and stop,
// the items to write, file collection, extraction and building an archive. Not for callers
// outside the archive code.
#include "zvZIPUnit.h"
#include "zvWaitUnit1.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QString>

namespace zvzip {

inline constexpr qint64 kChunk = 65536;

QString archiveError(archive *a, const QString &fallback);

// The archive as the readers take it: files (volumes in order) or bytes.
struct Source
{
    QStringList files;
    QByteArray bytes;
    bool inMemory = false;
    TArchiveType type = atUnknown;
};

Source fileSource(const QString &name, TArchiveType hint);
Source streamSource(QIODevice *dev, TArchiveType hint);
bool openSource(TArchiveReader &r, const Source &s);

// ---- progress, stop and the caller's events ----

class Progress
{
public:
    Progress(TMyWait *wait, const TZipEvents &events, std::shared_ptr<WaitLink> link = nullptr)
        : FWait(wait), FEvents(events), FLink(std::move(link))
    {
        FStopTimer.start();
    }

    void SetTotal(qint64 total) { FTotal = total; }
    void Text(const QString &second)
    {
        if (FLink)
            FLink->PerformText(WM_WAIT_SENDTEXT, QString(), second);
        else if (FWait)
            FWait->SetAdvancedText(second);
    }
    void ItemStart(const QString &name)
    {
        FItem = name;
        FItemPercent = -1;
        if (FLink)
            FLink->PerformText(WM_WAIT_SENDTEXT, QString(), name);
        else if (FWait)
            FWait->SetAdvancedText(name);
        item(0);
    }
    // bytes of the current item done, out of its size
    void Bytes(qint64 n, qint64 itemDone, qint64 itemSize)
    {
        FDone += n;
        const int p = FTotal > 0 ? int(qMin<qint64>(100, FDone * 100 / FTotal)) : 100;
        if (p != FPercent) {
            FPercent = p;
            archivePercent(p);
        }
        if (itemSize > 0)
            item(int(qMin<qint64>(99, itemDone * 100 / itemSize)));
    }
    void ItemDone()
    {
        item(100);
        if (!FResult.isEmpty())
            FResult += QLatin1Char(';');
        FResult += FItem;
    }
    QString Result() const { return FResult; }

private:
    void archivePercent(int p)
    {
        bool abort = false;
        if (FLink) {
            FLink->Perform(WM_WAIT_PROGRESS, p, 100);
            abort = linkStop();
        } else if (FWait) {
            const int span = FWait->ProgressBarMax() - FWait->ProgressBarMin();
            FWait->SetProgressBarPos(span > 0 ? p * 100 / span : p);
            abort = waitStop();
        }
        if (FEvents.OnArchiveProgress)
            FEvents.OnArchiveProgress(p, abort);
        if (abort)
            Abort();
    }
    void item(int p)
    {
        if (p == FItemPercent)
            return;
        FItemPercent = p;
        bool abort = FLink ? linkStop() : waitStop();
        if (FEvents.OnArchiveItemProgress)
            FEvents.OnArchiveItemProgress(FItem, p, abort);
        if (abort)
            Abort();
    }
    bool waitStop() { return FWait && FWait->CanStop() && FWait->CheckStop(); }
    // The worker asks its window at most once a second.
    bool linkStop()
    {
        if (FStopAsked && FStopTimer.elapsed() < 1000)
            return false;
        FStopAsked = true;
        FStopTimer.restart();
        return FLink->StopAnswer() == 1;
    }

    TMyWait *FWait;
    const TZipEvents &FEvents;
    std::shared_ptr<WaitLink> FLink;
    QElapsedTimer FStopTimer;
    bool FStopAsked = false;
    qint64 FTotal = 0, FDone = 0;
    int FPercent = -1, FItemPercent = -1;
    QString FItem, FResult;
};

enum class WriteFormat { Zip, Tar, GzTar, BzTar, Gz, Bz2, SevenZip };

// One item to write: a file on disk or bytes.
struct Planned
{
    QString name;
    QString path;
    QByteArray bytes;
    bool fromBytes = false;
    qint64 size = 0;
    qint64 mtime = 0;
};

// Builds the archive into a file or a stream, keeping what it held before.
void buildArchive(const QString &archiveName, QIODevice *stream, TArchiveType type, const QList<Planned> &items,
                  Progress &p, WriteFormat format, qint64 volumeSize = 0);

QString slashes(QString s);
// A ";"-separated list without its empty entries.
QStringList splitList(const QString &s);
// The files an entry names or matches: a file, a folder (all its files) or folder + mask;
// relative entries lie in the base folder.
void collectEntry(const QString &entry, const QString &baseDirectory, bool recurse, const QString &exclusions,
                  QList<Planned> &out);
// The items without a second one of the same name (letter case ignored).
QList<Planned> unique(const QList<Planned> &items);

struct Selection
{
    QString mask;
    QString exclusion;
    bool selected(const QString &name) const
    {
        return ZipItemMatches(name, mask) && (exclusion.isEmpty() || !ZipItemMatches(name, exclusion));
    }
};

QString extractArchive(const Source &s, const QString &directory, const Selection &sel, Progress &p,
                       qint64 maxUnpacked, QString *selectedNames = nullptr);

} // namespace zvzip
