// The desktop-table layer's yardsticks in one run, on a 200,000-row, 20-column DBF:
//   TTable open                 against the bare reader (DbfTable::ReadFile)        target <= 1.2 x
//   a filtered local SQL select against the bare read plus a hand-written sqlite3
//                               load (prepared inserts in one transaction) and select  <= 1.3 x
//   TableCopyD to a DBF         against writing the same record bytes in one write    <= 1.3 x
//   10,000 in-place updates     against the system calls a post must make, bare: the   <= 1.3 x
//                               short lock, the stamp compared, the field written, the new
//                               stamp, the unlock (into a copy of the table; the two files
//                               must then hold the same rows)
//   one character tag (".MDX") over 100,000 rows against the bare key read, std::sort and writing
//                               as many 512-byte blocks (fsync'ed, as ours)                 <= 1.3 x
// Each figure is the best of five rounds that run the two sides in turn, the side that goes first
// alternating (the spread of the rounds' ratios is printed); the open and the updates work on the
// same table file. Sizes: VEX_BENCH_ROWS overrides the row count.
#include "Codepage.h"
#include "BenchSize.h"
#include "DbfTable.h"
#include "DbfWriter.h"
#include "DesktopTable.h"
#include "FormatSettings.h"
#include "LocalSQL.h"
#include "MdxWriter.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "zvBDE.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The two sides in turn, `rounds` times, the bare side first in the even rounds (an odd count
// ends with ours): both meet the machine, the disk's write-back and the table's page cache in
// the same states. Returns the best time of each side and prints the spread of the rounds' ratios.
std::pair<double, double> inTurn(const std::function<void()> &bare, const std::function<void()> &ours, int rounds = 5)
{
    double bestBare = 1e300, bestOurs = 1e300, low = 1e300, high = 0;
    const auto time = [](const std::function<void()> &f) {
        QElapsedTimer t;
        t.start();
        f();
        return double(t.nsecsElapsed()) / 1e6;
    };
    for (int r = 0; r < rounds; ++r) {
        double b = 0, o = 0;
        if (r % 2 == 0) {
            b = time(bare);
            o = time(ours);
        } else {
            o = time(ours);
            b = time(bare);
        }
        bestBare = std::min(bestBare, b);
        bestOurs = std::min(bestOurs, o);
        low = std::min(low, o / b);
        high = std::max(high, o / b);
    }
    std::printf("  %d rounds in turn, ratios %.2f to %.2f\n", rounds, low, high);
    return {bestBare, bestOurs};
}

void report(const char *what, double bare, double ours, double limit)
{
    const double ratio = ours / bare;
    std::printf("%-30s bare %9.1f ms  ours %9.1f ms  ratio %5.2f (target <= %.1f) %s\n", what, bare, ours, ratio, limit,
                ratio <= limit ? "ok" : "OVER");
}

// 20 columns: 8 texts, 6 integers, 4 decimals, a date and a logical.
std::vector<DbfFieldSpec> Specs()
{
    std::vector<DbfFieldSpec> s;
    for (int i = 0; i < 8; ++i)
        s.push_back({QStringLiteral("T%1").arg(i), 'C', i == 0 ? 60 : 20, 0});
    for (int i = 0; i < 6; ++i)
        s.push_back({QStringLiteral("I%1").arg(i), 'N', 9, 0});
    for (int i = 0; i < 4; ++i)
        s.push_back({QStringLiteral("D%1").arg(i), 'N', 12, 2});
    s.push_back({QStringLiteral("MADE"), 'D', 8, 0});
    s.push_back({QStringLiteral("OK"), 'L', 1, 0});
    return s;
}

std::vector<Variant> Row(int r)
{
    std::vector<Variant> v;
    v.push_back(Variant(QStringLiteral("Препарат %1 таблетки №%2").arg(r).arg(r % 30)));
    for (int i = 1; i < 8; ++i)
        v.push_back(Variant(QStringLiteral("Поле %1-%2").arg(i).arg(r % 1000)));
    for (int i = 0; i < 6; ++i)
        v.push_back(Variant((r * (i + 3)) % 1000000));
    for (int i = 0; i < 4; ++i)
        v.push_back(Variant(double(r % 977) * 1.25 + i));
    v.push_back(Variant::fromDateTime(45000 + r % 365));
    v.push_back(Variant(r % 2 == 0));
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const int rows = qEnvironmentVariableIsSet("VEX_BENCH_ROWS") ? qEnvironmentVariableIntValue("VEX_BENCH_ROWS") : BenchSize(200000, 2000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.dbf"));
    DbfWriter::Create(path, Specs(), {4, 0xC9});
    {
        DbfWriter w(path);
        for (int r = 0; r < rows; ++r)
            w.AppendBulk(Row(r));
        w.FinishBulk();
    }
    std::printf("%d rows, %lld bytes\n", rows, QFile(path).size());

    // 1. open
    {
        const auto [bare, ours] = inTurn(
            [&] {
                MemDataSet m;
                DbfTable::ReadFile(path, m);
            },
            [&] {
                TTable t;
                t.TableName = path;
                t.Open();
            });
        report("TTable open", bare, ours, 1.2);
    }

    // 2. a filtered select
    const QString where = QStringLiteral("I1 < 30000 and T2 like 'Поле 2-1%'");
    {
        int found = 0, bareFound = 0;
        const auto [bare, ours] = inTurn(
            [&] {
                MemDataSet m;
                DbfTable::ReadFile(path, m);
                sqlite3 *db = nullptr;
                sqlite3_open(":memory:", &db);
                QStringList cols, marks;
                for (const FieldDef &d : m.GetFieldDefs()) {
                    cols << d.Name + (d.DataType == ftString ? QStringLiteral(" TEXT") : d.DataType == ftFloat ? QStringLiteral(" REAL") : QStringLiteral(" INTEGER"));
                    marks << QStringLiteral("?");
                }
                sqlite3_exec(db, QStringLiteral("create table big (%1)").arg(cols.join(',')).toUtf8().constData(), nullptr, nullptr, nullptr);
                sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
                sqlite3_stmt *ins = nullptr;
                sqlite3_prepare_v2(db, QStringLiteral("insert into big values (%1)").arg(marks.join(',')).toUtf8().constData(), -1, &ins, nullptr);
                for (m.First(); !m.Eof(); m.Next()) {
                    sqlite3_reset(ins);
                    for (int i = 0; i < m.FieldCount(); ++i) {
                        Field *f = m.Fields(i);
                        if (f->IsNull())
                            sqlite3_bind_null(ins, i + 1);
                        else if (f->DataType() == ftString) {
                            const QByteArray t = f->AsString().toUtf8();
                            sqlite3_bind_text(ins, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                        } else if (f->DataType() == ftFloat)
                            sqlite3_bind_double(ins, i + 1, f->AsFloat());
                        else
                            sqlite3_bind_int64(ins, i + 1, f->AsLargeInt());
                    }
                    sqlite3_step(ins);
                }
                sqlite3_finalize(ins);
                sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
                sqlite3_stmt *sel = nullptr;
                sqlite3_prepare_v2(db, (QStringLiteral("select T0, I1, D0 from big where ") + where).toUtf8().constData(), -1, &sel, nullptr);
                int n = 0;
                while (sqlite3_step(sel) == SQLITE_ROW)
                    ++n;
                bareFound = n;
                sqlite3_finalize(sel);
                sqlite3_close(db);
            },
            [&] {
                MemDataSet m;
                LocalSQL::Select(dir.path() + QLatin1Char('/'), QStringLiteral("select T0, I1, D0 from big where ") + where, {}, m);
                found = m.RecordCount();
            });
        std::printf("  select found %d rows\n", found);
        if (found != bareFound) {
            std::printf("filtered select: %d rows against the bare side's %d\n", found, bareFound);
            return 1;
        }
        report("filtered local SQL select", bare, ours, 1.3);
    }

    // 3. TableCopyD to a DBF
    {
        MemDataSet source;
        DbfTable::ReadFile(path, source);
        const QString out = dir.filePath(QStringLiteral("copy.dbf"));
        const QString bareOut = dir.filePath(QStringLiteral("bare.dbf"));
        const DbfTable::Header h = DbfTable::ReadHeader(path);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray header = f.read(h.HeaderLength);
        const auto [bare, ours] = inTurn(
            [&] {
                // the same record bytes, formatted from the values as text, in one write
                QByteArray body;
                body.reserve(int(qint64(rows) * h.RecordLength + 1));
                for (source.First(); !source.Eof(); source.Next()) {
                    body += ' ';
                    for (int i = 0; i < source.FieldCount(); ++i) {
                        const DbfTable::Column &c = h.Columns[size_t(i)];
                        const Field *fl = source.Fields(i);
                        QByteArray t;
                        if (c.Type == 'C')
                            t = Codepage::fromUnicode(fl->AsString()).leftJustified(c.Length, ' ', true);
                        else if (c.Type == 'N')
                            t = (c.Decimals ? QByteArray::number(fl->AsFloat(), 'f', c.Decimals) : QByteArray::number(fl->AsLargeInt())).rightJustified(c.Length, ' ');
                        else if (c.Type == 'D')
                            t = QByteArray(8, '2');
                        else
                            t = fl->AsBoolean() ? "T" : "F";
                        body += t;
                    }
                }
                body += '\x1A';
                QFile o(bareOut);
                o.open(QIODevice::WriteOnly | QIODevice::Truncate);
                o.write(header);
                o.write(body);
            },
            [&] { TableCopyD(out, &source, false, QString(), false); });
        { // the copy reads back as the rows it was given
            MemDataSet back;
            DbfTable::ReadFile(out, back);
            int wrong = back.RecordCount() == source.RecordCount() && back.FieldCount() == source.FieldCount() ? 0 : -1;
            if (wrong == 0)
                for (source.First(), back.First(); !source.Eof(); source.Next(), back.Next())
                    for (int i = 0; i < source.FieldCount(); ++i)
                        wrong += back.Fields(i)->AsString() != source.Fields(i)->AsString();
            if (wrong) {
                std::printf("TableCopyD: the copy differs from its rows (%d cells, -1: its shape)\n", wrong);
                return 1;
            }
        }
        report("TableCopyD to DBF", bare, ours, 1.3);
    }

    // 4. 10,000 in-place updates: ours into the table file, the bare side into a copy of it with
    // what a post of a shared table must do for one changed field: the short lock, the stamp
    // compared before the write, the field's bytes written, the new stamp, the unlock. Each
    // round stores other values, so that every Post has a column to write (a Post that changes
    // nothing writes nothing); after the last round both files must hold the same rows.
    {
        const int updates = std::min(10000, rows);
        const QString barePath = path + QStringLiteral(".bare.dbf");
        QFile::remove(barePath);
        QFile::copy(path, barePath);
        TTable t;
        t.TableName = path;
        t.Open();
        const DbfTable::Header h = DbfTable::ReadHeader(path);
        const DbfTable::Column &field = h.Columns[8];
        const int fd = ::open(QFile::encodeName(barePath).constData(), O_RDWR | O_CLOEXEC);
        int run = 0, bareRun = 0;
        const auto bareSide = [&] {
            ++bareRun;
            for (int i = 0; i < updates; ++i) {
                const QByteArray value = QByteArray::number(bareRun * updates + i).rightJustified(field.Length, ' ');
                const qint64 at = h.HeaderLength + qint64(i) * h.RecordLength + 1 + field.Offset;
                struct stat st {};
                if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                    std::perror("flock");
                ::fstat(fd, &st);
                if (::pwrite(fd, value.constData(), size_t(value.size()), at) < 0)
                    std::perror("pwrite");
                ::fstat(fd, &st);
                ::flock(fd, LOCK_UN);
            }
        };
        const auto [bare, ours] = inTurn(
            bareSide,
            [&] {
                ++run;
                t.First();
                for (int i = 0; i < updates; ++i) {
                    t.Edit();
                    t.Fields(8)->SetAsInteger(run * updates + i);
                    t.Post();
                    t.Next();
                }
            });
        ::close(fd);
        t.Close();
        if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1) { // one bare value spoiled
            const int f = ::open(QFile::encodeName(barePath).constData(), O_RDWR | O_CLOEXEC);
            if (::pwrite(f, "9", 1, h.HeaderLength + 1 + field.Offset + field.Length - 1) < 0)
                std::perror("pwrite");
            ::close(f);
        }
        { // both sides ran as often: the two files hold the same rows, the last round's values posted
            MemDataSet back, bareBack;
            DbfTable::ReadFile(path, back);
            DbfTable::ReadFile(barePath, bareBack);
            int wrong = back.RecordCount() == bareBack.RecordCount() && run == bareRun ? 0 : -1;
            back.First();
            bareBack.First();
            for (int i = 0; wrong >= 0 && !back.Eof(); ++i, back.Next(), bareBack.Next()) {
                for (int c = 0; c < back.FieldCount(); ++c)
                    wrong += back.Fields(c)->AsString() != bareBack.Fields(c)->AsString();
                if (i < updates)
                    wrong += back.Fields(8)->AsInteger() != run * updates + i;
            }
            if (wrong) {
                std::printf("in-place updates: %d cells differ between the two sides or from what was posted (-1: the "
                            "rows or rounds)\n", wrong);
                return 1;
            }
            std::printf("  in-place updates: both files hold the same rows\n");
        }
        QFile::remove(barePath);
        report("10,000 in-place updates", bare, ours, 1.3);
    }

    // 5. one character tag over 100,000 rows
    {
        const int tagRows = std::min(100000, rows);
        const QString tagPath = dir.filePath(QStringLiteral("tag.dbf"));
        DbfWriter::Create(tagPath, Specs(), {4, 0xC9});
        {
            DbfWriter w(tagPath);
            for (int r = tagRows - 1; r >= 0; --r) // the keys arrive out of order
                w.AppendBulk(Row(r));
            w.FinishBulk();
        }
        const QString mdx = MdxWriter::IndexFileOf(tagPath);
        const QString bareOut = dir.filePath(QStringLiteral("bare.idx"));
        std::vector<quint32> bareOrder;
        const auto [bare, ours] = inTurn(
            [&] {
                QFile in(tagPath);
                in.open(QIODevice::ReadOnly);
                const QByteArray table = in.readAll();
                const DbfTable::Header h = DbfTable::ParseHeader(table.constData(), table.size(), true);
                const DbfTable::Column &c = h.Columns[0];
                std::vector<std::pair<QByteArray, quint32>> keys;
                keys.reserve(h.RecordCount);
                for (quint32 r = 0; r < h.RecordCount; ++r)
                    keys.emplace_back(table.mid(h.HeaderLength + qint64(r) * h.RecordLength + 1 + c.Offset, c.Length), r + 1);
                std::sort(keys.begin(), keys.end());
                QByteArray blocks(QFile(mdx).exists() ? QFile(mdx).size() : qint64(keys.size()) * 64, '\0');
                qsizetype at = 0;
                for (const auto &[k, r] : keys) {
                    if (at + 4 + k.size() > blocks.size())
                        break;
                    qToLittleEndian(r, blocks.data() + at);
                    std::memcpy(blocks.data() + at + 4, k.constData(), size_t(k.size()));
                    at += 4 + k.size();
                }
                QFile out(bareOut);
                out.open(QIODevice::WriteOnly | QIODevice::Truncate);
                out.write(blocks);
                out.flush();
                ::fsync(out.handle());
                bareOrder.clear();
                for (const auto &kr : keys)
                    bareOrder.push_back(kr.second);
            },
            [&] { MdxWriter::WriteFile(tagPath, {{QStringLiteral("T0"), QStringLiteral("T0")}}); });
        { // the tag's leaves, walked from its root, hold the bare side's order
            QFile in(mdx);
            in.open(QIODevice::ReadOnly);
            const QByteArray b = in.readAll();
            const auto u32 = [&](qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); };
            const qint64 head = qint64(u32(544)) * 512;
            const int item = qFromLittleEndian<quint16>(b.constData() + head + 18);
            std::vector<quint32> order;
            std::function<void(quint32)> walk = [&](quint32 page) {
                const qint64 at = qint64(page) * 512;
                const quint32 n = u32(at);
                const quint32 after = u32(at + 8 + qint64(n) * item);
                for (quint32 k = 0; k < n; ++k)
                    after ? walk(u32(at + 8 + qint64(k) * item)) : order.push_back(u32(at + 8 + qint64(k) * item));
                if (after)
                    walk(after);
            };
            walk(u32(head));
            if (order != bareOrder) {
                std::printf("tag: the index's order differs from the bare sort (%zu keys against %zu)\n", order.size(), bareOrder.size());
                return 1;
            }
        }
        report("one character tag (.MDX)", bare, ours, 1.3);
    }
    return 0;
}
