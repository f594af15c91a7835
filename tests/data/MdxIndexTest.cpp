// The production index of dBase tables: tags written by BDECheckIndex, AddIndex and DeleteIndex,
// kept current by flushing and closing, never left stale by a killed process, rebuilt by
// BDEReindexTable. The file is read back by a reader written here from the published dBase IV
// layout and by the Perl XBase module (libdbd-xbase-perl).
#include "Codepage.h"
#include "DataSetKeys.h"
#include "DateTime.h"
#include "DbfTable.h"
#include "DbfWriter.h"
#include "DesktopTable.h"
#include "Exceptions.h"
#include "MdxWriter.h"
#include "zvBDE.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

quint32 U32(const QByteArray &b, qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 U16(const QByteArray &b, qint64 at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// One tag as the file holds it, its leaves walked from the root in order.
struct FileTag
{
    QString Name;
    char Type = 0;
    bool Unique = false;
    bool Descending = false;
    QString Expression;
    std::vector<std::pair<QByteArray, quint32>> Keys; // key bytes, record number
};

// Reads an ".MDX" after the published layout: file header, the tag table at 544, each tag's
// header page, then the B-tree blocks (entry count, 4 bytes, entries of a 4-byte number and the
// key; a non-zero number after the last entry makes the block interior).
std::vector<FileTag> ReadMdx(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray b = f.readAll();
    std::vector<FileTag> out;
    if (b.size() < 2048 || b[0] != 2 || b[24] != 1)
        return out;
    const int blockSize = U16(b, 20) * 512;
    EXPECT_EQ(blockSize, U16(b, 22));
    EXPECT_EQ(qint64(U32(b, 32)) * 512, b.size()); // pages in the file
    for (int i = 0; i < U16(b, 28); ++i) {
        const int e = 544 + i * quint8(b[26]);
        FileTag t;
        t.Name = QString::fromLatin1(b.constData() + e + 4);
        t.Type = b[e + 20];
        const qint64 h = qint64(U32(b, e)) * 512;
        EXPECT_EQ(b[h + 9], t.Type);
        t.Descending = quint8(b[h + 8]) & 0x08;
        t.Unique = quint8(b[h + 23]) & 0x40;
        t.Expression = QString::fromLatin1(b.constData() + h + 24);
        const int keyLength = U16(b, h + 12);
        const int item = U16(b, h + 18);
        EXPECT_EQ(item % 4, 0);
        EXPECT_GE(item, keyLength + 4);
        std::function<void(quint32, int)> walk = [&](quint32 page, int depth) {
            ASSERT_LT(depth, 10);
            const qint64 at = qint64(page) * 512;
            ASSERT_LE(at + blockSize, b.size());
            const quint32 n = U32(b, at);
            ASSERT_LE(8 + qint64(n) * item + 4, blockSize);
            const quint32 after = U32(b, at + 8 + qint64(n) * item);
            for (quint32 k = 0; k < n; ++k) {
                const qint64 entry = at + 8 + qint64(k) * item;
                if (after)
                    walk(U32(b, entry), depth + 1);
                else
                    t.Keys.emplace_back(b.mid(entry + 4, keyLength), U32(b, entry));
            }
            if (after)
                walk(after, depth + 1);
        };
        walk(U32(b, h), 0);
        out.push_back(t);
    }
    return out;
}

const FileTag *FindTag(const std::vector<FileTag> &tags, const QString &name)
{
    for (const FileTag &t : tags)
        if (t.Name == name)
            return &t;
    return nullptr;
}

// The keys the Perl XBase module walks in a tag: "hex-key recno" lines.
QStringList PerlKeys(const QString &mdx, const QString &tag)
{
    static const char *script = R"(
use XBase::Index;
my $i = XBase::Index->new($ARGV[0], 'tag' => $ARGV[1]) or die XBase::Index->errstr;
$i->prepare_select;
while (my ($k, $v) = $i->fetch) { print unpack('H*', $k), " $v\n"; }
)";
    QProcess p;
    p.start(QStringLiteral("perl"), {QStringLiteral("-e"), QString::fromLatin1(script), mdx, tag});
    p.waitForFinished(30000);
    if (p.exitCode() != 0)
        return {QStringLiteral("PERL FAILED: ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList AsLines(const std::vector<std::pair<QByteArray, quint32>> &keys)
{
    QStringList out;
    for (const auto &[k, r] : keys)
        out << QString::fromLatin1(k.toHex()) + QLatin1Char(' ') + QString::number(r);
    return out;
}

struct Row
{
    QString Name, A, B;
    QDate Made;
};

// A table of NAME C(20), A C(5), B C(5), MADE D and QTY N(6) in Windows-1251.
QString MakeTable(const QString &dir, const std::vector<Row> &rows)
{
    const QString path = dir + QStringLiteral("/goods.dbf");
    DbfWriter::Create(path,
                      {{QStringLiteral("NAME"), 'C', 20, 0}, {QStringLiteral("A"), 'C', 5, 0}, {QStringLiteral("B"), 'C', 5, 0},
                       {QStringLiteral("MADE"), 'D', 8, 0}, {QStringLiteral("QTY"), 'N', 6, 0}},
                      {4, 0xC9});
    DbfWriter w(path);
    int qty = 0;
    for (const Row &r : rows)
        w.Append({Variant(r.Name), Variant(r.A), Variant(r.B), r.Made.isValid() ? Variant::fromDateTime(dt::EncodeDate(r.Made.year(), r.Made.month(), r.Made.day())) : Variant::null(), Variant(++qty)});
    return path;
}

// Rows whose names repeat and whose A+B differ only in case.
std::vector<Row> SampleRows(int count)
{
    const char *names[] = {"Аспирин", "бинт", "Вата", "анальгин", "Йод", "ЁЛКА", "зеленка", "Бинт"};
    const char *as[] = {"аб", "АБ", "Ав", "ая", "Ба"};
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({QString::fromUtf8(names[i % 8]) + QString::number(i % 13), QString::fromUtf8(as[i % 5]),
                        QString::number(i % 3), i % 7 == 0 ? QDate() : QDate(2024, 1, 1).addDays((i * 37) % 400)});
    return rows;
}

QByteArray Pad(const QString &s, int width)
{
    return Codepage::fromUnicode(s, Codepage::Cp1251).leftJustified(width, ' ', true);
}

// The keys a tag must hold: keyOf each row, ordered by key bytes then record number.
std::vector<std::pair<QByteArray, quint32>> Expected(const std::vector<Row> &rows, const std::function<QByteArray(const Row &)> &keyOf)
{
    std::vector<std::pair<QByteArray, quint32>> out;
    for (size_t i = 0; i < rows.size(); ++i)
        out.emplace_back(keyOf(rows[i]), quint32(i + 1));
    std::stable_sort(out.begin(), out.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    return out;
}

QByteArray NameKey(const Row &r) { return Pad(r.Name, 20); }
QByteArray ABKey(const Row &r) { return Pad(r.A.toUpper(), 5) + Pad(r.B.toUpper(), 5); }

quint8 HeaderByte(const QString &path, int at)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return quint8(f.readAll().at(at));
}

// The table's rows as they are in the file now.
std::vector<Row> FileRows(const QString &path)
{
    TTable t;
    t.TableName = path;
    t.Open();
    std::vector<Row> rows;
    for (t.First(); !t.Eof(); t.Next())
        rows.push_back({t.FieldByName("NAME")->AsString(), t.FieldByName("A")->AsString(), t.FieldByName("B")->AsString(), QDate()});
    return rows;
}

// A table of that many sample rows with the tag NAME written.
QString TableWithNameTag(const QString &dir, int rows)
{
    const QString path = MakeTable(dir, SampleRows(rows));
    TTable t;
    t.TableName = path;
    BDECheckIndex(&t, QStringLiteral("NAME"));
    return path;
}

} // namespace

TEST(data, MdxTagsWrittenByCheckIndexSurviveReopening)
{
    QTemporaryDir dir;
    const std::vector<Row> rows = SampleRows(300); // several leaves and an interior root
    const QString path = MakeTable(dir.path(), rows);
    {
        TTable t;
        t.TableName = path;
        t.Open();
        BDECheckIndex(&t, QStringLiteral("NAME"));
        BDECheckIndex(&t, QStringLiteral("A;B"), nullptr, true);
        BDECheckIndex(&t, QStringLiteral("MADE"), nullptr, false, false, true);
        // a numeric key is no refusal: the index is this object's only (more such keys below)
        BDECheckIndex(&t, QStringLiteral("QTY"));
        EXPECT_EQ(t.ReadIndexDefs().size(), 4u);
        t.Close();
    }
    EXPECT_EQ(HeaderByte(path, 28), 1); // production index flag
    EXPECT_EQ(HeaderByte(path, 32 + 31), 1); // NAME is a whole key
    EXPECT_EQ(HeaderByte(path, 64 + 31), 0); // A only a part of one
    EXPECT_EQ(HeaderByte(path, 96 + 31), 0);
    EXPECT_EQ(HeaderByte(path, 128 + 31), 1); // MADE
    EXPECT_EQ(HeaderByte(path, 160 + 31), 0); // QTY is no tag

    TTable again;
    again.TableName = path;
    const std::vector<TIndexDef> defs = again.ReadIndexDefs();
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0].Name, QStringLiteral("NAME"));
    EXPECT_EQ(defs[0].Fields, QStringLiteral("NAME"));
    EXPECT_EQ(defs[1].Name, QStringLiteral("A_B"));
    EXPECT_EQ(defs[1].Expression, QStringLiteral("UPPER(A+B)"));
    EXPECT_EQ(defs[1].Fields, QStringLiteral("A;B"));
    EXPECT_TRUE(defs[1].CaseInsensitive);
    EXPECT_EQ(defs[2].Expression, QStringLiteral("MADE"));
    EXPECT_TRUE(defs[2].Descending);

    const QString mdx = dir.filePath("goods.mdx");
    const std::vector<FileTag> tags = ReadMdx(mdx);
    ASSERT_EQ(tags.size(), 3u);
    const FileTag *name = FindTag(tags, QStringLiteral("NAME"));
    const FileTag *ab = FindTag(tags, QStringLiteral("A_B"));
    const FileTag *made = FindTag(tags, QStringLiteral("MADE"));
    ASSERT_TRUE(name && ab && made);
    EXPECT_EQ(name->Type, 'C');
    EXPECT_EQ(AsLines(name->Keys), AsLines(Expected(rows, NameKey)));
    EXPECT_EQ(ab->Expression, QStringLiteral("UPPER(A+B)"));
    EXPECT_EQ(AsLines(ab->Keys), AsLines(Expected(rows, ABKey)));
    // dates: Julian day numbers as doubles, descending, a blank date as 0
    EXPECT_EQ(made->Type, 'D');
    EXPECT_TRUE(made->Descending);
    ASSERT_EQ(made->Keys.size(), rows.size());
    double last = 1e300;
    for (const auto &[key, recNo] : made->Keys) {
        double jd = 0;
        std::memcpy(&jd, key.constData(), 8);
        const QDate d = rows[recNo - 1].Made;
        EXPECT_EQ(jd, d.isValid() ? double(d.toJulianDay()) : 0.0);
        EXPECT_LE(jd, last);
        last = jd;
    }
    // the Perl XBase module walks the same character keys
    EXPECT_EQ(PerlKeys(mdx, QStringLiteral("NAME")), AsLines(name->Keys));
    EXPECT_EQ(PerlKeys(mdx, QStringLiteral("A_B")), AsLines(ab->Keys));

    // deleting a tag rewrites the rest; deleting the last removes the file and the flags
    again.DeleteIndex(QStringLiteral("A_B"));
    ASSERT_EQ(ReadMdx(mdx).size(), 2u);
    again.DeleteIndex(QStringLiteral("NAME"));
    again.DeleteIndex(QStringLiteral("MADE"));
    EXPECT_FALSE(QFile::exists(mdx));
    EXPECT_EQ(HeaderByte(path, 28), 0);
    EXPECT_EQ(HeaderByte(path, 32 + 31), 0);
}

TEST(data, MdxIndexFollowsPostsWhenFlushedOrClosed)
{
    QTemporaryDir dir;
    const QString path = MakeTable(dir.path(), SampleRows(40));
    const QString mdx = dir.filePath("goods.mdx");
    {
        TTable t;
        t.TableName = path;
        BDECheckIndex(&t, QStringLiteral("NAME")); // on the closed table
        BDECheckIndex(&t, QStringLiteral("A;B"), nullptr, true, true);
        t.Open();
        t.Append();
        t.FieldByName("NAME")->SetAsString(QStringLiteral("Аааа"));
        t.FieldByName("A")->SetAsString(QStringLiteral("яя"));
        t.Post();
        // the first write deletes the index: nothing stale is on disk meanwhile
        EXPECT_FALSE(QFile::exists(mdx));
        EXPECT_EQ(HeaderByte(path, 28), 0);
        BDEFlush(&t);
        ASSERT_TRUE(QFile::exists(mdx));
        EXPECT_EQ(AsLines(FindTag(ReadMdx(mdx), QStringLiteral("NAME"))->Keys), AsLines(Expected(FileRows(path), NameKey)));
        // the next write after the flush deletes it again
        t.First();
        t.Edit();
        t.FieldByName("NAME")->SetAsString(QStringLiteral("Яяяя"));
        t.Post();
        EXPECT_FALSE(QFile::exists(mdx));
        t.Last();
        t.Delete();
    }
    const std::vector<Row> now = FileRows(path);
    const std::vector<FileTag> tags = ReadMdx(mdx);
    ASSERT_EQ(tags.size(), 2u);
    // deleted records stay in a dBase index
    std::vector<Row> withDeleted = now;
    withDeleted.push_back({QStringLiteral("Аааа"), QStringLiteral("яя"), QString(), QDate()});
    EXPECT_EQ(AsLines(FindTag(tags, QStringLiteral("NAME"))->Keys), AsLines(Expected(withDeleted, NameKey)));
    // unique: the first record of each key
    auto unique = Expected(withDeleted, ABKey);
    unique.erase(std::unique(unique.begin(), unique.end(), [](const auto &x, const auto &y) { return x.first == y.first; }), unique.end());
    EXPECT_TRUE(FindTag(tags, QStringLiteral("A_B"))->Unique);
    EXPECT_EQ(AsLines(FindTag(tags, QStringLiteral("A_B"))->Keys), AsLines(unique));
}

TEST(data, MdxKilledWriterLeavesNoStaleIndex)
{
    QTemporaryDir dir;
    const QString path = TableWithNameTag(dir.path(), 10);
    const QString mdx = dir.filePath("goods.mdx");
    ASSERT_TRUE(QFile::exists(mdx));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // posts rows and dies without closing or flushing the table
        TTable t;
        t.TableName = path;
        t.Open();
        for (int i = 0; i < 3; ++i) {
            t.Append();
            t.FieldByName("NAME")->SetAsString(QStringLiteral("Новый %1").arg(i));
            t.Post();
        }
        ::_exit(QFile::exists(mdx) ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileRows(path).size(), 13u);
    EXPECT_FALSE(QFile::exists(mdx));
    EXPECT_EQ(HeaderByte(path, 28), 0);
    TTable t;
    t.TableName = path;
    EXPECT_TRUE(t.ReadIndexDefs().empty());
}

TEST(data, BdeReindexTableRebuildsMdxAndRefusesCdx)
{
    QTemporaryDir dir;
    const QString path = TableWithNameTag(dir.path(), 30);
    const QString mdx = dir.filePath("goods.mdx");
    TTable t;
    t.TableName = path;
    // another program changes a name without keeping the index
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const DbfTable::Header h = DbfTable::ReadHeader(path);
        f.seek(h.HeaderLength + 1);
        f.write(Pad(QStringLiteral("Ящик"), 20));
    }
    EXPECT_NE(AsLines(ReadMdx(mdx).front().Keys), AsLines(Expected(FileRows(path), NameKey)));
    BDEReindexTable(&t);
    EXPECT_EQ(AsLines(ReadMdx(mdx).front().Keys), AsLines(Expected(FileRows(path), NameKey)));
    t.Open();
    BDEReindexTable(&t); // open as well
    EXPECT_EQ(ReadMdx(mdx).size(), 1u);
    t.Close();

    QFile(dir.filePath("goods.cdx")).open(QIODevice::WriteOnly);
    try {
        BDEReindexTable(&t);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Перестроение индексных файлов .CDX не поддерживается в этой системе"));
    }
}

TEST(data, MdxIndexWrittenByOneObjectIsDroppedByAnotherObjectsNextWrite)
{
    QTemporaryDir dir;
    const QString path = TableWithNameTag(dir.path(), 5);
    const QString mdx = dir.filePath("goods.mdx");
    TTable a, b;
    for (TTable *t : {&a, &b}) {
        t->TableName = path;
        t->Open(); // both know the tag
    }
    for (TTable *t : {&a, &b}) {
        t->Append();
        t->FieldByName("NAME")->SetAsString(QStringLiteral("Первый"));
        t->Post();
    }
    a.Close(); // writes the index of all seven rows
    ASSERT_TRUE(QFile::exists(mdx));
    ASSERT_EQ(ReadMdx(mdx).size(), 1u);
    EXPECT_EQ(ReadMdx(mdx).front().Keys.size(), 7u);
    b.Append();
    b.FieldByName("NAME")->SetAsString(QStringLiteral("Второй"));
    b.Post(); // b wrote before the index was written: it must still drop it
    EXPECT_FALSE(QFile::exists(mdx));
    b.Close();
    ASSERT_TRUE(QFile::exists(mdx));
    EXPECT_EQ(AsLines(ReadMdx(mdx).front().Keys), AsLines(Expected(FileRows(path), NameKey)));

    // a table opened without an index, written, then given one by another object
    QTemporaryDir other;
    const QString plain = MakeTable(other.path(), SampleRows(3));
    TTable c;
    c.TableName = plain;
    c.Open();
    c.Edit();
    c.FieldByName("NAME")->SetAsString(QStringLiteral("Третий"));
    c.Post();
    TTable d;
    d.TableName = plain;
    BDECheckIndex(&d, QStringLiteral("NAME"));
    ASSERT_TRUE(QFile::exists(other.filePath("goods.mdx")));
    c.Append();
    c.FieldByName("NAME")->SetAsString(QStringLiteral("Четвертый"));
    c.Post();
    EXPECT_FALSE(QFile::exists(other.filePath("goods.mdx")));
}

// An index whose key takes a numeric field is kept by the table object, as before tags were
// written: it orders the rows by value (negative, zero, fractional), its ranges and the
// case-insensitive compound with a character field work, and it is never written into the
// ".MDX", whose character tag stays and follows the posts. A tag that an index of its name
// over a numeric field replaces leaves the file.
TEST(data, MdxNumericIndexesStayInMemoryBesideWrittenTags)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stock.dbf");
    DbfWriter::Create(path, {{QStringLiteral("NAME"), 'C', 10, 0}, {QStringLiteral("QTY"), 'N', 9, 2}}, {4, 0xC9});
    const double qty[] = {5, -3.5, 0, 12.25, -10, 100000.5, 0.75};
    {
        DbfWriter w(path);
        for (int i = 0; i < 7; ++i)
            w.Append({Variant(QStringLiteral("n%1").arg(i)), Variant(qty[i])});
    }
    const QString mdx = dir.filePath("stock.mdx");
    auto column = [](TTable &t, const char *field) {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(field)->AsString();
        return out;
    };
    {
        TTable t;
        t.TableName = path;
        t.Open();
        BDECheckIndex(&t, QStringLiteral("NAME"));
        BDECheckIndex(&t, QStringLiteral("NAME;QTY"), nullptr, true);
        BDECheckIndex(&t, QStringLiteral("QTY"), nullptr, false, true);
        EXPECT_EQ(column(t, "NAME"), QStringList({"n4", "n1", "n2", "n6", "n0", "n3", "n5"}));
        t.SetRangeStart();
        t.Keys().SetKeyValue(QStringLiteral("QTY"), Variant(-3.5));
        t.SetRangeEnd();
        t.Keys().SetKeyValue(QStringLiteral("QTY"), Variant(1));
        t.ApplyRange();
        EXPECT_EQ(column(t, "NAME"), QStringList({"n1", "n2", "n6"}));
        t.CancelRange();
        BDECheckIndex(&t, QStringLiteral("QTY"), nullptr, false, false, true);
        EXPECT_EQ(column(t, "NAME"), QStringList({"n5", "n3", "n0", "n6", "n2", "n1", "n4"}));

        std::vector<FileTag> tags = ReadMdx(mdx);
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].Name, QStringLiteral("NAME"));
        EXPECT_EQ(HeaderByte(path, 64 + 31), 0); // QTY is no tag
        const std::vector<TIndexDef> defs = t.ReadIndexDefs();
        ASSERT_EQ(defs.size(), 3u);
        EXPECT_EQ(defs[0].Name, QStringLiteral("NAME"));
        EXPECT_EQ(defs[1].Name, QStringLiteral("NAME_QTY"));
        EXPECT_EQ(defs[2].Name, QStringLiteral("QTY"));
        EXPECT_TRUE(defs[2].Descending);

        // a post: the written tag is rebuilt on closing, the numeric index is not written
        t.First();
        t.Edit();
        t.FieldByName("NAME")->SetAsString(QStringLiteral("a5"));
        t.FieldByName("QTY")->SetAsFloat(-20);
        t.Post();
        EXPECT_EQ(column(t, "NAME").last(), QStringLiteral("a5"));
        // an index over a numeric field takes the name of a tag: the tag leaves the file
        t.AddIndex({QStringLiteral("BYNAME"), QStringLiteral("NAME"), QString()});
        ASSERT_EQ(ReadMdx(mdx).size(), 2u);
        t.AddIndex({QStringLiteral("BYNAME"), QStringLiteral("QTY"), QString()});
        ASSERT_EQ(ReadMdx(mdx).size(), 1u);
        t.Close();
    }
    const std::vector<FileTag> tags = ReadMdx(mdx);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].Name, QStringLiteral("NAME"));
    QStringList names;
    for (const auto &[key, recNo] : tags[0].Keys)
        names << QString::fromLatin1(key).trimmed();
    EXPECT_EQ(names, QStringList({"a5", "n0", "n1", "n2", "n3", "n4", "n6"}));
    EXPECT_EQ(PerlKeys(mdx, QStringLiteral("NAME")), AsLines(tags[0].Keys));
    TTable other;
    other.TableName = path;
    ASSERT_EQ(other.ReadIndexDefs().size(), 1u);

    // another program's tag Q over QTY: the file is left as it is until Q is deleted
    MdxWriter::WriteFile(path, {{QStringLiteral("NAME"), QStringLiteral("NAME")}, {QStringLiteral("Q"), QStringLiteral("NAME")}});
    {
        QFile f(mdx);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray b = f.readAll();
        const qint64 q = qint64(U32(b, 544 + 32)) * 512 + 24;
        ASSERT_EQ(b.mid(q, 5), QByteArray("NAME", 5));
        b.replace(q, 4, QByteArray("QTY", 4));
        f.seek(0);
        f.write(b);
    }
    const auto bytes = [&] {
        QFile f(mdx);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray foreign = bytes();
    TTable u;
    u.TableName = path;
    u.Open();
    BDECheckIndex(&u, QStringLiteral("NAME"), nullptr, true);
    u.DeleteIndex(QStringLiteral("NAME"));
    EXPECT_EQ(bytes(), foreign);
    EXPECT_EQ(column(u, "NAME"), QStringList({"a5", "n0", "n1", "n2", "n3", "n4", "n6"}));
    u.DeleteIndex(QStringLiteral("Q"));
    ASSERT_EQ(ReadMdx(mdx).size(), 1u);
    EXPECT_EQ(ReadMdx(mdx)[0].Name, QStringLiteral("NAME"));
}

// Whatever the writer cannot store as a tag is an index of the table object, as before tags
// were written: adding it succeeds and orders the rows, it never reaches the ".MDX", and the
// tags it can store are written beside it, follow the posts and are rebuilt.
TEST(data, MdxUnstorableIndexesStayInMemoryBesideWrittenTags)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stock.dbf");
    DbfWriter::Create(path,
                      {{QStringLiteral("CODE"), 'C', 4, 0}, {QStringLiteral("NAME"), 'C', 10, 0}, {QStringLiteral("MADE"), 'D', 8, 0},
                       {QStringLiteral("QTY"), 'N', 9, 2}, {QStringLiteral("OK"), 'L', 1, 0}},
                      {4, 0xC9});
    const char *names[] = {"b", "a", "b", "a", "c", "a", "b"};
    const QDate made[] = {{2024, 3, 1}, {2024, 1, 15}, {2024, 2, 1}, {2023, 11, 5}, {2024, 1, 1}, {2024, 2, 10}, {2023, 12, 31}};
    const double qty[] = {5, -3.5, 0, 12.25, -10, 100000.5, 0.75};
    {
        DbfWriter w(path);
        for (int i = 0; i < 7; ++i)
            w.Append({Variant(QStringLiteral("r%1").arg(i)), Variant(QString::fromLatin1(names[i])),
                      Variant::fromDateTime(dt::EncodeDate(made[i].year(), made[i].month(), made[i].day())), Variant(qty[i]),
                      Variant(i % 2 == 0)});
    }
    const QString mdx = dir.filePath("stock.mdx");
    const auto codes = [](TTable &t) {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName("CODE")->AsString();
        return out;
    };
    const auto fileTags = [&] {
        QStringList out;
        for (const FileTag &tag : ReadMdx(mdx))
            out << tag.Name;
        return out;
    };
    const struct
    {
        const char *label;
        const char *fields;
        const char *name; // empty: the name BDECheckIndex gives
        const char *expression; // instead of fields, added by AddIndex
        bool descending;
        QStringList order;
    } cases[] = {
        {"numeric", "QTY", "", "", false, {"r4", "r1", "r2", "r6", "r0", "r3", "r5"}},
        {"tag name over 10 characters", "CODE", "GOODS_CODE_DESC", "", true, {"r6", "r5", "r4", "r3", "r2", "r1", "r0"}},
        // the name a non-standard alias gives: TableName_FIELDS
        {"Cyrillic tag name", "NAME;CODE", "Товары_NAME_CODE", "", false, {"r1", "r3", "r5", "r0", "r2", "r6", "r4"}},
        {"character and date", "NAME;MADE", "", "", false, {"r3", "r1", "r5", "r6", "r2", "r0", "r4"}},
        // (the table object orders true before false)
        {"logical", "OK;CODE", "", "", false, {"r0", "r2", "r4", "r6", "r1", "r3", "r5"}},
        {"logical descending", "OK;CODE", "OKD", "", true, {"r5", "r3", "r1", "r6", "r4", "r2", "r0"}},
        // no fields to order by: the table's own order
        {"other expression", "", "BYDATE", "DTOS(MADE)+NAME", false, {"r0", "r1", "r2", "r3", "r4", "r5", "r6"}},
    };
    {
        TTable t;
        t.TableName = path;
        t.Open();
        BDECheckIndex(&t, QStringLiteral("CODE"));
        BDECheckIndex(&t, QStringLiteral("MADE"));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.label);
            const QString name = QString::fromUtf8(c.name);
            if (*c.expression) {
                TIndexDef def;
                def.Name = name;
                def.Expression = QString::fromLatin1(c.expression);
                EXPECT_NO_THROW(t.AddIndex(def));
            } else {
                EXPECT_NO_THROW(BDECheckIndex(&t, QString::fromLatin1(c.fields), nullptr, false, false, c.descending, name));
            }
            EXPECT_EQ(codes(t), c.order);
            EXPECT_EQ(fileTags(), QStringList({"CODE", "MADE"}));
        }
        BDECheckIndex(&t, QStringLiteral("NAME"));
        EXPECT_EQ(fileTags(), QStringList({"CODE", "MADE", "NAME"}));
        EXPECT_EQ(t.ReadIndexDefs().size(), 3u + std::size(cases));

        // a post: the stored tags are rebuilt on closing, the others are not written
        t.First();
        ASSERT_EQ(t.FieldByName("CODE")->AsString(), QStringLiteral("r1"));
        t.Edit();
        t.FieldByName("CODE")->SetAsString(QStringLiteral("a9"));
        t.FieldByName("NAME")->SetAsString(QStringLiteral("d"));
        t.Post();
        EXPECT_EQ(codes(t), QStringList({"r3", "r5", "r0", "r2", "r6", "r4", "a9"}));
        TIndexDef byQty;
        byQty.Name = byQty.Fields = QStringLiteral("QTY");
        t.AddIndex(byQty);
        EXPECT_EQ(codes(t), QStringList({"r4", "a9", "r2", "r6", "r0", "r3", "r5"}));
        t.Close();
    }
    EXPECT_EQ(fileTags(), QStringList({"CODE", "MADE", "NAME"}));
    const std::vector<FileTag> tags = ReadMdx(mdx);
    const FileTag *code = FindTag(tags, QStringLiteral("CODE"));
    ASSERT_TRUE(code);
    QStringList keys;
    for (const auto &[key, recNo] : code->Keys)
        keys << QString::fromLatin1(key).trimmed();
    EXPECT_EQ(keys, QStringList({"a9", "r0", "r2", "r3", "r4", "r5", "r6"}));
    EXPECT_EQ(PerlKeys(mdx, QStringLiteral("CODE")), AsLines(code->Keys));

    TTable again;
    again.TableName = path;
    EXPECT_EQ(again.ReadIndexDefs().size(), 3u);
    EXPECT_NO_THROW(BDEReindexTable(&again));
    EXPECT_EQ(fileTags(), QStringList({"CODE", "MADE", "NAME"}));
}
