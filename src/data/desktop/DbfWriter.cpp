/*
 * Creates dBase and FoxPro tables, changes their records in place, and replaces whole tables
 * through a temporary file renamed over the old name. For a row change, the values are encoded
 * into a record-sized buffer, memo texts go to the memo file, their block numbers are put into the
 * buffer, and the buffer is written at an offset computed from the header. The record count is
 * cached from the header: Append rereads it, while bulk appends rely on it and need FinishBulk at
 * the end to store the end mark and the count. The row methods take no lock themselves, so a
 * caller sharing the table brackets them with TryLock and Unlock.
 */
#include "DbfWriter.h"

#include "Codepage.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "MemDataSet.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTooWide = QStringLiteral("Значение не помещается в поле ");

// Little-endian on any host, because the bytes are taken by shifting: 513 (0x0201) is stored as 01
// 02. Bits above the lowest 16 are dropped.
void put16(char *p, quint32 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}
void put32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
// FoxPro memo files keep their numbers high byte first, unlike the table header, so both byte
// orders are needed here.
void put32be(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[3 - i] = char((v >> (8 * i)) & 0xFF);
}
// The bytes are read as unsigned: a plain char of 0x80 or more could be negative and would then
// fill the higher bits with ones.
quint32 get32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
quint32 get32be(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[3]) | quint32(u[2]) << 8 | quint32(u[1]) << 16 | quint32(u[0]) << 24;
}

[[noreturn]] void IoFail(const QString &fileName)
{
    throw Exception(QStringLiteral("Ошибка записи таблицы ") + fileName + QStringLiteral(": ")
                    + QString::fromLocal8Bit(std::strerror(errno)));
}

// Gives fewer bytes than asked for at the end of the file and an empty array on an error, so
// callers compare the size with what they wanted.
QByteArray ReadFd(int fd, qint64 pos, int n)
{
    QByteArray b(n, '\0');
    const ssize_t r = ::pread(fd, b.data(), size_t(n), pos);
    b.resize(r < 0 ? 0 : int(r));
    return b;
}

void WriteFd(int fd, qint64 pos, const char *data, qint64 size, const QString &fileName)
{
    // pwrite may take only part of the data, so the loop goes on from the first byte not yet
    // written.
    qint64 done = 0;
    while (done < size) {
        const ssize_t w = ::pwrite(fd, data + done, size_t(size - done), pos + done);
        if (w <= 0)
            IoFail(fileName);
        done += w;
    }
}

void WriteFd(int fd, qint64 pos, const QByteArray &bytes, const QString &fileName)
{
    WriteFd(fd, pos, bytes.constData(), bytes.size(), fileName);
}

// The first byte of the table header. dBase levels show a memo file in this byte; level 25 has one
// value for both cases, so Create marks the memo elsewhere in the header.
quint8 VersionFor(int level, bool memo)
{
    switch (level) {
    case 3: return memo ? 0x83 : 0x03;
    case 4: case 5: return memo ? 0x8B : 0x03;
    case 7: return memo ? 0x8C : 0x04;
    case 25: return 0x30;
    default:
        throw Exception(QStringLiteral("Уровень %1 таблиц dBase не поддерживается в этой системе").arg(level));
    }
}

QString MemoNameFor(const QString &fileName, bool foxPro)
{
    const QFileInfo fi(fileName);
    // The memo extension follows the case of the table's: "orders.dbf" gives "orders.dbt",
    // "ORDERS.DBF" gives "ORDERS.DBT". A mixed-case or missing extension gives upper case.
    const bool lower = fi.suffix() == fi.suffix().toLower() && !fi.suffix().isEmpty();
    QString ext = foxPro ? QStringLiteral(".FPT") : QStringLiteral(".DBT");
    if (lower)
        ext = ext.toLower();
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + ext;
}

QByteArray MemoHeader(bool foxPro, bool dBase4)
{
    QByteArray h(512, '\0');
    if (foxPro) {
        // The number of the first free block: the 512-byte header fills blocks 0 to 7 of 64 bytes,
        // so texts start at block 8. The block size follows in bytes 6 and 7, high byte first.
        put32be(h.data(), 512 / 64);
        h[6] = 0;
        h[7] = 64;
    } else {
        // The header is block 0 of 512 bytes, so the first text goes to block 1. The dBase IV kind
        // also states its block size at byte 20, where writeMemos reads it back.
        put32(h.data(), 1);
        if (dBase4) {
            h[16] = 0;
            put16(h.data() + 20, 512);
        } else {
            h[16] = 0x03;
        }
    }
    return h;
}

// Deletes the index files of a table: name.MDX and name.CDX in any case of the extension.
void DeleteIndexFiles(const QString &fileName)
{
    const QFileInfo fi(fileName);
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    for (const char *e : {".MDX", ".mdx", ".CDX", ".cdx"})
        QFile::remove(base + QLatin1String(e));
}

} // namespace

// Puts a table written under temp (with its memo tempMemo when memo) in place of fileName. The
// memo goes first: once the table is renamed its memo pointers are read from the memo of its own
// name, so that memo must already be the new one. A memo of the old table under another name
// (".FPT" against ".DBT") is removed afterwards, as is the memo file when the new table has none.
void InstallRewritten(const QString &temp, const QString &tempMemo, bool memo, const QString &fileName, bool fox,
                      const QString &oldMemo)
{
    const QString newMemo = MemoNameFor(fileName, fox);
    if (memo && ::rename(QFile::encodeName(tempMemo).constData(), QFile::encodeName(newMemo).constData()) != 0) {
        QFile::remove(temp);
        QFile::remove(tempMemo);
        IoFail(newMemo);
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(temp);
        QFile::remove(tempMemo);
        IoFail(fileName);
    }
    // Absolute paths are compared so that a memo just replaced under the same name is not deleted
    // as the old one.
    if (!oldMemo.isEmpty() && (!memo || QFileInfo(oldMemo).absoluteFilePath() != QFileInfo(newMemo).absoluteFilePath()))
        QFile::remove(oldMemo);
}

// Chooses the stored type and width for a data type. Integer widths fit the longest value with its
// sign: -32768 takes 6 characters, -2147483648 takes 11 and the lowest 64-bit number 20. Below
// level 25 a date with time becomes a plain date and loses its time of day.
DbfFieldSpec DbfWriter::SpecFor(const QString &name, ::DataType type, int size, int precision, int level)
{
    const bool fox = level == 25;
    DbfFieldSpec s{name, 'C', 1, 0};
    switch (type) {
    case ftSmallint: s.Type = 'N'; s.Length = 6; break;
    case ftInteger: case ftAutoInc:
        if (fox) { s.Type = 'I'; s.Length = 4; }
        else { s.Type = 'N'; s.Length = 11; }
        break;
    case ftLargeint: s.Type = 'N'; s.Length = 20; break;
    case ftFloat: case ftBCD: case ftFMTBcd:
        // A precision from 1 to 15 is kept; anything else gives 6 decimals, so 2 stays 2 while 0
        // and 18 both become 6.
        s.Type = 'N'; s.Length = 20; s.Decimals = precision > 0 && precision <= 15 ? precision : 6;
        break;
    case ftCurrency:
        if (fox) { s.Type = 'Y'; s.Length = 8; }
        else { s.Type = 'N'; s.Length = 20; s.Decimals = 4; }
        break;
    case ftDate: s.Type = 'D'; s.Length = 8; break;
    case ftDateTime: case ftTime:
        if (fox) { s.Type = 'T'; s.Length = 8; }
        else { s.Type = 'D'; s.Length = 8; }
        break;
    case ftBoolean: s.Type = 'L'; s.Length = 1; break;
    case ftMemo: case ftWideMemo: case ftBlob:
        s.Type = 'M'; s.Length = fox ? 4 : 10;
        break;
    // The width ends up between 1 and 254: size 10 stays 10, while 0 and 300 both give 254.
    default: s.Type = 'C'; s.Length = qBound(1, size > 0 ? size : 254, 254); break;
    }
    return s;
}

// Columns without a known data type are left out, so the result lines up with the value lists that
// encode takes, which skip the same columns.
std::vector<DbfFieldSpec> DbfWriter::SpecsOf(const DbfTable::Header &header)
{
    std::vector<DbfFieldSpec> out;
    for (const DbfTable::Column &c : header.Columns)
        if (c.FieldType != ftUnknown)
            out.push_back({c.Name, c.Type, c.Length, c.Decimals});
    return out;
}

// Whatever can be refused (driver, empty field list, level, record length) is checked before the
// file is opened with Truncate, so a refused call leaves an existing table untouched.
void DbfWriter::Create(const QString &fileName, const std::vector<DbfFieldSpec> &fields, const CreateOptions &options)
{
    const Codepage::Page page = DbfTable::PageOfDriver(options.LanguageDriver);
    if (fields.empty())
        throw Exception(QStringLiteral("В таблице нет полей"));
    bool memo = false;
    for (const DbfFieldSpec &f : fields)
        memo = memo || f.Type == 'M';
    const quint8 version = VersionFor(options.Level, memo);
    const bool fox = options.Level == 25;
    const bool level7 = options.Level == 7;
    const int stride = level7 ? 48 : 32;
    const int start = level7 ? 68 : 32;
    // Three fields at level 3 give 32 + 32 * 3 + 1 = 129 bytes, the last being the 0x0D that ends
    // the field list. Level 25 adds 263 zero bytes after it, making 392.
    const int headerLength = start + stride * int(fields.size()) + 1 + (fox ? 263 : 0);
    // Starts at 1 for the deletion flag in front of the values. The total is stored in 16 bits,
    // hence the limit of 65535.
    int recordLength = 1;
    for (const DbfFieldSpec &f : fields)
        recordLength += f.Length;
    if (recordLength > 65535)
        throw Exception(QStringLiteral("Слишком длинная запись таблицы"));
    QByteArray header(headerLength, '\0');
    const QDate today = QDate::currentDate();
    header[0] = char(version);
    // One byte holds the years since 1900: 2024 is stored as 124.
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
    put16(header.data() + 8, quint32(headerLength));
    put16(header.data() + 10, quint32(recordLength));
    if (fox && memo)
        header[28] = 0x02;
    header[29] = char(options.LanguageDriver);
    int pos = start;
    const int nameMax = level7 ? 31 : 10;
    for (const DbfFieldSpec &f : fields) {
        // The cut is made after encoding, since the limit counts bytes. It leaves at least one
        // zero byte of the 11 or 32 byte name slot, which ends the name.
        const QByteArray name = Codepage::fromUnicode(f.Name.trimmed(), page).left(nameMax);
        std::memcpy(header.data() + pos, name.constData(), size_t(name.size()));
        header[pos + (level7 ? 32 : 11)] = f.Type;
        header[pos + (level7 ? 33 : 16)] = char(f.Length & 0xFF);
        // A character field has no decimals, so this byte carries the high part of its length: 300
        // is stored as 0x2C here before and 0x01 in this one.
        header[pos + (level7 ? 34 : 17)] = char(f.Type == 'C' ? (f.Length >> 8) : f.Decimals);
        pos += stride;
    }
    header[pos] = '\x0D';
    // With no records yet, the end-of-file mark directly follows the header; the first appended
    // record overwrites it.
    header += '\x1A';
    QFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(header) != header.size())
        throw Exception(QStringLiteral("Не удалось создать файл ") + fileName + QStringLiteral(": ") + out.errorString());
    out.close();
    // A memo file of the other kind left from an earlier table would be read instead.
    QFile::remove(MemoNameFor(fileName, !fox));
    if (memo) {
        QFile m(MemoNameFor(fileName, fox));
        const QByteArray mh = MemoHeader(fox, version == 0x8B || version == 0x8C);
        if (!m.open(QIODevice::WriteOnly | QIODevice::Truncate) || m.write(mh) != mh.size())
            throw Exception(QStringLiteral("Не удалось создать файл ") + m.fileName() + QStringLiteral(": ") + m.errorString());
    }
}

// FReadable maps a caller's field index to a header column, counting only columns of a known type.
// If the second of three columns is unknown it holds {0, 2}, so field 1 is column 2.
DbfWriter::DbfWriter(const QString &fileName) : FFileName(fileName)
{
    FHeader = DbfTable::ReadHeader(fileName);
    for (size_t i = 0; i < FHeader.Columns.size(); ++i)
        if (FHeader.Columns[i].FieldType != ftUnknown)
            FReadable.push_back(int(i));
    FFd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CLOEXEC);
    if (FFd < 0)
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(" для записи: ")
                        + QString::fromLocal8Bit(std::strerror(errno)));
    if (FHeader.HasMemo()) {
        QString memo = DbfTable::MemoFileName(fileName, FHeader.FoxPro);
        if (memo.isEmpty()) { // a table whose memo file is missing gets an empty one
            memo = MemoNameFor(fileName, FHeader.FoxPro);
            QFile m(memo);
            // The kind of header follows the same version test that writeMemos uses to choose its
            // block layout, so the two must stay in step.
            const QByteArray mh = MemoHeader(FHeader.FoxPro, !FHeader.FoxPro && FHeader.Version != 0x83);
            if (!m.open(QIODevice::WriteOnly) || m.write(mh) != mh.size())
                throw Exception(QStringLiteral("Не удалось создать файл ") + memo);
        }
        FMemoFd = ::open(QFile::encodeName(memo).constData(), O_RDWR | O_CLOEXEC);
        if (FMemoFd < 0) {
            ::close(FFd);
            throw Exception(QStringLiteral("Не удалось открыть файл ") + memo + QStringLiteral(" для записи"));
        }
    }
}

DbfWriter::~DbfWriter()
{
    if (FMemoFd >= 0)
        ::close(FMemoFd);
    if (FFd >= 0)
        ::close(FFd);
}

// Returns false at once, without waiting, when another holder's lock conflicts. The lock is
// advisory: it holds back only programs that ask for it too. Asking again with the other mode
// converts the lock, and a failed conversion may lose the one held before.
bool DbfWriter::TryLock(bool exclusive)
{
    return ::flock(FFd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

void DbfWriter::Unlock()
{
    ::flock(FFd, LOCK_UN);
}

void DbfWriter::writeAt(qint64 pos, const QByteArray &bytes)
{
    WriteFd(FFd, pos, bytes, FFileName);
}

// Rereads just the record count, bytes 4 to 7, to learn of rows added by other writers. On a short
// read the cached count stays.
void DbfWriter::Refresh()
{
    const QByteArray b = ReadFd(FFd, 4, 4);
    if (b.size() == 4)
        FHeader.RecordCount = get32(b.constData());
}

// A changed row would no longer agree with the index, so the index is dropped before the first
// change. Bit 0x01 of byte 28 is cleared and the others stay (0x03 becomes 0x02), and this comes
// before the files are deleted so that the header does not name a missing index. The check runs
// once per writer.
void DbfWriter::dropProductionIndex()
{
    if (FIndexChecked)
        return;
    FIndexChecked = true;
    char flag = 0;
    if (::pread(FFd, &flag, 1, 28) == 1 && (quint8(flag) & 0x01)) {
        writeAt(28, QByteArray(1, char(quint8(flag) & ~0x01)));
        DeleteIndexFiles(FFileName);
    }
    FHeader.ProductionIndex = false;
}

// Builds a whole record in memory. The values match the columns of a known type in order; missing
// ones at the end count as Null. Memo texts are only collected with their column offsets, so a
// value refused by an exception leaves both files unchanged.
QByteArray DbfWriter::encode(const std::vector<Variant> &values, std::vector<std::pair<int, QByteArray>> &memos) const
{
    QByteArray rec(FHeader.RecordLength, ' ');
    size_t k = 0;
    for (const DbfTable::Column &c : FHeader.Columns) {
        char *p = rec.data() + 1 + c.Offset;
        if (c.FieldType == ftUnknown) {
            // Zero bytes, not blanks: a blank is 0x20, which in a column of bit flags would
            // already have one bit set.
            std::memset(p, 0, size_t(c.Length));
            continue;
        }
        encodeValue(c, k < values.size() ? values[k] : Variant::null(), p, memos);
        ++k;
    }
    // the null flags once every column is in place (they are a column of their own)
    k = 0;
    for (const DbfTable::Column &c : FHeader.Columns) {
        if (c.FieldType == ftUnknown)
            continue;
        if (c.NullBit >= 0 && (k >= values.size() || values[k].isNullOrEmpty()))
            setNullBit(rec.data() + 1, c, true);
        ++k;
    }
    rec[0] = ' ';
    return rec;
}

// The pointer must be to the first byte after the deletion flag, from which column offsets count.
// Bit 10, for example, is mask 0x04 in the second flag byte. Call it only for a column with
// NullBit of 0 or more.
void DbfWriter::setNullBit(char *values, const DbfTable::Column &c, bool null) const
{
    char &byte = values[FHeader.Columns[size_t(FHeader.NullFlags)].Offset + c.NullBit / 8];
    const quint8 mask = quint8(1u << (c.NullBit % 8));
    byte = char(null ? quint8(byte) | mask : quint8(byte) & ~mask);
}

// Expects the column's place at p to be filled with blanks, which already stand for Null in text,
// decimal number and date fields; the other types write their own Null form. Text that is too long
// is cut to the field's bytes, but a number that is too wide is refused, since cut digits would
// give another number.
void DbfWriter::encodeValue(const DbfTable::Column &c, const Variant &v, char *p, std::vector<std::pair<int, QByteArray>> &memos) const
{
    const bool null = v.isNullOrEmpty();
    switch (c.Type) {
    case 'C':
        if (!null) {
            const QByteArray t = DbfTable::EncodeText(v.toString(), FHeader.Page).left(c.Length);
            std::memcpy(p, t.constData(), size_t(t.size()));
        }
        break;
    case 'N': case 'F':
        if (!null) {
            QByteArray t;
            if (c.Decimals > 0) {
                t = QByteArray::number(v.type() == Variant::CurrencyT ? v.toCurrency().toDouble() : v.toDouble(), 'f', c.Decimals);
            } else if (v.type() == Variant::Int32 || v.type() == Variant::Int64 || v.type() == Variant::Bool) {
                // Whole numbers are written without passing through double, which would lose
                // digits above 2^53. They are right-aligned: 42 in a field of 6 starts at the
                // fifth byte. The break leaves the switch, past the common copy below.
                char digits[24];
                const auto r = std::to_chars(digits, digits + sizeof digits, v.toInt64());
                const int n = int(r.ptr - digits);
                if (n > c.Length)
                    throw Exception(kTooWide + c.Name);
                std::memcpy(p + c.Length - n, digits, size_t(n));
                break;
            } else {
                // Halves are rounded away from zero, so 2.5 becomes 3. The bound keeps the
                // conversion to qint64 within its range, which ends near 9.22e18.
                const double d = std::round(v.type() == Variant::CurrencyT ? v.toCurrency().toDouble() : v.toDouble());
                if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                    throw Exception(kTooWide + c.Name);
                t = QByteArray::number(qint64(d));
            }
            // Drops the sign of a value that rounded to zero: -0.004 with two decimals gives
            // "-0.00", whose three zeros equal its size less 2, and becomes "0.00". "-0.05" has
            // only two zeros and keeps its sign. This precedes the width check, so the needless
            // sign cannot cause a refusal.
            if (t == "-0" || (t.startsWith("-0.") && t.count('0') == t.size() - 2))
                t.remove(0, 1);
            if (t.size() > c.Length)
                throw Exception(kTooWide + c.Name);
            std::memcpy(p + c.Length - t.size(), t.constData(), size_t(t.size()));
        }
        break;
    case 'I': put32(p, null ? 0 : quint32(qint32(v.toInt()))); break;
    case 'B': {
        const double d = null ? 0.0 : v.toDouble();
        std::memcpy(p, &d, 8);
        break;
    }
    case 'Y': {
        // The 64 raw bits are stored as two little-endian halves, the low one first; a negative
        // amount keeps its two's complement form.
        const quint64 raw = null ? 0 : quint64(v.toCurrency().raw());
        put32(p, quint32(raw & 0xFFFFFFFFu));
        put32(p + 4, quint32(raw >> 32));
        break;
    }
    case 'D':
        if (!null) {
            int y = 0, m = 0, d = 0;
            dt::DecodeDate(v.toDateTime(), y, m, d);
            // Eight digits without separators: 5 March 987 becomes "09870305". The padding keeps
            // every part in its fixed place.
            const QByteArray t = QByteArray::number(y).rightJustified(4, '0') + QByteArray::number(m).rightJustified(2, '0')
                                 + QByteArray::number(d).rightJustified(2, '0');
            std::memcpy(p, t.constData(), 8);
        }
        break;
    case 'T':
        if (null) {
            std::memset(p, 0, 8);
        } else {
            const double t = v.toDateTime();
            double day = std::floor(t);
            qint64 ms = qRound64((t - day) * 86400000.0);
            // Rounding to milliseconds can reach a full day: 2.9999999999 gives 86400000, which is
            // carried over to day 3 with time 0.
            if (ms >= 86400000) {
                day += 1;
                ms -= 86400000;
            }
            put32(p, quint32(qint32(day) + dt::JulianDayOfZero));
            put32(p + 4, quint32(ms));
        }
        break;
    case 'L': p[0] = null ? '?' : (v.toBool() ? 'T' : 'F'); break;
    case 'M':
        // A pointer of 4 bytes is binary and zero means no text; a pointer in digits stays blank
        // for that. Block numbers for collected texts are filled in later by writeMemos.
        if (c.Length == 4)
            std::memset(p, 0, 4);
        if (!null) {
            const QString text = v.toString();
            if (!text.isEmpty())
                memos.emplace_back(c.Offset, DbfTable::EncodeText(text, FHeader.Page));
        }
        break;
    default:
        break;
    }
}

// Changes chosen fields and leaves the bytes of the other columns as they are in the file. Indexes
// count the columns of a known type; one out of range is skipped.
void DbfWriter::UpdateFields(quint32 recNo, std::span<const std::pair<int, Variant>> changed)
{
    // A number past the cached count may be a row another writer has added since, so the count is
    // read again before the call is refused.
    if (recNo == 0 || recNo > FHeader.RecordCount)
        Refresh();
    if (recNo == 0 || recNo > FHeader.RecordCount)
        throw Exception(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(FFileName));
    // Every value is encoded (and refused) before anything is written, each into its own place
    // of a record-sized buffer; only those places are written.
    QVarLengthArray<char, 1024> rec(FHeader.RecordLength);
    std::memset(rec.data(), ' ', size_t(rec.size()));
    QVarLengthArray<const DbfTable::Column *, 16> cols;
    std::vector<std::pair<const DbfTable::Column *, bool>> nullable; // and whether the new value is Null
    std::vector<std::pair<int, QByteArray>> memos;
    for (const auto &[index, value] : changed) {
        if (index < 0 || size_t(index) >= FReadable.size())
            continue;
        const DbfTable::Column &c = FHeader.Columns[size_t(FReadable[size_t(index)])];
        char *at = rec.data() + 1 + c.Offset;
        // Matters when an index comes twice: without it a shorter second text would keep the tail
        // of the first.
        std::memset(at, ' ', size_t(c.Length));
        encodeValue(c, value, at, memos);
        cols.push_back(&c);
        if (c.NullBit >= 0)
            nullable.push_back({&c, value.isNullOrEmpty()});
    }
    dropProductionIndex();
    if (!memos.empty()) {
        QByteArray whole(rec.constData(), rec.size());
        writeMemos(whole, memos);
        std::memcpy(rec.data(), whole.constData(), size_t(rec.size()));
    }
    // Places that follow one another in the record go out in one write: the same bytes, fewer calls.
    const qint64 base = FHeader.HeaderLength + qint64(recNo - 1) * FHeader.RecordLength + 1;
    // Columns at offsets 0, 10 and 20 with lengths 10, 5 and 4 give two writes, bytes 0 to 14 and
    // 20 to 23. Only neighbours in the given order are joined; another order costs more writes but
    // stores the same bytes.
    for (qsizetype i = 0; i < cols.size();) {
        const int from = cols[i]->Offset;
        int to = from + cols[i]->Length;
        for (++i; i < cols.size() && cols[i]->Offset == to; ++i)
            to += cols[i]->Length;
        WriteFd(FFd, base + from, rec.constData() + 1 + from, to - from, FFileName);
    }
    // The null flags of the changed nullable columns follow their values; the other bits stay.
    if (!nullable.empty()) {
        const DbfTable::Column &flags = FHeader.Columns[size_t(FHeader.NullFlags)];
        QByteArray bytes = ReadFd(FFd, base + flags.Offset, flags.Length);
        if (bytes.size() != flags.Length)
            throw Exception(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(FFileName));
        // setNullBit counts from the start of the values, so the flag bytes sit at their real
        // offset behind zero filler; the filler is never written.
        QByteArray values(flags.Offset + flags.Length, '\0');
        std::memcpy(values.data() + flags.Offset, bytes.constData(), size_t(bytes.size()));
        for (const auto &[c, null] : nullable)
            setNullBit(values.data(), *c, null);
        WriteFd(FFd, base + flags.Offset, values.constData() + flags.Offset, flags.Length, FFileName);
    }
}

// Adds texts at the end of the memo file and puts their block numbers into the record, so it must
// run before the record is written. A changed text gets new blocks and its old ones are not
// reused; the space comes back when the table is rewritten.
void DbfWriter::writeMemos(QByteArray &record, const std::vector<std::pair<int, QByteArray>> &memos)
{
    if (memos.empty())
        return;
    if (FMemoFd < 0)
        throw Exception(QStringLiteral("Нет файла мемо-полей таблицы ") + FFileName);
    const QByteArray mh = ReadFd(FMemoFd, 0, 512);
    if (mh.size() < 512)
        throw Exception(QStringLiteral("Файл мемо-полей таблицы повреждён: ") + FFileName);
    const bool fox = FHeader.FoxPro;
    const bool dBase3 = !fox && FHeader.Version == 0x83;
    // FoxPro states the size high byte first (0 and 64 mean 64), the dBase III kind is fixed at
    // 512, and the dBase IV kind uses the low 16 bits at byte 20. A zero becomes 512, which also
    // keeps the divisions below valid.
    quint32 blockSize = fox ? quint32((quint8(mh[6]) << 8) | quint8(mh[7])) : dBase3 ? 512 : get32(mh.constData() + 20) & 0xFFFF;
    if (blockSize == 0)
        blockSize = 512;
    quint32 next = fox ? get32be(mh.constData()) : get32(mh.constData());
    // Rounded up to whole blocks: a file of 1000 bytes with 512-byte blocks counts as 2, so the
    // next text starts at block 2 or later.
    const qint64 fileBlocks = (::lseek(FMemoFd, 0, SEEK_END) + blockSize - 1) / blockSize;
    if (next < fileBlocks) // a header behind the file's end would overwrite texts
        next = quint32(fileBlocks);
    for (const auto &[offset, text] : memos) {
        QByteArray block;
        if (fox) {
            // An 8-byte head, high byte first: type 1 for text, then the length of the text alone.
            block = QByteArray(8, '\0');
            put32be(block.data(), 1);
            put32be(block.data() + 4, quint32(text.size()));
            block += text;
        } else if (dBase3) {
            block = text + "\x1A\x1A";
        } else {
            block = QByteArray(8, '\0');
            block[0] = char(0xFF);
            block[1] = char(0xFF);
            block[2] = 0x08;
            // Here the stated length includes the 8-byte head: a text of 100 bytes is stored as
            // 108.
            put32(block.data() + 4, quint32(text.size() + 8));
            block += text;
            block += '\x1F'; // past the stated length: readers that take the length as the text's stop here
        }
        // A dBase IV text of 600 bytes takes 8 + 600 + 1 = 609 bytes, so 2 blocks of 512, with 415
        // bytes of padding. Whole blocks keep the next text on a block boundary.
        const quint32 blocks = quint32((block.size() + blockSize - 1) / blockSize);
        block.append(QByteArray(int(blocks * blockSize) - block.size(), dBase3 ? '\x1A' : '\0'));
        WriteFd(FMemoFd, qint64(next) * blockSize, block, FFileName);
        // the pointer in the record
        const DbfTable::Column *col = nullptr;
        // Only the offset came with the text, so the column is looked up again for its pointer
        // width: 4 bytes hold a binary number, otherwise right-aligned digits.
        for (const DbfTable::Column &c : FHeader.Columns)
            if (c.Offset == offset && c.Type == 'M')
                col = &c;
        char *p = record.data() + 1 + offset;
        if (col && col->Length == 4) {
            put32(p, next);
        } else {
            const QByteArray t = QByteArray::number(next).rightJustified(col ? col->Length : 10, ' ');
            std::memcpy(p, t.constData(), size_t(t.size()));
        }
        next += blocks;
    }
    // The next free block is stored after the texts. If a write fails before this, the header
    // keeps its old number and the file-size check above still places later texts past what was
    // written.
    QByteArray np(4, '\0');
    fox ? put32be(np.data(), next) : put32(np.data(), next);
    WriteFd(FMemoFd, 0, np, FFileName);
}

// The order matters: encoding may refuse a value and so comes first; auto-increment numbers and
// memo pointers complete the record before it is written; the count is stored last, so a reader
// going by it does not meet an unfinished row. Hold the exclusive lock throughout, because the
// count is read, used and stored in separate steps.
quint32 DbfWriter::Append(const std::vector<Variant> &values)
{
    std::vector<std::pair<int, QByteArray>> memos;
    QByteArray rec = encode(values, memos);
    dropProductionIndex();
    takeAutoIncrements(rec, values);
    writeMemos(rec, memos);
    Refresh();
    const quint32 recNo = FHeader.RecordCount + 1;
    // The record lands on the old end mark, so a new one goes out with it in the same write.
    rec += '\x1A';
    writeAt(FHeader.HeaderLength + qint64(FHeader.RecordCount) * FHeader.RecordLength, rec);
    // The date of change (bytes 1 to 3) and the record count (bytes 4 to 7) are neighbours in the
    // header and go out together.
    QByteArray head(7, '\0');
    const QDate today = QDate::currentDate();
    head[0] = char(today.year() - 1900);
    head[1] = char(today.month());
    head[2] = char(today.day());
    put32(head.data() + 3, recNo);
    writeAt(1, head);
    FHeader.RecordCount = recNo;
    return recNo;
}

// Gives numbers to auto-increment columns that came without a value; a value given by the caller
// is stored as it is and does not move the counter. Bulk appends do not come here, so a missing
// value stays Null there.
void DbfWriter::takeAutoIncrements(QByteArray &record, const std::vector<Variant> &values)
{
    size_t k = 0;
    for (size_t i = 0; i < FHeader.Columns.size(); ++i) {
        DbfTable::Column &c = FHeader.Columns[i];
        if (c.FieldType == ftUnknown)
            continue;
        const bool given = k < values.size() && !values[k].isNullOrEmpty();
        ++k;
        if (!c.IsAutoInc() || given)
            continue;
        // the next value as the file holds it now (another writer may have taken one), then
        // the descriptor moved on by the step
        const qint64 at = 32 + 32 * qint64(i) + 19;
        const QByteArray next = ReadFd(FFd, at, 4);
        if (next.size() != 4)
            throw Exception(QStringLiteral("Не удалось прочитать заголовок таблицы ") + FFileName);
        const quint32 value = get32(next.constData());
        put32(record.data() + 1 + c.Offset, value);
        // encode saw no value and marked the column Null; it has one now.
        if (c.NullBit >= 0)
            setNullBit(record.data() + 1, c, false);
        QByteArray moved(4, '\0');
        put32(moved.data(), value + c.AutoIncStep);
        writeAt(at, moved);
        c.NextAutoInc = value + c.AutoIncStep;
    }
}

void DbfWriter::AppendBulk(const std::vector<Variant> &values)
{
    appendBulk(values, nullptr, {});
}

// Adds a row to a buffer in memory. With a source record, the listed columns are then overwritten
// with its stored bytes, each pair giving the source offset and the target column; null flags
// still come from the values. The place in the file follows from the cached count, without a
// reread, so no other writer may be adding rows.
void DbfWriter::appendBulk(const std::vector<Variant> &values, const char *source,
                           std::span<const std::pair<int, const DbfTable::Column *>> copies)
{
    std::vector<std::pair<int, QByteArray>> memos;
    QByteArray rec = encode(values, memos);
    if (source)
        for (const auto &[from, c] : copies)
            std::memcpy(rec.data() + 1 + c->Offset, source + 1 + from, size_t(c->Length));
    writeMemos(rec, memos);
    if (FBulk.isEmpty())
        FBulk.reserve(1 << 20);
    FBulk += rec;
    ++FBulkCount;
    // With records of 200 bytes a slice goes out after 41,944 rows (8,388,608 / 200, rounded up).
    // The cached count moves on so that the next slice follows directly, while the count in the
    // file waits for FinishBulk.
    if (FBulk.size() >= (8 << 20)) { // written in slices of a few megabytes
        writeAt(FHeader.HeaderLength + qint64(FHeader.RecordCount) * FHeader.RecordLength, FBulk);
        FHeader.RecordCount += FBulkCount;
        FBulk.clear();
        FBulkCount = 0;
    }
}

// Must end every run of bulk appends, even when the buffer is empty: until then the file has no
// new end mark and its header still gives the old count. The rows are written before the count
// that makes them visible.
void DbfWriter::FinishBulk()
{
    FBulk += '\x1A';
    writeAt(FHeader.HeaderLength + qint64(FHeader.RecordCount) * FHeader.RecordLength, FBulk);
    FHeader.RecordCount += FBulkCount;
    FBulk.clear();
    FBulkCount = 0;
    QByteArray count(4, '\0');
    put32(count.data(), FHeader.RecordCount);
    writeAt(4, count);
}

// Size and modification time in nanoseconds, to be compared with an earlier stamp to notice
// changes. A size of -1 means the file could not be examined. The memo file is not looked at.
std::pair<qint64, qint64> DbfWriter::Stamp() const
{
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        return {-1, 0};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// Replaces the values of the whole record, so values missing at the end of the list become Null;
// UpdateFields is the call that keeps the others.
void DbfWriter::Update(quint32 recNo, const std::vector<Variant> &values)
{
    if (recNo == 0 || recNo > FHeader.RecordCount)
        Refresh();
    if (recNo == 0 || recNo > FHeader.RecordCount)
        throw Exception(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(FFileName));
    std::vector<std::pair<int, QByteArray>> memos;
    QByteArray rec = encode(values, memos);
    dropProductionIndex();
    writeMemos(rec, memos);
    // the flag byte stays as it is: only the values after it are written
    writeAt(FHeader.HeaderLength + qint64(recNo - 1) * FHeader.RecordLength + 1, rec.mid(1));
}

// Changes only the flag byte. The values stay in the file, so the mark can be taken back.
void DbfWriter::SetDeleted(quint32 recNo, bool deleted)
{
    if (recNo == 0 || recNo > FHeader.RecordCount)
        Refresh();
    if (recNo == 0 || recNo > FHeader.RecordCount)
        throw Exception(QStringLiteral("Нет записи %1 в таблице %2").arg(recNo).arg(FFileName));
    dropProductionIndex();
    writeAt(FHeader.HeaderLength + qint64(recNo - 1) * FHeader.RecordLength, QByteArray(1, deleted ? '*' : ' '));
}

void DbfWriter::Flush()
{
    ::fsync(FFd);
    if (FMemoFd >= 0)
        ::fsync(FMemoFd);
}

// Reads the rows into memory, writes them to a new table of the wanted level, then puts it in
// place. A failure while the new table is being written removes the temporary files and leaves the
// old table as it was. A negative languageDriver keeps the table's own.
void DbfWriter::Rewrite(const QString &fileName, int level, int languageDriver)
{
    if (level == 7)
        throw Exception(QStringLiteral("Уровень 7 таблиц dBase не поддерживается в этой системе"));
    VersionFor(level, false); // refuses unknown levels
    const DbfTable::Header h = DbfTable::ReadHeader(fileName);
    MemDataSet rows;
    DbfTable::ReadFileWithMemo(fileName, rows);
    std::vector<DbfFieldSpec> specs = SpecsOf(h);
    // Columns a level does not know become their nearest kin.
    for (DbfFieldSpec &s : specs) {
        if (level != 25 && (s.Type == 'I' || s.Type == 'Y' || s.Type == 'B' || s.Type == 'T')) {
            // Below level 25, 'I' becomes an 11-digit number, 'Y' a number with 4 decimals, 'B'
            // one with 6, and 'T' a date without its time.
            const ::DataType t = s.Type == 'I' ? ftInteger : s.Type == 'Y' ? ftCurrency : s.Type == 'T' ? ftDateTime : ftFloat;
            s = SpecFor(s.Name, t, 0, s.Type == 'B' ? 6 : 0, level);
        }
        // encodeValue and writeMemos tell a binary pointer from one in digits by this length, so
        // it has to follow the new level.
        if (s.Type == 'M')
            s.Length = level == 25 ? 4 : 10;
    }
    const QFileInfo fi(fileName);
    // Kept in the table's own folder, because rename works only within one file system. For
    // "orders.dbf" this is "~orders.dbf.tmp", and its memo is "~orders.dbf.dbt" or
    // "~orders.dbf.fpt".
    const QString temp = fi.path() + QStringLiteral("/~") + fi.fileName() + QStringLiteral(".tmp");
    const bool fox = level == 25;
    bool memo = false;
    for (const DbfFieldSpec &s : specs)
        memo = memo || s.Type == 'M';
    const QString tempMemo = MemoNameFor(temp, fox);
    try {
        Create(temp, specs, {level, quint8(languageDriver >= 0 ? languageDriver : h.LanguageDriver)});
        {
            DbfWriter w(temp);
            w.FIndexChecked = w.FNeverIndexed = true;
            std::vector<Variant> values(size_t(rows.FieldCount()));
            for (rows.First(); !rows.Eof(); rows.Next()) {
                for (int i = 0; i < rows.FieldCount(); ++i)
                    values[size_t(i)] = rows.Fields(i)->Value();
                w.AppendBulk(values);
            }
            w.FinishBulk();
            w.Flush();
        }
    } catch (...) {
        QFile::remove(temp);
        QFile::remove(tempMemo);
        throw;
    }
    InstallRewritten(temp, tempMemo, memo, fileName, fox, DbfTable::MemoFileName(fileName, h.FoxPro));
    if (h.ProductionIndex)
        DeleteIndexFiles(fileName);
}

// Rewrites the table at its own level; a level 7 table comes out as level 4, since Rewrite does
// not write level 7.
void DbfWriter::Pack(const QString &fileName)
{
    const DbfTable::Header h = DbfTable::ReadHeader(fileName);
    Rewrite(fileName, h.Level == 7 ? 4 : h.Level);
}

// Replaces the table with an empty one of the same level, language driver and known columns.
// Create also makes an empty memo file for it, which takes the place of the old one.
void DbfWriter::Zap(const QString &fileName)
{
    const DbfTable::Header h = DbfTable::ReadHeader(fileName);
    const QFileInfo fi(fileName);
    const QString temp = fi.path() + QStringLiteral("/~") + fi.fileName() + QStringLiteral(".tmp");
    const bool memo = h.HasMemo();
    try {
        Create(temp, SpecsOf(h), {h.Level, h.LanguageDriver});
    } catch (...) {
        QFile::remove(temp);
        QFile::remove(MemoNameFor(temp, h.FoxPro));
        throw;
    }
    InstallRewritten(temp, MemoNameFor(temp, h.FoxPro), memo, fileName, h.FoxPro, DbfTable::MemoFileName(fileName, h.FoxPro));
    if (h.ProductionIndex)
        DeleteIndexFiles(fileName);
}

// Changes one header byte. Stored texts are not converted, so the same bytes are read in the new
// code page from then on.
void DbfWriter::SetLanguageDriver(const QString &fileName, quint8 languageDriver)
{
    DbfTable::PageOfDriver(languageDriver); // refuses unknown drivers
    DbfWriter w(fileName);
    w.writeAt(29, QByteArray(1, char(languageDriver)));
}

// Writes the rows of source to a new table and puts it in place of fileName. valueOf(i) is called
// for each field while source stands on the row to write, and progress gets the number of rows
// done, from 1. With kept, a row may reuse the stored bytes of an earlier table instead of
// encoding its values anew.
void DbfWriter::WriteTable(const QString &fileName, DataSet &source, const std::vector<DbfFieldSpec> &fields,
                           const CreateOptions &options, const std::function<Variant(size_t)> &valueOf,
                           const std::function<void(int)> &progress, const KeptBytes *kept)
{
    // The kept table's readable columns, checked against the written ones before anything is written.
    std::vector<const DbfTable::Column *> keptColumns;
    if (kept && kept->From) {
        for (const DbfTable::Column &c : kept->From->Columns)
            if (c.FieldType != ftUnknown)
                keptColumns.push_back(&c);
        bool same = keptColumns.size() == fields.size();
        // Stored bytes are copied without conversion, so type, length and decimals must agree
        // column by column; names are not compared.
        for (size_t i = 0; same && i < fields.size(); ++i)
            same = keptColumns[i]->Type == fields[i].Type && keptColumns[i]->Length == fields[i].Length
                   && keptColumns[i]->Decimals == fields[i].Decimals;
        if (!same)
            throw Exception(QStringLiteral("Столбцы таблицы не совпадают с записываемыми: ") + fileName);
    }
    const QFileInfo fi(fileName);
    const QString temp = fi.path() + QStringLiteral("/~") + fi.fileName() + QStringLiteral(".tmp");
    const bool fox = options.Level == 25;
    const QString tempMemo = MemoNameFor(temp, fox);
    bool memo = false;
    for (const DbfFieldSpec &s : fields)
        memo = memo || s.Type == 'M';
    try {
        Create(temp, fields, options);
        DbfWriter w(temp);
        w.FIndexChecked = w.FNeverIndexed = true;
        std::vector<Variant> values(fields.size());
        std::vector<bool> keep;
        std::vector<std::pair<int, const DbfTable::Column *>> copies;
        const bool was = source.Active();
        if (!was)
            source.Open();
        int n = 0;
        for (source.First(); !source.Eof(); source.Next()) {
            for (size_t i = 0; i < fields.size(); ++i)
                values[i] = valueOf(i);
            const char *stored = nullptr;
            copies.clear();
            if (!keptColumns.empty()) {
                keep.assign(fields.size(), false);
                stored = kept->Of(keep);
                // Memo columns are left out because a stored pointer refers to the old memo file;
                // their texts go through encode and get blocks in the new one. Without a stored
                // record nothing is copied and the encoded values stand.
                for (size_t i = 0; stored && i < fields.size(); ++i)
                    if (keep[i] && fields[i].Type != 'M')
                        copies.emplace_back(keptColumns[i]->Offset, &w.FHeader.Columns[size_t(w.FReadable[i])]);
            }
            w.appendBulk(values, stored, copies);
            if (progress)
                progress(++n);
        }
        if (!was)
            source.Close();
        w.FinishBulk();
        w.Flush();
    } catch (...) {
        QFile::remove(temp);
        QFile::remove(tempMemo);
        throw;
    }
    InstallRewritten(temp, tempMemo, memo, fileName, fox, DbfTable::MemoFileName(fileName, !fox));
    // InstallRewritten was given the memo name of the other kind as the old one, so without memo
    // fields a leftover of this kind is removed here.
    if (!memo)
        QFile::remove(MemoNameFor(fileName, fox));
    // The replaced table's header is not consulted here, so index files of that name go whether or
    // not it had marked one.
    DeleteIndexFiles(fileName);
}
