// The producer price register:
//  1. a 60,000-row register workbook imported (sheet read, then the find by 23 columns and
//     the insert of every row, a commit every 100 rows, the deletion pass) against the bare
//     sheet read plus the bare prepared finds and inserts of the same values. Target: 1.5 x.
//  2. the register list's statement over 60,000 rows read into memory against the bare
//     statement fetched row by row. Target: 1.3 x.
//  3. a lot query over 100,000 lots calling GET_REGISTRY_PRICE for each lot against the same
//     query over a procedure with the look-up's signature that finds nothing. Target: 1.3 x.
// Processor time of the process (the embedded database included).
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "DM.h"
#include "FbClient.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "RegistryImport.h"
#include "SpreadsheetLoading.h"
#include "UibHelpers.h"
#include "p2RefElementProducerReestrUnit.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

namespace {

constexpr int kRows = 60000;
constexpr int kLots = 100000;

bool WriteWorkbook(const QString &path)
{
    const QString py = QStringLiteral(
        "import openpyxl,sys\n"
        "wb=openpyxl.Workbook(write_only=True)\n"
        "for title,n in (('Действующие',KROWS),('Архив',0)):\n"
        "  ws=wb.create_sheet(title); ws.append(['Реестр']); ws.append([])\n"
        "  ws.append(['МНН','Торговое наименование лекарственного препарата','Лекарственная форма, дозировка, упаковка',"
        "'Владелец РУ/производитель/упаковщик','Коли-\\nчество в потреб. упаков-\\nке','Предельная цена руб. без НДС','№ РУ',"
        "'Дата регистрации цены\\n(№ решения)','Штрих-код (EAN13)','Код АТХ','Цена указана для первич. упаковки',"
        "'Дата вступления в силу'])\n"
        "  for i in range(n):\n"
        "    ws.append(['мнн %d'%(i%500),'Препарат %d'%i,'таб. %d мг'%(i%9),'ВЛ.-Фирма %d АО, Россия; ПР.-Завод %d, Индия'%(i%300,i%70),"
        "'10','%d,50'%(i%1000+1),'ЛП-%06d'%i,'%02d.03.2019 (%d/20-19)'%(i%28+1,i),'46%011d'%i,'N02','Нет','01.04.2019'])\n"
        "wb.save(sys.argv[1])\n").replace(QStringLiteral("KROWS"), QString::number(kRows));
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), py, path}) == 0;
}

bool ReadSheet(MemDataSet *t, const QString &file)
{
    return ReadXLS(t, file, false, true, 2, false, QString(), QString(), false, nullptr, false, xfcDefault,
                   QStringLiteral("Действующие"));
}

// The bare path: the same find and insert prepared once, the values taken as they stand.
double Bare(fb::Database *db, const QString &file)
{
    CpuTimer t;
    MemDataSet rows;
    ReadSheet(&rows, file);
    fb::Transaction tr(nullptr, db);
    tr.Params = QStringList{QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                            QStringLiteral("rec_version")};
    fb::Statement find(nullptr, &tr), insert(nullptr, &tr);
    find.SetSQL(QStringLiteral("select id from registry_prices where name is not distinct from :name and barcode is not "
                               "distinct from :barcode and reg_number is not distinct from :reg and price is not distinct "
                               "from :price and mnn is not distinct from :mnn and form is not distinct from :form"));
    insert.SetSQL(QStringLiteral("insert into registry_prices (name, barcode, reg_number, price, mnn, form) values "
                                 "(:name, :barcode, :reg, :price, :mnn, :form) returning id"));
    int n = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (++n % 100 == 0 && tr.Active())
            tr.Commit();
        for (fb::Statement *q : {&find, &insert}) {
            q->SetParam(QStringLiteral("name"), Variant(rows.Fields(1)->AsString()));
            q->SetParam(QStringLiteral("barcode"), Variant(rows.Fields(8)->AsString()));
            q->SetParam(QStringLiteral("reg"), Variant(rows.Fields(6)->AsString()));
            q->SetParam(QStringLiteral("price"), Variant(Currency::fromDouble(rows.Fields(5)->AsString().replace(',', '.').toDouble())));
            q->SetParam(QStringLiteral("mnn"), Variant(rows.Fields(0)->AsString()));
            q->SetParam(QStringLiteral("form"), Variant(rows.Fields(2)->AsString()));
        }
        find.Execute();
        const bool found = !find.Eof();
        find.Close();
        if (!found) {
            insert.Execute();
            insert.Close();
        }
    }
    if (tr.Active())
        tr.Commit();
    return t.seconds();
}

double Fetch(fb::Database *db, const QString &sql)
{
    fb::Transaction tr(nullptr, db);
    fb::Statement q(nullptr, &tr);
    q.SetSQL(sql);
    CpuTimer t;
    q.Execute();
    const int n = q.FieldCount();
    while (!q.Eof()) {
        for (int i = 0; i < n; ++i)
            (void)q.Value(i);
        q.Next();
    }
    q.Close();
    tr.Commit();
    return t.seconds();
}

void Report(const char *what, double ours, double bare, double target)
{
    std::printf("%s: %8.3f s, bare %8.3f s, ratio %.2f x%s\n", what, ours, bare, ours / bare,
                ours / bare <= target ? "  within target" : "  ABOVE TARGET");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    const QString file = base.FilePath(QStringLiteral("register.xlsx"));
    if (!WriteWorkbook(file)) {
        std::printf("python3-openpyxl could not write the workbook\n");
        return 1;
    }

    const double bare = Bare(db, file);
    uib::UIBExecSQL(QStringLiteral("delete from registry_prices"), {}, db);
    CpuTimer t;
    MemDataSet rows;
    ReadSheet(&rows, file);
    TRegistryImportCounts counts;
    ImportRegistryRows(&dm, &rows, QStringLiteral("bench/PriceLims.aspx"), nullptr, counts);
    Report("import of 60,000 rows", t.seconds(), bare, 1.5);

    const QString list = tp2RefElementProducerReestr().SQLText();
    const double bareList = Fetch(db, list);
    MemDataSet mem;
    t.restart();
    dm.ReadQuery(&mem, list);
    Report("register list of 60,000 rows", t.seconds(), bareList, 1.3);

    // 100,000 lots of 1,000 goods, every tenth barcode in the register.
    uib::UIBExecSQL(QStringLiteral("update db_vars set registrypricesalgorithm = 4, checkreestronlyforliveneed = 0"), {}, db);
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; begin while (i < %1) do begin "
                        "insert into cards (id_goods, barcode) values (null, iif(mod(:i, 10) = 0, '46' || lpad(:i / 10, 11, '0'), 'X' || :i)); "
                        "i = i + 1; end end")
                        .arg(kLots),
                    {}, db);
    uib::UIBExecSQL(QStringLiteral(
                        "create procedure rp_bench_stub (id_goods bigint, id_producers bigint, barcode varchar(50), gtin "
                        "varchar(50), curr_date timestamp, isliveneed smallint) returns (price numeric(18,4), "
                        "order_number varchar(100)) as begin price = 0; order_number = '0'; suspend; end"),
                    {}, db);
    const QString lots = QStringLiteral("select c.id, c.barcode, rp.price, rp.order_number from cards c left join %1("
                                        "c.id_goods, c.id_producers, c.barcode, c.gtin, current_timestamp, 1) rp on 1=1");
    const double stub = Fetch(db, lots.arg(QStringLiteral("rp_bench_stub")));
    const double real = Fetch(db, lots.arg(QStringLiteral("get_registry_price")));
    Report("lot query of 100,000 lots with the register price", real, stub, 1.3);
    return 0;
}
