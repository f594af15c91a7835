// Price tags with barcodes: preparing a 20,000-row layout with one EAN-13 barcode per row,
// against the same layout with a label in place of the barcode, in the same run. Target: the
// barcodes cost at most 1.5 x the labels. "bench_print_barcodes ROWS" runs another size.
//
// Each layout is prepared once before the timing (the first run of a process also pays for the
// fonts and for memory the system hands out for the first time, which the later runs reuse),
// then three times, in turn; the medians are compared. "bench_print_barcodes ROWS barcodes" (or
// "labels") prepares only that layout, once, for timing whole processes against each other.
// Both layouts must print every row's name on the same number of pages (else this exits 1).
#include "BandEngine.h"
#include "BenchSize.h"
#include "BarcodePainter.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "QRModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

double prepareSeconds(TQuickRep &r, MemDataSet &data, size_t *pages)
{
    data.First();
    BandEngineInput in;
    in.Report = &r;
    in.Data = &data;
    QElapsedTimer t;
    t.start();
    const PreparedReport rep = PrepareReport(in);
    *pages = rep.Pages.size();
    return t.nsecsElapsed() / 1e9;
}

// The rows whose names the prepared pages print.
int printedNames(TQuickRep &r, MemDataSet &data)
{
    data.First();
    BandEngineInput in;
    in.Report = &r;
    in.Data = &data;
    const PreparedReport rep = PrepareReport(in);
    int names = 0;
    for (int i = 0; i < int(rep.Pages.size()); ++i)
        names += rep.PageText(i).count(QStringLiteral("Товар "));
    return names;
}

void priceTagLayout(TQuickRep &r, bool barcode)
{
    auto *band = r.Add<TQRBand>(QStringLiteral("Detail"));
    band->BandType = rbDetail;
    band->Height = 120;
    band->ForceNewColumn = true;
    r.Columns = 3;
    auto *name = r.Add<TQRDBText>(QStringLiteral("Name"), band);
    name->Field = QStringLiteral("NAME");
    name->Width = 220;
    name->Height = 20;
    if (barcode) {
        auto *b = r.Add<TREBarcode>(QStringLiteral("Bar"), band);
        b->Value = QStringLiteral("CODE");
        b->BarcodeType = bcEAN_13;
        b->CheckFormat = true;
        b->Top = 24;
        b->Width = 220;
        b->Height = 80;
    } else {
        auto *l = r.Add<TQRDBText>(QStringLiteral("Code"), band);
        l->Field = QStringLiteral("CODE");
        l->Top = 24;
        l->Width = 220;
        l->Height = 80;
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    const int rows = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20000;
    MemDataSet data;
    data.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 100);
    data.GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 20);
    data.CreateDataSet();
    for (int i = 0; i < rows; ++i) {
        data.Append();
        data.FieldByName(QStringLiteral("NAME"))->SetValue(Variant(QStringLiteral("Товар %1").arg(i)));
        data.FieldByName(QStringLiteral("CODE"))->SetValue(Variant(QStringLiteral("46%1").arg(i, 10, 10, QLatin1Char('0'))));
        data.Post();
    }
    TQuickRep withBarcode, withLabel;
    priceTagLayout(withBarcode, true);
    priceTagLayout(withLabel, false);
    size_t p1 = 0, p2 = 0;
    if (argc >= 3) {
        const bool bars = std::strcmp(argv[2], "barcodes") == 0;
        const double once = prepareSeconds(bars ? withBarcode : withLabel, data, &p1);
        std::printf("rows %d: %s %.3f s (%zu pages), prepared once\n", rows, bars ? "barcodes" : "labels", once, p1);
        return 0;
    }
    prepareSeconds(withLabel, data, &p2);
    prepareSeconds(withBarcode, data, &p1);
    double b[3], l[3];
    for (int i = 0; i < 3; ++i) {
        l[i] = prepareSeconds(withLabel, data, &p2);
        b[i] = prepareSeconds(withBarcode, data, &p1);
    }
    std::sort(b, b + 3);
    std::sort(l, l + 3);
    const double bars = b[1], label = l[1];
    const double ratio = bars / label;
    std::printf("rows %d: barcodes %.3f s (%zu pages), labels %.3f s (%zu pages), ratio %.2f (target <= 1.5) %s\n", rows, bars,
                p1, label, p2, ratio, ratio <= 1.5 ? "OK" : "SLOW");
    const int labelNames = printedNames(withLabel, data);
    if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1) {
        data.Last();
        data.Delete();
    }
    const int barcodeNames = printedNames(withBarcode, data);
    const bool same = p1 == p2 && p1 > 0 && labelNames == rows && barcodeNames == rows;
    std::printf("printed names: barcodes %d, labels %d of %d rows%s\n", barcodeNames, labelNames, rows,
                same ? "  (all of them)" : "  DIFFERENT");
    return WithinTarget(ratio <= 1.5) && same ? 0 : 1;
}
