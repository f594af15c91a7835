/*
 * Fills in-memory datasets from delimited text, packet files, Base64 text and other datasets, and
 * turns datasets back into Base64. Text import runs from ReadTXT through ReadTXTList to
 * readTxtList, which derives the fields from a header line, sizes them in one pass over the lines
 * and fills the rows in a second. The dataset copies follow a common order: close the destination,
 * rebuild its field definitions, then create it or assign the rows, because the definitions have
 * to be complete before rows arrive. Controls are disabled through scope objects in the longer
 * loads, so they are released on exceptions too.
 */
#include "DataSetLoading.h"

#include "DataPacketWriter.h"

#include "Exceptions.h"
#include "zvMessageUnit.h"
#include "zvDB.h"
#include "zvStringUtils.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <new>

namespace {

// The product is taken in 64 bits, since recNo * 100 leaves the int range from about 21.5 million
// records on. Record 50 of 200 gives 25; a count of zero or less gives 0 instead of a division by
// zero.
int percent(int recNo, int count)
{
    return count > 0 ? int(qint64(recNo) * 100 / count) : 0;
}

// One field of a delimited line: its raw text (quotes kept) and its value.
struct Token
{
    // Used where quotes or mere presence matter: the header search, the column widths and the test
    // whether a field was given at all.
    QString raw;
    // The unquoted text, used for field names, stored data and the tests for an empty field.
    QString value;
};

// Takes the next field off the front of rest; one following delimiter is removed.
// The next field of the rest of a line, the rest moved past it (a view: a line of tens of
// thousands of fields is walked once, not copied for every field).
Token nextToken(QStringView &rest, const QString &delimiters, bool noQuotes)
{
    // Position counts from 1, so Position - 1 plus the token's length is the index just behind the
    // token. With "ab;c", position 1 and text "ab" give 2; the delimiter there is stepped over and
    // "c" remains.
    PositionRecord pr;
    GetNextToken(rest, delimiters, noQuotes, pr);
    qsizetype consumed = pr.Position - 1 + pr.Text.size();
    if (consumed < rest.size() && delimiters.contains(rest[consumed]))
        ++consumed;
    // The bound keeps the view valid when the token reaches the end of the line.
    rest = rest.mid(std::min(consumed, rest.size()));
    return {pr.Text, UnquoteCSVField(pr.Text)};
}

// Every field of the line, until nothing is left.
std::vector<Token> splitAll(const QString &line, const QString &delimiters, bool noQuotes)
{
    // A delimiter at the very end adds no field: after "a;b;" has given "b" and lost its last
    // delimiter nothing is left, so the result has two fields. splitCount supplies such missing
    // fields for data rows.
    std::vector<Token> out;
    for (QStringView rest(line); !rest.isEmpty();)
        out.push_back(nextToken(rest, delimiters, noQuotes));
    return out;
}

// Exactly count fields (missing ones empty).
std::vector<Token> splitCount(const QString &line, int count, const QString &delimiters, bool noQuotes)
{
    // Fields beyond count are dropped. Callers index the result up to count - 1 without checking,
    // so it must have exactly that length.
    std::vector<Token> out;
    out.reserve(count);
    QStringView rest(line);
    for (int i = 0; i < count; ++i)
        out.push_back(nextToken(rest, delimiters, noQuotes));
    return out;
}

// Cuts trailing whitespace of every kind, tabs included. In tab-delimited text this also removes
// empty fields at the end of a line; splitCount restores them in data rows, whereas a header line
// gets no columns for them.
QString rightTrimmed(const QString &s)
{
    int n = int(s.size());
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

} // namespace

// Replaces character for character, so the length stays the same and a limit applied earlier still
// holds: "a-b" becomes "a_b".
QString FieldNameFromText(const QString &Text)
{
    QString s = Text;
    for (QChar &c : s)
        if (!IsAlphaDigit(c) && c != QLatin1Char(' ') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return s;
}

// Works in two passes: the first cleans the texts and reserves every name the header itself
// contains, the second hands the names out in column order. A generated name therefore cannot take
// one that a later column brings along. The result has one name per text, in the same order,
// unique without regard to case.
QStringList MakeImportFieldNames(const QStringList &texts, const QString &emptyName, bool fromSheet)
{
    // Names compare without regard to case, as field names do.
    auto key = [](const QString &n) { return n.toUpper(); };
    // Names are cut to 31 characters before trimming, so two long titles that differ only after
    // that point become duplicates and the second gets a successor.
    std::vector<QString> own(texts.size());
    QSet<QString> reserved; // the header's own names, each kept for its first column
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString n = texts[i].left(31);
        if (fromSheet)
            n = FieldNameFromText(n);
        own[i] = n.trimmed();
        if (!own[i].isEmpty())
            reserved.insert(key(own[i]));
    }
    QSet<QString> taken;
    QHash<QString, QString> resume; // per name, the last successor handed out for it
    QStringList out;
    out.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString n = own[i].isEmpty() ? emptyName : own[i];
        const QString k = key(n);
        // A column with its own text keeps it on first occurrence. An empty one may take emptyName
        // only if no header text equals it: with the texts "" and "001" and emptyName "001", the
        // second column keeps "001" and the first gets a successor.
        const bool free = !taken.contains(k) && (!own[i].isEmpty() || !reserved.contains(k));
        if (!free) {
            // Every successor before the one last handed out for this name is taken already.
            QString cur = resume.value(k, n);
            for (;;) {
                QString next = NextStr(cur, 1, 100, 0);
                // Past 100 characters the same count goes on, so that every column of the
                // widest sheet gets a name.
                if (next == cur.toUpper())
                    next = NextStr(cur, 1, int(cur.size()) + 1, 0);
                cur = next;
                const QString ck = key(cur);
                if (!taken.contains(ck) && !reserved.contains(ck))
                    break;
            }
            // Remembering the last successor lets the next duplicate continue from there;
            // restarting at the name itself would make a header of thousands of equal or empty
            // titles quadratic.
            resume.insert(k, cur);
            n = cur;
        }
        taken.insert(key(n));
        out << n;
    }
    return out;
}

// ---- text ----

bool ReadTXT(MemDataSet *DestinationCDS, const QString &SourceFileName, const QString &Delimiter, bool FieldNames,
             const QString &MissStrings, ConversionTypes Conversion, bool NullF, int NullFNum, bool NoCSVAlgoritm,
             int MissRows, const QString &MissRowsToString, const QString &StopField, std::vector<int> *SourceLines)
{
    // The quotes come off before the file check, so a quoted path works. A directory or an empty
    // name is reported as not found, separately from a file that exists but cannot be opened.
    const QString name = UnquoteString(SourceFileName);
    QFile f(name);
    if (name.isEmpty() || !QFileInfo(name).isFile())
        throw Exception(QStringLiteral("Файл не найден"));
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось открыть файл ") + name + QStringLiteral(": ") + f.errorString());
    StringList lines;
    lines.SetText(WithMemoryError(QStringLiteral("Недостаточно памяти для чтения файла ") + name, [&] { return StreamToString(f); }));
    return ReadTXTList(DestinationCDS, lines, Delimiter, FieldNames, MissStrings, Conversion, NullF, NullFNum, NoCSVAlgoritm,
                       MissRows, MissRowsToString, StopField, SourceLines);
}

namespace {

// Declared ahead because ReadTXTList calls it before its definition.
bool readTxtList(MemDataSet *DestinationCDS, const StringList &SourceData, const QString &Delimiter, bool FieldNames,
                 const QString &MissStrings, ConversionTypes Conversion, bool NullF, int NullFNum, bool NoCSVAlgoritm,
                 int MissRows, const QString &MissRowsToString, const QString &StopField, std::vector<int> *SourceLines);

} // namespace

bool ReadTXTList(MemDataSet *DestinationCDS, const StringList &SourceData, const QString &Delimiter, bool FieldNames,
                 const QString &MissStrings, ConversionTypes Conversion, bool NullF, int NullFNum, bool NoCSVAlgoritm,
                 int MissRows, const QString &MissRowsToString, const QString &StopField, std::vector<int> *SourceLines)
{
    return WithMemoryError(QStringLiteral("Недостаточно памяти для загрузки текста из %1 строк").arg(SourceData.Count()), [&] {
        return readTxtList(DestinationCDS, SourceData, Delimiter, FieldNames, MissStrings, Conversion, NullF, NullFNum,
                           NoCSVAlgoritm, MissRows, MissRowsToString, StopField, SourceLines);
    });
}

namespace {

// Prepares all lines first, then finds the header, defines the fields, measures them and appends
// the rows. Line indexes stay those of SourceData throughout, which is why skipped lines are
// marked in missed and not removed.
bool readTxtList(MemDataSet *DestinationCDS, const StringList &SourceData, const QString &Delimiter, bool FieldNames,
                 const QString &MissStrings, ConversionTypes Conversion, bool NullF, int NullFNum, bool NoCSVAlgoritm,
                 int MissRows, const QString &MissRowsToString, const QString &StopField, std::vector<int> *SourceLines)
{
    // Cleared before anything can end the load, so a caller never sees line numbers of an earlier
    // one.
    if (SourceLines)
        SourceLines->clear();
    QString delims = Delimiter;
    // A delimiter written as a character code: "#9" becomes a tab, "#59" a semicolon. A lone "#",
    // or one followed by something other than a code from 1 to 65535, stays as written, and each
    // of its characters then separates fields.
    if (delims.size() >= 2 && delims.startsWith(QLatin1Char('#'))) {
        bool ok;
        int code = delims.mid(1).toInt(&ok);
        if (ok && code > 0 && code <= 0xFFFF)
            delims = QString(QChar(code));
    }

    ControlsDisabler off(DestinationCDS);
    // This happens before the header is looked for, so a "table is empty" result leaves the
    // destination closed and without field definitions.
    DestinationCDS->Close();
    DestinationCDS->GetFieldDefs().Clear();

    // Lines as used: converted, right-trimmed; lines holding MissStrings are left out.
    const int total = SourceData.Count();
    std::vector<QString> lines(total);
    std::vector<bool> missed(total, false);
    for (int i = 0; i < total; ++i) {
        lines[i] = rightTrimmed(ConversionString(SourceData[i], Conversion));
        // The test for an empty MissStrings is needed because every string contains the empty one;
        // without it all lines would be left out.
        missed[i] = !MissStrings.isEmpty() && lines[i].contains(MissStrings);
    }

    int start = std::max(MissRows, 0);
    bool haveHeader = true;
    // Moves the start to the first line, from MissRows on, that has a field equal to
    // MissRowsToString without regard to case. The raw text is compared, so a quoted field matches
    // only if the quotes are given too. If no line matches, the table counts as empty.
    if (!MissRowsToString.isEmpty()) {
        haveHeader = false;
        for (int i = start; i < total && !haveHeader; ++i) {
            if (missed[i])
                continue;
            for (const Token &t : splitAll(lines[i], delims, NoCSVAlgoritm))
                if (t.raw.compare(MissRowsToString, Qt::CaseInsensitive) == 0) {
                    start = i;
                    haveHeader = true;
                    // Leaves the loop over the fields only; the outer loop ends through
                    // haveHeader, with start already set.
                    break;
                }
        }
    }
    int header = -1;
    if (haveHeader)
        for (int i = start; i < total; ++i)
            if (!missed[i]) {
                header = i;
                break;
            }
    // Blank lines are not skipped in the header search: if the first line not left out is blank,
    // the load ends here, whatever follows it. Blank lines among the data are passed over.
    if (header < 0 || lines[header].isEmpty()) {
        zvMessageWarning(QStringLiteral("Таблица пуста"), QStringLiteral("!"));
        return false;
    }

    FieldDefs &defs = DestinationCDS->GetFieldDefs();
    QStringList headerTexts;
    // Without FieldNames the first line only tells how many columns there are. Its texts are
    // replaced by empty ones, so all names are generated from "001", and the line itself is loaded
    // as data.
    for (const Token &t : splitAll(lines[header], delims, NoCSVAlgoritm))
        headerTexts << (FieldNames ? t.value : QString());
    for (const QString &n : MakeImportFieldNames(headerTexts, QStringLiteral("001"), false))
        defs.Add(n, ftString, 1);
    // The header line fixes the number of columns; longer data lines lose their surplus fields.
    const int count = defs.Count();
    // Measures the raw text, quotes included, plus one: a longest field of 5 characters gives size
    // 6. The pass has to finish before CreateDataSet, which takes the sizes over. It starts at the
    // header, so a long title widens its column as well.
    for (int i = start; i < total; ++i) {
        if (missed[i] || lines[i].isEmpty())
            continue;
        std::vector<Token> tokens = splitCount(lines[i], count, delims, NoCSVAlgoritm);
        for (int k = 0; k < count; ++k)
            defs[k].Size = std::max(defs[k].Size, int(tokens[k].raw.size()) + 1);
    }
    DestinationCDS->CreateDataSet();
    DestinationCDS->SetLogChanges(false);

    int stopIndex = -1;
    // StopField is looked up among the finished names, after cutting to 31 characters and renaming
    // of duplicates. A name that is not found leaves the stop rule off.
    if (!StopField.isEmpty())
        stopIndex = defs.IndexOf(StopField);
    // NullFNum counts columns from 1; a number outside 1 to count switches the joining of lines
    // off.
    const bool continuation = NullF && NullFNum >= 1 && NullFNum <= count;
    for (int i = FieldNames ? header + 1 : header; i < total; ++i) {
        if (missed[i] || lines[i].isEmpty())
            continue;
        std::vector<Token> tokens = splitCount(lines[i], count, delims, NoCSVAlgoritm);
        // The first row with an empty stop field ends the load and is not stored itself. The test
        // comes before the joining below, so a continuation line with that field empty ends the
        // load too.
        if (stopIndex >= 0 && tokens[stopIndex].value.isEmpty())
            break;
        // A line whose NullFNum column is empty continues the previous record: "Iron" followed by
        // "ore" becomes "Iron ore". The space is added even when the new part is empty. With no
        // record yet there is nothing to continue, so such a line becomes a record of its own.
        if (continuation && tokens[NullFNum - 1].value.isEmpty() && DestinationCDS->RecordCount() > 0) {
            DestinationCDS->Last();
            DestinationCDS->Edit();
            for (int k = 0; k < count; ++k) {
                Field *f = DestinationCDS->Fields(k);
                f->SetAsString(f->AsString() + QLatin1Char(' ') + tokens[k].value);
            }
        } else {
            DestinationCDS->Append();
            // A field with no text at all is left unset, while a quoted empty one has raw text and
            // is assigned.
            for (int k = 0; k < count; ++k)
                if (!tokens[k].raw.isEmpty())
                    DestinationCDS->Fields(k)->SetAsString(tokens[k].value);
            // Line numbers count from 1, and joined lines add none, so entry n belongs to record n
            // and names the line it began on.
            if (SourceLines)
                SourceLines->push_back(i + 1);
        }
        DestinationCDS->Post();
    }
    return DestinationCDS->Active();
}

} // namespace

// ---- packets ----

bool ReadXML(MemDataSet *DestinationCDS, const QString &SourceFileName)
{
    // A failed load is shown to the user and reported as false, not raised. FileName is set after
    // the load, so it keeps its former value when loading fails.
    ScopedWait wait(true, nullptr, QStringLiteral(" Идет сохранение.."));
    try {
        DestinationCDS->LoadFromFile(SourceFileName);
        DestinationCDS->FileName = SourceFileName;
        return true;
    } catch (const Exception &e) {
        zvMessageError(e.message());
        return false;
    }
}

// Builds the definitions and rows apart from the destination and hands them over in one AssignData
// call. FieldNames may name additional fields, which are created in the destination first and then
// carried into the definitions with no values.
void ReadDataSet(MemDataSet *Destination, DataSet *Source, const QStringList &FieldNames, const std::vector<DataType> &FieldTypes,
                 const std::vector<FieldKind> &FieldKinds, const std::vector<int> &FieldSizes, bool UseGetRecords,
                 bool ClearFieldDefs)
{
    // Not only a courtesy: pick takes the last element of the list, and an empty list has none.
    if (!FieldNames.isEmpty() && FieldTypes.empty())
        throw Exception(QStringLiteral("В списке типов полей должен быть хотя бы один элемент"));
    ControlsDisabler offDestination(Destination);
    if (Destination->Active()) {
        Destination->EmptyDataSet();
        Destination->Close();
    }
    if (ClearFieldDefs)
        Destination->GetFieldDefs().Clear();
    Destination->SetIndexFieldNames(QString());
    Destination->SetFiltered(false);

    if (!FieldNames.isEmpty()) {
        Source->Open();
        SyncDataSetFields(Destination, Source, 0, 0);
        // Lists shorter than FieldNames repeat their last element: the types string and integer
        // for four names give string, integer, integer, integer.
        auto pick = [](const auto &v, int i) { return v[std::min<size_t>(i, v.size() - 1)]; };
        for (int i = 0; i < FieldNames.size(); ++i) {
            // A field the destination already has keeps its type; the given one applies to new
            // fields only.
            if (Destination->FindField(FieldNames[i]))
                continue;
            AddDataSetFieldByType(Destination, FieldNames[i], pick(FieldTypes, i), FieldKinds.empty() ? fkData : pick(FieldKinds, i),
                                  FieldSizes.empty() ? 0 : pick(FieldSizes, i));
        }
    }

    // The source's whole data, as a provider reads it: every field of the source, from the first row.
    ControlsDisabler offSource(Source);
    if (Source->Active()) {
        // Going to the end first makes a source that fetches its rows in portions read them all
        // before the copy begins.
        if (UseGetRecords)
            Source->Last();
        Source->First();
    }
    OpenScope open(Source);
    FieldDefs defs;
    // Values are matched to definitions by position. The source's fields must therefore come first
    // in defs, in this same order, with the destination's additional ones after them.
    std::vector<Field *> fields = Source->FieldList();
    for (Field *f : fields) {
        FieldDef &d = defs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required);
        d.Precision = f->Precision;
    }
    // Data fields the destination has beyond the source's come empty.
    for (int i = 0; i < Destination->FieldCount(); ++i) {
        Field *f = Destination->Fields(i);
        if (f->Kind() == fkData && defs.IndexOf(f->FieldName()) < 0)
            defs.Add(f->FieldName(), f->DataType(), f->Size(), false).Precision = f->Precision;
    }
    std::vector<std::vector<Variant>> rows;
    rows.reserve(Source->RecordCount());
    for (Source->First(); !Source->Eof(); Source->Next()) {
        std::vector<Variant> values;
        values.reserve(defs.Count());
        for (Field *f : fields)
            values.push_back(f->Value());
        rows.push_back(std::move(values));
    }
    // The source is left on its first row, not where the caller had it.
    Source->First();
    Destination->AssignData(defs, std::move(rows));
    Destination->SetLogChanges(false);
}

// Passes no sizes, so every field added from FieldNames gets size 0.
void ReadDataSetEx(MemDataSet *Destination, DataSet *Source, const QStringList &FieldNames, const std::vector<DataType> &FieldTypes,
                   const std::vector<FieldKind> &FieldKinds, bool UseGetRecords, bool ClearFieldDefs)
{
    ReadDataSet(Destination, Source, FieldNames, FieldTypes, FieldKinds, {}, UseGetRecords, ClearFieldDefs);
}

// ---- copying ----

int CopyDataSetToClientDataSet(MemDataSet *Destination, DataSet *Source, bool ShowWait, bool AppendRows)
{
    // The source has to be open before its record count is read for the progress.
    OpenScope open(Source);
    ScopedWait wait(ShowWait, nullptr, QStringLiteral("Идет копирование файлов"), true);
    wait.SetProgressMax(Source->RecordCount());
    ControlsDisabler offDestination(Destination);
    ControlsDisabler offSource(Source);
    // Without AppendRows the destination takes over the source's structure and loses its rows;
    // with it both stay, and it must already be open for Append.
    if (!AppendRows) {
        Destination->Close();
        FieldDefs &defs = Destination->GetFieldDefs();
        defs.Clear();
        for (int i = 0; i < Source->FieldCount(); ++i) {
            Field *f = Source->Fields(i);
            defs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required).Precision = f->Precision;
        }
        Destination->CreateDataSet();
        Destination->SetLogChanges(false);
    }
    // Destination field of every source field.
    std::vector<Field *> targets;
    // When appending, fields are paired by name, and a source field without a namesake falls back
    // to the destination field at its own position. Past the last destination field there is no
    // target and the value is skipped. The pairing needs the finished fields, so it follows
    // CreateDataSet.
    for (int i = 0; i < Source->FieldCount(); ++i) {
        Field *d = AppendRows ? Destination->FindField(Source->Fields(i)->FieldName()) : nullptr;
        if (!d && i < Destination->FieldCount())
            d = Destination->Fields(i);
        targets.push_back(d);
    }
    try {
        for (Source->First(); !Source->Eof(); Source->Next()) {
            wait.SetProgress(Source->RecNo());
            Destination->Append();
            for (int i = 0; i < Source->FieldCount(); ++i)
                if (targets[i])
                    targets[i]->SetValue(Source->Fields(i)->Value());
            Destination->Post();
        }
    } catch (...) {
        // Drops the half-filled row only; rows posted before the failure remain in the
        // destination.
        if (Destination->State() == dsInsert)
            Destination->Cancel();
        throw;
    }
    // Read with the source standing at its end, so it is the position reached there and not a
    // separate count.
    return Source->RecNo();
}

void CopyClientDataSet(MemDataSet *Destination, DataSet *Source, bool EmptyAsNull, const QString &AutoIncFieldName, bool ShowWait,
                       bool RaiseErrors)
{
    // The scope objects live inside this block, so by the time the message below is shown the wait
    // is over and the controls are enabled again.
    try {
        ControlsDisabler offDestination(Destination);
        ControlsDisabler offSource(Source);
        ScopedWait wait(ShowWait, nullptr, QStringLiteral("Идет сохранение таблицы..."), true);
        OpenScope open(Source);
        Destination->Close();
        FieldDefs &defs = Destination->GetFieldDefs();
        defs.Clear();
        Destination->SetIndexFieldNames(QString());
        // With an auto-increment column in front, source field i goes to destination field i + 1.
        const int shift = AutoIncFieldName.isEmpty() ? 0 : 1;
        if (shift)
            defs.Add(AutoIncFieldName, ftAutoInc);
        for (int i = 0; i < Source->FieldCount(); ++i) {
            Field *f = Source->Fields(i);
            // A copied auto-increment field becomes a plain integer, so the source's numbers are
            // stored as ordinary values.
            DataType t = f->DataType() == ftAutoInc ? ftInteger : f->DataType();
            defs.Add(f->FieldName(), t, f->Size()).Precision = f->Precision;
        }
        Destination->CreateDataSet();
        Destination->SetLogChanges(false);

        const int count = Source->RecordCount();
        try {
            for (Source->First(); !Source->Eof(); Source->Next()) {
                wait.SetProgress(percent(Source->RecNo(), count));
                Destination->Append();
                for (int i = 0; i < Source->FieldCount(); ++i) {
                    Field *s = Source->Fields(i);
                    // Skipped fields keep what Append gave them. EmptyAsNull extends this from
                    // NULL to the values IsFieldEmptyValue reports as empty.
                    if (s->IsNull() || (EmptyAsNull && IsFieldEmptyValue(s)))
                        continue;
                    if (i + shift >= Destination->FieldCount())
                        continue;
                    Field *d = Destination->Fields(i + shift);
                    if (d->ReadOnly)
                        continue;
                    // Date and time fields are passed as a point in time, the others as the value
                    // the source field holds.
                    if (d->IsDateTimeField())
                        d->SetAsDateTime(s->AsDateTime());
                    else
                        d->SetValue(s->Value());
                }
                Destination->Post();
            }
        } catch (...) {
            // The unfinished row is cancelled here, then the error goes on to the outer handler,
            // which raises it or shows it depending on RaiseErrors.
            if (Destination->State() == dsInsert)
                Destination->Cancel();
            throw;
        }
    } catch (const Exception &e) {
        if (RaiseErrors)
            throw;
        zvMessageError(QStringLiteral("Не могу сохранить данные\r\n\r\nСообщение: ") + e.message());
    }
}

bool CopyClientDataSetData(MemDataSet *Source, MemDataSet *Destination)
{
    // An inactive source changes nothing: the destination keeps its rows.
    if (!Source->Active())
        return false;
    ScopedWait wait(true, nullptr, QStringLiteral("Идет копирование файлов"));
    FieldDefs defs;
    std::vector<PackedRow> packed;
    // The destination's filter is tested first, so nothing is packed when this way is ruled out.
    // If packing is refused, the general way below starts from its own definitions and rows.
    if (Destination->Filter().empty() && PackedCopyOf(*Source, defs, packed)) {
        // Rows the packet would keep as they are go into a store of their own, copied whole, and
        // the destination opens as that store's only cursor: what AssignData gives, without
        // unpacking and packing every value.
        MemDataSet store;
        store.GetFieldDefs() = defs;
        store.CreateDataSet();
        // The store takes the destination's logging setting, so the replacement does not change
        // it.
        store.SetLogChanges(Destination->LogChanges());
        store.ReserveRows(packed.size());
        for (PackedRow &row : packed)
            store.AppendPackedRow(std::move(row));
        Destination->Close();
        Destination->GetFieldDefs().Clear();
        Destination->SetFiltered(false);
        Destination->SetIndexFieldNames(QString());
        // The store is local and ends with this block; its rows live on through the destination's
        // cursor.
        Destination->CloneCursor(store);
        return true;
    }
    // the data as its packet loads, without the packet; a refusal leaves the destination as it was
    PacketCopy data = PacketCopyOf(*Source);
    Destination->Close();
    Destination->GetFieldDefs().Clear();
    Destination->SetFiltered(false);
    Destination->SetIndexFieldNames(QString());
    Destination->AssignData(data.Defs, std::move(data.Rows));
    return true;
}

// In an edit or insert this really posts the pending changes and then returns to editing, so an
// insert continues as an edit. Otherwise Edit followed by Cancel touches the current record
// without changing its values.
void RefreshCurrentRecord(DataSet *dataSet)
{
    if (!dataSet->Active())
        return;
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) {
        dataSet->Post();
        dataSet->Edit();
    } else {
        dataSet->Edit();
        dataSet->Cancel();
    }
}

// Counts through a second cursor on the same data, so the caller's cursor is not moved; the clone
// goes away on return.
int CloneRecordCount(MemDataSet *dataSet)
{
    MemDataSet clone;
    clone.CloneCursor(*dataSet);
    return clone.RecordCount();
}

void DataSetToBase64(DataSet *Source, QString &Text)
{
    // A client dataset of stored fields alone writes the rows it shows straight into the packet,
    // without a copy of every value first.
    if (auto *mem = dynamic_cast<MemDataSet *>(Source); mem && mem->Active())
        if (std::optional<QByteArray> packet = mem->SaveViewToBytes()) {
            Text = QString::fromLatin1(packet->toBase64());
            return;
        }
    // Reached when the source is another kind of dataset, is inactive or gives no direct packet.
    // ReadDataSet opens it if necessary and moves through its rows.
    MemDataSet tmp;
    ReadDataSet(&tmp, Source, {}, {}, {}, {}, false, true);
    Text = QString::fromLatin1(tmp.SaveToBytes(PacketFormat::Binary).toBase64());
}

QString DataSetToBase64(DataSet *Source)
{
    QString text;
    DataSetToBase64(Source, text);
    return text;
}

void Base64ToDataSet(const QString &Text, MemDataSet *Destination)
{
    QByteArray compact = Text.toLatin1();
    // Strict decoding rejects line breaks, so those of wrapped text are removed first. Other
    // foreign characters, spaces included, still raise the error, and that happens before the
    // destination is touched.
    compact.replace("\r", "").replace("\n", "");
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw EConvertError(QStringLiteral("Текст не является кодировкой Base64"));
    Destination->LoadFromBytes(*decoded);
}

QImage LoadImageFromField(const Field *field, const QString &Ext, bool ViaFile, TPackType PackType)
{
    // The null test has to come first, as the second one dereferences the field. The decoding
    // itself is done by the overload that takes the bytes.
    if (!field || !field->IsBlobField())
        throw Exception(QStringLiteral("Неподходящий тип поля в функции LoadImageFromField"));
    return LoadImageFromField(field->AsBytes(), Ext, ViaFile, PackType);
}
