/*
 * Reads a whole Paradox table through pxlib and puts its rows into a MemDataSet. The table's field
 * list is first turned into columns with byte offsets and matching field definitions, then each
 * record's raw bytes are decoded column by column into variants. The destination is touched only
 * after the last record has been read, so a read that fails leaves its former contents in place.
 */
#include "ParadoxTable.h"

#include "Codepage.h"
#include "Currency.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "MemDataSet.h"

#include <QFile>

extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// pxlib reports errors through a handler; the first one is kept and raised after the call.
struct ErrorSink
{
    QString text;
};

// Only records the text: an exception thrown here would have to unwind through pxlib's C frames.
void OnError(pxdoc_t *, int, const char *msg, void *data)
{
    auto *sink = static_cast<ErrorSink *>(data);
    if (sink->text.isEmpty())
        sink->text = QString::fromLocal8Bit(msg);
}

// Lets pxlib be initialised once per process, even when several threads start reading at the same
// time.
void Boot()
{
    static std::once_flag once;
    std::call_once(once, [] { PX_boot(); });
}

// Julian day of 1.1.0001 minus one: pxlib counts dates from there.
constexpr qint64 ParadoxDayZero = 1721425;

} // namespace

namespace ParadoxTable {

void ReadFile(const QString &fileName, MemDataSet &dest)
{
    Boot();
    // Declared before the document so that it outlives it: closing the table in the deleter may
    // still report into it.
    ErrorSink sink;
    // Throws on every call, so the code after a check can rely on the condition; the library's own
    // message wins over the fallback.
    auto fail = [&](const QString &fallback) {
        throw Exception(sink.text.isEmpty() ? fallback : sink.text);
    };
    std::unique_ptr<pxdoc_t, void (*)(pxdoc_t *)> doc(
        PX_new3(OnError, nullptr, nullptr, nullptr, &sink), [](pxdoc_t *p) {
            PX_close(p);
            PX_delete(p);
        });
    if (!doc)
        fail(QStringLiteral("не удалось создать объект таблицы Paradox"));
    if (PX_open_file(doc.get(), QFile::encodeName(fileName).constData()) < 0)
        fail(QStringLiteral("не удалось открыть таблицу Paradox"));
    pxhead_t *head = doc->px_head;
    if (!head || head->px_numfields <= 0 || !head->px_fields)
        fail(QStringLiteral("в таблице нет полей"));
    // Every code page other than 866 is read as Windows-1251.
    const Codepage::Page page = head->px_doscodepage == 866 ? Codepage::Cp866 : Codepage::Cp1251;
    const int fieldCount = head->px_numfields;
    const int recordSize = PX_get_recordsize(doc.get());
    if (recordSize <= 0)
        fail(QStringLiteral("неверная длина записи"));

    struct Column
    {
        int offset;
        int length;
        char type;
        // False for a field type that has no counterpart here; such a column gets neither a
        // definition nor a value.
        bool stored;
    };
    std::vector<Column> columns;
    FieldDefs defs;
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const pxfield_t &f = head->px_fields[i];
        Column c{offset, f.px_flen, f.px_ftype, true};
        // Advances for skipped fields too, because their bytes still occupy the record: lengths
        // 10, 10 and 2 give offsets 0, 10 and 20 even when the second field isn't stored.
        offset += f.px_flen;
        const QString name = QString::fromLatin1(f.px_fname ? f.px_fname : "").trimmed();
        ::DataType type = ftUnknown;
        switch (f.px_ftype) {
        case pxfAlpha: type = ftString; break;
        case pxfShort: case pxfLong: case pxfAutoInc: type = ftInteger; break;
        case pxfNumber: case pxfBCD: type = ftFloat; break;
        case pxfCurrency: type = ftCurrency; break;
        case pxfDate: type = ftDate; break;
        case pxfTime: case pxfTimestamp: type = ftDateTime; break;
        case pxfLogical: type = ftBoolean; break;
        default: c.stored = false; break;
        }
        if (c.stored) {
            if (name.isEmpty() || defs.IndexOf(name) >= 0)
                fail(QStringLiteral("неверное имя поля"));
            defs.Add(name, type, type == ftString ? f.px_flen : 0);
        }
        columns.push_back(c);
    }
    // The buffer holds exactly recordSize bytes, so this check keeps every column's bytes inside
    // it.
    if (offset > recordSize)
        fail(QStringLiteral("поля не помещаются в запись"));

    std::vector<std::vector<Variant>> rows;
    QByteArray buffer(recordSize, '\0');
    const int recordCount = head->px_numrecords;
    for (int r = 0; r < recordCount; ++r) {
        int deleted = 0;
        pxdatablockinfo_t info;
        if (!PX_get_record2(doc.get(), r, buffer.data(), &deleted, &info))
            fail(QStringLiteral("не удалось прочитать запись %1").arg(r + 1));
        if (deleted)
            continue;
        std::vector<Variant> values;
        for (const Column &c : columns) {
            if (!c.stored)
                continue;
            char *p = buffer.data() + c.offset;
            // Stays null unless the getter below reports a positive result, which is how blank
            // fields come out as null.
            Variant v = Variant::null();
            switch (c.type) {
            case pxfAlpha: {
                char *s = nullptr;
                if (PX_get_data_alpha(doc.get(), p, c.length, &s) > 0 && s) {
                    v = Variant(Codepage::toUnicode(QByteArray(s), page));
                    // The string was allocated by pxlib, so it goes back through the document's
                    // own free function after the text has been converted.
                    doc->free(doc.get(), s);
                }
                break;
            }
            case pxfShort: {
                short int x;
                if (PX_get_data_short(doc.get(), p, c.length, &x) > 0)
                    v = Variant(int(x));
                break;
            }
            case pxfLong: case pxfAutoInc: {
                long x;
                if (PX_get_data_long(doc.get(), p, c.length, &x) > 0)
                    v = Variant(int(x));
                break;
            }
            case pxfNumber: {
                double x;
                if (PX_get_data_double(doc.get(), p, c.length, &x) > 0)
                    v = Variant(x);
                break;
            }
            case pxfCurrency: {
                double x;
                if (PX_get_data_double(doc.get(), p, c.length, &x) > 0)
                    v = Variant(Currency::fromDouble(x));
                break;
            }
            case pxfBCD: {
                char *s = nullptr;
                if (PX_get_data_bcd(doc.get(), reinterpret_cast<unsigned char *>(p), c.length, &s) > 0 && s) {
                    v = Variant(std::strtod(s, nullptr));
                    doc->free(doc.get(), s);
                }
                break;
            }
            case pxfDate: {
                long x;
                // Day 1 becomes Julian day 1721426, which is 1.1.0001; subtracting JulianDayOfZero
                // then moves the count to DateTime's own zero day. Counts of zero or less stay
                // null.
                if (PX_get_data_long(doc.get(), p, c.length, &x) > 0 && x > 0)
                    v = Variant::fromDateTime(DateTime(double(x + ParadoxDayZero - dt::JulianDayOfZero)));
                break;
            }
            case pxfTime: {
                long x;
                if (PX_get_data_long(doc.get(), p, c.length, &x) > 0)
                    v = Variant::fromDateTime(DateTime(double(x) / dt::MSecsPerDay));
                break;
            }
            case pxfTimestamp: {
                double x;
                if (PX_get_data_double(doc.get(), p, c.length, &x) > 0 && x > 0)
                    v = Variant::fromDateTime(DateTime(x / dt::MSecsPerDay + double(ParadoxDayZero - dt::JulianDayOfZero)));
                break;
            }
            case pxfLogical: {
                char x;
                if (PX_get_data_byte(doc.get(), p, c.length, &x) > 0)
                    v = Variant(x != 0);
                break;
            }
            default:
                break;
            }
            // Runs once for each stored column, null or not, so that the values stay in step with
            // the field definitions.
            values.push_back(std::move(v));
        }
        rows.push_back(std::move(values));
    }
    // Catches an error that pxlib reported through the handler although the call itself returned
    // success; the sink is never cleared during the read.
    if (!sink.text.isEmpty())
        fail(sink.text);
    // The old fields must go before the new definitions and rows are assigned; the cursor is then
    // left on the first row.
    dest.Close();
    dest.ClearFields();
    dest.AssignData(defs, std::move(rows));
    dest.First();
}

} // namespace ParadoxTable
