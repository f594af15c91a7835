// The unattended supplier import and generation, each against its bare yardstick, in processor
// time (best of three):
// - ImportInvoice of an exchange packet of 5,000 rows with 20,000 marks against the bare work:
//   unpacking, one QXmlStreamReader pass over the rows table, then the prepared inserts of the
//   same header, rows and marks in one transaction. Target: within 2 x.
// - AutoSaveInvoices of 50 register entries of 100 rows against generating and saving the same
//   kind of entries directly through the same models (read, registration without dialog,
//   generation, save), without the run's lock, journal and checks. Target: within 1.3 x.
// For a profile, "bench_supplier_import auto N" runs only the unattended run, N times.
#include "AutoSaveInvoices.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "BenchZip.h"
#include "CpuClock.h"
#include "DM.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "ImportInvoice.h"
#include "ImportRegister.h"
#include "ImportRegistration.h"
#include "InInvoiceDocument.h"
#include "InvoiceGeneration.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "ParamsImportInvoices.h"
#include "RecordingUiPort.h"
#include "SupplierFileImport.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Where there are as many goods as entry rows, as with 100 and 100, a register entry names each of
// its goods exactly once. The packet's 5,000 rows go round the same 100 goods 50 times.
const int kRows = BenchSize(5000, 200), kMarksPerRow = 4, kEntries = BenchSize(50, 5), kEntryRows = BenchSize(100, 20), kGoods = BenchSize(100, 20);

// The tail is cut to 13 characters, so row 42, mark 3 ends in S00042M3XXXXX and the whole code has
// 31 characters. The cut leaves row and mark intact while the row has at most five digits and the
// mark one, which keeps the codes distinct; left() applies to the last piece only.
QString Mark(int row, int m)
{
    return QStringLiteral("0104601234567890") + QStringLiteral("21") + QStringLiteral("S%1M%2XXXXXXXX").arg(row, 5, 10, QLatin1Char('0')).arg(m).left(13);
}


// Both figures are the best of their rounds. The verdict is text only: the exit code comes from
// the SameSides checks at the end of main.
void Report(const char *what, double took, double bare, double target)
{
    std::printf("%-44s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, bare, took / bare,
                took / bare <= target ? "  within target" : "  ABOVE TARGET");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The process-wide settings and the UI port are in place before the database and any model are
    // created, so all the work below runs under the same ones.
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    auto exec = [&](const QString &sql, const fb::VarArr &p = {}) { return uib::UIBExecSQL(sql, p, db); };
    const qint64 storage = exec(QStringLiteral("insert into orgs (name, is_storage) values ('Склад', 1) returning id")).toInt64();
    const qint64 supplier = exec(QStringLiteral("insert into orgs (name) values ('Поставщик') returning id")).toInt64();
    const qint64 producer = exec(QStringLiteral("insert into producers (name) values ('Завод') returning id")).toInt64();
    // Two sets of goods alike: the run's entries name the second, the direct saves the first. A
    // saved invoice adds lots to its goods, and the balances the rows show are worked out over
    // them, so on shared goods whichever side ran later in a round would work over more lots.
    exec(QStringLiteral("execute block (p bigint = :p) as declare i integer = 0; begin while (i < %1) do begin "
                        "insert into goods (code, name, nds, id_producers) values ('G' || :i, 'Товар номер ' || :i, 10, :p); "
                        "insert into goods (code, name, nds, id_producers) values ('H' || :i, 'Другой товар ' || :i, 10, :p); "
                        "i = i + 1; end end")
             .arg(kGoods),
         {Variant(producer)});
    const qint64 reason = exec(QStringLiteral("insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id")).toInt64();
    dm.Ini()->WriteString(QStringLiteral("common"), QStringLiteral("autogenindocreason"), QString::number(reason));
    // The parameters are stored under the supplier's id, the same id ImportInvoice gets below, so
    // they have to be written before the first import.
    TImportInvoicesParams params;
    params.PeloriaPeloria = true;
    WriteImportInvoicesParams(&dm, supplier, params);

    // 1. The packet.
    MemDataSet rows;
    // The field definitions have to be complete before CreateDataSet builds the table from them.
    // The bare import reads the fields back as XML attributes of the same names.
    FieldDefs &d = rows.GetFieldDefs();
    d.Add(QStringLiteral("NAME"), ftString, 100);
    d.Add(QStringLiteral("QUANTITY"), ftFloat);
    d.Add(QStringLiteral("PRICE"), ftFloat);
    d.Add(QStringLiteral("SERIA"), ftString, 20);
    d.Add(QStringLiteral("MARKS_BARCODES"), ftMemo);
    rows.CreateDataSet();
    for (int i = 0; i < kRows; ++i) {
        rows.Append();
        // The name repeats the text of the goods inserted above, so with 100 goods row 205 names
        // the item numbered 5.
        rows.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Товар номер %1").arg(i % kGoods));
        // The quantity equals the number of marks, one mark for each unit.
        rows.FieldByName(QStringLiteral("QUANTITY"))->SetAsFloat(kMarksPerRow);
        rows.FieldByName(QStringLiteral("PRICE"))->SetAsFloat(10 + i % 50);
        rows.FieldByName(QStringLiteral("SERIA"))->SetAsString(QStringLiteral("S%1").arg(i));
        QStringList marks;
        for (int m = 0; m < kMarksPerRow; ++m)
            marks << Mark(i, m);
        // Four marks of 31 characters and three line breaks make a text of 130 characters. The
        // bare import splits on the same CR LF pair, so the separator must change in both places
        // together.
        rows.FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(marks.join(QStringLiteral("\r\n")));
        rows.Post();
    }
    const QString packet = base.FilePath(QStringLiteral("packet.zip"));
    // The header is given as raw bytes because a lone B9 byte is not valid UTF-8. The document
    // number 5 in it is the one the bare import writes as a literal.
    WriteZip(packet, {{QStringLiteral("header.txt"), QByteArray("ID=1\r\n\xb9=5\r\n")}, {QStringLiteral("naklad.xml"), rows.SaveToBytes(PacketFormat::Xml)}});

    // Each call adds another header with its rows and marks and removes nothing, so the tables
    // grow from round to round. Unpacking the packet is part of the timed work here.
    auto bareImport = [&] {
        const QByteArray table = Unzip(packet, QStringLiteral("naklad.xml"));
        QXmlStreamReader x(table);
        fb::WorkScope scope(db, true);
        fb::StatementSet s;
        // The header goes in first because each row refers to the id it returns. Its packdata is a
        // single byte, not the packet itself.
        const qint64 head = s.Value(scope.transaction(),
                                    QStringLiteral("insert into import_invoices (systag, id_orgs, number_doc, packdata) values "
                                                   "('AUTO_IMPORT', :o, '5', :p) returning id"),
                                    {Variant(supplier), Variant(QByteArray("x"))})
                                .toInt64();
        int n = 0;
        while (!x.atEnd()) {
            // Only the opening ROW tags matter; all other tokens are skipped. The reader also
            // reports its end after a parse error, so the loop stops there and the rows read up to
            // that point are committed.
            if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("ROW"))
                continue;
            const auto a = x.attributes();
            const qint64 row =
                s.Value(scope.transaction(),
                        QStringLiteral("insert into import_invoices_rows (id_import_invoices, name, quantity, price, seria) values "
                                       "(:h, :n, :q, :p, :s) returning id"),
                        {Variant(head), Variant(a.value(QLatin1String("NAME")).toString()),
                         Variant(a.value(QLatin1String("QUANTITY")).toDouble()),
                         Variant(Currency::fromDouble(a.value(QLatin1String("PRICE")).toDouble())),
                         Variant(a.value(QLatin1String("SERIA")).toString())})
                    .toInt64();
            // Each row's id is needed before its marks can be stored. A text without the separator
            // still gives one element and so one insert; here every row gives four, which makes
            // 20,000 marks for 5,000 rows.
            for (const QString &m : a.value(QLatin1String("MARKS_BARCODES")).toString().split(QStringLiteral("\r\n")))
                s.Value(scope.transaction(),
                        QStringLiteral("insert into import_invoices_marks (id_import_invoices_rows, barcode) values (:r, :b)"),
                        {Variant(row), Variant(m)});
            ++n;
        }
        // The statements are dropped while their transaction is still open, before the commit ends
        // it.
        s.clear();
        scope.Commit();
        return n;
    };
    // The profile mode needs both the word and the count; "auto" alone runs the full comparison.
    const bool autoOnly = argc > 2 && std::strcmp(argv[1], "auto") == 0;
    // The start values lie far above any real time, so the first round replaces them and std::min
    // then keeps the fastest.
    double took = 1e9, bare = 1e9;
    for (int run = 0; run < (autoOnly ? 0 : 3); ++run) {
        CpuTimer t;
        bareImport();
        bare = std::min(bare, t.seconds());
        t.restart();
        ImportInvoice(&dm, supplier, packet);
        took = std::min(took, t.seconds());
    }
    // The count covers both sides and all rounds: with 20,000 marks a packet, three rounds leave
    // 120,000 if ImportInvoice stores as many as the bare side.
    if (!autoOnly)
        std::printf("marks stored %s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from import_invoices_marks"), {}, db).toString()));
    if (!autoOnly)
        Report("ImportInvoice: 5,000 rows, 20,000 marks", took, bare, 2.0);

    // 2. Register entries, fresh for every run (the generation refuses a number twice).
    int number = 0;
    // The counter is captured by reference and runs on across calls. With 50 entries a call, the
    // first round gives A-1 to A-50 to the direct side and A-51 to A-100 to the run.
    auto entries = [&](const QString &goodsName) {
        QStringList ids;
        for (int e = 0; e < kEntries; ++e) {
            ImportRegisterEntry entry;
            entry.Header = {{"ID_ORGS", Variant(supplier)}, {"ID_CONSIGNEE", Variant(storage)},
                            {"NUMBER_DOC", QStringLiteral("A-%1").arg(++number)},
                            {"DATE_DOC", Variant::fromDateTime(dt::EncodeDate(2026, 3, 1))}};
            for (int r = 0; r < kEntryRows; ++r) {
                ImportRegisterRow row;
                // The goods name, the producer and the rate of 10 repeat what was inserted into
                // the goods table above. The caller's prefix must therefore end in a space, as the
                // names there do.
                row.Values = {{"NAME", goodsName + QString::number(r % kGoods)}, {"NAME_PRODUCER", "Завод"},
                              {"QUANTITY", 3.0}, {"PRICE", Variant(Currency::fromInt(20 + r % 10))}, {"NDS", 10}};
                entry.Rows.push_back(row);
            }
            ids << QString::number(InsertImportInvoice(db, entry));
        }
        return ids;
    };
    // One import model and one document serve all entries, with dialogs and price warnings
    // switched off before the first. For each entry the order matters: load it, register its
    // goods, open a new document for the storage, generate into it, then save and close.
    auto direct = [&](const QStringList &ids) {
        int saved = 0;
        TImportInvoice imp(&dm);
        imp.FNoDialog = true;
        InInvoiceDocument doc(&dm);
        doc.NoDialog = true;
        doc.DisablePriceWarnings = true;
        imp.SetInInvoiceForm(&doc);
        for (const QString &id : ids) {
            imp.ImportInvoiceFromJournal(id.toLongLong());
            NRegAllWithoutDialogClick(imp);
            doc.IDStorage = storage;
            doc.NewInvoice();
            TInvoiceGeneration(imp).SpButtonImportRegisterClick(&doc);
            saved += doc.SaveInvoice() ? 1 : 0;
            // The document is closed even when the save failed, so the next entry does not begin
            // in one still open.
            doc.CloseInvoice(true);
        }
        return saved;
    };
    if (autoOnly) {
        // A count that is not a number reads as 0 and runs nothing. Entries are made anew for each
        // pass, and this mode returns before any comparison with the direct side.
        for (int i = 0, n = std::atoi(argv[2]); i < n; ++i) {
            const QStringList b = entries(QStringLiteral("Другой товар "));
            std::printf("saved %d\n", TAutoSaveInvoices(&dm).Run(b.join(QLatin1Char(';')), true));
        }
        return 0;
    }
    double autoTook = 1e9, directTook = 1e9;
    int autoSaved = 0, directSaved = 0;
    for (int run = 0; run < 3; ++run) {
        // Both lists are created before the timer starts, so inserting the register entries counts
        // for neither side.
        const QStringList a = entries(QStringLiteral("Товар номер ")), b = entries(QStringLiteral("Другой товар "));
        CpuTimer t;
        directSaved = direct(a);
        directTook = std::min(directTook, t.seconds());
        t.restart();
        // The run takes its ids as one text joined by semicolons. The saved counts are overwritten
        // each round, so the checks below see the last round only.
        autoSaved = TAutoSaveInvoices(&dm).Run(b.join(QLatin1Char(';')), true);
        autoTook = std::min(autoTook, t.seconds());
    }
    std::printf("saved %d by the run, %d directly (of %d)\n", autoSaved, directSaved, kEntries);
    SameSides("invoices saved", autoSaved, directSaved);
    // Equal counts alone would also hold if both sides saved nothing, so the run is compared with
    // the number of entries too.
    SameSides("invoices saved against the entries", autoSaved, kEntries);
    Report("AutoSaveInvoices: 50 entries of 100 rows", autoTook, directTook, 1.3);
    return SidesExit();
}
