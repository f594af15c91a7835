/*
 * Keeps the process-wide state that desktop datasets share: the registered sessions, the alias
 * provider and the trace sink. A dataset finds its session by name when it opens, opens that
 * session and enters itself in the session's list; closing or destroying it takes it out again.
 * Database names become folders through the aliases first and through existing directories second.
 * The last part translates between dBase language bytes and driver names. Nothing here locks, so
 * the lists and callbacks rely on callers not using them from several threads at once.
 */
#include "DesktopTable.h"
#include "DesktopTableParts.h"

#include "Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

using DesktopTableParts::WithSlash;

namespace {

// A static inside a function is built on first use, so a session created during static
// initialization of another unit still finds it ready. The trace sink and the session list follow
// the same pattern.
std::function<QMap<QString, QString>()> &AliasProvider()
{
    static std::function<QMap<QString, QString>()> provider;
    return provider;
}

std::function<void(const QString &)> &TraceSink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}

std::vector<TSession *> &SessionList()
{
    static std::vector<TSession *> list;
    return list;
}

// The wildcard has to cover the whole name, in any letter case: "ord*" takes "Orders.DB" but not
// "MyOrders.DB". The shortcuts matter for "*.*", which as a plain wildcard would refuse a name
// without a dot.
bool WildMatch(const QString &pattern, const QString &name)
{
    if (pattern.isEmpty() || pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

} // namespace

// ---------------------------------------------------------------------------- TSession

TSession::TSession(const QString &name) : SessionName(name)
{
    SessionList().push_back(this);
}

TSession::~TSession()
{
    // The handler runs first, while the session is still registered and its datasets are still
    // open.
    if (OnDestroy)
        OnDestroy(*this);
    // The loop walks a copy because closing a table or query calls detach, which erases it from
    // FDataSets and would invalidate the iterators.
    for (TBDEDataSet *ds : std::vector<TBDEDataSet *>(FDataSets))
        ds->Close();
    auto &list = SessionList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TSession::Open()
{
    if (FActive)
        return;
    // Set before the handler runs, so a handler that opens the session again returns at the check
    // above instead of recursing.
    FActive = true;
    if (OnStartup)
        OnStartup(*this);
}

// Clears the flag and leaves the attached datasets open; the next Open runs OnStartup again.
void TSession::Close()
{
    FActive = false;
}

void TSession::SetAliasProvider(std::function<QMap<QString, QString>()> provider)
{
    AliasProvider() = std::move(provider);
}

QStringList TSession::GetAliasNames() const
{
    QStringList out;
    if (AliasProvider())
        out = AliasProvider()().keys();
    out.sort(Qt::CaseInsensitive);
    return out;
}

// Asks the provider anew on each call, so a changed alias list takes effect at once. The linear
// search ignores letter case, which a lookup by map key would not.
bool TSession::IsAlias(const QString &name) const
{
    if (name.trimmed().isEmpty() || !AliasProvider())
        return false;
    const QMap<QString, QString> aliases = AliasProvider()();
    for (auto it = aliases.begin(); it != aliases.end(); ++it)
        if (it.key().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TSession::GetAliasDriverName(const QString &name) const
{
    return IsAlias(name) ? QStringLiteral("STANDARD") : QString();
}

QString TSession::AliasPath(const QString &name) const
{
    if (AliasProvider()) {
        const QMap<QString, QString> aliases = AliasProvider()();
        for (auto it = aliases.begin(); it != aliases.end(); ++it)
            if (it.key().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                return it.value();
    }
    throw EDatabaseError(QStringLiteral("Алиас не найден: ") + name);
}

// An alias wins over a directory of the same name. A blank name gives an empty folder, leaving
// table names relative to the current directory; a name that is neither raises EDatabaseError.
QString TSession::DatabaseFolder(const QString &databaseName) const
{
    const QString name = databaseName.trimmed();
    if (name.isEmpty())
        return QString();
    if (IsAlias(name))
        return WithSlash(AliasPath(name));
    if (QFileInfo(name).isDir())
        return WithSlash(name);
    throw EDatabaseError(QStringLiteral("Алиас не найден: ") + name);
}

QStringList TSession::GetTableNames(const QString &databaseName, const QString &pattern, bool extensions,
                                    bool /*systemTables*/) const
{
    const QString folder = DatabaseFolder(databaseName);
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QStringList out;
    for (const QString &e : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QString ext = QFileInfo(e).suffix().toUpper();
        if (ext != QLatin1String("DB") && ext != QLatin1String("DBF") && ext != QLatin1String("TXT"))
            continue;
        // Either form may match: "Orders" finds "Orders.DBF" by its base name, "*.dbf" finds it by
        // its full name.
        if (!WildMatch(pattern, e) && !WildMatch(pattern, QFileInfo(e).completeBaseName()))
            continue;
        out << (extensions ? e : QFileInfo(e).completeBaseName());
    }
    return out;
}

// Created on first call and never deleted, so the returned reference stays valid until the process
// ends. The constructor appends the session to the list, hence the move to the front.
TSession &TSession::Default()
{
    static TSession *session = [] {
        auto *s = new TSession(QStringLiteral("Default"));
        // the default session stands first
        auto &list = SessionList();
        list.erase(std::remove(list.begin(), list.end(), s), list.end());
        list.insert(list.begin(), s);
        return s;
    }();
    return *session;
}

std::vector<TSession *> TSession::Sessions()
{
    // Makes sure the default session is registered before the list is copied.
    Default();
    return SessionList();
}

TSession *TSession::Find(const QString &name)
{
    if (name.trimmed().isEmpty())
        return &Default();
    for (TSession *s : Sessions())
        if (s->SessionName.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

// ---------------------------------------------------------------------------- TBDEDataSet

TBDEDataSet::TBDEDataSet() = default;

TBDEDataSet::~TBDEDataSet()
{
    detach();
}

TSession &TBDEDataSet::Session() const
{
    TSession *s = TSession::Find(SessionName);
    if (!s)
        throw EDatabaseError(QStringLiteral("Сессия не найдена: ") + SessionName);
    return *s;
}

void TBDEDataSet::attach()
{
    // Leaving the previous session first keeps a dataset listed once at most, even when it is
    // opened again under another session name.
    detach();
    TSession &s = Session();
    s.Open();
    s.FDataSets.push_back(this);
    FAttached = &s;
}

void TBDEDataSet::detach()
{
    if (!FAttached)
        return;
    // FAttached is compared with the live sessions and not dereferenced, since the session may
    // have been destroyed before the dataset.
    for (TSession *s : SessionList())
        if (s == FAttached) {
            auto &v = s->FDataSets;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
    FAttached = nullptr;
}

void TBDEDataSet::SetTrace(std::function<void(const QString &)> trace)
{
    TraceSink() = std::move(trace);
}

// Lets callers skip building a message nobody receives, as TTable::InternalPost does.
bool TBDEDataSet::Tracing()
{
    return bool(TraceSink());
}

void TBDEDataSet::Trace(const QString &text)
{
    if (TraceSink())
        TraceSink()(text);
}

// ---------------------------------------------------------------------------- language drivers

namespace {
struct DriverName
{
    quint8 id;
    const char *name;
};
// Order matters for the search by name: 0x26 and 0x65 share a name, so "db866ru0" gives 0x26.
const DriverName kDrivers[] = {
    {0x26, "db866ru0"}, {0x65, "db866ru0"}, {0xC9, "DBWINRU0"}, {0x57, "DBWINUS0"}, {0x00, ""},
};
} // namespace

QString DbfLanguageDriverName(quint8 languageDriver)
{
    for (const DriverName &d : kDrivers)
        if (d.id == languageDriver)
            return QString::fromLatin1(d.name);
    return QString();
}

// Two further names are accepted for 0xC9 before the table is searched; -1 means the name is
// unknown.
int DbfLanguageDriverByName(const QString &name)
{
    if (name.compare(QLatin1String("cyrr"), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("ancyrr"), Qt::CaseInsensitive) == 0)
        return 0xC9;
    for (const DriverName &d : kDrivers)
        if (*d.name && name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return d.id;
    return -1;
}
