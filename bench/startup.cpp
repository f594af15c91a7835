// Start-up of the program: processor time (user + system, the process and its threads) and peak
// resident memory of "vexlager -EXIT" running an empty script on a fresh database, against
// "python3 -c pass" in the same run. Each side runs three times; the least of each is printed.
// The program must run the script and end with code 0, else this exits 1.
// Targets: at most 0.3 s of processor time and 80 MiB.
#include "SidesCheck.h"
#include "FBLoginModel.h"
#include "TestDatabase.h"
#include "TestDirs.h"
#include "TestFiles.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Usage
{
    double cpu = 1e9;  // s
    double rssMiB = 1e9;
    int code = -1;
};

// Runs the program to its end in the folder, started from the small process bench_startup_usage
// (started straight from here, the child would count this benchmark's own peak memory as its
// own: the kernel keeps the larger of the two at exec); its processor time and peak memory.
Usage runOnce(const QString &program, const QStringList &args, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(vex::test::BinaryDir(u"/bin/bench_startup_usage"), QStringList{program} + args);
    Usage u;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return u;
    const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() != 3)
        return u;
    u.cpu = f[0].toDouble();
    u.rssMiB = f[1].toDouble() / 1024.0;
    u.code = f[2].trimmed().toInt();
    return u;
}

Usage best(const QString &program, const QStringList &args, const QString &folder)
{
    Usage b;
    for (int i = 0; i < 3; ++i) {
        const Usage u = runOnce(program, args, folder);
        if (u.code != 0)
            return u;
        b.cpu = std::min(b.cpu, u.cpu);
        b.rssMiB = std::min(b.rssMiB, u.rssMiB);
        b.code = 0;
    }
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // A portable install: settings and logs stay in the temporary folder.
    vex::test::MarkPortableFolder(dir.path());
    const QString db = dir.filePath(QStringLiteral("bench.fdb"));
    if (!QFile::copy(testdb::FreshCopy(), db)) {
        std::printf("no fresh database\n");
        return 1;
    }
    {
        auto att = testdb::Attach(db);
        uib::UIBExecSQLDB(QStringLiteral("insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)"), {}, att.get(), true);
        AddProgramUser(att.get(), QStringLiteral("admin"), QStringLiteral("Zx9-secret"), 1);
        att->Detach();
    }
    const QString script = dir.filePath(QStringLiteral("empty.pas"));
    vex::test::WriteTestFile(script, "begin\nend.\n");
    const QString program = dir.filePath(QStringLiteral("vexlager"));
    QFile::copy(vex::test::BinaryDir(u"/bin/vexlager"), program);
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(dir.path()));

    const Usage prog = best(program, {QStringLiteral("-USER"), QStringLiteral("admin"), QStringLiteral("-PASSWORD"), QStringLiteral("Zx9-secret"),
                                      QStringLiteral("-DATABASE"), db, QStringLiteral("-EXIT"), QStringLiteral("-SCRIPT"), script},
                            dir.path());
    const Usage bare = best(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("pass")}, dir.path());
    std::printf("vexlager -EXIT, empty script: %.3f s processor time, %.1f MiB peak memory (exit code %d)\n", prog.cpu,
                prog.rssMiB, prog.code);
    std::printf("python3 -c pass:              %.3f s processor time, %.1f MiB peak memory\n", bare.cpu, bare.rssMiB);
    std::printf("targets: at most 0.300 s and 80 MiB; %s\n", prog.cpu <= 0.3 && prog.rssMiB <= 80 ? "met" : "NOT met");
    if (prog.code != 0 || bare.code != 0) {
        std::printf("a run failed (program %d, python3 %d)\n", prog.code, bare.code);
        return 1;
    }
    // Both ran to their end.
    SameSides("exit codes", prog.code, bare.code);
    return SidesExit();
}
