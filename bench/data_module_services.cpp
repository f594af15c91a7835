// Services of the data module against the bare work they stand on, in the same run:
// - a watched-folder run over a folder of 10,000 files whose state file already lists 9,990 of
//   them (10 new files handed over) against a bare sorted listing of the same folder with the
//   same file details: at most 2x;
// - ShowLastNotify(1) with 20,000 unread notifications against the bare "first 1" select of
//   the newest unread row: at most 1.3x.
// Arguments: files (10000), notifications (20000), rounds (5).
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "DeviceService.h"
#include "BenchSize.h"

#include "AppDataFolderUnit.h"
#include "CommandRunner.h"
#include "FbOneCall.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "NotifyManager.h"
#include "RecordingUiPort.h"
#include "ServiceRegistry.h"
#include "StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

qint64 timedUs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1000;
}

bool report(const char *what, qint64 ours, qint64 bare, double limit)
{
    const double ratio = bare > 0 ? double(ours) / double(bare) : 0;
    std::printf("%-34s ours %9.2f ms  bare %9.2f ms  ratio %.2f (at most %.1f) %s\n", what, ours / 1000.0,
                bare / 1000.0, ratio, limit, ratio <= limit ? "ok" : "SLOW");
    return WithinTarget(ratio <= limit);
}

// Counts the hand-overs; runs nothing.
struct CountingRunner : ICommandRunner
{
    int files = 0;
    void ExecuteCommand(const QString &, int) override {}
    QString ExecuteCommandEx(const QString &, int, const QStringList &, const std::vector<Variant> &values, bool) override
    {
        files += int(values[0].toString().count(QLatin1Char(';'))) + 1;
        return QString();
    }
};

// The bare listing: every file below the folder with the details a run compares, sorted.
int bareListing(const QString &root)
{
    std::vector<std::pair<QString, QFileInfo>> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo f = it.fileInfo();
        files.emplace_back(f.absoluteFilePath() + QLatin1Char('?') + QString::number(f.lastModified().toMSecsSinceEpoch())
                               + QString::number(f.birthTime().toMSecsSinceEpoch()),
                           f);
    }
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return int(files.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int fileCount = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int notifyCount = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    auto port = std::make_shared<TRecordingUiPort>();
    SetUiPort(port);
    bool ok = true;

    // ---- watched folder
    const QString root = base.FilePath(QStringLiteral("watched"));
    QDir().mkpath(root);
    for (int i = 0; i < fileCount; ++i) {
        QFile f(root + QStringLiteral("/in%1.xml").arg(i, 6, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write("<packet/>");
    }
    QThread::msleep(2100); // the files are complete once quiet for 2 seconds
    {
        MemDataSet list;
        dm.Devices().GetAutoScanDirIni(list);
        list.Append();
        list.FieldByName(QStringLiteral("DirName"))->SetAsString(root);
        list.FieldByName(QStringLiteral("DirCommand"))->SetAsInteger(1);
        list.FieldByName(QStringLiteral("DirFileName"))->SetAsString(QStringLiteral("import.pas"));
        dm.Devices().SaveAutoScanDirIni(list);
    }
    auto runner = std::make_shared<CountingRunner>();
    RegisterService<ICommandRunner>(runner);
    const QString state = GetAppLocalDataFolder() + QStringLiteral("AutoScanDir0.ini");
    dm.Devices().RunAutoScanDir(0); // every file handed over: the full state file
    StringList full;
    full.LoadFromFile(state);
    // ten lines spread over the state file are left out: ten new files for every timed run
    StringList partial;
    const int step = qMax(1, full.Count() / 10);
    for (int i = 0; i < full.Count(); ++i)
        if (i % step != 0 || i / step >= 10)
            partial.Add(full[i]);
    qint64 ours = 0, bare = 0;
    int listed = 0;
    for (int r = 0; r < rounds; ++r) {
        partial.SaveToFile(state);
        runner->files = 0;
        ours += timedUs([&] { dm.Devices().RunAutoScanDir(0); });
        if (runner->files != BreakBare(fileCount - partial.Count())) {
            std::printf("the run handed over %d files, not %d\n", runner->files, fileCount - partial.Count());
            ok = false;
        }
        bare += timedUs([&] { listed = bareListing(root); });
    }
    std::printf("%d files, %d in the state file, %d listed\n", fileCount, partial.Count(), listed);
    ok = report("watched-folder run", ours, bare, 2.0) && ok;

    // ---- notifications
    fib::FibExecSQLDB(QStringLiteral("execute block as declare i integer = 0; begin "
                                     "while (i < %1) do begin "
                                     "insert into notify_logs (notify_log_type, msg, sender, subject, regdt_create) "
                                     "values (mod(:i, 3), 'Сообщение ' || :i, 'a@b.ru', 'Тема', "
                                     "dateadd(:i second to timestamp '2024-01-01 00:00:00')); i = i + 1; end end")
                          .arg(notifyCount),
                      {}, dm.GetFibDB());
    const QString newest = QStringLiteral("select first 1 id, msg, sender, subject, regdt_create, notify_log_type "
                                          "from notify_logs where regdt_read is null order by regdt_create desc, id desc");
    ours = bare = 0;
    qint64 shown = 0, selected = 0;
    for (int r = 0; r < rounds * 4; ++r) {
        FreeNotifyManager();
        TNotifyManager *m = GetNotifyManager();
        ours += timedUs([&] { m->ShowLastNotify(1); });
        shown = m->ShownIDs().empty() ? 0 : m->ShownIDs().front();
        bare += timedUs([&] {
            Variant rows;
            fb::RunOnDatabase(dm.GetFibDB(), false, [&](fb::Transaction *tr) { rows = fb::QueryValues2D(tr, newest, {}); });
            selected = BreakBare(rows.at(0, 0).toInt64());
        });
    }
    FreeNotifyManager();
    if (shown != selected || shown == 0) {
        std::printf("the pop-up shows row %lld, the newest is %lld\n", (long long)shown, (long long)selected);
        ok = false;
    }
    std::printf("%d unread notifications\n", notifyCount);
    ok = report("ShowLastNotify(1)", ours, bare, 1.3) && ok;
    RegisterService<ICommandRunner>(nullptr);
    return ok ? 0 : 1;
}
