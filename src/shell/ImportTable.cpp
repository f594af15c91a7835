/*
 * Copies the rows of a source dataset into a database table with one prepared insert, following a
 * field map the caller completes. SetSource or SetSourceFile comes first: both drop the previous
 * source and rebuild the map, which CopyFields or direct edits fill in and Run reads. src() picks
 * the in-memory or the file source by FSourceIsFile, so changing that flag changes what the other
 * methods work on. Rows go through FTrWrite, which after a run without auto-commit stays open
 * until Commit, Rollback, the next Run, a new source or the destructor ends it.
 */
#include "ImportTable.h"

#include "DataSetLoading.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "FbStatement.h"
#include "FibHelpers.h"
#include "Formatting.h"
#include "zvBDE.h"
#include "zvDB.h"
#include "zvMessageUnit.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <typeinfo>

namespace {
// Firebird pads the names in its system tables with blanks, hence the trim; views are the
// relations with a non-null rdb$view_blr.
const char *const UserTablesSQL =
    "select trim(rdb$relation_name) from rdb$relations "
    "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1";
const char *const TableColumnsSQL =
    "select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = :t order by rdb$field_position";

// Returns the first column of each row; a row may arrive as an array or, for a single column, as
// the bare value.
QStringList column0(fb::Database *db, const QString &sql, const fb::VarArr &params)
{
    QStringList out;
    const fb::VarArr rows = fib::FIBQueryValuesRowsDB(sql, params, db);
    for (const Variant &row : rows)
        out << (row.isArray() ? row.at(0).toString() : row.toString());
    return out;
}

// ---- the source filter ----

struct Comparison
{
    QString field, op, value;
};
// "A = '1' or B = '2' and C = '3'" becomes the terms {A} and {B, C}: "and" binds tighter than
// "or", and there are no parentheses.
struct FilterExpr
{
    // Terms joined by "or"; each term is comparisons joined by "and".
    std::vector<std::vector<Comparison>> terms;
};

[[noreturn]] void badFilter(const QString &text)
{
    throw Exception(QStringLiteral("Неверный фильтр: ") + text);
}

FilterExpr parseFilter(const QString &text)
{
    // One comparison: a bare or [bracketed] field name, an operator and a quoted text in which ''
    // stands for one quote. The two-character operators come first in the alternation, or "<="
    // would be taken as "<" and the match would fail at "=".
    static const QRegularExpression cmp(
        QStringLiteral(R"(^\s*(\[[^\]]+\]|[A-Za-zА-Яа-яЁё_][\wА-Яа-яЁё$]*)\s*(<>|<=|>=|=|<|>)\s*'((?:[^']|'')*)'\s*)"));
    static const QRegularExpression joiner(QStringLiteral(R"(^(and|or)\b)"), QRegularExpression::CaseInsensitiveOption);
    FilterExpr e;
    e.terms.emplace_back();
    QString rest = text;
    for (;;) {
        const auto m = cmp.match(rest);
        if (!m.hasMatch())
            badFilter(text);
        QString field = m.captured(1);
        if (field.startsWith(QLatin1Char('[')))
            field = field.mid(1, field.size() - 2);
        e.terms.back().push_back({field, m.captured(2), m.captured(3).replace(QStringLiteral("''"), QStringLiteral("'"))});
        // The text is eaten from the left, one comparison and one joiner per round. An end is
        // accepted only after a comparison, so a trailing "and" fails on the next round.
        rest = rest.mid(m.capturedLength()).trimmed();
        if (rest.isEmpty())
            return e;
        const auto j = joiner.match(rest);
        if (!j.hasMatch())
            badFilter(text);
        if (j.captured(1).compare(QLatin1String("or"), Qt::CaseInsensitive) == 0)
            e.terms.emplace_back();
        rest = rest.mid(j.capturedLength());
    }
}

// Compares as numbers when both sides read as numbers, else as text without regard to case: "10"
// is above "9", but "10" is below "9a".
bool compareValue(const QString &actual, const Comparison &c)
{
    if ((c.op == QLatin1String("=") || c.op == QLatin1String("<>")) && c.value.contains(QLatin1Char('*'))) {
        // Escaping first keeps characters such as "." literal, then only the escaped star is
        // turned back into a wildcard: "a.b*" becomes "a\.b.*". The pattern is anchored, so it
        // must cover the whole value.
        const QRegularExpression re(QRegularExpression::anchoredPattern(
                                        QRegularExpression::escape(c.value).replace(QStringLiteral("\\*"), QStringLiteral(".*"))),
                                    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const bool m = re.match(actual).hasMatch();
        return c.op == QLatin1String("=") ? m : !m;
    }
    bool n1 = false, n2 = false;
    const double a = actual.toDouble(&n1), b = c.value.toDouble(&n2);
    const int r = n1 && n2 ? (a < b ? -1 : a > b ? 1 : 0) : actual.compare(c.value, Qt::CaseInsensitive);
    if (c.op == QLatin1String("="))
        return r == 0;
    if (c.op == QLatin1String("<>"))
        return r != 0;
    if (c.op == QLatin1String("<"))
        return r < 0;
    if (c.op == QLatin1String(">"))
        return r > 0;
    if (c.op == QLatin1String("<="))
        return r <= 0;
    return r >= 0;
}

// Tells whether a column name can serve as a parameter name without quoting.
bool plainIdentifier(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return re.match(s).hasMatch();
}

// The log's clock when no other is set.
struct SystemClock
{
    // A named type, because addLogLine recognises the default clock by the target type of Now.
    DateTime operator()() const { return dt::Now(); }
};
} // namespace

TImportTableModel::TImportTableModel(fb::Database *db) : FDb(db)
{
    // The map gets only its field definitions here; the dataset itself is created by makeMap once
    // a source is set.
    Now = SystemClock();
    FFields.GetFieldDefs().Add(QStringLiteral("FromName"), ftString, 200);
    FFields.GetFieldDefs().Add(QStringLiteral("ToName"), ftString, 200);
    FFields.GetFieldDefs().Add(QStringLiteral("Source"), ftString, 100);
    FFields.GetFieldDefs().Add(QStringLiteral("Size"), ftString, 200);
    FFields.GetFieldDefs().Add(QStringLiteral("precision"), ftString, 50);
}

TImportTableModel::~TImportTableModel()
{
    // rows awaiting Commit end with the transaction: rolled back
    if (Pending())
        FTrWrite->Rollback();
    CloseSource();
}

QStringList TImportTableModel::UserTables() const { return column0(FDb, QString::fromLatin1(UserTablesSQL), {}); }

// The name is upper-cased before the lookup, so "goods" finds GOODS. Callers rely on the exception
// to stop them before they change anything.
QStringList TImportTableModel::TableColumns(const QString &Table) const
{
    const QString t = Table.trimmed().toUpper();
    if (!UserTables().contains(t))
        throw Exception(QStringLiteral("Таблица ") + Table + QStringLiteral(" не найдена среди таблиц базы данных"));
    return column0(FDb, QString::fromLatin1(TableColumnsSQL), {Variant(t)});
}

void TImportTableModel::SetSource(MemDataSet &Loaded)
{
    if (Pending())
        Rollback();
    // Must run while FSourceIsFile still describes the old source; afterwards src() is FSource,
    // which the next line fills.
    CloseSource();
    CopyClientDataSetData(&Loaded, &FSource);
    makeMap();
}

void TImportTableModel::SetSourceFile(const QString &FileName)
{
    if (Pending())
        Rollback();
    CloseSource();
    FTable.DatabaseName.clear();
    FTable.TableType = ttDBase;
    FTable.ReadOnly = true;
    FTable.TableName = FileName;
    // Set before Open, so that a file that fails to open is still deleted by the next CloseSource.
    FSourceIsFile = true;
    FTable.Open();
    makeMap();
}

// Starts the map afresh with one row per source field and an empty ToName; targets chosen for an
// earlier source are lost.
void TImportTableModel::makeMap()
{
    FFields.Close();
    FFields.CreateDataSet();
    for (Field *f : src().FieldList()) {
        FFields.Append();
        FFields.FieldByName(QStringLiteral("FromName"))->SetAsString(f->FieldName());
        FFields.Post();
    }
    FFields.First();
}

void TImportTableModel::CloseSource()
{
    // The handler holds field names of this source and FSource is reused for the next one, so it
    // is dropped before closing.
    src().OnFilterRecord = nullptr;
    src().SetFiltered(false);
    src().Close();
    if (FSourceIsFile) {
        // From here on src() means the in-memory source. The flag is cleared before the deletion,
        // so a failed deletion is not tried again.
        FSourceIsFile = false;
        try {
            DeleteTableIfExists(&FTable);
        } catch (const Exception &) {
            // a file that cannot be deleted stays in the temp folder
        }
        FTable.TableName.clear();
    }
}

void TImportTableModel::CopyFields(const QString &Table)
{
    // Raises for an unknown table before a map row is touched. Rows without a matching column keep
    // the target they had.
    const QStringList columns = TableColumns(Table);
    Field *from = FFields.FieldByName(QStringLiteral("FromName"));
    Field *to = FFields.FieldByName(QStringLiteral("ToName"));
    for (FFields.First(); !FFields.Eof(); FFields.Next()) {
        const QString name = from->AsString();
        if (columns.contains(name, Qt::CaseInsensitive)) {
            FFields.Edit();
            // Keeps the source's spelling; Run later replaces it by the column name as the table
            // has it.
            to->SetAsString(name);
            FFields.Post();
        }
    }
    FFields.First();
}

void TImportTableModel::ClearMap()
{
    if (!FFields.Active())
        return;
    FFields.CheckBrowseMode();
    Field *to = FFields.FieldByName(QStringLiteral("ToName"));
    for (FFields.First(); !FFields.Eof(); FFields.Next()) {
        FFields.Edit();
        to->Clear();
        FFields.Post();
    }
    FFields.First();
}

void TImportTableModel::SetFilter(const QString &Text)
{
    // Switched off before parsing, so a text that raises leaves the source unfiltered.
    src().SetFiltered(false);
    src().OnFilterRecord = nullptr;
    if (Text.trimmed().isEmpty())
        return;
    const FilterExpr e = parseFilter(Text.trimmed());
    // Unknown fields are refused here, once, instead of surfacing later while the dataset is
    // filtering its rows.
    for (const auto &term : e.terms)
        for (const Comparison &c : term)
            if (!src().FindField(c.field))
                badFilter(Text);
    // The expression is captured by value because the handler outlives this call. A row passes as
    // soon as one term holds completely; since blanks match nothing, even "<>" drops a row whose
    // field is empty.
    src().OnFilterRecord = [e](const DataSet &ds, const DataRow &row) {
        for (const auto &term : e.terms) {
            bool all = true;
            for (const Comparison &c : term) {
                const Variant v = ds.RowValue(row, c.field);
                // a null value matches no comparison
                all = all && !v.isNullOrEmpty() && compareValue(v.toString(), c);
            }
            if (all)
                return true;
        }
        return false;
    };
    src().SetFiltered(true);
}

void TImportTableModel::AddLog(const QString &Text)
{
    addLogText(Text);
}

// Makes sure that one entry is one line. Run's row texts usually have no line breaks and take the
// short path without a copy.
void TImportTableModel::addLogText(QStringView Text)
{
    // the text as a QString without a copy: QString's search for one character is the quick one
    const QString raw = QString::fromRawData(Text.data(), Text.size());
    if (!raw.contains(QChar(u'\n')) && !raw.contains(QChar(u'\r'))) {
        addLogLine(Text);
        return;
    }
    QString t = Text.toString();
    // "\r\n" goes first so that it becomes one blank and not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    addLogLine(t);
}

// Puts the time stamp before the text, stores the line and then calls OnLog, so the handler
// already finds the line in Log.
void TImportTableModel::addLogLine(QStringView Text)
{
    // The stamp is formatted once a second. Reading the system clock costs more than the rest
    // of a line, so it is read again only when its second may have ended.
    const bool system = Now.target_type() == typeid(SystemClock);
    const auto tick = std::chrono::steady_clock::now();
    // A clock set from outside is asked for every line, since steady_clock says nothing about when
    // its second ends.
    if (!system || FStamp.isEmpty() || tick >= FStampUntil) {
        const DateTime now = Now();
        // DateTime counts days, so times 86400 gives whole seconds; the stamp is formatted again
        // only when that number changes.
        const qint64 second = qint64(now * 86400.0);
        if (second != FStampSecond || FStamp.isEmpty()) {
            FStampSecond = second;
            FStamp = FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), now) + QStringLiteral(" : ");
        }
        // The stamp holds for the rest of the current second: read at 09:15:07.300, it is reused
        // for another 700 ms.
        if (system)
            FStampUntil = tick + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(double(second + 1) - now * 86400.0));
    }
    // room for the mark that usually follows
    QString line;
    line.reserve(FStamp.size() + Text.size() + 8);
    line += FStamp;
    line += Text;
    Log.append(std::move(line));
    if (OnLog)
        OnLog();
}

// Extends the last line, so it must directly follow the AddLog it belongs to. An empty log first
// gets an empty line, as last() needs one.
void TImportTableModel::AppendLogMark(const QString &Mark)
{
    if (Log.isEmpty())
        Log << QString();
    QString &last = Log.last();
    last += QLatin1Char(' ');
    last += Mark;
    if (OnLog)
        OnLog();
}

// True from StartTransaction until Commit or Rollback, even if no row went in.
bool TImportTableModel::Pending() const { return FTrWrite && FTrWrite->Active(); }

void TImportTableModel::Commit()
{
    if (Pending())
        FTrWrite->Commit();
}

void TImportTableModel::Rollback()
{
    if (Pending())
        FTrWrite->Rollback();
}

// Checks the map and all names, optionally clears the table, then inserts row by row. Bad names
// and database errors outside a single row are raised; true means the rows were gone through, not
// that each was accepted.
bool TImportTableModel::Run(Options o)
{
    if (FFields.Active())
        FFields.CheckBrowseMode();
    // Rows an earlier run left uncommitted are dropped here, before anything else happens.
    Rollback();
    AddLog(QStringLiteral("Старт"));
    // source field = target column, in map order (a later row of the same source replaces it)
    std::vector<std::pair<QString, QString>> pairs;
    if (FFields.Active()) {
        Field *from = FFields.FieldByName(QStringLiteral("FromName"));
        Field *to = FFields.FieldByName(QStringLiteral("ToName"));
        for (FFields.First(); !FFields.Eof(); FFields.Next()) {
            const QString target = to->AsString().trimmed();
            if (target.isEmpty())
                continue;
            auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto &p) { return p.first == from->AsString(); });
            if (it != pairs.end())
                it->second = target;
            else
                pairs.emplace_back(from->AsString(), target);
        }
        FFields.First();
    }
    if (pairs.empty()) {
        zvMessage(QStringLiteral("Не указаны поля для переноса"), QStringLiteral("!"));
        return false;
    }
    ScopedWait wait(true, nullptr, QStringLiteral("Идет перенос данных"), true);
    if (o.Table.trimmed().isEmpty()) {
        zvMessage(QStringLiteral("under construction"), QStringLiteral("!"));
        AddLog(QStringLiteral("Финиш"));
        return false;
    }
    const QString table = o.Table.trimmed().toUpper();
    // Table and columns are resolved before the clearing below, so a wrong name raises while the
    // old rows are still there.
    const QStringList columns = TableColumns(table);
    std::vector<Field *> sources;
    QStringList targets, params;
    // sources, targets and params grow together: index i is the same column in all three, which
    // the binding by position below depends on.
    for (const auto &p : pairs) {
        // the column as the table names it: exactly, else without regard to case
        QString column = columns.contains(p.second) ? p.second : QString();
        for (int i = 0; column.isEmpty() && i < columns.size(); ++i)
            if (columns[i].compare(p.second, Qt::CaseInsensitive) == 0)
                column = columns[i];
        if (column.isEmpty())
            throw Exception(QStringLiteral("Поле ") + p.second + QStringLiteral(" не найдено в таблице ") + table);
        sources.push_back(src().FieldByName(p.first));
        targets << fib::QuoteIdentifier(column);
        // Column NAME gives ":NAME"; a name that would need quotes, standing second, gives ":P2".
        params << QLatin1Char(':') + (plainIdentifier(column) ? column : QStringLiteral("P%1").arg(params.size() + 1));
    }
    const QString quotedTable = fib::QuoteIdentifier(table);
    if (o.ClearBefore) {
        const QString sql = QStringLiteral(" delete from ") + quotedTable;
        AddLog(sql);
        // The clearing has its own transaction and is committed before the first insert, so
        // rolling back the import later does not bring the old rows back.
        fb::Transaction tr(nullptr, FDb);
        tr.Params = fib::TransactionParamLines(true, false, false);
        tr.StartTransaction();
        try {
            fib::FibExecSQLTr(sql, {}, &tr);
            tr.Commit();
        } catch (...) {
            tr.Rollback();
            throw;
        }
        AppendLogMark(QStringLiteral(" -Ок"));
    }
    // The statement as lines: the columns and then the parameters, one per line.
    QStringList lines{QStringLiteral("insert into ") + quotedTable + QStringLiteral(" (")};
    for (int i = 0; i < targets.size(); ++i)
        lines << (i ? QStringLiteral(",\n") : QString()) + targets[i];
    lines << QStringLiteral(") values (");
    for (int i = 0; i < params.size(); ++i)
        lines << (i ? QStringLiteral(",\n") : QString()) + params[i];
    lines << QStringLiteral(")");
    const QString sql = lines.join(QLatin1Char('\n'));
    AddLog(sql);
    if (!FTrWrite) {
        // Created on the first import and reused by later runs. With nowait a row that meets a
        // lock fails at once and is logged instead of holding up the import.
        FTrWrite = std::make_unique<fb::Transaction>(nullptr, FDb);
        FTrWrite->Params = QStringList{QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                                       QStringLiteral("read_committed")};
    }
    try {
        FTrWrite->StartTransaction();
        fb::Statement q(nullptr, FTrWrite.get());
        q.SetDatabase(FDb);
        q.SetSQL(sql);
        // Prepared once; each row only sets new parameter values.
        q.Prepare();
        if (!src().Active())
            src().Open();
        ControlsDisabler off(&src());
        const int flush = std::max(1, o.FlushCount);
        const int total = std::max(1, src().RecordCount());
        wait.SetProgressMax(total);
        // the bar moves by a thousandth of its length at least: a step per row would only
        // repaint the same pixels
        const int step = std::max(1, total / 1000);
        int n = 0;
        QVarLengthArray<char16_t, 512> line; // the row's log text, built in the same room row after row
        const auto put = [&line](const char *text, qsizetype size) {
            for (qsizetype i = 0; i < size; ++i)
                line.append(char16_t(uchar(text[i])));
        };
        std::vector<Variant> values(sources.size()); // each value read once, for the log and the statement
        for (src().First(); !src().Eof(); src().Next()) {
            // n is still the number of rows finished before this one. The second test shows the
            // last row even when it falls between two steps.
            if (n % step == 0 || n + 1 >= total)
                wait.SetProgress(n);
            ++n;
            line.clear();
            // An int has at most 10 digits and a sign, so 16 characters always hold it and
            // to_chars cannot fail.
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
            put(digits, end - digits);
            put(" - (", 4);
            for (size_t i = 0; i < sources.size(); ++i) {
                values[i] = sources[i]->Value();
                if (i)
                    line.append(u',');
                const QString text = sources[i]->PlainTextOf(values[i]);
                line.append(reinterpret_cast<const char16_t *>(text.constData()), text.size());
            }
            line.append(u')');
            // Logged before the insert, as "3 - (12,abc)", so the mark or the error that follows
            // belongs to this row.
            addLogText(QStringView(line.constData(), line.size()));
            // The commit comes before row n is inserted. With FlushCount 1000 and 2500 rows, the
            // first commit holds rows 1 to 999, the second 1000 to 1999, and the one after the
            // loop the last 501.
            if (o.AutoCommit && n % flush == 0) {
                if (FTrWrite->Active())
                    FTrWrite->Commit();
                FTrWrite->StartTransaction();
            }
            // An empty text is bound as null too, not as an empty string.
            for (size_t i = 0; i < sources.size(); ++i)
                q.SetParam(int(i), values[i].isNullOrEmpty() ? Variant::null() : values[i]); // IsNull is this test
            // Caught per row, so the transaction goes on and the other rows still go in.
            try {
                q.Execute();
                AppendLogMark(QStringLiteral(" -Ок"));
            } catch (const std::exception &e) {
                AddLog(QStringLiteral("ERROR: ") + QString::fromUtf8(e.what()));
            }
        }
        // Commits the last, partly filled batch. Without auto-commit the transaction stays open
        // and Pending() tells the caller to decide.
        if (FTrWrite->Active() && o.AutoCommit)
            FTrWrite->Commit();
    } catch (...) {
        // Undoes only what is uncommitted; batches already committed stay in the table.
        Rollback();
        throw;
    }
    AddLog(QStringLiteral("Финиш"));
    return true;
}
