// The data module's watched folders: the watcher, and the run that hands the new complete
// files of a folder to the folder's command.
#include "DeviceService.h"

#include "ActiveProcessUnit.h"
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "AutoScanWatch.h"
#include "CommandRunner.h"
#include "MemDataSet.h"
#include "ServiceRegistry.h"
#include "StringList.h"
#include "zvFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace {

// Tags the queued runs of all folders alike, so CheckAutoScanDir can drop every one left from the
// previous list before the row numbers stand for other folders.
const CallbackKey AutoScanRunKey = QStringLiteral("TDM.RunAutoScanDir");
// A file counts as completely written when nobody holds a lock on it and it has not changed
// for this long (writers here take no share lock).
constexpr qint64 QuietMs = 2000;

// The watched folder of a list row: one pair of enclosing quotes removed.
QString unquotedFolder(QString dir)
{
    dir = dir.trimmed();
    if (dir.size() >= 2 && dir.startsWith(QLatin1Char('"')) && dir.endsWith(QLatin1Char('"')))
        dir = dir.mid(1, dir.size() - 2);
    return dir;
}

// The closing "/" lets IndexOf compare whole folder names: "/data/in/" does not begin
// "/data/inbox".
QString withSeparator(const QString &dir) { return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'); }

// Milliseconds since 1970 as a system file time (100 ns since 1601).
qint64 fileTime(const QDateTime &t) { return t.isValid() ? (t.toMSecsSinceEpoch() + 11644473600000LL) * 10000 : 0; }

// The file line: name, "?", the modification time (reading a file here changes its access
// time, so that would hand every file over again) and the creation time.
QString fileLine(const QFileInfo &f)
{
    // This text is the identity of a handed-over file: a new modification time gives a new line,
    // so a rewritten file goes to the command again. Changing the format would make every file in
    // the saved states look new.
    return f.absoluteFilePath() + QLatin1Char('?') + QString::number(fileTime(f.lastModified())) +
           QString::number(fileTime(f.birthTime()));
}

QString stateFileName(int Index) { return GetAppLocalDataFolder() + QStringLiteral("AutoScanDir%1.ini").arg(Index); }

int scanDelayMs() { return qMax(0, GetAppIniFile()->ScanDirsDelay()) * 1000; }

} // namespace

// ---------------------------------------------------------------------------------------------
// The watcher

void TAutoScanWatch::Renew(int Index)
{
    // value() gives an empty text for an index out of range, so such an index ends here just as an
    // unwatched row does.
    const QString root = Folders.value(Index);
    if (root.isEmpty() || !Watcher)
        return;
    // QFileSystemWatcher does not look into subfolders, so each one is added by itself.
    QStringList dirs{root};
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        dirs << it.next();
    const QStringList watched = Watcher->directories();
    for (const QString &d : dirs)
        if (!watched.contains(d))
            Watcher->addPath(d);
}

int TAutoScanWatch::IndexOf(const QString &Path) const
{
    const QString p = QDir::cleanPath(Path);
    for (int i = 0; i < Folders.size(); ++i) {
        const QString root = QDir::cleanPath(Folders[i]);
        // An unwatched row must be ruled out: its empty root would turn into "/", which begins
        // every absolute Unix path.
        if (!Folders[i].isEmpty() && (p == root || p.startsWith(withSeparator(root))))
            return i;
    }
    return -1;
}

// OnChange stays, because CheckAutoScanDir sets it only when it makes the object.
void TAutoScanWatch::Clear()
{
    Folders.clear();
    Enabled = false;
    Watcher.reset();
}

QStringList TDeviceService::WatchedFolders() const
{
    if (!FAutoScan || !FAutoScan->Watcher)
        return {};
    return FAutoScan->Watcher->directories();
}

void TDeviceService::CheckAutoScanDir()
{
    if (!FAutoScan) {
        FAutoScan = std::make_unique<TAutoScanWatch>();
        FAutoScan->OnChange = [this](int Index) {
            PostDeferredCall(FOwner, scanDelayMs(), [this, Index](QObject *) { RunAutoScanDir(Index); }, AutoScanRunKey);
        };
    }
    try {
        MemDataSet list;
        GetAutoScanDirIni(list);
        FAutoScan->Clear();
        CancelDeferredCalls(AutoScanRunKey);
        if (list.IsEmpty() && GetAppIniFile()->StdScanDir().isEmpty())
            return;
        FAutoScan->Watcher = std::make_unique<QFileSystemWatcher>();
        // The raw pointer lasts as long as the connection: the watcher belongs to this object and
        // goes with it.
        TAutoScanWatch *watch = FAutoScan.get();
        QObject::connect(watch->Watcher.get(), &QFileSystemWatcher::directoryChanged, FOwner, [watch](const QString &path) {
            const int i = watch->IndexOf(path);
            if (watch->Enabled && i >= 0)
                watch->OnChange(i);
        });
        for (list.First(); !list.Eof(); list.Next()) {
            const QString dir = unquotedFolder(list.FieldByName(QStringLiteral("DirName"))->AsString());
            const bool watched = !dir.isEmpty() && list.FieldByName(QStringLiteral("DirCommand"))->AsInteger() > 0;
            // An unwatched row adds an empty entry too, so that a position in Folders remains the
            // row number that RunAutoScanDir and the state files use.
            FAutoScan->Folders << (watched ? QDir(dir).absolutePath() : QString());
            if (!watched)
                continue;
            QDir().mkpath(dir);
            FAutoScan->Renew(FAutoScan->Folders.size() - 1);
            // Queues a run for files that were there before the watcher; called directly, it does
            // not depend on Enabled, which is still off here.
            FAutoScan->OnChange(FAutoScan->Folders.size() - 1);
        }
        FAutoScan->Enabled = true;
    } catch (const Exception &e) {
        FAutoScan->Enabled = false;
        FNotify(e.message(), QStringLiteral(" Ошибка при инициализации обработчика списков каталогов: "));
    }
}

// ---------------------------------------------------------------------------------------------
// One run of a watched folder

void TDeviceService::RunAutoScanDir(int Index)
{
    // While another process is active the run only queues itself again, so the folder's turn is
    // put off, not lost.
    if (TActiveProcess::Count() > 0) {
        PostDeferredCall(FOwner, scanDelayMs(), [this, Index](QObject *) { RunAutoScanDir(Index); }, AutoScanRunKey);
        return;
    }
    TActiveProcess busy;
    try {
        MemDataSet list;
        GetAutoScanDirIni(list);
        // The list is read afresh, so a queued index may lie past its end by now. Index counts
        // from 0, SetRecNo from 1.
        if (Index < 0 || Index >= list.RecordCount())
            return;
        list.SetRecNo(Index + 1);
        const QString alias = list.FieldByName(QStringLiteral("AliasName"))->AsString();
        const int command = list.FieldByName(QStringLiteral("DirCommand"))->AsInteger();
        const QString commandFile = list.FieldByName(QStringLiteral("DirFileName"))->AsString();
        const QString root = QDir(unquotedFolder(list.FieldByName(QStringLiteral("DirName"))->AsString())).absolutePath();

        // The folder's files now, sorted, and what earlier runs handed over.
        std::vector<std::pair<QString, QFileInfo>> files;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo f = it.fileInfo();
            files.emplace_back(fileLine(f), f);
        }
        // Each line begins with the path, so this order settles which folder supplies the batch.
        std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        StringList oldState;
        if (QFileInfo::exists(stateFileName(Index)))
            oldState.LoadFromFile(stateFileName(Index));
        const QStringList oldLines = oldState.toQStringList();
        const QSet<QString> handedOver(oldLines.begin(), oldLines.end());

        // Built from the files that exist now, so the lines of deleted files drop out of the
        // state.
        StringList newState;
        QStringList batch;
        QString batchFolder;
        bool incomplete = false;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const auto &[line, f] : files) {
            if (handedOver.contains(line)) {
                newState.Add(line);
                continue;
            }
            // The first new file in sort order picks the folder, even when it is still being
            // written; new files of other folders wait for a later run. With a/1, a/2 and b/3 new
            // and complete, the batch is a/1 and a/2, and b/3 stays new.
            if (batchFolder.isEmpty())
                batchFolder = f.absolutePath();
            // The lock test comes last, so it is tried only on files that have been quiet for 2000
            // ms; one changed 1500 ms ago waits without it.
            const bool complete = f.absolutePath() == batchFolder &&
                                  now - f.lastModified().toMSecsSinceEpoch() >= QuietMs &&
                                  CanExclusiveOpen(f.absoluteFilePath());
            if (!complete) {
                // Left out of newState, the file counts as new again in the next run.
                incomplete = true;
                continue;
            }
            newState.Add(line);
            batch << f.absoluteFilePath();
        }
        // Queued before the command, so the waiting files get their run even if the command
        // throws.
        if (incomplete)
            PostDeferredCall(FOwner, scanDelayMs(), [this, Index](QObject *) { RunAutoScanDir(Index); }, AutoScanRunKey);
        QDir().mkpath(GetAppLocalDataFolder());
        // Saved before the command as well: if that fails, the same files are not handed over a
        // second time unless they change.
        newState.SaveToFile(stateFileName(Index));
        if (!batch.isEmpty()) {
            auto runner = GetService<ICommandRunner>();
            if (!runner)
                throw Exception(QStringLiteral("Не задан исполнитель команд"));
            runner->ExecuteCommandEx(commandFile, command,
                                     {QStringLiteral("FileNameList"), QStringLiteral("AliasName"), QStringLiteral("DirName")},
                                     {Variant(batch.join(QLatin1Char(';'))), Variant(alias), Variant(withSeparator(root))},
                                     true);
        }
        // The command may have taken the folder away; it is made again so that Renew below can put
        // it back under watch.
        if (!QFileInfo(root).isDir()) {
            const bool wasOn = FAutoScan && FAutoScan->Enabled;
            if (FAutoScan)
                FAutoScan->Enabled = false;
            QDir().mkpath(root);
            if (FAutoScan)
                FAutoScan->Enabled = wasOn;
        }
        if (FAutoScan)
            FAutoScan->Renew(Index);
    } catch (const Exception &e) {
        FNotify(e.message(), QStringLiteral("Ошибка при работе с каталогом: "));
    }
}
