// Price tags with barcodes: preparing a 20,000-row layout with one EAN-13 barcode per row,
// against the same layout with a label in place of the barcode, in the same run. Target: the
// barcodes cost at most 1.5 x the labels. "bench_print_barcodes ROWS" runs another size.
#include "BandEngine.h"
#include "BarcodePainter.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "QRModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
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
    prepareSeconds(withLabel, data, &p2); // warm the font caches
    const double label = prepareSeconds(withLabel, data, &p2);
    const double bars = prepareSeconds(withBarcode, data, &p1);
    const double ratio = bars / label;
    std::printf("rows %d: barcodes %.3f s (%zu pages), labels %.3f s (%zu pages), ratio %.2f (target <= 1.5) %s\n", rows, bars,
                p1, label, p2, ratio, ratio <= 1.5 ? "OK" : "SLOW");
    return ratio <= 1.5 ? 0 : 1;
}
