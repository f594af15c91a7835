// The rejected-series match over a whole stock: a register of 50,000 series under 2,000
// letters (80 % registered, 10 % with barcodes, 2 % every-series markers, goods in 500 synonym
// groups) and 100,000 lots with series of 20,000 goods, about 1 % of them rejected. The count
// of lots FIND_IN_BAD_SERIES flags, joined per lot as the full stock scan does, against the
// bare join of the same lots to the registrations and series by goods and normalised series,
// in the same run, in processor time. Target: within 4 x.
#include "BadSeriesBenchData.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "BestOfThree.h"
#include "SidesCheck.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

using namespace badseriesbench;
const int kLots = BenchSize(100000, 1000);

void fill(fb::Database *db)
{
    const qint64 firstGoods = FillRegister(db);
    uib::UIBExecSQL(QStringLiteral("execute block (first_goods bigint = :first_goods) as declare i integer = 0; begin "
                                   "while (i < %1) do begin "
                                   "insert into cards (id_goods, seria) values (:first_goods + mod(:i, %2), "
                                   "iif(mod(:i, 100) = 0, 'R' || mod(:i, %2), 'L' || :i)); "
                                   "i = i + 1; end end")
                        .arg(kLots)
                        .arg(kGoods),
                    {Variant(firstGoods)}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    QElapsedTimer t;
    t.start();
    fill(db);
    std::printf("%d series under %d letters, %d lots over %d goods filled in %.1f s\n", kSeries, kLetters, kLots, kGoods,
                seconds(t));

    // Processor time, best of three each, taken in turn; the counts must agree.
    const QString scan = QStringLiteral("select count(*) from cards c left join find_in_bad_series(c.id_goods, "
                                        "c.id_producers, c.seria, null, c.barcode, c.gtin) f on 1 = 1 "
                                        "where f.result_isbadseria > 0");
    const QString bareJoin = QStringLiteral("select count(*) from cards c where exists (select 1 from bad_series_reg r "
                                            "join bad_series bs on bs.id = r.id_bad_series where r.id_goods = c.id_goods "
                                            "and bs.serianorm = upper(c.seria))");
    SameSides("flagged lots", BestOfThree("FIND_IN_BAD_SERIES per lot (flagged)", 4.0,
                [&] { return int(uib::UIBQueryValueDB(scan, {}, db).toInt64()); },
                [&] { return int(uib::UIBQueryValueDB(bareJoin, {}, db).toInt64()); }));
    if (qEnvironmentVariableIsSet("VEX_BENCH_KEEP"))
        QFile::copy(base.Path(), qEnvironmentVariable("VEX_BENCH_KEEP"));
    return SidesExit();
}
