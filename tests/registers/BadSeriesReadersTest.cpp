// The readers of rejected-series sources: outside Farmnet and MedZakaz databases made here,
// and the regulator's search served by a stand-in on 127.0.0.1.
#include "BadSeriesFixture.h"

#include "AppIniFile.h"
#include "BadSeriesImport.h"
#include "BadSeriesReaders.h"
#include "Exceptions.h"
#include "FbStatement.h"
#include "HttpStandIn.h"
#include "FsFuncUnit.h"
#include "MyFastScript.h"
#include "ScriptRegistry.h"
#include "BadSeriesUnit.h"
#include "zvWaitUnit1.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A database file of an outside system, built by the statements given.
void MakeOutsideDB(const QString &path, const QStringList &statements)
{
    fb::Database db;
    db.DatabaseName = path;
    db.Create();
    for (const QString &sql : statements) {
        // Each statement commits before the next one starts: Firebird does not let a transaction
        // insert into a table it has just created.
        fb::Transaction tr(nullptr, &db);
        fb::Statement q(nullptr, &tr);
        q.SetSQL(sql);
        q.Execute();
        tr.Commit();
    }
    db.Detach();
}

// Shared by both Farmnet schemas below, which differ in the other tables. The second registration
// points to drug 2 and fabr 2, which only the new schema's data supply.
const QStringList FarmnetTables = {
    "create table registry (regid integer, drugid integer, formid integer, fabrid integer)",
    "insert into registry values (1, 1, 1, 1)",
    "insert into registry values (2, 2, 1, 2)",
};

// Rows come out as the chosen columns joined by a bar, in the order of fields, so an expected row
// can be written as one string. Null shows as an empty part: the missing dates of FN11 give the
// two bars at its end.
QStringList PrelimRows(MemDataSet &t, const QStringList &fields)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList cols;
        for (const QString &f : fields) {
            Field *x = t.FieldByName(f);
            // Dates as ISO text: the connection's format settings do not matter.
            cols << (x->IsDateTimeField() && !x->IsNull() ? dt::ToQDate(x->Value().toDateTime()).toString(Qt::ISODate)
                                                          : x->AsString());
        }
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

class registers_BadSeriesReaders : public registers_BadSeries
{
protected:
    // Declared before Ini, so C++ destroys Ini first, while the directory that holds its file
    // still exists.
    QTemporaryDir Dir;
    std::unique_ptr<TAppIniFile> Ini;
    void SetUp() override
    {
        registers_BadSeries::SetUp();
        Ini = std::make_unique<TAppIniFile>(Dir.filePath(QStringLiteral("local.ini")));
    }
    // Two regulator sheets written by openpyxl: with the column "ТН" and with "Торговое
    // наименование"; empty on failure.
    std::pair<QByteArray, QByteArray> RegulatorSheets()
    {
        const QString xlsx = Dir.filePath(QStringLiteral("sheet.xlsx"));
        const QString xlsxTn = Dir.filePath(QStringLiteral("sheet_tn.xlsx"));
        // The first data row packs three series into one cell and has a letter with number and
        // date; the second has a prefix and a date around its series, a letter without a date and
        // several blank cells. Both files are written from the same rows, so only the title of the
        // name column differs.
        const QString py = QStringLiteral(
            "import openpyxl,sys\n"
            "def mk(path, name_title):\n"
            "  wb=openpyxl.Workbook(); ws=wb.active\n"
            "  ws.append(['Серия', name_title, 'Упаковка', 'Производитель', 'Страна', 'Информационное письмо', 'Тип', 'Статус ЛС'])\n"
            "  ws.append(['12, 13,14', 'Аспирин', 'таб', 'Фарм', 'Россия', '№ 123 от 01.02.2024', 'Брак', 'Изъят'])\n"
            "  ws.append(['АН.123 ОТ 01.01.20', 'Йод', '', '', '', 'Л-5', 'Фальсификат', ''])\n"
            "  wb.save(path)\n"
            "mk(sys.argv[1], 'ТН'); mk(sys.argv[2], 'Торговое наименование')\n");
        // Python or openpyxl may be absent; the pair of empty arrays then stops the calling test
        // at its ASSERT.
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), py, xlsx, xlsxTn}) != 0)
            return {};
        QFile f1(xlsx), f2(xlsxTn);
        if (!f1.open(QIODevice::ReadOnly) || !f2.open(QIODevice::ReadOnly))
            return {};
        return {f1.readAll(), f2.readAll()};
    }
};

} // namespace

TEST_F(registers_BadSeriesReaders, FarmnetBothSchemasAndMedZakazGiveMappedRows)
{
    const QString fnNew = Dir.filePath(QStringLiteral("fn_new.fdb"));
    const QString fnOld = Dir.filePath(QStringLiteral("fn_old.fdb"));
    const QString mz = Dir.filePath(QStringLiteral("mz.fdb"));
    // The new schema names the text columns of drug, form and fabr "name"; the old one names each
    // after its table and also calls the letter, date and series columns of brak differently. Row
    // 11 covers null dates and a producer with nothing after its slash.
    MakeOutsideDB(fnNew, FarmnetTables + QStringList{
        "create table drug (drugid integer, name varchar(100))", "insert into drug values (1, 'Аспирин')",
        "insert into drug values (2, 'Бинт')", "create table form (formid integer, name varchar(100))",
        "insert into form values (1, 'таб.')", "create table fabr (fabrid integer, name varchar(100))",
        "insert into fabr values (1, 'Фарм/Россия/Москва')", "insert into fabr values (2, 'Завод/')",
        "create table brak (brakid integer, regid integer, letter_num varchar(50), letter_date date, serial "
        "varchar(50), sign varchar(50), sign_add varchar(50), comments varchar(50), inser_date date, department "
        "varchar(50))",
        "insert into brak values (10, 1, 'Л-1', '2024-02-01', 'A1', 'брак', 'ОКК', 'нет', '2024-02-03', 'd')",
        "insert into brak values (11, 2, 'Л-2', null, 'B2', 's', 'a', 'c', null, 'd')"});
    MakeOutsideDB(fnOld, FarmnetTables + QStringList{
        "create table drug (drugid integer, drug varchar(100))", "insert into drug values (1, 'Аспирин')",
        "create table form (formid integer, form varchar(100))", "insert into form values (1, 'таб.')",
        "create table fabr (fabrid integer, fabr varchar(100))", "insert into fabr values (1, 'Фарм')",
        "create table brak (brakid integer, regid integer, letter varchar(50), data date, seria varchar(50), sign_ "
        "varchar(50), sign_add varchar(50), comments varchar(50), insertdate date, department varchar(50))",
        "insert into brak values (20, 1, 'Л-3', '2023-01-05', 'C3', 'брак', 'ОКК', 'нет', null, 'd')"});
    // One flat table without a form column, so FORM is expected empty.
    MakeOutsideDB(mz, {"create table tbl_brak (id integer, trade_name varchar(100), fabr_name varchar(100), series "
                       "varchar(50), begin_doc_name varchar(50), begin_doc_date date, foundation varchar(50), "
                       "drug_action varchar(50))",
                       "insert into tbl_brak values (5, 'Йод', 'Завод/Беларусь', 'Z9', 'М-1', '2022-07-08', 'ОКК', "
                       "'изъять')"});

    const QStringList fields = {"CODE", "NAME", "FORM", "PRODUCERNAME", "COUNTRYNAME", "SERIA", "MESS", "PARAMNAME",
                                "DATELETTER", "BREAKDATE"};
    MemDataSet t;
    // Alias picks the database file. Pointing it at another file is the sole change between the
    // two Farmnet runs, so the reader has to tell the schemas apart by itself.
    Ini->WriteString(QStringLiteral("Farmnet"), QStringLiteral("Alias"), fnNew);
    LoadBadSeriesFileFromFN(&t, nullptr, Ini.get());
    // CODE is the source prefix and the row's ID. The producer text is cut at its first slash:
    // "Фарм/Россия/Москва" gives "Фарм" and "Россия/Москва", and "Завод/" leaves the country
    // empty. PARAMNAME joins sign_add, sign and comments in that order, not in column order.
    EXPECT_EQ(PrelimRows(t, fields),
              (QStringList{"FN10|Аспирин|таб.|Фарм|Россия/Москва|A1|Л-1|ОКК / брак / нет|2024-02-01|2024-02-03",
                           "FN11|Бинт|таб.|Завод||B2|Л-2|a / s / c||"}));
    Ini->WriteString(QStringLiteral("Farmnet"), QStringLiteral("Alias"), fnOld);
    LoadBadSeriesFileFromFN(&t, nullptr, Ini.get());
    // The table is reused and holds one row now, so a load replaces what the previous one left.
    EXPECT_EQ(PrelimRows(t, fields), QStringList{"FN20|Аспирин|таб.|Фарм||C3|Л-3|ОКК / брак / нет|2023-01-05|"});
    Ini->WriteString(QStringLiteral("MedZakaz"), QStringLiteral("Alias"), mz);
    LoadBadSeriesFileFromMZ(&t, nullptr, Ini.get());
    EXPECT_EQ(PrelimRows(t, fields), QStringList{"MZ5|Йод||Завод|Беларусь|Z9|М-1|ОКК / изъять|2022-07-08|"});
    // The password is a setting with the outside system's stock default.
    EXPECT_EQ(ReadOutsideDBSettings(QStringLiteral("Farmnet"), Ini.get()).Password, OutsideDBDefaultPassword);
}

TEST_F(registers_BadSeriesReaders, MissingAliasIsRefused)
{
    MemDataSet t;
    struct Case
    {
        void (*Load)(MemDataSet *, TMyWait *, TAppIniFile *);
        const char *Text;
    };
    // The ini file is new for this test and has no Alias, so both loaders must refuse. The texts
    // are compared whole, with the \r between their two lines.
    const Case cases[] = {
        {LoadBadSeriesFileFromFN, "Не указана рабочая база системы Farmnet\rСмотрите настройки программы"},
        {LoadBadSeriesFileFromMZ, "Не указана рабочая база системы МедЗаказ\rОбратитесь в техподдержку"},
    };
    for (const Case &c : cases) {
        try {
            c.Load(&t, nullptr, Ini.get());
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.Text));
        }
    }
}

TEST(registers_RZND, SeriesAndLetterCleaning)
{
    SetProcessFormatSettings(RussianFormatSettings());
    // Cleaning cuts the leading word or number sign and the trailing date, and puts the rest in
    // upper case: "АН.123 ОТ 01.01.20" leaves 123. The hyphen in "x-1" stays, unlike in the
    // database's series normaliser.
    const std::pair<const char *, const char *> series[] = {
        {"АН.123 ОТ 01.01.20", "123"}, {"анализ 5", "5"},  {"№ 77 изг. 2020", "77"},
        {" ab12 изг 2019", "AB12"},     {"№ A1 от 2.2.22", "A1"}, {"x-1", "X-1"},
    };
    for (const auto &[in, out] : series)
        EXPECT_EQ(CleanRZNDSeria(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    const TRZNDLetter a = SplitRZNDLetter(QStringLiteral("№ 123 от 01.02.2024"));
    EXPECT_EQ(a.Number, QStringLiteral("123"));
    EXPECT_EQ(a.Date, dt::EncodeDate(2024, 2, 1));
    // No date follows here: the text less its blanks and number signs is the number, and the date
    // stays 0.
    const TRZNDLetter b = SplitRZNDLetter(QStringLiteral("  №№ 01И-55/24"));
    EXPECT_EQ(b.Number, QStringLiteral("01И-55/24"));
    EXPECT_EQ(b.Date, 0);
    // The cut is made at the first slash; a later one belongs to the country.
    EXPECT_EQ(SplitProducerCountry(QStringLiteral("A/B/C")).Country, QStringLiteral("B/C"));
    EXPECT_EQ(CutBadSeriesDate(QStringLiteral("А1 от 01.02.23"), true).Date, dt::EncodeDate(2023, 2, 1));
}

TEST(registers_RZND, RequestCarriesEncodedValues)
{
    SetRZNDSearchAddress(QStringLiteral("http://127.0.0.1:1/services/lssearch?"));
    TRZNDParams p;
    // Without criteria the given day becomes the upper date, which bounds an otherwise open
    // request.
    EXPECT_EQ(BuildRZNDRequest(CompleteRZNDParams(p, dt::EncodeDate(2026, 12, 15))),
              QStringLiteral("http://127.0.0.1:1/services/lssearch?&let_to=15.12.2026&xls=1"));
    p.Letter = QStringLiteral("01И 5");
    p.DateFrom = dt::EncodeDate(2024, 1, 2);
    p.Seria = QStringLiteral("A&1");
    p.Name = QStringLiteral("Йод");
    // With criteria present the day passed in, here 1, is not used: no let_to appears. Values are
    // percent-encoded as UTF-8, so the & in "A&1" becomes %26 and cannot start a new parameter.
    EXPECT_EQ(BuildRZNDRequest(CompleteRZNDParams(p, 1)),
              QStringLiteral("http://127.0.0.1:1/services/lssearch?&let_num=01%D0%98%205&let_from=02.01.2024&series=A%261"
                             "&tn=%D0%99%D0%BE%D0%B4&xls=1"));
}

TEST_F(registers_BadSeriesReaders, RegulatorSheetFromStandIn)
{
    const auto [body1, body2] = RegulatorSheets();
    ASSERT_FALSE(body1.isEmpty());
    // Counts requests so that the first load gets the "ТН" sheet and a later one the other. The
    // handler holds references to these locals, which are declared before the server and so
    // outlive it.
    int served = 0;
    HttpStandIn http([&](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = served++ == 0 ? body1 : body2;
        return a;
    });
    SetRZNDSearchAddress(http.Url(QStringLiteral("/services/lssearch?")));
    MemDataSet t;
    TRZNDParams p;
    p.Name = QStringLiteral("Аспирин");
    LoadBadSeriesFileFromRZND(&t, p, nullptr);
    const QStringList fields = {"NAME", "FORM", "SERIA", "SERIA_ORIGINAL", "DUBLICATE", "MESS", "DATELETTER", "PARAMNAME"};
    // The cell "12, 13,14" becomes three rows with equal letter and reason; SERIA_ORIGINAL keeps
    // the cell's text and DUBLICATE is 1 on these rows. The single series of the second sheet row
    // has no such mark, and its letter no date.
    const QStringList expected = {"Аспирин|таб|12|12, 13,14|1|123|2024-02-01|Брак / Изъят",
                                  "Аспирин|таб|13|12, 13,14|1|123|2024-02-01|Брак / Изъят",
                                  "Аспирин|таб|14|12, 13,14|1|123|2024-02-01|Брак / Изъят",
                                  "Йод||123|АН.123 ОТ 01.01.20||Л-5||Фальсификат"};
    EXPECT_EQ(PrelimRows(t, fields), expected);
    const auto reqs = http.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].Target, QByteArray("/services/lssearch?&tn=%D0%90%D1%81%D0%BF%D0%B8%D1%80%D0%B8%D0%BD&xls=1"));
    // The other name column is read the same way; no downloaded sheet is left behind.
    LoadBadSeriesFileFromRZND(&t, p, nullptr);
    EXPECT_EQ(PrelimRows(t, fields), expected);
    bool left = false;
    // Looks one level down, in the subdirectories of the system's temporary directory, for the
    // download's file name. A leftover from another run would fail the test too.
    for (const QFileInfo &d : QDir::temp().entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        left = left || QFile::exists(QDir(d.filePath()).filePath(QStringLiteral("tmp_rznd.xls")));
    EXPECT_FALSE(left);

    // A sheet with neither name column is an error.
    MemDataSet sheet;
    sheet.GetFieldDefs().Add(QStringLiteral("Серия"), ftString, 20);
    sheet.CreateDataSet();
    PrepareBadSeriesImportTable(&t);
    EXPECT_TRUE(ThrowsWithText([&] { AppendRZNDSheet(&sheet, &t); }, QStringLiteral("В таблице нет колонки \"ТН\" или \"Торговое наименование\"")));
}

TEST_F(registers_BadSeriesReaders, ScriptsReadTheRegulatorAndImport)
{
    const auto [sheet, unused] = RegulatorSheets();
    ASSERT_FALSE(sheet.isEmpty());
    HttpStandIn http([&sheet = sheet](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = sheet;
        return a;
    });
    SetRZNDSearchAddress(http.Url(QStringLiteral("/services/lssearch?")));
    // The module list is a process-wide singleton. It is emptied before and after, so that this
    // test's modules neither mix with earlier ones nor reach later tests.
    ScriptModuleList::instance().ResetForTests();
    RegisterFsFuncUnitModules();
    RegisterBadSeriesScriptModule();
    {
        // This block destroys the script host before the modules are reset further down.
        TMyFastScript host;
        // The load fills the table that the import then reads, so the order of the two calls
        // matters.
        host.SetText(QStringLiteral("var T: TClientDataSet; A, D, E: Integer;\nbegin\n"
                                    "  T := TClientDataSet.Create(nil);\n"
                                    "  LoadBadSeriesFileFromRZND(T, false);\n"
                                    "  ImportBadSeries(T, false, true, A, D, E);\n"
                                    "end."));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
        EXPECT_EQ(host.GetVariable(QStringLiteral("A")).toInt(), 4);
        EXPECT_EQ(host.GetVariable(QStringLiteral("E")).toInt(), 0);
    }
    ScriptModuleList::instance().ResetForTests();
    // Four series in the register: three from the cell "12, 13,14" and one from the other sheet
    // row.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series")).toInt(), 4);
    ASSERT_EQ(http.Requests().size(), 1u);
    EXPECT_TRUE(http.Requests()[0].Target.contains("&let_to=")) << "no argument asks up to today";
}

TEST_F(registers_BadSeriesReaders, StopEndsOutsideReadsAfterTheCurrentRow)
{
    const QString mz = Dir.filePath(QStringLiteral("mz_stop.fdb"));
    MakeOutsideDB(mz, {"create table tbl_brak (id integer, trade_name varchar(100), fabr_name varchar(100), series "
                       "varchar(50), begin_doc_name varchar(50), begin_doc_date date, foundation varchar(50), "
                       "drug_action varchar(50))",
                       "insert into tbl_brak values (1, 'Йод', 'З', 'A', 'М-1', null, '', '')",
                       "insert into tbl_brak values (2, 'Бинт', 'З', 'B', 'М-1', null, '', '')"});
    Ini->WriteString(QStringLiteral("MedZakaz"), QStringLiteral("Alias"), mz);
    TMyWait wait(QStringLiteral("Идет загрузка данных из системы МедЗаказ"), nullptr, nullptr, true);
    // Set before the load starts. The reader acts on the flag after storing a row, so the first of
    // the two rows is kept and the second is not stored.
    wait.SetStopped(true);
    MemDataSet t;
    try {
        LoadBadSeriesFileFromMZ(&t, &wait, Ini.get());
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Операция остановлена пользователем"));
    }
    EXPECT_EQ(t.RecordCount(), 1) << "the row read before Stop stays";

    // The regulator's sheet: Stop ends quietly after the current sheet row.
    MemDataSet sheet;
    sheet.GetFieldDefs().Add(QStringLiteral("Серия"), ftString, 20);
    sheet.GetFieldDefs().Add(QStringLiteral("ТН"), ftString, 20);
    sheet.CreateDataSet();
    // "A1, A2" makes two import rows from one sheet row. Stop takes effect after the whole sheet
    // row, so both are kept and "B1" is not imported.
    for (const char *s : {"A1, A2", "B1"}) {
        sheet.Append();
        sheet.Fields(0)->SetAsString(QString::fromUtf8(s));
        sheet.Fields(1)->SetAsString(QStringLiteral("Йод"));
        sheet.Post();
    }
    // Clears the row left by the stopped load above; otherwise the count below would be 3.
    PrepareBadSeriesImportTable(&t);
    // False reports the stop; unlike the database reader, this one throws nothing.
    EXPECT_FALSE(AppendRZNDSheet(&sheet, &t, &wait));
    EXPECT_EQ(t.RecordCount(), 2);
}
