/*
 * Works on desktop tables as files: sessions and aliases, local SQL, copies, indexes, format
 * levels and locks. Queries pass through QueryFolder, which opens the session and turns a database
 * name into a folder for LocalSQL. Copies into .DB and .DBF tables pass through WriteRows, which
 * writes a complete new file instead of changing rows in place. CheckUniqueSessionName prepares a
 * private folder for temporary tables, the default session's startup records it, and
 * FinalizeBDEUnit clears that state. Shared state sits in static locals behind accessor functions,
 * without locking.
 */
#include "zvBDE.h"

#include "DbfTable.h"
#include "DbfWriter.h"
#include "DesktopTable.h"
#include "Exceptions.h"
#include "LocalSQL.h"
#include "MemDataSet.h"
#include "ParadoxTable.h"
#include "StringList.h"
#include "TickStamp.h"
#include "zvConfirmUnit.h"
#include "zvDB.h"
#include "zvFiles.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

namespace {

const QString kLockHeader = QStringLiteral("Не могу заблокировать таблицу ");
const QString kUnlockHeader = QStringLiteral("Ошибка при разблокировке таблицы");
const QString kNotOpen = QStringLiteral("Таблица не открыта.");
const QString kCannotSave = QStringLiteral("Не могу сохранить данные");
const QString kUnknownFormat = QStringLiteral("Не знаю способов сохранить в таблице указанного формата");
const QString kNoOle = QStringLiteral("OLE-автоматизация недоступна в этой системе: Word.Basic");
const QString kLevel7 = QStringLiteral("Уровень 7 таблиц dBase не поддерживается в этой системе");
const QString kParadoxLevel = QStringLiteral("Смена уровня таблиц Paradox не поддерживается в этой системе");
const QString kParadoxKey = QStringLiteral("Первичный индекс таблицы Paradox может включать только первые поля таблицы");
const QString kDbasePrimary = QStringLiteral("Первичный индекс для таблиц dBase не поддерживается");
const QString kReindex = QStringLiteral("Перестроение индексных файлов .CDX не поддерживается в этой системе");

// Module state: the default database name (nothing sets it: table names are paths), the
// default session's private folder recorded at its start, and whether the helper was made.
QString &DefaultDatabaseName()
{
    static QString name;
    return name;
}
QString &CurrentPrivateDir()
{
    static QString dir;
    return dir;
}
bool &HelperMade()
{
    static bool made = false;
    return made;
}

// The pause and the clock of BDELockTable are replaceable functions, so its waiting loop can be
// run without real time passing.
std::function<void(int)> &SleepFn()
{
    static std::function<void(int)> f = [](int ms) { QThread::msleep(ulong(ms)); };
    return f;
}
std::function<qint64()> &ElapsedFn()
{
    // Counts milliseconds from its own first call. Only differences between two readings mean
    // anything.
    static std::function<qint64()> f = [] {
        static QElapsedTimer t;
        if (!t.isValid())
            t.start();
        return t.elapsed();
    };
    return f;
}

bool SamePath(const QString &a, const QString &b)
{
    // cleanPath drops trailing separators and "." parts, so "/tmp/Work/" and "/TMP/work" count as
    // the same folder.
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// THelperSession: the startup records (and creates) the default session's private folder; the
// notification deletes a going session's private folder when it is one of ours.
void SessionStartupFunc(TSession &)
{
    // The session passed in is ignored: whichever session starts, it is the default session's
    // folder that is created and recorded.
    const QString dir = TSession::Default().PrivateDir;
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    CurrentPrivateDir() = IncludeTrailingPathDelimiter(dir);
}

void SessionGoes(TSession &s)
{
    // The deletion is recursive, so it is limited to an existing folder whose path contains
    // "DBLOCK/" in any letter case. "/tmp/dblock/ab" qualifies, while a private folder given by a
    // caller elsewhere stays on disk.
    const QString dir = s.PrivateDir;
    if (!dir.isEmpty() && QFileInfo(dir).isDir() && IncludeTrailingPathDelimiter(dir).toUpper().contains(QLatin1String("DBLOCK/")))
        QDir(dir).removeRecursively();
}

struct Finalizer
{
    ~Finalizer() { FinalizeBDEUnit(); }
};
// Constructed by the first call, which CheckUniqueSessionName makes. Its destructor then runs
// FinalizeBDEUnit at normal program exit.
Finalizer &TheFinalizer()
{
    static Finalizer f;
    return f;
}

std::unique_ptr<TTable> MakeTable(const QString &name, const QString &database, const QString &session)
{
    auto t = std::make_unique<TTable>();
    t->TableName = name;
    t->DatabaseName = database;
    t->SessionName = session;
    return t;
}

// The query routines' database: the one given, else the default database name.
QString QueryFolder(const QString &databaseName, const QString &sessionName)
{
    // An unknown session name is an error here, not a reason to fall back to the default session.
    TSession *s = TSession::Find(sessionName);
    if (!s)
        throw EDatabaseError(QStringLiteral("Сессия не найдена: ") + sessionName);
    s->Open();
    return s->DatabaseFolder(databaseName.isEmpty() ? DefaultDatabaseName() : databaseName);
}

void RunSelect(MemDataSet &out, const QString &sql, const std::vector<Variant> &params, const QString &db,
               const QString &session)
{
    // Line breaks and repeated spaces are folded for the trace only; the statement itself is run
    // as given.
    TBDEDataSet::Trace(QStringLiteral("Запрос: ") + sql.simplified());
    LocalSQL::Select(QueryFolder(db, session), sql, params, out);
}

QString ExtFor(TTableType type)
{
    // Types not listed get the Paradox extension, so a table whose type was never set becomes a
    // .DB file.
    switch (type) {
    case ttDBase: case ttFoxPro: return QStringLiteral(".DBF");
    case ttASCII: return QStringLiteral(".TXT");
    default: return QStringLiteral(".DB");
    }
}

void SetWaitText(TMyWait *w, const QString &text)
{
    if (w)
        w->SetText(text);
}

// The definitions of a copy: the id field first when asked, then each source data field not yet
// named (auto-increment and large integers as integers, wide strings as strings).
FieldDefs CopyDefs(DataSet &source, const QString &idField, bool paradox)
{
    // The id field goes in first, and the name test in the loop then skips a source field of the
    // same name. With id field "ID" and source fields ID, NAME the result is a new ID and NAME, so
    // the source's own ID values are not copied.
    FieldDefs defs;
    if (!idField.isEmpty())
        defs.Add(idField, paradox ? ftAutoInc : ftInteger);
    for (Field *f : source.FieldList()) {
        // Calculated and lookup fields are left out, as only fields of kind fkData hold stored
        // data.
        if (f->Kind() != fkData || defs.IndexOf(f->FieldName()) >= 0)
            continue;
        ::DataType t = f->DataType();
        // A source counter becomes a plain integer, so its existing values can be written as they
        // are.
        if (t == ftAutoInc || t == ftLargeint)
            t = ftInteger;
        else if (t == ftWideString)
            t = ftString;
        else if (t == ftWideMemo)
            t = ftMemo;
        // A dBase text column holds 254 characters: a longer text field becomes a memo, which
        // keeps its values whole.
        if (!paradox && t == ftString && f->Size() > 254)
            t = ftMemo;
        // Types that have no length get size 0, whatever the source field reports.
        FieldDef &d = defs.Add(f->FieldName(), t, DataTypeHasSize(t) ? f->Size() : 0);
        d.Precision = f->Precision;
    }
    return defs;
}

// Writes the rows of source into the table file (created anew, whole, through a temporary file).
void WriteRows(TTable &table, DataSet &source, bool p0asNULL, const QString &idField, const std::function<void(int)> &progress)
{
    const QString path = table.FilePath();
    const TTableType type = table.EffectiveType();
    const bool paradox = type == ttParadox;
    const FieldDefs defs = CopyDefs(source, idField, paradox);
    // Source fields in the order of defs. A null entry stands for the id column, whose value is
    // the row number; that column is at index 0 because CopyDefs adds it first.
    std::vector<Field *> from;
    for (const FieldDef &d : defs)
        from.push_back(!idField.isEmpty() && d.Name.compare(idField, Qt::CaseInsensitive) == 0 ? nullptr : source.FindField(d.Name));
    int row = 0;
    // Gives the value of column i for the current source record. The row counter must be raised
    // before column 0 is asked, which makes the ids run 1, 2, 3. With p0asNULL set, a value that
    // IsFieldEmptyValue reports as empty is written as null.
    auto valueOf = [&](size_t i) -> Variant {
        if (!from[i])
            return !idField.isEmpty() && i == 0 ? Variant(row) : Variant::null();
        const Field *f = from[i];
        if (f->IsNull() || (p0asNULL && IsFieldEmptyValue(f)))
            return Variant::null();
        // Date and time fields go through AsDateTime, so the variant carries a date-time and not
        // whatever form Value() has.
        if (f->IsDateTimeField())
            return Variant::fromDateTime(f->AsDateTime());
        return f->Value();
    };
    if (paradox) {
        MemDataSet rows;
        // The Paradox writer takes a finished dataset, so all rows are held in memory before the
        // file is written.
        std::vector<std::vector<Variant>> data;
        for (source.First(); !source.Eof(); source.Next()) {
            ++row;
            std::vector<Variant> values;
            for (size_t i = 0; i < from.size(); ++i)
                values.push_back(valueOf(i));
            data.push_back(std::move(values));
            if (progress)
                progress(row);
        }
        rows.AssignData(defs, std::move(data));
        ParadoxTable::WriteOptions o;
        // The id is the first field, so one key field makes it the primary key. Without an id
        // field the copy has no key.
        o.KeyFields = idField.isEmpty() ? 0 : 1;
        TTable::WriteFileReplacingParadox(path, rows, o);
        return;
    }
    if (type == ttASCII)
        throw EDatabaseError(QStringLiteral("Текстовые таблицы с файлом описания недоступны в этой системе"));
    const int level = type == ttFoxPro ? 25 : 4;
    std::vector<DbfFieldSpec> specs;
    for (const FieldDef &d : defs)
        specs.push_back(DbfWriter::SpecFor(d.Name, d.DataType, d.Size, d.Precision, level));
    source.First();
    DbfWriter::WriteTable(path, source, specs, {level, table.LanguageDriver}, [&](size_t i) {
        if (i == 0)
            ++row; // the id counts rows: it is asked first of every row
        return valueOf(i);
    }, progress);
}

// CopyDataSetToTable: the destination table named by the caller, the source dataset.
void CopyDataSetToTable(TTable &table, DataSet &source, bool p0asNULL, bool UseProgress, const QString &IDFieldName)
{
    // Controls are disabled only if the caller has not done so already, and only then enabled
    // again below. This leaves the caller's own disabling in force.
    const bool disabled = !source.ControlsDisabled();
    if (disabled)
        source.DisableControls();
    std::unique_ptr<TMyWait> wait;
    if (UseProgress) {
        wait = std::make_unique<TMyWait>(QStringLiteral("Идет сохранение таблицы..."));
        wait->SetProgressBounds(0, 100);
        wait->ShowProgress();
    }
    // The open state of both datasets is remembered here and restored after the copy, also when
    // the copy failed.
    const bool sourceWas = source.Active();
    const bool destWas = table.Active();
    // A failure derived from std::exception is passed to zvMessageError and not rethrown, so
    // callers such as TableCopyD get no error back.
    try {
        source.Open();
        table.Close();
        if (table.TableName.trimmed().isEmpty())
            table.TableName = GetTempTableName(table.DatabaseName, QString(), QString(), &table.Session());
        // A name without an extension gets one from TableType. From here on the extension decides
        // the format: "res" with ttFoxPro becomes "res.DBF", while "res.csv" goes to the text
        // branch whatever its type.
        if (QFileInfo(table.TableName).suffix().isEmpty())
            table.TableName += ExtFor(table.TableType);
        const QString ext = QLatin1Char('.') + QFileInfo(table.TableName).suffix().toUpper();
        const int count = source.RecordCount();
        // Turns the row number into a percentage, row 50 of 200 giving 25. The test of count
        // avoids a division by zero when the source reports no records.
        auto progress = [&](int row) {
            if (wait && count > 0)
                wait->SetProgressBarPos(row * 100 / count);
        };
        if (ext == QLatin1String(".DB") || ext == QLatin1String(".DBF")) {
            // TableType is brought into line with the extension before WriteRows reads it. A .DBF
            // name keeps an explicit dBase or FoxPro type and otherwise becomes dBase.
            if (ext == QLatin1String(".DB"))
                table.TableType = ttParadox;
            else if (table.TableType != ttDBase && table.TableType != ttFoxPro)
                table.TableType = ttDBase;
            WriteRows(table, source, p0asNULL, IDFieldName, progress);
            BDEFlush(&table);
        } else if (ext == QLatin1String(".TXT") || ext == QLatin1String(".CSV")) {
            SaveDatasetToTxt(table.FilePath(), &source, nullptr, p0asNULL);
        } else if (ext == QLatin1String(".CDS") || ext == QLatin1String(".XML")) {
            MemDataSet copy;
            std::vector<std::vector<Variant>> rows;
            // No id column here: IDFieldName applies to .DB and .DBF only. Passing false for
            // paradox also makes text fields over 254 characters memos.
            const FieldDefs defs = CopyDefs(source, QString(), false);
            for (source.First(); !source.Eof(); source.Next()) {
                std::vector<Variant> values;
                for (const FieldDef &d : defs)
                    values.push_back(source.FieldByName(d.Name)->Value());
                rows.push_back(std::move(values));
            }
            copy.AssignData(defs, std::move(rows));
            const QString path = table.FilePath();
            // The callback writes to the temporary name it is handed, so the target file is not
            // opened directly here.
            WriteFileReplacing(path, [&](const QString &temp) {
                copy.SaveToFile(temp, ext == QLatin1String(".XML") ? PacketFormat::Xml : PacketFormat::Binary);
            });
        } else if (ext == QLatin1String(".XLS")) {
            SaveDatasetToExcel(table.FilePath(), &source, nullptr, wait.get(), false, p0asNULL);
        } else if (ext == QLatin1String(".DOC")) {
            throw Exception(kNoOle);
        } else {
            zvMessageError(kUnknownFormat + QStringLiteral(": ") + ext);
        }
    } catch (const std::exception &e) {
        zvMessageError(kCannotSave + QStringLiteral("\r\r") + QStringLiteral("Сообщение") + QStringLiteral(": ")
                       + QString::fromUtf8(e.what()));
    }
    if (disabled)
        source.EnableControls();
    table.Close();
    // Restoring is best effort: errors are swallowed so that they do not hide the outcome of the
    // copy. The destination is reopened only if its file exists.
    try {
        source.SetActive(sourceWas);
        if (destWas && table.Exists())
            table.Open();
    } catch (...) {
    }
}

} // namespace

// ---------------------------------------------------------------------------- session, alias

void CheckUniqueSessionName(TSession *Session, const QString &pPrivateDir)
{
    TheFinalizer();
    TSession *s = Session ? Session : &TSession::Default();
    const bool wasActive = s->Active();
    // Only a nameless or "Default" session is renamed, for example to "SU123456" from the tick
    // count; a name chosen by the caller is kept. The session is closed before its name changes.
    if (s->SessionName.isEmpty() || s->SessionName == QLatin1String("Default")) {
        s->Close();
        s->SessionName = QStringLiteral("SU") + QString::number(GetTickCount());
    }
    // The default location contains the DBLOCK part that SessionGoes looks for, which is what
    // allows the folder to be removed later.
    const QString target = pPrivateDir.isEmpty() ? GetTempDir() + QStringLiteral("DBLOCK/") : IncludeTrailingPathDelimiter(pPrivateDir);
    const bool same = !s->PrivateDir.isEmpty() && SamePath(s->PrivateDir, pPrivateDir.isEmpty() ? target : pPrivateDir);
    if (!same) {
        // Asks for a GUID-based unique folder below the target, so that two running programs do
        // not share lock and temporary files.
        const QString dir = IncludeTrailingPathDelimiter(GetUniqueDirName(target, QString(), ntGUID));
        s->Close();
        s->PrivateDir = dir;
        s->NetFileDir = dir;
        HelperMade() = true;
        // The handlers are set before the session is opened again, because for the default session
        // it is the startup handler that creates the folder. A session that was closed gets its
        // folder at its next Open.
        s->OnStartup = SessionStartupFunc;
        s->OnDestroy = SessionGoes;
    }
    if (wasActive)
        s->Open();
}

bool IsStandardAlias(const QString &AliasName)
{
    // The default session's open state is put back after the lookup, so asking the question does
    // not open or close it for others. A blank alias counts as standard and skips the lookup.
    const bool was = TSession::Default().Active();
    const bool standard = AliasName.trimmed().isEmpty() || TSession::Default().GetAliasDriverName(AliasName) == QLatin1String("STANDARD");
    TSession::Default().SetActive(was);
    return standard;
}

QString GetAliasPath(const QString &AliasName, TSession *pSession)
{
    // The error is raised again as EDatabaseError with the function and alias added, because the
    // message alone need not say which alias was asked for.
    try {
        TSession &s = pSession ? *pSession : TSession::Default();
        return s.AliasPath(AliasName);
    } catch (Exception &e) {
        throw EDatabaseError(e.message() + QStringLiteral("\r\nФункция GetAliasPath, алиас: ") + AliasName);
    }
}

QString BDECurrentPrivateDir()
{
    // Empty until a startup has recorded a private folder; a recorded path ends with a delimiter.
    return CurrentPrivateDir();
}

void FinalizeBDEUnit()
{
    // The folder is removed only after CheckUniqueSessionName has set one up, and SessionGoes
    // still applies its own path test.
    if (HelperMade())
        SessionGoes(TSession::Default());
    DefaultDatabaseName().clear();
    CurrentPrivateDir().clear();
}

// ---------------------------------------------------------------------------- local SQL

void BDEExecSQL(const QString &SQL, const std::vector<Variant> &ParamValues, const QString &DatabaseName,
                const QString &SessionName)
{
    TBDEDataSet::Trace(QStringLiteral("Запрос: ") + SQL.simplified());
    LocalSQL::Exec(QueryFolder(DatabaseName, SessionName), SQL, ParamValues);
}

void BDEExecSQLDB(const QString &DatabaseName, const QString &SQL, const std::vector<Variant> &ParamValues)
{
    BDEExecSQL(SQL, ParamValues, DatabaseName);
}

void BDEExecSQLNoParams(const QString &DatabaseName, const QString &SQL)
{
    BDEExecSQL(SQL, {}, DatabaseName);
}

void BDEExecSQLSimple(const QString &SQL)
{
    BDEExecSQL(SQL, {}, DefaultDatabaseName());
}

Variant BDEQueryValues(const QString &SQL, const std::vector<Variant> &ParamValues, const QString &DatabaseName,
                       const QString &SessionName)
{
    MemDataSet q;
    RunSelect(q, SQL, ParamValues, DatabaseName, SessionName);
    // No rows give an array of length 0, not null. Otherwise the result is one row, the record q
    // stands on after the select, with its values in field order.
    if (q.IsEmpty())
        return Variant::array(0);
    std::vector<Variant> values;
    for (int i = 0; i < q.FieldCount(); ++i)
        values.push_back(q.Fields(i)->Value());
    return Variant::arrayOf(values);
}

Variant BDEQueryValue(const QString &SQL, const std::vector<Variant> &ParamValues, const QString &DatabaseName,
                      const QString &SessionName)
{
    MemDataSet q;
    RunSelect(q, SQL, ParamValues, DatabaseName, SessionName);
    // Null is returned both for an empty result and for a null in the field, so a caller cannot
    // tell the two apart.
    if (q.IsEmpty() || q.FieldCount() == 0)
        return Variant::null();
    return q.Fields(0)->Value();
}

// Collects the first column of all rows: (1, a), (2, b) gives [1, 2]. Further columns are ignored,
// and no rows give an empty array.
Variant BDEQueryValuesRows(const QString &SQL, const std::vector<Variant> &ParamValues, const QString &DatabaseName,
                           const QString &SessionName)
{
    MemDataSet q;
    RunSelect(q, SQL, ParamValues, DatabaseName, SessionName);
    std::vector<Variant> values;
    for (q.First(); !q.Eof(); q.Next())
        values.push_back(q.Fields(0)->Value());
    return Variant::arrayOf(values);
}

Variant BDEQueryValues2D(const QString &SQL, const std::vector<Variant> &ParamValues, const QString &DatabaseName,
                         const QString &SessionName)
{
    MemDataSet q;
    RunSelect(q, SQL, ParamValues, DatabaseName, SessionName);
    return ReadDataSetToArray(&q, true);
}

void BDEReadQuery(MemDataSet *Destination, const QString &SQL, const std::vector<Variant> &ParamValues,
                  const QString &DatabaseName, const QString &SessionName)
{
    if (!Destination)
        throw Exception(QStringLiteral("Не задан набор данных"));
    RunSelect(*Destination, SQL, ParamValues, DatabaseName, SessionName);
}

// ---------------------------------------------------------------------------- tables

bool BDETableExists(const QString &TableName, const QString &DatabaseName, const QString &SessionName)
{
    auto t = MakeTable(TableName, DatabaseName, SessionName);
    return TableFileExists(t.get());
}

bool TableFileExists(TTable *Table)
{
    if (!Table || Table->TableName.trimmed().isEmpty())
        return false;
    // An absolute name bypasses the database folder; any other is looked up inside it.
    const QString name = Table->TableName.trimmed();
    const QString folder = Table->DatabaseFolder();
    const QString path = QFileInfo(name).isAbsolute() ? name : folder + name;
    // A name that has an extension is tested exactly as given. "orders" alone is tried with the
    // table extensions in turn, in both letter cases, because the file system may tell them apart.
    if (!QFileInfo(name).suffix().isEmpty())
        return TTable::QFileExists(path);
    for (const char *e : {".DB", ".DBF", ".TXT", ".db", ".dbf", ".txt"})
        if (TTable::QFileExists(path + QLatin1String(e)))
            return true;
    return false;
}

void BDEDeletetable(const QString &ptable, const QString &pDatabaseName, const QString &pSessionName)
{
    auto t = MakeTable(UnquoteString(ptable.trimmed()), pDatabaseName, pSessionName);
    t->DeleteTable();
}

void DeleteTableIfExists(TTable *Table)
{
    if (Table && !Table->TableName.trimmed().isEmpty() && TableFileExists(Table)) {
        // Closed before deletion. A null table, a blank name or a missing file is passed over
        // silently.
        Table->Close();
        Table->DeleteTable();
    }
}

// Returns a full path when DatabaseName is empty and a bare table name otherwise, since a named
// database supplies the folder itself. Callers that pass a name must therefore keep the database
// name together with the result.
QString GetTempTableName(const QString &DatabaseName, const QString &Prefix, const QString &Ext, TSession *Session)
{
    TSession &session = Session ? *Session : TSession::Default();
    QString folder;
    if (DatabaseName.isEmpty()) {
        if (CurrentPrivateDir().isEmpty() && DefaultDatabaseName().isEmpty()) {
            // the default session gets its private folder first
            if (!HelperMade())
                CheckUniqueSessionName();
            TSession::Default().Open();
        }
        folder = !CurrentPrivateDir().isEmpty() ? CurrentPrivateDir() : IncludeTrailingPathDelimiter(GetAliasPath(DefaultDatabaseName()));
        QDir().mkpath(folder);
    }
    const QString prefix = Prefix.isEmpty() ? QStringLiteral("zv_") : Prefix;
    QString ext = Ext.trimmed();
    // Accepts the extension with or without its dot, "db" becoming ".db".
    if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    // Names in use are kept in upper case and the candidate is compared the same way, so names
    // that differ only in letter case count as taken.
    QSet<QString> existing;
    if (!folder.isEmpty()) {
        StringList list;
        GetFileList(folder, &list, prefix + QLatin1Char('*') + ext, false, false, false, false);
        for (int i = 0; i < list.Count(); ++i)
            existing.insert(list[i].toUpper());
    } else {
        for (const QString &n : session.GetTableNames(DatabaseName, prefix + QLatin1Char('*') + ext, false, true))
            existing.insert(n.toUpper());
    }
    QString name;
    // bounded(99999) gives 0 to 99998, so a name looks like "zv_4711", and it is drawn again while
    // it is taken. No file is created here: the name is only free at the time of the look and is
    // not reserved.
    do
        name = prefix + QString::number(QRandomGenerator::global()->bounded(99999));
    while (existing.contains(name.toUpper()));
    return (folder.isEmpty() ? QString() : IncludeTrailingPathDelimiter(folder)) + name + ext;
}

QString BDEBatchMoveToTMP(DataSet *DATAset, const QString &p_tableName, bool WaitPrompt)
{
    if (!DATAset)
        throw Exception(QStringLiteral("Не задан набор данных"));
    std::unique_ptr<TMyWait> wait;
    if (WaitPrompt)
        wait = std::make_unique<TMyWait>(QStringLiteral("Идет копирование") + QStringLiteral(".."));
    TTable table;
    // A table dataset lends its session to the copy, so the new table works in the session the
    // data came from. Other datasets leave the session name at its default.
    if (auto *bde = dynamic_cast<TBDEDataSet *>(DATAset))
        table.SessionName = bde->SessionName;
    table.DatabaseName = DefaultDatabaseName();
    table.TableName = p_tableName.isEmpty() ? GetTempTableName() : p_tableName;
    const bool was = DATAset->Active();
    DATAset->Open();
    // Unlike CopyDataSetToTable, nothing is caught here, so a write error reaches the caller and
    // the name is returned only after a complete write.
    WriteRows(table, *DATAset, false, QString(), {});
    DATAset->SetActive(was);
    return table.TableName;
}

QString BDEBatchMoveToTMPSQL(const QString &pDATABASEName, const QString &pSQL, const QString &p_tableName,
                             const QString &pSessionName, bool WaitPrompt)
{
    TQuery query;
    query.DatabaseName = pDATABASEName;
    query.SessionName = pSessionName;
    query.SQL = QStringList{pSQL};
    query.Open();
    return BDEBatchMoveToTMP(&query, p_tableName, WaitPrompt);
}

void TableCopyD(const QString &ResultName, DataSet *DataSet, bool p0asNULL, const QString &IDFieldName, bool UseProgress)
{
    if (!DataSet)
        throw Exception(QStringLiteral("Не задан набор данных"));
    TTable table;
    table.DatabaseName = DefaultDatabaseName();
    table.TableName = ResultName;
    CopyDataSetToTable(table, *DataSet, p0asNULL, UseProgress, IDFieldName);
}

void TableCopy(const QString &ResultName, const QString &Source, bool p0asNULL, const QString &IDFieldName, bool UseProgress)
{
    TTable source;
    source.DatabaseName = DefaultDatabaseName();
    source.TableName = Source;
    source.ReadOnly = true;
    TableCopyD(ResultName, &source, p0asNULL, IDFieldName, UseProgress);
}

int BatchMoveToTable(TTable *Table, DataSet *Source)
{
    // A closed source is not opened here but counts as nothing to copy, with result 0.
    if (!Table || !Source || !Source->Active())
        return 0;
    TMyWait wait(QStringLiteral("Идет копирование файлов"));
    // The upper bound is at least 1, so an empty source does not give the progress bar an empty
    // range.
    wait.SetProgressBounds(0, std::max(1, Source->RecordCount()));
    wait.ShowProgress();
    ControlsDisabler d1(Source);
    ControlsDisabler d2(Table);
    const bool was = Table->Active();
    Table->Close();
    if (Table->TableName.trimmed().isEmpty())
        Table->TableName = GetTempTableName();
    // The last row number reported by the writer becomes the return value, so a source without
    // rows gives 0.
    int reached = 0;
    WriteRows(*Table, *Source, false, QString(), [&](int row) {
        reached = row;
        wait.SetProgressBarPos(row);
    });
    BDEFlush(Table);
    if (was)
        Table->Open();
    return reached;
}

// ---------------------------------------------------------------------------- maintenance

void ChangeLevel(TTable *Table, int newlevel)
{
    if (!Table)
        throw Exception(QStringLiteral("Ошибка при смене Level!\rНе указана база данных для файла!"));
    const bool was = Table->Active();
    Table->Close();
    const QString path = Table->FilePath();
    if (Table->EffectiveType() == ttParadox) {
        // Level 7 is accepted for Paradox without a rewrite; any other number is an error.
        if (newlevel != 7)
            throw Exception(kParadoxLevel);
    } else {
        // Level 7 has its own message. Of the other numbers only 3, 4, 5 and 25 reach the rewrite
        // of the file.
        if (newlevel == 7)
            throw Exception(kLevel7);
        if (newlevel != 3 && newlevel != 4 && newlevel != 5 && newlevel != 25)
            throw Exception(QStringLiteral("Уровень %1 таблиц dBase не поддерживается в этой системе").arg(newlevel));
        DbfWriter::Rewrite(path, newlevel);
    }
    if (was)
        Table->Open();
}

void ChangeLevel1(const QString &ptable, int NewLevel, const QString &pDatabaseName, const QString &pSessionName)
{
    auto t = MakeTable(ptable, pDatabaseName, pSessionName);
    ChangeLevel(t.get(), NewLevel);
}

void SetTableLangDriver(TTable *table, const QString &DriverName)
{
    if (!table)
        return;
    const bool was = table->Active();
    table->Close();
    const QString path = table->FilePath();
    const QString name = DriverName.trimmed();
    if (table->EffectiveType() == ttParadox) {
        // The name selects one of two code pages: "cyrr" exactly, or a name containing "866",
        // gives 866 and everything else 1251. "ancyrr" is not equal to "cyrr" and contains no 866,
        // so it gives 1251.
        const bool dos = name.compare(QLatin1String("cyrr"), Qt::CaseInsensitive) == 0 || name.contains(QLatin1String("866"));
        MemDataSet rows;
        ParadoxTable::Info info;
        ParadoxTable::ReadFile(path, rows, &info);
        ParadoxTable::WriteOptions o;
        o.CodePage = dos ? 866 : 1251;
        // The number of key fields is carried over from the file; without this the rewrite would
        // not keep the table's primary key.
        o.KeyFields = info.KeyFields;
        TTable::WriteFileReplacingParadox(path, rows, o);
    } else {
        const int id = DbfLanguageDriverByName(name);
        // For dBase an unknown driver name is an error, where the Paradox branch falls back to
        // 1251.
        if (id < 0)
            throw Exception(QStringLiteral("Неизвестный драйвер языка: ") + DriverName);
        const DbfTable::Header h = DbfTable::ReadHeader(path);
        // The rewrite keeps the file's level except for 7, which becomes 4, in keeping with
        // ChangeLevel, which refuses to write level 7.
        DbfWriter::Rewrite(path, h.Level == 7 ? 4 : h.Level, id);
    }
    if (was)
        table->Open();
}

// Entries are added to the caller's list, which is not cleared first. The two Paradox names fit
// the choice made in SetTableLangDriver: "cyrr" is 866 and "ancyrr" is 1251.
void GetBDELangDrivers(LangDriversARRAY &drivers)
{
    TSession::Default().Open();
    drivers.push_back({QStringLiteral("db866ru0"), QStringLiteral("dBASE RUS cp866"), 866});
    drivers.push_back({QStringLiteral("DBWINRU0"), QStringLiteral("dBASE RUS cp1251"), 1251});
    drivers.push_back({QStringLiteral("ancyrr"), QStringLiteral("Pdox ANSI Cyrillic"), 1251});
    drivers.push_back({QStringLiteral("cyrr"), QStringLiteral("Paradox Cyrr 866"), 866});
}

void BDECheckPrimaryIndex(TTable *Table, const QString &Fields, TMyWait *WF)
{
    if (!Table)
        return;
    Table->Close();
    const QString path = Table->FilePath();
    if (Table->EffectiveType() != ttParadox)
        throw Exception(kDbasePrimary);
    // Upper case makes the comparison with the field names independent of letter case. An empty
    // Fields asks for zero key fields, so a keyed table is then rewritten without a key.
    const QStringList wanted = Fields.toUpper().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    MemDataSet rows;
    ParadoxTable::Info info;
    ParadoxTable::ReadFile(path, rows, &info);
    const FieldDefs &defs = rows.GetFieldDefs();
    // A Paradox key is a count of leading fields, so the wanted names must match the first fields
    // in order. With fields ID, CODE, NAME the key "ID;CODE" is accepted and "CODE" alone is
    // refused.
    for (int i = 0; i < wanted.size(); ++i)
        if (i >= defs.Count() || defs[i].Name.toUpper() != wanted[i].trimmed())
            throw Exception(kParadoxKey);
    // The names have just been matched against the leading fields, so an equal count means the
    // same key and the file is left untouched.
    if (info.KeyFields == wanted.size())
        return;
    // Used in the wait text only; the key itself is written without a name.
    const QString indexName = IsStandardAlias(Table->DatabaseName) ? QStringLiteral("IXPRIMARY")
                                                                   : Table->TableName.toUpper() + QStringLiteral("_PRIMARY");
    SetWaitText(WF, QStringLiteral("Проверка - :") + Table->DatabaseName + QLatin1Char(':') + Table->TableName
                        + QStringLiteral(" - primary индекс: ") + indexName);
    ParadoxTable::WriteOptions o;
    // The code page is taken from the file, so that adding a key does not change the encoding of
    // the texts.
    o.CodePage = info.CodePage;
    o.KeyFields = int(wanted.size());
    TTable::WriteFileReplacingParadox(path, rows, o);
}

void BDECheckPrimaryIndex1(const QString &TableName, const QString &DatabaseName, const QString &Fields, TMyWait *WF)
{
    auto t = MakeTable(TableName, DatabaseName, QString());
    BDECheckPrimaryIndex(t.get(), Fields, WF);
}

void BDECheckIndex(TTable *Table, const QString &Fields, TMyWait *wf, bool CheckInsensitive, bool CheckUnique,
                   bool CheckDescending, const QString &FIndexName)
{
    if (!Table)
        return;
    const bool standard = IsStandardAlias(Table->DatabaseName);
    // Without an explicit name, "Code;Name" gives "CODE_NAME" under a standard alias and
    // "Orders_CODE_NAME" for table Orders under another. The replacement of semicolons below
    // applies to an explicit name too.
    QString name = !FIndexName.isEmpty() ? FIndexName
                   : standard           ? Fields.toUpper()
                                        : Table->TableName + QLatin1Char('_') + Fields.toUpper();
    name.replace(QLatin1Char(';'), QLatin1Char('_'));
    SetWaitText(wf, QStringLiteral("Проверка - :") + Table->DatabaseName + QLatin1Char(':') + Table->TableName
                        + QStringLiteral(" - индекс: ") + name);
    // An index counts as present when name, case flag and direction agree; its field list is not
    // compared either, so a changed list under the same name is not noticed.
    for (const TIndexDef &d : Table->IndexDefs)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0 && d.CaseInsensitive == CheckInsensitive && d.Descending == CheckDescending)
            return; // uniqueness is not compared
    TIndexDef def;
    def.Name = name;
    def.Fields = Fields;
    def.CaseInsensitive = CheckInsensitive && standard;
    def.Unique = CheckUnique;
    def.Descending = CheckDescending;
    Table->AddIndex(def);
}

void BDEPackTable(TTable *Table)
{
    if (Table)
        Table->PackTable();
}

void BDEReindexTable(TTable *Table)
{
    if (!Table)
        return;
    const QFileInfo fi(Table->FilePath());
    // Looks beside the table for a .CDX file of the same base name, in both letter cases, and
    // refuses before anything has been written. completeBaseName drops the last extension only, so
    // "a.b.DBF" is matched with "a.b.CDX".
    for (const char *e : {".CDX", ".cdx"})
        if (QFileInfo::exists(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1String(e)))
            throw Exception(kReindex);
    if (Table->EffectiveType() != ttParadox) {
        // the production index is written anew from its tags
        Table->ReindexProductionIndex();
    } else {
        // the primary index is written anew with the table
        const bool was = Table->Active();
        Table->Close();
        MemDataSet rows;
        ParadoxTable::Info info;
        ParadoxTable::ReadFile(Table->FilePath(), rows, &info);
        ParadoxTable::WriteOptions o;
        // Code page and key count come from the file itself, so the rewritten table keeps its
        // encoding and its key.
        o.CodePage = info.CodePage;
        o.KeyFields = info.KeyFields;
        TTable::WriteFileReplacingParadox(Table->FilePath(), rows, o);
        if (was)
            Table->Open();
    }
}

// ---------------------------------------------------------------------------- locks, others

bool BDELockTable(TTable *Table, int TimeOut, bool ConfirmExit)
{
    if (!Table)
        return false;
    const QString name = Table->TableName;
    // Opens the table and brings it and the other live datasets up to date. A failure is shown as
    // a hint and ends the whole attempt, whereas errors inside the loop below only lead to another
    // try.
    auto refresh = [&]() -> bool {
        try {
            Table->Open();
            Table->RefreshIfChanged();
            BDERefresh();
            return true;
        } catch (const std::exception &e) {
            CreateHintE(QString::fromUtf8(e.what()) + QStringLiteral("\r") + name, kLockHeader);
            return false;
        }
    };
    if (!refresh())
        return false;
    // A table that already holds a lock is reported as locked without taking another, so repeated
    // calls do not raise the lock count.
    if (Table->LockCount() > 0)
        return true;
    // One pass is a full waiting period; a further pass starts only when the user agrees to
    // repeat.
    for (;;) {
        const qint64 start = ElapsedFn()();
        QString lastError;
        // The first try is made whatever TimeOut is. Whole seconds are compared, so TimeOut 5 goes
        // on until 6000 ms have passed, and TimeOut 0 until 1000 ms, which is about five tries
        // with the 200 ms pause.
        do {
            try {
                Table->Open();
                BDERefresh();
                if (Table->TryLockTable()) {
                    BDEFlush();
                    return true;
                }
                // Only the latest reason is kept; it is shown if the user is asked whether to
                // repeat.
                lastError = QStringLiteral("Таблица заблокирована другим пользователем: ") + Table->FilePath();
            } catch (const std::exception &e) {
                lastError = QString::fromUtf8(e.what());
            }
            SleepFn()(200);
        } while ((ElapsedFn()() - start) / 1000 <= TimeOut);
        // Without ConfirmExit a timeout is reported by the result alone, with no question or hint.
        if (!ConfirmExit)
            return false;
        if (GetConfirm(kLockHeader + QStringLiteral(" -") + name + QStringLiteral("\r") + QStringLiteral("Повторить") + QStringLiteral("?")
                       + QStringLiteral("\r") + QStringLiteral("Сообщение: ") + lastError)
            != 1)
            return false;
        if (!refresh())
            return false;
    }
}

void BDEUnlockTable(TTable *Table)
{
    // A null or closed table holds nothing to release here, so the user gets a hint and no
    // exception is raised.
    if (!Table || !Table->Active()) {
        CreateHintE(kNotOpen, kUnlockHeader);
        return;
    }
    // Errors end as a hint, so a caller cannot learn from this function whether the release
    // succeeded.
    try {
        BDERefresh();
        Table->UnlockTable();
        BDEFlush();
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()), kUnlockHeader);
    }
}

void BDERefresh()
{
    for (TSession *s : TSession::Sessions()) {
        if (!s->Active())
            continue;
        // Runs over a copy of the list, so a change of the session's own list during a refresh
        // does not disturb the loop. Only live datasets in browse state are reread, which leaves
        // records being edited alone.
        for (TBDEDataSet *ds : std::vector<TBDEDataSet *>(s->DataSets()))
            if (ds->Active() && ds->IsLive() && ds->State() == dsBrowse
                && ds->DatabaseName.toUpper() != QLatin1String("DBLOCK"))
                ds->RefreshIfChanged();
    }
}

void BDEFlush(DataSet *DataSet)
{
    if (DataSet) {
        // With a dataset given only that one is flushed, and only when it is an open table or
        // query in browse state; other kinds are ignored. Without one, the live datasets of the
        // active sessions are flushed, again over a copy of each list.
        auto *bde = dynamic_cast<TBDEDataSet *>(DataSet);
        if (bde && bde->Active() && bde->State() == dsBrowse)
            bde->FlushBuffers();
        return;
    }
    for (TSession *s : TSession::Sessions())
        if (s->Active())
            for (TBDEDataSet *ds : std::vector<TBDEDataSet *>(s->DataSets()))
                if (ds->Active() && ds->IsLive())
                    ds->FlushBuffers();
}

int GetBDEVersion()
{
    return 0; // there is no desktop database engine here
}

// Builds an SQL expression that rounds Value to the power of ten n: -2 means two decimals, 1 means
// tens. It scales the value, takes the whole part, adds the rounded remainder and scales back.
// Example for 1.236 and n = -2, rounding to nearest: 123.6 splits into 123 and 0.6, then 0.6 +
// 0.499999999 is cut to 1, and 124 * 0.010 gives 1.24. This relies on the cast to integer dropping
// the fraction.
QString RoundSQLto(const QString &Value, int n, int RoundTo)
{
    // One digit more than the power needs, so that a small factor is not printed as zero: n = -2
    // gives "100.000" and "0.010".
    const int digits = std::abs(n) + 1;
    const QString m = QString::number(std::pow(10.0, -n), 'f', digits);
    const QString M = QString::number(std::pow(10.0, n), 'f', digits);
    // The brackets keep a compound value together: "a+b" has to become (a+b)*100, not a+b*100.
    const QString V = QStringLiteral("(") + Value + QStringLiteral(")");
    const int mode = RoundTo == rpDefault ? defaultRoundMode() : RoundTo;
    // The added constant decides what happens to a half: 0.5 + 0.500000001 exceeds 1 and rounds
    // up, 0.5 + 0.499999999 stays below 1 and is dropped. With nothing added the remainder is
    // always cut off.
    const QString A = mode == rpUp ? QStringLiteral(" + 0.500000001 ") : mode == rpTruncate ? QString() : QStringLiteral(" + 0.499999999 ");
    const QString T = QStringLiteral("cast(") + V + QStringLiteral("*") + m + QStringLiteral(" as integer)") + A;
    return QStringLiteral("(") + QStringLiteral("cast(") + V + QStringLiteral("*") + m + QStringLiteral(" as integer)") + QStringLiteral(" + ")
           + QStringLiteral("cast(cast(") + QStringLiteral("(") + V + QStringLiteral("*") + m + QStringLiteral(")") + QStringLiteral("-") + T
           + QStringLiteral(" as integer)") + QStringLiteral("as float)") + QStringLiteral(")") + QStringLiteral("*") + M;
}

namespace zvbde {
void SetSleep(std::function<void(int)> sleep)
{
    // An empty function brings back the real pause, because calling an empty std::function in the
    // lock loop would throw.
    SleepFn() = sleep ? std::move(sleep) : [](int ms) { QThread::msleep(ulong(ms)); };
}
void SetElapsed(std::function<qint64()> elapsedMs)
{
    // An empty function is ignored and the clock in use stays, so unlike SetSleep this offers no
    // way back to the built-in one.
    if (elapsedMs)
        ElapsedFn() = std::move(elapsedMs);
}
} // namespace zvbde
