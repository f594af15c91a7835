#include "LocalSQL.h"

#include "DateTime.h"
#include "DbfTable.h"
#include "DbfWriter.h"
#include "DesktopTable.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "ParadoxTable.h"
#include "Rounding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kStructure = QStringLiteral("Изменение структуры таблиц через локальный SQL не поддерживается");
const QString kCannot = QStringLiteral("Локальный SQL не может выполнить запрос: ");
const QString kNoTable = QStringLiteral("Таблица не найдена: ");

struct LoadedTable
{
    QString Path;
    bool Paradox = false;
    FieldDefs Defs;
    DbfTable::Header Header;
    int Keys = 0;
    int CodePage = 1251;
    QByteArray Bytes; // a DBF table's file as it was loaded: the stored bytes of its records
    std::vector<std::vector<Variant>> Values; // a Paradox table's values as loaded, by record
};

// The schema holding a copy of each DBF table as loaded, for telling the values a statement
// changed; statements never see it.
constexpr const char *kLoaded = "loaded";

QString Quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString DeclOf(const FieldDef &d)
{
    switch (d.DataType) {
    case ftString: case ftWideString: return QStringLiteral("TEXT");
    case ftMemo: case ftWideMemo: return QStringLiteral("MEMO_TEXT");
    case ftSmallint: case ftInteger: case ftAutoInc: return QStringLiteral("INTEGER");
    case ftLargeint: return QStringLiteral("BIGINT");
    case ftCurrency: return QStringLiteral("CURRENCY_REAL");
    case ftDate: return QStringLiteral("DATE_TEXT");
    case ftDateTime: return QStringLiteral("DATETIME_TEXT");
    case ftTime: return QStringLiteral("TIME_TEXT");
    case ftBoolean: return QStringLiteral("BOOL_INT");
    default:
        return d.Precision > 0 ? QStringLiteral("REAL_D%1").arg(d.Precision) : QStringLiteral("REAL");
    }
}

QString Two(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

QString DateText(DateTime d, bool withTime)
{
    int y = 0, m = 0, day = 0;
    dt::DecodeDate(d, y, m, day);
    QString s = QString::number(y).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + Two(m) + QLatin1Char('-') + Two(day);
    if (withTime) {
        int h = 0, mi = 0, sec = 0, ms = 0;
        dt::DecodeTime(d, h, mi, sec, ms);
        s += QLatin1Char(' ') + Two(h) + QLatin1Char(':') + Two(mi) + QLatin1Char(':') + Two(sec);
    }
    return s;
}

// "YYYY-MM-DD[ HH:MM:SS]"; false for anything else.
bool ParseDateText(const QString &s, DateTime &out)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?)?$"));
    const auto m = re.match(s.trimmed());
    if (!m.hasMatch())
        return false;
    DateTime d = 0, t = 0;
    if (!dt::TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d))
        return false;
    if (!m.captured(4).isEmpty() && !dt::TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0, t))
        return false;
    out = dt::DateWithTime(d, t);
    return true;
}

void Bind(sqlite3_stmt *st, int i, const Variant &v)
{
    switch (v.type()) {
    case Variant::Empty: case Variant::Null: sqlite3_bind_null(st, i); break;
    case Variant::Bool: sqlite3_bind_int(st, i, v.toBool() ? 1 : 0); break;
    case Variant::Int32: case Variant::Int64: sqlite3_bind_int64(st, i, v.toInt64()); break;
    case Variant::Double: sqlite3_bind_double(st, i, v.toDouble()); break;
    case Variant::CurrencyT: sqlite3_bind_double(st, i, v.toCurrency().toDouble()); break;
    case Variant::DateTimeT: {
        const DateTime d = v.toDateTime();
        const QByteArray t = DateText(d, d != std::floor(d)).toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case Variant::Bytes: {
        const QByteArray b = v.toBytes();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

// A value of a table column for SQLite.
void BindField(sqlite3_stmt *st, int i, const FieldDef &d, const Variant &v)
{
    const ::DataType fieldType = d.DataType;
    if (v.isNullOrEmpty()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (d.DataType) {
    case ftDate: case ftDateTime: case ftTime: {
        // "YYYY-MM-DD[ HH:MM:SS]" written straight into a buffer: one per row and date column
        int y = 0, m = 0, day = 0, h = 0, mi = 0, sec = 0, ms = 0;
        const DateTime d = v.toDateTime();
        dt::DecodeDate(d, y, m, day);
        char buf[32];
        int n = 0;
        if (fieldType == ftDate)
            n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
        else {
            dt::DecodeTime(d, h, mi, sec, ms);
            n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, day, h, mi, sec);
        }
        sqlite3_bind_text(st, i, buf, n, SQLITE_TRANSIENT);
        return;
    }
    default:
        Bind(st, i, v);
    }
}

// A column value read back for a field of that type; decimals > 0 rounds REAL values.
Variant ReadValue(sqlite3_stmt *st, int col, ::DataType type, int decimals)
{
    const int kind = sqlite3_column_type(st, col);
    if (kind == SQLITE_NULL)
        return Variant::null();
    auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col));
    };
    switch (type) {
    case ftString: case ftMemo: case ftWideString: case ftWideMemo:
        return Variant(text());
    case ftSmallint: case ftInteger: case ftAutoInc:
        if (kind == SQLITE_INTEGER)
            return Variant(int(sqlite3_column_int64(st, col)));
        return Variant(int(std::llround(sqlite3_column_double(st, col))));
    case ftLargeint:
        return Variant(qint64(sqlite3_column_int64(st, col)));
    case ftBoolean:
        return Variant(sqlite3_column_int64(st, col) != 0);
    case ftCurrency:
        return Variant(Currency::fromDouble(sqlite3_column_double(st, col)));
    case ftDate: case ftDateTime: case ftTime: {
        DateTime d = 0;
        if (kind == SQLITE_TEXT && ParseDateText(text(), d))
            return Variant::fromDateTime(d);
        if (kind == SQLITE_TEXT)
            throw Exception(kCannot + QStringLiteral("не дата: ") + text());
        return Variant::fromDateTime(DateTime(sqlite3_column_double(st, col)));
    }
    default: {
        const double v = sqlite3_column_double(st, col);
        return Variant(decimals > 0 ? zvRoundTo(v, -decimals, rpUp) : v);
    }
    }
}

// A prepared statement finalised however its scope is left: a statement left open keeps SQLite
// from closing its database, which then stays in memory for good.
struct Stmt
{
    sqlite3_stmt *p = nullptr;
    Stmt() = default;
    explicit Stmt(sqlite3_stmt *st) : p(st) {}
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    ~Stmt() { reset(); }
    void reset(sqlite3_stmt *st = nullptr)
    {
        if (p)
            sqlite3_finalize(p);
        p = st;
    }
    operator sqlite3_stmt *() const { return p; }
};

struct Sqlite
{
    sqlite3 *db = nullptr;
    QString folder;
    std::map<QString, LoadedTable> tables; // by the name SQLite knows, lower case
    bool loading = false;
    bool structure = false;
    bool copyLoaded = false; // statements that may write: each table is also copied as loaded
    QSet<QString> written;
    QSet<QString> changed; // tables in which the statement inserted, changed or deleted a row

    explicit Sqlite(const QString &f) : folder(f)
    {
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            throw Exception(kCannot + QStringLiteral("не удалось открыть SQLite"));
        }
        exec(QStringLiteral("attach ':memory:' as %1").arg(QLatin1String(kLoaded)).toUtf8().constData());
        sqlite3_set_authorizer(db, &Sqlite::authorize, this);
        sqlite3_update_hook(db, &Sqlite::rowChanged, this);
    }
    ~Sqlite() { sqlite3_close_v2(db); }

    static void rowChanged(void *self, int, const char *, const char *table, sqlite3_int64)
    {
        auto *s = static_cast<Sqlite *>(self);
        if (!s->loading && table)
            s->changed.insert(QString::fromUtf8(table).toLower());
    }

    static int authorize(void *self, int action, const char *a1, const char *, const char *schema, const char *)
    {
        auto *s = static_cast<Sqlite *>(self);
        if (s->loading)
            return SQLITE_OK;
        if (schema && qstrcmp(schema, kLoaded) == 0)
            return SQLITE_DENY;
        switch (action) {
        case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TEMP_INDEX: case SQLITE_CREATE_TEMP_TABLE:
        case SQLITE_CREATE_TEMP_TRIGGER: case SQLITE_CREATE_TEMP_VIEW: case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW:
        case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE: case SQLITE_DROP_TEMP_INDEX: case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_DROP_TEMP_TRIGGER: case SQLITE_DROP_TEMP_VIEW: case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW:
        case SQLITE_ALTER_TABLE: case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE:
            s->structure = true;
            return SQLITE_DENY;
        case SQLITE_ATTACH: case SQLITE_DETACH: case SQLITE_PRAGMA:
            return SQLITE_DENY; // no other files and no settings from the statement text
        case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE:
            if (a1 && qstrncmp(a1, "sqlite_", 7) != 0)
                s->written.insert(QString::fromUtf8(a1).toLower());
            return SQLITE_OK;
        default:
            return SQLITE_OK;
        }
    }

    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }

    void exec(const char *sql)
    {
        char *msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            const QString text = QString::fromUtf8(msg ? msg : "");
            sqlite3_free(msg);
            throw Exception(kCannot + text);
        }
    }

    // The file of a table name; empty when there is none.
    QString findFile(const QString &name) const
    {
        QString n = name;
        if (n.startsWith(QLatin1String("main.")))
            n = n.mid(5);
        const QFileInfo asGiven(n);
        QStringList candidates;
        const QString base = asGiven.isAbsolute() ? n : folder + n;
        candidates << base;
        if (asGiven.suffix().isEmpty())
            candidates << base + QStringLiteral(".dbf") << base + QStringLiteral(".db");
        for (const QString &c : candidates) {
            const QFileInfo fi(c);
            if (fi.isFile())
                return fi.filePath();
            // the same name in another case
            const QDir dir(fi.path());
            for (const QString &e : dir.entryList(QDir::Files))
                if (e.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
                    return dir.filePath(e);
        }
        return QString();
    }

    void load(const QString &sqlName, const QString &path)
    {
        LoadedTable t;
        t.Path = path;
        MemDataSet rows;
        std::vector<quint32> recNos;
        const QString ext = QFileInfo(path).suffix().toUpper();
        if (ext == QLatin1String("DB")) {
            t.Paradox = true;
            ParadoxTable::Info info;
            ParadoxTable::ReadFile(path, rows, &info);
            t.Keys = info.KeyFields;
            t.CodePage = info.CodePage;
            for (int i = 0; i < rows.RecordCount(); ++i)
                recNos.push_back(quint32(i + 1));
        } else if (ext == QLatin1String("TXT")) {
            throw Exception(QStringLiteral("Текстовые таблицы с файлом описания недоступны в этой системе"));
        } else {
            DbfTable::ReadFileWithMemo(path, rows, &recNos, &t.Bytes);
            t.Header = DbfTable::ParseHeader(t.Bytes.constData(), t.Bytes.size(), true);
        }
        t.Defs = rows.GetFieldDefs();
        QStringList cols, marks, names;
        for (const FieldDef &d : t.Defs) {
            cols << Quoted(d.Name) + QLatin1Char(' ') + DeclOf(d);
            marks << QStringLiteral("?");
            names << Quoted(d.Name);
        }
        const QString quoted = Quoted(sqlName);
        loading = true;
        try {
            exec(QStringLiteral("create table %1 (%2)").arg(quoted, cols.join(QLatin1Char(','))).toUtf8().constData());
            exec("begin");
            Stmt st;
            const QByteArray insId = QStringLiteral("insert into %1 (rowid, %3) values (?, %2)")
                                         .arg(quoted, marks.join(QLatin1Char(',')), names.join(QLatin1Char(',')))
                                         .toUtf8();
            if (sqlite3_prepare_v2(db, insId.constData(), -1, &st.p, nullptr) != SQLITE_OK)
                throw Exception(kCannot + error());
            int r = 0;
            for (rows.First(); !rows.Eof(); rows.Next(), ++r) {
                sqlite3_reset(st);
                sqlite3_bind_int64(st, 1, recNos[size_t(r)]);
                const PackedRow *stored = rows.CurrentStoredRow();
                for (int i = 0; i < t.Defs.Count(); ++i)
                    BindField(st, i + 2, t.Defs[i], stored ? stored->at(i) : rows.Fields(i)->Value());
                if (sqlite3_step(st) != SQLITE_DONE)
                    throw Exception(kCannot + error());
                if (copyLoaded && t.Paradox) {
                    std::vector<Variant> values;
                    for (int i = 0; i < t.Defs.Count(); ++i)
                        values.push_back(rows.Fields(i)->Value());
                    t.Values.push_back(std::move(values));
                }
            }
            st.reset();
            if (copyLoaded) {
                const QString copy = QLatin1String(kLoaded) + QLatin1Char('.') + quoted;
                exec(QStringLiteral("create table %1 (%2)").arg(copy, cols.join(QLatin1Char(','))).toUtf8().constData());
                exec(QStringLiteral("insert into %1 (rowid, %2) select rowid, %2 from main.%3")
                         .arg(copy, names.join(QLatin1Char(',')), quoted)
                         .toUtf8()
                         .constData());
            }
            exec("commit");
        } catch (...) {
            loading = false;
            throw;
        }
        loading = false;
        TBDEDataSet::Trace(QStringLiteral("Таблица загружена: %1, строк: %2").arg(path).arg(recNos.size()));
        tables[sqlName.toLower()] = t;
    }

    // Prepares the statement, loading every table it names.
    sqlite3_stmt *prepare(const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        for (int guard = 0; guard < 64; ++guard) {
            sqlite3_stmt *st = nullptr;
            structure = false;
            if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK) {
                if (!st)
                    throw Exception(kCannot + QStringLiteral("пустой запрос"));
                return st;
            }
            if (structure)
                throw Exception(kStructure);
            const QString msg = error();
            static const QRegularExpression missing(QStringLiteral("^no such table: (.+)$"));
            const auto m = missing.match(msg);
            if (!m.hasMatch())
                throw Exception(kCannot + msg);
            QString name = m.captured(1);
            if (name.startsWith(QLatin1String("main.")))
                name = name.mid(5);
            const QString file = findFile(name);
            if (file.isEmpty() || tables.count(name.toLower()))
                throw Exception(kNoTable + name);
            load(name, file);
        }
        throw Exception(kCannot + QStringLiteral("слишком много таблиц"));
    }

    void bindParams(sqlite3_stmt *st, const std::vector<Variant> &params)
    {
        const int n = std::min<int>(sqlite3_bind_parameter_count(st), int(params.size()));
        for (int i = 0; i < n; ++i)
            Bind(st, i + 1, params[size_t(i)]);
    }

    // A short advisory lock of a table file while it is replaced: the descriptor holding it.
    static int lockTableFile(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        bool locked = false;
        for (int i = 0; fd >= 0 && i < 100 && !locked; ++i) {
            locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (!locked)
                QThread::msleep(50);
        }
        if (!locked) {
            if (fd >= 0)
                ::close(fd);
            throw Exception(QStringLiteral("Таблица заблокирована другим пользователем: ") + path);
        }
        return fd;
    }

    // Prepares a statement of the session's own (it may read the loaded copies).
    void prepareOwn(Stmt &st, const QString &sql)
    {
        loading = true;
        const int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st.p, nullptr);
        loading = false;
        if (rc != SQLITE_OK)
            throw Exception(kCannot + error());
    }

    // A value of a row of SQLite as the table's column takes it.
    static Variant columnValue(sqlite3_stmt *st, int i, const FieldDef &d)
    {
        Variant v = ReadValue(st, i, d.DataType, d.Precision);
        if ((d.DataType == ftInteger || d.DataType == ftSmallint) && sqlite3_column_type(st, i) == SQLITE_INTEGER) {
            const qint64 x = sqlite3_column_int64(st, i);
            if (x < INT32_MIN || x > INT32_MAX)
                v = Variant(x);
        }
        return v;
    }

    // Writes what a statement changed in a DBF table into the file as dBase does, in place: a
    // deleted row's record is marked deleted, a changed row's record gets only the values that
    // changed, an inserted row is appended. Records marked deleted before, the numbering, every
    // other byte of the records and of the header (but the record count and the date of the
    // last change) stay as they were. The writes go to a copy of the table (and of its memo
    // file) that then replaces it, so a value that is refused leaves the table as it was.
    void writeBackDbf(const LoadedTable &t, const QString &sqlName)
    {
        const QString quoted = Quoted(sqlName);
        const int n = t.Defs.Count();
        QStringList differs;
        for (const FieldDef &d : t.Defs)
            differs << QStringLiteral("m.%1 is not o.%1").arg(Quoted(d.Name));
        const QString changedRows = QStringLiteral("select m.*, %1, coalesce(o.rowid, 0) from main.%2 m left join %3.%2 o "
                                                   "on o.rowid = m.rowid order by m.rowid")
                                        .arg(differs.join(QLatin1Char(',')), quoted, QLatin1String(kLoaded));
        const QString deletedRows = QStringLiteral("select o.rowid from %2.%1 o where not exists "
                                                   "(select 1 from main.%1 m where m.rowid = o.rowid) order by o.rowid")
                                        .arg(quoted, QLatin1String(kLoaded));
        std::vector<std::pair<quint32, std::vector<std::pair<int, Variant>>>> updates;
        std::vector<std::vector<Variant>> appends;
        std::vector<quint32> deletes;
        {
            Stmt st;
            prepareOwn(st, changedRows);
            int step;
            while ((step = sqlite3_step(st)) == SQLITE_ROW) {
                const quint32 recNo = quint32(sqlite3_column_int64(st, 2 * n));
                if (!recNo) {
                    std::vector<Variant> values;
                    for (int i = 0; i < n; ++i)
                        values.push_back(columnValue(st, i, t.Defs[i]));
                    appends.push_back(std::move(values));
                    continue;
                }
                std::vector<std::pair<int, Variant>> changed;
                for (int i = 0; i < n; ++i)
                    if (sqlite3_column_int(st, n + i) != 0)
                        changed.emplace_back(i, columnValue(st, i, t.Defs[i]));
                if (!changed.empty())
                    updates.emplace_back(recNo, std::move(changed));
            }
            if (step != SQLITE_DONE)
                throw Exception(kCannot + error());
        }
        {
            Stmt st;
            prepareOwn(st, deletedRows);
            int step;
            while ((step = sqlite3_step(st)) == SQLITE_ROW)
                deletes.push_back(quint32(sqlite3_column_int64(st, 0)));
            if (step != SQLITE_DONE)
                throw Exception(kCannot + error());
        }
        if (updates.empty() && appends.empty() && deletes.empty())
            return;

        const int fd = lockTableFile(t.Path);
        const QFileInfo fi(t.Path);
        const QString stem = fi.path() + QStringLiteral("/.") + fi.completeBaseName() + QStringLiteral(".localsql")
                             + QString::number(QCoreApplication::applicationPid());
        const QString copy = stem + QLatin1Char('.') + fi.suffix();
        const QString memo = t.Header.HasMemo() ? DbfTable::MemoFileName(t.Path, t.Header.FoxPro) : QString();
        const QString memoCopy = memo.isEmpty() ? QString() : stem + QLatin1Char('.') + QFileInfo(memo).suffix();
        try {
            QFile::remove(copy);
            if (!memoCopy.isEmpty())
                QFile::remove(memoCopy);
            if (!QFile::copy(t.Path, copy) || (!memo.isEmpty() && !QFile::copy(memo, memoCopy)))
                throw Exception(QStringLiteral("Не удалось записать файл ") + copy);
            {
                DbfWriter w(copy);
                for (const auto &[recNo, changed] : updates)
                    w.UpdateFields(recNo, changed);
                for (quint32 recNo : deletes)
                    w.SetDeleted(recNo, true);
                for (const std::vector<Variant> &values : appends)
                    w.Append(values);
                w.Flush();
            }
            QFile::setPermissions(copy, QFile::permissions(t.Path));
            if (!memo.isEmpty() && ::rename(QFile::encodeName(memoCopy).constData(), QFile::encodeName(memo).constData()) != 0)
                throw Exception(QStringLiteral("Не удалось записать файл ") + memo);
            // A table with memo columns but no memo file of the name its header gives: the
            // writer made an empty one for the working copy. What it wrote there becomes the
            // table's memo; a memo nothing was written to goes.
            if (memo.isEmpty() && t.Header.HasMemo())
                for (const QString &ext : {QStringLiteral("fpt"), QStringLiteral("FPT"), QStringLiteral("dbt"), QStringLiteral("DBT")}) {
                    const QString made = stem + QLatin1Char('.') + ext;
                    if (!QFileInfo::exists(made))
                        continue;
                    const QString own = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('.') + ext;
                    if (QFileInfo(made).size() <= 512 || QFileInfo::exists(own)) {
                        QFile::remove(made);
                    } else {
                        QFile::setPermissions(made, QFile::permissions(t.Path));
                        if (::rename(QFile::encodeName(made).constData(), QFile::encodeName(own).constData()) != 0)
                            throw Exception(QStringLiteral("Не удалось записать файл ") + own);
                    }
                }
            if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(t.Path).constData()) != 0)
                throw Exception(QStringLiteral("Не удалось записать файл ") + t.Path);
        } catch (...) {
            QFile::remove(copy);
            if (!memoCopy.isEmpty())
                QFile::remove(memoCopy);
            for (const QString &ext : {QStringLiteral("fpt"), QStringLiteral("FPT"), QStringLiteral("dbt"), QStringLiteral("DBT")})
                QFile::remove(stem + QLatin1Char('.') + ext);
            ::close(fd);
            throw;
        }
        ::close(fd);
        TBDEDataSet::Trace(QStringLiteral("Таблица записана: ") + t.Path);
    }

    // Writes a table SQLite changed back to its file: a DBF table in place (writeBackDbf), a
    // Paradox table whole from SQLite's rows.
    void writeBack(const LoadedTable &t, const QString &sqlName)
    {
        if (!t.Paradox) {
            writeBackDbf(t, sqlName);
            return;
        }
        // A Paradox table is written whole, but for a statement that only changed values; a
        // value the statement left as it was is written as it was read (SQLite keeps no NaN, say).
        MemDataSet rows;
        rows.GetFieldDefs() = t.Defs;
        rows.CreateDataSet();
        Stmt st;
        const int n = t.Defs.Count();
        QStringList same;
        for (const FieldDef &d : t.Defs)
            same << QStringLiteral("m.%1 is o.%1").arg(Quoted(d.Name));
        const QString select = QStringLiteral("select m.*, %1, coalesce(o.rowid, 0) from main.%2 m left join %3.%2 o "
                                              "on o.rowid = m.rowid order by m.rowid")
                                   .arg(same.join(QLatin1Char(',')), Quoted(sqlName), QLatin1String(kLoaded));
        prepareOwn(st, select);
        std::vector<std::vector<Variant>> data;
        // Where the statement only changed values of rows it kept (no row added or deleted, no
        // key field changed), those records are written in place and nothing else of the file.
        std::vector<ParadoxTable::RecordChange> changes;
        bool inPlace = true;
        int step;
        while ((step = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 recNo = sqlite3_column_int64(st, 2 * n);
            const std::vector<Variant> *loaded = recNo > 0 && recNo <= qint64(t.Values.size()) ? &t.Values[size_t(recNo - 1)] : nullptr;
            std::vector<Variant> values;
            ParadoxTable::RecordChange change;
            change.Row = int(recNo - 1);
            for (int i = 0; i < n; ++i) {
                const bool same = loaded && sqlite3_column_int(st, n + i) != 0;
                values.push_back(same ? (*loaded)[size_t(i)] : columnValue(st, i, t.Defs[i]));
                if (!same) {
                    change.Values.emplace_back(i, values.back());
                    inPlace = inPlace && i >= t.Keys;
                }
            }
            inPlace = inPlace && loaded;
            if (!change.Values.empty())
                changes.push_back(std::move(change));
            data.push_back(std::move(values));
        }
        if (step != SQLITE_DONE) // a table read in part would lose its other rows
            throw Exception(kCannot + error());
        st.reset();
        inPlace = inPlace && data.size() == t.Values.size();
        rows.AssignData(t.Defs, std::move(data));
        const int fd = lockTableFile(t.Path);
        try {
            if (inPlace && (changes.empty() || ParadoxTable::UpdateRecords(t.Path, changes))) {
                ::close(fd);
                TBDEDataSet::Trace(QStringLiteral("Таблица записана: ") + t.Path);
                return;
            }
            ParadoxTable::WriteOptions o;
            o.CodePage = t.CodePage;
            o.KeyFields = t.Keys;
            TTable::WriteFileReplacingParadox(t.Path, rows, o);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        TBDEDataSet::Trace(QStringLiteral("Таблица записана: ") + t.Path);
    }
};

// Names written name.dbf or name.db without quotes become one quoted name.
QString QuoteFileNames(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral("(\"[^\"]*\"|'[^']*')|\\b([A-Za-z_][A-Za-z0-9_]*\\.(?:dbf|db))\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out;
    int last = 0;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(2).isEmpty())
            continue;
        out += sql.mid(last, m.capturedStart(2) - last) + QLatin1Char('"') + m.captured(2) + QLatin1Char('"');
        last = m.capturedEnd(2);
    }
    return out + sql.mid(last);
}

void CheckStructure(const QString &sql)
{
    static const QRegularExpression ddl(QStringLiteral("^\\s*(create|alter|drop)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (ddl.match(sql).hasMatch())
        throw Exception(kStructure);
}

// The text without quoted parts and comments (for looking at its words).
QString Bare(const QString &sql)
{
    static const QRegularExpression parts(QStringLiteral("\"[^\"]*\"|'[^']*'|--[^\\n]*|/\\*.*?\\*/"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString s = sql;
    return s.replace(parts, QStringLiteral(" x "));
}

} // namespace

namespace LocalSQL {

int CountParams(const QString &sql)
{
    static const QRegularExpression ph(QStringLiteral("\\?|(?<![:\\w]):[A-Za-z_]\\w*"));
    return int(Bare(sql).count(ph));
}

bool IsSimpleSelect(const QString &sql)
{
    const QString s = Bare(sql).simplified();
    static const QRegularExpression start(QStringLiteral("^select\\s"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression banned(QStringLiteral("\\b(distinct|join|group|union|intersect|except|having)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression selects(QStringLiteral("\\bselect\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression from(QStringLiteral("\\bfrom\\b(.*?)(\\bwhere\\b|\\border\\b|\\blimit\\b|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!start.match(s).hasMatch() || banned.match(s).hasMatch() || s.count(selects) != 1)
        return false;
    const auto m = from.match(s);
    return m.hasMatch() && !m.captured(1).contains(QLatin1Char(',')) && !m.captured(1).trimmed().isEmpty();
}

void Select(const QString &folder, const QString &sqlText, const std::vector<Variant> &params, MemDataSet &dest,
            LiveSource *live)
{
    CheckStructure(sqlText);
    Sqlite s(folder);
    QString sql = QuoteFileNames(sqlText);
    const bool wantLive = live && IsSimpleSelect(sqlText);
    if (wantLive) {
        static const QRegularExpression head(QStringLiteral("^\\s*select\\s"), QRegularExpression::CaseInsensitiveOption);
        const auto m = head.match(sql);
        sql = sql.left(m.capturedEnd()) + QStringLiteral("rowid as \"__RECNO__\", ") + sql.mid(m.capturedEnd());
    }
    Stmt st(s.prepare(sql));
    s.bindParams(st, params);
    const int first = wantLive ? 1 : 0;
    const int columns = sqlite3_column_count(st);
    struct Col
    {
        QString name;
        ::DataType type = ftUnknown;
        int size = 0;
        int decimals = 0;
    };
    std::vector<Col> cols;
    QSet<QString> names;
    for (int c = first; c < columns; ++c) {
        Col col;
        col.name = QString::fromUtf8(sqlite3_column_name(st, c));
        QString unique = col.name;
        for (int k = 1; names.contains(unique.toUpper()); ++k)
            unique = col.name + QLatin1Char('_') + QString::number(k);
        col.name = unique;
        names.insert(unique.toUpper());
        const char *table = sqlite3_column_table_name(st, c);
        const char *origin = sqlite3_column_origin_name(st, c);
        if (table && origin) {
            const auto it = s.tables.find(QString::fromUtf8(table).toLower());
            if (it != s.tables.end())
                if (const FieldDef *d = it->second.Defs.Find(QString::fromUtf8(origin))) {
                    col.type = d->DataType;
                    col.size = d->Size;
                    col.decimals = d->Precision;
                }
        }
        cols.push_back(col);
    }
    // Rows as SQLite gives them; expression columns take their type from their values.
    struct Cell
    {
        int kind;
        qint64 i;
        double d;
        QByteArray t;
    };
    std::vector<std::vector<Cell>> raw;
    std::vector<quint32> recNos;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<Cell> row;
        if (wantLive)
            recNos.push_back(quint32(sqlite3_column_int64(st, 0)));
        for (int c = first; c < columns; ++c) {
            Cell cell{sqlite3_column_type(st, c), 0, 0, {}};
            if (cell.kind == SQLITE_INTEGER)
                cell.i = sqlite3_column_int64(st, c);
            else if (cell.kind == SQLITE_FLOAT)
                cell.d = sqlite3_column_double(st, c);
            else if (cell.kind != SQLITE_NULL)
                cell.t = QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
            row.push_back(std::move(cell));
        }
        raw.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw Exception(kCannot + s.error());
    st.reset();
    for (size_t c = 0; c < cols.size(); ++c) {
        Col &col = cols[c];
        if (col.type != ftUnknown)
            continue;
        bool anyFloat = false, anyText = false;
        qint64 lo = 0, hi = 0;
        int width = 1;
        for (const auto &row : raw) {
            const Cell &cell = row[c];
            if (cell.kind == SQLITE_FLOAT)
                anyFloat = true;
            else if (cell.kind == SQLITE_TEXT || cell.kind == SQLITE_BLOB) {
                anyText = true;
                width = std::max(width, int(QString::fromUtf8(cell.t).size()));
            } else if (cell.kind == SQLITE_INTEGER) {
                lo = std::min(lo, cell.i);
                hi = std::max(hi, cell.i);
            }
        }
        col.type = anyText ? ftString : anyFloat ? ftFloat : (lo < INT32_MIN || hi > INT32_MAX) ? ftLargeint : ftInteger;
        col.size = anyText ? width : 0;
    }
    FieldDefs defs;
    for (const Col &col : cols) {
        FieldDef &d = defs.Add(col.name, col.type, col.type == ftString ? std::max(1, col.size) : 0);
        d.Precision = col.decimals;
    }
    std::vector<std::vector<Variant>> rows;
    rows.reserve(raw.size());
    for (const auto &row : raw) {
        std::vector<Variant> values;
        for (size_t c = 0; c < cols.size(); ++c) {
            const Cell &cell = row[c];
            const Col &col = cols[c];
            Variant v = Variant::null();
            if (cell.kind != SQLITE_NULL) {
                switch (col.type) {
                case ftString: case ftMemo: case ftWideString: case ftWideMemo:
                    v = Variant(cell.kind == SQLITE_INTEGER ? QString::number(cell.i)
                                : cell.kind == SQLITE_FLOAT ? QString::number(cell.d, 'g', 15)
                                                            : QString::fromUtf8(cell.t));
                    break;
                case ftSmallint: case ftInteger: case ftAutoInc:
                    v = Variant(int(cell.kind == SQLITE_FLOAT ? std::llround(cell.d) : cell.kind == SQLITE_INTEGER ? cell.i : cell.t.toLongLong()));
                    break;
                case ftLargeint:
                    v = Variant(qint64(cell.kind == SQLITE_FLOAT ? std::llround(cell.d) : cell.kind == SQLITE_INTEGER ? cell.i : cell.t.toLongLong()));
                    break;
                case ftBoolean: v = Variant((cell.kind == SQLITE_INTEGER ? cell.i : qint64(cell.d)) != 0); break;
                case ftCurrency: v = Variant(Currency::fromDouble(cell.kind == SQLITE_INTEGER ? double(cell.i) : cell.d)); break;
                case ftDate: case ftDateTime: case ftTime: {
                    DateTime d = 0;
                    if (cell.kind == SQLITE_TEXT && ParseDateText(QString::fromUtf8(cell.t), d))
                        v = Variant::fromDateTime(d);
                    else if (cell.kind == SQLITE_INTEGER || cell.kind == SQLITE_FLOAT)
                        v = Variant::fromDateTime(cell.kind == SQLITE_INTEGER ? double(cell.i) : cell.d);
                    break;
                }
                default: {
                    const double d = cell.kind == SQLITE_INTEGER ? double(cell.i) : cell.kind == SQLITE_FLOAT ? cell.d : cell.t.toDouble();
                    v = Variant(col.decimals > 0 ? zvRoundTo(d, -col.decimals, rpUp) : d);
                }
                }
            }
            values.push_back(v);
        }
        rows.push_back(std::move(values));
    }
    dest.Close();
    dest.ClearFields();
    dest.AssignData(defs, std::move(rows));
    dest.First();
    if (wantLive) {
        live->RecNos = std::move(recNos);
        live->Path = s.tables.size() == 1 ? s.tables.begin()->second.Path : QString();
    }
}

int Exec(const QString &folder, const QString &sqlText, const std::vector<Variant> &params)
{
    CheckStructure(sqlText);
    Sqlite s(folder);
    s.copyLoaded = true;
    Stmt st(s.prepare(QuoteFileNames(sqlText)));
    s.bindParams(st, params);
    s.written.clear();
    // the authorizer told at prepare time which tables the statement writes
    st.reset(s.prepare(QuoteFileNames(sqlText)));
    s.bindParams(st, params);
    s.changed.clear();
    s.exec("begin");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw Exception(kCannot + s.error());
    st.reset();
    const int changed = sqlite3_changes(s.db);
    s.exec("commit");
    // a table the statement names but in which no row changed keeps its file as it is
    for (const QString &name : s.written) {
        const auto it = s.tables.find(name);
        if (it != s.tables.end() && s.changed.contains(name))
            s.writeBack(it->second, name);
    }
    return changed;
}

} // namespace LocalSQL
