#include "ParadoxTable.h"

#include <algorithm>

#include "Codepage.h"
#include "Currency.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "zvDB.h"

#include <QFile>
#include <map>
#include <QLibrary>
#include <QSet>

extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// pxlib reports errors through a handler; the first one is kept and raised after the call.
struct ErrorSink
{
    QString text;
};

void OnError(pxdoc_t *, int, const char *msg, void *data)
{
    auto *sink = static_cast<ErrorSink *>(data);
    if (sink->text.isEmpty())
        sink->text = QString::fromLocal8Bit(msg);
}

// pxlib is opened on first use (Paradox tables are read or written rarely), so that the program
// does not load it and the libraries it pulls in (GLib, libgsf) at every start; booted once.
struct PxApi
{
    decltype(&PX_close) close = nullptr;
    decltype(&PX_create_file) create_file = nullptr;
    decltype(&PX_delete) delete_ = nullptr;
    decltype(&PX_get_data_alpha) get_data_alpha = nullptr;
    decltype(&PX_get_data_bcd) get_data_bcd = nullptr;
    decltype(&PX_get_data_byte) get_data_byte = nullptr;
    decltype(&PX_get_data_double) get_data_double = nullptr;
    decltype(&PX_get_data_long) get_data_long = nullptr;
    decltype(&PX_get_data_short) get_data_short = nullptr;
    decltype(&PX_get_record2) get_record2 = nullptr;
    decltype(&PX_get_recordsize) get_recordsize = nullptr;
    decltype(&PX_new3) new3 = nullptr;
    decltype(&PX_open_file) open_file = nullptr;
    decltype(&PX_put_data_alpha) put_data_alpha = nullptr;
    decltype(&PX_put_data_double) put_data_double = nullptr;
    decltype(&PX_put_data_long) put_data_long = nullptr;
    decltype(&PX_put_data_short) put_data_short = nullptr;
    decltype(&PX_put_record) put_record = nullptr;
    decltype(&PX_set_value) set_value = nullptr;
    decltype(&PX_write_primary_index) write_primary_index = nullptr;
};

const PxApi &px()
{
    static QString failure;
    static const PxApi *const api = []() -> const PxApi * {
        static QLibrary lib(QStringLiteral("px"), 0);
        if (!lib.load()) {
            failure = lib.errorString();
            return nullptr;
        }
        static PxApi a;
        bool all = true;
        auto resolve = [&](auto &f, const char *name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(lib.resolve(name));
            all = all && f;
        };
        decltype(&PX_boot) boot = nullptr;
        resolve(boot, "PX_boot");
        resolve(a.close, "PX_close");
        resolve(a.create_file, "PX_create_file");
        resolve(a.delete_, "PX_delete");
        resolve(a.get_data_alpha, "PX_get_data_alpha");
        resolve(a.get_data_bcd, "PX_get_data_bcd");
        resolve(a.get_data_byte, "PX_get_data_byte");
        resolve(a.get_data_double, "PX_get_data_double");
        resolve(a.get_data_long, "PX_get_data_long");
        resolve(a.get_data_short, "PX_get_data_short");
        resolve(a.get_record2, "PX_get_record2");
        resolve(a.get_recordsize, "PX_get_recordsize");
        resolve(a.new3, "PX_new3");
        resolve(a.open_file, "PX_open_file");
        resolve(a.put_data_alpha, "PX_put_data_alpha");
        resolve(a.put_data_double, "PX_put_data_double");
        resolve(a.put_data_long, "PX_put_data_long");
        resolve(a.put_data_short, "PX_put_data_short");
        resolve(a.put_record, "PX_put_record");
        resolve(a.set_value, "PX_set_value");
        resolve(a.write_primary_index, "PX_write_primary_index");
        if (!all) {
            failure = lib.errorString();
            return nullptr;
        }
        boot();
        return &a;
    }();
    if (!api)
        throw Exception(QStringLiteral("Не загружена библиотека таблиц Paradox: ") + failure);
    return *api;
}

// Julian day of 1.1.0001 minus one: pxlib counts dates from there.
constexpr qint64 ParadoxDayZero = 1721425;

[[noreturn]] void damaged(const QString &what)
{
    throw Exception(QStringLiteral("Таблица Paradox повреждена: ") + what);
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// The header of a table and the chain of its data blocks, checked before pxlib sees the file:
// pxlib trusts them and walks a block chain that loops (or runs past the file) for ever, and
// reads past the file's end as if it were there. The header's numbers must describe the file:
// its blocks lie within it, the chain from the first block visits each block at most once and
// ends, and the records the blocks hold add up to the header's record count.
void checkTable(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть таблицу Paradox ") + fileName + QStringLiteral(": ") + f.errorString());
    const qint64 size = f.size();
    // The common header (0x58 bytes) and, in tables of version 4 and later, the data header.
    const QByteArray h = f.read(0x78);
    if (h.size() < 0x58)
        damaged(QStringLiteral("файл короче заголовка"));
    const int recordSize = le16(h, 0x00), headerSize = le16(h, 0x02);
    const quint8 fileType = quint8(h[0x04]), blockKb = quint8(h[0x05]);
    const quint32 records = quint32(le16(h, 0x06)) | quint32(le16(h, 0x08)) << 16;
    const int blocks = le16(h, 0x0C), firstBlock = le16(h, 0x0E), lastBlock = le16(h, 0x10);
    const int fieldCount = qint16(le16(h, 0x21));
    const quint8 version = quint8(h[0x39]);
    // 0: a table with a primary key, 2: one without; the other types are index files.
    if (fileType != 0 && fileType != 2)
        damaged(QStringLiteral("файл не является таблицей данных (тип %1)").arg(fileType));
    if (version < 3 || version > 15)
        damaged(QStringLiteral("неизвестная версия файла (%1)").arg(version));
    if (blockKb < 1 || blockKb > 32)
        damaged(QStringLiteral("неверный размер блока (%1 КБ)").arg(blockKb));
    // Versions 4.0 to 7 (5 to 12) carry the data header before the field descriptions.
    const bool dataHeader = version >= 5 && version <= 12;
    const qint64 fieldsAt = dataHeader ? 0x78 : 0x58;
    if (h.size() < fieldsAt)
        damaged(QStringLiteral("файл короче заголовка"));
    // A table protected by a password keeps its key here (0xFF00FF00: in the data header, which
    // older versions do not have). pxlib deciphers its blocks, so the chain checked below would
    // not be the one pxlib walks; such a table is refused, as it could not be opened without
    // its password before either.
    const quint32 key = quint32(le16(h, 0x25)) | quint32(le16(h, 0x27)) << 16;
    if (key == 0xFF00FF00 && !dataHeader)
        damaged(QStringLiteral("неверный заголовок"));
    if (key != 0 && (key != 0xFF00FF00 || (quint32(le16(h, 0x5C)) | quint32(le16(h, 0x5E)) << 16) != 0))
        throw Exception(QStringLiteral("Таблица Paradox защищена паролем: такие таблицы не читаются"));
    if (recordSize == 0 || fieldCount <= 0 || headerSize < fieldsAt + 2 * fieldCount || headerSize > size)
        damaged(QStringLiteral("неверный заголовок"));
    const qint64 blockSize = qint64(blockKb) * 1024;
    if (headerSize + blocks * blockSize > size)
        damaged(QStringLiteral("заголовок описывает %1 блоков, в файле их меньше").arg(blocks));
    if (firstBlock > blocks || lastBlock > blocks || (records > 0 && firstBlock == 0))
        damaged(QStringLiteral("неверный номер первого или последнего блока"));

    // The data blocks: next block, previous block, the size of the records past the first
    // (minus one record in an empty block), then the records; counted as pxlib counts them.
    std::vector<bool> seen(size_t(blocks) + 1, false);
    qint64 counted = 0;
    for (int n = firstBlock; n != 0;) {
        if (n > blocks || seen[size_t(n)])
            damaged(QStringLiteral("цепочка блоков данных неверна (блок %1)").arg(n));
        seen[size_t(n)] = true;
        f.seek(headerSize + (n - 1) * blockSize);
        const QByteArray head = f.read(6);
        if (head.size() < 6)
            damaged(QStringLiteral("блок %1 обрезан").arg(n));
        const qint64 inBlock = qint16(le16(head, 4)) / recordSize + 1;
        if (inBlock < 0 || inBlock * recordSize > blockSize - 6)
            damaged(QStringLiteral("в блоке %1 неверное число записей").arg(n));
        counted += inBlock;
        n = le16(head, 0);
    }
    if (counted != qint64(records))
        damaged(QStringLiteral("в заголовке %1 записей, в блоках данных %2").arg(records).arg(counted));
}

} // namespace

namespace {

// Whether a field of a type the reader reads has a length the library reads it by safely. The
// library copies a number, a currency or a timestamp by the field's length into 8 bytes: those
// must have exactly 8; it copies a short, a long, a date, a time or a logical by the type's own
// size: those must have at least that; BCD has 17 bytes of 32 digits, up to 32 after the point.
bool lengthFitsType(char type, int length, int decimals)
{
    switch (type) {
    case pxfAlpha: return length >= 1 && length <= 255;
    case pxfShort: return length >= 2;
    case pxfLong: case pxfAutoInc: case pxfDate: case pxfTime: return length >= 4;
    case pxfNumber: case pxfCurrency: case pxfTimestamp: return length == 8;
    case pxfLogical: return length >= 1;
    case pxfBCD: return length == 17 && decimals >= 0 && decimals <= 32;
    default: return true;
    }
}

// One value (not Null) into its place p of a record: a field of the given type and length;
// text is what an alpha field takes.
void putValue(pxdoc_t *doc, char type, int len, char *p, const Variant &v, const QString &text, Codepage::Page page)
{
    switch (type) {
    case pxfShort: px().put_data_short(doc, p, len, short(v.toInt())); break;
    case pxfLong: px().put_data_long(doc, p, len, v.toInt()); break;
    case pxfNumber: {
        const double x = v.type() == Variant::Int64 ? double(v.toInt64()) : v.toDouble();
        if (std::isnan(x) && len == 8) {
            // A NaN is stored as Paradox stores a positive number, with the sign bit
            // set: fff8000000000000 (the library would turn all its bits over).
            static const char nan[8] = {char(0xff), char(0xf8), 0, 0, 0, 0, 0, 0};
            std::memcpy(p, nan, 8);
        } else {
            px().put_data_double(doc, p, len, x);
        }
        break;
    }
    case pxfCurrency: px().put_data_double(doc, p, len, (v.type() == Variant::CurrencyT ? v.toCurrency().toDouble() : v.toDouble())); break;
    case pxfDate:
        px().put_data_long(doc, p, len, int(std::floor(v.toDateTime()) + dt::JulianDayOfZero - ParadoxDayZero));
        break;
    case pxfTime: {
        const double t = v.toDateTime();
        px().put_data_long(doc, p, len, int(qRound((t - std::floor(t)) * dt::MSecsPerDay)));
        break;
    }
    case pxfTimestamp:
        px().put_data_double(doc, p, len,
                           std::round((v.toDateTime() - double(ParadoxDayZero - dt::JulianDayOfZero)) * dt::MSecsPerDay));
        break;
    case pxfLogical: *p = char(v.toBool() ? 0x81 : 0x80); break; // the high bit: not Null
    default: {
        QByteArray bytes = Codepage::fromUnicode(text, page).left(len);
        if (!bytes.isEmpty())
            px().put_data_alpha(doc, p, len, bytes.data());
    }
    }
}

} // namespace

namespace {

// A table opened through pxlib after its header and blocks were checked, with the columns it
// reads: the fields ReadFile gives, in order, are its stored columns.
struct OpenedTable
{
    struct Column
    {
        int offset;
        int length;
        char type;
        bool stored;
        int decimals; // a BCD value's digits after the point
    };
    ErrorSink sink; // before doc: pxlib reports into it until the table is closed
    std::unique_ptr<pxdoc_t, void (*)(pxdoc_t *)> doc{nullptr, [](pxdoc_t *) {}};
    pxhead_t *head = nullptr;
    Codepage::Page page = Codepage::Cp1251;
    int recordSize = 0;
    std::vector<Column> columns;
    FieldDefs defs;
};

void openTable(const QString &fileName, OpenedTable &t)
{
    checkTable(fileName);
    px();
    // What pxlib still finds wrong is told in the program's words; its own English text is
    // of no use to the user.
    auto fail = [&](const QString &what) { damaged(what); };
    t.doc = std::unique_ptr<pxdoc_t, void (*)(pxdoc_t *)>(
        px().new3(OnError, nullptr, nullptr, nullptr, &t.sink), [](pxdoc_t *p) {
            px().close(p);
            px().delete_(p);
        });
    if (!t.doc)
        throw Exception(QStringLiteral("Не удалось создать объект таблицы Paradox"));
    if (px().open_file(t.doc.get(), QFile::encodeName(fileName).constData()) < 0)
        fail(QStringLiteral("не удалось прочитать заголовок"));
    pxhead_t *head = t.head = t.doc->px_head;
    if (!head || head->px_numfields <= 0 || !head->px_fields)
        fail(QStringLiteral("в таблице нет полей"));
    const Codepage::Page page = t.page = head->px_doscodepage == 866 ? Codepage::Cp866 : Codepage::Cp1251;
    const int fieldCount = head->px_numfields;
    const int recordSize = t.recordSize = px().get_recordsize(t.doc.get());
    if (recordSize <= 0)
        fail(QStringLiteral("неверная длина записи"));
    FieldDefs &defs = t.defs;
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const pxfield_t &f = head->px_fields[i];
        OpenedTable::Column c{offset, f.px_flen, f.px_ftype, true, f.px_fdc};
        offset += f.px_flen;
        const QString name = Codepage::toUnicode(QByteArray(f.px_fname ? f.px_fname : ""), page).trimmed();
        ::DataType type = ftUnknown;
        switch (f.px_ftype) {
        case pxfAlpha: type = ftString; break;
        case pxfShort: case pxfLong: case pxfAutoInc: type = ftInteger; break;
        case pxfNumber: case pxfBCD: type = ftFloat; break;
        case pxfCurrency: type = ftCurrency; break;
        case pxfDate: type = ftDate; break;
        case pxfTime: type = ftTime; break;
        case pxfTimestamp: type = ftDateTime; break;
        case pxfLogical: type = ftBoolean; break;
        case pxfMemoBLOb: case pxfBLOb: case pxfFmtMemoBLOb: case pxfOLE: case pxfGraphic: case pxfBytes:
            c.stored = false; // kept in the blob file or of no use here
            break;
        default: fail(QStringLiteral("неизвестный тип поля %1 (%2)").arg(name).arg(int(quint8(f.px_ftype))));
        }
        // The library copies a value's bytes by the field's length into a variable of its type:
        // a length its type cannot have is a damaged table.
        if (c.stored && !lengthFitsType(c.type, c.length, c.decimals))
            fail(QStringLiteral("неверная длина поля %1: %2").arg(name).arg(c.length));
        if (c.stored) {
            if (name.isEmpty() || defs.IndexOf(name) >= 0)
                fail(QStringLiteral("неверное имя поля"));
            defs.Add(name, type, type == ftString ? f.px_flen : 0);
        }
        t.columns.push_back(c);
    }
    if (offset > recordSize)
        fail(QStringLiteral("поля не помещаются в запись"));
    if (defs.isEmpty())
        fail(QStringLiteral("в таблице нет полей, которые можно прочитать"));

}

} // namespace

namespace ParadoxTable {

void ReadFile(const QString &fileName, MemDataSet &dest, Info *info)
{
    OpenedTable t;
    openTable(fileName, t);
    auto fail = [&](const QString &what) { damaged(what); };
    const std::unique_ptr<pxdoc_t, void (*)(pxdoc_t *)> &doc = t.doc;
    pxhead_t *head = t.head;
    const Codepage::Page page = t.page;
    const int recordSize = t.recordSize;
    const std::vector<OpenedTable::Column> &columns = t.columns;
    const FieldDefs &defs = t.defs;
    ErrorSink &sink = t.sink;
    if (info) {
        info->KeyFields = head->px_primarykeyfields;
        info->CodePage = page == Codepage::Cp866 ? 866 : 1251;
    }

    std::vector<std::vector<Variant>> rows;
    QByteArray buffer(recordSize, '\0');
    const int recordCount = head->px_numrecords;
    for (int r = 0; r < recordCount; ++r) {
        int deleted = 0;
        pxdatablockinfo_t info;
        if (!px().get_record2(doc.get(), r, buffer.data(), &deleted, &info))
            fail(QStringLiteral("не удалось прочитать запись %1").arg(r + 1));
        if (deleted)
            continue;
        std::vector<Variant> values;
        for (const OpenedTable::Column &c : columns) {
            if (!c.stored)
                continue;
            char *p = buffer.data() + c.offset;
            Variant v = Variant::null();
            // A value of zero bytes is Null in every type (pxlib reads a zero short or long as
            // its type's lowest number).
            if (std::all_of(p, p + c.length, [](char b) { return b == 0; })) {
                values.push_back(v);
                continue;
            }
            switch (c.type) {
            case pxfAlpha: {
                char *s = nullptr;
                if (px().get_data_alpha(doc.get(), p, c.length, &s) > 0 && s) {
                    v = Variant(Codepage::toUnicode(QByteArray(s), page));
                    doc->free(doc.get(), s);
                }
                break;
            }
            case pxfShort: {
                short int x;
                if (px().get_data_short(doc.get(), p, c.length, &x) > 0)
                    v = Variant(int(x));
                break;
            }
            case pxfLong: case pxfAutoInc: {
                long x;
                if (px().get_data_long(doc.get(), p, c.length, &x) > 0)
                    v = Variant(int(x));
                break;
            }
            case pxfNumber: {
                double x;
                if (px().get_data_double(doc.get(), p, c.length, &x) > 0)
                    v = Variant(x);
                break;
            }
            case pxfCurrency: {
                double x;
                if (px().get_data_double(doc.get(), p, c.length, &x) > 0)
                    v = Variant(Currency::fromDouble(x));
                break;
            }
            case pxfBCD: {
                // The library takes the field's digits after the point, and keeps the text it
                // made for a value that claims other digits, giving nothing: such a value is not
                // given to it and stays Null.
                if ((quint8(p[0]) & 0x3F) != c.decimals)
                    break;
                char *s = nullptr;
                if (px().get_data_bcd(doc.get(), reinterpret_cast<unsigned char *>(p), c.decimals, &s) > 0 && s) {
                    v = Variant(std::strtod(s, nullptr));
                    doc->free(doc.get(), s);
                }
                break;
            }
            case pxfDate: {
                long x;
                if (px().get_data_long(doc.get(), p, c.length, &x) > 0 && x > 0)
                    v = Variant::fromDateTime(DateTime(double(x + ParadoxDayZero - dt::JulianDayOfZero)));
                break;
            }
            case pxfTime: {
                long x;
                if (px().get_data_long(doc.get(), p, c.length, &x) > 0)
                    v = Variant::fromDateTime(DateTime(double(x) / dt::MSecsPerDay));
                break;
            }
            case pxfTimestamp: {
                double x;
                if (px().get_data_double(doc.get(), p, c.length, &x) > 0 && x > 0)
                    v = Variant::fromDateTime(DateTime(x / dt::MSecsPerDay + double(ParadoxDayZero - dt::JulianDayOfZero)));
                break;
            }
            case pxfLogical: {
                char x;
                if (px().get_data_byte(doc.get(), p, c.length, &x) > 0)
                    v = Variant(x != 0);
                break;
            }
            default:
                break;
            }
            values.push_back(std::move(v));
        }
        rows.push_back(std::move(values));
    }
    if (!sink.text.isEmpty())
        fail(QStringLiteral("не удалось прочитать записи"));
    dest.Close();
    dest.ClearFields();
    dest.AssignData(defs, std::move(rows));
    dest.First();
}

bool UpdateRecords(const QString &fileName, const std::vector<RecordChange> &changes)
{
    std::vector<std::pair<qint64, QByteArray>> writes; // the record's place in the file, its new bytes
    {
        OpenedTable t;
        openTable(fileName, t);
        std::vector<int> stored; // the column of each field read
        for (size_t i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].stored)
                stored.push_back(int(i));
        std::map<int, const RecordChange *> byRow;
        for (const RecordChange &c : changes)
            byRow[c.Row] = &c;
        QByteArray buffer(t.recordSize, '\0');
        int row = 0;
        for (int r = 0; r < t.head->px_numrecords && !byRow.empty(); ++r) {
            int deleted = 0;
            pxdatablockinfo_t info;
            if (!px().get_record2(t.doc.get(), r, buffer.data(), &deleted, &info))
                damaged(QStringLiteral("не удалось прочитать запись %1").arg(r + 1));
            if (deleted)
                continue;
            const auto it = byRow.find(row++);
            if (it == byRow.end())
                continue;
            for (const auto &[field, value] : it->second->Values) {
                if (field < 0 || size_t(field) >= stored.size())
                    continue;
                const OpenedTable::Column &c = t.columns[size_t(stored[size_t(field)])];
                if (c.type == pxfBCD)
                    return false; // read, never written here
                char *p = buffer.data() + c.offset;
                std::memset(p, 0, size_t(c.length)); // zero bytes: Null
                if (!value.isNullOrEmpty())
                    putValue(t.doc.get(), c.type == pxfAutoInc ? pxfLong : c.type, c.length, p, value,
                             c.type == pxfAlpha ? value.toString() : QString(), t.page);
            }
            writes.emplace_back(qint64(info.recordpos), buffer);
            byRow.erase(it);
        }
        if (!byRow.empty())
            damaged(QStringLiteral("нет записи %1").arg(byRow.begin()->first + 1));
        if (!t.sink.text.isEmpty())
            damaged(QStringLiteral("не удалось прочитать записи"));
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(" для записи: ") + f.errorString());
    for (const auto &[at, bytes] : writes)
        if (!f.seek(at) || f.write(bytes) != bytes.size())
            throw Exception(QStringLiteral("Ошибка записи таблицы ") + fileName + QStringLiteral(": ") + f.errorString());
    if (!f.flush())
        throw Exception(QStringLiteral("Ошибка записи таблицы ") + fileName + QStringLiteral(": ") + f.errorString());
    return true;
}

void WriteFile(const QString &fileName, DataSet &source, const WriteOptions &options)
{
    const Codepage::Page page = options.CodePage == 866 ? Codepage::Cp866 : Codepage::Cp1251;
    auto failed = [&](const QString &what) {
        throw Exception(QStringLiteral("Не удалось записать таблицу Paradox ") + fileName + QStringLiteral(": ") + what);
    };
    const int n = source.FieldCount();
    if (n == 0)
        failed(QStringLiteral("в таблице нет полей"));
    px();
    ErrorSink sink;
    std::unique_ptr<pxdoc_t, void (*)(pxdoc_t *)> doc(
        px().new3(OnError, nullptr, nullptr, nullptr, &sink), [](pxdoc_t *p) {
            px().close(p);
            px().delete_(p);
        });
    if (!doc)
        failed(QStringLiteral("не удалось создать объект таблицы"));
    // pxlib takes the field array and its names over and frees them with the table
    auto *fields = static_cast<pxfield_t *>(std::calloc(size_t(n), sizeof(pxfield_t)));
    QSet<QByteArray> used;
    std::vector<int> offsets;
    int recordSize = 0;
    for (int i = 0; i < n; ++i) {
        const Field *f = source.Fields(i);
        QByteArray base = Codepage::fromUnicode(f->FieldName().trimmed(), page);
        if (base.isEmpty())
            base = "FIELD";
        QByteArray name = base.left(25);
        for (int k = 1; used.contains(name.toUpper()); ++k) {
            const QByteArray suffix = QByteArray::number(k);
            name = base.left(25 - suffix.size()) + suffix;
        }
        used.insert(name.toUpper());
        char type = pxfAlpha;
        int length = 255;
        switch (f->DataType()) {
        case ftString: case ftWideString: length = qBound(1, f->Size() > 0 ? f->Size() : 255, 255); break;
        // a short's lowest number, -32768, is stored as zero bytes, which Paradox reads as Null:
        // 16-bit integers go into a long
        case ftSmallint: case ftInteger: case ftAutoInc: type = pxfLong; length = 4; break;
        case ftLargeint: case ftFloat: case ftBCD: case ftFMTBcd: type = pxfNumber; length = 8; break;
        case ftCurrency: type = pxfCurrency; length = 8; break;
        case ftDate: type = pxfDate; length = 4; break;
        case ftTime: type = pxfTime; length = 4; break;
        case ftDateTime: type = pxfTimestamp; length = 8; break;
        case ftBoolean: type = pxfLogical; length = 1; break;
        default: break;
        }
        fields[i] = {strdup(name.constData()), type, length, 0};
        offsets.push_back(recordSize);
        recordSize += length;
    }
    const QByteArray path = QFile::encodeName(fileName);
    const int keys = qBound(0, options.KeyFields, n);
    // the key fields of the primary index, with its three own columns (block, count, spare)
    std::vector<pxfield_t> keyFields;
    for (int i = 0; i < keys; ++i) {
        keyFields.push_back(fields[i]);
    }
    if (px().create_file(doc.get(), fields, n, path.constData(), keys > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
        failed(sink.text.isEmpty() ? QStringLiteral("файл не создан") : sink.text);
    px().set_value(doc.get(), "codepage", float(options.CodePage));
    if (keys > 0)
        px().set_value(doc.get(), "numprimkeys", float(keys));

    OpenScope open(&source);
    QByteArray record(recordSize, '\0');
    for (source.First(); !source.Eof(); source.Next()) {
        record.fill('\0');
        for (int i = 0; i < n; ++i) {
            const Field *f = source.Fields(i);
            if (f->IsNull())
                continue; // a zeroed value is Null
            char *p = record.data() + offsets[size_t(i)];
            putValue(doc.get(), fields[i].px_ftype, fields[i].px_flen, p, f->Value(),
                     fields[i].px_ftype == pxfAlpha ? f->AsString() : QString(), page);
        }
        if (px().put_record(doc.get(), record.data()) < 0)
            failed(sink.text.isEmpty() ? QStringLiteral("запись не добавлена") : sink.text);
    }
    if (!sink.text.isEmpty())
        failed(sink.text);
    if (keys > 0) {
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        const QString base = dot > fileName.lastIndexOf(QLatin1Char('/')) ? fileName.left(dot) : fileName;
        const QString pxName = base + (fileName.mid(dot) == fileName.mid(dot).toLower() ? QStringLiteral(".px") : QStringLiteral(".PX"));
        ErrorSink indexSink;
        std::unique_ptr<pxdoc_t, void (*)(pxdoc_t *)> index(
            px().new3(OnError, nullptr, nullptr, nullptr, &indexSink), [](pxdoc_t *p) {
                px().close(p);
                px().delete_(p);
            });
        auto *ifields = static_cast<pxfield_t *>(std::calloc(size_t(keys + 3), sizeof(pxfield_t)));
        for (int i = 0; i < keys; ++i)
            ifields[i] = {strdup(keyFields[size_t(i)].px_fname), keyFields[size_t(i)].px_ftype, keyFields[size_t(i)].px_flen, 0};
        for (int i = 0; i < 3; ++i)
            ifields[keys + i] = {strdup(i == 0 ? "Block" : i == 1 ? "Count" : "Spare"), pxfShort, 2, 0};
        if (!index || px().create_file(index.get(), ifields, keys + 3, QFile::encodeName(pxName).constData(), pxfFileTypPrimIndex) < 0
            || px().write_primary_index(doc.get(), index.get()) < 0)
            failed(QStringLiteral("не записан первичный индекс: ") + indexSink.text + sink.text);
    }
}

} // namespace ParadoxTable
