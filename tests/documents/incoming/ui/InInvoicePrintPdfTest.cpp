// The shipped layouts "Приходная накладная[Основной]" and "Счет-фактура[Основной]" print a saved
// invoice on a fresh database to the PDF printer "TestPDF" with the invoice's own rows and
// variables, read back with pdftotext.
#include "../InInvoiceFixture.h"
#include "FormatSettings.h"
#include "InInvoicePrintData.h"
#include "InInvoicePrintSetup.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "RepoManager.h"
#include "ShippedLayoutPrinting.h"
#include "StringList.h"
#include "zvVariants.h"

class incoming_PrintPdf : public InInvoiceTest
{
};

TEST_F(incoming_PrintPdf, TheShippedLayoutPrintsNumberRowsAndTotalInWords)
{
    InInvoicePdfPrinting printing;
    ASSERT_TRUE(printing.Ready);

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

    const QString text = printing.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Приходная накладная № 4711"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Товар 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Склад 1")));
    const QString words = MoneyText(Doc().ThSummary.GetSummarySup(-1, -1).toDouble(), false, true, true).simplified();
    EXPECT_TRUE(text.contains(words.left(30))) << words.toStdString() << "\n" << text.toStdString();
}

// The forms both invoice kinds share, on an incoming invoice's print rows and variables through
// the report manager: every field they print is one of the rows', and the invoice-factura names
// the supplier as the seller and lists the goods with their quantities.
TEST_F(incoming_PrintPdf, TheSharedShippedFormsReadTheIncomingRows)
{
    SetProcessFormatSettings(RussianFormatSettings());
    const qint64 inv = Invoice(4712);
    Row(inv, G1, 2, 100, 10, Lot(G1));
    Row(inv, G2, 3, 50, 20, Lot(G2));
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened());
    Doc().ShowSummary();
    // the supplier's invoice-factura typed in the header: the form carries its number and date,
    // not our receipt's
    Doc().NumberFactOrgs = QStringLiteral("СФ-9");
    Doc().DateFactOrgs = dt::EncodeDate(2026, 11, 30);
    Doc().NumberDocOrgs = QStringLiteral("Н-9");
    Doc().DateDocOrgs = dt::EncodeDate(2026, 11, 29);
    MemDataSet rows;
    InInvoiceCopyPrintRows(Doc(), rows, db());
    for (const char *group : {"Счет-фактура", "Протокол согласования цен", "Реестр цен", "Лист регистрации", "Приложение"})
        EXPECT_EQ(ShippedLayoutPrinting::MissingFields(QString::fromUtf8(group) + QStringLiteral("[Основной]"), rows).join(u", ").toStdString(),
                  "")
            << group;

    ShippedLayoutPrinting printing({QStringLiteral("Счет-фактура[Основной]")});
    ASSERT_TRUE(printing.Ready);
    TRepoManager manager;
    manager.GroupName = QStringLiteral("Счет-фактура");
    manager.SetDataSet(&rows);
    for (const auto &[name, value] : InInvoicePrintVariables(Doc(), db()))
        manager.SetVariable(name, value);
    manager.SetVariable(QStringLiteral("IsInInvoice"), Variant(true));
    manager.SetVariable(QStringLiteral("IsOutInvoice"), Variant(false));
    EXPECT_EQ(manager.Execute(0).status, TRepoExecuteResult::Done);
    const QString text = printing.Text();
    for (const QString &s : {QStringLiteral("Продавец: Поставщик 1"), QStringLiteral("Покупатель: Склад 1"), QStringLiteral("Счет-фактура № СФ-9 от 30.11.2026"),
                             QStringLiteral("Документ об отгрузке № Н-9 от 29.11.2026"), QStringLiteral("Грузополучатель и его адрес: Склад 1")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << " in: " << text.toStdString();
    EXPECT_TRUE(printing.Line(QStringLiteral("Товар 1")).contains(QStringLiteral(" 2 "))) << text.toStdString();
    EXPECT_TRUE(printing.Line(QStringLiteral("Товар 2")).contains(QStringLiteral(" 3 "))) << text.toStdString();
}
