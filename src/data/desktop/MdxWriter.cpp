/*
 * Rebuilds the .MDX index of a dBase table from scratch: the table's bytes are read whole, each
 * tag's keys are collected, sorted and packed into a tree of blocks, and the finished image
 * replaces the index file by a rename. WriteFile opens and locks the table, then hands the
 * descriptor to Write, which needs it open for both reading and writing. Every tag is turned into
 * a key plan before the first byte is changed, so a refused tag leaves table and index as they
 * were. Storable and Check apply the same rules without writing.
 */
#include "MdxWriter.h"

#include "DbfTable.h"
#include "DesktopTableParts.h"
#include "Exceptions.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kPage = 512;
constexpr int kBlock = 1024;
constexpr int kBlockPages = kBlock / kPage;
// Tag entries are 32 bytes long, so 47 of them starting here end at 544 + 47 * 32 = 2048, which is
// page 4 of 512 bytes.
constexpr int kTagTable = 544;
constexpr int kMaxTags = 47; // the tag table ends where page 4 begins
constexpr int kFirstTagPage = 4;
constexpr int kMaxKey = 100;

// Counts rewrites within this process; atomic, so it can be read without a lock while another
// thread writes an index.
std::atomic<quint64> gGeneration{1};

const QString kUnsupported = QStringLiteral("Выражение индекса не поддерживается: ");
const QString kNumeric = QStringLiteral("Числовые ключи индексов .MDX не поддерживаются в этой системе: ");

void putLe16(char *p, quint16 v) { qToLittleEndian(v, p); }
void putLe32(char *p, quint32 v) { qToLittleEndian(v, p); }

// What a tag's keys are made of in the table.
struct KeyPlan
{
    char Type = 'C';
    int Length = 0;
    bool Upper = false;
    // These point into the header the plan was made from, so that header must outlive the plan;
    // Write also compares the addresses to recognise a column.
    std::vector<const DbfTable::Column *> Columns;
};

// Columns of type ftUnknown are passed over, so an index on one is refused as a field that is not
// found.
const DbfTable::Column *FindColumn(const DbfTable::Header &h, const QString &name)
{
    for (const DbfTable::Column &c : h.Columns)
        if (c.FieldType != ftUnknown && c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The reason the writer cannot store the tag in that table (empty: it can), with the tag's key
// plan when it can.
QString RefusalOf(const MdxTag &tag, const DbfTable::Header &h, KeyPlan &plan)
{
    // Ten characters is what fits the tag entry: the name starts at byte 4 and byte 15 already
    // holds a flag.
    static const QRegularExpression tagName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,9}$"));
    if (h.FoxPro || h.Level == 7)
        return QStringLiteral("Индексы .MDX пишутся только для таблиц dBase III-5");
    if (!tagName.match(tag.Name).hasMatch())
        return QStringLiteral("Недопустимое имя тега индекса .MDX (латинские буквы, цифры и \"_\", до 10 знаков): ") + tag.Name;
    QString fields;
    if (!MdxWriter::ParseExpression(tag.Expression, fields, plan.Upper))
        return kUnsupported + tag.Expression;
    for (const QString &f : fields.split(QLatin1Char(';'))) {
        const DbfTable::Column *c = FindColumn(h, f);
        if (!c)
            return QStringLiteral("Поле индекса не найдено: ") + f;
        plan.Columns.push_back(c);
    }
    // This runs over all columns before any other type check, so a character column joined with a
    // numeric one gets the numeric message, not the general one.
    for (const DbfTable::Column *c : plan.Columns)
        if (c->Type == 'N' || c->Type == 'F')
            return kNumeric + tag.Expression;
    const char first = plan.Columns.front()->Type;
    // A date makes a key only when it stands alone; joined with another column or put under UPPER
    // it fails the character check below.
    if (plan.Columns.size() == 1 && first == 'D' && !plan.Upper) {
        plan.Type = 'D';
        plan.Length = 8;
        return {};
    }
    for (const DbfTable::Column *c : plan.Columns) {
        if (c->Type != 'C')
            return kUnsupported + tag.Expression;
        // Columns enter the key at full width, padding included: C(20) and C(15) give a 35-byte
        // key.
        plan.Length += c->Length;
    }
    if (plan.Length > kMaxKey)
        return kUnsupported + tag.Expression;
    return {};
}

KeyPlan PlanOf(const MdxTag &tag, const DbfTable::Header &h)
{
    KeyPlan plan;
    if (const QString why = RefusalOf(tag, h, plan); !why.isEmpty())
        throw Exception(why);
    return plan;
}

// Upper case of each byte of a single-byte code page.
std::array<char, 256> UpperTable(Codepage::Page page)
{
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        t[size_t(b)] = char(b);
        if (b < 0x80) {
            t[size_t(b)] = char(b >= 'a' && b <= 'z' ? b - 32 : b);
            continue;
        }
        // The byte goes through Unicode and back. When the capital has no byte in this code page,
        // the byte stays as it is, so a key never changes length.
        const int up = Codepage::charToByte(Codepage::byteToChar(uchar(b), page).toUpper(), page);
        if (up >= 0)
            t[size_t(b)] = char(up);
    }
    return t;
}

struct Entry
{
    // Counted from 1: the record at index r has number r + 1.
    quint32 Number;
    QByteArray Key;
};

// The eight digits become a Julian day, "20000101" giving 2451545. A blank or invalid date gives 0
// and so sorts ahead of ordinary dates.
double JulianDayOf(const char *p)
{
    const QDate d = QDate::fromString(QString::fromLatin1(p, 8), QStringLiteral("yyyyMMdd"));
    return d.isValid() ? double(d.toJulianDay()) : 0.0;
}

// The sorted keys of a tag with their record numbers.
std::vector<Entry> KeysOf(const MdxTag &tag, const KeyPlan &plan, const DbfTable::Header &h, const QByteArray &table)
{
    std::vector<Entry> out;
    out.reserve(h.RecordCount);
    const std::array<char, 256> upper = UpperTable(h.Page);
    std::vector<double> dates;
    for (quint32 r = 0; r < h.RecordCount; ++r) {
        // The added 1 steps over the deletion mark at the start of the record. The mark is not
        // examined, so records marked as deleted get keys too.
        const char *rec = table.constData() + h.HeaderLength + qint64(r) * h.RecordLength + 1;
        QByteArray key(plan.Length, '\0');
        if (plan.Type == 'D') {
            const double jd = JulianDayOf(rec + plan.Columns.front()->Offset);
            std::memcpy(key.data(), &jd, 8);
            // Filled in record order, so the date of record n is at n - 1; the comparison below
            // depends on this.
            dates.push_back(jd);
        } else {
            char *k = key.data();
            for (const DbfTable::Column *c : plan.Columns) {
                std::memcpy(k, rec + c->Offset, size_t(c->Length));
                if (plan.Upper)
                    for (int i = 0; i < c->Length; ++i)
                        k[i] = upper[uchar(k[i])];
                k += c->Length;
            }
        }
        out.push_back({r + 1, std::move(key)});
    }
    // The stored bytes of a double do not sort in numeric order, so dates are compared as numbers
    // and only character keys byte by byte.
    auto less = [&](const Entry &a, const Entry &b) {
        if (plan.Type == 'D')
            return dates[a.Number - 1] < dates[b.Number - 1];
        return std::memcmp(a.Key.constData(), b.Key.constData(), size_t(plan.Length)) < 0;
    };
    // Descending order swaps the arguments instead of reversing the result, so records with equal
    // keys stay in record order either way.
    std::stable_sort(out.begin(), out.end(), [&](const Entry &a, const Entry &b) {
        return tag.Descending ? less(b, a) : less(a, b);
    });
    // Equal keys are neighbours after the sort, and the first of them, the one with the lowest
    // record number, is kept.
    if (tag.Unique)
        out.erase(std::unique(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.Key == b.Key; }), out.end());
    return out;
}

// One tag's blocks appended to the file from page `page` on; the root's page.
quint32 AppendTree(QByteArray &file, quint32 &page, const std::vector<Entry> &keys, int keyLength, int itemLength,
                   int perBlock)
{
    struct Node
    {
        quint32 Page;
        QByteArray LastKey;
    };
    // The pointer returned is good only until the next append, which may move the buffer.
    // Advancing page here keeps it equal to the file size in pages.
    auto newBlock = [&]() -> char * {
        file.append(QByteArray(kBlock, '\0'));
        page += kBlockPages;
        return file.data() + file.size() - kBlock;
    };
    std::vector<Node> level;
    size_t i = 0;
    // The body runs at least once, so a table without records still gets one empty leaf to serve
    // as root.
    do {
        const quint32 at = page;
        char *b = newBlock();
        const size_t n = std::min(keys.size() - i, size_t(perBlock));
        putLe32(b, quint32(n));
        for (size_t k = 0; k < n; ++k) {
            char *e = b + 8 + k * size_t(itemLength);
            putLe32(e, keys[i + k].Number);
            std::memcpy(e + 4, keys[i + k].Key.constData(), size_t(keyLength));
        }
        level.push_back({at, n ? keys[i + n - 1].Key : QByteArray(keyLength, '\0')});
        i += n;
    } while (i < keys.size());
    // Interior levels: each block holds up to perBlock keys and one more child after them.
    while (level.size() > 1) {
        std::vector<Node> up;
        for (size_t j = 0; j < level.size();) {
            // With 84 keys to a block, 200 records make leaves of 84, 84 and 32, and one root with
            // two keys and three children. A group may also be left with a single child; its block
            // then has a key count of 0 and just that child's page.
            const size_t children = std::min(level.size() - j, size_t(perBlock + 1));
            const quint32 at = page;
            char *b = newBlock();
            putLe32(b, quint32(children - 1));
            for (size_t k = 0; k + 1 < children; ++k) {
                char *e = b + 8 + k * size_t(itemLength);
                putLe32(e, level[j + k].Page);
                // The key beside a child is the last one in its subtree, carried up from the level
                // below.
                std::memcpy(e + 4, level[j + k].LastKey.constData(), size_t(keyLength));
            }
            putLe32(b + 8 + (children - 1) * size_t(itemLength), level[j + children - 1].Page);
            up.push_back({at, level[j + children - 1].LastKey});
            j += children;
        }
        level = std::move(up);
    }
    return level.front().Page;
}

// The tags' binary tree by name in the tag table, built as tags are added one after another.
void LinkTagTree(char *table, const std::vector<MdxTag> &tags)
{
    // Links are entry numbers counted from 1, with 0 for no child: bytes 16 and 17 hold the left
    // and right child, byte 18 the parent. For NAME, CITY, DATE the first entry gets left = 2;
    // DATE goes left to CITY, then becomes its right child, 3.
    for (size_t i = 1; i < tags.size(); ++i) {
        size_t at = 0;
        for (;;) {
            char *e = table + at * 32;
            const bool left = tags[i].Name.toUpper() < tags[at].Name.toUpper();
            const int slot = left ? 16 : 17;
            if (e[slot] == 0) {
                e[slot] = char(i + 1);
                table[i * 32 + 18] = char(at + 1);
                break;
            }
            at = size_t(uchar(e[slot]) - 1);
        }
    }
}

void SetDate(char *p)
{
    const QDate today = QDate::currentDate();
    // The year is stored as an offset from 1900, so 2024 becomes 124.
    p[0] = char(today.year() - 1900);
    p[1] = char(today.month());
    p[2] = char(today.day());
}

// Reads at explicit offsets, so the descriptor's own position neither matters nor moves.
QByteArray ReadAll(int fd, const QString &path)
{
    QByteArray bytes;
    char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0)
            throw Exception(QStringLiteral("Не удалось прочитать таблицу ") + path);
        if (n == 0)
            break;
        bytes.append(buf, n);
        at += n;
    }
    return bytes;
}

void WriteAt(int fd, qint64 pos, const char *data, size_t size, const QString &path)
{
    // A short write counts as a failure too.
    if (::pwrite(fd, data, size, pos) != ssize_t(size))
        throw Exception(QStringLiteral("Не удалось записать таблицу ") + path);
}

void RemoveIndexFiles(const QString &tablePath)
{
    // Both spellings are tried and the results ignored, since having no index file is a normal
    // case.
    const QFileInfo fi(tablePath);
    for (const char *e : {".MDX", ".mdx"})
        QFile::remove(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1String(e));
}

} // namespace

namespace MdxWriter {

// Turns "name;city" into NAME+CITY, or UPPER(NAME+CITY) when case is to be ignored;
// ParseExpression does the reverse.
QString ExpressionOf(const QString &fields, bool caseInsensitive)
{
    QStringList names;
    for (const QString &f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << f.trimmed().toUpper();
    const QString joined = names.join(QLatin1Char('+'));
    return caseInsensitive ? QStringLiteral("UPPER(") + joined + QLatin1Char(')') : joined;
}

// Accepts plain names joined by "+", with at most one UPPER around the whole. UPPER(A)+UPPER(B) is
// rejected: the outer match leaves "A)+UPPER(B", whose parts are not names. On false, fields is
// untouched but caseInsensitive may already be set.
bool ParseExpression(const QString &expression, QString &fields, bool &caseInsensitive)
{
    static const QRegularExpression upper(QStringLiteral("^UPPER\\s*\\((.*)\\)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,10}$"));
    QString body = expression.trimmed();
    caseInsensitive = false;
    if (const QRegularExpressionMatch m = upper.match(body); m.hasMatch()) {
        caseInsensitive = true;
        body = m.captured(1);
    }
    QStringList names;
    for (const QString &part : body.split(QLatin1Char('+'))) {
        const QString n = part.trimmed();
        if (!name.match(n).hasMatch())
            return false;
        names << n.toUpper();
    }
    fields = names.join(QLatin1Char(';'));
    return true;
}

QString IndexFileOf(const QString &tablePath)
{
    const QFileInfo fi(tablePath);
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    for (const char *e : {".MDX", ".mdx"})
        if (QFileInfo(base + QLatin1String(e)).isFile())
            return base + QLatin1String(e);
    // With no index file yet, the new extension follows the table's: "dbf" gives .mdx, while
    // "DBF", mixed case or no extension gives .MDX.
    const bool lower = fi.suffix() == fi.suffix().toLower() && fi.suffix() != fi.suffix().toUpper();
    return base + (lower ? QStringLiteral(".mdx") : QStringLiteral(".MDX"));
}

bool Storable(const MdxTag &tag, const DbfTable::Header &header)
{
    KeyPlan plan;
    return RefusalOf(tag, header, plan).isEmpty();
}

// Throws the reason for a refusal, where Storable only answers yes or no.
void Check(const MdxTag &tag, const DbfTable::Header &header)
{
    PlanOf(tag, header);
}

void Write(const QString &tablePath, int fd, const std::vector<MdxTag> &tags)
{
    const QByteArray table = ReadAll(fd, tablePath);
    const DbfTable::Header h = DbfTable::ParseHeader(table.constData(), table.size(), true);
    if (tags.size() > size_t(kMaxTags))
        throw Exception(QStringLiteral("В файле .MDX может быть не больше %1 тегов").arg(kMaxTags));
    std::vector<KeyPlan> plans;
    for (size_t i = 0; i < tags.size(); ++i) {
        plans.push_back(PlanOf(tags[i], h));
        for (size_t j = 0; j < i; ++j)
            if (tags[j].Name.compare(tags[i].Name, Qt::CaseInsensitive) == 0)
                throw Exception(QStringLiteral("Тег индекса повторяется: ") + tags[i].Name);
    }

    // Raised once the tags have passed and before the first write, so it moves even if the writing
    // then fails.
    ++gGeneration;
    // The table's flags first: a flagged table without its index is safe, an unflagged index is not.
    QByteArray head = table.left(h.HeaderLength);
    head[28] = char(tags.empty() ? 0 : 1);
    for (size_t i = 0; i < h.Columns.size(); ++i) {
        // Byte 31 of the column's 32-byte descriptor: 63 for the first column, 95 for the second.
        const int at = 32 + int(i) * 32 + 31;
        if (at >= h.HeaderLength - 1)
            break;
        bool whole = false;
        // Only a tag on the bare column sets its flag; joined columns and UPPER do not.
        for (size_t t = 0; t < tags.size(); ++t)
            whole = whole || (plans[t].Columns.size() == 1 && !plans[t].Upper && plans[t].Columns.front() == &h.Columns[i]);
        head[at] = char(whole ? 1 : 0);
    }
    WriteAt(fd, 0, head.constData(), size_t(head.size()), tablePath);
    if (tags.empty()) {
        RemoveIndexFiles(tablePath);
        return;
    }

    QByteArray file(kFirstTagPage * kPage, '\0');
    quint32 page = kFirstTagPage;
    for (size_t t = 0; t < tags.size(); ++t) {
        const KeyPlan &plan = plans[t];
        // Record number plus key, rounded up to a multiple of 4: a 10-byte key takes 16 bytes.
        const int itemLength = (4 + plan.Length + 3) / 4 * 4;
        // The 12 bytes held back are the 8-byte block head and the page of an interior block's
        // last child. With 16-byte items that gives 1012 / 16 = 63.
        const int perBlock = (kBlock - 12) / itemLength;
        const quint32 headerPage = page;
        file.append(QByteArray(kBlock, '\0'));
        page += kBlockPages;
        const std::vector<Entry> keys = KeysOf(tags[t], plan, h, table);
        const quint32 root = AppendTree(file, page, keys, plan.Length, itemLength, perBlock);
        const quint8 format = quint8((plan.Columns.size() == 1 && !plan.Upper ? 0x10 : 0) | (tags[t].Descending ? 0x08 : 0)
                                     | (tags[t].Unique ? 0x40 : 0));
        // Taken only after the tree is appended, because growing the file may move its buffer.
        char *th = file.data() + qint64(headerPage) * kPage;
        putLe32(th, root);
        th[8] = char(format);
        th[9] = plan.Type;
        putLe16(th + 12, quint16(plan.Length));
        putLe16(th + 14, quint16(perBlock));
        putLe16(th + 18, quint16(itemLength));
        th[23] = char(tags[t].Unique ? 0x40 : 0);
        // At most 99 bytes are copied, so a zero byte follows the text.
        const QByteArray expr = tags[t].Expression.toLatin1().left(kMaxKey - 1);
        std::memcpy(th + 24, expr.constData(), size_t(expr.size()));

        char *e = file.data() + kTagTable + int(t) * 32;
        putLe32(e, headerPage);
        const QByteArray name = tags[t].Name.toUpper().toLatin1();
        std::memcpy(e + 4, name.constData(), size_t(name.size()));
        e[15] = char(plan.Columns.size() == 1 && !plan.Upper ? 0x10 : 0);
        e[19] = 0x02;
        e[20] = plan.Type;
    }
    LinkTagTree(file.data() + kTagTable, tags);
    // The total page count goes into each tag header at offset 4, and is known only once all trees
    // are in place.
    for (size_t t = 0; t < tags.size(); ++t)
        putLe32(file.data() + qint64(qFromLittleEndian<quint32>(file.constData() + kTagTable + t * 32)) * kPage + 4, page);

    char *fh = file.data();
    fh[0] = 2;
    SetDate(fh + 1);
    const QByteArray dataName = QFileInfo(tablePath).completeBaseName().toUpper().toLatin1().left(15);
    std::memcpy(fh + 4, dataName.constData(), size_t(dataName.size()));
    putLe16(fh + 20, kBlockPages);
    putLe16(fh + 22, kBlock);
    fh[24] = 1;
    fh[25] = 0x30;
    fh[26] = 0x20;
    putLe16(fh + 28, quint16(tags.size()));
    putLe32(fh + 32, page);
    putLe32(fh + 36, page);
    SetDate(fh + 44);

    const QString target = IndexFileOf(tablePath);
    const QFileInfo fi(target);
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces the index in one step.
    const QString temp = fi.path() + QStringLiteral("/~") + fi.fileName() + QStringLiteral(".tmp");
    QFile out(temp);
    // The data is forced to disk before the rename; on failure the temporary file is removed and
    // the former index file stays whole.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size() || !out.flush()
        || ::fsync(out.handle()) != 0) {
        out.close();
        QFile::remove(temp);
        throw Exception(QStringLiteral("Не удалось записать файл индексов ") + target);
    }
    out.close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        throw Exception(QStringLiteral("Не удалось записать файл индексов ") + target);
    }
}

quint64 Generation()
{
    return gGeneration.load();
}

void WriteFile(const QString &tablePath, const std::vector<MdxTag> &tags)
{
    const int fd = ::open(QFile::encodeName(tablePath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw Exception(QStringLiteral("Не удалось открыть таблицу ") + tablePath);
    // The lock is held from before the table is read until the new index is in place, so the keys
    // match the records for everyone who honours it.
    if (!DesktopTableParts::LockWithRetry(fd)) {
        ::close(fd);
        throw Exception(QStringLiteral("Таблица заблокирована другим пользователем: ") + tablePath);
    }
    try {
        Write(tablePath, fd, tags);
    } catch (...) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        throw;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

} // namespace MdxWriter
