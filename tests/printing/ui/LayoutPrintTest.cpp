// Layout runs end to end: layouts from the layout folder, the data step, the band engine and
// the PDF printer "TestPDF", read back with pdftotext and pdfinfo.
#include "LayoutFormat.h"
#include "TestDirs.h"
#include "PreviewUnit.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "VarConfirmUnit.h"
#include "ReportPainter.h"
#include "ReportTypes.h"
#include "RepoManager.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "IniFile.h"
#include "LogFileUnit.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "SettingsLinks.h"
#include "StringList.h"
#include "UiPort.h"
#include "zvVariants.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QPushButton>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "PdfText.h"

namespace {

using printtest::run;

using printtest::pdfPages;

using printtest::pdfPageCount;

// xMin of the first word of the PDF equal to word.
double wordLeft(const QString &pdf, const QString &word)
{
    // pdftotext's -bbox mode writes one word element per word with its box in points (72 to the
    // inch). The match is on the whole word, so a label that prints as two words can't be found by
    // its full text. When nothing matches, the result is -1, which no expected position comes
    // near.
    const QString html = run("pdftotext", {"-bbox", pdf, "-"});
    const QRegularExpression re("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2) == word)
            return m.captured(1).toDouble();
    }
    return -1;
}

// sendEvent delivers the event synchronously and doesn't take ownership, so the event can live on
// the stack and the widget's new state can be checked right after the call. No release event
// follows the press.
void pressKey(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(w, &ev);
}

// A system without printers, whatever the machine has, for the scope.
struct NoPrintersHere
{
    // Answers both questions of the printer catalogue with nothing, so code that asks for a list
    // or a default finds neither.
    struct Catalogue : IPrinterCatalogue
    {
        QStringList PrinterNames() override { return {}; }
        QString DefaultPrinterName() override { return {}; }
    };
    // Old is filled in the initialiser list, before the body replaces the registered catalogue.
    // The other order would save the empty catalogue and restore that one.
    NoPrintersHere() : Old(GetPrinterCatalogue()) { RegisterPrinterCatalogue(std::make_shared<Catalogue>()); }
    // Restoring in the destructor also covers a test that leaves early through a fatal assertion
    // or an exception.
    ~NoPrintersHere() { RegisterPrinterCatalogue(Old); }
    std::shared_ptr<IPrinterCatalogue> Old;
};

// Gives each test its own temporary folder, a recording UI port, in-memory settings, a PDF printer
// and an empty dataset. Much of this is registered in process-wide places, so TearDown has to take
// back what SetUp puts there.
class printing_LayoutPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the time zone and the number and date formats, because the tests compare printed
        // text such as "01.03.2024" and "9,00" literally.
        qputenv("TZ", "UTC");
        SetProcessFormatSettings(RussianFormatSettings());
        ASSERT_TRUE(Dir.isValid());
        // Done before GetRepoEditDir is asked below, so that the layout folder is looked up with
        // the temporary folder already in force.
        SetReportSharedDir(Dir.path());
        Port = std::make_shared<TRecordingUiPort>();
        // The previous port is kept for TearDown. While the recording port is set, messages, hints
        // and queries become records that the tests read back.
        OldPort = SetUiPort(Port);
        SetRepoEditSettings(&Settings);
        Pdf = Dir.filePath("out.pdf");
        // The lambda reads Pdf through this at each call and makes a fresh printer, so every run
        // writes to the same path. Tests that run twice delete the file in between, so that a
        // leftover isn't taken for new output. The captured pointer also means the printer must be
        // unregistered before the fixture dies.
        RegisterReportPrinter("TestPDF", [this] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(Pdf);
            return p;
        });
        InstallRepoEditUi();
        LayoutDir = GetRepoEditDir();
        // The shipped generic layout, packed as the build packs it.
        QFile src(vex::test::SourceDir(u"/src/printing/layouts/Документ[Основной].ini"));
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // calls TearDown.
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(src.readAll());
        writeLayout("Документ[Основной].qrsa", text);

        // The field definitions have to be in place before CreateDataSet builds the dataset from
        // them. The layouts refer to these names, for example Field=NAME.
        Data.GetFieldDefs().Add("NAME", ftString, 100);
        Data.GetFieldDefs().Add("QUANT", ftInteger);
        Data.GetFieldDefs().Add("PRICE", ftCurrency);
        Data.GetFieldDefs().Add("SUMMA", ftCurrency);
        Data.CreateDataSet();
    }
    void TearDown() override
    {
        UnregisterReportPrinter("TestPDF");
        // Settings is a member of the fixture, so the global pointer to it is dropped before the
        // object is destroyed.
        SetRepoEditSettings(nullptr);
        SetUiPort(OldPort);
        SetReportSharedDir(QString());
    }

    // Packs the text as a layout and replaces any file of that name, which lets a loop rewrite one
    // layout for each case. The name is appended to LayoutDir without a separator, so LayoutDir
    // has to end with one. The assertion inside ends only this helper, not the test that called
    // it.
    void writeLayout(const QString &name, const QString &text)
    {
        QFile f(LayoutDir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(PackLayoutText(text));
    }

    // Prices and sums are raw currency units, ten thousand to one: 10000 is 1,00 and 1500 is 0,15.
    void addRow(const QString &name, int quant, qint64 priceRaw, qint64 summaRaw)
    {
        Data.Append();
        Data.FieldByName("NAME")->SetValue(name);
        Data.FieldByName("QUANT")->SetValue(quant);
        Data.FieldByName("PRICE")->SetValue(Currency::fromRaw(priceRaw));
        Data.FieldByName("SUMMA")->SetValue(Currency::fromRaw(summaRaw));
        Data.Post();
    }

    // Stores a variable twice under one index: as "name=value" text and as an object holding the
    // typed value, so a date stays a date. A name that already exists is overwritten in place,
    // which keeps one entry per name.
    void setVar(const QString &name, const Variant &v)
    {
        const auto obj = std::make_shared<TVarListObject>(v);
        const int i = Vars.IndexOfName(name);
        if (i >= 0) {
            Vars.SetStrings(i, name + "=" + v.toString());
            Vars.SetObjects(i, obj);
        } else {
            Vars.Add(name + "=" + v.toString(), obj);
        }
    }

    // A run of mode 1 (print) on "TestPDF".
    void prepareEdit(TRepoEdit &edit, const QString &report, const QString &variant)
    {
        edit.ReportName = report;
        edit.CurrVariant = variant;
        edit.CurrPrinterName = "TestPDF";
        // The mode of the run. The tests use 1 to print, 2 to preview, 3 and 10 for modes that
        // throw, and 0 for a run that does nothing.
        edit.RepoButton = 1;
        // The edit gets plain pointers to the fixture's variables and rows, so changes made after
        // this call, even from inside OnNeedData, are seen by the run. Tests without data set
        // DataSet_ back to null afterwards.
        edit.VarList = &Vars;
        edit.DataSet_ = &Data;
    }

    // A layout of a detail band of that height, each row on a new page, run over the rows
    // "Первая", "Вторая" and "Третья" (mode 1 on "TestPDF"); the prepared pages.
    PreparedReport threeRowsAPage(TRepoEdit &edit, const QString &report, int bandHeight)
    {
        // FORCENEWPAGE=1 is what turns three rows into three pages whatever the band height, so a
        // caller may pick a height of 40 for short pages or 900 for pages that need scrolling.
        writeLayout(report + "[Основной].qrsa",
                    QString("[QuickRep]\r\n[DetailBand1]\r\nTYPE=TQRBAND\r\nBANDTYPE=2\r\nHEIGHT=%1\r\nFORCENEWPAGE=1\r\n"
                            "[QRDBText1]\r\nTYPE=TQRDBTEXT\r\nPARENT=DETAILBAND1\r\nWIDTH=300\r\nHEIGHT=20\r\nField=NAME\r\n")
                        .arg(bandHeight));
        addRow("Первая", 1, 0, 0);
        addRow("Вторая", 1, 0, 0);
        addRow("Третья", 1, 0, 0);
        prepareEdit(edit, report, "Основной");
        edit.VariantName = "Основной";
        // Takes the steps of a run one by one instead of calling DoReportWTDialog: load the
        // layout, run the data check, then prepare. Nothing is printed, and the caller gets the
        // pages to open a preview on. The edit stays usable as the preview's report.
        edit.RestoreReport();
        edit.CheckData();
        return edit.Prepare();
    }

    // Declared first, so it is destroyed last: the folder and the files in it are removed after
    // the other members are gone.
    QTemporaryDir Dir;
    QString LayoutDir;
    // Output path shared by all runs on "TestPDF" within one test.
    QString Pdf;
    std::shared_ptr<TRecordingUiPort> Port;
    std::shared_ptr<IUiPort> OldPort;
    MemIniFile Settings;
    MemDataSet Data;
    StringList Vars;
};

} // namespace

// The dataset is empty when the run starts and is filled only by the callback, so the rows can
// reach the PDF only if the data step comes before the rows are taken over. The variables set in
// the same callback are checked both in the printed text and among the report's constants.
TEST_F(printing_LayoutPrint, DataStepRunsBeforeTheCopyAndVariablesArePublished)
{
    TRepoEdit edit;
    prepareEdit(edit, "Документ", "Основной");
    edit.OnNeedData = [this](TRepoEdit &) {
        addRow("Аспирин", 1, 10000, 10000);
        addRow("Бинт", 2, 20000, 40000);
        addRow("Вата", 3, 30000, 90000);
        setVar("VARDATE_DOC", Variant::fromDateTime(dt::EncodeDate(2024, 3, 1)));
        setVar("VARNAME_ORG", Variant(QStringLiteral("O'Brien")));
        setVar("VARNUMBER_DOC", Variant(QStringLiteral("17")));
    };
    // The result is the mode that ran: 1 here, 2 for a preview, 0 when nothing was done.
    EXPECT_EQ(edit.DoReportWTDialog(false), 1);
    // Joining the pages gives one string in which positions can be compared across page breaks.
    const QString text = pdfPages(Pdf).join("\f");
    // indexOf gives -1 for a missing text. As a must be at least 0 and b and c must each be
    // greater than the one before, the three checks below prove presence as well as order.
    const qsizetype a = text.indexOf("Аспирин"), b = text.indexOf("Бинт"), c = text.indexOf("Вата");
    EXPECT_GE(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
    EXPECT_TRUE(text.contains("01.03.2024")) << text.toStdString();
    EXPECT_TRUE(text.contains("O'Brien"));
    EXPECT_TRUE(text.contains("17"));
    EXPECT_EQ(edit.Constants().Constants.value("VARDATE_DOC").strResult, "01.03.2024");

    // A caller without a data step that only set a variable.
    QFile::remove(Pdf);
    // Clears what the first run left behind, so that "18" can come only from the variable set
    // below and not from the earlier data step.
    Vars.Clear();
    Data.EmptyDataSet();
    TRepoEdit plain;
    prepareEdit(plain, "Документ", "Основной");
    setVar("VARNUMBER_DOC", Variant(QStringLiteral("18")));
    plain.DoReportWTDialog(false);
    EXPECT_TRUE(pdfPages(Pdf).join("\f").contains("18"));
}

// Uses enough rows to overflow one page, then checks what repeats on each page and what may appear
// only on the last.
TEST_F(printing_LayoutPrint, PagesCarryTheHeaderAndTheTotalComesAfterTheLastRow)
{
    for (int i = 1; i <= 60; ++i)
        addRow(QStringLiteral("Товар %1").arg(i), 1, 1500, 1500);
    setVar("VARTITLE", Variant(QStringLiteral("Накладная")));
    TRepoEdit edit;
    prepareEdit(edit, "Документ", "Основной");
    edit.DoReportWTDialog(false);
    const QStringList pages = pdfPages(Pdf);
    // Optional copy for looking at the result by eye: set P2_KEEP to a target path. QFile::copy
    // doesn't overwrite, so an existing file there stays as it is.
    if (qEnvironmentVariableIsSet("P2_KEEP"))
        QFile::copy(Pdf, qEnvironmentVariable("P2_KEEP"));
    // With a single page the per-page checks would prove nothing about repetition, and last()
    // below needs a list that isn't empty.
    ASSERT_GE(pages.size(), 2);
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].contains("Накладная"));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Стр. %1").arg(i + 1)));
        // Comparing two booleans checks both directions at once: the total must be on the last
        // page and must be absent from all the others.
        EXPECT_EQ(pages[i].contains("Итого:"), i == pages.size() - 1);
        // The total is 60 rows of 1500 raw units, 90000 in all, which prints as 9,00. A single row
        // shows 0,15.
        EXPECT_EQ(pages[i].contains("9,00"), i == pages.size() - 1);
    }
    const QString last = pages.last();
    EXPECT_GT(last.indexOf("Итого:"), last.indexOf("Товар 60"));
    EXPECT_GT(last.indexOf("9,00"), last.indexOf("Товар 60"));
}

// Compares positions and page sizes in the finished PDF with values worked out by hand from the
// layout's millimetres, pixels and zoom.
TEST_F(printing_LayoutPrint, GeometryFollowsZoomMarginsAndPaper)
{
    auto layout = [](int zoom) {
        return QStringLiteral("[QuickRep]\r\nZOOM=%1\r\nPAGE.LEFTMARGIN=10\r\nPAGE.TOPMARGIN=10\r\nUNITS=0\r\n"
                              "[DetailBand1]\r\nTYPE=TQRBAND\r\nBANDTYPE=2\r\nHEIGHT=40\r\n"
                              "[QRLabel1]\r\nTYPE=TQRLABEL\r\nPARENT=DETAILBAND1\r\nLEFT=96\r\nTOP=0\r\nWIDTH=200\r\nHEIGHT=20\r\n"
                              "CAPTION=Метка\r\n")
            .arg(zoom);
    };
    struct Case
    {
        int zoom;
        double left;
    };
    // The 10 mm margin is 28.35 pt and isn't affected by zoom. The label's 96 pixels are 72 pt at
    // zoom 100, giving 100.35. At zoom 200 the stored coordinate counts half, 48 pixels or 36 pt,
    // giving 64.35. The tolerance is one point.
    for (const Case &c : {Case{100, 100.3}, Case{200, 64.3}}) {
        SCOPED_TRACE(c.zoom);
        writeLayout("Геометрия[Основной].qrsa", layout(c.zoom));
        QFile::remove(Pdf);
        TRepoEdit edit;
        prepareEdit(edit, "Геометрия", "Основной");
        // Without a dataset the detail band prints once, which is all this layout needs.
        edit.DataSet_ = nullptr;
        edit.DoReportWTDialog(false);
        EXPECT_NEAR(wordLeft(Pdf, "Метка"), c.left, 1.0);
    }
    writeLayout("Лента[Основной].qrsa", "[QuickRep]\r\nPAGE.PAPERSIZE=27\r\nPAGE.WIDTH=80\r\nPAGE.LENGTH=200\r\nUNITS=0\r\n"
                                       "[DetailBand1]\r\nTYPE=TQRBAND\r\nBANDTYPE=2\r\nHEIGHT=40\r\n");
    QFile::remove(Pdf);
    TRepoEdit edit;
    prepareEdit(edit, "Лента", "Основной");
    edit.DataSet_ = nullptr;
    edit.DoReportWTDialog(false);
    // 80 mm is 226.8 pt and 200 mm is 566.9 pt, which pdfinfo shows rounded as 227 x 567.
    EXPECT_TRUE(run("pdfinfo", {Pdf}).contains(QRegularExpression("Page size:\\s+227 x 567 pts"))) << run("pdfinfo", {Pdf}).toStdString();
}

TEST_F(printing_LayoutPrint, CopiesArePagesOfTheDocument)
{
    writeLayout("Один[Основной].qrsa", "[QuickRep]\r\n[DetailBand1]\r\nTYPE=TQRBAND\r\nBANDTYPE=2\r\nHEIGHT=40\r\n"
                                      "[QRLabel1]\r\nTYPE=TQRLABEL\r\nPARENT=DETAILBAND1\r\nCAPTION=Одна страница\r\n");
    struct Case
    {
        int count;
        int pages;
    };
    // The layout has one page, so the page count equals the number of copies. A count of 0 still
    // prints one.
    for (const Case &c : {Case{3, 3}, Case{2, 2}, Case{0, 1}}) {
        SCOPED_TRACE(c.count);
        QFile::remove(Pdf);
        TRepoEdit edit;
        prepareEdit(edit, "Один", "Основной");
        edit.DataSet_ = nullptr;
        edit.CurrCount = c.count;
        edit.DoReportWTDialog(false);
        EXPECT_EQ(pdfPageCount(Pdf), c.pages);
    }
}

// Makes the callbacks of one run throw and checks where each error ends up, then tries the modes
// that refuse or do nothing.
TEST_F(printing_LayoutPrint, FailuresOfTheRunAreShownAndTheRunGoesOn)
{
    int afterPrint = 0;
    TRepoEdit edit;
    prepareEdit(edit, "Документ", "Основной");
    // An exception from the data step is shown as a message with "Ошибка: " in front. The run then
    // carries on with the rows it has, here none, and still prints one page.
    edit.OnNeedData = [](TRepoEdit &) { throw Exception("нет данных"); };
    // A failure after the report takes another path: it becomes a hint with its own header, so the
    // message list above still holds a single entry. AfterPrint is called all the same.
    edit.AfterReport = [](TRepoEdit &) { throw Exception("сбой"); };
    edit.AfterPrint = [&afterPrint](TRepoEdit &) { ++afterPrint; };
    edit.DoReportWTDialog(false);
    const QList<UiRecord> messages = Port->Records(UiRecord::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Text, "Ошибка: нет данных");
    EXPECT_EQ(messages[0].Caption, "!");
    EXPECT_EQ(pdfPageCount(Pdf), 1);
    EXPECT_EQ(afterPrint, 1);
    bool alert = false;
    // Other hints may be recorded during the run, so the expected one is searched for instead of
    // being taken by index.
    for (const UiRecord &r : Port->Records(UiRecord::PrepareHint))
        alert = alert || (r.Header == "Ошибка при завершении процедуры печати" && r.Text == "сбой");
    EXPECT_TRUE(alert);

    struct Mode
    {
        int mode;
        const char *error;
    };
    for (const Mode &m : {Mode{3, "Не поддерживается в этой версии: редактор печатных форм"},
                          Mode{10, "Не поддерживается в этой версии: преобразование в FastReport"}}) {
        TRepoEdit e;
        prepareEdit(e, "Документ", "Основной");
        e.RepoButton = m.mode;
        // Here the exception does leave DoReportWTDialog, unlike one thrown by a callback.
        // ADD_FAILURE catches the case where the call returns normally.
        try {
            e.DoReportWTDialog(false);
            ADD_FAILURE() << m.mode;
        } catch (const Exception &ex) {
            EXPECT_EQ(ex.message(), QString::fromUtf8(m.error));
        }
    }
    // Mode 0 does nothing at all.
    QFile::remove(Pdf);
    TRepoEdit none;
    prepareEdit(none, "Документ", "Основной");
    none.RepoButton = 0;
    EXPECT_EQ(none.DoReportWTDialog(false), 0);
    EXPECT_FALSE(QFile::exists(Pdf));
    // The fallback of -5 tells a stored 0 from a key that was never written, so this also shows
    // that the setting exists.
    EXPECT_EQ(Settings.ReadInteger("Preview", "PreviewStyle", -5), 0);
}

// Runs one layout with three values of LINES and checks three things for each: what was printed,
// what was logged, and which parameter the memo still holds.
TEST_F(printing_LayoutPrint, MemoFilesLoadOnlyFromTheLayoutFolder)
{
    QFile memo(LayoutDir + "memo.txt");
    ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
    // Written in the ANSI code page; the two Russian lines must come out readable in the PDF.
    memo.write(Codepage::toAnsi("Первая строка памятки\r\nВторая строка памятки\r\n"));
    // Closing flushes the text to disk before the run opens the file by name.
    memo.close();
    // A real file one level above the layout folder, so the refusal of "../x.txt" can't be put
    // down to the file not existing.
    QFile outside(QDir(LayoutDir).absoluteFilePath("../x.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("секрет снаружи\r\n");
    outside.close();
    const QString log = GetLogFilesDir() + "RepoEdit.log";
    struct Case
    {
        const char *lines;
        bool printed;
    };
    // An absolute path, a path that climbs out of the folder, and a plain name inside it. Only the
    // last may be printed.
    for (const Case &c : {Case{"/etc/passwd", false}, Case{"../x.txt", false}, Case{"memo.txt", true}}) {
        SCOPED_TRACE(c.lines);
        QFile::remove(log);
        writeLayout("Памятка[Основной].qrsa",
                    QStringLiteral("[QuickRep]\r\n[DetailBand1]\r\nTYPE=TQRBAND\r\nBANDTYPE=2\r\nHEIGHT=60\r\n"
                                   "[QRMemo1]\r\nTYPE=TQRMEMO\r\nPARENT=DETAILBAND1\r\nWIDTH=400\r\nHEIGHT=50\r\nLINES=%1\r\n")
                        .arg(QString::fromUtf8(c.lines)));
        QFile::remove(Pdf);
        TRepoEdit edit;
        prepareEdit(edit, "Памятка", "Основной");
        edit.DataSet_ = nullptr;
        edit.DoReportWTDialog(false);
        const QString text = pdfPages(Pdf).join("\f");
        // "root:" would be a sign of the contents of /etc/passwd.
        EXPECT_FALSE(text.contains("root:"));
        EXPECT_FALSE(text.contains("секрет"));
        EXPECT_EQ(text.contains("Первая строка памятки") && text.contains("Вторая строка памятки"), c.printed);
        // Other tests running at the same time may write to the same log: look for this file's line.
        QString logged;
        QFile logFile(log);
        if (logFile.open(QIODevice::ReadOnly))
            logged = Codepage::fromAnsi(logFile.readAll());
        // For a refused path the log must hold both the refusal and the path itself. For the
        // accepted name the two must not occur together.
        EXPECT_EQ(logged.contains(QStringLiteral("отклонен")) && logged.contains(QString::fromUtf8(c.lines)), !c.printed);
        auto *m = dynamic_cast<TQRMemo *>(edit.ThReport()->FindComponent("QRMemo1"));
        ASSERT_TRUE(m);
        // The parameter keeps the file name as the layout gave it, whether or not the file was
        // loaded.
        EXPECT_EQ(GetDopParam(m, "LINES"), QString::fromUtf8(c.lines));
    }
}

// One edit is run again with names that match no registered printer, and each time it must end up
// with a printer name of its own. Then all printers are taken away and the same call must throw.
TEST_F(printing_LayoutPrint, PrinterNamesResolveToKnownPrinters)
{
    TRepoEdit edit;
    prepareEdit(edit, "Документ", "Основной");
    for (const char *name : {"", "По умолчанию", "Нет такого принтера"}) {
        SCOPED_TRACE(name);
        QFile::remove(Pdf);
        edit.CurrPrinterName = QString::fromUtf8(name);
        edit.DoReportWTDialog(false);
        EXPECT_FALSE(edit.PrinterName().isEmpty());
    }
    // Both sources have to be emptied: the printers registered by the program and the catalogue of
    // the system.
    UnregisterReportPrinter("TestPDF");
    const NoPrintersHere none;
    try {
        edit.DoReportWTDialog(false);
        ADD_FAILURE();
    } catch (const Exception &e) {
        // The window that shows it adds its own "Ошибка: ".
        EXPECT_EQ(e.message(), "Не найден ни один принтер");
    }
}

// A machine without any printer: "На экран" shows the pages on the layout's own page and saves
// them as PDF through a file dialog in the user's documents folder; only printing needs a
// printer and says so once.
TEST_F(printing_LayoutPrint, PreviewAndPdfNeedNoPrinter)
{
    UnregisterReportPrinter("TestPDF");
    const NoPrintersHere none;
    const QString home = Dir.filePath("home");
    // The folder must exist for the dialog to open in it.
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    // The old values are read before they are replaced, so that they can be put back after the
    // run.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home));
    // On Linux Qt takes the documents folder from user-dirs.dirs in the configuration folder and
    // otherwise uses Documents under HOME. Pointing both variables into the temporary folder keeps
    // the settings of the machine's user out of the result.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.filePath("config")));
    addRow("Аспирин", 2, 10000, 20000);
    TRepoEdit edit;
    prepareEdit(edit, "Документ", "Основной");
    edit.CurrPrinterName.clear();
    edit.RepoButton = 2;
    int printed = 0;
    edit.AfterPrint = [&printed](TRepoEdit &) { ++printed; };

    QString dialogDir, dialogName, saved;
    QSizeF pagePt;
    // DoReportWTDialog doesn't return until the preview is closed, so the steps are queued
    // beforehand and run inside its event loop. The locals captured by reference outlive that
    // call.
    QTimer::singleShot(0, [&] {
        TRepoEditPreview *w = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TRepoEditPreview *>(t); p && p->isVisible())
                w = p;
        if (!w)
            return;
        // Printing without a printer gives the one message checked below and never reaches
        // AfterPrint.
        w->findChild<QAction *>("Print")->trigger();
        // Queued before SaveToFile for the same reason: the save dialog is modal, and this
        // callback runs from the dialog's own loop.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dialogDir = dlg->directory().absolutePath();
            dialogName = dlg->selectedFiles().value(0);
            // The name has no extension; the saved path expected below ends in ".pdf", so the save
            // adds it.
            dlg->selectFile(dlg->directory().filePath("Накладная П-17"));
            static_cast<QDialog *>(dlg)->accept(); // QFileDialog::accept, as its button does
        });
        saved = w->SaveToFile();
        w->resize(900, 700);
        w->grab().save(vex::test::PictureDir() + QStringLiteral("/preview_without_printer.png"));
        // Ends the preview and with it the blocked run.
        w->close();
    });
    edit.DoReportWTDialog(false);
    qputenv("HOME", oldHome);
    // The environment is restored before the first assertion, because a fatal one would leave the
    // test. A variable that was empty or not set is removed again.
    oldConfig.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);

    EXPECT_TRUE(edit.PrinterName().isEmpty());
    EXPECT_EQ(printed, 0);
    const QList<UiRecord> messages = Port->Records(UiRecord::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Text, "Не найден ни один принтер");
    EXPECT_EQ(dialogDir, home + "/Documents");
    EXPECT_EQ(QFileInfo(dialogName).path(), home + "/Documents");
    EXPECT_EQ(saved, home + "/Documents/Накладная П-17.pdf");
    ASSERT_EQ(pdfPageCount(saved), 1);
    EXPECT_TRUE(pdfPages(saved).value(0).contains("Аспирин")) << pdfPages(saved).value(0).toStdString();
    // The layout's A4 page, not a printer's.
    const QString info = run("pdfinfo", {saved});
    // A4 is 595.28 x 841.89 pt; the pattern accepts these values with or without decimals.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))) << info.toStdString();
}

// Drives a preview window that is never shown, through its keys, actions and zoom box, and reads
// back the status text, the zoom and the files written.
TEST_F(printing_LayoutPrint, PreviewWindowNavigatesZoomsAndSaves)
{
    TRepoEdit edit;
    PreparedReport pr = threeRowsAPage(edit, "Три", 40);
    // Set before the window is built from pr, since the caption is checked right after
    // construction.
    pr.Title = "Документ";
    ASSERT_EQ(pr.Pages.size(), 3u);

    TRepoEditPreview w(pr, &edit, "TestPDF");
    EXPECT_EQ(w.windowTitle(), "Предварительный просмотр: Документ");
    EXPECT_EQ(w.StatusText(), "Стр.  1  из  3");
    pressKey(&w, Qt::Key_PageDown);
    EXPECT_EQ(w.StatusText(), "Стр.  2  из  3");
    pressKey(&w, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w.StatusText(), "Стр.  3  из  3");
    pressKey(&w, Qt::Key_Home);
    EXPECT_EQ(w.StatusText(), "Стр.  1  из  3");

    w.findChild<QAction *>("Zoom100")->trigger();
    EXPECT_EQ(w.Zoom(), 100);
    w.findChild<QAction *>("ButtonZoomIn")->trigger();
    // One step of the zoom buttons is 5, so in and out bring 100 to 105 and back.
    EXPECT_EQ(w.Zoom(), 105);
    w.findChild<QAction *>("ButtonZoomOut")->trigger();
    EXPECT_EQ(w.Zoom(), 100);
    auto *box = w.findChild<QComboBox *>("CheckZoom");
    ASSERT_TRUE(box);
    box->lineEdit()->setText("abc");
    // setText alone doesn't emit editingFinished, so the signal is sent by hand. Text that isn't a
    // number leaves the zoom at 100.
    emit box->lineEdit()->editingFinished();
    EXPECT_EQ(w.Zoom(), 100);
    box->lineEdit()->setText("150");
    emit box->lineEdit()->editingFinished();
    EXPECT_EQ(w.Zoom(), 150);

    QStringList dialogButtons;
    QTimer::singleShot(0, [this, &dialogButtons] {
        if (auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Hidden buttons are left out and the "&" of the keyboard shortcut is removed, which
            // leaves the captions as the user reads them.
            for (QPushButton *b : dlg->findChildren<QPushButton *>())
                if (b->isVisible())
                    dialogButtons << b->text().remove(QLatin1Char('&'));
            dlg->selectFile(Dir.filePath("v"));
            static_cast<QDialog *>(dlg)->accept(); // QFileDialog::accept, as its button does
        }
    });
    // The trigger returns only after the dialog has been accepted by the callback queued above, so
    // the file can be checked at once.
    w.findChild<QAction *>("SaveToFile")->trigger();
    EXPECT_EQ(pdfPageCount(Dir.filePath("v.pdf")), 3);
    // Qt's own texts of the dialog are Russian.
    EXPECT_TRUE(dialogButtons.contains(QStringLiteral("Сохранить"))) << dialogButtons.join(", ").toStdString();
    EXPECT_TRUE(dialogButtons.contains(QStringLiteral("Отмена"))) << dialogButtons.join(", ").toStdString();

    int printed = 0;
    edit.AfterPrint = [&printed](TRepoEdit &) { ++printed; };
    QFile::remove(Pdf);
    w.findChild<QAction *>("Print")->trigger();
    // The print uses the three pages already prepared and reports once through AfterPrint, not
    // once for each page.
    EXPECT_EQ(pdfPageCount(Pdf), 3);
    EXPECT_EQ(printed, 1);
}

// The report's preview event: kind 0 once when the window opens for the report, then before
// each command with its name. A handler that sets the flag takes the command over (no dialog,
// no print, no file); one that leaves it lets the command run as before, after the event.
TEST_F(printing_LayoutPrint, PreviewEventTakesCommandsOverWhenHandled)
{
    TRepoEdit edit;
    const PreparedReport pr = threeRowsAPage(edit, "Три", 40);
    ASSERT_EQ(pr.Pages.size(), 3u);
    ASSERT_TRUE(edit.ThReport());

    QStringList events; // "kind name"
    bool take = false;
    QString saveTarget; // the file the save dialog is answered with
    bool fileBeforeEvent = false;
    // Has to be installed before the window is constructed, because the event of kind 0 is raised
    // by the constructor.
    edit.ThReport()->OnStandPrevEvent = [&](int kind, bool &handled, const QString &name) {
        EXPECT_FALSE(handled) << kind;
        events << QString::number(kind) + " " + name;
        // If the target already exists when the event arrives, the save went ahead without waiting
        // for the handler's answer.
        if (!saveTarget.isEmpty() && QFile::exists(saveTarget))
            fileBeforeEvent = true;
        if (kind != 0)
            handled = take;
    };
    int printed = 0;
    edit.AfterPrint = [&printed](TRepoEdit &) { ++printed; };

    TRepoEditPreview w(pr, &edit, "TestPDF");
    EXPECT_EQ(events, QStringList({"0 "}));
    // Without a report the window raises nothing.
    TRepoEditPreview bare(pr, nullptr, "TestPDF");
    EXPECT_EQ(events, QStringList({"0 "}));

    // Answers whatever modal dialog a command shows: the save dialog with saveTarget, any other
    // one is cancelled. The classes of the dialogs seen, in order.
    QStringList dialogs;
    // A repeating timer instead of a single shot, since a command may show a dialog or none. It
    // fires inside the modal loop of whichever dialog is open and closes it, so trigger() can
    // return.
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        // A QFileDialog is a QDialog too, so it has to be recognised before the general branch
        // that cancels.
        if (auto *fd = qobject_cast<QFileDialog *>(dlg)) {
            // Typed as a user would: selectFile leaves the name alone while its edit has the focus.
            auto *name = fd->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_TRUE(name);
            name->setText(saveTarget);
            dialogs << dlg->metaObject()->className();
            dlg->accept();
        } else {
            dialogs << dlg->metaObject()->className();
            dlg->reject();
        }
    });

    struct Command
    {
        const char *action;
        const char *event;
        const char *dialog; // the dialog class the command shows, or empty
    };
    // Pairs each action with the exact event text, kind and name, and with the dialog expected
    // when the handler leaves the command alone. Loading has no dialog class because it asks
    // through the UI port.
    const Command commands[] = {
        {"Print", "3 Print", ""},
        {"PrinterSetup", "4 PrintSetup", "QPrintDialog"},
        {"LoadFromFile", "5 Load", ""},
        {"SaveToFile", "6 Save", "QFileDialog"},
    };
    for (const Command &c : commands) {
        // Every command runs twice, first taken over and then left to the window. The state is
        // reset each time so that nothing carries over from the run before.
        for (const bool handled : {true, false}) {
            SCOPED_TRACE(std::string(c.action) + (handled ? " handled" : " not handled"));
            take = handled;
            events.clear();
            dialogs.clear();
            Port->Clear();
            QFile::remove(Pdf);
            printed = 0;
            fileBeforeEvent = false;
            // Each pass has its own file, saved_1.csv when handled and saved_0.csv when not.
            saveTarget = Dir.filePath(QStringLiteral("saved_%1.csv").arg(handled ? 1 : 0));
            QFile::remove(saveTarget);
            watcher.start();
            w.findChild<QAction *>(c.action)->trigger();
            watcher.stop();
            EXPECT_EQ(events, QStringList({c.event}));
            // The condition groups as (handled or no dialog expected), and in that case the list
            // of seen dialogs must be empty.
            EXPECT_EQ(dialogs, handled || !*c.dialog ? QStringList() : QStringList({c.dialog}));
            const QString action = c.action;
            if (action == "Print") {
                EXPECT_EQ(QFile::exists(Pdf), !handled);
                EXPECT_EQ(printed, handled ? 0 : 1);
                if (!handled)
                    EXPECT_EQ(pdfPageCount(Pdf), 3);
            } else if (action == "LoadFromFile") {
                // The name is asked through the dialog port (and cancelled here).
                const QList<UiRecord> asked = Port->Records(UiRecord::Query);
                EXPECT_EQ(asked.size(), handled ? 0 : 1);
                if (!handled && asked.size() == 1)
                    EXPECT_EQ(asked[0].Query_.Caption, "Загрузить отчет из:");
                // Cancelling the query, like taking the command over, leaves the three pages in
                // place.
                EXPECT_EQ(w.PageCount(), 3);
            } else if (action == "SaveToFile") {
                EXPECT_EQ(QFile::exists(saveTarget), !handled);
                EXPECT_FALSE(fileBeforeEvent);
                if (!handled) {
                    QFile f(saveTarget);
                    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                    // The CSV starts with a UTF-8 byte order mark and has one line for each row,
                    // ended by CR LF.
                    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Первая\r\nВторая\r\nТретья\r\n").toUtf8());
                }
            }
        }
    }

    // A handler that leaves the flag still lets the save write a PDF, after the event.
    take = false;
    events.clear();
    fileBeforeEvent = false;
    // The extension chooses the format: ".csv" above gave text, ".pdf" gives a document of three
    // pages.
    saveTarget = Dir.filePath("after_event.pdf");
    watcher.start();
    const QString saved = w.SaveToFile();
    watcher.stop();
    EXPECT_EQ(saved, saveTarget);
    EXPECT_EQ(events, QStringList({"6 Save"}));
    EXPECT_FALSE(fileBeforeEvent);
    EXPECT_EQ(pdfPageCount(saveTarget), 3);
}

// Builds the report in code and looks at the prepared items directly, with no layout file or PDF
// between. Two cells reach the band's bottom and one ends above it, which shows which rulings move
// when the band grows.
TEST_F(printing_LayoutPrint, StretchedTextGrowsItsBandAndTheRulingsFollow)
{
    TQuickRep r;
    auto *detail = r.Add<TQRBand>("DetailBand1");
    detail->BandType = rbDetail;
    detail->Height = 20;
    auto *name = r.Add<TQRDBText>("QRDBTextName", detail);
    name->Field = "NAME";
    name->Width = 120;
    name->Height = 20;
    name->Stretch = true;
    name->WordWrap = true;
    name->Frame.DrawBottom = true;
    auto *quant = r.Add<TQRDBText>("QRDBTextQuant", detail);
    quant->Field = "QUANT";
    // Starts where the name column ends, so the two bottom rulings have to meet at one height.
    quant->Left = 120;
    quant->Width = 60;
    quant->Height = 20;
    quant->Frame.DrawBottom = true;
    auto *top = r.Add<TQRLabel>("QRLabelTop", detail); // ends above the band's bottom: keeps its size
    top->Caption = "x";
    top->Left = 200;
    top->Height = 10;
    top->Frame.DrawBottom = true;
    addRow("Очень длинное наименование товара, которое не помещается в одну строку", 7, 0, 0);
    addRow("Короткое", 1, 0, 0);

    BandEngineInput in;
    in.Report = &r;
    in.Data = &Data;
    const PreparedReport pr = PrepareReport(in);
    ASSERT_EQ(pr.Pages.size(), 1u);
    std::vector<double> nameLines, bottoms;
    for (const PreparedItem &it : pr.Pages[0].items) {
        // Leaves out the texts of the other two items, so only lines of the name column are
        // collected.
        if (it.kind == PreparedItem::Text && it.text != "7" && it.text != "1" && it.text != "x")
            nameLines.push_back(it.rect.top());
        if (it.kind == PreparedItem::Line)
            bottoms.push_back(it.rect.top());
    }
    ASSERT_GE(nameLines.size(), 3u); // the long name wraps, the short one does not
    // Row 1: the name's and the quantity's bottom rulings lie on the grown band's bottom;
    // the short label's ruling stays where it was.
    ASSERT_EQ(bottoms.size(), 6u);
    // Points per pixel at 96 pixels to the inch. Three ruled items in two rows give six lines, in
    // the order name, quantity, label for each row.
    const double px = 0.75;
    EXPECT_NEAR(bottoms[0], bottoms[1], 0.01);
    // Without growth the ruling would lie 20 pixels, or 15 pt, below the top margin. It must be
    // clearly lower, by more than one point.
    EXPECT_GT(bottoms[0], r.TopMargin * 72 / 25.4 + 20 * px + 1);
    // The label is 10 pixels high, so its ruling stays 7.5 pt below the top margin.
    EXPECT_NEAR(bottoms[2], r.TopMargin * 72 / 25.4 + 10 * px, 0.01);
    // Row 2 starts at the grown row's bottom.
    EXPECT_NEAR(bottoms[3], bottoms[0] + 20 * px, 0.01);
}

// Tells an empty dataset from no dataset at all, with a title band and a detail band to show which
// of them prints.
TEST_F(printing_LayoutPrint, EmptyDataPrintsOnlyWhenAsked)
{
    TQuickRep r;
    auto *title = r.Add<TQRBand>("TitleBand1");
    title->BandType = rbTitle;
    title->Height = 20;
    r.Add<TQRLabel>("QRLabel1", title)->Caption = "Заголовок";
    auto *detail = r.Add<TQRBand>("DetailBand1");
    detail->BandType = rbDetail;
    detail->Height = 20;
    r.Add<TQRLabel>("QRLabel2", detail)->Caption = "Строка";
    struct Case
    {
        bool withData, printIfEmpty;
        int pages;
        bool detailPrinted;
    };
    // An empty dataset gives no pages, or with PrintIfEmpty one page with the title but no detail.
    // With no dataset the detail prints once even though PrintIfEmpty is off.
    for (const Case &c : {Case{true, false, 0, false}, Case{true, true, 1, false}, Case{false, false, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.withData) + std::to_string(c.printIfEmpty));
        r.PrintIfEmpty = c.printIfEmpty;
        BandEngineInput in;
        in.Report = &r;
        in.Data = c.withData ? &Data : nullptr;
        const PreparedReport pr = PrepareReport(in);
        // Fatal on purpose: PageText(0) below needs the page to exist.
        ASSERT_EQ(int(pr.Pages.size()), c.pages);
        if (c.pages)
            EXPECT_EQ(pr.PageText(0).contains("Строка"), c.detailPrinted);
    }
}

TEST_F(printing_LayoutPrint, PreviewRunShowsTheWindowUntilItCloses)
{
    addRow("Аспирин", 1, 10000, 10000);
    TRepoEdit edit;
    prepareEdit(edit, "Документ", "Основной");
    edit.RepoButton = 2;
    QString caption, status;
    // Queued first because the call below blocks until the window is closed. If no preview is
    // visible, caption and status stay empty and the checks fail.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TRepoEditPreview *>(w); p && p->isVisible()) {
                caption = p->windowTitle();
                status = p->StatusText();
                p->close();
            }
    });
    EXPECT_EQ(edit.DoReportWTDialog(false), 2);
    EXPECT_EQ(caption, "Предварительный просмотр: Документ");
    EXPECT_EQ(status, "Стр.  1  из  1");
    EXPECT_FALSE(QFile::exists(Pdf)); // a preview prints nothing by itself
}

TEST_F(printing_LayoutPrint, VariantDialogRunRefusesWithoutRightAndKeepsItsChoice)
{
    // Without the printing right nothing runs.
    LayoutPrintingEnabled = false;
    TRepoEdit refused;
    prepareEdit(refused, "Документ", "Основной");
    EXPECT_EQ(refused.DoReport(), 0);
    // The flag is global, so it goes back before anything else is checked.
    LayoutPrintingEnabled = true;
    bool alerted = false;
    for (const UiRecord &r : Port->Records())
        alerted = alerted || r.Text == QStringLiteral("Модули печати отключены!");
    EXPECT_TRUE(alerted);
    EXPECT_FALSE(QFile::exists(Pdf));

    // A run chosen without the dialog keeps the four keys, and their copy in the layout folder.
    const QString settings = VarDialogSettingsFile(QStringLiteral("Документ"));
    // The settings file is removed here and again at the end, so the run neither starts from an
    // old choice nor leaves one for others.
    QFile::remove(settings);
    TRepoEdit edit;
    prepareEdit(edit, "Документ", "Основной");
    edit.CurrCount = 2;
    edit.CurrInOnePaper = 0;
    // Variant and printer are already given, so the run goes ahead without asking and stores its
    // choice.
    EXPECT_EQ(edit.DoReport(), 1);
    EXPECT_TRUE(QFile::exists(Pdf));
    StringList kept;
    kept.LoadFromFile(settings);
    EXPECT_EQ(kept.Values("Copyes"), "2");
    EXPECT_EQ(kept.Values("LastVARName"), "Основной");
    EXPECT_EQ(kept.Values("InOnePaper"), "0");
    EXPECT_EQ(kept.Values("printername"), "TestPDF");
    EXPECT_EQ(kept.Count(), 4);
    EXPECT_TRUE(QFile::exists(LayoutDir + "ini/Документ.ini"));

    // The dialog opens with the stored choice; cancelling returns 4 and prints nothing.
    InstallVarConfirmDialog();
    QFile::remove(Pdf);
    int shownCount = 0;
    QString shownPrinter, shownVariant;
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TVarConfirmForm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        shownCount = f->GetCount();
        shownPrinter = f->ListPrinters->currentText();
        shownVariant = f->EditCurrentVariant->currentItem() ? f->EditCurrentVariant->currentItem()->text(0) : QString();
        // Pressing the button ends the modal form, which lets DoReport return.
        f->BitBtnNo->click();
    });
    TRepoEdit asked;
    asked.ReportName = "Документ";
    asked.DataSet_ = &Data;
    // Only the report name and the data are set here, so the variant, the printer and the count
    // shown in the form must come from the settings stored above.
    EXPECT_EQ(asked.DoReport(), 4);
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(shownPrinter, "TestPDF");
    EXPECT_EQ(shownVariant, "Основной");
    EXPECT_FALSE(QFile::exists(Pdf));
    // The dialog factory is global and would otherwise stay in place for later tests.
    SetVarConfirmDialogFactory(nullptr);
    QFile::remove(settings);
}

TEST_F(printing_LayoutPrint, CopiesInOneStreamShareTheirPages)
{
    // A report half a page high: three copies in one stream take two pages, not three.
    writeLayout("Половина[Основной].qrsa", "[QuickRep]\r\nUNITS=0\r\n"
                                           "[TitleBand1]\r\nTYPE=TQRBAND\r\nBANDTYPE=0\r\nHEIGHT=450\r\n"
                                           "[QRLabel1]\r\nTYPE=TQRLABEL\r\nPARENT=TITLEBAND1\r\nLEFT=10\r\nTOP=10\r\nWIDTH=200\r\nHEIGHT=20\r\n"
                                           "CAPTION=Ценник\r\n");
    struct Case
    {
        int inOnePaper, pages;
    };
    // With sharing, two copies fit on the first page and the third starts a second one. Without it
    // each copy starts its own page, so three copies take three.
    for (const Case &c : {Case{1, 2}, Case{0, 3}}) {
        SCOPED_TRACE(c.inOnePaper);
        QFile::remove(Pdf);
        TRepoEdit edit;
        prepareEdit(edit, "Половина", "Основной");
        edit.DataSet_ = nullptr;
        edit.CurrCount = 3;
        edit.CurrInOnePaper = c.inOnePaper;
        edit.DoReportWTDialog(false);
        EXPECT_EQ(pdfPageCount(Pdf), c.pages);
        // Counts the label as well, so a smaller number of pages can't come from a lost copy.
        EXPECT_EQ(pdfPages(Pdf).join("\f").count("Ценник"), 3);
    }

    // Two columns cannot stream: one warning, and the report prints in one column.
    writeLayout("Колонки[Основной].qrsa", "[QuickRep]\r\nUNITS=0\r\nPAGE.COLUMNS=2\r\n"
                                          "[TitleBand1]\r\nTYPE=TQRBAND\r\nBANDTYPE=0\r\nHEIGHT=450\r\n");
    // Drops the records of the runs above, so exactly one message can be expected.
    Port->Clear();
    TRepoEdit cols;
    prepareEdit(cols, "Колонки", "Основной");
    cols.DataSet_ = nullptr;
    cols.CurrCount = 3;
    cols.CurrInOnePaper = 1;
    cols.DoReportWTDialog(false);
    const QList<UiRecord> msgs = Port->Records(UiRecord::Message);
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs[0].Text, "К сожалению, невозможно указать несколько отчетов\nНа странице, если число колонок <>1. :(");
    // The column count is changed in the report itself, not just for the output.
    EXPECT_EQ(cols.ThReport()->Columns, 1);
}

// Uses pages higher than the window so that scrolling matters, then goes through the thumbnails,
// search, button repeat and the saved file format on the same window.
TEST_F(printing_LayoutPrint, PreviewThumbnailsSearchKeysRepeatAndPreparedFiles)
{
    TRepoEdit edit;
    const PreparedReport pr = threeRowsAPage(edit, "Длинный", 900);
    ASSERT_EQ(pr.Pages.size(), 3u);

    TRepoEditPreview w(pr, &edit, "TestPDF");
    w.resize(900, 400);
    w.show();
    // Comes after show(), because showing a window fits the zoom to its width. At 100 the band of
    // 900 pixels is far higher than the window of 400.
    w.Zoom100();
    ASSERT_EQ(w.ThumbGrid()->count(), 3);
    w.ThumbGrid()->setCurrentRow(2);
    EXPECT_EQ(w.PageNo(), 3);
    // Up at the top of page 3 shows the bottom of page 2; at the top of page 1 it stays.
    auto *scroll = w.findChild<QScrollArea *>("QRPreview");
    ASSERT_TRUE(scroll);
    pressKey(&w, Qt::Key_Up);
    EXPECT_EQ(w.PageNo(), 2);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    // Going back by the Up key lands at the very end of the previous page, so reading continues
    // without a gap.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
    EXPECT_EQ(w.ThumbGrid()->currentRow(), 1);
    w.FirstPage();
    pressKey(&w, Qt::Key_Up);
    EXPECT_EQ(w.PageNo(), 1);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    // Search marks lines page by page, with or without case.
    EXPECT_EQ(w.Search("вторая", false), 1);
    EXPECT_EQ(w.PageNo(), 2);
    // The page holds "Вторая" with a capital letter, so the search that respects case finds
    // nothing.
    EXPECT_EQ(w.Search("вторая", true), 0);

    // Holding "Следующая страница": a step after 500 ms, then 300, then every 100; the release
    // adds no step.
    w.FirstPage();
    QAction *next = w.findChild<QAction *>("NextPage");
    auto *button = qobject_cast<QToolButton *>(w.findChild<QToolBar *>("ToolBar")->widgetForAction(next));
    ASSERT_TRUE(button);
    emit button->pressed();
    EXPECT_TRUE(w.RepeatTimer()->isActive());
    EXPECT_EQ(w.RepeatTimer()->interval(), 500);
    // The tick is called directly, so the test checks the series of intervals without waiting for
    // the timer.
    w.RepeatTick();
    EXPECT_EQ(w.PageNo(), 2);
    EXPECT_EQ(w.RepeatTimer()->interval(), 300);
    w.RepeatTick();
    EXPECT_EQ(w.PageNo(), 3);
    EXPECT_EQ(w.RepeatTimer()->interval(), 100);
    w.FirstPage();
    w.RepeatTick();
    // Once the interval is down to 100 it stays there while the button is held, even after the
    // page was changed by other means.
    EXPECT_EQ(w.RepeatTimer()->interval(), 100);
    emit button->released();
    // The click that follows a held button is swallowed: the page stays at 2, where the last tick
    // left it. Without this, letting go would turn one page too many.
    next->trigger(); // the click of the release
    EXPECT_EQ(w.PageNo(), 2);
    EXPECT_FALSE(w.RepeatTimer()->isActive());
    next->trigger(); // a plain click steps
    EXPECT_EQ(w.PageNo(), 3);

    // A saved ".qrp" loads back to the same pages; a missing or foreign file keeps them.
    const QString qrp = Dir.filePath("saved.qrp");
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dlg->selectFile(qrp);
            static_cast<QDialog *>(dlg)->accept();
        }
    });
    EXPECT_EQ(w.SaveToFile(), QFileInfo(qrp).absoluteFilePath());
    PreparedReport other;
    // A single empty page of another size, so after loading it is plain that the pages came from
    // the file.
    other.Pages.resize(1);
    other.Pages[0].widthPt = 100;
    other.Pages[0].heightPt = 100;
    TRepoEditPreview v(other, nullptr, "TestPDF");
    ASSERT_TRUE(v.LoadFile(qrp));
    ASSERT_EQ(v.PageCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v.Report().PageText(i), pr.PageText(i)) << i;
    EXPECT_EQ(v.ThumbGrid()->count(), 3);
    EXPECT_EQ(v.windowTitle(), "Предварительный просмотр: " + qrp);
    Port->Clear();
    EXPECT_FALSE(v.LoadFile(Dir.filePath("missing.qrp")));
    QFile foreign(Dir.filePath("foreign.qrp"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a prepared report");
    foreign.close();
    EXPECT_FALSE(v.LoadFile(foreign.fileName()));
    QStringList alerts;
    // The same text may be recorded more than once, so each is kept only at its first appearance,
    // in order.
    for (const UiRecord &r : Port->Records())
        if (!r.Text.isEmpty() && !alerts.contains(r.Text))
            alerts << r.Text;
    EXPECT_EQ(alerts, QStringList({"Файл не найден!", "Файл не является сохраненным отчетом программы"}));
    EXPECT_EQ(v.PageCount(), 3);

    // A one-page report fits the window's width when it is shown.
    TRepoEditPreview one(other, nullptr, "TestPDF");
    one.resize(800, 600);
    one.show();
    EXPECT_NE(one.Zoom(), 100);
}

// A long report keeps a bounded number of thumbnails: a thumbnail asked for again after it gave
// its place is drawn anew, the same as before. The page view of a hidden window is drawn when
// the window is shown, at the zoom it then has.
TEST_F(printing_LayoutPrint, PreviewKeepsBoundedThumbnailsAndDrawsThePageWhenShown)
{
    PreparedReport rep;
    // Eight more than the limit, so the first thumbnails have to give up their places.
    const int pages = TRepoEditPreview::kThumbsKept + 8;
    for (int p = 0; p < pages; ++p) {
        PreparedPage page;
        page.widthPt = 595;
        page.heightPt = 842;
        PreparedItem bar;
        bar.kind = PreparedItem::Rect;
        bar.penStyle = Qt::NoPen;
        bar.fill = Qt::black;
        bar.rect = QRectF(40, 40 + p * 15, 500, 12); // each page's bar lower than the last
        page.items.push_back(bar);
        rep.Pages.push_back(page);
    }
    TRepoEditPreview w(rep, nullptr, "TestPDF");
    // A copy, not a reference, because the kept image may be replaced while the loop asks for the
    // others.
    const QImage first = w.ThumbnailOf(0);
    EXPECT_EQ(first, RenderPageThumbnail(rep.Pages[0], TRepoEditPreview::kThumbWidth));
    for (int p = 1; p < pages; ++p) {
        const QImage &img = w.ThumbnailOf(p);
        EXPECT_EQ(img, RenderPageThumbnail(rep.Pages[size_t(p)], TRepoEditPreview::kThumbWidth)) << p;
        // Checked after every request, so going over the limit for a moment would be noticed too.
        EXPECT_LE(w.ThumbnailsKept(), TRepoEditPreview::kThumbsKept);
    }
    EXPECT_EQ(w.ThumbnailsKept(), TRepoEditPreview::kThumbsKept);
    EXPECT_NE(w.ThumbnailOf(1), first);
    EXPECT_EQ(w.ThumbnailOf(0), first); // drawn anew in the place of the least recently asked

    auto *view = w.findChild<QLabel *>("PageView");
    ASSERT_TRUE(view);
    // Nothing has been drawn for the page yet, because the window hasn't been shown.
    EXPECT_TRUE(view->pixmap().isNull());
    w.resize(900, 600);
    w.show();
    EXPECT_NE(w.Zoom(), 100); // fitted to the width
    // QImage compares formats as well as pixels, and a pixmap may use another format than the
    // renderer, so the expected image is converted first.
    EXPECT_EQ(view->pixmap().toImage(), RenderPageImage(rep.Pages[0], w.Zoom()).convertToFormat(view->pixmap().toImage().format()));
    w.NextPage();
    EXPECT_EQ(view->pixmap().toImage(), RenderPageImage(rep.Pages[1], w.Zoom()).convertToFormat(view->pixmap().toImage().format()));
}
