// The price-list loader on a supplier-sized file: a generated 50,000-line Windows-1251 file of
// 20 columns (5,000 goods of which half are registered by name or barcode, 1,000 glossary
// entries) loaded into an empty list, reloaded unchanged, then reloaded with 10 % of the
// prices changed. Each load is timed against ReadTXT of the same file into a MemDataSet in the
// same run, and against the bare database work of the same rows: for the first load one
// prepared insert of every parsed line into PRICES_ROWS in one transaction (rolled back), for
// the reload one select of the stored rows' content. The ratios are printed (targets: first
// load at most 5 x the bare parse plus the bulk insert, unchanged reload at most 3 x the bare
// parse plus the comparison query). After each load the stored rows are checked against the
// file, and a reload must keep every row's ID; a difference makes the exit code 1.
#include "SidesCheck.h"
#include "Codepage.h"
#include "BenchSize.h"
#include "CpuClock.h"
#include "DM.h"
#include "DataSetLoading.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "BenchSchema.h"
#include "UibHelpers.h"
#include "p2PriceLoaderUnit.h"
#include "BareStatements.h"
#include "FbClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

const int kLines = BenchSize(50000, 1000), kGoods = BenchSize(5000, 100), kGlossary = BenchSize(1000, 50);

QString goodsName(int g) { return QStringLiteral("Препарат %1 таблетки %2 мг №%3").arg(g).arg(50 + g % 450).arg(10 + g % 3 * 10); }
QString producerName(int g) { return QStringLiteral("Производитель %1").arg(g % 200); }

// One supplier line: line n offers goods n % kGoods; changed lines get another price.
QString line(int n, bool changed)
{
    const int g = n % kGoods;
    const double price = 10 + (n % 977) * 1.25, shown = price + (changed ? 3 : 0);
    QStringList c;
    c << QStringLiteral("C%1").arg(n, 6, 10, QLatin1Char('0'))     // code
      << QStringLiteral("G%1").arg(g)                               // code_goods
      << goodsName(g)                                               // name_goods
      << QStringLiteral("P%1").arg(g % 200)                         // code_producer
      << producerName(g)                                            // name_producer
      << QStringLiteral("Россия")                                   // name_country
      << QString::number(shown, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
      << QString::number(price * 0.8, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
      << QStringLiteral("10")                                       // nds
      << QStringLiteral("01.%1.2027").arg(1 + n % 12, 2, 10, QLatin1Char('0'))
      << QStringLiteral("шт")                                       // units
      << QString::number(n % 37)                                    // amount
      << QString::number(1 + n % 5)                                 // min_amount
      << QString::number(n % 4 == 0 ? 20 : 1)                       // place_cap
      << QString::number(n % 3 == 0 ? 1 : 0)                        // isliveneed
      << QStringLiteral("46%1").arg(1000000 + g)                    // barcode
      << QStringLiteral("S%1").arg(n % 9000)                        // seria
      << QStringLiteral("МНН %1").arg(g % 700)                      // mnn
      << QString::number(price * 1.3, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) // price_rtl
      << QString::number(price * 0.7, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); // price_registry
    return c.join(QLatin1Char(';'));
}

void writeFile(const QString &path, bool changeTenPercent)
{
    QStringList lines;
    lines << QStringLiteral("code;code_goods;name_goods;code_producer;name_producer;name_country;price;price_first;nds;"
                            "shelf_life;units;amount;min_amount;place_cap;isliveneed;barcode;seria;mnn;price_rtl;price_registry");
    for (int n = 0; n < kLines; ++n)
        lines << line(n, changeTenPercent && n % 10 == 0);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(Codepage::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// Wall-clock and processor seconds of one run of fn (the embedded engine works in this
// process, so processor time counts the database's work too and a busy machine disturbs it less).
struct Took
{
    double wall, cpu;
};
template <class F>
Took timed(F fn)
{
    QElapsedTimer t;
    t.start();
    const double c = cpuNow();
    fn();
    return {t.elapsed() / 1000.0, cpuNow() - c};
}

// The quickest of three parses.
Took bareParse(const QString &path)
{
    Took best{1e9, 1e9};
    for (int i = 0; i < 3; ++i) {
        const Took t = timed([&] {
            MemDataSet ds;
            ReadTXT(&ds, path, QStringLiteral(";"));
        });
        best = {std::min(best.wall, t.wall), std::min(best.cpu, t.cpu)};
    }
    return best;
}


// Best of three: every parsed line inserted into PRICES_ROWS of header by one prepared
// statement in one transaction, rolled back afterwards (the parse itself is not timed).
Took bareInsert(const QString &path, fb::Database *db, qint64 header)
{
    MemDataSet ds;
    ReadTXT(&ds, path, QStringLiteral(";"));
    auto number = [](Field *f) { return Variant(f->AsString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble()); };
    Took best{1e9, 1e9};
    for (int i = 0; i < 3; ++i) {
        QObject holder;
        fb::Transaction *tr = uib::NewUIBTransaction(&holder, db, true);
        tr->StartTransaction();
        auto q = bareStatement(tr, "insert into prices_rows (id_prices_headers, code, code_goods, name_original, code_producer, "
                                   "name_producer_original, name_country_original, price, price_first, nds, shelf_life, units, "
                                   "min_amount, place_cap, isliveneed, barcode, seria, mnn, price_rtl, price_registry) values "
                                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q->Prepare();
        std::vector<Field *> f;
        for (int c = 0; c < ds.FieldCount(); ++c)
            f.push_back(ds.Fields(c));
        const Took t = timed([&] {
            for (ds.First(); !ds.Eof(); ds.Next()) {
                int k = 0;
                q->SetParam(k++, header);
                for (int c : {0, 1, 2, 3, 4, 5})
                    q->SetParam(k++, f[size_t(c)]->AsString());
                q->SetParam(k++, number(f[6]));
                q->SetParam(k++, number(f[7]));
                q->SetParam(k++, f[8]->AsString().toInt());
                q->SetParam(k++, f[9]->AsString());
                q->SetParam(k++, f[10]->AsString());
                for (int c : {11, 12, 13})
                    q->SetParam(k++, f[size_t(c)]->AsString().toInt());
                for (int c : {14, 15, 16})
                    q->SetParam(k++, f[size_t(c)]->AsString());
                q->SetParam(k++, number(f[18]));
                q->SetParam(k++, number(f[19]));
                q->Execute();
            }
        });
        q.reset();
        tr->Rollback();
        best = {std::min(best.wall, t.wall), std::min(best.cpu, t.cpu)};
    }
    return best;
}

// Best of three: the stored rows of header read with the columns a comparison looks at.
Took bareCompare(fb::Database *db, qint64 header, int *rows)
{
    Took best{1e9, 1e9};
    for (int i = 0; i < 3; ++i) {
        QObject holder;
        fb::Transaction *tr = uib::NewUIBTransaction(&holder, db, false);
        tr->StartTransaction();
        auto q = bareStatement(tr, "select id, hashcode, code, code_goods, name_original, code_producer, name_producer_original, "
                                   "name_country_original, price, price_first, nds, shelf_life, units, min_amount, place_cap, "
                                   "isliveneed, barcode, seria, mnn, price_rtl, price_registry from prices_rows "
                                   "where id_prices_headers = ?");
        int n = 0;
        const Took t = timed([&] {
            q->SetParam(0, header);
            q->Execute();
            for (; !q->Eof(); q->Next()) {
                for (int c = 0; c < q->FieldCount(); ++c)
                    (void)q->Value(c);
                ++n;
            }
            q->closeCursor();
        });
        *rows = n;
        q.reset();
        tr->Commit();
        best = {std::min(best.wall, t.wall), std::min(best.cpu, t.cpu)};
    }
    return best;
}

// What the list holds after a load, against the file it loaded (read by the bare parse): one
// row per line with the line's code, price, retail price and quantity (a quantity of 0 may be
// stored as none), and on a reload the IDs of the load before. ids receives the list's IDs.
bool storedAgrees(fb::Database *db, qint64 header, const QString &path, const QStringList &before, QStringList *ids)
{
    MemDataSet ds;
    ReadTXT(&ds, path, QStringLiteral(";"));
    auto cents = [](Field *f) { return qint64(std::llround(f->AsString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 10000)); };
    QHash<QString, QString> expected;
    for (ds.First(); !ds.Eof(); ds.Next())
        expected.insert(ds.Fields(0)->AsString(), QStringLiteral("%1|%2|%3").arg(cents(ds.Fields(6))).arg(cents(ds.Fields(18))).arg(ds.Fields(11)->AsString().toLongLong()));
    QObject holder;
    fb::Transaction *tr = uib::NewUIBTransaction(&holder, db, false);
    tr->StartTransaction();
    auto q = bareStatement(tr, "select r.code, r.price, r.price_rtl, coalesce(g.balance, 0), r.id from prices_rows r "
                               "left join prices_rows_registries g on g.id = r.id where r.id_prices_headers = ? order by r.id");
    q->SetParam(0, header);
    int rows = 0, wrong = 0;
    ids->clear();
    for (q->Execute(); !q->Eof(); q->Next()) {
        ++rows;
        const QString got = QStringLiteral("%1|%2|%3").arg(q->Value(1).toCurrency().raw()).arg(q->Value(2).toCurrency().raw()).arg(q->Value(3).toInt64());
        if (expected.value(q->Value(0).toString()) != got)
            ++wrong;
        *ids << q->Value(4).toString();
    }
    q.reset();
    tr->Commit();
    return rows == BreakBare(int(expected.size())) && wrong == 0 && (before.isEmpty() || before == *ids);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    QTemporaryDir dir;
    // VEX_BENCH_KEEP names a folder that keeps the database and files for a look afterwards.
    const QString keep = qEnvironmentVariable("VEX_BENCH_KEEP");
    const QString folder = keep.isEmpty() ? dir.path() : keep;
    const QString db = folder + QStringLiteral("/bench.fdb");
    CreateBenchDatabase(db);
    UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
    UserProgram()->SetDatabaseName(db);
    TDM dm;
    dm.Connect(false);

    // The books: 5,000 goods names of the file, half of them registered (every fourth by name
    // and producer, every fourth by barcode), 200 producers of one country and 1,000 glossary
    // entries.
    fb::Database *fdb = dm.GetFibDB();
    uib::UIBExecSQL(QStringLiteral("insert into countries (id, name) values (1, 'Россия')"), {}, fdb);
    for (int p = 0; p < 200; ++p)
        uib::UIBExecSQL(QStringLiteral("insert into producers (id, name, id_countries) values (:id, :n, 1)"), {qint64(p + 1), producerName(p)},
                        fdb);
    for (int g = 0; g < kGoods; g += 2) {
        const bool byBarcode = g % 4 == 2;
        uib::UIBExecSQL(QStringLiteral("insert into goods (name, id_producers, barcode) values (:n, :p, :b)"),
                        {byBarcode ? QStringLiteral("Другое имя %1").arg(g) : goodsName(g), qint64(g % 200 + 1),
                         byBarcode ? Variant(QStringLiteral("46%1").arg(1000000 + g)) : Variant::null()},
                        fdb);
    }
    for (int k = 0; k < kGlossary; ++k)
        uib::UIBExecSQL(QStringLiteral("insert into goods_glossary (name, name_producer, name_country, id_goods) "
                                       "values (:n, 'ПРОИЗВОДИТЕЛЬ X', 'РОССИЯ', (select min(id) from goods))"),
                        {QStringLiteral("ГЛОССАРИЙ %1").arg(k)}, fdb);
    const qint64 org = uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values ('Поставщик') returning id"), {}, fdb).toInt64();
    const qint64 header =
        uib::UIBExecSQL(QStringLiteral("insert into prices_headers (id_orgs, can_use) values (:o, 1) returning id"), {org}, fdb).toInt64();

    TPriceLoader l;
    // The file's own column names; everything else unmapped.
    l.Field_Code = QStringLiteral("code");
    l.Field_Code_Goods = QStringLiteral("code_goods");
    l.Field_Name_Goods = QStringLiteral("name_goods");
    l.Field_Code_Producer = QStringLiteral("code_producer");
    l.Field_Name_producer = QStringLiteral("name_producer");
    l.Field_Name_country = QStringLiteral("name_country");
    l.SetField_Price(QStringLiteral("price"));
    l.Field_Price_first = QStringLiteral("price_first");
    l.Field_NDS = QStringLiteral("nds");
    l.Field_SHELF_LIFE = QStringLiteral("shelf_life");
    l.Field_Units = QStringLiteral("units");
    l.SetField_Quantity(QStringLiteral("amount"));
    l.Field_MIN_AMOUNT = QStringLiteral("min_amount");
    l.Field_PLACE_CAP = QStringLiteral("place_cap");
    l.Field_IsLiveneed = QStringLiteral("isliveneed");
    l.Field_Barcode = QStringLiteral("barcode");
    l.Field_Seria = QStringLiteral("seria");
    l.Field_MNN = QStringLiteral("mnn");
    l.SetField_Price_RTL(QStringLiteral("price_rtl"));
    l.Field_Price_Registry = QStringLiteral("price_registry");
    l.SetID_Price(header);
    l.ShowWait = false;
    const QString file = folder + QStringLiteral("/price.csv"), changed = folder + QStringLiteral("/changed.csv");
    writeFile(file, false);
    writeFile(changed, true);

    // A second header of the supplier takes the bare inserts (rolled back).
    const qint64 bareHeader =
        uib::UIBExecSQL(QStringLiteral("insert into prices_headers (id_orgs, can_use) values (:o, 1) returning id"), {org}, fdb).toInt64();
    std::printf("books ready\n");
    std::fflush(stdout);

    struct Phase
    {
        const char *what;
        QString path;
        double target;
        int bare; // 1: the bulk insert, 2: the comparison query, 0: none
    };
    const Phase phases[] = {{"first load", file, 5, 1}, {"unchanged reload", file, 3, 2}, {"10% prices changed", changed, 0, 0}};
    QStringList ids;
    bool agreed = true;
    for (const Phase &p : phases) {
        const Took parse = bareParse(p.path);
        int compared = 0;
        const Took db = p.bare == 1 ? bareInsert(p.path, fdb, bareHeader) : p.bare == 2 ? bareCompare(fdb, header, &compared) : Took{0, 0};
        const Took took = timed([&] { l.LoadFromTXT(p.path, QStringLiteral(";")); });
        const double ratio = took.cpu / (parse.cpu + db.cpu);
        std::printf("%-20s wall %6.2f s / (parse %5.2f + db %5.2f s) = %5.1f x   processor %6.2f s / (parse %5.2f + db %5.2f s) = "
                    "%5.1f x (%5.1f x the parse)%s  (added %d, prices %d, deleted %d%s)\n",
                    p.what, took.wall, parse.wall, db.wall, took.wall / (parse.wall + db.wall), took.cpu, parse.cpu, db.cpu, ratio,
                    took.cpu / parse.cpu, p.target > 0 ? (ratio <= p.target ? "  within target" : "  ABOVE TARGET") : "",
                    l.ResultCntAdd(), l.ResultCntPrices(), l.ResultCntDel(),
                    p.bare == 2 ? qPrintable(QStringLiteral(", compared %1").arg(compared)) : "");
        const QStringList before = ids;
        const bool agrees = storedAgrees(fdb, header, p.path, p.bare == 1 ? QStringList() : before, &ids);
        std::printf("%-20s stored rows agree with the file%s: %s\n", p.what, p.bare == 1 ? "" : " and keep their IDs",
                    agrees ? "yes" : "NO");
        agreed = agreed && agrees;
        std::fflush(stdout);
    }
    const qint64 registered = uib::UIBQueryValueDB(QStringLiteral("select count(*) from prices_rows where id_goods is not null"), {}, fdb).toInt64();
    std::printf("rows registered for goods: %lld of %d\n", static_cast<long long>(registered), kLines);
    // What was stored, for comparing runs: rows, content hashes, registrations, prices, quantities.
    const Variant sums = uib::UIBQueryValueDB(
        QStringLiteral("select count(*), sum(mod(hashcode, 1000003)), sum(coalesce(id_goods, 0) + coalesce(id_producers, 0) + "
                       "coalesce(id_countries, 0)), sum(price), sum(price_rtl), (select sum(balance) from prices_rows_registries), "
                       "(select count(*) from prices_rows_logs1) from prices_rows"),
        {}, fdb);
    std::printf("stored: rows %s, hash %s, registration %s, prices %s / %s, quantities %s, price logs %s\n",
                qPrintable(sums.at(0).toString()), qPrintable(sums.at(1).toString()), qPrintable(sums.at(2).toString()),
                qPrintable(sums.at(3).toString()), qPrintable(sums.at(4).toString()), qPrintable(sums.at(5).toString()),
                qPrintable(sums.at(6).toString()));
    return agreed ? 0 : 1;
}
