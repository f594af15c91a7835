// The README's server section run from its own text: the vexctl and vexlager lines of its code
// blocks and the login forms it names, with only the server's address, the paths and the
// password files put in the private server's place. What the section tells root to do (install
// and start the system's server, read its SYSDBA password) is done by the private server itself,
// so those lines are left out.
#include "FileExecute.h"
#include "PrivateServer.h"
#include "TestDirs.h"
#include "Workstation.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// The section from its heading to the next heading of the same level.
QString readmeSection(const QString &heading)
{
    QFile f(vex::test::SourceDir(u"/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QStringList out;
    bool in = false;
    for (const QString &l : lines) {
        if (l.startsWith(QStringLiteral("## ")))
            in = l.trimmed() == heading;
        else if (in)
            out << l;
    }
    return out.join(QLatin1Char('\n'));
}

// The lines of the section's code blocks (indented by four spaces or fenced), a line ended by a
// backslash joined with the next.
QStringList codeLines(const QString &section)
{
    QStringList out;
    QString pending;
    bool fenced = false;
    for (const QString &raw : section.split(QLatin1Char('\n'))) {
        if (raw.trimmed().startsWith(QStringLiteral("```"))) {
            fenced = !fenced;
            continue;
        }
        if (!fenced && !raw.startsWith(QStringLiteral("    ")) && !raw.startsWith(QLatin1Char('\t')) && pending.isEmpty())
            continue;
        QString line = raw.trimmed();
        if (line.endsWith(QLatin1Char('\\'))) {
            pending += line.chopped(1).trimmed() + QLatin1Char(' ');
            continue;
        }
        line = pending + line;
        pending.clear();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

// The program a line runs, vexctl or vexlager, after a leading sudo and its options; empty for
// every other line (the package, the service, the shell's own commands).
QString programOf(QStringList &w)
{
    if (!w.isEmpty() && w.first() == QStringLiteral("sudo")) {
        w.removeFirst();
        while (!w.isEmpty() && w.first().startsWith(QLatin1Char('-'))) {
            const QString option = w.takeFirst();
            if ((option == QStringLiteral("-u") || option == QStringLiteral("-g")) && !w.isEmpty())
                w.removeFirst();
        }
    }
    if (w.isEmpty())
        return {};
    const QString name = w.first().section(QLatin1Char('/'), -1);
    return name == QStringLiteral("vexctl") || name == QStringLiteral("vexlager") ? name : QString();
}

// The README's placeholders and what stands for them here; nothing else of a line changes.
struct Mapping
{
    QString Server, Port, DataFolder, SysdbaFile, AccountFile, AdminFile, Account;
    // The server's machine as the README names it: localhost on the server, "server" elsewhere.
    static bool isHost(const QString &w) { return w == QStringLiteral("localhost") || w == QStringLiteral("server"); }
    QString path(const QString &w) const
    {
        static const QString kData = QStringLiteral("/var/lib/firebird/3.0/data");
        return w.startsWith(kData + QLatin1Char('/')) ? DataFolder + w.mid(kData.size()) : w;
    }
    QString word(const QString &w) const
    {
        static const QRegularExpression kDatabase(QStringLiteral("^([^/:]+)/(\\d+):(/.*)$"));
        if (const auto m = kDatabase.match(w); m.hasMatch() && isHost(m.captured(1)))
            return Server + QLatin1Char('/') + Port + QLatin1Char(':') + path(m.captured(3));
        if (isHost(w))
            return Server;
        if (w == QStringLiteral("3050"))
            return Port;
        if (w == QStringLiteral("sysdba.pass"))
            return SysdbaFile;
        if (w == QStringLiteral("account.pass"))
            return AccountFile;
        if (w == QStringLiteral("admin.pass"))
            return AdminFile;
        if (w == QStringLiteral("PELORIA"))
            return Account;
        return path(w);
    }
    QStringList words(const QStringList &w) const
    {
        QStringList out;
        for (const QString &one : w)
            out << word(one);
        return out;
    }
};

// The README's vexctl commands and login forms, with what the test needs named in a failure.
struct ReadmeCommands
{
    QList<QStringList> Vexctl;   // arguments after the program's name
    QList<QStringList> Vexlager; // arguments after the program's name
    QList<QStringList> LoginForms; // "-DATABASE …" or "-SERVER … -PORT … -DATABASE …" named in the text

    static ReadmeCommands Read(const QString &section)
    {
        ReadmeCommands c;
        for (const QString &line : codeLines(section)) {
            QStringList w = SplitCommandParams(line);
            const QString program = programOf(w);
            if (program == QStringLiteral("vexctl"))
                c.Vexctl << w.mid(1);
            else if (program == QStringLiteral("vexlager"))
                c.Vexlager << w.mid(1);
        }
        static const QRegularExpression kSpan(QStringLiteral("`(-(?:DATABASE|SERVER) [^`]+)`"));
        for (auto it = kSpan.globalMatch(section); it.hasNext();)
            c.LoginForms << SplitCommandParams(it.next().captured(1));
        return c;
    }
    // The first vexctl command that begins with these words, or a failure naming it.
    QStringList Command(const QStringList &begin) const
    {
        for (const QStringList &c : Vexctl)
            if (c.mid(0, begin.size()) == begin)
                return c;
        ADD_FAILURE() << "the README's section \"## Several workstations\" has no \"vexctl " << begin.join(QLatin1Char(' ')).toStdString()
                      << "\" line in a code block";
        return {};
    }
    QStringList LoginForm(const QString &first) const
    {
        for (const QStringList &f : LoginForms)
            if (f.value(0) == first)
                return f;
        ADD_FAILURE() << "the README's section \"## Several workstations\" names no login form \"" << first.toStdString()
                      << " …\" in backquotes";
        return {};
    }
};

// The login form's words in place of the -DATABASE/-SERVER/-PORT words of the README's line.
QStringList withLoginForm(const QStringList &line, const QStringList &form)
{
    QStringList out;
    for (int i = 0; i < line.size(); ++i) {
        const QString w = line[i].toUpper();
        if (w == QStringLiteral("-DATABASE") || w == QStringLiteral("-SERVER") || w == QStringLiteral("-PORT"))
            ++i;
        else
            out << line[i];
    }
    return out + form;
}

} // namespace

class server_Readme : public ::testing::Test
{
protected:
    testsrv::PrivateServer &srv = testsrv::PrivateServer::Get();
    void SetUp() override { ASSERT_TRUE(srv.Start()) << srv.Error().toStdString(); }
};

// The section's commands in order as the README writes them: the database, the program's account,
// the first program user; then the program logs in by both forms the section names.
TEST_F(server_Readme, TheSectionsCommandsGiveADatabaseTheProgramLogsInToByBothForms)
{
    const QString section = readmeSection(QStringLiteral("## Several workstations"));
    ASSERT_FALSE(section.isEmpty()) << "README.md has no section \"## Several workstations\"";
    const ReadmeCommands readme = ReadmeCommands::Read(section);
    const QStringList create = readme.Command({QStringLiteral("db"), QStringLiteral("create")});
    const QStringList account = readme.Command({QStringLiteral("db"), QStringLiteral("account")});
    const QStringList user = readme.Command({QStringLiteral("user"), QStringLiteral("add")});
    ASSERT_FALSE(readme.Vexlager.isEmpty()) << "the README's section \"## Several workstations\" has no vexlager line in a code block";
    const QStringList byString = readme.LoginForm(QStringLiteral("-DATABASE"));
    const QStringList byServer = readme.LoginForm(QStringLiteral("-SERVER"));
    ASSERT_FALSE(HasFailure());

    Workstation ws(srv.User());
    const Mapping map{QStringLiteral("127.0.0.1"),        QString::number(srv.Port()),         srv.DataFolder(),
                      srv.PasswordFile(srv.Sysdba()),     srv.PasswordFile(srv.User()),        ws.AdminPasswordFile,
                      srv.User().User};
    // The database the section makes, as a fresh one: an earlier run's file is gone first.
    for (const QString &w : map.words(create))
        if (w.startsWith(srv.DataFolder() + QLatin1Char('/')))
            QFile::remove(w.section(QLatin1Char(':'), -1));
    for (const QStringList &step : {create, account, user}) {
        SCOPED_TRACE(QStringList(step.mid(0, 2)).join(QLatin1Char(' ')).toStdString());
        const QStringList args = map.words(step);
        const Ran r = ws.Vexctl(args);
        EXPECT_EQ(r.Code, 0) << args.join(QLatin1Char(' ')).toStdString() << "\n" << r.Output.toStdString();
        EXPECT_FALSE(r.Output.contains(srv.Sysdba().Password));
    }
    // The program's line as the section writes it, by each form; the run adds only what a
    // person does in the login dialog (the password) and the end once started.
    const QStringList program = readme.Vexlager.first();
    for (const QStringList &form : {byString, byServer}) {
        SCOPED_TRACE(form.join(QLatin1Char(' ')).toStdString());
        const QStringList args = QStringList{QStringLiteral("-EXIT")} + map.words(withLoginForm(program, form))
                                 + QStringList{QStringLiteral("-PASSWORDFILE"), ws.AdminPasswordFile};
        const Ran r = ws.Run(QStringLiteral("vexlager"), args);
        EXPECT_EQ(r.Code, 0) << args.join(QLatin1Char(' ')).toStdString() << "\n" << r.Output.toStdString() << ws.StartExitLog().toStdString();
        EXPECT_FALSE(ws.StartExitLog().contains(QStringLiteral("Вход в программу не выполнен"))) << ws.StartExitLog().toStdString();
    }
}

// The extraction keeps to the program's lines whatever the section's root commands look like,
// and a README without a command the test needs fails with the command named.
TEST(server_ReadmeText, TheExtractionKeepsTheProgramsLinesAndNamesAMissingCommand)
{
    const QString edited = QStringLiteral("Text `-SERVER server -PORT 3050 -DATABASE /var/lib/firebird/3.0/data/base.fdb`.\n\n"
                                          "    sudo apt-get install firebird3.0-server\n"
                                          "    sudo systemctl start firebird3.0\n"
                                          "    sudo service firebird3.0 start\n"
                                          "    (umask 077; sudo sed -n 's/x/y/p' /etc/firebird/3.0/SYSDBA.password > sysdba.pass)\n"
                                          "    sudo -u firebird build/bin/vexctl db create localhost/3050:/var/lib/firebird/3.0/data/base.fdb \\\n"
                                          "        --sysdba-password-file sysdba.pass\n"
                                          "\n"
                                          "```\n"
                                          "build/bin/vexlager -USER admin -DATABASE server/3050:/var/lib/firebird/3.0/data/base.fdb\n"
                                          "```\n");
    const ReadmeCommands c = ReadmeCommands::Read(edited);
    EXPECT_EQ(c.Vexctl, (QList<QStringList>{{QStringLiteral("db"), QStringLiteral("create"),
                                              QStringLiteral("localhost/3050:/var/lib/firebird/3.0/data/base.fdb"),
                                              QStringLiteral("--sysdba-password-file"), QStringLiteral("sysdba.pass")}}));
    EXPECT_EQ(c.Vexlager, (QList<QStringList>{{QStringLiteral("-USER"), QStringLiteral("admin"), QStringLiteral("-DATABASE"),
                                                QStringLiteral("server/3050:/var/lib/firebird/3.0/data/base.fdb")}}));
    const Mapping map{QStringLiteral("127.0.0.1"), QStringLiteral("4050"), QStringLiteral("/tmp/d"), QStringLiteral("/s"),
                      QStringLiteral("/a"),        QStringLiteral("/u"),   QStringLiteral("ACC")};
    EXPECT_EQ(map.words(withLoginForm(c.Vexlager.first(), c.LoginForm(QStringLiteral("-SERVER")))),
              (QStringList{QStringLiteral("-USER"), QStringLiteral("admin"), QStringLiteral("-SERVER"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("-PORT"), QStringLiteral("4050"), QStringLiteral("-DATABASE"), QStringLiteral("/tmp/d/base.fdb")}));
    EXPECT_NONFATAL_FAILURE(c.Command({QStringLiteral("user"), QStringLiteral("add")}), "has no \"vexctl user add\" line");
    EXPECT_NONFATAL_FAILURE(c.LoginForm(QStringLiteral("-DATABASE")), "names no login form \"-DATABASE");
}
