// The spreadsheet template back end: a template with a master band, a nested detail band, the
// date and a variable is filled (read back by openpyxl), the target comes from ExportFilename or
// the save dialog starting in "lastdir", store templates go through an owner-only temporary
// folder removed also after a failure, and the refusals carry their texts.
#include "MemDataSet.h"
#include "PrintingFixture.h"
#include "StringList.h"
#include "Workbook.h"
#include "XLSDMUnit.h"
#include "IniFile.h"

#include <QDirIterator>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs python with openpyxl on the file; gives what it prints.
QString openpyxlRun(const QString &file, const char *script)
{
    // With -c, Python puts "-c" in sys.argv[0], so the scripts find the file in sys.argv[1]. The
    // system interpreter is preferred to the one on the PATH. A timeout or a non-zero exit code is
    // recorded as a test failure but does not stop the caller, which goes on with whatever was
    // printed.
    QProcess py;
    py.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
             {"-c", QString::fromLatin1("import sys, openpyxl\n") + QString::fromUtf8(script), file});
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// The template: a title with a variable and the date, a header, the master band (rows 3-4) with
// the detail band (row 4) inside it, and a closing row.
const char *const TemplateScript =
    "import shutil\n"
    "from openpyxl.workbook.defined_name import DefinedName\n"
    "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Отчет'\n"
    "ws['A1'] = 'Отчет: <#TITLE>'; ws['C1'] = '<#Current_Date>'; ws['C1'].number_format = 'dd.mm.yyyy'\n"
    "ws['A2'] = 'Код'; ws['B2'] = 'Название'\n"
    "ws['A3'] = '<#Dataset.ID>'; ws['B3'] = '<#Dataset.NAME>'; ws['C3'] = '<#Dataset.PRICE>'; ws['C3'].number_format = '0.00'\n"
    "ws['B4'] = '<#SubDataset.ITEM>'; ws['C4'] = '<#SubDataset.QTY>'\n"
    "ws.merge_cells('A5:B5'); ws['A5'] = 'Конец'\n"
    "ws.column_dimensions['B'].width = 30\n"
    "for n, ref in (('__Dataset__', \"'Отчет'!$A$3:$C$4\"), ('__SubDataset__', \"'Отчет'!$A$4:$C$4\")):\n"
    "    d = DefinedName(n, attr_text=ref)\n"
    "    try:\n"
    "        wb.defined_names[n] = d\n"
    "    except (TypeError, AttributeError):\n"
    "        wb.defined_names.append(d)\n"
    "wb.save(sys.argv[1])\n";

// Gives each test a master data set of three rows, a detail data set that follows the master's
// current record, one variable and a freshly written template. Files and temporary copies stay
// below the test's own folder, and opened documents are only recorded.
class printing_XLSDM : public printing_Manager
{
protected:
    void SetUp() override
    {
        printing_Manager::SetUp();
        // Qt takes its temporary folder from TMPDIR on Unix, so temporary copies land in a folder
        // that belongs to this test alone. This lets tempEntries() expect exactly zero after a
        // print.
        qputenv("TMPDIR", QFile::encodeName(tmpPath(QStringLiteral("temp"))));
        QDir().mkpath(tmpPath(QStringLiteral("temp")));
        master.GetFieldDefs().Add("ID", ftInteger);
        master.GetFieldDefs().Add("NAME", ftString, 20);
        master.GetFieldDefs().Add("PRICE", ftFloat);
        master.CreateDataSet();
        const std::vector<std::tuple<int, const char *, double>> rows = {{1, "Аспирин", 12.5}, {2, "Бинт", 7}, {3, "Вата", 3.25}};
        for (const auto &[id, name, price] : rows) {
            master.Append();
            master.FieldByName("ID")->SetValue(Variant(id));
            master.FieldByName("NAME")->SetValue(Variant(QString::fromUtf8(name)));
            master.FieldByName("PRICE")->SetValue(Variant(price));
            master.Post();
        }
        detail.GetFieldDefs().Add("MID", ftInteger);
        detail.GetFieldDefs().Add("ITEM", ftString, 20);
        detail.GetFieldDefs().Add("QTY", ftInteger);
        detail.CreateDataSet();
        // Masters 1 and 3 get two items and master 2 gets one, so a detail band that ignored the
        // current master would show up as wrong rows.
        const std::vector<std::tuple<int, const char *, int>> items = {{1, "a", 1}, {1, "b", 2}, {2, "c", 3}, {3, "d", 4}, {3, "e", 5}};
        for (const auto &[mid, item, qty] : items) {
            detail.Append();
            detail.FieldByName("MID")->SetValue(Variant(mid));
            detail.FieldByName("ITEM")->SetValue(Variant(QString::fromLatin1(item)));
            detail.FieldByName("QTY")->SetValue(Variant(qty));
            detail.Post();
        }
        // the detail as it stands for the current master record
        detail.OnFilterRecord = [this](const DataSet &d, const DataRow &row) { return d.RowValue(row, "MID").toInt() == currentMaster; };
        // Switching the filter off and on makes the detail evaluate its rows again with the new
        // key. At the end of the master the key becomes 0, which matches no MID, as these run from
        // 1 to 3. The handler is set only after the rows have been appended, so filling the master
        // does not touch the detail's filter.
        master.AfterScroll = [this](DataSet &m) {
            currentMaster = m.Eof() ? 0 : m.FieldByName("ID")->Value().toInt();
            detail.SetFiltered(false);
            detail.SetFiltered(true);
        };
        // The part before the equals sign is the tag name: the template's <#TITLE> turns into
        // "Итоги".
        vars.Add(QStringLiteral("TITLE=Итоги"));
        templ = tmpPath(QStringLiteral("templ.xlsx"));
        openpyxlRun(templ, TemplateScript);
    }
    void TearDown() override
    {
        // Later tests in the same process must not inherit a temporary folder that belonged to
        // this one.
        qunsetenv("TMPDIR");
        printing_Manager::TearDown();
    }
    // A back end with the data, the variables, a fixed today and an opener that records.
    void prepare(TXLSDM &dm)
    {
        // The back end receives addresses of fixture members, so it must not be used after the
        // fixture is gone; the tests keep it as a local variable.
        dm.MasterDataset = &master;
        dm.DetailDataset = &detail;
        dm.VarList = &vars;
        // With a fixed day the date cell can be compared as text: 17.05.2024.
        dm.Today = [] { return dt::EncodeDate(2024, 5, 17); };
        // Records the path instead of starting a program, so a test can tell whether a document
        // would have been opened.
        dm.Opener = [this](const QString &f) { opened << f; };
    }
    // Counts files and folders alike, so a leftover empty folder is noticed as well as a leftover
    // file.
    int tempEntries() const { return int(QDir(tmpPath(QStringLiteral("temp"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

    MemDataSet master, detail;
    // Key of the master record that the detail's filter lets through; 0 lets no row through.
    int currentMaster = 0;
    StringList vars;
    QString templ;
    QStringList opened;
};

} // namespace

// Fills the template twice, with and without detail data, and compares the cells that openpyxl
// reads back.
TEST_F(printing_XLSDM, FillsBandsVariablesAndDate)
{
    TXLSDM dm;
    prepare(dm);
    dm.ExportFilename = tmpPath(QStringLiteral("out.xls"));
    QString result;
    dm.SaveReport(templ, result);
    EXPECT_EQ(result, dm.ExportFilename);
    // ExportFilename already names the target, so no save dialog may appear.
    EXPECT_TRUE(ui->Records(UiRecord::Query).isEmpty());
    EXPECT_EQ(alerts(mtInformation), QStringList{QStringLiteral("Файл ") + result + QStringLiteral(" создан")});
    // SaveReport only writes the file; handing it to the opener is left to SaveAndPreviewReport,
    // tested below.
    EXPECT_TRUE(opened.isEmpty());
    // openpyxl refuses a file name ending in .xls, although the content here is in the newer
    // format. The script therefore copies out.xls to out.xlsx and loads the copy.
    const QString out = openpyxlRun(result, "import shutil; shutil.copy(sys.argv[1], sys.argv[1] + 'x')\n"
                                            "ws = openpyxl.load_workbook(sys.argv[1] + 'x').active\n"
                                            "for row in ws.iter_rows(values_only=True):\n"
                                            "    print('|'.join('' if v is None else (v.strftime('%d.%m.%Y') if hasattr(v, 'strftime') else str(v)) for v in row))\n"
                                            "print(ws['C3'].number_format, ws['C1'].number_format, [str(m) for m in ws.merged_cells.ranges],"
                                            " round(ws.column_dimensions['B'].width))\n");
    // Three master rows and five detail rows fill rows 3 to 10, so the closing row moves from 5 to
    // 11 and its merged cells from A5:B5 to A11:B11. Number formats and the column width must
    // survive the filling too.
    EXPECT_EQ(out, QStringLiteral("Отчет: Итоги||17.05.2024\n"
                                  "Код|Название|\n"
                                  "1|Аспирин|12.5\n"
                                  "|a|1\n"
                                  "|b|2\n"
                                  "2|Бинт|7\n"
                                  "|c|3\n"
                                  "3|Вата|3.25\n"
                                  "|d|4\n"
                                  "|e|5\n"
                                  "Конец||\n"
                                  "0.00 dd.mm.yyyy ['A11:B11'] 30"));

    // without a detail data set the detail band gives no rows
    TXLSDM bare;
    prepare(bare);
    // The master band spans template rows 3 and 4, and row 4 now yields nothing. Three masters
    // take rows 3 to 5, so A4 holds the second ID, 2, and the closing row is row 6.
    bare.DetailDataset = nullptr;
    bare.ExportFilename = tmpPath(QStringLiteral("bare.xlsx"));
    bare.SaveReport(templ, result);
    EXPECT_EQ(openpyxlRun(result, "ws = openpyxl.load_workbook(sys.argv[1]).active\nprint(ws.max_row, ws['A4'].value, ws['A6'].value)\n"),
              QStringLiteral("6 2 Конец"));
}

// With no ExportFilename the target comes from the save dialog, and the INI file remembers the
// folder between calls.
TEST_F(printing_XLSDM, SaveDialogStartsInLastDirAndAddsTheExtension)
{
    IniFile ini(tmpPath(QStringLiteral("reports.ini")));
    ini.WriteString(QStringLiteral("flexcel"), QStringLiteral("lastdir"), tmpPath(QStringLiteral("last")));
    QDir().mkpath(tmpPath(QStringLiteral("chosen")));
    TXLSDM dm;
    prepare(dm);
    dm.Ini = &ini;
    // The chosen name has no extension, so the result below must have gained .xls.
    ui->PushAnswer(UiAnswer{1, 0, 0, tmpPath(QStringLiteral("chosen/report")), 1});
    QString result;
    dm.SaveAndPreviewReport(templ, result);
    const QList<UiRecord> q = ui->Records(UiRecord::Query);
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q[0].Query_.Kind, TQueryKind::SaveFile);
    // The proposed name joins the remembered folder to the template's own file name, with the
    // template's extension kept.
    EXPECT_EQ(q[0].Query_.Text, tmpPath(QStringLiteral("last/templ.xlsx")));
    EXPECT_EQ(q[0].Query_.Filters, QStringList({QStringLiteral("Файл Excel (*.xls)"), QStringLiteral("Все файлы (*.*)")}));
    EXPECT_EQ(result, tmpPath(QStringLiteral("chosen/report.xls")));
    EXPECT_TRUE(QFile::exists(result));
    EXPECT_EQ(opened, QStringList{result});
    // The remembered folder is now the one the user chose, not the one the dialog started in.
    EXPECT_EQ(ini.ReadString(QStringLiteral("flexcel"), QStringLiteral("lastdir"), QString()), tmpPath(QStringLiteral("chosen")));

    // cancelled: nothing written, nothing opened
    opened.clear();
    // The result still holds the path of the first save, so the check below shows that cancelling
    // clears it.
    ui->PushAnswer(UiAnswer{2, 0, 0, {}, 0});
    dm.SaveAndPreviewReport(templ, result);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(printing_XLSDM, RefusalsNewVariantsAndTheTemporaryCopy)
{
    TXLSDM dm;
    prepare(dm);
    dm.ExportFilename = tmpPath(QStringLiteral("x.xlsx"));
    QString result;
    // Returns the message of the Exception thrown by the call, or an empty string when nothing was
    // thrown. An exception of another type is not caught here and fails the test.
    auto failure = [&](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    // no store: a relative name is incomplete
    EXPECT_EQ(failure([&] { dm.SaveReport(QStringLiteral("RepoEdit\\x.xls"), result); }),
              QStringLiteral("Указан неполный путь к файлу, но в приложении не найдено интерфейса доступа к внутренней файловой базе"));
    // The path is absolute, so no store is needed to find it; the ".." step alone gets it refused.
    EXPECT_EQ(failure([&] { dm.SaveReport(tmpPath(QStringLiteral("../x.xls")), result); }),
              QStringLiteral("Недопустимое имя файла: ") + tmpPath(QStringLiteral("../x.xls")));

    // With a store in place a relative name is looked up there, so the complaint changes from a
    // missing interface to a missing file.
    useStore();
    EXPECT_EQ(failure([&] { dm.SaveReport(QStringLiteral("x.xls"), result); }), QStringLiteral("Файл x.xls не найден."));
    // Editing a spreadsheet inside the store is refused even before such an entry exists. Only the
    // start of the text is compared.
    EXPECT_TRUE(failure([&] { dm.DesignReport(QStringLiteral("RepoEdit\\Счет[Т].XLS")); })
                    .startsWith(QStringLiteral("Предполагается редактирование XLS-файла в базе данных, это невозможно")));

    // a store template prints through a temporary copy, which goes afterwards, also after a failure
    store->DBFileFromFile(QStringLiteral("RepoEdit\\Счет[Т].XLS"), templ, ptNone);
    dm.SaveReport(QStringLiteral("RepoEdit\\Счет[Т].XLS"), result);
    EXPECT_EQ(result, dm.ExportFilename);
    EXPECT_EQ(tempEntries(), 0);
    const QString broken = tmpPath(QStringLiteral("broken.xls"));
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("no workbook");
    // Closing flushes the bytes to disk before the store reads the file in the next step.
    b.close();
    store->DBFileFromFile(QStringLiteral("RepoEdit\\Плохой.XLS"), broken, ptNone);
    // The entry exists and can be copied out, so the failure comes from its content, after the
    // temporary copy has been needed.
    EXPECT_FALSE(failure([&] { dm.SaveReport(QStringLiteral("RepoEdit\\Плохой.XLS"), result); }).isEmpty());
    // The earlier successful print left a path in the result; a failed one must not leave it
    // standing.
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(tempEntries(), 0);

    // a new variant on disk: a one-sheet workbook, opened
    const QString fresh = tmpPath(QStringLiteral("new.xls"));
    dm.DesignReport(fresh);
    // The list holds just this file, which also shows that none of the SaveReport calls above
    // opened anything.
    EXPECT_EQ(opened, QStringList{fresh});
    Workbook book;
    book.Open(fresh);
    EXPECT_EQ(book.SheetCount(), 1);
}
