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

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString runTool(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(30000)) << program.toStdString();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pythonPath()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

QByteArray exportBytes(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Rows as "a|b|c" lines, for comparing what each reader gives.
QStringList joinedRows(const std::vector<PreparedPageRows> &pages)
{
    QStringList out;
    for (const PreparedPageRows &rows : pages)
        for (const QStringList &cells : rows)
            out << cells.join('|');
    return out;
}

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
        const char *names[] = {"Аспирин", "Бинт; стерильный", "Вата \"Ромашка\"", "Йод", "Зелёнка", "Ёлка <&>"};
        for (int i = 0; i < 6; ++i) {
            Data.Append();
            Data.FieldByName("NAME")->SetValue(QString::fromUtf8(names[i]));
            Data.FieldByName("QUANT")->SetValue(i + 1);
            Data.Post();
        }
        // Custom paper short enough for the column header and three rows of 20 pixels.
        Rep.PaperSize = 27;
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
    const QStringList expected{"Наименование|Кол-во", "Аспирин|1", "Бинт; стерильный|2", "Вата \"Ромашка\"|3",
                               "Наименование|Кол-во", "Йод|4", "Зелёнка|5", "Ёлка <&>|6"};
    ASSERT_EQ(joinedRows(pages), expected);
    ASSERT_EQ(pages[0].size(), 4u);

    // CSV: Windows-1251, CR LF, ";" and quotes quoted by the data set export's rules.
    const QString csv = Dir.filePath("r.csv");
    ExportPreparedReport(Report, csv);
    const QByteArray raw = exportBytes(csv);
    EXPECT_TRUE(raw.contains("\r\n"));
    EXPECT_TRUE(raw.startsWith(QByteArray("\xcd\xe0\xe8", 3))) << "Windows-1251"; // "Наи"
    const QString csvText = runTool("iconv", {"-f", "CP1251", "-t", "UTF-8", csv});
    EXPECT_EQ(csvText.split("\r\n", Qt::SkipEmptyParts),
              QStringList({"Наименование;Кол-во", "Аспирин;1", "\"Бинт; стерильный\";2", "\"Вата \"\"Ромашка\"\"\";3",
                           "Наименование;Кол-во", "Йод;4", "Зелёнка;5", "Ёлка <&>;6"}));
    // Text: tabs, the same rows.
    const QString txt = Dir.filePath("r.txt");
    ExportPreparedReport(Report, txt);
    const QString txtText = runTool("iconv", {"-f", "CP1251", "-t", "UTF-8", txt});
    EXPECT_EQ(txtText.split("\r\n", Qt::SkipEmptyParts)[2], "Бинт; стерильный\t2");
    EXPECT_EQ(txtText.split("\r\n", Qt::SkipEmptyParts)[3], "\"Вата \"\"Ромашка\"\"\"\t3");

    // xlsx (also when typed as ".xls"): one sheet of text cells.
    for (const char *ext : {"xlsx", "xls"}) {
        SCOPED_TRACE(ext);
        const QString xl = Dir.filePath(QStringLiteral("r.") + ext);
        ExportPreparedReport(Report, xl);
        const QString got = runTool(pythonPath(), {"-c", "import sys, openpyxl\n"
                                                 "wb = openpyxl.load_workbook(open(sys.argv[1], 'rb'))\n"
                                                 "assert len(wb.worksheets) == 1\n"
                                                 "for r in wb.active.iter_rows(values_only=True):\n"
                                                 "    assert all(isinstance(v, str) for v in r if v is not None)\n"
                                                 "    sys.stdout.buffer.write(('|'.join(v for v in r if v is not None) + '\\n').encode())\n",
                                           xl});
        EXPECT_EQ(got.split('\n', Qt::SkipEmptyParts), expected);
    }

    // HTML: well formed, one table per page, texts escaped.
    const QString html = Dir.filePath("r.html");
    ExportPreparedReport(Report, html);
    runTool("xmllint", {"--html", "--noout", html});
    const QString tables = runTool("xmllint", {"--html", "--xpath", "count(//table)", html});
    EXPECT_EQ(tables.trimmed(), "2");
    QStringList htmlRows;
    const QString cells = runTool("xmllint", {"--html", "--xpath", "//tr", html});
    for (QString tr : cells.split("</tr>", Qt::SkipEmptyParts)) {
        tr = tr.trimmed();
        if (tr.isEmpty())
            continue;
        tr.remove("<tr>");
        tr.replace("</td><td>", "|");
        tr.remove("<td>");
        tr.remove("</td>");
        tr.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        htmlRows << tr;
    }
    EXPECT_EQ(htmlRows, expected);
    EXPECT_TRUE(exportBytes(html).contains("Ёлка &lt;&amp;&gt;"));

    // RTF: pure ASCII on disk; unrtf gives the texts back in order, a page break between pages.
    const QString rtf = Dir.filePath("r.rtf");
    ExportPreparedReport(Report, rtf);
    const QByteArray rtfBytes = exportBytes(rtf);
    for (const char c : rtfBytes)
        ASSERT_LT(uchar(c), 0x80u) << "ASCII only";
    EXPECT_EQ(rtfBytes.count("\\page"), 1);
    EXPECT_EQ(rtfBytes.count("\\row"), 8);
    // unrtf's text output has no characters beyond ASCII: its HTML output, tags dropped and
    // character references decoded, is the text.
    QString plain = runTool("unrtf", {"--html", "--quiet", rtf});
    plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    for (QRegularExpressionMatch m; (m = QRegularExpression(QStringLiteral("&#(\\d+);")).match(plain)).hasMatch();)
        plain.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
    plain.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    qsizetype at = 0;
    for (const QString &line : expected)
        for (const QString &cell : line.split('|')) {
            const qsizetype found = plain.indexOf(cell, at);
            EXPECT_GE(found, 0) << cell.toStdString() << "\n" << plain.toStdString();
            if (found >= 0)
                at = found + cell.size();
        }
}

TEST_F(printing_ReportTableExport, RefusedSaveKeepsTheOldFileAndUnknownFormatsAreRefused)
{
    // Two refusals: a read-only folder (not for root, who writes there anyway) and a disk that
    // refuses the writes (a file size limit of a few bytes, which binds root too).
    const QString sub = Dir.filePath("ro");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QByteArray folder = QFile::encodeName(sub);
    for (const bool readOnly : {true, false}) {
        if (readOnly && geteuid() == 0)
            continue;
        for (const char *ext : {"csv", "xlsx", "html", "rtf", "txt"}) {
            SCOPED_TRACE(std::string(ext) + (readOnly ? " read-only" : " size limit"));
            const QString target = sub + QStringLiteral("/r.") + ext;
            {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("old");
            }
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
            if (readOnly) {
                ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
            } else {
                rlimit small = old;
                small.rlim_cur = 16;
                ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            }
            EXPECT_THROW(ExportPreparedReport(Report, target), Exception);
            ::setrlimit(RLIMIT_FSIZE, &old);
            ::signal(SIGXFSZ, oldSignal);
            ::chmod(folder.constData(), 0755);
            EXPECT_EQ(exportBytes(target), "old");
            EXPECT_TRUE(QDir(sub).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty())
                << "no temporary file left";
        }
    }
    EXPECT_THROW(ExportPreparedReport(Report, Dir.filePath("r.wmf")), Exception);
}

// The save dialog lists PDF, ".qrp" and then the table formats; a name typed without an
// extension under the CSV filter becomes a CSV. With VEX_SCREENSHOT_DIR set, the open dialog
// is also pictured there ("preview_save_formats.png") with its filter list dropped down.
TEST_F(printing_ReportTableExport, PreviewSaveDialogOffersTheTableFormats)
{
    TRepoEditPreview w(Report, nullptr, QString());
    const QString shots = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        filters = dlg->nameFilters();
        dlg->selectNameFilter(filters.value(2));
        emit dlg->filterSelected(filters.value(2));
        dlg->selectFile(Dir.filePath("saved"));
        if (!shots.isEmpty()) {
            dlg->resize(820, 480);
            QApplication::processEvents();
            if (auto *box = dlg->findChild<QComboBox *>("fileTypeCombo"))
                box->showPopup();
            QApplication::processEvents();
            QPixmap shot = dlg->screen()->grabWindow(0, dlg->x(), dlg->y(), dlg->frameGeometry().width(),
                                                     dlg->frameGeometry().height() + 160);
            shot.save(QDir(shots).filePath("preview_save_formats.png"));
            if (auto *box = dlg->findChild<QComboBox *>("fileTypeCombo"))
                box->hidePopup();
        }
        static_cast<QDialog *>(dlg)->accept();
    });
    const QString saved = w.SaveToFile();
    EXPECT_EQ(filters, QStringList({"Документы PDF (*.pdf)", "Подготовленные отчеты (*.qrp)", "Файлы CSV (*.csv)",
                                    "Книги Excel (*.xlsx *.xls)", "Документы RTF (*.rtf)", "Текстовые файлы (*.txt)",
                                    "Страницы HTML (*.html *.htm)"}));
    EXPECT_EQ(saved, Dir.filePath("saved.csv"));
    EXPECT_TRUE(exportBytes(saved).startsWith(QByteArray("\xcd\xe0\xe8", 3))); // "Наи" in Windows-1251
}
