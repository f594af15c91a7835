// The preview's table formats: a report run by the band engine over two pages (a column header
// and three rows a page), saved as CSV, text, xlsx, HTML and RTF and read back by iconv,
// openpyxl, xmllint and unrtf; the save dialog offers the formats.
#include "BandEngine.h"
#include "PreparedReportRows.h"
#include "PreviewUnit.h"
#include "ReportTableExport.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "QStringPrinter.h"
#include "RecordingUiPort.h"
#include "UiPort.h"
#include "ThrowsWithText.h"
#include "OverflowMenu.h"
#include "TestDirs.h"
#include "UnwritableFolder.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs an outside reader and returns its output as UTF-8 text. A program that does not start, does
// not finish in time or exits with an error fails the test, so callers that ignore the result
// still check something. EXPECT is used because ASSERT cannot leave a function that returns a
// value.
QString runTool(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(30000)) << program.toStdString();
    if (!input.isEmpty())
        p.write(input);
    // Closing the input gives the end of file to a tool that reads standard input; without it such
    // a tool would wait until the timeout.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The system's interpreter is preferred to a python3 that comes earlier in PATH; the plain name is
// the fallback.
QString pythonPath()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// A file that cannot be opened fails the test and gives an empty array, so the comparisons in the
// caller still run.
QByteArray exportBytes(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Rows as "a|b|c" lines, for comparing what each reader gives.
QStringList joinedRows(const std::vector<PreparedPageRows> &pages)
{
    // Page bounds are dropped: the lines of all pages follow each other in page order.
    QStringList out;
    for (const PreparedPageRows &rows : pages)
        for (const QStringList &cells : rows)
            out << cells.join('|');
    return out;
}

// Prepares a small two-column report anew for each test and records UI messages in its own port.
// The rows are posted and the bands laid out before PrepareReport runs, as it works from both.
// TearDown gives back the previous port.
class printing_ReportTableExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProcessFormatSettings(RussianFormatSettings());
        Port = std::make_shared<TRecordingUiPort>();
        OldPort = SetUiPort(Port);
        ASSERT_TRUE(Dir.isValid());
        Data.GetFieldDefs().Add("NAME", ftString, 100);
        Data.GetFieldDefs().Add("QUANT", ftInteger);
        Data.CreateDataSet();
        // Names that strain the writers: a semicolon and quotes for CSV, "<&>" for HTML, and
        // Cyrillic letters, "ё" among them, for the encodings.
        const char *names[] = {"Аспирин", "Бинт; стерильный", "Вата \"Ромашка\"", "Йод", "Зелёнка", "Ёлка <&>"};
        for (int i = 0; i < 6; ++i) {
            Data.Append();
            Data.FieldByName("NAME")->SetValue(QString::fromUtf8(names[i]));
            Data.FieldByName("QUANT")->SetValue(i + 1);
            Data.Post();
        }
        // Custom paper short enough for the column header and three rows of 20 pixels.
        Rep.PaperSize = 27;
        // The header and three rows take 4 × 20 = 80 pixels, so six rows fill two pages. Changing
        // the length or the band heights changes the page counts the tests assert.
        Rep.PageLength = 20 + 24;
        auto *head = Rep.Add<TQRBand>("ColumnHeaderBand1");
        head->BandType = rbColumnHeader;
        head->Height = 20;
        auto *h1 = Rep.Add<TQRLabel>("QRLabel1", head);
        h1->Caption = "Наименование";
        h1->Width = 200;
        auto *h2 = Rep.Add<TQRLabel>("QRLabel2", head);
        h2->Caption = "Кол-во";
        h2->Left = 300;
        auto *detail = Rep.Add<TQRBand>("DetailBand1");
        detail->BandType = rbDetail;
        detail->Height = 20;
        // Created before the name but placed at 300 pixels, so the expected "name|quantity" lines
        // show that cells are ordered by position and not by creation.
        auto *quant = Rep.Add<TQRDBText>("QRDBTextQuant", detail); // added first, printed right
        quant->Field = "QUANT";
        quant->Left = 300;
        quant->Width = 60;
        quant->Height = 20;
        auto *name = Rep.Add<TQRDBText>("QRDBTextName", detail);
        name->Field = "NAME";
        name->Width = 250;
        name->Height = 20;
        BandEngineInput in;
        in.Report = &Rep;
        in.Data = &Data;
        Report = PrepareReport(in);
        Report.Title = "Остатки";
    }
    void TearDown() override { SetUiPort(OldPort); }

    std::shared_ptr<TRecordingUiPort> Port;
    std::shared_ptr<IUiPort> OldPort;
    QTemporaryDir Dir;
    MemDataSet Data;
    TQuickRep Rep;
    PreparedReport Report;
};

} // namespace

TEST_F(printing_ReportTableExport, PagesGiveLinesAndEveryFormatReadsBackTheSame)
{
    ASSERT_EQ(Report.Pages.size(), 2u);
    const std::vector<PreparedPageRows> pages = PreparedReportRows(Report);
    // Eight lines: the header is repeated on each page, and each page has three of the six rows.
    const QStringList expected{"Наименование|Кол-во", "Аспирин|1", "Бинт; стерильный|2", "Вата \"Ромашка\"|3",
                               "Наименование|Кол-во", "Йод|4", "Зелёнка|5", "Ёлка <&>|6"};
    ASSERT_EQ(joinedRows(pages), expected);
    ASSERT_EQ(pages[0].size(), 4u);

    // CSV: UTF-8 with its byte-order mark, CR LF, ";" and quotes quoted by the data set
    // export's rules; Windows-1251 when asked.
    const QString csv = Dir.filePath("r.csv");
    // Here the format follows from the file's extension; the Windows-1251 export below names the
    // format and passes the flag itself.
    ExportPreparedReport(Report, csv);
    const QByteArray raw = exportBytes(csv);
    EXPECT_TRUE(raw.contains("\r\n"));
    EXPECT_TRUE(raw.startsWith(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Наи").toUtf8()));
    // Converting UTF-8 to UTF-8 changes nothing, but iconv exits with an error on invalid bytes,
    // which runTool reports. The byte-order mark is taken off so that the text can be compared
    // with the Windows-1251 file.
    const QString csvText = runTool("iconv", {"-f", "UTF-8", "-t", "UTF-8", csv}).remove(QChar(0xFEFF));
    const QString ansiCsv = Dir.filePath("ansi.csv");
    ExportPreparedReport(Report, ansiCsv, ReportTableFormat::Csv, true);
    EXPECT_TRUE(exportBytes(ansiCsv).startsWith(QByteArray("\xcd\xe0\xe8", 3))) << "Windows-1251"; // "Наи"
    EXPECT_EQ(runTool("iconv", {"-f", "CP1251", "-t", "UTF-8", ansiCsv}), csvText);
    EXPECT_EQ(csvText.split("\r\n", Qt::SkipEmptyParts),
              QStringList({"Наименование;Кол-во", "Аспирин;1", "\"Бинт; стерильный\";2", "\"Вата \"\"Ромашка\"\"\";3",
                           "Наименование;Кол-во", "Йод;4", "Зелёнка;5", "Ёлка <&>;6"}));
    // Text: tabs, the same rows.
    const QString txt = Dir.filePath("r.txt");
    ExportPreparedReport(Report, txt);
    const QString txtText = runTool("iconv", {"-f", "UTF-8", "-t", "UTF-8", txt}).remove(QChar(0xFEFF));
    // Index 2 is the second data row, after the header and "Аспирин". The semicolon needs no
    // quotes here because the separator is a tab, while the quotes in the next row are still
    // doubled.
    EXPECT_EQ(txtText.split("\r\n", Qt::SkipEmptyParts)[2], "Бинт; стерильный\t2");
    EXPECT_EQ(txtText.split("\r\n", Qt::SkipEmptyParts)[3], "\"Вата \"\"Ромашка\"\"\"\t3");

    // xlsx: one sheet; the quantities are numbers, the names texts. A name typed with ".xls"
    // is refused and nothing is written.
    {
        const QString xl = Dir.filePath(QStringLiteral("r.xlsx"));
        ExportPreparedReport(Report, xl);
        // The script checks the cell types itself: the first column must be text and the second a
        // whole number, except for its heading. A failed assert ends Python with an error code,
        // which runTool turns into a test failure.
        const QString got = runTool(pythonPath(), {"-c", "import sys, openpyxl\n"
                                                 "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                                 "assert len(wb.worksheets) == 1\n"
                                                 "for r in wb.active.iter_rows(values_only=True):\n"
                                                 "    assert isinstance(r[0], str)\n"
                                                 "    assert isinstance(r[1], str if r[1] == 'Кол-во' else int)\n"
                                                 "    print('|'.join(str(v) for v in r if v is not None))\n",
                                           xl});
        EXPECT_EQ(got.split('\n', Qt::SkipEmptyParts), expected);
        const QString old = Dir.filePath(QStringLiteral("r.xls"));
        try {
            ExportPreparedReport(Report, old);
            ADD_FAILURE() << "an .xls name is refused";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Книги Excel 97-2003 (.xls) в этой системе не записываются: "
                                                  "сохраните книгу как .xlsx"));
        }
        EXPECT_FALSE(QFileInfo::exists(old));
    }

    // HTML: well formed, one table per page, texts escaped.
    const QString html = Dir.filePath("r.html");
    ExportPreparedReport(Report, html);
    // With --noout there is no output to look at; the exit code checked in runTool is the result.
    runTool("xmllint", {"--html", "--noout", html});
    const QString tables = runTool("xmllint", {"--html", "--xpath", "count(//table)", html});
    EXPECT_EQ(tables.trimmed(), "2");
    QStringList htmlRows;
    // xmllint prints each row as markup. The loop turns it back into the "a|b" form: the border
    // between two cells becomes "|" and the remaining tags are dropped.
    const QString cells = runTool("xmllint", {"--html", "--xpath", "//tr", html});
    for (QString tr : cells.split("</tr>", Qt::SkipEmptyParts)) {
        tr = tr.trimmed();
        if (tr.isEmpty())
            continue;
        tr.remove("<tr>");
        tr.replace("</td><td>", "|");
        tr.remove("<td>");
        tr.remove("</td>");
        // "&amp;" is decoded last, so an ampersand it yields cannot join the following letters
        // into a new reference. "Ёлка &lt;&amp;&gt;" becomes "Ёлка <&>".
        tr.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        htmlRows << tr;
    }
    EXPECT_EQ(htmlRows, expected);
    EXPECT_TRUE(exportBytes(html).contains("Ёлка &lt;&amp;&gt;"));

    // RTF: pure ASCII on disk, each letter as Unicode and as its Windows-1251 byte; the table
    // within the A4 page's text area; unrtf gives the texts back in order, a page break between
    // pages.
    const QString rtf = Dir.filePath("r.rtf");
    ExportPreparedReport(Report, rtf);
    const QByteArray rtfBytes = exportBytes(rtf);
    // The cast matters: where char is signed, a byte such as 0xCD is negative and would pass a
    // plain comparison with 0x80.
    for (const char c : rtfBytes)
        ASSERT_LT(uchar(c), 0x80u) << "ASCII only";
    // Two pages have one break between them, and the row count is two pages of four lines.
    EXPECT_EQ(rtfBytes.count("\\page"), 1);
    EXPECT_EQ(rtfBytes.count("\\row"), 8);
    // "Н", the first letter of the heading, is U+041D, which is 1053 in decimal, and byte CD in
    // Windows-1251.
    EXPECT_TRUE(rtfBytes.contains("\\u1053\\'cd"));
    {
        // RTF measures these in twips. A cellx gives the right edge of a cell counted from the
        // table's left, so the largest one is the table's width, which must fit into the paper
        // less both margins.
        static const QRegularExpression number(QStringLiteral("\\\\(paperw|margl|margr|cellx)(\\d+)"));
        QMap<QString, int> page;
        int widest = 0;
        for (auto it = number.globalMatch(QString::fromLatin1(rtfBytes)); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1) == QLatin1String("cellx"))
                widest = std::max(widest, m.captured(2).toInt());
            else
                page[m.captured(1)] = m.captured(2).toInt();
        }
        ASSERT_TRUE(page.contains("paperw") && page.contains("margl") && page.contains("margr"));
        EXPECT_GT(widest, 0);
        EXPECT_LE(widest, page["paperw"] - page["margl"] - page["margr"]) << "the table fits the page";
    }
    // unrtf's text output has no characters beyond ASCII: its HTML output, tags dropped and
    // character references decoded, is the text.
    QString plain = runTool("unrtf", {"--html", "--quiet", rtf});
    // Tags go before the references are decoded. In the other order the "<&>" of the last name
    // would look like a tag and be removed.
    plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // Each pass decodes the first reference left and the search starts again, until none matches:
    // "&#1053;" becomes "Н".
    for (QRegularExpressionMatch m; (m = QRegularExpression(QStringLiteral("&#(\\d+);")).match(plain)).hasMatch();)
        plain.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
    plain.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    qsizetype at = 0;
    for (const QString &line : expected)
        for (const QString &cell : line.split('|')) {
            // The search goes on from the end of the previous cell, so the order is checked and
            // the repeated header has to be found a second time. A missing cell leaves the
            // position unchanged, and the later cells are still looked for.
            const qsizetype found = plain.indexOf(cell, at);
            EXPECT_GE(found, 0) << cell.toStdString() << "\n" << plain.toStdString();
            if (found >= 0)
                at = found + cell.size();
        }
}

TEST_F(printing_ReportTableExport, RefusedSaveKeepsTheOldFileAndUnknownFormatsAreRefused)
{
    // Two refusals: a folder that cannot be written (for root too: see UnwritableFolder.h) and a
    // disk that refuses the writes (a file size limit of a few bytes, which binds root too).
    const QString sub = Dir.filePath("ro");
    ASSERT_TRUE(QDir().mkpath(sub));
    for (const bool readOnly : {true, false}) {
        for (const char *ext : {"csv", "xlsx", "html", "rtf", "txt"}) {
            SCOPED_TRACE(std::string(ext) + (readOnly ? " read-only" : " size limit"));
            const QString target = sub + QStringLiteral("/r.") + ext;
            {
                // The block closes the file, so "old" is on disk before the export starts and
                // before the size limit is lowered.
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("old");
            }
            // the workbook writer's refusal is the system's own text
            const QString expected = QByteArray(ext) == "xlsx" ? QString()
                                     : readOnly                ? QStringLiteral("Нет права записи в папку ") + sub
                                                               : QStringLiteral("Ошибка записи");
            if (readOnly) {
                // The callback passes its verdict out as text: empty when the expected exception
                // came, otherwise the assertion's message. It is reported after the helper has
                // returned.
                const QString wrong = WithUnwritableFolder(sub, [&] {
                    const ::testing::AssertionResult r = ThrowsWithText([&] { ExportPreparedReport(Report, target); }, expected);
                    return r ? QString() : QString::fromStdString(r.message());
                });
                EXPECT_TRUE(wrong.isEmpty()) << UnwritableFolderWay().toStdString() << ": " << wrong.toStdString();
            } else {
                rlimit old{};
                ::getrlimit(RLIMIT_FSIZE, &old);
                // A write beyond the limit raises SIGXFSZ, which by default ends the process. With
                // the signal ignored the write itself fails, and that is the case the export has
                // to handle.
                auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
                rlimit small = old;
                // The soft limit alone is lowered; the hard limit stays, so the old value can be
                // set again. Sixteen bytes hold the old content but none of the exports.
                small.rlim_cur = 16;
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
                // EXPECT and not ASSERT, so that the limit and the signal handler are restored
                // below even when the check fails.
                EXPECT_TRUE(ThrowsWithText([&] { ExportPreparedReport(Report, target); }, expected));
                ::setrlimit(RLIMIT_FSIZE, &old);
                ::signal(SIGXFSZ, oldSignal);
            }
            // The target keeps its content, so a failed export must not have truncated or replaced
            // it.
            EXPECT_EQ(exportBytes(target), "old");
            EXPECT_TRUE(QDir(sub).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty())
                << "no temporary file left";
        }
    }
    EXPECT_TRUE(ThrowsWithText([&] { ExportPreparedReport(Report, Dir.filePath("r.wmf")); }, QStringLiteral("Неизвестный формат файла")));
}

// The save dialog lists PDF, ".qrp" and then the table formats; a name typed without an
// extension under the CSV filter becomes a CSV. With VEX_SCREENSHOT_DIR set, the open dialog
// is also pictured there ("preview_save_formats.png") with its filter list dropped down.
TEST_F(printing_ReportTableExport, PreviewSaveDialogOffersTheTableFormats)
{
    TRepoEditPreview w(Report, nullptr, QString());
    const QString shots = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    QStringList filters;
    // SaveToFile blocks in the file dialog, so its answer is queued first and runs inside the
    // dialog's loop. If some other window is modal the lambda leaves at once and the filter list
    // stays empty, which fails the comparison below.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        filters = dlg->nameFilters();
        dlg->selectNameFilter(filters.value(2));
        // Selecting a filter from code does not send the signal a user's choice sends, so it is
        // emitted by hand for whoever listens to it.
        emit dlg->filterSelected(filters.value(2));
        dlg->selectFile(Dir.filePath("saved"));
        if (!shots.isEmpty()) {
            // A folder of one name in every drawing, not the test's temporary one.
            const QString shown = QDir::temp().filePath(QStringLiteral("Отчеты"));
            QDir().mkpath(shown);
            dlg->setDirectory(shown);
            dlg->selectFile(QStringLiteral("saved"));
            dlg->resize(820, 480);
            QApplication::processEvents();
            if (auto *box = dlg->findChild<QComboBox *>("fileTypeCombo"))
                box->showPopup();
            QApplication::processEvents();
            // The picture is taken from the screen because the open list is a window of its own
            // and would be absent from a drawing of the dialog. The extra 160 pixels leave room
            // for the list below the frame.
            QPixmap shot = dlg->screen()->grabWindow(0, dlg->x(), dlg->y(), dlg->frameGeometry().width(),
                                                     dlg->frameGeometry().height() + 160);
            shot.save(QDir(shots).filePath("preview_save_formats.png"));
            if (auto *box = dlg->findChild<QComboBox *>("fileTypeCombo"))
                box->hidePopup();
            // The picture was taken in another folder, so the test's own target is chosen again
            // before accepting.
            dlg->selectFile(Dir.filePath("saved"));
        }
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dlg)->accept();
    });
    const QString saved = w.SaveToFile();
    EXPECT_EQ(filters, QStringList({"Документы PDF (*.pdf)", "Подготовленные отчеты (*.qrp)", "Файлы CSV (*.csv)",
                                    "Книги Excel (*.xlsx)", "Документы RTF (*.rtf)", "Текстовые файлы (*.txt)",
                                    "Страницы HTML (*.html *.htm)", "Файлы CSV в кодировке Windows-1251 (*.csv)",
                                    "Текстовые файлы в кодировке Windows-1251 (*.txt)"}));
    EXPECT_EQ(saved, Dir.filePath("saved.csv"));
    EXPECT_TRUE(exportBytes(saved).startsWith(QByteArray("\xEF\xBB\xBF") + QStringLiteral("Наи").toUtf8()));

    // The Windows-1251 filter writes the same rows in that code page.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Both CSV filters lead to the extension ".csv", so the encoding here follows from the
        // chosen filter and not from the file name.
        dlg->selectNameFilter("Файлы CSV в кодировке Windows-1251 (*.csv)");
        emit dlg->filterSelected("Файлы CSV в кодировке Windows-1251 (*.csv)");
        dlg->selectFile(Dir.filePath("ansi"));
        static_cast<QDialog *>(dlg)->accept();
    });
    const QString ansi = w.SaveToFile();
    EXPECT_EQ(ansi, Dir.filePath("ansi.csv"));
    EXPECT_TRUE(exportBytes(ansi).startsWith(QByteArray("\xcd\xe0\xe8", 3))); // "Наи" in Windows-1251

    // A name typed with ".xls" is refused before anything is written.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        dlg->selectFile(Dir.filePath("old.xls"));
        static_cast<QDialog *>(dlg)->accept();
    });
    // Earlier messages are dropped, so the single one expected below comes from this save.
    Port->Clear();
    EXPECT_EQ(w.SaveToFile(), QString());
    ASSERT_EQ(Port->Records(UiRecord::Message).size(), 1);
    EXPECT_EQ(Port->Records(UiRecord::Message)[0].Text,
              QStringLiteral("Книги Excel 97-2003 (.xls) в этой системе не записываются: сохраните книгу как .xlsx"));
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("old.xls")));
    // No filter is chosen for this name, and the list begins with PDF; the refused name must not
    // come back with ".pdf" added.
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("old.xls.pdf")));
}

// The preview's save into a folder nobody may write (immutable for root, read-only for anyone
// else; root without the flag gives up its user for the save): one Russian message naming the
// folder, for every kind the dialog offers, and nothing written.
TEST_F(printing_ReportTableExport, PreviewSaveIntoAFolderThatCannotBeWritten)
{
    TRepoEditPreview w(Report, nullptr, QString());
    const QString locked = Dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    const QByteArray folder = QFile::encodeName(locked);
    // Mode bits stop an ordinary user but not root, for whom the immutable flag is tried next.
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    const bool root = ::geteuid() == 0;
    bool immutable = false;
    if (root) {
        QProcess chattr;
        chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), locked});
        // Stays false when chattr is absent, fails or exceeds the time, for example on a file
        // system without the flag; the save is then made under another user.
        immutable = chattr.waitForFinished(30000) && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
    }
    // The folder made writable again however the test ends, so that it can be removed.
    struct Unlock
    {
        QString folder;
        bool immutable;
        ~Unlock()
        {
            if (immutable) {
                QProcess chattr;
                chattr.start(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
                chattr.waitForFinished(30000);
            }
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        }
    } unlock{locked, immutable};
    for (const char *name : {"r.pdf", "r.qrp", "r.csv", "r.xlsx", "r.rtf"}) {
        SCOPED_TRACE(name);
        QTimer::singleShot(0, [&] {
            if (auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                dlg->selectFile(QDir(locked).filePath(QString::fromLatin1(name)));
                static_cast<QDialog *>(dlg)->accept();
            }
        });
        Port->Clear();
        // Starts with a value other than the expected empty string, so the check depends on what
        // SaveToFile returned.
        QString saved = QStringLiteral("-");
        const bool drop = root && !immutable;
        if (drop) {
            // The group is given up first, because without root's user id the process may no
            // longer change it. Just the effective ids change, so root can be taken back.
            ASSERT_EQ(::setegid(65534), 0);
            ASSERT_EQ(::seteuid(65534), 0);
        }
        saved = w.SaveToFile();
        if (drop) {
            // The reverse order: the user first, since setting the group back needs root's rights
            // again. Both come before the checks, so a failed ASSERT does not leave the process
            // under the other user.
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
        EXPECT_EQ(saved, QString());
        ASSERT_EQ(Port->Records(UiRecord::Message).size(), 1);
        EXPECT_EQ(Port->Records(UiRecord::Message)[0].Text, QStringLiteral("Нет права записи в папку ") + locked);
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A total printed under the last of three columns stays under it in every table format, and
// the workbook holds the sums as numbers with their decimals shown; the RTF table keeps the
// columns' proportions within the page.
TEST(printing_ReportTableExportColumns, TotalsStandUnderTheirColumn)
{
    // This test builds its own three-column report and port and has its own suite name, since
    // GoogleTest does not let TEST and TEST_F share a suite.
    SetProcessFormatSettings(RussianFormatSettings());
    auto port = std::make_shared<TRecordingUiPort>();
    auto old = SetUiPort(port);
    QTemporaryDir dir;
    MemDataSet data;
    data.GetFieldDefs().Add("NAME", ftString, 100);
    data.GetFieldDefs().Add("QUANT", ftInteger);
    // The sums are kept as text, so the grouped "2 035,00" reaches the exporters as written and
    // the workbook has to recover the number from it.
    data.GetFieldDefs().Add("SUMMA", ftString, 20);
    data.CreateDataSet();
    const char *rows[][2] = {{"Аспирин", "10,50"}, {"Бинт", "2 035,00"}, {"Вата", "190,00"}};
    for (int i = 0; i < 3; ++i) {
        data.Append();
        data.FieldByName("NAME")->SetValue(QString::fromUtf8(rows[i][0]));
        data.FieldByName("QUANT")->SetValue(i + 1);
        data.FieldByName("SUMMA")->SetValue(QString::fromUtf8(rows[i][1]));
        data.Post();
    }
    TQuickRep rep;
    auto *head = rep.Add<TQRBand>("ColumnHeaderBand1");
    head->BandType = rbColumnHeader;
    head->Height = 20;
    // The left edges 0, 300 and 400 are used again by the data fields, and the last two by the
    // total. These shared positions are what puts the cells into common columns.
    const struct { const char *name, *caption; int left; } heads[] = {
        {"QRLabel1", "Наименование", 0}, {"QRLabel2", "Кол-во", 300}, {"QRLabel3", "Сумма", 400}};
    for (const auto &h : heads) {
        auto *l = rep.Add<TQRLabel>(h.name, head);
        l->Caption = QString::fromUtf8(h.caption);
        l->Left = h.left;
    }
    auto *detail = rep.Add<TQRBand>("DetailBand1");
    detail->BandType = rbDetail;
    detail->Height = 20;
    const struct { const char *name, *field; int left, width; } texts[] = {
        {"QRDBText1", "NAME", 0, 250}, {"QRDBText2", "QUANT", 300, 60}, {"QRDBText3", "SUMMA", 400, 100}};
    for (const auto &t : texts) {
        auto *d = rep.Add<TQRDBText>(t.name, detail);
        d->Field = t.field;
        d->Left = t.left;
        d->Width = t.width;
        d->Height = 20;
    }
    auto *summary = rep.Add<TQRBand>("SummaryBand1");
    summary->BandType = rbSummary;
    summary->Height = 20;
    // The summary band has nothing at the left edge 0, so its line must begin with an empty cell:
    // "|Итого:|2 235,50".
    auto *label = rep.Add<TQRLabel>("QRLabelTotal", summary);
    label->Caption = QStringLiteral("Итого:");
    label->Left = 300;
    auto *total = rep.Add<TQRLabel>("QRLabelSum", summary);
    total->Caption = QStringLiteral("2 235,50");
    total->Left = 400;
    BandEngineInput in;
    in.Report = &rep;
    in.Data = &data;
    PreparedReport report = PrepareReport(in);
    report.Title = QStringLiteral("Итоги");
    const QStringList expected{"Наименование|Кол-во|Сумма", "Аспирин|1|10,50", "Бинт|2|2 035,00", "Вата|3|190,00",
                               "|Итого:|2 235,50"};
    EXPECT_EQ(joinedRows(PreparedReportRows(report)), expected);

    const QString csv = dir.filePath("t.csv");
    ExportPreparedReport(report, csv);
    // The leading semicolon is the empty first cell. Without it the total would move one column to
    // the left.
    EXPECT_EQ(runTool("iconv", {"-f", "UTF-8", "-t", "UTF-8", csv}).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts).last(),
              ";Итого:;2 235,50");

    const QString html = dir.filePath("t.html");
    ExportPreparedReport(report, html);
    // Had the empty first cell been left out, the last row would have no third cell and the query
    // would find nothing.
    const QString last = runTool("xmllint", {"--html", "--xpath", "//tr[last()]/td[3]/text()", html});
    EXPECT_EQ(last.trimmed(), "2 235,50") << "the total in the third column";

    const QString xl = dir.filePath("t.xlsx");
    ExportPreparedReport(report, xl);
    // Each cell is printed as its type, value and number format. float() makes whole and
    // fractional numbers print alike, so 1 appears as "num:1.0@0", and an empty cell prints as
    // nothing.
    const QString cells = runTool(pythonPath(), {"-c", "import sys, openpyxl\n"
                                                 "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                 "for r in ws.iter_rows():\n"
                                                 "    print('|'.join('' if c.value is None else 'str:' + c.value"
                                                 " if isinstance(c.value, str) else 'num:' + repr(float(c.value)) + '@'"
                                                 " + c.number_format for c in r))\n",
                                                 xl});
    // The number format follows the text: "10,50" gives two decimals without grouping, while "2
    // 035,00" also keeps its thousands separator.
    EXPECT_EQ(cells.split('\n', Qt::SkipEmptyParts),
              QStringList({"str:Наименование|str:Кол-во|str:Сумма", "str:Аспирин|num:1.0@0|num:10.5@0.00",
                           "str:Бинт|num:2.0@0|num:2035.0@#,##0.00", "str:Вата|num:3.0@0|num:190.0@0.00",
                           "|str:Итого:|num:2235.5@#,##0.00"}));

    const QString rtf = dir.filePath("t.rtf");
    ExportPreparedReport(report, rtf);
    QList<int> edges;
    static const QRegularExpression cellx(QStringLiteral("\\\\cellx(\\d+)"));
    const QString rtfText = QString::fromLatin1(exportBytes(rtf));
    // Just the text before the first "\\row" is searched, so the edges are those of one row and
    // number three.
    for (auto it = cellx.globalMatch(rtfText.left(rtfText.indexOf("\\row"))); it.hasNext();)
        edges << it.next().captured(1).toInt();
    ASSERT_EQ(edges.size(), 3);
    EXPECT_LT(edges[0], edges[1]);
    EXPECT_LT(edges[1], edges[2]);
    EXPECT_GT(edges[1] - edges[0], 0);
    // The first cell starts at 0, so its edge is also its width; the other widths are differences
    // between neighbouring edges.
    EXPECT_GT(edges[0], edges[2] - edges[1]) << "the name column is the widest, as on the page";
    // unrtf reads each text in its own cell, letters and all
    const QString read = runTool("unrtf", {"--html", "--quiet", rtf});
    QStringList readRows;
    // The match is lazy, so it stops at the nearest closing tag, and the dot also matches line
    // breaks because unrtf may spread a cell over several lines.
    static const QRegularExpression td(QStringLiteral("<td>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression ref(QStringLiteral("&#(\\d+);"));
    for (const QString &tr : read.split(QStringLiteral("</tr>"))) {
        QStringList cells;
        for (auto it = td.globalMatch(tr); it.hasNext();) {
            QString c = it.next().captured(1);
            // Formatting tags inside the cell are dropped before the references are decoded, so a
            // decoded "<" is not taken for the start of a tag.
            c.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            for (QRegularExpressionMatch m; (m = ref.match(c)).hasMatch();)
                c.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
            cells << c.replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).trimmed();
        }
        // The piece after the last row has no cells and is left out, while a row with an empty
        // first cell stays and keeps its leading "|".
        if (!cells.isEmpty())
            readRows << cells.join('|');
    }
    EXPECT_EQ(readRows, expected);
    const QString shots = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // the RTF page for a person: the paper, its margins, and the table where the file puts
        // its cells, filled with what unrtf read
        static const QRegularExpression pageWord(QStringLiteral("\\\\(paperw|paperh|margl|margr)(\\d+)"));
        QMap<QString, int> page;
        for (auto it = pageWord.globalMatch(rtfText); it.hasNext();) {
            const auto m = it.next();
            page[m.captured(1)] = m.captured(2).toInt();
        }
        // An A4 width of about 11906 twips becomes 595 pixels; the picture adds a border of 20
        // pixels on each side.
        const double k = 0.05; // pixels a twip
        QImage picture(int(page["paperw"] * k) + 40, 420, QImage::Format_RGB32);
        picture.fill(QColor(200, 200, 200));
        QPainter p(&picture);
        p.fillRect(QRectF(20, 20, page["paperw"] * k, 380), Qt::white);
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        const double left = 20 + page["margl"] * k, right = 20 + (page["paperw"] - page["margr"]) * k;
        p.drawLine(QPointF(left, 20), QPointF(left, 400));
        p.drawLine(QPointF(right, 20), QPointF(right, 400));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Qt::black);
        // A centimetre is about 567 twips, which turns the margin into the figure shown in the
        // caption.
        p.drawText(QPointF(left, 50), QStringLiteral("t.rtf: A4, поля %1 см; таблица, как её прочёл unrtf")
                                          .arg(page["margl"] / 567.0, 0, 'f', 1));
        for (int r = 0; r < readRows.size(); ++r) {
            const QStringList cells = readRows[r].split('|');
            double x = left;
            for (int c = 0; c < edges.size(); ++c) {
                // The edges count from the left margin, so each cell runs from the previous right
                // edge to its own. A row with fewer cells gets empty ones, as value() returns an
                // empty string past the end.
                const QRectF cell(x, 70 + 24 * r, left + edges[c] * k - x, 24);
                p.drawRect(cell);
                p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, cells.value(c));
                x = cell.right();
            }
        }
        // The painter has to finish with the image before it is saved.
        p.end();
        EXPECT_TRUE(picture.save(QDir(shots).filePath(QStringLiteral("report_rtf_page.png"))));
    }
    SetUiPort(old);
}

// Cell texts the workbook takes as values, and the texts it keeps.
TEST(printing_ReportTableExportColumns, CellTextsAsSheetValues)
{
    SetProcessFormatSettings(RussianFormatSettings());
    // A text, whether it becomes a value, and the number and format then expected. For texts that
    // stay text the last two are not checked.
    struct Case { const char *text; bool value; double number; const char *format; };
    // Dates count days from 30.12.1899, so 15.03.2023 is 45000; a time is a fraction of a day,
    // 15355 / 86400 for 04:15:55. Text is kept where a number would lose something, as in "007" or
    // the 13-digit code, and where the form is wrong: groups not of three digits, a comma with no
    // digits after it, a point as decimal sign, or a day that does not exist.
    const Case cases[] = {
        {"12", true, 12, "0"},           {"-3", true, -3, "0"},           {"55,50", true, 55.5, "0.00"},
        {"2 235,5", true, 2235.5, "#,##0.0"}, {"2\u00a0235,50", true, 2235.5, "#,##0.00"},
        {"15.03.2023", true, 45000, "dd.mm.yyyy"}, {"04:15:55", true, (4 * 3600 + 15 * 60 + 55) / 86400.0, "hh:mm:ss"},
        {"007", false, 0, ""},           {"4607028394287", false, 0, ""}, {"12,", false, 0, ""},
        {"1 23", false, 0, ""},          {"Итого:", false, 0, ""},        {"31.02.2023", false, 0, ""},
        {"12.5", false, 0, ""},          {"", false, 0, ""},              {"1 234 5678", false, 0, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double v = 0;
        QString format;
        // The number and its format come back through the last two arguments, so they are compared
        // just for texts that are expected to be values.
        EXPECT_EQ(ReportCellValue(QString::fromUtf8(c.text), v, format), c.value);
        if (c.value) {
            // A tolerance is needed because a fraction of a day such as 15355 / 86400 has no exact
            // binary form.
            EXPECT_NEAR(v, c.number, 1e-9);
            EXPECT_EQ(format, QString::fromUtf8(c.format));
        }
    }
}

// The preview opens at its own size, within a screen of 1280×800, and its "Сохранить в файле" is
// in view or in the "››" menu, which opens on a click; pictured as
// "preview_save_to_file_1280x800.png".
TEST_F(printing_ReportTableExport, PreviewSaveToFileWithinReachAt1280)
{
    TRepoEditPreview w(Report, nullptr, QString());
    w.show();
    EXPECT_LE(w.width(), 1280);
    EXPECT_LE(w.height(), 800);
    // Handling one batch of events can post new layout requests, so several rounds are run before
    // the toolbar is examined.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto *bar = w.findChild<QToolBar *>(QStringLiteral("ToolBar"));
    // Stops here if the toolbar is not found by its object name, as the next check works on the
    // pointer.
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(vex::test::CommandReachable(bar, QStringLiteral("Сохранить в файле"),
                                            QDir(vex::test::PictureDir()).filePath(QStringLiteral("preview_save_to_file_1280x800.png"))));
    w.close();
}
