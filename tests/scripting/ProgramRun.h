#pragma once
// The real program run by a script test: a copy of the program in a temporary folder (a portable
// install: its data folder, so settings and logs/ land there), a copy of a fresh test database with an "admin"
// user, a password file readable by its owner only, and the logs read back as text.
#include "Codepage.h"
#include "TestDirs.h"
#include "TestFiles.h"
#include "FBLoginModel.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A file in code page 1251 read through iconv, an outside reader, as UTF-8 text.
inline QString iconvUtf8(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1251"), QStringLiteral("-t"), QStringLiteral("UTF-8"), file});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ScriptProgramRun
{
public:
    QTemporaryDir dir;
    QString db, passwordFile;

    // Prepares the folder; call from SetUp inside ASSERT_NO_FATAL_FAILURE.
    void Prepare()
    {
        ASSERT_TRUE(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("vexlager"));
        ASSERT_TRUE(QFile::copy(vex::test::BinaryDir(u"/bin/vexlager"), program));
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(vex::test::MarkPortableFolder(dir.path()));
        db = dir.filePath(QStringLiteral("test.fdb"));
        ASSERT_TRUE(QFile::copy(testdb::FreshCopy(), db));
        auto att = testdb::Attach(db);
        uib::UIBExecSQLDB(QStringLiteral("insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)"), {}, att.get(), true);
        AddProgramUser(att.get(), QStringLiteral("admin"), QStringLiteral("Zx9-secret"), 1);
        att->Detach();
        passwordFile = dir.filePath(QStringLiteral("password.txt"));
        QFile p(passwordFile);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        p.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        p.write("Zx9-secret\n");
    }

    void WriteFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Runs the program logged in as admin in batch mode with the scripts; the exit code.
    int RunScripts(const QStringList &scripts, int timeoutMs = 60000)
    {
        QStringList args{QStringLiteral("-USER"), QStringLiteral("admin"), QStringLiteral("-PASSWORDFILE"), passwordFile,
                         QStringLiteral("-DATABASE"), db, QStringLiteral("-EXIT")};
        for (int i = 0; i < scripts.size(); ++i)
            args << (i == 0 ? QStringLiteral("-SCRIPT") : QStringLiteral("-SCRIPT%1").arg(i)) << scripts[i];
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), dir.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(dir.filePath(QStringLiteral("vexlager")), args);
        EXPECT_TRUE(p.waitForStarted(10000));
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end in time";
            return -1;
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
        return p.exitCode();
    }

    // The lines of a log in logs/ (Windows-1251), trimmed.
    QStringList LogLines(const QString &name)
    {
        QFile f(dir.filePath(QStringLiteral("logs/") + name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = Codepage::toUnicode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (QString &l : lines)
            l = l.trimmed();
        return lines;
    }
};
