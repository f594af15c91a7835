// Document numbers drawn per second by 1, 2, 4 and 8 processes at once on one private Firebird
// server (the counter row's lock under contention). Each process attaches, draws its share
// and records each number as a document in work; the time covers all of it, from the start of
// the first process to the end of the last.
#include "PrivateServer.h"
#include "TestDirs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <memory>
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
        QElapsedTimer t;
        t.start();
        std::vector<std::unique_ptr<QProcess>> jobs;
        for (int i = 0; i < n; ++i) {
            jobs.push_back(std::make_unique<QProcess>());
            jobs.back()->start(vex::test::BinaryDir(u"/bin/server_job"), {database, srv.PasswordFile(srv.User()), QStringLiteral("numbers"),
                                                                QString::number(perProcess)});
        }
        bool ok = true;
        for (auto &j : jobs)
            ok = j->waitForFinished(600000) && j->exitStatus() == QProcess::NormalExit && j->exitCode() == 0 && ok;
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!ok) {
            std::fprintf(stderr, "a process failed with %d processes\n", n);
            return 1;
        }
        const double rate = n * perProcess / seconds;
        if (n == 1)
            single = rate;
        std::printf("%-10d %12.1f %10.2f\n", n, rate, rate / single);
    }
    return 0;
}
