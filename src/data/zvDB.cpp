/*
 * Moves data set records out to delimited text, strings, xlsx books, variant arrays and other data
 * sets, and holds the field helpers this needs. An export resolves its "FIELD=Title" entries once
 * into columns that keep Field pointers, then walks the cursor from First to Eof; the same
 * pointers give new values as the cursor moves, so a data set must stay open for the whole walk.
 * OpenScope, ControlsDisabler and ScopedWait wrap the longer walks and undo their effect on errors
 * too. Text output goes through the ANSI code page. The last part works on DBF files directly.
 */
#include "zvDB.h"

#include "Codepage.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"
#include "FileExecute.h"
#include "zvShowHintUnit.h"
#include "XlsxBookWriter.h"
#include "DesktopTable.h"
#include <QHash>

#include <QBuffer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- ScopedWait ----

ScopedWait::ScopedWait(bool show, TMyWait *given, const QString &text, bool progress, bool canStop)
{
    // With show false the constructor leaves without choosing a window, and the other methods test
    // FWait first, so callers can report progress without checking whether a window is wanted.
    if (!show)
        return;
    // A window passed in is only borrowed. Otherwise FOwned holds a new one that is destroyed
    // together with this object, and FWait points to it.
    if (given) {
        FWait = given;
    } else {
        FOwned = std::make_unique<TMyWait>(text, nullptr, nullptr, canStop);
        FWait = FOwned.get();
    }
    if (progress) {
        FWait->SetProgressBounds(0, 100);
        FWait->SetProgressBarPos(0);
        FWait->ShowProgress();
    }
}

ScopedWait::~ScopedWait() = default;

// Remembers whether the data set was open on entry, so the destructor closes only what this
// constructor opened. Nested scopes on one data set are fine: the inner one finds it active and
// leaves it open.
OpenScope::OpenScope(DataSet *ds) : FDs(ds), FWasActive(ds->Active())
{
    if (!FWasActive)
        FDs->Open();
}

OpenScope::~OpenScope()
{
    if (!FWasActive && FDs->Active()) {
        // A destructor is noexcept by default, so an error from Close that got out would end the
        // program, also while another exception is on its way to the caller.
        try {
            FDs->Close();
        } catch (...) {
        }
    }
}

void ScopedWait::SetProgress(int pos)
{
    if (FWait)
        FWait->SetProgressBarPos(pos);
}

void ScopedWait::SetProgressMax(int max)
{
    if (FWait)
        FWait->SetProgressBounds(0, max);
}

bool ScopedWait::Stopped() const
{
    // CheckStop is asked only when there is a window and it was made stoppable; in other cases the
    // answer is false.
    return FWait && FWait->CanStop() && FWait->CheckStop();
}

namespace {

int percent(int recNo, int count)
{
    // The product is taken in 64 bits: record 30000000 times 100 is 3000000000, more than an int
    // holds. An unknown or zero count gives 0 instead of a division by zero.
    return count > 0 ? int(qint64(recNo) * 100 / count) : 0;
}

QStringList splitFieldText(const QString &text)
{
    return StringToArray(text, QStringLiteral(";,"));
}

} // namespace

// ---- field and value helpers ----

QString ExtractNameValuePart(const QString &text, bool NamePart)
{
    // Splits at the last "=", so "A=B=C" gives the name "A=B" and the value "C". Text without "="
    // comes back whole and untrimmed for either part, and "A=" gives "A" as its value too.
    int p = text.lastIndexOf(QLatin1Char('='));
    if (p < 0)
        return text;
    QString name = text.left(p).trimmed();
    if (NamePart)
        return name;
    QString value = text.mid(p + 1).trimmed();
    return value.isEmpty() ? name : value;
}

// Decides what the p0AsNull options leave out: false, zero, a zero date and an empty string count
// as empty, and so does a missing field. A type outside these four groups is never empty here, so
// its value is kept.
bool IsFieldEmptyValue(const Field *field)
{
    if (!field)
        return true;
    if (field->IsBooleanField())
        return !field->AsBoolean();
    if (field->IsNumericField())
        return field->AsFloat() == 0;
    if (field->IsDateTimeField())
        return field->AsDateTime() == 0;
    if (field->IsStringField())
        return field->AsString().isEmpty();
    return false;
}

void SetFieldsDisplayFormat(DataSet *dataSet, const QString &format, const QString &fieldList, bool UseTemplates)
{
    QStringList templates = UseTemplates ? StringToArray(fieldList, QStringLiteral(";"), true) : QStringList();
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        Field *f = dataSet->Fields(i);
        // DisplayFormat is set on numeric and date fields only; a text field is passed over even
        // when its name matches.
        if (!f->IsNumericField() && !f->IsDateTimeField())
            continue;
        bool match = false;
        if (UseTemplates) {
            for (const QString &t : templates)
                if (!t.isEmpty() && StrInTemplate(t, f->FieldName(), true)) {
                    match = true;
                    break;
                }
        } else {
            match = StringInList(f->FieldName(), fieldList, QStringLiteral(";,"), true, true);
        }
        if (match)
            f->DisplayFormat = format;
    }
}

Field *AddDataSetFieldByType(DataSet *dataSet, const QString &name, ::DataType type, FieldKind kind, int size)
{
    // A field that already has this name is returned as it is, even if its type, kind or size
    // differs from what was asked for.
    if (Field *f = dataSet->FindField(name))
        return f;
    auto f = std::make_unique<Field>(name, type, DataTypeHasSize(type) ? size : 0, kind);
    if (DataTypeHasSize(type) && size > 0)
        f->SetSize(size);
    return dataSet->AddField(std::move(f));
}

// The order of the names decides, not the order of fields in the data set. The first name that
// exists wins even if its value is null; later names are not tried for a better value. A closed
// data set gives nullptr.
Field *FindFirstField(DataSet *dataSet, const QString &names)
{
    if (!dataSet || !dataSet->Active())
        return nullptr;
    for (const QString &n : StringToArray(names, QStringLiteral(";"), true))
        if (Field *f = dataSet->FindField(n))
            return f;
    return nullptr;
}

// This and the four readers after it give zero or an empty string when no field is found, so the
// caller cannot tell a missing field from a stored zero.
double FieldValueAsFloat(DataSet *dataSet, const QString &names)
{
    Field *f = FindFirstField(dataSet, names);
    return f ? f->AsFloat() : 0;
}

QString FieldValueAsString(DataSet *dataSet, const QString &names)
{
    Field *f = FindFirstField(dataSet, names);
    return f ? f->AsString() : QString();
}

DateTime FieldValueAsDateTime(DataSet *dataSet, const QString &names)
{
    Field *f = FindFirstField(dataSet, names);
    return f ? f->AsDateTime() : 0;
}

int FieldValueAsInteger(DataSet *dataSet, const QString &names)
{
    Field *f = FindFirstField(dataSet, names);
    return f ? f->AsInteger() : 0;
}

qint64 FieldValueAsInt64(DataSet *dataSet, const QString &names)
{
    Field *f = FindFirstField(dataSet, names);
    return f ? f->AsLargeInt() : 0;
}

template <typename List, typename Get>
static List fieldToArray(DataSet *dataSet, const QString &fieldName, Get get)
{
    List out;
    // This test comes before the field lookup, so a wrong field name raises an error only when the
    // data set is open and has records; otherwise the result is just an empty list.
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return out;
    Field *f = dataSet->FindField(fieldName);
    if (!f)
        throw Exception(QStringLiteral("Не найдено поле ") + fieldName + QStringLiteral(" в данной таблице"));
    ControlsDisabler off(dataSet);
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        out.append(get(f));
    return out;
}

QList<qint64> DataSetFieldToIDArray(DataSet *dataSet, const QString &fieldName)
{
    return fieldToArray<QList<qint64>>(dataSet, fieldName, [](Field *f) { return f->AsLargeInt(); });
}

QStringList DataSetFieldToStrArray(DataSet *dataSet, const QString &fieldName)
{
    return fieldToArray<QStringList>(dataSet, fieldName, [](Field *f) { return f->AsString(); });
}

// On success the cursor stays on the matching record, which is how the caller gets at it; on
// failure it is at Eof. Each call starts again from the first record, so calling it twice finds
// the same one. Case is ignored, and an empty text matches the first record.
bool LocateContaining(DataSet *dataSet, const QString &fieldName, const QString &text)
{
    Field *f = dataSet->FindField(fieldName);
    if (!f)
        throw Exception(QStringLiteral("Не найдено поле ") + fieldName + QStringLiteral(" в таблице (функция LocateContaining)"));
    const QString what = text.toUpper();
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        if (f->AsString().toUpper().contains(what))
            return true;
    return false;
}

// Collects what stands between brackets: "[A] + [B]" gives "A;B". The result suits functions that
// take names separated by semicolons, such as FindFirstField.
QString ExtractBracketedNames(const QString &text)
{
    QStringList names;
    int i = 0;
    while (true) {
        int open = text.indexOf(QLatin1Char('['), i);
        if (open < 0)
            break;
        int close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            // A bracket that is never closed takes the rest of the text as its name, and the
            // search ends there.
            names << text.mid(open + 1);
            break;
        }
        names << text.mid(open + 1, close - open - 1);
        i = close + 1;
    }
    return names.join(QLatin1Char(';'));
}

QString TClassMemoTExt::TableMemoFieldNoCRGetText(const Field &field, bool)
{
    QString s = field.AsString();
    // CR and LF are replaced one by one, so a CRLF pair shows as two blanks and the text keeps its
    // length.
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QString TClassMemoTExt::TableMemoFieldWithCRGetText(const Field &field, bool)
{
    return field.AsString();
}

int GetTableFileType(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    // The position in this array is the returned code, so the order must not change: CheckDBFCP
    // relies on 1 meaning DBF. XLSX shares code 3 with XLS, and 7 stands for an extension that is
    // not listed.
    static const char *const kinds[] = {"DB", "DBF", "TXT", "XLS", "CSV", "XML", "CDS"};
    if (ext == QLatin1String("XLSX"))
        return 3;
    for (int i = 0; i < 7; ++i)
        if (ext == QLatin1String(kinds[i]))
            return i;
    return 7;
}

// ---- delimited text ----

namespace {

// A cell: CR, LF and tab become blanks, quotes are doubled, and the value is quoted when it
// holds a quote or the delimiter.
QString cellText(QString s, const QString &delimiter)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Decided after the blanks are put in, so a line break or tab in the value never causes
    // quoting. With ";" as delimiter, the value a;"b" becomes "a;""b""".
    bool quote = s.contains(QLatin1Char('"')) || (!delimiter.isEmpty() && s.contains(delimiter));
    s.replace(QLatin1String("\""), QLatin1String("\"\""));
    return quote ? QLatin1Char('"') + s + QLatin1Char('"') : s;
}

} // namespace

// cellText(s) appended to the line; a text with nothing to change goes in as it is.
void AppendDelimitedCell(QString &line, const QString &s, const QString &delimiter)
{
    // A delimiter of one character is looked for in the same pass as the characters that need
    // changing. A longer one leaves this at 0 and is searched for separately in the next line.
    const char16_t single = delimiter.size() == 1 ? delimiter.front().unicode() : 0;
    bool plain = single != 0 || delimiter.isEmpty() || !s.contains(delimiter);
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == u'"' || (single && c == single)) {
            plain = false;
            break;
        }
    }
    line += plain ? s : cellText(s, delimiter);
}

namespace {

// One column of an export's "FIELD=Title" entry: the field it names (or the constant text of an
// entry that names none) and its title. A title may hold "=" itself: the entry is split at the
// first "=" whose left part names a field of the data set; an entry that names no field that way
// splits as ExtractNameValuePart splits it.
struct EntryColumn
{
    Field *field = nullptr;
    QString constant;
    QString title;
};

EntryColumn entryColumn(DataSet *ds, const QString &entry)
{
    EntryColumn c;
    for (qsizetype p = entry.indexOf(QLatin1Char('=')); p >= 0; p = entry.indexOf(QLatin1Char('='), p + 1)) {
        const QString name = entry.left(p).trimmed();
        // An entry such as "=Title" has nothing to look up on the left of this "=", so the search
        // moves on to the next one.
        if (name.isEmpty())
            continue;
        // With a field SUM, the entry "SUM=Total=2024" stops at the first "=" and gets the title
        // "Total=2024". An empty title falls back to the field name.
        if ((c.field = ds->FindField(name))) {
            const QString title = entry.mid(p + 1).trimmed();
            c.title = title.isEmpty() ? name : title;
            return c;
        }
    }
    // Reached by an entry without "=" and by one whose left parts name no field. "NAME" becomes
    // the field NAME titled "NAME"; "Text=Header" with no field called Text becomes a column that
    // repeats "Text" under the title "Header".
    c.title = ExtractNameValuePart(entry, false);
    const QString name = ExtractNameValuePart(entry, true);
    // With an empty name, as in "=Title", both field and constant stay unset, which gives a titled
    // column with blank cells.
    if (!name.trimmed().isEmpty()) {
        c.field = ds->FindField(name);
        if (!c.field)
            c.constant = name;
    }
    return c;
}

// Keeps null and empty text apart: null leaves nothing between the delimiters, while an empty
// string is written as a pair of quotes. With p0AsNull the second test catches the empty string
// first, and both look the same.
void appendFieldCell(QString &line, const Field *f, bool p0AsNull, const QString &delimiter)
{
    if (f->IsNull())
        return;
    if (p0AsNull && IsFieldEmptyValue(f))
        return;
    const QString s = f->AsString();
    if (f->IsStringField() && s.isEmpty())
        line += QLatin1String("\"\"");
    else
        AppendDelimitedCell(line, s, delimiter);
}

// An explicit delimiter wins. Otherwise a csv extension in any case gives a semicolon and other
// names give a tab, which is also what SaveDatasetToStream falls back to when it has no file name
// to judge by.
QString effectiveDelimiter(const QString &FileName, const QString &Delimiter)
{
    if (!Delimiter.isEmpty())
        return Delimiter;
    return QFileInfo(FileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? QStringLiteral(";")
                                                                                              : QStringLiteral("\t");
}

} // namespace

// Opens the data set if needed and writes a header line, then one CRLF-ended line per record. A
// null Fields pointer means every field, titled by its name; an empty but non-null list would give
// no columns, so callers pass nullptr for "all".
void SaveDatasetToStream(QIODevice &stream, DataSet *Dataset, const StringList *Fields, bool p0AsNull,
                         const QString &Delimiter, bool ShowDialog, TMyWait *WF)
{
    const QString delim = Delimiter.isEmpty() ? QStringLiteral("\t") : Delimiter;
    ScopedWait wait(ShowDialog, WF, QStringLiteral("Идет копирование"), true);
    OpenScope open(Dataset);
    ControlsDisabler off(Dataset);

    auto writeLine = [&stream](const QString &line) {
        QByteArray bytes = Codepage::toAnsi(line);
        bytes += "\r\n";
        // A write may take fewer bytes than asked without returning an error code, so the count is
        // compared and a short write also raises the exception.
        if (stream.write(bytes) != bytes.size())
            throw EInOutError(QStringLiteral("Ошибка записи: ") + stream.errorString());
    };

    // Columns: a field, or a constant text for an entry that names no field.
    struct Column
    {
        Field *field = nullptr;
        QString constant;
    };
    std::vector<Column> columns;
    QStringList titles;
    if (Fields) {
        for (int i = 0; i < Fields->Count(); ++i) {
            const EntryColumn e = entryColumn(Dataset, (*Fields)[i]);
            titles << cellText(e.title, delim);
            columns.push_back({e.field, e.constant});
        }
    } else {
        for (int i = 0; i < Dataset->FieldCount(); ++i) {
            titles << cellText(Dataset->Fields(i)->FieldName(), delim);
            columns.push_back({Dataset->Fields(i), QString()});
        }
    }
    QString header = titles.join(delim);
    // Excel takes a text file that begins with the capitals "ID" for a SYLK file and complains on
    // opening it. Making the first letter small avoids that, so "ID;NAME" is written as "iD;NAME".
    if (header.startsWith(QLatin1String("ID")))
        header[0] = QLatin1Char('i');
    writeLine(header);

    const int count = Dataset->RecordCount();
    QString line;
    for (Dataset->First(); !Dataset->Eof(); Dataset->Next()) {
        line.resize(0); // keeps the buffer
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i)
                line += delim;
            const Column &c = columns[i];
            if (c.field)
                appendFieldCell(line, c.field, p0AsNull, delim);
            else
                line += c.constant;
        }
        writeLine(line);
        wait.SetProgress(percent(Dataset->RecNo(), count));
    }
}

void SaveDatasetToTxt(const QString &FileName, DataSet *Dataset, const StringList *Fields, bool p0AsNull,
                      const QString &Delimiter, bool ShowDialog, TMyWait *WF)
{
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Не удалось создать файл ") + FileName + QStringLiteral(": ") + f.errorString());
    SaveDatasetToStream(f, Dataset, Fields, p0AsNull, effectiveDelimiter(FileName, Delimiter), ShowDialog, WF);
}

void SaveDatasetToTxt1(const QString &FileName, DataSet *Dataset, const QString &Fields, bool p0AsNull,
                       const QString &Delimiter, bool ShowDialog, TMyWait *WF)
{
    StringList list(splitFieldText(Fields));
    // An empty list is turned into nullptr here, because the writer reads nullptr, not an empty
    // list, as "all fields".
    SaveDatasetToTxt(FileName, Dataset, list.isEmpty() ? nullptr : &list, p0AsNull, Delimiter, ShowDialog, WF);
}

QString SaveDatasetToString(DataSet *Dataset, const StringList *Fields, bool p0AsNull, const QString &Delimiter,
                            bool ShowDialog, TMyWait *WF)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    SaveDatasetToStream(buf, Dataset, Fields, p0AsNull, Delimiter, ShowDialog, WF);
    // The bytes are ANSI, as in a file, and are converted back here. A character is therefore
    // returned the way the code page conversion left it, not as it stood in the field.
    return Codepage::fromAnsi(bytes);
}

QString ExcelOldFormatRefusal()
{
    return QStringLiteral("Книги Excel 97-2003 (.xls) в этой системе не записываются: сохраните книгу как .xlsx");
}

// The number format code for a column of the given type. An empty result means that the column
// gets no style of its own, which the book writer loop tests for.
QString ExcelColumnFormat(::DataType type)
{
    switch (type) {
    case ftString: case ftMemo: case ftWideString: case ftWideMemo:
        return QStringLiteral("@");
    case ftSmallint: case ftInteger: case ftAutoInc: case ftLargeint:
        return QStringLiteral("0");
    case ftFloat:
        return QStringLiteral("#.###");
    case ftCurrency:
        return QStringLiteral("#0.00");
    case ftDate: case ftDateTime:
        return QStringLiteral("dd/mm/yyyy");
    case ftTime:
        return QStringLiteral("hh:mm:ss");
    default:
        return QString();
    }
}

namespace {

// One sheet column while a book is being built. The style is fixed before any cell is written, the
// width grows with each row, and both are handed to the book after the last row.
struct ExcelColumn
{
    Field *field = nullptr;
    QString constant;
    QString title;
    int style = 0;
    double width = 0;   // the widest text, in characters
};

// The count of decimal digits of m.
int digitCount(quint64 m)
{
    // Starts at 1 because zero is also written with one digit; 1234 is divided three times and
    // gives 4.
    int n = 1;
    for (; m >= 10; m /= 10)
        ++n;
    return n;
}

// The length of QString::number(v) (a whole number's text form).
int integerTextLength(qint64 v)
{
    // Negating as unsigned keeps the smallest qint64 correct, whose positive value does not fit
    // the signed type. For -45 the result is 1 + 2 = 3.
    return (v < 0 ? 1 : 0) + digitCount(v < 0 ? quint64(0) - quint64(v) : quint64(v));
}

// The length of CurrToStr(c): the sign, the whole digits ("0" when none), and the separator
// and the fraction's digits up to the last that is not zero, when there is one.
int currencyTextLength(Currency c)
{
    // The raw value counts ten-thousandths, hence the four fraction digits to start with. 12.5 is
    // 125000: three trailing zeros are dropped, leaving 125 and one fraction digit, so the length
    // is 2 + 1 + 1 = 4.
    const qint64 raw = c.raw();
    if (raw == 0)
        return 1;
    quint64 m = raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
    int fraction = 4;
    for (; fraction > 0 && m % 10 == 0; m /= 10)
        --fraction;
    // This is zero or negative for amounts below one, where a single "0" is written instead. For
    // -0.05, raw -500 shrinks to 5 with two fraction digits, so whole is -1 and the length is 1 +
    // 1 + 3 = 5.
    const int whole = digitCount(m) - fraction;
    return (raw < 0 ? 1 : 0) + (whole > 0 ? whole : 1) + (fraction > 0 ? 1 + fraction : 0);
}

// The book's write calls report failure by returning a message and success by returning null. This
// turns a message into an exception with the step name on a second line.
void excelCheck(const char *err, const char *step)
{
    if (err)
        throw Exception(QString::fromUtf8(err) + QLatin1Char('\n') + QString::fromLatin1(step));
}

} // namespace

// Tells whether a column holds times without dates. The declared type decides first, then the
// display format, and only then the values themselves, as that means reading rows.
bool IsTimeOfDayColumn(DataSet *Data, const Field *F)
{
    if (!F)
        return false;
    if (F->DataType() == ftTime)
        return true;
    if (F->DataType() != ftDateTime)
        return false;
    // "hh:nn", "hh:mm:ss" … without a day, a month name or a year
    const QString format = F->DisplayFormat.toLower();
    if (!format.isEmpty() && format.contains(QLatin1Char('h')) && !format.contains(QLatin1Char('d'))
        && !format.contains(QLatin1Char('y')) && !format.contains(QLatin1Char('c')))
        return true;
    if (!Data || !Data->Active())
        return false;
    // The rows are looked at through the display record, which is put back at the end, so the
    // check does not move the cursor that an export is about to use.
    const int shown = Data->DisplayRecord();
    bool any = false, zeroDay = true;
    const int count = Data->DisplayRowCount();
    for (int row = 0; row < count && zeroDay; ++row) {
        Data->SetDisplayRecord(row);
        if (F->IsNull())
            continue;
        const DateTime d = F->AsDateTime();
        any = true;
        // A value from 0 up to 1 has no day part: 0.5 passes, 45000.5 does not and ends the loop.
        // Null rows say nothing, and a column with only nulls is not taken for a time column.
        zeroDay = d >= 0 && d < 1;
    }
    Data->SetDisplayRecord(shown);
    return any && zeroDay;
}

::DataType ExportSourceType(DataSet *Data, const Field *F)
{
    return IsTimeOfDayColumn(Data, F) ? ftTime : F->DataType();
}

// Columns are resolved first, then the whole book is built and saved inside the WriteFileReplacing
// callback. Progress runs 0 to 30 for rows, to 40 for the frozen header, to 90 for columns and to
// 100 once the file is done. UseOle only brings up a hint; the book is written the same way.
void SaveDatasetToExcel(const QString &FileName, DataSet *Dataset, const StringList *Fields, TMyWait *WF,
                        bool ShowResult, bool p0asNULL, bool UseOle, bool)
{
    const QString target = UnquoteString(FileName);
    if (UseOle)
        CreateHintW(QStringLiteral("Microsoft Excel недоступен: файл записан встроенным средством"));
    auto progress = [WF](int pos) {
        if (WF)
            WF->SetProgressBarPos(pos);
    };
    OpenScope open(Dataset);
    if (WF) {
        WF->SetText(QStringLiteral("Сохранение в Excel"));
        WF->SetProgressBounds(0, 100);
        WF->ShowProgress();
    }
    progress(0);

    std::vector<ExcelColumn> columns;
    if (Fields) {
        for (int i = 0; i < Fields->Count(); ++i) {
            const EntryColumn e = entryColumn(Dataset, (*Fields)[i]);
            ExcelColumn c;
            c.field = e.field;
            c.constant = e.constant;
            c.title = e.title;
            columns.push_back(c);
        }
    } else {
        for (int i = 0; i < Dataset->FieldCount(); ++i)
            columns.push_back({Dataset->Fields(i), QString(), Dataset->Fields(i)->FieldName()});
    }
    // The header as the text form writes it.
    if (!columns.empty() && columns.front().title.startsWith(QLatin1String("ID")))
        columns.front().title[0] = QLatin1Char('i');

    // The callback saves to the temporary path it is given and never touches target itself. An
    // exception thrown inside passes through WriteFileReplacing, so the steps after it, such as
    // opening the result, are then skipped.
    WriteFileReplacing(target, [&](const QString &temp) {
        XlsxBookWriter book;
        const int bold = book.AddStyle(true, QString());
        QHash<QString, int> styles;
        for (ExcelColumn &c : columns) {
            // Only the style follows ExportSourceType: a date-time column that holds just times
            // gets the time format, while its cells are still written according to the field's own
            // type. Constant columns are styled as text.
            const QString code = c.field ? ExcelColumnFormat(ExportSourceType(Dataset, c.field)) : QStringLiteral("@");
            if (code.isEmpty())
                continue;
            // The hash creates a missing entry as 0, which here means "not made yet", so columns
            // with the same format code share one style.
            int &style = styles[code];
            if (!style)
                style = book.AddStyle(false, code);
            c.style = style;
        }
        const int n = int(columns.size());
        for (int i = 0; i < n; ++i) {
            ExcelColumn &c = columns[size_t(i)];
            excelCheck(book.WriteText(0, i, c.title, bold), "OpenText");
            c.width = c.title.size();
        }
        const int count = Dataset->RecordCount();
        // Row 0 holds the titles, so data starts at 1.
        int row = 1;
        int lastStep = -1;
        for (Dataset->First(); !Dataset->Eof(); Dataset->Next(), ++row) {
            for (int i = 0; i < n; ++i) {
                ExcelColumn &c = columns[size_t(i)];
                QString text;
                const char *err = nullptr;
                if (!c.field) {
                    text = c.constant;
                    err = book.WriteText(row, i, text, c.style);
                } else if (c.field->IsNull() || (p0asNULL && IsFieldEmptyValue(c.field))) {
                    // No cell is written for a null or, with p0asNULL, an empty value, and the
                    // column width is left alone.
                    continue;
                } else {
                    switch (c.field->DataType()) {
                    case ftSmallint: case ftInteger: case ftAutoInc: case ftLargeint:
                    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
                    case ftDate: case ftDateTime: case ftTime: {
                        // the column's width follows the text form; a whole number or money
                        // stored as such gives its length without the text
                        const Variant v = c.field->Value();
                        double number;
                        // Stays at -1 when the text form is used instead. In that case text is
                        // filled and the size check after the switch sets the width; otherwise
                        // text stays empty and length does it.
                        int length = -1;
                        if ((v.type() == Variant::Int32 || v.type() == Variant::Int64)
                            && (c.field->IsIntegerField() || c.field->IsLargeintField())) {
                            number = c.field->DataType() == ftLargeint ? double(v.toInt64()) : v.toDouble();
                            length = integerTextLength(v.toInt64());
                        } else if (v.type() == Variant::CurrencyT && c.field->DataType() == ftCurrency) {
                            number = v.toCurrency().toDouble();
                            length = currencyTextLength(v.toCurrency());
                        } else {
                            text = c.field->AsString();
                            number = c.field->DataType() == ftCurrency   ? c.field->AsCurrency().toDouble()
                                     : c.field->DataType() == ftLargeint ? double(c.field->AsLargeInt())
                                                                         : c.field->AsFloat();
                        }
                        err = book.WriteNumber(row, i, number, c.style);
                        if (length > c.width)
                            c.width = length;
                        break;
                    }
                    default:
                        text = c.field->AsString();
                        err = book.WriteText(row, i, text, c.style);
                    }
                }
                excelCheck(err, "OpenText");
                if (text.size() > c.width)
                    c.width = text.size();
            }
            // Rows take the first 30 steps, as loading the text did.
            const int step = count > 0 ? int(qint64(row) * 30 / count) : 0;
            // The window is updated only when the step changes. With 100000 rows that makes 31
            // updates instead of 100000.
            if (step != lastStep) {
                progress(qMin(step, 30));
                lastStep = step;
            }
        }
        progress(30);
        book.FreezeFirstRow();
        progress(40);
        for (int i = 0; i < n; ++i)
            progress(40 + i * 20 / qMax(n, 1));
        progress(60);
        for (int i = 0; i < n; ++i) {
            const ExcelColumn &c = columns[size_t(i)];
            // Done after all rows, when the widest text is known. Ten characters give 10 * 1.1 + 1
            // = 12; the lower bound of 1 keeps a column from vanishing.
            book.SetColumn(i, qMax(1.0, c.width * 1.1 + 1), c.style);
            progress(60 + i * 30 / qMax(n, 1));
        }
        progress(90);
        try {
            book.Save(temp);
        } catch (const Exception &e) {
            // The added step name shows that saving failed, not the writing of a cell, which
            // excelCheck marks differently.
            throw Exception(e.message() + QStringLiteral("\n(SaveAs)"));
        }
    });
    if (ShowResult)
        FileExecute(target, QString(), QFileInfo(target).absolutePath());
    progress(100);
}

void SaveDatasetToExcel1(const QString &FileName, DataSet *Dataset, const QString &Fields, TMyWait *WF,
                         bool ShowResult, bool p0asNULL, bool UseOle, bool UseOldNativeMethod)
{
    StringList list(splitFieldText(Fields));
    SaveDatasetToExcel(FileName, Dataset, list.isEmpty() ? nullptr : &list, WF, ShowResult, p0asNULL, UseOle,
                       UseOldNativeMethod);
}

// ---- copying ----

namespace {

// The destination type picks the conversion. Null is not handled here: TableAppendFields skips
// null source values before calling.
Variant convertForDestination(const Field *src, const Field *dst)
{
    const bool numeric = src->IsNumericField();
    const bool integral = src->IsIntegerField() || src->IsLargeintField();
    if (dst->IsStringField())
        return Variant(src->AsString());
    if (dst->IsBooleanField())
        return src->IsBooleanField() ? Variant(src->AsBoolean()) : Variant(StrToBoolProtected(src->AsString()));
    if (dst->IsDateTimeField())
        return Variant::fromDateTime(src->IsDateTimeField() ? src->AsDateTime() : StrToDateTimeProtected(src->AsString()));
    if (dst->IsIntegerField()) {
        // Whole numbers go across as 64-bit integers, because a double cannot hold every one
        // beyond 2 to the power 53.
        if (integral)
            return Variant(src->AsLargeInt());
        if (numeric)
            return Variant(qint64(std::nearbyint(src->AsFloat())));
        return Variant(StrToIntDef(src->AsString().trimmed(), 0));
    }
    if (dst->IsLargeintField()) {
        if (integral)
            return Variant(src->AsLargeInt());
        // Rounds instead of cutting off. In the default rounding mode halves go to the even
        // neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
        if (numeric)
            return Variant(qint64(std::nearbyint(src->AsFloat())));
        return Variant(qint64(std::nearbyint(StrToFloatProtected(src->AsString()))));
    }
    if (dst->IsFloatField())
        return numeric ? Variant(src->AsFloat()) : Variant(StrToFloatProtected(src->AsString()));
    return src->Value();
}

} // namespace

void TableAppend(DataSet *ResultTable, DataSet *Source, bool p0asNULL, const QString &Fields, bool UseProgress,
                 const QString &KeyFields)
{
    StringList list(splitFieldText(Fields));
    TableAppendFields(ResultTable, Source, p0asNULL, &list, UseProgress, KeyFields);
}

// Appends each source record to the destination, matching fields by name. Here an entry "CODE=NUM"
// means source field CODE into destination field NUM, whereas the exports read the right side as a
// title. A null or empty list copies all fields under their own names.
void TableAppendFields(DataSet *ResultTable, DataSet *Source, bool p0asNULL, const StringList *Fields, bool UseProgress,
                       const QString &)
{
    try {
        ControlsDisabler offResult(ResultTable);
        ControlsDisabler offSource(Source);
        OpenScope openResult(ResultTable);
        OpenScope openSource(Source);
        ScopedWait wait(UseProgress, nullptr, QStringLiteral("Идет сохранение таблицы..."), true);

        // Destination field of every source field (nullptr: not copied).
        std::vector<std::pair<Field *, Field *>> pairs;
        const bool all = !Fields || Fields->isEmpty();
        for (int i = 0; i < Source->FieldCount(); ++i) {
            Field *s = Source->Fields(i);
            QString target;
            if (all) {
                target = s->FieldName();
            } else {
                // The first entry that names the source field wins, so one source field fills at
                // most one destination field.
                for (int k = 0; k < Fields->Count() && target.isEmpty(); ++k) {
                    const QString entry = (*Fields)[k];
                    if (ExtractNameValuePart(entry, true).compare(s->FieldName(), Qt::CaseInsensitive) != 0)
                        continue;
                    target = entry.contains(QLatin1Char('=')) ? ExtractNameValuePart(entry, false) : s->FieldName();
                }
            }
            if (target.isEmpty())
                continue;
            // A target that the destination lacks is dropped without an error.
            if (Field *d = ResultTable->FindField(target))
                pairs.emplace_back(s, d);
        }

        const int count = Source->RecordCount();
        try {
            for (Source->First(); !Source->Eof(); Source->Next()) {
                ResultTable->Append();
                for (auto &[s, d] : pairs) {
                    // A skipped value is simply not assigned, so the field keeps whatever Append
                    // gave the new record.
                    if (s->IsNull() || (p0asNULL && IsFieldEmptyValue(s)))
                        continue;
                    d->SetValue(convertForDestination(s, d));
                }
                ResultTable->Post();
                wait.SetProgress(percent(Source->RecNo(), count));
            }
        } catch (...) {
            // Drops only the record being filled, so the destination is not left in insert state.
            // Records posted before the error stay in the table.
            if (ResultTable->State() == dsInsert)
                ResultTable->Cancel();
            throw;
        }
    } catch (Exception &e) {
        // The message is changed in the caught object and the same object is rethrown, so callers
        // can still catch its more specific type.
        e.setMessage(QStringLiteral("Не могу сохранить данные\r\rСообщение: ") + e.message());
        throw;
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Не могу сохранить данные\r\rСообщение: ") + QString::fromLocal8Bit(e.what()));
    }
}

// Gives the destination a field for each source field it lacks, and matches the size of those it
// has without changing their type. The source is left open, and the destination is reopened only
// if it was open. The tag goes on added fields only, so they can be told from the earlier ones.
bool SyncDataSetFields(DataSet *destination, DataSet *source, int tag, int flags)
{
    const bool wasActive = destination->Active();
    destination->Close();
    source->Open();
    for (int i = 0; i < source->FieldCount(); ++i) {
        Field *s = source->Fields(i);
        if (Field *d = destination->FindField(s->FieldName())) {
            if (d->Size() != s->Size())
                d->SetSize(s->Size());
            continue;
        }
        ::DataType t = s->DataType();
        int size = s->Size();
        // Each flag bit turns one kind of type into a simpler one. The chain stops at the first
        // match, so with flags 12 a time field meets bit 4 before bit 8 and becomes a string of
        // size 10, not a date-time.
        if ((flags & 1) && t == ftAutoInc) {
            t = ftLargeint;
        } else if ((flags & 4) && t == ftTime) {
            t = ftString;
            size = 10;
        } else if ((flags & 8) && t == ftTime) {
            t = ftDateTime;
        } else if ((flags & 2) && (t == ftBCD || t == ftFMTBcd || t == ftCurrency)) {
            t = ftFloat;
            size = 0;
        } else if ((flags & 16) && t == ftWideString) {
            t = ftString;
        } else if ((flags & 32) && t == ftWideMemo) {
            t = ftMemo;
        } else if (t == ftUnknown) {
            t = ftBlob;
        }
        auto f = std::make_unique<Field>(s->FieldName(), t, DataTypeHasSize(t) ? size : 0, s->Kind());
        f->Tag = tag;
        // Tests the type after conversion: a BCD field that bit 2 turned into a float does not
        // take over currency and precision.
        if (t == ftBCD || t == ftFMTBcd) {
            f->Currency = s->Currency;
            f->Precision = s->Precision;
        }
        destination->AddField(std::move(f));
    }
    if (wasActive) {
        if (auto *mem = dynamic_cast<MemDataSet *>(destination)) {
            // A memory data set is created anew instead of just opened. The old definitions are
            // cleared first, as they describe the fields from before the change.
            mem->GetFieldDefs().Clear();
            mem->CreateDataSet();
        } else {
            destination->Open();
        }
    }
    return true;
}

// Returns a two-dimensional array indexed by column and row, or by row and column when
// ColumnsFirst is false, and null when there are no records. The data set stays open afterwards.
Variant ReadDataSetToArray(DataSet *SourceDataset, bool ColumnsFirst, const QString &Fields)
{
    SourceDataset->Open();
    // Going to the last record before RecordCount is read matters for a data set that fetches its
    // rows as the cursor moves.
    SourceDataset->Last();
    SourceDataset->First();
    std::vector<Field *> columns;
    if (Fields.trimmed().isEmpty()) {
        columns = SourceDataset->FieldList();
    } else {
        for (const QString &n : StringToArray(Fields, QStringLiteral(";"), true))
            if (!n.isEmpty())
                columns.push_back(SourceDataset->FieldByName(n));
    }
    const int rows = SourceDataset->RecordCount();
    if (rows == 0)
        return Variant::null();
    const int cols = int(columns.size());
    Variant result = ColumnsFirst ? Variant::array2D(cols, rows) : Variant::array2D(rows, cols);
    ControlsDisabler off(SourceDataset);
    int r = 0;
    // The array has exactly the counted number of rows, so r is checked as well as Eof in case the
    // walk yields more records than that.
    for (SourceDataset->First(); !SourceDataset->Eof() && r < rows; SourceDataset->Next(), ++r)
        for (int c = 0; c < cols; ++c) {
            Variant v = columns[c]->Value();
            if (ColumnsFirst)
                result.at(c, r) = v;
            else
                result.at(r, c) = v;
        }
    return result;
}

// ---- DBF ----

bool DeleteDbfTableFiles(TDbf *Table)
{
    if (!Table)
        return false;
    bool deleted = false;
    try {
        // Closed first, so the table no longer holds the files when they are removed.
        Table->Close();
        const QString path = Table->FilePath();
        if (!path.isEmpty()) {
            const QFileInfo info(path);
            const QString base = info.completeBaseName();
            const QFileInfoList files = QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QFileInfo &f : files)
                if (f.completeBaseName().compare(base, Qt::CaseInsensitive) == 0 && QFile::remove(f.absoluteFilePath()))
                    deleted = true;
        }
    } catch (...) {
    }
    // A separate block, so the field and index definitions are cleared even if removing the files
    // failed.
    try {
        Table->ClearFields();
        Table->GetFieldDefs().Clear();
        Table->IndexDefs.clear();
    } catch (...) {
    }
    return deleted;
}

// Writes the code page mark CP into the header of a DBF file, in place. A mark other than zero is
// kept unless ChangeAllways is set.
void CheckDBFCP(const QString &TableName, quint8 CP, bool ChangeAllways)
{
    const QString name = UnquoteString(TableName);
    const QByteArray path = QFile::encodeName(name);
    struct stat st;
    if (name.isEmpty() || ::stat(path.constData(), &st) != 0)
        throw Exception(QStringLiteral("Не найден файл "));
    const QString unsuitable = QStringLiteral("Неподходящий источник данных");
    if (GetTableFileType(name) != 1 || !S_ISREG(st.st_mode))
        throw Exception(unsuitable);
    // O_NONBLOCK keeps the call from waiting if the name has meanwhile become a pipe, and
    // O_CLOEXEC keeps the descriptor out of started programs.
    int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EInOutError(QStringLiteral("Не удалось открыть файл ") + name + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno)));
    // Closes the descriptor on every way out, including the exceptions and early returns that
    // follow.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The name may have been replaced since it was checked: the opened file decides.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 30)
        throw Exception(unsuitable);
    unsigned char version = 0, lang = 0;
    if (::pread(fd, &version, 1, 0) != 1)
        throw EInOutError(QStringLiteral("Ошибка чтения файла ") + name);
    // Other versions are left untouched, and the caller gets no error for them.
    if (version != 3)
        return;
    if (::pread(fd, &lang, 1, 29) != 1)
        throw EInOutError(QStringLiteral("Ошибка чтения файла ") + name);
    if (lang != 0 && !ChangeAllways)
        return;
    // Reads and writes name their offset, so they do not depend on a file position, and just this
    // one byte changes.
    if (::pwrite(fd, &CP, 1, 29) != 1)
        throw EInOutError(QStringLiteral("Ошибка записи файла ") + name);
}
