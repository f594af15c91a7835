// An exchange packet of 5,000 rows (XML rows table) with 50,000 marking codes in
// MARKS_BARCODES: reading it into the import dataset against the bare parse (unpacking plus one
// QXmlStreamReader pass over the table), and generating those rows and marks into the incoming
// invoice document (no save) against the bare work (5,000 executions of one prepared goods
// lookup plus 50,000 mark decodes), in the same run, in processor time. Targets: within 3 x and
// 4 x. The read fails when it has not every row and prints a digest of every value it read,
// the calculated ones included. After the timed runs one more generation is checked: every row
// completed from its goods, and digests of the generated rows and marks printed (two builds that
// fill the same rows print the same digests). For a profile, "bench_import_packet read|generate
// N" runs only that side of ours N times.
#include "BenchDatabase.h"
#include "SidesCheck.h"
#include "BenchZip.h"
#include "CpuClock.h"
#include "DataSetDigest.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "ImportDataset.h"
#include "ImportInvoice.h"
#include "InInvoiceDocument.h"
#include "InvoiceGeneration.h"
#include "MDLPMarkCodes.h"
#include "MemDataSet.h"
#include "PeloriaPackage.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kRows = 5000, kMarksPerRow = 10, kGoods = 200;

QString Mark(int row, int m)
{
    return QStringLiteral("0104601234567890").replace(13, 3, QStringLiteral("%1").arg(row % 1000, 3, 10, QLatin1Char('0')))
           + QStringLiteral("21") + QStringLiteral("S%1M%2XXXXXXXX").arg(row, 5, 10, QLatin1Char('0')).arg(m).left(13);
}



} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 s1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id"), {}, db).toInt64();
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into goods (code, name, nds) values ('G' || :i, 'Товар ' || :i, 10); i = i + 1; end end")
                        .arg(kGoods),
                    {}, db);
    const qint64 firstGoods = uib::UIBQueryValueDB(QStringLiteral("select min(id) from goods"), {}, db).toInt64();

    // The packet: a data packet of the rows, the header.
    MemDataSet rows;
    FieldDefs &d = rows.GetFieldDefs();
    d.Add(QStringLiteral("NAME"), ftString, 100);
    d.Add(QStringLiteral("ID_GOODS"), ftLargeint);
    d.Add(QStringLiteral("QUANTITY"), ftFloat);
    d.Add(QStringLiteral("PRICE"), ftFloat);
    d.Add(QStringLiteral("SERIA"), ftString, 20);
    d.Add(QStringLiteral("MARKS_BARCODES"), ftMemo);
    rows.CreateDataSet();
    for (int i = 0; i < kRows; ++i) {
        rows.Append();
        rows.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Товар %1").arg(i % kGoods));
        rows.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(firstGoods + i % kGoods);
        rows.FieldByName(QStringLiteral("QUANTITY"))->SetAsFloat(kMarksPerRow);
        rows.FieldByName(QStringLiteral("PRICE"))->SetAsFloat(10 + i % 50);
        rows.FieldByName(QStringLiteral("SERIA"))->SetAsString(QStringLiteral("S%1").arg(i));
        QStringList marks;
        for (int m = 0; m < kMarksPerRow; ++m)
            marks << Mark(i, m);
        rows.FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(marks.join(QStringLiteral("\r\n")));
        rows.Post();
    }
    const QByteArray xml = rows.SaveToBytes(PacketFormat::Xml);
    const QString packet = base.FilePath(QStringLiteral("packet.zip"));
    WriteZip(packet, {{QStringLiteral("header.txt"), QByteArray("ID=1\r\n\xb9=5\r\n")}, {QStringLiteral("naklad.xml"), xml}});
    std::printf("packet %lld bytes, rows table %lld bytes\n", (long long)QFile(packet).size(), (long long)xml.size());

    const char *only = argc > 2 ? argv[1] : nullptr;
    const int repeat = argc > 2 ? std::atoi(argv[2]) : 0;
    CpuTimer t;
    // Reading.
    auto bareRead = [&] {
        const QByteArray table = Unzip(packet, QStringLiteral("naklad.xml"));
        QXmlStreamReader x(table);
        int n = 0;
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("ROW"))
                ++n;
        return n;
    };
    TImportInvoice imp(&dm);
    // The import window's own entry, on an emptied dataset each time.
    imp.FNoDialog = true;
    auto read = [&] {
        CreateImportDataset(imp.Table);
        imp.ImportInvoiceFromPeloriaPackage(packet);
        return imp.Table.RecordCount();
    };
    if (only && std::strcmp(only, "read") == 0) {
        for (int i = 0; i < repeat; ++i)
            read();
        return 0;
    }
    bareRead();
    read();
    double bareTook = 1e9, took = 1e9;
    int bareRows = 0, readRows = 0;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        bareRows = BreakBare(bareRead());
        bareTook = std::min(bareTook, t.seconds());
        t.restart();
        readRows = read();
        took = std::min(took, t.seconds());
    }
    // Every value read, with the names found from our codes and the marks counts.
    std::printf("rows read %d (bare %d), read digest %016llx\n", readRows, bareRows,
                (unsigned long long)DataSetDigest(imp.Table, true));
    if (readRows != bareRows) {
        std::printf("READ INCOMPLETE\n");
        return 1;
    }
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "read 5,000-row packet", took, bareTook, took / bareTook,
                took / bareTook <= 3.0 ? "  within target" : "  ABOVE TARGET");

    // Generation.
    auto bareGenerate = [&] {
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(QStringLiteral("select id, nds from goods where id = :id"));
        q.Prepare();
        qint64 found = 0;
        int decoded = 0;
        for (int i = 0; i < kRows; ++i) {
            q.SetParam(0, Variant(firstGoods + i % kGoods));
            q.Execute();
            found += q.HasRow() ? 1 : 0;
            q.closeCursor();
            for (int m = 0; m < kMarksPerRow; ++m) {
                QString g, s, b, e;
                decoded += MDLPDecodeMarkMed(Mark(i, m), g, s, b, e) ? 1 : 0;
            }
        }
        return std::make_pair(found, decoded);
    };
    imp.FNoDialog = true;
    imp.IDStorage = s1;
    int docRows = 0, docMarks = 0;
    // A generation kept for reading what it filled (an untimed one after the timed runs).
    std::unique_ptr<InInvoiceDocument> last;
    auto generate = [&](bool keep = false) {
        auto doc = std::make_unique<InInvoiceDocument>(&dm);
        doc->NoDialog = true;
        TInvoiceGeneration gen(imp);
        gen.SpButtonImportRegisterClick(doc.get());
        docRows = doc->TaThis.RecordCount();
        docMarks = doc->CDSMarks.RecordCount();
        if (keep)
            last = std::move(doc);
    };
    if (only && std::strcmp(only, "generate") == 0) {
        for (int i = 0; i < repeat; ++i)
            generate();
        return 0;
    }
    bareGenerate();
    double bareGen = 1e9, gen = 1e9;
    std::pair<qint64, int> bareResult;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        bareResult = bareGenerate();
        bareGen = std::min(bareGen, t.seconds());
        t.restart();
        generate();
        gen = std::min(gen, t.seconds());
    }
    std::printf("document rows %d, marks %d (bare lookups %lld, decodes %d)\n", docRows, docMarks, (long long)bareResult.first,
                bareResult.second);
    // Every row completed from our goods (the packet's goods all exist), and what was filled.
    generate(true);
    last->DisableCalcFields();
    int completed = 0;
    MemDataSet &docRowsSet = last->TaThis;
    for (docRowsSet.First(); !docRowsSet.Eof(); docRowsSet.Next())
        completed += docRowsSet.FieldByName(QStringLiteral("CODE_GOODS"))->AsString().isEmpty() ? 0 : 1;
    std::printf("rows completed from the goods %d, rows digest %016llx, marks digest %016llx\n", completed,
                (unsigned long long)DataSetDigest(docRowsSet), (unsigned long long)DataSetDigest(last->CDSMarks));
    if (completed != kRows || docRows != kRows || docMarks != kRows * kMarksPerRow) {
        std::printf("GENERATION INCOMPLETE\n");
        return 1;
    }
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "generate 5,000 rows, 50,000 marks", gen, bareGen,
                gen / bareGen, gen / bareGen <= 4.0 ? "  within target" : "  ABOVE TARGET");
    return 0;
}
