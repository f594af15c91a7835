// The shipped layout "Приходная накладная[Основной]" prints a saved invoice on a fresh database
// to the PDF printer "TestPDF" with the invoice's own rows and variables, read back with pdftotext.
#include "../InInvoiceFixture.h"
#include "IniFile.h"
#include "InInvoicePrintData.h"
#include "LayoutFormat.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "ReportTypes.h"
#include "SettingsLinks.h"
#include "StringList.h"
#include "zvVariants.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class incoming_PrintPdf : public InInvoiceTest
{
};

TEST_F(incoming_PrintPdf, TheShippedLayoutPrintsNumberRowsAndTotalInWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetReportSharedDir(dir.path());
    MemIniFile settings;
    SetRepoEditSettings(&settings);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    RegisterReportPrinter(QStringLiteral("TestPDF"), [pdf] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        return p;
    });
    InstallRepoEditUi();
    {
        QFile src(QStringLiteral(VEX_SOURCE_DIR "/src/printing/layouts/Приходная накладная[Основной].ini"));
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        QFile dst(GetRepoEditDir() + QStringLiteral("Приходная накладная[Основной].qrsa"));
        ASSERT_TRUE(dst.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dst.write(PackLayoutText(QString::fromUtf8(src.readAll())));
    }

    const qint64 inv = Invoice(4711);
    Row(inv, G1, 2, 100, 10, Lot(G1));
    Row(inv, G2, 3, 50, 20, Lot(G2));
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened());
    Doc().ShowSummary();
    MemDataSet rows;
    InInvoiceCopyPrintRows(Doc(), rows);
    StringList vars;
    for (const auto &[name, value] : InInvoicePrintVariables(Doc(), db())) {
        const int i = vars.IndexOfName(name);
        const auto obj = std::make_shared<TVarListObject>(value);
        if (i >= 0) {
            vars.SetStrings(i, name + QLatin1Char('=') + value.toString());
            vars.SetObjects(i, obj);
        } else {
            vars.Add(name + QLatin1Char('=') + value.toString(), obj);
        }
    }
    TRepoEdit edit;
    edit.ReportName = QStringLiteral("Приходная накладная");
    edit.CurrVariant = QStringLiteral("Основной");
    edit.CurrPrinterName = QStringLiteral("TestPDF");
    edit.RepoButton = 1;
    edit.VarList = &vars;
    edit.DataSet_ = &rows;
    EXPECT_EQ(edit.DoReportWTDialog(false), 1);

    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Приходная накладная № 4711"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Товар 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Склад 1")));
    const QString words = MoneyText(Doc().ThSummary.GetSummarySup(-1, -1).toDouble());
    EXPECT_TRUE(text.contains(words.left(30))) << words.toStdString() << "\n" << text.toStdString();

    UnregisterReportPrinter(QStringLiteral("TestPDF"));
    SetRepoEditSettings(nullptr);
    SetReportSharedDir(QString());
}
