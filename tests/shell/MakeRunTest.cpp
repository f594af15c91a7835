// The start script of "make run" and "vexctl user add", run for real with copies of the
// program and of vexctl on a temporary home folder.
#include "Codepage.h"
#include "FBLoginModel.h"
#include "TestDirs.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

struct RunResult
{
    int Code = -1;
    QString Output;
};

int fileMode(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

namespace {
// The rows a database made for use starts with, one line each: the VAT rates, the common units,
// the reasons, the home country and the cash desk's reason settings.
QStringList firstUseRows(const QString &file)
{
    const QString query = u"set list off; set heading off;\n"
                          "select 'E', name, fvalues from enums order by id;\n"
                          "select 'U', smallname_ru from units order by id;\n"
                          "select 'R', name, is_in, is_out, is_cash_reason, invoice_type from doc_reasons order by id;\n"
                          "select 'C', name, code_iso_alpha2 from countries order by id;\n"
                          "select 'I', i.fsection, i.ident, r.name from ini i join doc_reasons r on r.id = "
                          "cast(i.fvalue as bigint) where i.ident containing 'OSNOV' order by i.fsection, i.ident;\n"
                          "select 'S', fsection, ident, fvalue from ini where ident in ('CANNOTMINUSOSTAT', 'CANTYPESURPLUS') "
                          "order by fsection, ident;\n"_s;
    QStringList lines;
    for (QString line : testdb::Isql(file, query).split(u'\n')) {
        line = line.simplified();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

const QStringList kFirstUseRows{
    u"E nds 0;10;20"_s,
    u"U шт"_s, u"U уп"_s, u"U фл"_s, u"U амп"_s, u"U таб"_s, u"U кг"_s, u"U л"_s,
    u"R Поступление от поставщика 1 0 0 0"_s,
    u"R Реализация 0 1 0 0"_s,
    u"R Розничная продажа 0 1 1 0"_s,
    u"R Возврат поставщику 0 1 0 2"_s,
    u"R Возврат от покупателя 1 0 0 2"_s,
    u"R Розничный возврат 1 0 1 2"_s,
    u"R Внутреннее перемещение 1 1 0 1"_s,
    u"R Списание 0 1 0 0"_s,
    u"R Излишки по инвентаризации 1 0 0 0"_s,
    u"R Недостача по инвентаризации 0 1 0 0"_s,
    u"C Россия RU"_s,
    u"I COMMON BN1OSNOV Розничная продажа"_s,
    u"I COMMON BN1OSNOVRETURN Розничный возврат"_s,
    u"I COMMON BNOSNOV Розничная продажа"_s,
    u"I COMMON BNOSNOVRETURN Розничный возврат"_s,
    u"I COMMON DEFAULTOSNOV Розничная продажа"_s,
    u"I COMMON DEFAULTOSNOVRETURN Розничный возврат"_s,
    u"I COMMON SERTOSNOV Розничная продажа"_s,
    u"I COMMON SERTOSNOVRETURN Розничный возврат"_s,
    u"I INVENTAR INVENTARPROSNOV Излишки по инвентаризации"_s,
    u"I INVENTAR INVENTARRSOSNOV Недостача по инвентаризации"_s,
    u"S COMMON CANNOTMINUSOSTAT 1"_s,
    u"S INVENTAR CANTYPESURPLUS 1"_s,
};

// The version the base schema ends with (its last file's update of DB_VARS).
QString baseVersion()
{
    QFile f(vex::test::SourceDir(u"/src/core/schema/base/999_version.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch m
        = QRegularExpression(u"DB_VERSION\\s*=\\s*(\\d+)"_s, QRegularExpression::CaseInsensitiveOption).match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

class shell_MakeRun : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString bin, home, data, db, pwfile;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bin = dir.filePath(u"bin"_s);
        home = dir.filePath(u"home"_s);
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(QDir().mkpath(home));
        // Copies of the program: the folder that holds them must stay as it was.
        for (const QString &exe : {vex::test::BinaryDir(u"/bin/vexlager"), vex::test::BinaryDir(u"/bin/vexctl")}) {
            const QString to = bin + u'/' + QFileInfo(exe).fileName();
            ASSERT_TRUE(QFile::copy(exe, to));
            QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        data = home + u"/.local/share/vexlager"_s;
        db = data + u"/vexlager.fdb"_s;
        pwfile = data + u"/admin.password"_s;
    }

    RunResult exec(const QString &program, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"HOME"_s, home);
        env.remove(u"XDG_DATA_HOME"_s);
        env.insert(u"VEXLAGER_BIN"_s, bin);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        EXPECT_TRUE(p.waitForStarted(10000));
        RunResult r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "not ended within 60 s";
            return r;
        }
        r.Output = QString::fromUtf8(p.readAll());
        r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }

    // The script as make run starts it; -EXIT ends the program once it has started.
    RunResult runScript() { return exec(u"bash"_s, {vex::test::SourceDir(u"/tools/run.sh"), u"-EXIT"_s}); }

    RunResult vexctl(const QStringList &args) { return exec(bin + u"/vexctl"_s, args); }

    QStringList startExitLines()
    {
        QFile f(data + u"/logs/StartExit.log"_s);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return Codepage::toUnicode(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }

    QString password()
    {
        QFile f(pwfile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // name / group / admins of every program user.
    QStringList users(const QString &file)
    {
        auto att = testdb::Attach(file);
        const fb::VarArr rows = uib::UIBQueryValuesRowsDB(
            u"select u.name || ' / ' || coalesce(g.name, '-') || ' / ' || coalesce(g.admins, -1) "
            "from db_users u left join db_users_groups g on g.id = u.id_db_users_groups order by u.id"_s,
            {}, att.get());
        att->Detach();
        QStringList list;
        for (const Variant &v : rows)
            list << v.toString();
        return list;
    }

    // Every file and folder below a folder, relative, sorted.
    static QStringList listing(const QString &folder)
    {
        QStringList names;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(folder).relativeFilePath(it.next());
        names.sort();
        return names;
    }

    void writePasswordFile(const QString &path, const QByteArray &text, QFileDevice::Permissions perms)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        QFile::setPermissions(path, perms);
    }
};

TEST_F(shell_MakeRun, FirstRunCreatesDatabaseAndAdminOnceAndLogsInWithoutThePassword)
{
    const QStringList programFolder = listing(bin);
    const RunResult first = runScript();
    ASSERT_EQ(first.Code, 0) << first.Output.toStdString();
    ASSERT_TRUE(QFile::exists(db));
    EXPECT_EQ(fileMode(pwfile), 0600);
    EXPECT_EQ(fileMode(data), 0700);
    const QString pw = password();
    EXPECT_EQ(pw.size(), 32);
    EXPECT_EQ(users(db), QStringList{u"admin / Администраторы / 1"_s});
    EXPECT_FALSE(first.Output.contains(pw));

    // The program started logged in (a failed login ends a batch run with 2) and its start
    // line names the password file, never the password.
    QStringList log = startExitLines();
    ASSERT_EQ(log.size(), 2) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[0].contains(u"Старт с командной строкой: "_s));
    EXPECT_TRUE(log[0].contains(u"-USER admin"_s));
    EXPECT_TRUE(log[0].contains(u"-PASSWORDFILE "_s + pwfile));
    EXPECT_TRUE(log[1].trimmed().endsWith(u"Выход"_s));

    // A second run reuses database, administrator and password.
    const QDateTime created = QFileInfo(db).birthTime();
    const RunResult second = runScript();
    ASSERT_EQ(second.Code, 0) << second.Output.toStdString();
    EXPECT_FALSE(second.Output.contains(u"Создание базы"_s)) << second.Output.toStdString();
    EXPECT_EQ(password(), pw);
    EXPECT_EQ(QFileInfo(db).birthTime(), created);
    EXPECT_EQ(users(db), QStringList{u"admin / Администраторы / 1"_s});
    log = startExitLines();
    EXPECT_EQ(log.size(), 4);
    for (const QString &line : log)
        EXPECT_FALSE(line.contains(pw)) << line.toStdString();
    QFile ini(data + u"/vexlager.ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains(pw.toUtf8()));
    // Two runs wrote nothing beside the program: its settings and logs are in the user's data
    // folder.
    EXPECT_EQ(listing(bin), programFolder);
    for (const QString &file : {u"vexlager.ini"_s, u"logs/StartExit.log"_s})
        EXPECT_TRUE(listing(data).contains(file)) << listing(data).join(u' ').toStdString();

    // A second administrator of the same name is refused, in any case of letters.
    for (const QString &name : {u"admin"_s, u"ADMIN"_s}) {
        const RunResult again = vexctl({u"user"_s, u"add"_s, u"--db"_s, db, u"--password-file"_s, pwfile, u"--group"_s,
                                        u"Администраторы"_s, u"--admins"_s, name});
        EXPECT_EQ(again.Code, 1) << name.toStdString();
        EXPECT_TRUE(again.Output.contains(u"уже есть в базе"_s)) << again.Output.toStdString();
    }
    EXPECT_EQ(users(db), QStringList{u"admin / Администраторы / 1"_s});
}

TEST_F(shell_MakeRun, DatabaseWithoutItsPasswordFileIsNotStarted)
{
    // A database with its administrator, as a first run leaves it, whose password file is gone.
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QFile::rename(testdb::FreshCopy(), db));
    {
        auto att = testdb::Attach(db);
        const qint64 admins = uib::UIBExecSQLDB(
            u"insert into db_users_groups (name, admins) values ('Администраторы', 1) returning id"_s, {}, att.get(), true)
                                  .toInt64();
        AddProgramUser(att.get(), u"admin"_s, u"Zx9-secret"_s, admins);
        att->Detach();
    }
    const RunResult r = runScript();
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Output.contains(u"Нет файла пароля"_s)) << r.Output.toStdString();
    EXPECT_TRUE(startExitLines().isEmpty());
    EXPECT_EQ(users(db), QStringList{u"admin / Администраторы / 1"_s});
}

TEST_F(shell_MakeRun, UserAddTakesThePasswordOnlyFromAPrivateFileAndKeepsGroups)
{
    // The schema database the tests share; "db create" has a test of its own.
    const QString file = testdb::FreshCopy(u"users.fdb"_s);
    const QString priv = dir.filePath(u"priv.pw"_s), open = dir.filePath(u"open.pw"_s), empty = dir.filePath(u"empty.pw"_s);
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    writePasswordFile(priv, "Pa55-word\n", owner);
    writePasswordFile(open, "Pa55-word\n", owner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    writePasswordFile(empty, "\n", owner);
    const QString cjk = dir.filePath(u"cjk.pw"_s);
    writePasswordFile(cjk, "密码\n", owner);
    uib::UIBExecSQLDB(u"insert into db_users_groups (name, admins) values ('Кассиры', 0)"_s, {}, testdb::Attach(file).get(),
                      true);

    struct Case
    {
        QString Name;
        QString PasswordFile;
        QStringList Group;
        int Code;
        QString Says;
    };
    const Case cases[] = {
        {u"u1"_s, open, {}, 1, u"только владельцу"_s},
        {u"u2"_s, empty, {}, 1, u"только владельцу"_s},
        {u"u3"_s, dir.filePath(u"none.pw"_s), {}, 1, u"только владельцу"_s},
        {u"u4"_s, priv, {u"--group"_s, u"Кассиры"_s, u"--admins"_s}, 1, u"не группа администраторов"_s},
        {u"u5"_s, cjk, {u"--group"_s, u"Новая"_s}, 1, u"Пароль содержит символы, которых нет в кодировке Windows-1251"_s},
        {u"kassa"_s, priv, {u"--group"_s, u"Кассиры"_s}, 0, u"kassa"_s},
        {u"boss"_s, priv, {u"--group"_s, u"Директора"_s, u"--admins"_s}, 0, u"boss"_s},
        {u"solo"_s, priv, {}, 0, u"solo"_s},
        {u"Kassa"_s, priv, {}, 1, u"уже есть в базе"_s},
    };
    for (const Case &c : cases) {
        QStringList args{u"user"_s, u"add"_s, u"--db"_s, file, u"--password-file"_s, c.PasswordFile};
        args << c.Group << c.Name;
        const RunResult r = vexctl(args);
        EXPECT_EQ(r.Code, c.Code) << c.Name.toStdString() << ": " << r.Output.toStdString();
        EXPECT_TRUE(r.Output.contains(c.Says)) << c.Name.toStdString() << ": " << r.Output.toStdString();
        EXPECT_FALSE(r.Output.contains(u"Pa55-word"_s));
    }
    EXPECT_EQ(users(file), (QStringList{u"kassa / Кассиры / 0"_s, u"boss / Директора / 1"_s, u"solo / - / -1"_s}));
    EXPECT_EQ(uib::UIBQueryValueDB(u"select count(*) from db_users_groups where name = 'Новая'"_s, {}, testdb::Attach(file).get())
                  .toInt64(),
              0);
}

// A database made for use starts with what a first receipt and sale read: the VAT rates, the
// common units, the reasons of the daily documents, the cash desk's and the inventory's reason
// settings, balances as a hard limit and the home country; creating
// over an existing file adds nothing.
TEST_F(shell_MakeRun, CreatedDatabaseStartsWithTheRowsOfAFirstDay)
{
    const QString file = dir.filePath(u"empty/base.fdb"_s);
    const RunResult made = vexctl({u"db"_s, u"create"_s, file});
    ASSERT_EQ(made.Code, 0) << made.Output.toStdString();
    EXPECT_EQ(firstUseRows(file), kFirstUseRows);

    const RunResult again = vexctl({u"db"_s, u"create"_s, file});
    EXPECT_EQ(again.Code, 1);
    EXPECT_TRUE(again.Output.contains(u"Файл уже существует"_s)) << again.Output.toStdString();
    EXPECT_EQ(firstUseRows(file), kFirstUseRows);
}

// "vexctl db create" stopped by a signal at several points of its work ends within a few seconds
// with a non-zero code and leaves no file behind; left alone it makes the database.
TEST_F(shell_MakeRun, AStoppedDatabaseCreationEndsAtOnceAndLeavesNoFile)
{
    const QString target = dir.filePath(u"stopped/s.fdb"_s);
    const QString version = baseVersion();
    ASSERT_FALSE(version.isEmpty());
    // the last one lets the creation end: the whole database the others are held to
    for (const int delay : {0, 300, 800, 1500, 2500, 120000}) {
        SCOPED_TRACE(delay);
        QFile::remove(target);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home);
        p.setProcessEnvironment(env);
        p.start(bin + u"/vexctl"_s, {u"db"_s, u"create"_s, target});
        ASSERT_TRUE(p.waitForStarted(10000));
        // VEX_STOP_TEST_PLANT=half, for the test's own planted-fault run: a file that lost its
        // last first-use rows and its version, as a creation cut short would leave it.
        const auto plantHalf = [&] {
            if (qgetenv("VEX_STOP_TEST_PLANT") == "half" && QFileInfo::exists(target))
                testdb::Isql(target, u"delete from countries; update db_vars set db_version = 1; commit;\n"_s);
        };
        if (p.waitForFinished(delay)) {
            // made before the signal: a whole database
            EXPECT_EQ(p.exitCode(), 0);
            plantHalf();
            EXPECT_EQ(firstUseRows(target), kFirstUseRows) << "a half file";
            continue;
        }
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), SIGTERM);
        const bool ended = p.waitForFinished(20000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "vexctl did not end after SIGTERM";
            continue;
        }
        // at once by the program's own handler; the bound holds on a loaded machine
        EXPECT_LT(t.elapsed(), 5000);
        // a signal before the handler is in place ends the process the default way
        if (p.exitStatus() == QProcess::NormalExit)
            EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
        // a creation that had just ended when the signal came keeps its whole database: the
        // base schema's version and every first-use row; anything else leaves no file
        plantHalf();
        if (QFileInfo::exists(target)) {
            const QString out = testdb::Isql(target, u"set list on; select db_version from db_vars;\n"_s);
            EXPECT_EQ(out.simplified(), u"DB_VERSION "_s + version) << "a stopped creation left a half file: " << out.toStdString();
            EXPECT_EQ(firstUseRows(target), kFirstUseRows) << "a stopped creation left a half file";
        }
    }
}
