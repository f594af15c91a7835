// vexctl: the developer's tool for local databases.
#include "AppDataFolderUnit.h"
#include "AppParamStr.h"
#include "Codepage.h"
#include "DbFilesStore.h"
#include "FbClient.h"
#include "FibHelpers.h"
#include "Exceptions.h"
#include "FBLoginModel.h"
#include "LayoutFormat.h"
#include "ReportTypes.h"
#include "Schema.h"
#include "ServerCommands.h"
#include "StringCipher.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Turns the command line into one command, runs it and ends the process with its result as the
// exit code. command() matches the leading words and the argument count, then calls a handler,
// which returns 0 or 1, prints its result to stdout and its errors to stderr. Creating a local
// database, the layout commands and adding a user are done here, while server creation, accounts,
// upgrade, backup and restore go to the functions of ServerCommands.h. Local creation shares the
// path in gCreating with its signal handler, so that path must be set before the handlers go in
// and cleared once the database is made.
const char *kHelp =
    "Использование: vexctl КОМАНДА\n"
    "\n"
    "Команды:\n"
    "  db create ФАЙЛ   создать новую базу данных из схемы программы (встроенный Firebird);\n"
    "                   недостающие папки создаются, существующий файл не трогается\n"
    "  db create СЕРВЕР[/ПОРТ]:ПУТЬ --sysdba-password-file ФАЙЛ\n"
    "                   создать базу из той же схемы на сервере Firebird от имени SYSDBA;\n"
    "                   пароль SYSDBA - первая строка файла, доступного только владельцу (0600)\n"
    "  db account --db СЕРВЕР[/ПОРТ]:ПУТЬ --sysdba-password-file ФАЙЛ --password-file ФАЙЛ [ИМЯ]\n"
    "                   создать или изменить учетную запись базы, с которой работают все места\n"
    "                   (по умолчанию [security] DBUser настроек программы), и выдать ей права\n"
    "                   схемы; пароль - первая строка файла, доступного только владельцу\n"
    "  db upgrade БАЗА [--sysdba-password-file ФАЙЛ]\n"
    "                   обновить структуру базы до версии программы: скрипты обновления по\n"
    "                   порядку, каждый в своей транзакции; при ошибке - номер скрипта и текст\n"
    "                   ошибки, версия остается на последнем выполненном. Для базы на сервере\n"
    "                   нужен пароль SYSDBA, для файла встроенного Firebird - нет\n"
    "  db backup БАЗА ФАЙЛ.fbk [--force] [--sysdba-password-file ФАЙЛ]\n"
    "                   резервная копия базы (для базы на сервере файл пишет сервер, путь -\n"
    "                   на сервере); файл доступен только владельцу. Существующий файл\n"
    "                   заменяется только с --force; остановленная или неудачная копия\n"
    "                   удаляется\n"
    "  db restore ФАЙЛ.fbk НОВАЯ_БАЗА [--sysdba-password-file ФАЙЛ]\n"
    "                   восстановить резервную копию в новый файл базы (существующий файл\n"
    "                   не заменяется)\n"
    "  layout pack ВХОД.ini ВЫХОД.qrsa\n"
    "                   упаковать текст макета отчета (UTF-8 или Windows-1251) в файл макета\n"
    "  layout unpack ВХОД.qrsa ВЫХОД.ini\n"
    "                   распаковать файл макета в текст (UTF-8)\n"
    "  layout store --db ФАЙЛ ИМЯ ВХОД.ini\n"
    "                   упаковать текст макета и записать его в файловую базу данных\n"
    "                   под именем RepoEdit\\ИМЯ (\".qrsa\" добавляется, если его нет)\n"
    "  user add --db БАЗА --password-file ФАЙЛ [--group ГРУППА [--admins]]\n"
    "           [--sysdba-password-file ФАЙЛ] ИМЯ\n"
    "                   добавить пользователя программы (БАЗА - файл или СЕРВЕР[/ПОРТ]:ПУТЬ,\n"
    "                   для сервера нужен пароль SYSDBA); пароль - первая строка файла,\n"
    "                   доступного только владельцу (права 0600); группа создается, если\n"
    "                   ее нет (--admins: группа администраторов); пользователь с тем же\n"
    "                   именем не добавляется. Ключ паролей берется из локальных настроек\n"
    "                   программы vexlager в этой же папке\n"
    "  --help           эта справка\n";

// Writes UTF-8 whatever the locale is. The text goes through the stdio buffer, which main() has to
// flush itself because it leaves with _exit().
void out(const QString &s) { std::fputs(s.toUtf8().constData(), stdout); }
void err(const QString &s) { std::fputs(s.toUtf8().constData(), stderr); }

// The database file being made: a stop signal removes it and ends at once, so a stopped
// creation never leaves a half-made file nor goes on for the scripts' duration.
char gCreating[4096] = {};

// Runs inside a signal handler, so it keeps to unlink() and _exit(), which are async-signal-safe;
// allocating, printing or throwing here could deadlock or corrupt the interrupted code. The exit
// code follows the shell convention of 128 plus the signal number: SIGINT (2) gives 130, SIGTERM
// (15) gives 143.
[[noreturn]] void endCreation(int sig)
{
    // An empty name means there is no unfinished file to remove, which is the state after
    // dbCreate() has cleared it.
    if (gCreating[0])
        ::unlink(gCreating);
    ::_exit(128 + sig);
}

// The database library takes SIGINT and SIGTERM itself once it has made the file: it tells of
// the stop through here (as SIGTERM; it does not say which).
void engineStopped() { endCreation(SIGTERM); }

// Prepares everything the handler needs before any handler is installed, so a signal arriving
// right after sigaction() already finds the complete path. Call it only for a path known not to
// exist yet, because a stop deletes whatever is there.
void armCreationStop(const QString &path)
{
    // Converted to the file system's byte form now, since unlink() takes bytes and the conversion
    // allocates memory, which a signal handler must not do.
    const QByteArray name = QFile::encodeName(path);
    // Copies at most 4095 bytes, so the last byte of the zero-initialized buffer remains as the
    // terminator.
    std::memcpy(gCreating, name.constData(), std::min<size_t>(size_t(name.size()), sizeof gCreating - 1));
    struct sigaction sa = {};
    sa.sa_handler = endCreation;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    fb::OnShutdownBySignal(&engineStopped);
}

// Creates a local database file from the program's schema and prints its absolute path. The order
// of steps matters: existence check, folder, stop handlers, then creation.
int dbCreate(const QString &file)
{
    QFileInfo fi(file);
    QString path = fi.absoluteFilePath();
    // Has to come before armCreationStop(): once the path is armed, a stop signal unlinks it, and
    // that would destroy a database that was there before this command.
    if (fi.exists()) {
        err(QStringLiteral("Файл уже существует, база не создана: %1\n").arg(path));
        return 1;
    }
    // mkpath() also succeeds when the folder already exists, so a failure here means it could not
    // be made.
    if (!QDir().mkpath(fi.absolutePath())) {
        err(QStringLiteral("Не удалось создать папку %1\n").arg(fi.absolutePath()));
        return 1;
    }
    armCreationStop(path);
    try {
        schema::CreateDatabase(path, schema::Contents::ForUse);
        gCreating[0] = 0; // made: a stop from here on keeps the file
    } catch (const Exception &e) {
        err(QStringLiteral("Не удалось создать базу %1: %2\n").arg(path, e.message()));
        return 1;
    }
    out(path + QLatin1Char('\n'));
    return 0;
}

// Loads the whole file into memory. When the file cannot be opened it shows the message itself and
// leaves data unchanged, so callers just return 1.
bool readAll(const QString &file, QByteArray &data)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("Не удалось открыть файл %1: %2\n").arg(file, f.errorString()));
        return false;
    }
    data = f.readAll();
    return true;
}

// Replaces the file's contents, making missing parent folders first. The result of mkpath() needs
// no check of its own: without the folder, open() fails and that error is shown. No text mode is
// used, so line ends go out exactly as given.
bool writeAll(const QString &file, const QByteArray &data)
{
    QFileInfo fi(file);
    QDir().mkpath(fi.absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        err(QStringLiteral("Не удалось записать файл %1: %2\n").arg(file, f.errorString()));
        return false;
    }
    return true;
}

// Layout text of a source file: UTF-8 (with or without its mark) when it is valid UTF-8,
// else Windows-1251.
QString layoutSourceText(const QByteArray &data)
{
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.mid(3);
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // kept for a next call, so a truncated character also leads to the Windows-1251 branch.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be QString and not auto: decode() returns a lazy object, and the conversion
    // that sets hasError() happens only when it is turned into a string. For example, the
    // Windows-1251 bytes CF F0 fail here, as CF opens a two-byte sequence and F0 cannot continue
    // it, so they are read as Windows-1251 below. Plain ASCII passes as UTF-8 with the same
    // result.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return Codepage::fromAnsi(bytes);
}

int layoutPack(const QString &in, const QString &outFile)
{
    QByteArray data;
    if (!readAll(in, data))
        return 1;
    try {
        QString text = layoutSourceText(data);
        // Lines end in CR LF inside a layout, whatever the source file uses.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Works only after the replacement above has reduced CR LF to LF; on its own it would turn
        // an existing CR LF into CR CR LF. "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        // The text is packed before writeAll() opens the output, so an exception from packing
        // leaves an earlier output file untouched. writeAll() reports its own failure.
        return writeAll(outFile, PackLayoutText(text)) ? 0 : 1;
    } catch (const Exception &e) {
        err(QStringLiteral("Не удалось упаковать макет %1: %2\n").arg(in, e.message()));
        return 1;
    }
}

// The reverse of layoutPack(). The output is UTF-8 without a mark, which layoutSourceText()
// accepts, so an unpacked file can be edited and packed again.
int layoutUnpack(const QString &in, const QString &outFile)
{
    QByteArray data;
    if (!readAll(in, data))
        return 1;
    try {
        // As in packing, the conversion finishes before the output file is truncated, so a layout
        // that fails to unpack does not cost the old text.
        return writeAll(outFile, UnpackLayoutBytes(data).toUtf8()) ? 0 : 1;
    } catch (const Exception &e) {
        err(QStringLiteral("Не удалось распаковать макет %1: %2\n").arg(in, e.message()));
        return 1;
    }
}

// Packs a layout text as layoutPack() does, but puts the result into a database under the RepoEdit
// prefix. The name and the source file are checked before the database is attached. Here dbFile is
// taken as a local path, unlike in userAdd(), which also accepts a server string.
int layoutStore(const QString &dbFile, const QString &name, const QString &in)
{
    QString n = name.trimmed();
    // The trimmed name is what gets checked and stored; the message quotes the name as it was
    // typed.
    if (n.isEmpty() || !IsSafeReportNamePart(n)) {
        err(QStringLiteral("Недопустимое имя макета: %1\n").arg(name));
        return 1;
    }
    // The comparison ignores case: "Sales" becomes "Sales.qrsa", while "Sales.QRSA" stays as it
    // is.
    if (!n.endsWith(QLatin1String(".qrsa"), Qt::CaseInsensitive))
        n += QStringLiteral(".qrsa");
    QByteArray data;
    if (!readAll(in, data))
        return 1;
    try {
        QString text = layoutSourceText(data);
        // The same two-step change to CR LF as in layoutPack(), in the same order; keep the two
        // alike, or a layout would differ by the command that packed it.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        fb::Database db;
        db.DatabaseName = QFileInfo(dbFile).absoluteFilePath();
        db.UserName = QStringLiteral("SYSDBA");
        db.Attach();
        CatchUpBalances(&db);
        DbFilesStore store(&db);
        store.DBFileFromBytes(RepoEditStorePrefix() + n, PackLayoutText(text), dt::Now(), ptZLib);
        db.Detach();
    } catch (const Exception &e) {
        err(QStringLiteral("Не удалось записать макет %1 в базу %2: %3\n").arg(n, dbFile, e.message()));
        return 1;
    }
    // Prints the full stored name, with the prefix and any added extension, since it can differ
    // from the argument.
    out(RepoEditStorePrefix() + n + QLatin1Char('\n'));
    return 0;
}

// Adds a program user (and its group when missing) to a local database.
int userAdd(const QStringList &args)
{
    QString dbFile, passwordFile, group, name, sysdbaFile;
    bool admins = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option given last, without a value, fails this test and ends in the unknown-parameter
        // branch below.
        if ((a == QLatin1String("--db") || a == QLatin1String("--password-file") || a == QLatin1String("--group")
             || a == QLatin1String("--sysdba-password-file"))
            && i + 1 < args.size()) {
            // The next argument is taken as the value even if it starts with "--", and a repeated
            // option overwrites the earlier value. The conditional chain below yields one of the
            // four strings as an assignable reference.
            const QString &v = args[++i];
            (a == QLatin1String("--db")                     ? dbFile
             : a == QLatin1String("--group")                ? group
             : a == QLatin1String("--sysdba-password-file") ? sysdbaFile
                                                            : passwordFile) = v;
        } else if (a == QLatin1String("--admins")) {
            admins = true;
        } else if (!a.startsWith(QLatin1String("--")) && name.isEmpty()) {
            // Holds one positional argument; a second one finds name already filled and is refused
            // as unknown.
            name = a;
        } else {
            err(QStringLiteral("Неизвестный параметр: %1\n\n").arg(a));
            err(QString::fromUtf8(kHelp));
            return 1;
        }
    }
    name = name.trimmed();
    group = group.trimmed();
    // Checked after trimming, so a name of spaces counts as missing. --admins describes the group,
    // so it is refused without --group.
    if (dbFile.isEmpty() || passwordFile.isEmpty() || name.isEmpty() || (admins && group.isEmpty())) {
        err(QString::fromUtf8(kHelp));
        return 1;
    }
    const QString password = ReadPasswordFile(passwordFile);
    if (password.isEmpty()) {
        err(QStringLiteral("Пароль не прочитан из файла %1: файл должен быть доступен только владельцу "
                           "(права 0600) и начинаться с непустой строки\n")
                .arg(passwordFile));
        return 1;
    }
    // Refused before anything is written, so that no group is made for a user who is not added.
    if (!CipherKeepsText(password)) {
        err(QStringLiteral("Пользователь %1 не добавлен: %2\n").arg(name, QString::fromUtf8(kPasswordCharsMessage)));
        return 1;
    }
    // The key of the program passwords is the program's own local setting.
    SetProgramFilePath(GetProgramDir() + QStringLiteral("vexlager"));
    // A file by the embedded engine, a server's database string as SYSDBA with its password file.
    const std::unique_ptr<fb::Database> attached = SysdbaDatabase(dbFile, sysdbaFile);
    // SysdbaDatabase() has already shown the reason when it returns null.
    if (!attached)
        return 1;
    try {
        fb::Database &db = *attached;
        db.Attach();
        CatchUpBalances(&db);
        const Variant same = uib::UIBQueryValueDB(
            QStringLiteral("select count(*) from db_users where upper(name) = upper(:name)"), {Variant(name)}, &db);
        // Names are compared through upper() on both sides, so "Anna" is refused when "ANNA"
        // exists.
        if (same.toInt64() > 0) {
            db.Detach();
            err(QStringLiteral("Пользователь %1 уже есть в базе %2, не добавлен\n").arg(name, dbFile));
            return 1;
        }
        // Stays 0 when no --group is given, and AddProgramUser() then receives 0 as the group.
        qint64 groupId = 0;
        if (!group.isEmpty()) {
            const Variant found = uib::UIBQueryValueDB(
                QStringLiteral("select first 1 id from db_users_groups where name = :name order by id"), {Variant(group)}, &db);
            // The group is looked up without upper(), unlike the user name; if several groups
            // share the name, the one with the lowest id is taken.
            if (!found.isNullOrEmpty()) {
                groupId = found.toInt64();
                const Variant isAdmins = uib::UIBQueryValueDB(
                    QStringLiteral("select admins from db_users_groups where id = :id"), {Variant(groupId)}, &db);
                // An existing group is not turned into an administrators' group: asking for
                // --admins on an ordinary one stops the command before the user is added. Without
                // --admins an existing group is used as it is, even if it is an administrators'
                // group.
                if (admins && isAdmins.toInt64() != 1) {
                    db.Detach();
                    err(QStringLiteral("Группа %1 уже есть в базе и она не группа администраторов, пользователь не добавлен\n")
                            .arg(group));
                    return 1;
                }
            } else
                groupId = uib::UIBExecSQLDB(
                              QStringLiteral("insert into db_users_groups (name, admins) values (:name, :admins) returning id"),
                              {Variant(group), Variant(qint64(admins ? 1 : 0))}, &db, true)
                              .toInt64();
        }
        AddProgramUser(&db, name, password, groupId);
        db.Detach();
    } catch (const Exception &e) {
        err(QStringLiteral("Не удалось добавить пользователя %1 в базу %2: %3\n").arg(name, dbFile, e.message()));
        return 1;
    }
    out(name + QLatin1Char('\n'));
    return 0;
}

// Picks the handler by the leading words and returns its exit code. Commands with options get the
// rest of the arguments and check them themselves; those with fixed arguments are matched by exact
// count, so a surplus argument falls through to the unknown-command message.
int command(const QStringList &args)
{
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")
        || args[0] == QLatin1String("help")) {
        out(QString::fromUtf8(kHelp));
        // Help that was asked for is a success; a call with no arguments prints the same text but
        // returns 1, so a script notices the missing command.
        return args.isEmpty() ? 1 : 0;
    }
    // Must stay ahead of the local branch: a server string with nothing after it also has three
    // arguments and would otherwise be created as a local file. Here it reaches ServerDbCreate(),
    // which asks for the password file.
    if (args.size() >= 3 && args[0] == QLatin1String("db") && args[1] == QLatin1String("create")
        && fib::IsServerConnectString(args[2]))
        return ServerDbCreate(args[2], args.mid(3));
    if (args.size() == 3 && args[0] == QLatin1String("db") && args[1] == QLatin1String("create"))
        return dbCreate(args[2]);
    if (args.size() >= 2 && args[0] == QLatin1String("db") && args[1] == QLatin1String("account"))
        return ServerDbAccount(args.mid(2));
    if (args.size() >= 2 && args[0] == QLatin1String("db") && args[1] == QLatin1String("upgrade"))
        return DbUpgrade(args.mid(2));
    if (args.size() >= 2 && args[0] == QLatin1String("db") && args[1] == QLatin1String("backup"))
        return DbBackup(args.mid(2));
    if (args.size() >= 2 && args[0] == QLatin1String("db") && args[1] == QLatin1String("restore"))
        return DbRestore(args.mid(2));
    if (args.size() == 4 && args[0] == QLatin1String("layout") && args[1] == QLatin1String("pack"))
        return layoutPack(args[2], args[3]);
    if (args.size() == 4 && args[0] == QLatin1String("layout") && args[1] == QLatin1String("unpack"))
        return layoutUnpack(args[2], args[3]);
    if (args.size() == 6 && args[0] == QLatin1String("layout") && args[1] == QLatin1String("store")
        && args[2] == QLatin1String("--db"))
        return layoutStore(args[3], args[4], args[5]);
    if (args.size() >= 2 && args[0] == QLatin1String("user") && args[1] == QLatin1String("add"))
        return userAdd(args.mid(2));
    err(QStringLiteral("Неизвестная команда: %1\n\n").arg(args.join(QLatin1Char(' '))));
    err(QString::fromUtf8(kHelp));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Created before any command runs, because the argument list is taken from it; mid(1) then
    // drops the program's own name.
    QCoreApplication app(argc, argv);
    const int code = command(app.arguments().mid(1));
    // The command's work is done and on disk here. The embedded engine's service threads (a
    // restore's, a backup's) can still be winding down for a moment after the service reported
    // its end, and unloading the engine under them ends the process with a segmentation fault;
    // a one-shot command leaves without running the libraries' unloading at all.
    std::fflush(stdout);
    // _exit() does not flush stdio buffers, so without these flushes a result sent to a pipe or a
    // file could be lost.
    std::fflush(stderr);
    ::_exit(code);
}
