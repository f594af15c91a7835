// The producer price register:
//  1. a 60,000-row register workbook imported into the empty table (sheet read, then the find
//     by 23 columns and the insert of every row, a commit every 100 rows, the deletion pass)
//     against the least work that stores the same rows: the sheet read, each row's values as
//     the import makes them (TRegistryRowReader), the same find and insert prepared once and
//     bound by position, a commit every 100 rows, and no deletion pass (the table was empty).
//     Both tables are compared afterwards: the run exits 1 when they differ. Target: 1.5 x.
//  2. the register list's statement over 60,000 rows read into memory against the bare
//     statement fetched row by row. Target: 1.3 x.
//  3. the program's lot query (a name part listing 100,000 lots of 1,000 goods in stock, every
//     tenth lot's barcode in the register) with GET_REGISTRY_PRICE for each lot against the same
//     statement over a procedure of the look-up's parameters and returns that finds nothing, both
//     prepared, every row fetched, the best of three runs each. Target: 1.3 x.
// Processor time of the process (the embedded database included). The first argument may give
// another lot count for a quick look.
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CardsQuery.h"
#include "CpuClock.h"
#include "DataSetDigest.h"
#include "DM.h"
#include "StockService.h"
#include "FbClient.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "RegistryImport.h"
#include "SpreadsheetLoading.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "p2RefElementProducerReestrUnit.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const int kRows = BenchSize(60000, 600);
// The size; the first argument may give another.
int kLots = 100000;
constexpr int kLotsPerGoods = 100;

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

// The bare path: the sheet read, each row's values as the import makes them, the import's find
// and insert prepared once and bound by position, a commit every 100 rows.
double Bare(TDM *dm, fb::Database *db, const QString &file)
{
    CpuTimer t;
    MemDataSet rows;
    ReadSheet(&rows, file);
    const TRegistryRowReader reader(dm, &rows, QStringLiteral("bench/PriceLims.aspx"));
    TRegistryRowReader::Values values;
    fb::Transaction tr(nullptr, db);
    tr.Params = QStringList{QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                            QStringLiteral("rec_version")};
    fb::Statement find(nullptr, &tr), insert(nullptr, &tr);
    find.SetSQL(RegistryFindSQL());
    insert.SetSQL(RegistryInsertSQL());
    int n = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (++n % 100 == 0 && tr.Active())
            tr.Commit();
        bool emptyDate = false;
        if (!reader.Read(values, emptyDate))
            continue;
        for (int i = 0; i < TRegistryRowReader::ValueCount; ++i) {
            find.SetParam(i, values[size_t(i)]);
            insert.SetParam(i, values[size_t(i)]);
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

// A digest of the stored columns of every register row, in ID order.
quint64 TableDigest(TDM &dm)
{
    MemDataSet rows;
    dm.ReadQuery(&rows, QStringLiteral("select ") + RegistryStoredColumns().join(QStringLiteral(", ")) +
                            QStringLiteral(" from registry_prices order by id"));
    return DataSetDigest(rows) ^ quint64(rows.RecordCount());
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

// Every row of a prepared statement, its parameters bound beforehand.
double FetchPrepared(fb::Statement &q)
{
    CpuTimer t;
    q.Execute();
    while (q.HasRow() && !q.Eof()) {
        std::vector<Variant> row = q.Row();
        if (!q.Next())
            break;
    }
    q.Close(fb::EndAction::StayIn);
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
    if (argc > 1)
        kLots = std::max(kLotsPerGoods, atoi(argv[1]));
    std::setvbuf(stdout, nullptr, _IONBF, 0);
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

    const double bare = Bare(&dm, db, file);
    const quint64 bareRows = BreakBare(TableDigest(dm));
    uib::UIBExecSQL(QStringLiteral("delete from registry_prices"), {}, db);
    // The deleted rows' versions are swept before the timed import, as they would be before a
    // day's import.
    uib::UIBExecSQL(QStringLiteral("select count(*) from registry_prices"), {}, db);
    CpuTimer t;
    MemDataSet rows;
    ReadSheet(&rows, file);
    TRegistryImportCounts counts;
    ImportRegistryRows(&dm, &rows, QStringLiteral("bench/PriceLims.aspx"), nullptr, counts);
    Report("import of 60,000 rows", t.seconds(), bare, 1.5);
    const bool sameRows = TableDigest(dm) == bareRows;
    std::printf("check the stored rows against the bare side's: %s (%d added)\n", sameRows ? "as expected" : "DIFFERENT", counts.Added);
    if (!sameRows)
        return 1;

    const QString list = tp2RefElementProducerReestr().SQLText();
    const double bareList = Fetch(db, list);
    MemDataSet mem;
    t.restart();
    dm.ReadQuery(&mem, list);
    Report("register list of 60,000 rows", t.seconds(), bareList, 1.3);

    // 100,000 lots of 1,000 goods ("Препарат <n>") on one incoming invoice of one storage, every
    // tenth lot's barcode in the register; the balances then computed as the program does.
    uib::UIBExecSQL(QStringLiteral("update db_vars set registrypricesalgorithm = 4, checkreestronlyforliveneed = 0"), {}, db);
    const qint64 st = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S', 1) returning id"), {}, db).toInt64();
    const qint64 inv = uib::UIBExecSQL(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage) "
                                                      "values (1, current_date - 3, :s) returning id"),
                                       {st}, db)
                           .toInt64();
    uib::UIBExecSQL(QStringLiteral(
                        "execute block (inv bigint = :inv) as declare i integer = 0; declare g bigint; "
                        "declare c bigint; declare r bigint; begin "
                        "while (i < %1) do begin "
                        "if (mod(:i, %2) = 0) then "
                        "insert into goods (code, name, nds) values ('G' || :i, 'Препарат ' || (:i / %2), 10) returning id into :g; "
                        "insert into cards (id_goods, seria, barcode) values (:g, 'S' || :i, "
                        "iif(mod(:i, 10) = 0, '46' || lpad(:i / 10, 11, '0'), 'X' || :i)) returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                        "price, price_out, nds, nds_out) values (:inv, :g, :c, 5, 1, 80, 100, 10, 10) returning id into :r; "
                        "update cards set id_in_invoices_rows = :r where id = :c; "
                        "i = i + 1; end end")
                        .arg(kLots)
                        .arg(kLotsPerGoods),
                    {inv}, db);
    dm.Stock().SetGoodsBalances(0, false);

    // A procedure of the look-up's parameters and returns that finds nothing: the row the
    // look-up gives when the register has no price for the lot.
    uib::UIBExecSQL(QStringLiteral(
                        "create procedure rp_bench_stub (id_goods bigint, id_producers bigint, barcode varchar(50), "
                        "gtin varchar(50), curr_date timestamp, isliveneed smallint) "
                        "returns (price numeric(18,4), name varchar(500), form varchar(500), name_producer varchar(500), "
                        "name_producer_country varchar(250), name_owner varchar(500), name_owner_country varchar(250), "
                        "name_packer varchar(500), name_packer_country varchar(250), name_issuing_control varchar(500), "
                        "name_issuing_control_country varchar(250), mnn varchar(500), id bigint, code varchar(100), "
                        "place_cap integer, reg_date timestamp, reg_number varchar(100), order_number varchar(100), "
                        "name_source varchar(250), input_date timestamp, isprimary_pack smallint, id_quelt bigint, "
                        "date_start date, date_end date) "
                        "as begin price = 0; order_number = '0'; suspend; end"),
                    {}, db);

    // The lot query of a name part every goods item holds, on the storage, lots with a balance.
    TCardsQueryArgs args;
    args.FilterType = ctNameLike;
    args.FilterCode = QStringLiteral("Препарат");
    args.CurrStorage = st;
    const QString ours = BuildCardsQuerySQL(args, TCardsQuerySettings(), 0);
    QString stubbed = ours;
    stubbed.replace(QStringLiteral("Get_Registry_price("), QStringLiteral("rp_bench_stub("), Qt::CaseInsensitive);
    if (stubbed == ours) {
        std::printf("the lot query calls no GET_REGISTRY_PRICE\n");
        return 1;
    }
    double real = 1e300, stub = 1e300;
    int listed = 0;
    {
        fb::WorkScope scope(db, true);
        fb::Statement qReal(nullptr, scope.transaction()), qStub(nullptr, scope.transaction());
        for (auto [q, sql] : {std::pair<fb::Statement *, const QString *>{&qReal, &ours},
                                std::pair<fb::Statement *, const QString *>{&qStub, &stubbed}}) {
            q->SetSQL(*sql);
            q->Prepare();
            q->SetParam(QStringLiteral("P_ID_STORAGE"), Variant(st));
            q->SetParam(QStringLiteral("P_NM_LIKE"), Variant(args.FilterCode));
        }
        // The rows listed, and a first run of each to warm the cache.
        qReal.Execute();
        while (qReal.HasRow() && !qReal.Eof()) {
            ++listed;
            if (!qReal.Next())
                break;
        }
        qReal.Close(fb::EndAction::StayIn);
        FetchPrepared(qStub);
        for (int run = 0; run < 3; ++run) {
            stub = std::min(stub, FetchPrepared(qStub));
            real = std::min(real, FetchPrepared(qReal));
        }
    }
    std::printf("lot query: %d rows\n", listed);
    Report("lot query of 100,000 lots with the register price", real, stub, 1.3);
    return 0;
}
