// The report manager runs the shipped layout "Документ[Основной]" from the program's shared
// folder through the rtQR back end.
#include "AppIniFile.h"
#include "TestDirs.h"
#include "FormatSettings.h"
#include "IniFile.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "ReportTypes.h"
#include "SettingsLinks.h"
#include "UiPort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PdfText.h"

#include "RepoManager.h"

namespace {

using printtest::run;

using printtest::pdfPageCount;

// Sets up the process-wide parts a print run needs: number formats, a recording UI port, settings,
// a printer that writes a PDF and the shared folder. TearDown withdraws the printer, the settings,
// the port and the folder, since they would otherwise point into a destroyed fixture or affect
// later tests.
class printing_ReportManagerLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProcessFormatSettings(RussianFormatSettings());
        ASSERT_TRUE(Dir.isValid());
        OldPort = SetUiPort(std::make_shared<TRecordingUiPort>());
        // The address of a member is handed over, so TearDown replaces it with null before the
        // member goes.
        SetRepoEditSettings(&Settings);
        Pdf = Dir.filePath("out.pdf");
        // Each run gets a new QPrinter writing to the same path, so a later run replaces the
        // earlier PDF.
        RegisterReportPrinter("TestPDF", [this] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(Pdf);
            return p;
        });
        InstallRepoEditUi();
        // The local settings with no shared folder set: the program folder's "Shared/".
        TAppIniFile ini(Dir.filePath("local.ini"));
        ini.CheckSharedDirs();
        Data.GetFieldDefs().Add("NAME", ftString, 100);
        Data.GetFieldDefs().Add("SUMMA", ftCurrency);
        Data.CreateDataSet();
    }
    void TearDown() override
    {
        UnregisterReportPrinter("TestPDF");
        SetRepoEditSettings(nullptr);
        SetUiPort(OldPort);
        SetReportSharedDir(QString());
        IniFile reports(ReportsIniFileName());
        // The reports file outlives the test, and the count of 2 written there would set the
        // number of copies in later runs.
        reports.DeleteKey("current", "Документ_count");
        reports.UpdateFile();
    }
    QTemporaryDir Dir;
    QString Pdf;
    std::shared_ptr<IUiPort> OldPort;
    MemIniFile Settings;
    MemDataSet Data;
};

} // namespace

TEST_F(printing_ReportManagerLayout, ShippedLayoutPrintsFromTheProgramFolder)
{
    const QString shipped = vex::test::BinaryDir(u"/bin/Shared/RepoEdit/Документ[Основной].qrsa");
    ASSERT_TRUE(QFile::exists(shipped));
    EXPECT_EQ(QFileInfo(GetRepoEditDir()).canonicalFilePath(),
              QFileInfo(vex::test::BinaryDir(u"/bin/Shared/RepoEdit")).canonicalFilePath());
    // vexctl gives back the layout's text.
    const QString unpacked = Dir.filePath("doc.ini");
    // execute() waits for the tool to finish, so the unpacked file can be opened right after it.
    QProcess::execute(vex::test::BinaryDir(u"/bin/vexctl"), {"layout", "unpack", shipped, unpacked});
    QFile a(unpacked), b(vex::test::SourceDir(u"/src/printing/layouts/Документ[Основной].ini"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Carriage returns are dropped on both sides, so differing line endings do not count.
    EXPECT_EQ(QString::fromUtf8(a.readAll()).remove('\r'), QString::fromUtf8(b.readAll()).remove('\r'));

    TRepoManager m;
    m.GroupName = "Документ";
    m.SetDataSet(&Data);
    bool found = false;
    for (const TRepoVariantNode &n : m.ListVariants())
        found = found || (n.Text == "Основной" && n.Kind() == rtQR);
    EXPECT_TRUE(found);
    m.OnNeedData = [this, &m](QObject *) {
        for (const char *name : {"Первый", "Второй", "Третий"}) {
            Data.Append();
            Data.FieldByName("NAME")->SetValue(QString::fromUtf8(name));
            // A raw Currency counts ten-thousandths, so 12500 is 1.25, and three rows give the
            // total "3,75" looked for below.
            Data.FieldByName("SUMMA")->SetValue(Currency::fromRaw(12500));
            Data.Post();
        }
        m.SetVariable("VARNUMBER_DOC", Variant(QStringLiteral("17")));
        m.SetVariable("VARDATE_DOC", Variant::fromDateTime(dt::EncodeDate(2024, 3, 1)));
    };
    m.CurrentReportName = "Основной";
    m.Printername = "TestPDF";
    const TRepoExecuteResult r = m.Execute(1);
    EXPECT_EQ(r.status, TRepoExecuteResult::Done) << r.Text.toStdString();
    const QString text = run("pdftotext", {"-layout", Pdf, "-"});
    EXPECT_LT(text.indexOf("Первый"), text.indexOf("Второй"));
    EXPECT_LT(text.indexOf("Второй"), text.indexOf("Третий"));
    // indexOf gives -1 for a missing text, which would satisfy the comparison with "Второй"; this
    // rules that out.
    EXPECT_GE(text.indexOf("Первый"), 0);
    EXPECT_TRUE(text.contains("01.03.2024"));
    EXPECT_TRUE(text.contains("3,75"));

    // Copies: the manager's count when not 0, else the group's remembered count.
    IniFile reports(ReportsIniFileName());
    reports.WriteInteger("current", "Документ_count", 2);
    reports.UpdateFile();
    QFile::remove(Pdf);
    // The handler appends its three rows at each call. Without it the second run prints the rows
    // already there.
    m.OnNeedData = nullptr;
    m.Copies = 0;
    m.Execute(1);
    // One page for each copy of this short report.
    EXPECT_EQ(pdfPageCount(Pdf), 2);
}
