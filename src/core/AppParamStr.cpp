/*
 * Turns command line arguments into a list of NAME=VALUE lines and answers lookups on it for C++
 * callers, the log and scripts. Constructing a parser copies the arguments and runs Check, which
 * fills the list; the value lookups read that list, while AppPath and CommandLineForLog go back to
 * the raw arguments. The arguments come from Qt or, while no application object exists, from
 * /proc. The last part registers a script binding whose dispatcher holds one parser per script
 * object.
 */
#include "AppParamStr.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "ScriptRegistry.h"
#include "TickStamp.h"
#include "zvStringUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <sys/stat.h>

namespace {
const QString kPassword = QStringLiteral("PASSWORD");
const QString kMask = QStringLiteral("***");

// "-NAME" or "/NAME". Here a parameter such as "/var/lib/base.fdb" is an absolute path, not a
// switch: a "/" before "=" past the first character makes it a value.
bool isSwitch(const QString &arg)
{
    if (arg.isEmpty())
        return false;
    if (arg.at(0) == QLatin1Char('-'))
        return true;
    // Only the part before "=" is searched for "/", so "/DB=/var/base.fdb" is still a switch while
    // "/var/base.fdb" is a value.
    return arg.at(0) == QLatin1Char('/') && !arg.mid(1).section(QLatin1Char('='), 0, 0).contains(QLatin1Char('/'));
}

// Covers the short names too, because a switch written with "=" keeps its name: "-P=x" is stored
// under P, not PASSWORD.
bool isPasswordName(const QString &upperName)
{
    return upperName == kPassword || upperName == QLatin1String("P") || upperName == QLatin1String("PASS");
}

// Compares the whole text, so the caller must upper-case it first, and "DB=X" passes through
// unchanged.
QString applySynonym(const QString &text)
{
    if (text == QLatin1String("U") || text == QLatin1String("USERNAME"))
        return QStringLiteral("USER");
    if (text == QLatin1String("P") || text == QLatin1String("PASS"))
        return kPassword;
    if (text == QLatin1String("DB"))
        return QStringLiteral("DATABASE");
    return text;
}

} // namespace

QString ReadPasswordFile(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    // The mask 077 covers the rights of group and others: mode 0600 passes, 0640 leaves 040 and is
    // refused. A missing file gives the same empty text as a refused one.
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0)
        return QString();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray line = f.readLine();
    // Only line ends are cut, including the "\r\n" pair; blanks around the password stay part of
    // it.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QStringList ProcessArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    QStringList args;
    QFile f(QStringLiteral("/proc/self/cmdline"));
    if (f.open(QIODevice::ReadOnly)) {
        // Each argument in cmdline ends with a NUL, so the split leaves one empty part at the end.
        // Only that last part is dropped; an empty argument in the middle is kept so that later
        // positions do not shift.
        const QList<QByteArray> parts = f.readAll().split('\0');
        for (int i = 0; i < parts.size(); ++i)
            if (i + 1 < parts.size() || !parts[i].isEmpty())
                args << QString::fromLocal8Bit(parts[i]);
    }
    return args;
}

TAppParamStr::TAppParamStr() : TAppParamStr(ProcessArguments()) {}

TAppParamStr::TAppParamStr(const QStringList &arguments) : FArgs(arguments)
{
    // Set before Check, which already looks names up through SetValue.
    FList.CaseSensitive = false;
    Check();
}

void TAppParamStr::Check()
{
    // The name of the last switch still waiting for its value; empty when a plain parameter has
    // nothing to belong to and is skipped.
    QString pending;
    for (int i = 1; i < FArgs.size(); ++i) {
        const QString &param = FArgs[i];
        if (param.isEmpty())
            continue;
        if (isSwitch(param)) {
            QString text = param.mid(1);
            if (text.isEmpty())
                continue;
            // Upper-casing takes in the whole switch text, so in the "=" form the value changes as
            // well: "-server=abc" is stored as "SERVER=ABC". A value given as a separate parameter
            // keeps its case.
            text = applySynonym(text.toUpper());
            if (text.contains(QLatin1Char('='))) {
                pending.clear();
                FList.Add(text);
            } else {
                pending = text;
                // The blank keeps a bare switch in the list, so Find sees it, while Values trims
                // it to empty text. For "-SLEEP 5" the line first holds a blank and the next
                // parameter then replaces it with 5.
                FList.SetValue(text, QStringLiteral(" "));
            }
        } else if (!pending.isEmpty()) {
            FList.SetValue(pending, UnquoteString(param));
            pending.clear();
        }
    }
}

bool TAppParamStr::Find(const QString &ParamName) const
{
    return FList.IndexOfName(ParamName) >= 0;
}

QString TAppParamStr::Values(const QString &Name) const
{
    return FList.Values(Name).trimmed();
}

QString TAppParamStr::GetAllParams() const
{
    StringList shown;
    for (int i = 0; i < FList.Count(); ++i) {
        const QString name = FList.Names(i);
        // The list itself keeps the real value; only the returned text carries the mask.
        shown.Add(isPasswordName(name.toUpper()) ? name + QLatin1Char('=') + kMask : FList.Strings(i));
    }
    return shown.Text();
}

QString TAppParamStr::Password() const
{
    // Presence decides, not content: a bare PASSWORD switch returns empty text and the password
    // file is not read.
    if (Find(kPassword))
        return Values(kPassword);
    if (Find(QStringLiteral("PASSWORDFILE")))
        return ReadPasswordFile(Values(QStringLiteral("PASSWORDFILE")));
    return QString();
}

QString TAppParamStr::AppPath() const
{
    if (FArgs.isEmpty())
        return QString();
    // A relative program path is resolved against the current folder at the time of the call.
    QString dir = QFileInfo(FArgs.first()).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString TAppParamStr::MainScript(int Index) const
{
    int counted = 0;
    for (int i = 0; i < FList.Count(); ++i) {
        const QString name = FList.Names(i).toUpper();
        if (!name.startsWith(QLatin1String("SCRIPT")))
            continue;
        // What follows SCRIPT must be empty or an integer, which leaves out SCRIPTLOG. With
        // SCRIPT5 given before SCRIPT1, index 0 is SCRIPT5: the order in the list counts, not the
        // number.
        const QString rest = name.mid(6);
        if (!rest.isEmpty() && !CheckIntegerText(rest))
            continue;
        if (counted == Index)
            return FList.ValueFromIndex(i).trimmed();
        ++counted;
    }
    return QString();
}

QString TAppParamStr::MainScriptByNUMBER(int Num) const
{
    if (Num != 0)
        return Values(QStringLiteral("SCRIPT") + QString::number(Num));
    const QString s = Values(QStringLiteral("SCRIPT"));
    return s.isEmpty() ? Values(QStringLiteral("SCRIPT0")) : s;
}

// Walks the raw arguments with the same switch rule as Check, so that a separate value is matched
// to the switch it follows. The program itself, at position 0, is left as it is.
QString TAppParamStr::CommandLineForLog() const
{
    QStringList shown;
    bool maskNext = false;
    for (int i = 0; i < FArgs.size(); ++i) {
        QString a = FArgs[i];
        if (i > 0 && !a.isEmpty()) {
            if (isSwitch(a)) {
                const QString body = a.mid(1);
                const int eq = body.indexOf(QLatin1Char('='));
                const bool secret = isPasswordName((eq < 0 ? body : body.left(eq)).toUpper());
                if (eq >= 0) {
                    maskNext = false;
                    // eq counts from after the switch sign, so eq + 2 keeps sign, name and "=":
                    // for "-P=abc" eq is 1 and "-P=" stays before the mask.
                    if (secret)
                        a = a.left(eq + 2) + kMask;
                } else if (!body.isEmpty()) {
                    // A new named switch also ends the wait of an earlier one. A lone "-" or "/"
                    // changes nothing here, just as Check leaves its pending name alone.
                    maskNext = secret;
                }
            } else if (maskNext) {
                a = kMask;
                maskNext = false;
            }
        }
        // Quotes make empty parameters and those with blanks recognisable in the joined line.
        shown << (a.isEmpty() || a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    }
    return shown.join(QLatin1Char(' '));
}

void SleepFromCommandLine(const QStringList &arguments)
{
    TAppParamStr params(arguments);
    if (!params.Find(QStringLiteral("SLEEP")))
        return;
    // Multiplied in 64 bits, since 3000000 seconds give 3000000000 ms, more than an int holds; the
    // wait is then capped at the largest int. Zero and negative values wait nothing.
    const qint64 ms = qint64(StrToIntDef(params.Values(QStringLiteral("SLEEP")), 0)) * 1000;
    if (ms > 0)
        SleepMs(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

void SleepFromCommandLine()
{
    SleepFromCommandLine(ProcessArguments());
}

// Script module --------------------------------------------------------------------------

namespace {
// The name a function declaration declares ("function ParamStr(…" → "ParamStr").
QString declaredName(const QString &declaration)
{
    // Skips the first word and reads letters, digits and "_": "function ParamCount :integer" gives
    // "ParamCount". Text without a blank is read from its start.
    const QString s = declaration.trimmed();
    const int blank = s.indexOf(QLatin1Char(' '));
    QString rest = blank < 0 ? s : s.mid(blank + 1).trimmed();
    int end = 0;
    while (end < rest.size() && (rest.at(end).isLetterOrNumber() || rest.at(end) == QLatin1Char('_')))
        ++end;
    return rest.left(end);
}

bool scopeKnowsFunction(const ScriptRegistry &registry, const QString &name)
{
    for (const ScriptBinding &b : registry.Bindings())
        for (const ScriptFunctionRecord &f : b.Functions())
            if (declaredName(f.declaration).compare(name, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}
} // namespace

void RegisterCallMethodAppParamStr(ScriptRegistry &registry)
{
    // Both names are looked up before this module adds its own declarations, and separately, so
    // one can be added when the other is already declared.
    const bool addParamStr = !scopeKnowsFunction(registry, QStringLiteral("ParamStr"));
    const bool addParamCount = !scopeKnowsFunction(registry, QStringLiteral("ParamCount"));

    // Method names are compared exactly with upper-case literals, so they must arrive upper-cased.
    // An empty class name means a plain function, which needs no object.
    auto dispatch = [](ScriptInstance &instance, const QString &className, const QString &method,
                       std::vector<Variant> &args, Variant &result) {
        // A missing argument reads as an empty Variant instead of running past the end of args.
        auto arg = [&args](size_t i) { return i < args.size() ? args[i] : Variant(); };
        if (className.isEmpty()) {
            const QStringList process = ProcessArguments();
            if (method == QLatin1String("PARAMSTR")) {
                const qint64 i = arg(0).toInt64();
                result = i >= 0 && i < process.size() ? process.at(int(i)) : QString();
            } else if (method == QLatin1String("PARAMCOUNT")) {
                // The program is not counted, and the lower bound of 0 covers an empty argument
                // list.
                result = int(std::max<qsizetype>(process.size() - 1, 0));
            }
            return;
        }
        if (method == QLatin1String("CREATE")) {
            instance = std::make_shared<TAppParamStr>();
            return;
        }
        if (!instance)
            throw Exception(QStringLiteral("Объект TAppParamStr не создан"));
        // The cast relies on CREATE above, which stores a TAppParamStr in the instance.
        TAppParamStr &p = *static_cast<TAppParamStr *>(instance.get());
        if (method == QLatin1String("USERNAME"))
            result = p.UserName();
        else if (method == QLatin1String("PASSWORD"))
            result = QString(); // the password stays with the login
        else if (method == QLatin1String("DATABASE"))
            result = p.Database();
        else if (method == QLatin1String("SERVER"))
            result = p.Server();
        else if (method == QLatin1String("CLIENTLIB"))
            result = p.ClientLib();
        else if (method == QLatin1String("PORT"))
            result = p.Port();
        else if (method == QLatin1String("MAINSCRIPTLOG"))
            result = p.MainScriptLog();
        else if (method == QLatin1String("TERMINATE") || method == QLatin1String("HASTERMINATE"))
            result = p.Terminate();
        else if (method == QLatin1String("NOSAVE"))
            result = p.NoSave();
        else if (method == QLatin1String("COUNT"))
            result = p.Count();
        else if (method == QLatin1String("APPPATH"))
            result = p.AppPath();
        else if (method == QLatin1String("VALUES")) {
            const QString name = arg(0).toString();
            // Asking for PASSWORD by name, in any case, gives empty text like the Password
            // property.
            result = name.compare(kPassword, Qt::CaseInsensitive) == 0 ? QString() : p.Values(name);
        } else if (method == QLatin1String("MAINSCRIPT"))
            result = p.MainScript(args.empty() ? 0 : int(arg(0).toInt64()));
        else if (method == QLatin1String("MAINSCRIPTBYNUMBER"))
            result = p.MainScriptByNUMBER(int(arg(0).toInt64()));
        else if (method == QLatin1String("FIND"))
            result = p.Find(arg(0).toString());
        else if (method == QLatin1String("GETALLPARAMS"))
            result = p.GetAllParams();
        else if (method == QLatin1String("CHECK"))
            p.Check();
    };

    // Every name declared below needs a branch in dispatch under its upper-case form; a name
    // without one leaves result untouched.
    ScriptBinding &b = registry.AddBinding(QStringLiteral("TCallMethodAppParamStr"), dispatch);
    const QString category = QStringLiteral("Shell(Drontex)");
    if (addParamStr)
        b.AddFunction(QStringLiteral("function ParamStr(Index: Integer): string"), category,
                      QStringLiteral("Возвращает параметр командной строки под номером Index"));
    if (addParamCount)
        b.AddFunction(QStringLiteral("function ParamCount :integer"), category,
                      QStringLiteral("Возвращает количество параметров командной строки приложения"));
    const QString cls = QStringLiteral("TAppParamStr");
    b.AddClass(cls, QStringLiteral("TObject"));
    b.AddMethod(cls, QStringLiteral("constructor Create"));
    for (const char *name : {"UserName", "Password", "Database", "Server", "ClientLib", "Port", "MainScriptLog"})
        b.AddMethod(cls, QStringLiteral("property %1 :String read").arg(QLatin1String(name)));
    b.AddMethod(cls, QStringLiteral("property Terminate :boolean read"));
    b.AddMethod(cls, QStringLiteral("property NoSave :boolean read"));
    b.AddMethod(cls, QStringLiteral("property Count :integer read"));
    b.AddMethod(cls, QStringLiteral("property AppPath :String read"));
    b.AddMethod(cls, QStringLiteral("function Values(Index :String) :String"));
    b.AddMethod(cls, QStringLiteral("function MainScript(Index :integer=0) :String"));
    b.AddMethod(cls, QStringLiteral("function MainScriptByNumber(Num :integer) :String"));
    b.AddMethod(cls, QStringLiteral("function Find(ParamName :String) :Boolean"));
    b.AddMethod(cls, QStringLiteral("function GetAllParams :string"));
    b.AddMethod(cls, QStringLiteral("procedure Check"));
}
