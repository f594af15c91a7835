#pragma once
// vexctl and vexlager run as separate processes with a home of their own, as a workstation of the
// README's server section runs them.
#include "Codepage.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "PrivateServer.h"

namespace {

struct Ran
{
    int Code = -1;
    QString Output;
};

// vexctl and vexlager with a home of their own: the data folder holds the workstation's local
// settings with the program's database account, as the README has them written.
class Workstation
{
public:
    explicit Workstation(const testsrv::Account &account)
    {
        FData = FDir.path() + QStringLiteral("/data/vexlager");
        QDir().mkpath(FData);
        QFile ini(FData + QStringLiteral("/vexlager.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(Codepage::fromUnicode(QStringLiteral("[security]\r\nDBUser=%1\r\nDBPassword=%2\r\n").arg(account.User, account.Password)));
        ini.close();
        ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        AdminPasswordFile = FDir.path() + QStringLiteral("/admin.password");
        QFile pw(AdminPasswordFile);
        pw.open(QIODevice::WriteOnly);
        pw.write("Админ-пароль-1\n");
        pw.close();
        pw.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    Ran Run(const QString &binary, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), FDir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), FDir.path() + QStringLiteral("/data"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(vex::test::BinaryDir(QStringLiteral("/bin/") + binary), args);
        Ran r;
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.Output = QString::fromUtf8(p.readAll());
        r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }
    Ran Vexctl(const QStringList &args) { return Run(QStringLiteral("vexctl"), args); }
    // The program logged in as "admin" to the database string; -EXIT ends it once started.
    Ran Program(const QString &database)
    {
        return Run(QStringLiteral("vexlager"), {QStringLiteral("-EXIT"), QStringLiteral("-USER"), QStringLiteral("admin"),
                                                QStringLiteral("-DATABASE"), database, QStringLiteral("-PASSWORDFILE"), AdminPasswordFile});
    }
    QString StartExitLog()
    {
        QFile f(FData + QStringLiteral("/logs/StartExit.log"));
        return f.open(QIODevice::ReadOnly) ? Codepage::toUnicode(f.readAll()) : QString();
    }
    QString AdminPasswordFile;

private:
    QTemporaryDir FDir;
    QString FData;
};

} // namespace
