// Document numbers drawn per second by 1, 2, 4 and 8 processes at once on one private Firebird
// server (the counter row's lock under contention). Each process attaches, draws its share
// and records each number as a document in work; the time covers all of it, from the start of
// the first process to the end of the last. The numbers drawn must be 1 to the count, each
// once, and the documents stored as many (else this exits 1).
#include "PrivateServer.h"
#include "TestDirs.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int perProcess = argc > 1 ? std::atoi(argv[1]) : 200;
    testsrv::PrivateServer &srv = testsrv::PrivateServer::Get();
    if (!srv.Running()) {
        std::fprintf(stderr, "%s\n", srv.Error().toUtf8().constData());
        return 1;
    }
    std::printf("%-10s %12s %10s\n", "processes", "numbers/s", "relative");
    double single = 0;
    for (int n : {1, 2, 4, 8}) {
        const QString database = srv.FreshDatabase();
        // The storage whose documents are numbered (a document names an existing storage).
        fb::Database admin;
        admin.DatabaseName = database;
        admin.UserName = srv.Sysdba().User;
        admin.Password = srv.Sysdba().Password;
        admin.Attach();
        const QString storage =
            uib::UIBExecSQLDB(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id"), {}, &admin, true)
                .toString();
        QElapsedTimer t;
        t.start();
        std::vector<std::unique_ptr<QProcess>> jobs;
        for (int i = 0; i < n; ++i) {
            jobs.push_back(std::make_unique<QProcess>());
            jobs.back()->start(vex::test::BinaryDir(u"/bin/server_job"), {database, srv.PasswordFile(srv.User()), QStringLiteral("numbers"),
                                                                QString::number(perProcess), storage});
        }
        bool ok = true;
        for (auto &j : jobs)
            ok = j->waitForFinished(600000) && j->exitStatus() == QProcess::NormalExit && j->exitCode() == 0 && ok;
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!ok) {
            // Each job's end and what it wrote, so that a failure names its cause.
            std::fprintf(stderr, "a process failed with %d processes\n", n);
            for (size_t i = 0; i < jobs.size(); ++i)
                std::fprintf(stderr, "  job %zu: %s, exit code %d, error %s\n%s\n", i + 1,
                             jobs[i]->state() != QProcess::NotRunning ? "still running"
                             : jobs[i]->exitStatus() == QProcess::NormalExit ? "ended" : "crashed",
                             jobs[i]->exitCode(), qPrintable(jobs[i]->errorString()),
                             (jobs[i]->readAllStandardError() + jobs[i]->readAllStandardOutput()).right(2000).constData());
            return 1;
        }
        // Every number once, and a stored document for each.
        std::set<qint64> drawn;
        int lines = 0;
        for (auto &j : jobs)
            for (const QByteArray &line : j->readAllStandardOutput().split('\n'))
                if (!line.trimmed().isEmpty()) {
                    drawn.insert(line.trimmed().toLongLong());
                    ++lines;
                }
        if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1)
            uib::UIBExecSQLDB(QStringLiteral("delete from out_invoices where id = (select max(id) from out_invoices)"), {}, &admin, true);
        const qint64 stored = uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_invoices where id_storage = :s"),
                                                   {Variant(storage.toLongLong())}, &admin)
                                  .toInt64();
        admin.Detach();
        const int all = n * perProcess;
        if (lines != all || int(drawn.size()) != all || *drawn.begin() != 1 || *drawn.rbegin() != all || stored != all) {
            std::fprintf(stderr, "with %d processes: %d numbers drawn, %zu different (%lld to %lld), %lld documents stored, "
                                 "%d expected\n",
                         n, lines, drawn.size(), drawn.empty() ? 0LL : (long long)*drawn.begin(),
                         drawn.empty() ? 0LL : (long long)*drawn.rbegin(), (long long)stored, all);
            return 1;
        }
        const double rate = n * perProcess / seconds;
        if (n == 1)
            single = rate;
        std::printf("%-10d %12.1f %10.2f\n", n, rate, rate / single);
    }
    return 0;
}
