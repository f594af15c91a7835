// Printing a two-form packet (the invoice and the invoice-factura) for 100 saved outgoing
// invoices of 20 rows to PDF through the journals' packet run (one reused invoice window opens
// each invoice, prints the packet through its report manager and closes it) against rendering
// the same two forms of the same invoices directly: the document opened (one document reused
// from invoice to invoice, as the window is), its rows copied, its print variables read and each
// layout run to a PDF printer, in the same run (the direct pass first). Target: the packet run
// within 1.2 x of the direct rendering. The last invoices' PDFs of both runs are compared by
// their text (pdftotext), after the timing.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CpuClock.h"
#include "DM.h"
#include "FormatSettings.h"
#include "GetMultiPrintInvoicesParamsUnit.h"
#include "InterfaceInvoicePrintingUnit.h"
#include "KnownForms.h"
#include "IniFile.h"
#include "LayoutFormat.h"
#include "MemDataSet.h"
#include "OutInvoiceDocument.h"
#include "OutInvoicePrintData.h"
#include "OutInvoiceUnit.h"
#include "PrintPackets.h"
#include "RecordingUiPort.h"
#include "RepoEdit.h"
#include "RepoEditOutput.h"
#include "ReportTypes.h"
#include "SettingsLinks.h"
#include "StringList.h"
#include "TestDirs.h"
#include "UibHelpers.h"
#include "zvControls.h"
#include "zvVariants.h"
#include "SidesCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Two PDFs an invoice, kept in eight slots by number: the invoice count is a multiple of four, so
// that both runs leave their last invoices in the same slots.
const int kInvoices = BenchSize(100, 4), kRows = 20;

// The group's "Основной" layout made from the shipped incoming one.
bool writeLayout(const QString &in, const QString &group, const QString &title)
{
    QString text = in;
    text.replace(QStringLiteral("EXPRESSION='Приходная накладная № ' + VARNUMBER_DOC + ' от ' + VARDATE_DOC"),
                 QStringLiteral("EXPRESSION=") + title + QStringLiteral(" + ' от ' + VARDATE_DOC"));
    text.replace(QStringLiteral("'Приходная накладная'"), QLatin1Char('\'') + group + QLatin1Char('\''));
    QFile dst(GetRepoEditDir() + group + QStringLiteral("[Основной].qrsa"));
    return dst.open(QIODevice::WriteOnly | QIODevice::Truncate) && dst.write(PackLayoutText(text)) > 0;
}

// The text of the eight PDF slots (the last four invoices' two forms), or empty without pdftotext.
QStringList pdfTexts(const QString &dir)
{
    QStringList out;
    for (int i = 0; i < 8; ++i) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("%1/%2.pdf").arg(dir).arg(i), QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        out << QString::fromUtf8(p.readAllStandardOutput());
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    QTemporaryDir dir;
    SetReportSharedDir(dir.path());
    MemIniFile qrSettings;
    SetRepoEditSettings(&qrSettings);
    int files = 0;
    const QString pdfDir = dir.filePath(QStringLiteral("pdf"));
    QDir().mkpath(pdfDir);
    RegisterReportPrinter(QStringLiteral("BenchPDF"), [&files, pdfDir] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QStringLiteral("%1/%2.pdf").arg(pdfDir).arg(files++ % 8));
        return p;
    });
    InstallRepoEditUi();
    QFile src(vex::test::SourceDir(u"/src/printing/layouts/Приходная накладная[Основной].ini"));
    if (!src.open(QIODevice::ReadOnly))
        return 1;
    const QString layout = QString::fromUtf8(src.readAll());
    if (!writeLayout(layout, QStringLiteral("Расходная накладная"), QStringLiteral("'Расходная накладная № ' + VARNUMBER_DOC"))
        || !writeLayout(layout, QStringLiteral("Счет-фактура"), QStringLiteral("'Счет-фактура № ' + VARNUMBER_FACT")))
        return 1;

    auto id = [db](const char *sql, const fb::VarArr &p = {}) { return uib::UIBExecSQL(QString::fromUtf8(sql), p, db).toInt64(); };
    const qint64 s1 = id("insert into orgs (name, is_storage) values ('Склад 1', 1) returning id");
    const qint64 b1 = id("insert into orgs (name, inn) values ('Покупатель 1', '7700000001') returning id");
    const qint64 r01 = id("insert into doc_reasons (code, name, is_out) values ('01', 'Продажа', 1) returning id");
    const qint64 in = id("insert into in_invoices (number_doc, date_doc, id_storage, doc_status) values (1, current_date - 1, :s, 1) "
                         "returning id",
                         {s1});
    QList<qint64> lots;
    for (int i = 0; i < kRows; ++i) {
        const qint64 g = id("insert into goods (code, name, nds) values (:c, :n, 10) returning id",
                            {QStringLiteral("G%1").arg(i), QStringLiteral("Препарат %1 таблетки").arg(i)});
        const qint64 c = id("insert into cards (id_goods, seria) values (:g, 'S') returning id", {g});
        const qint64 r = id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, nds, "
                            "price_out, nds_out) values (:i, :g, :c, 100000, 1, 10, 10, 13, 10) returning id",
                            {in, g, c});
        id("update cards set id_in_invoices_rows = :r where id = :c returning id", {r, c});
        lots << r;
    }
    QList<qint64> invoices;
    for (int n = 0; n < kInvoices; ++n) {
        const qint64 inv = id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, number_fact, doc_status) "
                              "values (:n, current_date, :s, :o, :r, :n, 1) returning id",
                              {n + 1, s1, b1, r01});
        for (qint64 lot : lots)
            id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr, price, nds) "
               "values (:i, :l, 1, 1, 13, 10) returning id",
               {inv, lot});
        invoices << inv;
    }
    const qint64 packet = TPrintPackets(db).Save(0, 1, QStringLiteral("Опт"),
                                                 {{0, 1, QStringLiteral("QR: Основной"), 1}, {0, 3, QStringLiteral("QR: Основной"), 1}});
    TPrintPackets(db).Bind(packet, b1, 1);

    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.show();
    SetMainForm(&main);
    RegisterOutInvoiceUnit();

    // Transactions started so far (each commit of the embedded database writes its inventory).
    auto transactions = [db] {
        return uib::UIBQueryValueDB(QStringLiteral("select current_transaction from rdb$database"), {}, db).toInt64();
    };
    // The direct rendering: the same forms of the same invoices.
    qint64 tr0 = transactions();
    CpuTimer direct;
    // One document for all invoices, as the packet run's one window has.
    OutInvoiceDocument doc(&dm);
    doc.NoDialog = true;
    for (qint64 inv : invoices) {
        doc.CloseInvoice(false);
        doc.OpenInvoice(inv, 0);
        doc.ShowSummary();
        MemDataSet rows;
        OutInvoiceCopyPrintRows(doc, rows);
        StringList vars;
        for (const auto &[name, value] : OutInvoicePrintVariables(doc, db))
            vars.Add(name + QLatin1Char('=') + value.toString(), std::make_shared<TVarListObject>(value));
        for (const QString &group : {QStringLiteral("Расходная накладная"), QStringLiteral("Счет-фактура")}) {
            TRepoEdit edit;
            edit.ReportName = group;
            edit.CurrVariant = QStringLiteral("Основной");
            edit.CurrPrinterName = QStringLiteral("BenchPDF");
            edit.RepoButton = 1;
            edit.VarList = &vars;
            edit.DataSet_ = &rows;
            edit.DoReportWTDialog(false);
        }
    }
    const double directS = direct.seconds();
    const int directFiles = files;
    const QStringList directTexts = pdfTexts(pdfDir);
    const qint64 directTr = transactions() - tr0;

    // The window alone: each invoice opened and closed in one reused window, nothing printed.
    tr0 = transactions();
    CpuTimer windowOnly;
    {
        QWidget *w = CreateKnownForm(QStringLiteral("TOutInvoiceForm"), nullptr, true, true);
        IInterfaceInvoicePrinting *p = InvoicePrintingOf(w);
        for (qint64 inv : invoices) {
            p->SetActiveID(inv);
            p->CloseInvoice(false);
        }
        delete w;
    }
    const double windowS = windowOnly.seconds();
    const qint64 windowTr = transactions() - tr0;
    tr0 = transactions();

    TMultiPrintParams params;
    params.OpenDoc = false;
    params.PrinterName = QStringLiteral("BenchPDF");
    CpuTimer run;
    PrintInvoicePackets(TInvoiceKind::Outgoing, invoices, params, QString());
    const double packetS = run.seconds();
    const int packetFiles = files - directFiles;
    const qint64 packetTr = transactions() - tr0;

    std::printf("outgoing packets, %d invoices x %d rows, two forms each (processor seconds)\n", kInvoices, kRows);
    std::printf("  direct rendering   %8.3f s  %d PDFs  %lld transactions\n", directS, directFiles, directTr);
    std::printf("  window open/close  %8.3f s  (no printing)  %lld transactions\n", windowS, windowTr);
    std::printf("  packet run         %8.3f s  %d PDFs  %lld transactions\n", packetS, packetFiles, packetTr);
    std::printf("  ratio              %8.2f x  (target <= 1.2)\n", packetS / directS);
    const QStringList packetTexts = pdfTexts(pdfDir);
    if (directTexts.isEmpty() || packetTexts.isEmpty())
        std::printf("  PDFs not compared (pdftotext did not run)\n");
    else
        SidesAgree("last invoices' PDFs", BreakBare(directTexts) == packetTexts,
                   QStringLiteral("the texts of the direct rendering and of the packet run differ"));
    SameSides("PDFs made", packetFiles, directFiles);
    SetMainForm(nullptr);
    UnregisterReportPrinter(QStringLiteral("BenchPDF"));
    SetRepoEditSettings(nullptr);
    return SidesExit();
}
