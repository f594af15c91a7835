#include "TableExportWriters.h"

#include "DataPacketWriter.h"
#include "DbfTable.h"
#include "Encodings.h"
#include "Formatting.h"
#include "Codepage.h"
#include "ParadoxTable.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "zvDB.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QDate>
#include <cmath>
#include <cstring>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

TExportWriter ChooseExportWriter(const QString &fileName, const TExportFlags &flags, TExportTableType *tableType)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    const QString EXT = ext.toUpper();
    TExportTableType type = TExportTableType::None;
    TExportWriter w = TExportWriter::None;
    if (ext.isEmpty() || ext == QLatin1String(".") || (EXT == QLatin1String(".DBF") && flags.UseNativeDBF)) {
        w = TExportWriter::NativeDbf;
    } else if (EXT == QLatin1String(".DB") || EXT == QLatin1String(".DBF")
               || (EXT == QLatin1String(".TXT") && flags.UseTXTBDE)) {
        w = TExportWriter::BdeTable;
        type = EXT == QLatin1String(".DB")    ? TExportTableType::Paradox
               : EXT == QLatin1String(".TXT") ? TExportTableType::Ascii
               : flags.UseFoxPro              ? TExportTableType::FoxPro
                                              : TExportTableType::DBase;
    } else if (EXT == QLatin1String(".TXT")) {
        w = TExportWriter::TabText;
    } else if (EXT == QLatin1String(".CSV")) {
        w = TExportWriter::CsvText;
    } else if (EXT == QLatin1String(".XLSX") || EXT == QLatin1String(".XLS")) {
        w = TExportWriter::Excel;
    } else if (EXT == QLatin1String(".DOC")) {
        w = TExportWriter::Word;
    } else if (EXT == QLatin1String(".XML") || EXT == QLatin1String(".CDS")) {
        w = TExportWriter::ClientDataSet;
    }
    if (tableType)
        *tableType = type;
    return w;
}

QString ExportRefusal(const QString &fileName, const TExportFlags &flags)
{
    TExportTableType type = TExportTableType::None;
    const QString cannot = QStringLiteral("Не могу сохранить данные\n\nСообщение: ");
    switch (ChooseExportWriter(fileName, flags, &type)) {
    case TExportWriter::None:
        return QStringLiteral("Не знаю способов сохранить в таблице указанного формата: ")
               + QFileInfo(fileName).suffix().prepend(QLatin1Char('.'));
    case TExportWriter::Word:
        return cannot + QStringLiteral("Сохранение в формате MS Word недоступно в этой системе");
    case TExportWriter::Excel:
        // only xlsx workbooks are written: never one under the old binary format's name
        if (QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
            return cannot + ExcelOldFormatRefusal();
        break;
    case TExportWriter::BdeTable:
        if (type == TExportTableType::Ascii)
            return cannot + QStringLiteral("Текстовые таблицы с файлом описания недоступны в этой системе");
        break;
    default:
        break;
    }
    return QString();
}

StringList GetCheckedFieldList(const std::vector<TExportRow> &rows)
{
    StringList out;
    for (const TExportRow &r : rows) {
        if (!r.Checked)
            continue;
        if (!r.FieldName.isEmpty() && !r.Title.isEmpty())
            out.Add(r.FieldName + QLatin1Char('=') + r.Title);
        else if (!r.Title.isEmpty())
            out.Add(r.Title);
        else if (!r.FieldName.isEmpty())
            out.Add(r.FieldName);
    }
    return out;
}

::DataType ExportFieldType(TExportWriter writer, TExportTableType tableType, ::DataType source)
{
    const bool bde = writer == TExportWriter::BdeTable;
    switch (source) {
    case ftAutoInc:
        return ftInteger;
    case ftLargeint:
        return bde ? ftFloat : ftLargeint;
    case ftBCD:
    case ftFMTBcd:
        return writer == TExportWriter::ClientDataSet ? source : ftFloat;
    case ftCurrency:
        return writer == TExportWriter::NativeDbf || (bde && tableType != TExportTableType::Paradox) ? ftFloat
                                                                                                     : ftCurrency;
    case ftTime:
        // a time of day stays a time where the format has one (Paradox, the packets); dBase and
        // FoxPro tables have none (a FoxPro date-time would carry the day 30.12.1899) and get
        // the text "hh:nn:ss" in a character field
        return writer == TExportWriter::ClientDataSet || (bde && tableType == TExportTableType::Paradox) ? ftTime
                                                                                                        : ftString;
    default:
        return source;
    }
}

QString DbfFieldName(const QString &title)
{
    // Russian letters by the transliteration table (upper case), the hard and soft signs left
    // out, every other run of characters a single "_".
    const QString latin = TransToLatChars(title.trimmed(), true);
    QString name;
    for (const QChar c : latin) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            name += c;
        else if (c == u'"' || c == u'\'')
            continue;
        else if (!name.isEmpty() && !name.endsWith(u'_'))
            name += u'_';
    }
    while (name.endsWith(u'_'))
        name.chop(1);
    if (name.isEmpty())
        return QStringLiteral("FIELD");
    if (!name.front().isLetter())
        name.prepend(u'F');
    return name;
}

QStringList DbfFieldNames(const QStringList &titles)
{
    QStringList out;
    QSet<QString> used;
    for (const QString &t : titles) {
        const QString base = DbfFieldName(t);
        auto cut = [](QString s, int length) {
            s = s.left(length);
            while (s.endsWith(u'_'))
                s.chop(1);
            return s;
        };
        QString name = cut(base, 10);
        for (int k = 1; used.contains(name); ++k) {
            const QString suffix = QString::number(k);
            name = cut(base, 10 - int(suffix.size())) + suffix;
        }
        used.insert(name);
        out << name;
    }
    return out;
}

namespace {

// The XML packet form keeps field names as attribute names: other characters become "_",
// a name that does not start with a letter gets "_" in front, and names are made unique.
QStringList xmlNames(const QStringList &titles)
{
    QStringList out;
    QSet<QString> used;
    for (const QString &t : titles) {
        QString base = t.trimmed();
        for (QChar &c : base)
            if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
                c = u'_';
        if (base.isEmpty() || !(base[0].isLetter() || base[0] == u'_'))
            base.prepend(u'_');
        QString name = base;
        for (int k = 1; used.contains(name.toUpper()); ++k)
            name = base + QString::number(k);
        used.insert(name.toUpper());
        out << name;
    }
    return out;
}

// The other tables keep the titles as names, trimmed (the definitions keep no outer blanks),
// cut to the format's length when it has one and made unique.
QStringList plainNames(const QStringList &titles, int maxLength)
{
    QStringList out;
    QSet<QString> used;
    for (const QString &t : titles) {
        QString base = t.trimmed();
        if (base.isEmpty())
            base = QStringLiteral("FIELD");
        auto cut = [&](int length) { return maxLength > 0 ? base.left(length).trimmed() : base; };
        QString name = cut(maxLength);
        for (int k = 1; used.contains(name.toUpper()); ++k) {
            const QString suffix = QString::number(k);
            name = cut(maxLength - int(suffix.size())) + suffix;
        }
        used.insert(name.toUpper());
        out << name;
    }
    return out;
}

void setProgress(TMyWait *wf, int pos)
{
    if (wf)
        wf->SetProgressBarPos(pos);
}

// Values are copied by their text forms; where the text form gives back the same value in
// the output field, the value itself is taken and the text is never made.
enum class CopyKind { Text, Integer, CurrencyValue, CurrencyToFloat, Float, Dates };

CopyKind copyKind(const Field &src, const Field &dst)
{
    if ((src.IsIntegerField() || src.IsLargeintField()) && (dst.IsIntegerField() || dst.IsLargeintField()))
        return CopyKind::Integer;
    if (src.DataType() == ftCurrency && dst.DataType() == ftCurrency)
        return CopyKind::CurrencyValue;
    if (src.DataType() == ftCurrency && dst.DataType() == ftFloat)
        return CopyKind::CurrencyToFloat;
    if (src.DataType() == ftFloat && dst.DataType() == ftFloat)
        return CopyKind::Float;
    if (src.IsDateTimeField())
        return CopyKind::Dates;
    return CopyKind::Text;
}

// The text form of a date or time read back: a pure function of the value while the export
// runs (the format settings do not change), and a column holds few distinct days, so the last
// results are kept by value.
class DateCopyCache
{
public:
    const Variant *find(double key) const
    {
        const Slot &s = FSlots[slotOf(key)];
        return s.used && std::memcmp(&s.key, &key, sizeof key) == 0 ? &s.value : nullptr;
    }
    void put(double key, const Variant &value)
    {
        Slot &s = FSlots[slotOf(key)];
        s = {key, value, true};
    }

private:
    struct Slot
    {
        double key = 0;
        Variant value;
        bool used = false;
    };
    static constexpr size_t Size = 1024;
    std::vector<Slot> FSlots = std::vector<Slot>(Size);
    static size_t slotOf(double key)
    {
        quint64 bits;
        std::memcpy(&bits, &key, sizeof bits);
        return size_t((bits * 0x9E3779B97F4A7C15ull) >> 54) % Size;
    }
};

// The value the text form of v would give in the output field, when it is known without the
// text: integers (range checked as reading the digits is), money as money, and money as a float
// while the count of 1/10,000 is exact in a double.
bool copyByValue(CopyKind kind, const Variant &v, const Field &dst, Variant &out)
{
    switch (kind) {
    case CopyKind::Text:
        return false;
    case CopyKind::Integer:
        if (v.type() != Variant::Int32 && v.type() != Variant::Int64)
            return false;
        out = dst.Coerce(v);
        return true;
    case CopyKind::CurrencyValue:
        if (v.type() != Variant::CurrencyT)
            return false;
        out = dst.Coerce(v);
        return true;
    case CopyKind::CurrencyToFloat: {
        if (v.type() != Variant::CurrencyT)
            return false;
        const qint64 raw = v.toCurrency().raw();
        if (raw > (qint64(1) << 53) || raw < -(qint64(1) << 53))
            return false;
        out = Variant(v.toCurrency().toDouble());
        return true;
    }
    case CopyKind::Float: {
        // FloatToStr keeps 15 significant digits, correctly rounded, and reading them back
        // gives the double nearest to that decimal: the same digits read here directly. Zero
        // is written "0"; infinities and NaN have texts that do not read back.
        if (v.type() != Variant::Double || !std::isfinite(v.toDouble()))
            return false;
        if (v.toDouble() == 0) {
            out = Variant(0.0);
            return true;
        }
        bool ok = false;
        const double d = QByteArray::number(v.toDouble(), 'e', 14).toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return false;
        out = Variant(d);
        return true;
    }
    case CopyKind::Dates: {
        // a date or time field takes the value itself, milliseconds and all (its text form
        // stops at the seconds); a text field takes the text form
        if (v.type() != Variant::DateTimeT)
            return false;
        const DateTime d = v.toDateTime();
        switch (dst.DataType()) {
        case ftDateTime: out = Variant::fromDateTime(d); return true;
        case ftDate: out = Variant::fromDateTime(dt::DateOf(d)); return true;
        case ftTime: out = Variant::fromDateTime(dt::TimeOf(d)); return true;
        default: return false;
        }
    }
    }
    return false;
}

// The shared table scheme: output fields from the rows in row form, titles replaced by the
// created names, rows copied by their text forms.
struct TableCopy
{
    std::vector<TExportRow *> taking;
    std::vector<Field *> dst;
    std::vector<CopyKind> kinds;
    std::vector<DateCopyCache> dates;
    std::vector<int> cut;
    std::vector<::DataType> types; // each column's type as it is written (a time of day as ftTime)
};

// Defines the output table (opened, empty) and how each taking-part row is copied into it.
TableCopy defineTable(MemDataSet &out, std::vector<TExportRow> &rows, DataSet *data, TExportWriter writer,
                      TExportTableType type, bool xml)
{
    TableCopy c;
    QStringList titles;
    for (TExportRow &r : rows)
        if (r.Checked && r.FieldRef) {
            c.taking.push_back(&r);
            titles << r.Title;
        }
    const bool dbf = writer == TExportWriter::NativeDbf
                     || (writer == TExportWriter::BdeTable && type != TExportTableType::Paradox);
    const bool paradox = writer == TExportWriter::BdeTable && type == TExportTableType::Paradox;
    const QStringList names = dbf ? DbfFieldNames(titles) : xml ? xmlNames(titles) : plainNames(titles, paradox ? 25 : 0);
    // the desktop tables hold texts of at most 254 characters here
    const bool narrow = dbf || (writer == TExportWriter::BdeTable && type == TExportTableType::Paradox);
    out.Close();
    out.GetFieldDefs().Clear();
    QSet<QString> seen;
    for (size_t i = 0; i < c.taking.size(); ++i) {
        const Field *src = c.taking[i]->FieldRef;
        // a journal's time of day read into a date-time is written as the time it is
        const ::DataType srcType = ExportSourceType(data, src);
        c.types.push_back(srcType);
        const ::DataType t = ExportFieldType(writer, type, srcType);
        int size = DataTypeHasSize(t) ? src->Size() : 0;
        if (srcType == ftTime && t == ftString)
            size = 8;
        if ((t == ftFloat && src->DataType() != ftFloat) || (t == ftCurrency && writer != TExportWriter::ClientDataSet))
            size = 0;
        // A memo becomes a 254-character text in a DBF or Paradox file.
        ::DataType outType = t;
        if (narrow && (t == ftMemo || t == ftWideMemo || t == ftBlob)) {
            outType = ftString;
            size = 254;
        } else if (narrow && (t == ftString || t == ftWideString)) {
            outType = ftString;
            size = qBound(1, size, 254);
        }
        if (seen.contains(names[qsizetype(i)].toUpper()))
            throw Exception(QStringLiteral("Повторяется имя поля ") + names[qsizetype(i)]);
        seen.insert(names[qsizetype(i)].toUpper());
        out.GetFieldDefs().Add(names[qsizetype(i)], outType, size);
        c.taking[i]->Title = names[qsizetype(i)];
    }
    out.SetLogChanges(false);
    out.CreateDataSet();
    for (TExportRow *r : c.taking) {
        c.dst.push_back(out.FieldByName(r->Title));
        c.kinds.push_back(copyKind(*r->FieldRef, *c.dst.back()));
    }
    c.dates.resize(c.taking.size());
    c.cut.assign(c.taking.size(), 0);
    return c;
}

// The text form of a date, a time or both, as AsString gives it, with the given settings.
QString dateText(::DataType type, const Variant &v, const FormatSettings &fs)
{
    const DateTime d = v.toDateTime();
    switch (type) {
    case ftDate: return DateToStr(d, fs);
    case ftTime: return TimeToStr(d, fs);
    default: return DateTimeToStr(d, fs);
    }
}

// Copies every record of data: take gets the values of each, as the output fields store them
// (what appending the record and setting each field from the source's text would store).
void copyRows(TableCopy &c, DataSet *data, TMyWait *wf, QStringList &warnings,
              const std::function<void(const std::vector<Variant> &values)> &take)
{
    OpenScope open(data);
    const int count = data->RecordCount();
    setProgress(wf, 0);
    std::vector<Variant> values(c.taking.size());
    const FormatSettings fs = ExportTextSettings();
    int n = 0;
    for (data->First(); !data->Eof(); data->Next()) {
        ++n;
        if (count > 0)
            setProgress(wf, int(qint64(n) * 100 / count));
        for (size_t i = 0; i < c.taking.size(); ++i) {
            Variant &v = values[i];
            const Field *src = c.taking[i]->FieldRef;
            if (src->IsNull()) {
                v = Variant::null();
                continue;
            }
            const Variant value = src->Value();
            const bool cacheable = c.kinds[i] == CopyKind::Dates && value.type() == Variant::DateTimeT;
            if (const Variant *known = cacheable ? c.dates[i].find(value.toDateTime()) : nullptr) {
                v = *known;
            } else if (!copyByValue(c.kinds[i], value, *c.dst[i], v)) {
                const Field &dst = *c.dst[i];
                // dates by a text with a four-digit year, which reads back in the same century
                QString text = src->IsDateTimeField() ? dateText(c.types[i], value, fs) : src->AsString();
                if (dst.DataType() == ftString && dst.Size() > 0 && text.size() > dst.Size()) {
                    ++c.cut[i];
                    text = text.left(dst.Size());
                }
                v = dst.ValueOfText(text);
                if (cacheable)
                    c.dates[i].put(value.toDateTime(), v);
            }
        }
        take(values);
    }
    for (size_t i = 0; i < c.taking.size(); ++i)
        if (c.cut[i] > 0)
            warnings << QStringLiteral("В поле ") + c.taking[i]->Title
                            + QStringLiteral(" обрезаны тексты длиннее 254 символов: ") + QString::number(c.cut[i]);
}

void fillTable(MemDataSet &out, std::vector<TExportRow> &rows, DataSet *data, TExportWriter writer,
               TExportTableType type, TMyWait *wf, QStringList &warnings, bool xml = false)
{
    TableCopy c = defineTable(out, rows, data, writer, type, xml);
    out.ReserveRows(size_t(std::max(data->Active() ? data->RecordCount() : 0, 0)));
    // Rows are packed straight into the table: it has no events, no required fields, no
    // counters and no change log, so this is what appending and posting each row would store.
    PackedRowBuilder row;
    row.begin(int(c.taking.size())); // finish() starts the next row empty
    copyRows(c, data, wf, warnings, [&](const std::vector<Variant> &values) {
        for (size_t i = 0; i < values.size(); ++i)
            row.setVariant(int(i), values[i]);
        out.AppendPackedRow(row.finish());
    });
}

// The binary client-dataset packet written as the rows are copied, without keeping them.
void writeBinaryPacket(const QString &fileName, std::vector<TExportRow> &rows, DataSet *data, TMyWait *wf,
                       QStringList &warnings)
{
    MemDataSet out;
    TableCopy c = defineTable(out, rows, data, TExportWriter::ClientDataSet, TExportTableType::None, false);
    DataPacketWriter packet(out.GetFieldDefs());
    copyRows(c, data, wf, warnings, [&](const std::vector<Variant> &values) { packet.AddRow(values); });
    const QByteArray bytes = packet.Finish();
    WriteFileReplacing(fileName, [&](const QString &temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            throw EInOutError(QStringLiteral("Не удалось записать файл %1: %2").arg(temp, f.errorString()));
    });
}

} // namespace

FormatSettings ExportTextSettings()
{
    FormatSettings fs = GetFormatSettings();
    static const QRegularExpression years(QStringLiteral("y+"), QRegularExpression::CaseInsensitiveOption);
    if (!fs.ShortDateFormat.contains(QLatin1String("yyyy"), Qt::CaseInsensitive))
        fs.ShortDateFormat.replace(years, QStringLiteral("yyyy"));
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

int DisplayFormatDecimals(const QString &format)
{
    if (format.isEmpty())
        return -1;
    const QString first = format.section(QLatin1Char(';'), 0, 0);
    const qsizetype point = first.indexOf(QLatin1Char('.'));
    if (point < 0)
        return first.contains(QLatin1Char('0')) || first.contains(QLatin1Char('#')) ? 0 : -1;
    int n = 0;
    for (qsizetype i = point + 1; i < first.size() && (first[i] == u'0' || first[i] == u'#'); ++i)
        ++n;
    return n;
}

QString ExportCellText(const Field &f, const FormatSettings &fs)
{
    if (f.IsNull())
        return QString();
    switch (f.DataType()) {
    case ftTime:
        return FormatDateTime(QStringLiteral("hh:nn:ss"), f.AsDateTime(), fs);
    case ftDate:
    case ftDateTime: {
        // day zero is the program's "no date": nothing, or the time of day alone
        const DateTime d = f.AsDateTime();
        const bool noDay = std::floor(d) == 0 && d >= 0;
        if (noDay)
            return d == 0 || f.DataType() == ftDate ? QString() : FormatDateTime(QStringLiteral("hh:nn:ss"), d, fs);
        return f.DataType() == ftDate ? DateToStr(d, fs) : DateTimeToStr(d, fs);
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        int decimals = DisplayFormatDecimals(f.DisplayFormat);
        if (decimals < 0 && f.Currency)
            decimals = fs.CurrencyDecimals;
        if (decimals < 0)
            return f.AsString();
        FormatSettings plain = fs;
        plain.ThousandSeparator = QChar();
        return FormatFloat(decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                                        : QStringLiteral("0"),
                           f.AsFloat(), plain);
    }
    default:
        return f.AsString();
    }
}

namespace {

// A delimited text table of the marked rows: the titles, then a line per record, CR LF; UTF-8
// with a byte-order mark, or Windows-1251 when asked. A row without field repeats its title.
void writeTextTable(const QString &fileName, const std::vector<TExportRow> &rows, DataSet *data,
                    const QString &delimiter, bool ansi, TMyWait *wf)
{
    struct Column
    {
        Field *field = nullptr;
        QString constant;
    };
    std::vector<Column> columns;
    QStringList titles;
    for (const TExportRow &r : rows) {
        if (!r.Checked || (r.Title.isEmpty() && r.FieldName.isEmpty()))
            continue;
        QString title;
        AppendDelimitedCell(title, r.Title.isEmpty() ? r.FieldName : r.Title, delimiter);
        titles << title;
        Column c;
        if (!r.FieldName.isEmpty())
            c.field = r.FieldRef ? r.FieldRef : data->FindField(r.FieldName);
        if (!c.field)
            c.constant = r.FieldName.isEmpty() ? r.Title : r.FieldName;
        columns.push_back(c);
    }
    const FormatSettings fs = ExportTextSettings();
    WriteFileReplacing(fileName, [&](const QString &temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInOutError(QStringLiteral("Не удалось создать файл ") + fileName + QStringLiteral(": ")
                              + f.errorString());
        auto writeLine = [&](const QString &line) {
            QByteArray bytes = ansi ? Codepage::toAnsi(line) : line.toUtf8();
            bytes += "\r\n";
            if (f.write(bytes) != bytes.size())
                throw EInOutError(QStringLiteral("Ошибка записи: ") + f.errorString());
        };
        if (!ansi && f.write("\xEF\xBB\xBF", 3) != 3)
            throw EInOutError(QStringLiteral("Ошибка записи: ") + f.errorString());
        QString header = titles.join(delimiter);
        // a text starting with "ID" is taken for another format by spreadsheet programs
        if (header.startsWith(QLatin1String("ID")))
            header[0] = QLatin1Char('i');
        writeLine(header);
        OpenScope open(data);
        const int count = data->RecordCount();
        int n = 0;
        QString line;
        for (data->First(); !data->Eof(); data->Next()) {
            line.resize(0);
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i)
                    line += delimiter;
                const Column &c = columns[i];
                if (!c.field)
                    AppendDelimitedCell(line, c.constant, delimiter);
                else if (!c.field->IsNull()) {
                    const QString text = ExportCellText(*c.field, fs);
                    if (c.field->IsStringField() && text.isEmpty())
                        line += QLatin1String("\"\"");
                    else
                        AppendDelimitedCell(line, text, delimiter);
                }
            }
            writeLine(line);
            if (count > 0)
                setProgress(wf, int(qint64(++n) * 100 / count));
        }
        if (!f.flush())
            throw EInOutError(QStringLiteral("Ошибка записи: ") + f.errorString());
    });
}

} // namespace

TExportResult WriteTableExport(const QString &fileName, std::vector<TExportRow> &rows, DataSet *data,
                               const TExportFlags &flags, int version, TMyWait *wf, bool showResult)
{
    TExportTableType type = TExportTableType::None;
    const TExportWriter writer = ChooseExportWriter(fileName, flags, &type);
    TExportResult result;
    switch (writer) {
    case TExportWriter::NativeDbf:
    case TExportWriter::BdeTable: {
        if (type == TExportTableType::Ascii)
            throw Exception(QStringLiteral("Текстовые таблицы с файлом описания недоступны в этой системе"));
        MemDataSet out;
        fillTable(out, rows, data, writer, type, wf, result.Warnings);
        WriteFileReplacing(fileName, [&](const QString &temp) {
            if (type == TExportTableType::Paradox) {
                // pxlib writes file version 7 whatever version the dialog proposes
                ParadoxTable::WriteFile(temp, out);
                return;
            }
            DbfTable::WriteOptions o;
            const QDate today = QDate::currentDate();
            o.Year = today.year();
            o.Month = today.month();
            o.Day = today.day();
            if (writer == TExportWriter::NativeDbf) {
                // dBase IV unless the dialog asks for a level: the level 7 header is read by
                // few programs (no spreadsheet, no dbfread)
                o.Level = version > 0 ? version : 4;
                o.LanguageDriver = 0xC9; // Windows-1251, as the dBase and FoxPro tables: the Russian
                                         // OEM page has no «», which pharmacies' names are full of
            } else {
                o.Level = version > 0 ? version : 4;
                o.FoxPro = type == TExportTableType::FoxPro;
                o.LanguageDriver = 0xC9; // Russian Windows: texts in Windows-1251, said so to every reader
            }
            DbfTable::WriteFile(temp, out, o);
        });
        result.Show = showResult ? TExportShow::Table : TExportShow::None;
        break;
    }
    case TExportWriter::TabText:
    case TExportWriter::CsvText: {
        const bool tab = writer == TExportWriter::TabText;
        writeTextTable(fileName, rows, data, tab ? QStringLiteral("\t") : QStringLiteral(";"), flags.TextAnsi, wf);
        result.Show = !showResult ? TExportShow::None : tab ? TExportShow::Document : TExportShow::Shell;
        break;
    }
    case TExportWriter::Excel: {
        const StringList fields = GetCheckedFieldList(rows);
        SaveDatasetToExcel(fileName, data, &fields, wf, showResult, false, flags.UseXLSOle);
        break;
    }
    case TExportWriter::Word:
        throw Exception(QStringLiteral("Сохранение в формате MS Word недоступно в этой системе"));
    case TExportWriter::ClientDataSet: {
        if (fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
            MemDataSet out;
            fillTable(out, rows, data, writer, type, wf, result.Warnings, true);
            WriteFileReplacing(fileName, [&](const QString &temp) { out.SaveToFile(temp, PacketFormat::Xml); });
        } else {
            writeBinaryPacket(fileName, rows, data, wf, result.Warnings);
        }
        result.Show = showResult ? TExportShow::Table : TExportShow::None;
        break;
    }
    case TExportWriter::None:
        throw Exception(QStringLiteral("Не знаю способов сохранить в таблице указанного формата: ")
                        + QFileInfo(fileName).suffix());
    }
    for (const QString &w : result.Warnings)
        CreateHintW(w);
    return result;
}
