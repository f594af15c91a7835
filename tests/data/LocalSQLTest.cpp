// Local SQL over desktop tables on SQLite: selects over two DBF files, parameters, writes that
// go back to the file (seen by dbfread) or leave it byte-identical when they fail, the refusals,
// the one-call query routines, live queries and the SQL rounding expression.
#include "DateTime.h"
#include "DbfWriter.h"
#include "DesktopTable.h"
#include "DesktopTestUtil.h"
#include "Exceptions.h"
#include "LocalSQL.h"
#include "MemDataSet.h"
#include "zvBDE.h"
#include "Formatting.h"
#include "ParadoxTable.h"
#include "TestDirs.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktoptest;
using namespace Qt::StringLiterals;

namespace {

// goods(CODE N(5,0), NAME C(20), PRICE N(10,2), GRP C(3), MADE D) and groups(GRP C(3), TITLE C(20)).
void MakeShop(const QString &dir)
{
    DbfWriter::Create(dir + QStringLiteral("/goods.dbf"),
                      {{QStringLiteral("CODE"), 'N', 5, 0}, {QStringLiteral("NAME"), 'C', 20, 0}, {QStringLiteral("PRICE"), 'N', 10, 2},
                       {QStringLiteral("GRP"), 'C', 3, 0}, {QStringLiteral("MADE"), 'D', 8, 0}},
                      {4, 0xC9});
    DbfWriter g(dir + QStringLiteral("/goods.dbf"));
    const struct
    {
        int code;
        const char *name;
        double price;
        const char *grp;
        int day;
    } rows[] = {{1, "Аспирин", 12.5, "MED", 1}, {2, "Бинт", 3.25, "BND", 2}, {3, "Валидол", 40.1, "MED", 3}, {4, "Вата", 7, "BND", 4}};
    for (const auto &r : rows)
        g.Append({Variant(r.code), Variant(QString::fromUtf8(r.name)), Variant(r.price), Variant(QString::fromLatin1(r.grp)),
                  Variant::fromDateTime(dt::EncodeDate(2024, 3, r.day))});
    DbfWriter::Create(dir + QStringLiteral("/groups.dbf"), {{QStringLiteral("GRP"), 'C', 3, 0}, {QStringLiteral("TITLE"), 'C', 20, 0}},
                      {4, 0x26});
    DbfWriter gr(dir + QStringLiteral("/groups.dbf"));
    gr.Append({Variant(QStringLiteral("MED")), Variant(QStringLiteral("Лекарства"))});
    gr.Append({Variant(QStringLiteral("BND")), Variant(QStringLiteral("Перевязка"))});
}

QString Refusal(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("(nothing raised)");
}

} // namespace

TEST(data, LocalSqlSelectsJoinsGroupsAndParameters)
{
    QTemporaryDir dir;
    MakeShop(dir.path());
    MemDataSet q;
    LocalSQL::Select(dir.path() + QLatin1Char('/'),
                     QStringLiteral("select r.TITLE, count(*) as N, sum(g.PRICE) as S from goods g join groups r on r.GRP = g.GRP "
                                    "where g.PRICE > :minprice group by r.TITLE order by r.TITLE"),
                     {Variant(5.0)}, q);
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("TITLE")->AsString(), QStringLiteral("Лекарства"));
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(q.FieldByName("S")->AsFloat(), 52.6);
    q.Next();
    EXPECT_EQ(q.FieldByName("TITLE")->AsString(), QStringLiteral("Перевязка"));
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), 1);

    // Types come back from the table's columns: dates as dates, numbers rounded to their decimals.
    LocalSQL::Select(dir.path() + QLatin1Char('/'), QStringLiteral("select NAME, MADE, PRICE from \"goods.dbf\" where MADE >= ? and GRP = ? order by NAME desc"),
                     {Variant::fromDateTime(dt::EncodeDate(2024, 3, 2)), Variant(QStringLiteral("BND"))}, q);
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("MADE")->DataType(), ftDate);
    EXPECT_EQ(q.FieldByName("MADE")->AsDateTime(), dt::EncodeDate(2024, 3, 4));
    EXPECT_EQ(q.FieldByName("NAME")->AsString(), QStringLiteral("Вата"));
    EXPECT_EQ(q.FieldByName("NAME")->Size(), 20);
    // two values fill two placeholders; with none the placeholders stay Null
    EXPECT_EQ(LocalSQL::CountParams(QStringLiteral("select * from goods where CODE = :a and NAME = ':b' or GRP = ?")), 2);
    EXPECT_TRUE(BDEQueryValue(QStringLiteral("select NAME from goods where CODE = :a and GRP = :b"), {Variant(2), Variant(QStringLiteral("BND"))},
                              dir.path())
                    .toString()
                == QStringLiteral("Бинт"));
    EXPECT_TRUE(BDEQueryValue(QStringLiteral("select NAME from goods where CODE = :a"), {}, dir.path()).isNull());
    // a value is never text of the statement
    EXPECT_TRUE(BDEQueryValue(QStringLiteral("select count(*) from goods where NAME = :a"), {Variant(QStringLiteral("x' or '1'='1"))},
                              dir.path())
                    .toInt()
                == 0);
}

TEST(data, LocalSqlQueryRoutinesShapes)
{
    QTemporaryDir dir;
    MakeShop(dir.path());
    EXPECT_TRUE(BDEQueryValue(QStringLiteral("select NAME from goods where CODE > 100"), {}, dir.path()).isNull());
    const Variant rows = BDEQueryValuesRows(QStringLiteral("select CODE from goods where CODE < 4 order by CODE"), {}, dir.path());
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(rows[2].toInt(), 3);
    const Variant first = BDEQueryValues(QStringLiteral("select CODE, NAME from goods order by CODE"), {}, dir.path());
    ASSERT_EQ(first.count(), 2);
    EXPECT_EQ(first[1].toString(), QStringLiteral("Аспирин"));
    const Variant grid = BDEQueryValues2D(QStringLiteral("select CODE, GRP from goods order by CODE"), {}, dir.path());
    ASSERT_EQ(grid.dimCount(), 2);
    EXPECT_EQ(grid.count(1), 2); // fields
    EXPECT_EQ(grid.count(2), 4); // rows
    EXPECT_EQ(grid.at(1, 3).toString(), QStringLiteral("BND"));
    EXPECT_TRUE(BDEQueryValues2D(QStringLiteral("select CODE from goods where CODE < 0"), {}, dir.path()).isNull());
    MemDataSet into;
    BDEReadQuery(&into, QStringLiteral("select * from groups"), {}, dir.path());
    EXPECT_EQ(into.RecordCount(), 2);
    EXPECT_EQ(into.FieldCount(), 2);
}

TEST(data, LocalSqlWritesGoBackOrLeaveTheFile)
{
    QTemporaryDir dir;
    MakeShop(dir.path());
    const QString goods = dir.filePath("goods.dbf");
    BDEExecSQL(QStringLiteral("update goods set PRICE = PRICE * 2, NAME = :n where CODE = :c"), {Variant(QStringLiteral("Аспирин Форте")), Variant(1)},
               dir.path());
    QStringList seen = DbfRead(goods);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], QStringLiteral("CODE=1|NAME=Аспирин Форте|PRICE=25.0000|GRP=MED|MADE=2024-03-01"));
    BDEExecSQL(QStringLiteral("delete from goods where GRP = 'BND'"), {}, dir.path());
    BDEExecSQL(QStringLiteral("insert into goods (CODE, NAME, PRICE, GRP) values (9, 'Зеленка', 1.005, 'MED')"), {}, dir.path());
    seen = DbfRead(goods);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2], QStringLiteral("CODE=9|NAME=Зеленка|PRICE=1.0100|GRP=MED|MADE=NULL"));

    // a value too wide for N(5,0): nothing changes, byte for byte
    QFile::copy(goods, dir.filePath("before.dbf"));
    EXPECT_EQ(Refusal([&] { BDEExecSQL(QStringLiteral("update goods set CODE = 123456"), {}, dir.path()); }),
              QStringLiteral("Значение не помещается в поле CODE"));
    EXPECT_TRUE(SameBytes(goods, dir.filePath("before.dbf")));
    EXPECT_TRUE(Refusal([&] { BDEExecSQL(QStringLiteral("update goods set CODE = 'x' where nosuch = 1"), {}, dir.path()); })
                    .startsWith(QStringLiteral("Локальный SQL не может выполнить запрос: no such column")));
    EXPECT_TRUE(SameBytes(goods, dir.filePath("before.dbf")));
}

// A record of the table below: its deletion flag and its four fields as they are stored.
QByteArray WideNumberRecord(int id, const QByteArray &name, const QByteArray &price, const QByteArray &made)
{
    return ' ' + QByteArray::number(id).rightJustified(8, ' ') + name.leftJustified(20, ' ') + price.rightJustified(20, ' ')
           + made.leftJustified(8, ' ');
}

// dBase III, Windows-1251: ID N(8,0), NAME C(20), PRICE N(20,2), MADE D with a price no double
// holds, written byte by byte as another program leaves it.
QByteArray WideNumberTable()
{
    struct F
    {
        const char *name;
        char type;
        quint8 len, dec;
    } fields[] = {{"ID", 'N', 8, 0}, {"NAME", 'C', 20, 0}, {"PRICE", 'N', 20, 2}, {"MADE", 'D', 8, 0}};
    const struct
    {
        int id;
        const char *name, *price, *made;
    } rows[] = {{1, "Аспирин", "12.50", "20240301"}, {2, "Йод", "1234567890123456.78", "20240302"}};
    const int headerLen = 32 + 32 * 4 + 1, recLen = 1 + 8 + 20 + 20 + 8;
    QByteArray h(32, '\0');
    h[0] = 3;
    h[1] = 126;
    h[2] = 1;
    h[3] = 1;
    h[4] = char(std::size(rows));
    h[8] = char(headerLen & 0xFF);
    h[9] = char(headerLen >> 8);
    h[10] = char(recLen);
    h[29] = char(0xC9);
    for (const F &f : fields) {
        QByteArray d(32, '\0');
        d.replace(0, int(qstrlen(f.name)), f.name);
        d[11] = f.type;
        d[16] = char(f.len);
        d[17] = char(f.dec);
        h += d;
    }
    h += '\r';
    for (const auto &r : rows) {
        // the two names in Windows-1251, by hand
        const QByteArray name = QString::fromUtf8(r.name) == QStringLiteral("Аспирин") ? QByteArray("\xC0\xF1\xEF\xE8\xF0\xE8\xED")
                                                                       : QByteArray("\xC9\xEE\xE4");
        h += WideNumberRecord(r.id, name, r.price, r.made);
    }
    return h + '\x1a';
}

// A statement that changes no row writes nothing; one that fails, even while the changed table
// is read back for writing, leaves the file as it was and releases SQLite's database.
TEST(data, LocalSqlLeavesAFileItDoesNotChangeByteIdentical)
{
    QTemporaryDir dir;
    const QString t = dir.filePath("t.dbf");
    {
        QFile f(t);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(WideNumberTable());
    }
    const QByteArray before = [&] {
        QFile f(t);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    auto same = [&] {
        QFile f(t);
        f.open(QIODevice::ReadOnly);
        return f.readAll() == before;
    };
    const QString folder = dir.path() + QLatin1Char('/');
    EXPECT_EQ(LocalSQL::Exec(folder, QStringLiteral("update t set id = id where 1 = 0"), {}), 0);
    EXPECT_TRUE(same()) << "no row changed, yet the file was rewritten";
    EXPECT_EQ(LocalSQL::Exec(folder, QStringLiteral("delete from t where id > 5"), {}), 0);
    EXPECT_TRUE(same());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Refusal([&] { LocalSQL::Exec(folder, QStringLiteral("update t set made = '2024-02-30' where id = 2"), {}); })
                        .startsWith(QStringLiteral("Локальный SQL не может выполнить запрос: не дата: 2024-02-30")));
        EXPECT_TRUE(same());
    }
}

// A statement that changes rows rewrites the table, yet every field whose value it did not change
// keeps its stored bytes: the price no double holds survives updates of other fields and rows,
// deletes and inserts; only the changed values are written anew, numbers with their decimals.
TEST(data, LocalSqlWriteBackKeepsTheStoredBytesOfWhatItDoesNotChange)
{
    const QByteArray table = WideNumberTable();
    const int headerLen = 32 + 32 * 4 + 1, recLen = 57;
    const QByteArray aspirin("\xC0\xF1\xEF\xE8\xF0\xE8\xED"), iod("\xC9\xEE\xE4");
    const QByteArray rec1 = table.mid(headerLen, recLen), rec2 = table.mid(headerLen + recLen, recLen);
    ASSERT_EQ(rec2, WideNumberRecord(2, iod, "1234567890123456.78", "20240302"));
    const struct
    {
        const char *sql;
        int changed;
        QList<QByteArray> records;
    } cases[] = {
        {"update t set name = 'X' where id = 1", 1, {WideNumberRecord(1, "X", "12.50", "20240301"), rec2}},
        {"update t set name = 'Y', made = '2024-12-31' where id = 2", 1,
         {rec1, WideNumberRecord(2, "Y", "1234567890123456.78", "20241231")}},
        {"update t set id = id, price = price", 2, {rec1, rec2}},
        {"update t set price = 3.5 where id = 1", 1, {WideNumberRecord(1, aspirin, "3.50", "20240301"), rec2}},
        {"update t set price = 12345678.9 where id = 2", 1, {rec1, WideNumberRecord(2, iod, "12345678.90", "20240302")}},
        {"delete from t where id = 1", 1, {QByteArray("*") + rec1.mid(1), rec2}},
        {"insert into t (id, name, price, made) values (3, 'Z', 7.255, '2024-03-03')", 1,
         {rec1, rec2, WideNumberRecord(3, "Z", "7.26", "20240303")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        QTemporaryDir dir;
        const QString t = dir.filePath("t.dbf");
        {
            QFile f(t);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(table);
        }
        EXPECT_EQ(LocalSQL::Exec(dir.path() + QLatin1Char('/'), QString::fromUtf8(c.sql), {}), c.changed);
        // the file as it must be, byte for byte: the header with its date and record count, the records, the end mark
        QByteArray expected = table.left(headerLen);
        expected[1] = 0;
        expected[2] = 0;
        expected[3] = 0;
        const quint32 count = quint32(c.records.size());
        for (int i = 0; i < 4; ++i)
            expected[4 + i] = char((count >> (8 * i)) & 0xFF);
        for (const QByteArray &r : c.records)
            expected += r;
        expected += '\x1a';
        QByteArray written;
        {
            QFile f(t);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            written = f.readAll();
        }
        ASSERT_GE(written.size(), 4);
        written[1] = 0; // the date of the last write
        written[2] = 0;
        written[3] = 0;
        {
            QFile a(dir.filePath("written.dbf")), e(dir.filePath("expected.dbf"));
            ASSERT_TRUE(a.open(QIODevice::WriteOnly) && e.open(QIODevice::WriteOnly));
            a.write(written);
            e.write(expected);
        }
        EXPECT_TRUE(SameBytes(dir.filePath("written.dbf"), dir.filePath("expected.dbf")));
        for (qsizetype i = 0; i < qMin(c.records.size(), qsizetype((written.size() - headerLen) / recLen)); ++i)
            EXPECT_EQ(QString::fromLatin1(written.mid(headerLen + i * recLen, recLen)), QString::fromLatin1(c.records[i])) << "record " << i + 1;
    }
}

// At every level the rewritten table keeps the stored bytes of the fields the statement did not
// change, of every column type; memo texts are written anew with the table's memo file, the
// changed row's and the untouched row's alike.
TEST(data, LocalSqlWriteBackKeepsFieldsAndMemoTextsAtEveryLevel)
{
    for (const int level : {3, 4, 7, 25}) {
        SCOPED_TRACE(level);
        QTemporaryDir dir;
        const QString t = dir.filePath("notes.dbf");
        std::vector<DbfFieldSpec> specs = {{QStringLiteral("ID"), 'N', 4, 0},      {QStringLiteral("NOTE"), 'M', level == 25 ? 4 : 10, 0},
                                           {QStringLiteral("AMOUNT"), 'N', 20, 2}, {QStringLiteral("OK"), 'L', 1, 0},
                                           {QStringLiteral("MADE"), 'D', 8, 0},    {QStringLiteral("TITLE"), 'C', 12, 0}};
        std::vector<Variant> extra1, extra2;
        if (level == 25) {
            specs.insert(specs.end(), {{QStringLiteral("CASH"), 'Y', 8, 4}, {QStringLiteral("N32"), 'I', 4, 0},
                                       {QStringLiteral("STAMP"), 'T', 8, 0}, {QStringLiteral("RATE"), 'B', 8, 0}});
            extra1 = {Variant(Currency::fromDouble(12.3456)), Variant(-7), Variant::fromDateTime(dt::EncodeDate(2024, 5, 6) + 0.5), Variant(0.1)};
            extra2 = {Variant::null(), Variant(2147483647), Variant::null(), Variant(1e300)};
        }
        DbfWriter::Create(t, specs, {level, 0xC9});
        {
            DbfWriter w(t);
            std::vector<Variant> r1 = {Variant(1), Variant(QString(2000, QChar(0x0436))) /* several blocks */, Variant(1.5), Variant(true),
                                       Variant::fromDateTime(dt::EncodeDate(2024, 1, 31)), Variant(QStringLiteral("Бинт"))};
            std::vector<Variant> r2 = {Variant(2), Variant(QStringLiteral("вторая")), Variant(2.25), Variant::null(), Variant::null(), Variant::null()};
            r1.insert(r1.end(), extra1.begin(), extra1.end());
            r2.insert(r2.end(), extra2.begin(), extra2.end());
            w.Append(r1);
            w.Append(r2);
        }
        auto records = [&] {
            QFile f(t);
            f.open(QIODevice::ReadOnly);
            const QByteArray b = f.readAll();
            const DbfTable::Header h = DbfTable::ParseHeader(b.constData(), b.size(), true);
            // every column but the memo pointers, by record
            QStringList out;
            for (quint32 r = 0; r < h.RecordCount; ++r) {
                QStringList fields;
                for (const DbfTable::Column &c : h.Columns)
                    if (c.Type != 'M')
                        fields << c.Name + QLatin1Char('=')
                                      + QString::fromLatin1(b.mid(h.HeaderLength + r * h.RecordLength + 1 + c.Offset, c.Length).toHex());
                out << fields.join(QLatin1Char(' '));
            }
            return out;
        };
        const QStringList before = records();
        ASSERT_EQ(before.size(), 2);
        EXPECT_EQ(LocalSQL::Exec(dir.path() + QLatin1Char('/'), QStringLiteral("update notes set AMOUNT = 9 where ID = 2"), {}), 1);
        QStringList expected = before;
        const QString amount = QStringLiteral("AMOUNT=") + QString::fromLatin1(QByteArray("2.25").rightJustified(20, ' ').toHex());
        ASSERT_TRUE(expected[1].contains(amount));
        expected[1].replace(amount, QStringLiteral("AMOUNT=") + QString::fromLatin1(QByteArray("9.00").rightJustified(20, ' ').toHex()));
        EXPECT_EQ(records(), expected);
        EXPECT_EQ(LocalSQL::Exec(dir.path() + QLatin1Char('/'), QStringLiteral("update notes set NOTE = 'новая' where ID = 1"), {}), 1);
        EXPECT_EQ(records(), expected);
        MemDataSet read;
        DbfTable::ReadFileWithMemo(t, read);
        ASSERT_EQ(read.RecordCount(), 2);
        EXPECT_EQ(read.FieldByName("NOTE")->AsString(), QStringLiteral("новая"));
        read.Next();
        EXPECT_EQ(read.FieldByName("NOTE")->AsString(), QStringLiteral("вторая"));
    }
}

TEST(data, LocalSqlRefusals)
{
    QTemporaryDir dir;
    MakeShop(dir.path());
    const QString folder = dir.path() + QLatin1Char('/');
    const struct
    {
        const char *sql;
        const char *message;
    } cases[] = {
        {"create table t (a int)", "Изменение структуры таблиц через локальный SQL не поддерживается"},
        {"  DROP TABLE goods", "Изменение структуры таблиц через локальный SQL не поддерживается"},
        {"alter table goods add x int", "Изменение структуры таблиц через локальный SQL не поддерживается"},
        {"select * from nosuch", "Таблица не найдена: nosuch"},
        {"select extract(year from MADE) from goods", "Локальный SQL не может выполнить запрос: near \"from\": syntax error"},
        {"attach database 'x.db' as x", "Локальный SQL не может выполнить запрос: not authorized"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Refusal([&] { LocalSQL::Exec(folder, QString::fromUtf8(c.sql), {}); }), QString::fromUtf8(c.message));
    }
}

TEST(data, LiveQueryPostsToTheTableByRecordNumber)
{
    QTemporaryDir dir;
    MakeShop(dir.path());
    EXPECT_TRUE(LocalSQL::IsSimpleSelect(QStringLiteral("select NAME, PRICE from goods where GRP = 'MED' order by NAME")));
    EXPECT_FALSE(LocalSQL::IsSimpleSelect(QStringLiteral("select distinct GRP from goods")));
    EXPECT_FALSE(LocalSQL::IsSimpleSelect(QStringLiteral("select * from goods, groups")));
    EXPECT_FALSE(LocalSQL::IsSimpleSelect(QStringLiteral("select GRP, count(*) from goods group by GRP")));
    TQuery q;
    q.DatabaseName = dir.path();
    q.SQL = QStringList{QStringLiteral("select NAME, PRICE from goods where GRP = 'BND' order by NAME desc")};
    q.RequestLive = true;
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("NAME")->AsString(), QStringLiteral("Вата"));
    q.Edit();
    q.FieldByName("PRICE")->SetAsFloat(8.5);
    q.Post();
    EXPECT_DOUBLE_EQ(BDEQueryValue(QStringLiteral("select PRICE from goods where CODE = 4"), {}, dir.path()).toDouble(), 8.5);
    q.Close();
    q.RequestLive = false;
    q.Open();
    EXPECT_TRUE(ThrowsWithText([&] { q.Edit(); }, QStringLiteral("Набор данных только для чтения"))); // not live: read-only
}

TEST(data, RoundSqlToTextAndItsValuesInSqlite)
{
    EXPECT_EQ(RoundSQLto(QStringLiteral("X"), -2, rpUp),
              QStringLiteral("(cast((X)*100.000 as integer) + cast(cast(((X)*100.000)-cast((X)*100.000 as integer) + 0.500000001  as integer)as float))*0.010"));
    QTemporaryDir dir;
    const struct
    {
        const char *value;
        int n;
        int mode;
        double expected;
    } cases[] = {
        {"1.235", -2, rpUp, 1.24},      {"1.235", -2, rpDown, 1.23},   {"1.239", -2, rpTruncate, 1.23},
        {"1.236", -2, rpNearest, 1.24}, {"2.5", 0, rpUp, 3},            {"2.5", 0, rpDown, 2},
        {"2.7", 0, rpTruncate, 2},      {"1250", 2, rpUp, 1300},        {"1249", 2, rpNearest, 1200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const Variant v = BDEQueryValue(QStringLiteral("select ") + RoundSQLto(QString::fromLatin1(c.value), c.n, c.mode), {}, dir.path());
        EXPECT_NEAR(v.toDouble(), c.expected, 1e-9);
    }
}

namespace {

// A DBF table as the other desktop programs write it: the header with every field descriptor's
// flags, next value and step, FoxPro's 263-byte backlink area, the records as given.
struct DbfColumn
{
    QByteArray Name; // up to 11 bytes, blanks kept
    char Type;
    int Length;
    quint8 Flags = 0;
    quint32 Next = 0;
    quint8 Step = 0;
};

QByteArray RawDbf(quint8 version, const std::vector<DbfColumn> &cols, const QList<QByteArray> &records, bool vfp)
{
    const int headerLen = 32 + 32 * int(cols.size()) + 1 + (vfp ? 263 : 0);
    int recLen = 1;
    for (const DbfColumn &c : cols)
        recLen += c.Length;
    QByteArray h(32, '\0');
    h[0] = char(version);
    h[1] = 124;
    h[2] = 12;
    h[3] = 1;
    const quint32 n = quint32(records.size());
    for (int i = 0; i < 4; ++i)
        h[4 + i] = char((n >> (8 * i)) & 0xFF);
    h[8] = char(headerLen & 0xFF);
    h[9] = char(headerLen >> 8);
    h[10] = char(recLen & 0xFF);
    h[11] = char(recLen >> 8);
    h[29] = char(0xC9);
    int offset = 1;
    for (const DbfColumn &c : cols) {
        QByteArray d(32, '\0');
        d.replace(0, int(c.Name.size()), c.Name);
        d[11] = c.Type;
        if (vfp)
            for (int i = 0; i < 4; ++i)
                d[12 + i] = char((offset >> (8 * i)) & 0xFF);
        d[16] = char(c.Length);
        d[18] = char(c.Flags);
        for (int i = 0; i < 4; ++i)
            d[19 + i] = char((c.Next >> (8 * i)) & 0xFF);
        d[23] = char(c.Step);
        h += d;
        offset += c.Length;
    }
    h += '\r';
    if (vfp)
        h += QByteArray(263, '\0');
    for (const QByteArray &r : records)
        h += r;
    return h + '\x1a';
}

QByteArray Int32Le(qint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A statement writes into a DBF table what it changed, as dBase does: a DELETE marks, an UPDATE
// changes only its values; records marked deleted before, the numbering and every header byte
// but the record count and the date stay (11-byte names, names with blanks, FoxPro's
// _NullFlags and nullable flags, autoincrement flags with their next value and step).
TEST(data, LocalSqlWriteBackChangesOnlyTheRecordsItChanged)
{
    const QByteArray base = RawDbf(0x03, {{"ID", 'N', 8}, {"LONGNAME_11", 'C', 10}, {"TRAIL  ", 'C', 5}},
                                   {QByteArray(" ") + "       1" + "one       " + "a    ", QByteArray("*") + "       2" + "two-del   " + "b    ",
                                    QByteArray(" ") + "       3" + "three     " + "c    "},
                                   false);
    const QByteArray vfpNull = RawDbf(0x30, {{"ID", 'I', 4}, {"NAME", 'C', 10, 2}, {"_NullFlags", '0', 1, 5}},
                                      {" " + Int32Le(1) + "one       " + QByteArray(1, '\0'), " " + Int32Le(2) + "          \x01",
                                       "*" + Int32Le(3) + "gone      " + QByteArray(1, '\0')},
                                      true);
    const QByteArray vfpAuto = RawDbf(0x30, {{"ID", 'I', 4, 0x0C, 3, 1}, {"NAME", 'C', 10}},
                                      {" " + Int32Le(1) + "one       ", " " + Int32Le(2) + "two       "}, true);
    struct Case
    {
        const char *what;
        QByteArray table;
        const char *sql;
        int changed;
        int record;          // the one record whose bytes may change (1-based; 0: none)
        QByteArray expected; // that record afterwards
    };
    const Case cases[] = {
        {"dBase: an update that changes nothing", base, "update t set LONGNAME_11 = LONGNAME_11, ID = ID", 2, 0, {}},
        {"dBase: one value of one record", base, "update t set LONGNAME_11 = 'x' where ID = 3", 1, 3,
         QByteArray(" ") + "       3" + "x         " + "c    "},
        {"dBase: a delete marks", base, "delete from t where ID = 1", 1, 1, QByteArray("*") + "       1" + "one       " + "a    "},
        {"FoxPro with nulls: an update that changes nothing", vfpNull, "update t set NAME = NAME, ID = ID", 2, 0, {}},
        {"FoxPro with nulls: one value", vfpNull, "update t set ID = 7 where ID = 1", 1, 1, " " + Int32Le(7) + "one       " + QByteArray(1, '\0')},
        {"FoxPro with nulls: a delete", vfpNull, "delete from t where ID = 2", 1, 2, "*" + Int32Le(2) + "          \x01"},
        {"FoxPro autoincrement: one value", vfpAuto, "update t set NAME = 'zwei' where ID = 2", 1, 2, " " + Int32Le(2) + "zwei      "},
        // the null flags follow the values: a value clears the column's bit, a Null sets it
        {"FoxPro with nulls: a value for a Null", vfpNull, "update t set NAME = 'now' where ID = 2", 1, 2,
         " " + Int32Le(2) + "now       " + QByteArray(1, '\0')},
        {"FoxPro with nulls: a Null for a value", vfpNull, "update t set NAME = null where ID = 1", 1, 1,
         " " + Int32Le(1) + "          \x01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString t = dir.filePath("t.dbf");
        {
            QFile f(t);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.table);
        }
        const QStringList before = DbfRead(t);
        EXPECT_EQ(LocalSQL::Exec(dir.path() + QLatin1Char('/'), QString::fromUtf8(c.sql), {}), c.changed);
        const QByteArray written = FileBytes(t);
        ASSERT_EQ(written.size(), c.table.size());
        QByteArray expected = c.table;
        const int headerLen = int(quint8(c.table[8])) | int(quint8(c.table[9])) << 8;
        const int recLen = int(quint8(c.table[10])) | int(quint8(c.table[11])) << 8;
        if (c.record) {
            ASSERT_EQ(c.expected.size(), recLen);
            expected.replace(headerLen + (c.record - 1) * recLen, recLen, c.expected);
            // the date of the last change is today's
            expected[1] = written[1];
            expected[2] = written[2];
            expected[3] = written[3];
        }
        for (qsizetype i = 0; i < expected.size(); ++i)
            if (written[i] != expected[i]) {
                ADD_FAILURE() << "byte " << i << " differs: " << int(quint8(written[i])) << " for " << int(quint8(expected[i]));
                break;
            }
        // dbfread reads what the expected bytes hold.
        {
            QFile e(dir.filePath("expected.dbf"));
            ASSERT_TRUE(e.open(QIODevice::WriteOnly));
            e.write(expected);
        }
        const QStringList after = DbfRead(t);
        EXPECT_EQ(after, DbfRead(dir.filePath("expected.dbf")));
        EXPECT_FALSE(after.isEmpty());
        if (!c.record)
            EXPECT_EQ(after, before);
    }
}

// A Paradox number holding a NaN stays NaN when another row of the table is changed, and the
// writer stores NaN as NaN; a date-time before 30.12.1899 keeps its time of day through local SQL.
TEST(data, LocalSqlKeepsParadoxNaNAndDateTimesBefore1900)
{
    QTemporaryDir dir;
    const QString src = vex::test::SourceDir(u"/tests/data/data/localsql/"_s);
    ASSERT_TRUE(QFile::copy(src + u"nan.db"_s, dir.filePath("p.db")));
    ASSERT_TRUE(QFile::copy(src + u"nan.px"_s, dir.filePath("p.px")));
    QFile::setPermissions(dir.filePath("p.db"), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(dir.filePath("p.px"), QFile::ReadOwner | QFile::WriteOwner);
    auto amountOfRow1 = [&] {
        const QByteArray b = FileBytes(dir.filePath("p.db"));
        const qsizetype i = b.indexOf("row1");
        return i < 0 ? QByteArray() : b.mid(i + 40, 8).toHex();
    };
    ASSERT_EQ(amountOfRow1(), QByteArray("fff8000000000000"));
    EXPECT_EQ(LocalSQL::Exec(dir.path() + QLatin1Char('/'), u"update p set TITLE = 'y' where CODE = 20"_s, {}), 1);
    EXPECT_EQ(amountOfRow1(), QByteArray("fff8000000000000"));
    MemDataSet back;
    ParadoxTable::ReadFile(dir.filePath("p.db"), back);
    back.First();
    EXPECT_TRUE(std::isnan(back.FieldByName(u"AMOUNT"_s)->AsFloat()));

    // the time fields of these tables (six bytes, values a date-time reader puts before
    // 1899-12-30) read through local SQL as the table reader reads them: as times of day
    for (const char *file : {"before1900.db", "before1900b.db"}) {
        SCOPED_TRACE(file);
        QTemporaryDir d;
        ASSERT_TRUE(QFile::copy(src + QLatin1String(file), d.filePath("t.db")));
        MemDataSet direct, viaSql;
        ParadoxTable::ReadFile(d.filePath("t.db"), direct);
        LocalSQL::Select(d.path() + QLatin1Char('/'), u"select * from t"_s, {}, viaSql);
        ASSERT_EQ(direct.RecordCount(), viaSql.RecordCount());
        int seen = 0;
        for (direct.First(), viaSql.First(); !direct.Eof(); direct.Next(), viaSql.Next())
            for (int i = 0; i < direct.FieldCount(); ++i)
                if ((direct.Fields(i)->DataType() == ftDateTime || direct.Fields(i)->DataType() == ftTime) && !direct.Fields(i)->IsNull()) {
                    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy hh:nn:ss"_s, viaSql.Fields(i)->AsDateTime()),
                              FormatDateTime(u"dd.mm.yyyy hh:nn:ss"_s, direct.Fields(i)->AsDateTime()));
                    ++seen;
                }
        EXPECT_GT(seen, 0) << "no time value compared";
    }
}

// An INSERT into a FoxPro table gives its autoincrement column the header's next value and moves
// that value on by the step (dbfread reads the keys 1..4; the header's next is 5); a Null read
// from the null flags stays Null for the statement.
TEST(data, LocalSqlInsertTakesFoxProAutoincrementValues)
{
    QTemporaryDir dir;
    const QString t = dir.filePath("t.dbf");
    {
        QFile f(t);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(RawDbf(0x30, {{"ID", 'I', 4, 0x0C, 3, 1}, {"NAME", 'C', 10, 2}, {"_NullFlags", '0', 1, 5}},
                       {" " + Int32Le(1) + "one       " + QByteArray(1, '\0'), " " + Int32Le(2) + "          \x01"}, true));
    }
    EXPECT_EQ(LocalSQL::Exec(dir.path() + QLatin1Char('/'), u"insert into t (name) values ('three')"_s, {}), 1);
    EXPECT_EQ(LocalSQL::Exec(dir.path() + QLatin1Char('/'), u"insert into t (name) select name from t where id = 2"_s, {}), 1);
    const QStringList rows = DbfRead(t);
    ASSERT_EQ(rows.size(), 4) << rows.join(u'\n').toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rows[i].startsWith(QStringLiteral("ID=%1|").arg(i + 1))) << rows[i].toStdString();
    const QByteArray bytes = FileBytes(t);
    EXPECT_EQ(bytes.mid(32 + 19, 4), Int32Le(5)) << "the header's next value";
    MemDataSet back;
    LocalSQL::Select(dir.path() + QLatin1Char('/'), u"select id, name from t order by id"_s, {}, back);
    ASSERT_EQ(back.RecordCount(), 4);
    back.SetRecNo(2);
    EXPECT_TRUE(back.FieldByName(u"NAME"_s)->IsNull()) << "row 2's name is Null";
    back.Last();
    EXPECT_TRUE(back.FieldByName(u"NAME"_s)->IsNull()) << "the Null copied stays Null";
    EXPECT_EQ(bytes.right(2), QByteArray("\x01\x1a")) << "its null flag set";
}

// An UPDATE of a Paradox table changes the bytes of the records it changed and nothing else of
// the file; the table reads back with the new value.
TEST(data, LocalSqlUpdatesParadoxRecordsInPlace)
{
    QTemporaryDir dir;
    MemDataSet src;
    src.GetFieldDefs().Add(u"CODE"_s, ftInteger);
    src.GetFieldDefs().Add(u"TITLE"_s, ftString, 20);
    src.GetFieldDefs().Add(u"AMOUNT"_s, ftFloat);
    src.CreateDataSet();
    for (int i = 1; i <= 300; ++i) {
        src.Append();
        src.FieldByName(u"CODE"_s)->SetAsInteger(i);
        src.FieldByName(u"TITLE"_s)->SetAsString(u"row %1"_s.arg(i));
        src.FieldByName(u"AMOUNT"_s)->SetAsFloat(i * 1.5);
        src.Post();
    }
    const QString p = dir.filePath("p.db");
    ParadoxTable::WriteFile(p, src);
    const QByteArray before = FileBytes(p);
    EXPECT_EQ(LocalSQL::Exec(dir.path() + QLatin1Char('/'), u"update p set TITLE = 'changed', AMOUNT = null where CODE = 250"_s, {}), 1);
    const QByteArray after = FileBytes(p);
    ASSERT_EQ(after.size(), before.size());
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) {
            if (first < 0)
                first = i;
            last = i;
        }
    ASSERT_GE(first, 0) << "the record was written";
    const int recordSize = 4 + 20 + 8;
    EXPECT_LT(last - first, recordSize) << "bytes " << first << " to " << last << " differ: more than one record";
    const int headerSize = int(quint8(before[2])) | int(quint8(before[3])) << 8;
    EXPECT_GE(first, headerSize) << "the header stays";
    MemDataSet back;
    ParadoxTable::ReadFile(p, back);
    ASSERT_EQ(back.RecordCount(), 300);
    back.SetRecNo(250);
    EXPECT_EQ(back.FieldByName(u"TITLE"_s)->AsString(), u"changed"_s);
    EXPECT_TRUE(back.FieldByName(u"AMOUNT"_s)->IsNull());
    back.SetRecNo(249);
    EXPECT_EQ(back.FieldByName(u"TITLE"_s)->AsString(), u"row 249"_s);

    // a row added is no change in place: the table is written whole and reads back whole
    EXPECT_EQ(LocalSQL::Exec(dir.path() + QLatin1Char('/'), u"insert into p (CODE, TITLE) values (301, 'new')"_s, {}), 1);
    ParadoxTable::ReadFile(p, back);
    EXPECT_EQ(back.RecordCount(), 301);
}

// A Visual FoxPro table whose header does not flag the memo its columns use (no memo file
// beside it): a write-back leaves only the table's own files in its folder, no hidden copy of a
// memo the writer made for its working copy, and the table reads back with the change.
TEST(data, LocalSqlWriteBackOfATableWithAnUnflaggedMemoLeavesNoStrayFile)
{
    QTemporaryDir dir;
    const QString t = dir.filePath(u"t.dbf"_s);
    ASSERT_TRUE(QFile::copy(vex::test::SourceDir(u"/tests/data/data/localsql/memo_not_flagged.dbf"_s), t));
    QFile::setPermissions(t, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_GE(LocalSQL::Exec(dir.path() + QLatin1Char('/'), u"update t set TXT = 'x'"_s, {}), 1);
    const QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &f : after)
        EXPECT_FALSE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
    EXPECT_TRUE(after.contains(u"t.dbf"_s));
    MemDataSet read;
    DbfTable::ReadFileWithMemo(t, read);
    bool changed = false;
    for (read.First(); !read.Eof(); read.Next())
        changed = changed || read.FieldByName(u"TXT"_s)->AsString().trimmed() == u"x"_s;
    EXPECT_TRUE(changed);
    EXPECT_EQ(before, QStringList{u"t.dbf"_s});
    EXPECT_EQ(after, QStringList{u"t.dbf"_s});
    // A memo text written: the memo the writer made becomes the table's own, and reads back.
    EXPECT_GE(LocalSQL::Exec(dir.path() + QLatin1Char('/'), u"update t set M = 'заметка'"_s, {}), 1);
    const QStringList written = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &f : written)
        EXPECT_FALSE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
    MemDataSet memo;
    DbfTable::ReadFileWithMemo(t, memo);
    ASSERT_GE(memo.RecordCount(), 1);
    EXPECT_EQ(memo.FieldByName(u"M"_s)->AsString(), u"заметка"_s);
}
