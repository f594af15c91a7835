// The invoice grids' colour rules: evaluating every cell of 5,000 rows × 40 columns of each
// profile against a bare walk that reads the same fields of the same cells.
// Then an offscreen repaint of a 60-row viewport of the grid with the rules against the same
// grid without them. Targets: rule evaluation at most 3 times the bare walk, the repaint at most
// 1.5 times the plain grid.
#include "SidesCheck.h"
#include "DateTime.h"
#include "BenchSize.h"
#include "Field.h"
#include "InvoiceGridRules.h"
#include "MemDataSet.h"
#include "AppIniFile.h"

#include "DataSource.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

namespace {

// Not every name has a field in the dataset that fill makes: NAME and SERIA, for example, have
// none. Keep the bound equal to the number of names, as a shorter list would leave null pointers
// at its end for the loops below.
const char *const kColumns[40] = {
    "RecNom", "CODE_GOODS", "NAME", "SERIA", "SHELF_LIFE", "QUANTITY_STRING", "PRICE", "NDS", "SUMMARY", "PRICE_OUT",
    "NDS_OUT", "PERCENT", "PRICE_FIRST", "PRICE_REGISTRY", "PRICE_RP", "PERCENT_IN", "PERCENT_FIRST", "ID_GOODS",
    "ID_CARDS", "BARCODE", "GTIN", "NAME_PRODUCERS", "NAME_COUNTRIES", "CERTIFICATE", "ANALIZE", "REG_NUMBER",
    "MARKS_COUNT", "ISMARKING", "BALANCE_STRING", "MAXPRICE_OUT", "PRICE_SUP", "NDS_SUP", "SUMMARY_NDS", "PLACE_CAP",
    "QUANTITY_PLACES", "ARTICLE_CARD", "GOST", "GRADE", "PASSPORT", "CUSTOMS_DECLARATION"};

// Expects an empty dataset: it creates the fields first, then the dataset, then the rows. The
// values repeat with different periods (11, 7, 13, 3 and so on), so that the conditions meet in
// many combinations. Fields without a setter below are never given a value.
void fill(MemDataSet &ds, int rows)
{
    const struct
    {
        const char *name;
        DataType type;
    } fields[] = {{"ACTION_LAB", ftString}, {"Color", ftLargeint}, {"FontColor", ftLargeint}, {"GOODS_MAX_PRICE", ftFloat},
                  {"GOODS_MIN_PRICE", ftFloat}, {"PRICE", ftFloat}, {"PRICE_OUT", ftFloat}, {"NDS", ftInteger},
                  {"NDS_OUT", ftInteger}, {"NDS_SUP", ftInteger}, {"IDPRIMARY", ftLargeint}, {"TYPE_BS", ftInteger},
                  {"GOODS_DNMR", ftInteger}, {"ANALIZE", ftString}, {"CERTIFICATE", ftString}, {"REG_NUMBER", ftString},
                  {"ISRECEPTED", ftInteger}, {"ISLIVENEED", ftInteger}, {"PRICE_RP", ftFloat}, {"PRICE_REGISTRY", ftFloat},
                  {"QUANTITY", ftLargeint}, {"QUANTITY_DNMR", ftInteger}, {"ID_GOODS", ftLargeint}, {"BALANCE", ftLargeint},
                  {"ISFLOATBARCODE", ftInteger}, {"MAXPRICE_OUT", ftFloat}, {"MAXPRICE_OUT_REG", ftFloat},
                  {"MAXPERCENT_OPT", ftFloat}, {"PERCENT_IN", ftFloat}, {"PRICE_FIRST", ftFloat}, {"SHELF_LIFE", ftDateTime},
                  {"PRICE_IN", ftFloat}, {"ID_IN_INVOICES_ROWS", ftLargeint}, {"BarCode", ftString}, {"ISMARKING", ftInteger},
                  {"MARKS_COUNT", ftInteger}};
    for (const auto &f : fields)
        ds.CreateField(QLatin1String(f.name), f.type, f.type == ftString ? 40 : 0);
    ds.CreateDataSet();
    for (int i = 0; i < rows; ++i) {
        ds.Append();
        auto F = [&ds](const char *n) { return ds.FieldByName(QLatin1String(n)); };
        F("IDPRIMARY")->SetAsLargeInt(i + 1);
        F("ID_GOODS")->SetAsLargeInt(1 + i % 50);
        F("QUANTITY")->SetAsLargeInt(i % 11);
        F("QUANTITY_DNMR")->SetAsInteger(1);
        // PRICE runs from 100 to 106 and PRICE_OUT from 95 to 107, so either can be the higher:
        // row 0 has 100 against 95, row 12 has 105 against 107.
        F("PRICE")->SetAsFloat(100 + i % 7);
        F("PRICE_OUT")->SetAsFloat(95 + i % 13);
        // Every third row gets 20 and so differs from the constant NDS_OUT of 10.
        F("NDS")->SetAsInteger(i % 3 ? 10 : 20);
        F("NDS_OUT")->SetAsInteger(10);
        F("ISLIVENEED")->SetAsInteger(i % 4 == 0);
        F("BarCode")->SetAsString(i % 5 ? QStringLiteral("4600000000011") : QString());
        F("ANALIZE")->SetAsString(i % 6 ? QStringLiteral("A") : QString());
        // Dates run from 1 March to 29 May 2024. Against the document date of 10 March set in
        // main, the first nine rows of each 90 lie before it and the tenth falls on it.
        F("SHELF_LIFE")->SetAsDateTime(dt::EncodeDate(2024, 3, 1) + i % 90);
        F("MAXPRICE_OUT")->SetAsFloat(i % 9 ? 0 : 99);
        ds.Post();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, which is when Qt picks its platform. A
    // platform already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    MemDataSet ds;
    fill(ds, 5000);
    // These match IDPRIMARY, which fill numbers from 1; the 60-row dataset of the repaint holds
    // only 5 and 50. The context keeps a pointer to the set, so the set has to outlive it.
    QSet<qint64> selected = {5, 50, 500};
    TInvoiceCellContext ctx;
    ctx.Selected = &selected;
    ctx.DateDoc = dt::EncodeDate(2024, 3, 10);
    // ID_GOODS runs from 1 to 50, so this holds for the seven goods 7, 14 and so on up to 49.
    ctx.MarkedGoods = [](qint64 goods) { return goods % 7 == 0; };
    QStringList columns;
    for (const char *c : kColumns)
        columns << QLatin1String(c);
    // Bound to the dataset and not to a row: CellRules gets no row number, so moving the dataset's
    // cursor is what changes the row it judges.
    TInvoiceRowView view(ds);
    // The bare walk reads each field the rules read, by its own type.
    std::vector<std::pair<Field *, bool>> read;
    // The pointers and the text flags are gathered once, which keeps name lookups out of the bare
    // walk. The dataset's fields must not be recreated while the list is in use.
    for (Field *f : ds.FieldList())
        read.emplace_back(f, f->DataType() == ftString);
    int worst = 0;
    for (const auto profile : {TInvoiceProfile::Incoming, TInvoiceProfile::Outgoing}) {
        double bareMs = 1e9, rulesMs = 1e9;
        qint64 sink = 0, bareCells = 0, ruleCells = 0;
        // Both sides run in every round, so a slow spell of the machine is likely to touch both,
        // and the fastest round of each is kept.
        for (int round = 0, rounds = BenchRounds(3); round < rounds; ++round) {
            QElapsedTimer t;
            t.start();
            for (ds.First(); !ds.Eof(); ds.Next())
                for (const QString &c : columns) {
                    ++bareCells;
                    double s = c.size();
                    // A null adds 0, a text its length and any other field its value as a number.
                    // The sum goes into sink, whose last digit is printed, so the compiler cannot
                    // drop the reads as unused.
                    for (const auto &[f, text] : read)
                        s += f->IsNull() ? 0 : text ? f->AsString().size() : f->AsFloat();
                    sink += qint64(s);
                }
            bareMs = std::min(bareMs, double(t.nsecsElapsed()) / 1e6);
            t.restart();
            for (ds.First(); !ds.Eof(); ds.Next())
                for (const QString &c : columns) {
                    ++ruleCells;
                    // Only the number of steps found is used; applying them to font and background
                    // is left to the repaint below.
                    sink += qint64(CellRules(profile, view, c, ctx).size());
                }
            rulesMs = std::min(rulesMs, double(t.nsecsElapsed()) / 1e6);
        }
        const double ratio = rulesMs / bareMs;
        std::printf("%s: 5000 rows x 40 columns: bare walk %.1f ms, rules %.1f ms, ratio %.2f (target <= 3.00) %s [%lld]\n",
                    profile == TInvoiceProfile::Incoming ? "incoming" : "outgoing", bareMs, rulesMs, ratio,
                    ratio <= 3.0 ? "ok" : "OVER", (long long)(sink % 10));
        // Works as a flag: once one profile is over the target it stays 1, even if the next
        // profile is within it.
        worst = std::max(worst, ratio <= 3.0 ? 0 : 1);
        // Both sides walked every cell of the grid.
        SameSides("cells walked", ruleCells, bareCells);
    }
    // The repaint: the same grid over the first 60 rows, painted with and without the rules.
    MemDataSet small;
    fill(small, 60);
    // Builds a new grid for each call, so the plain measurement never carries rules over from the
    // other. Gives the milliseconds of one repaint.
    auto paintMs = [&](bool rules) {
        TzvDBGrid grid;
        DataSource source(&grid, &small);
        for (const char *c : kColumns)
            grid.Columns().Add()->SetFieldName(QLatin1String(c));
        grid.SetDataSource(&source);
        grid.resize(2400, 60 * 22 + 40);
        if (rules) {
            // The looks are registered on the grid under the rules' names before the first
            // painting, as the handler below passes the grid's properties to ApplyCellSteps
            // together with the steps found.
            for (const TInvoiceColourRule &r : InvoiceColourRules(TInvoiceProfile::Incoming, *GetAppIniFile()))
                grid.SetShowColumnProperty(r.Name, r.Fields, r.Font, r.Background, r.Bold);
            auto rowView = std::make_shared<TInvoiceRowView>(small);
            // The handler holds the row view by shared pointer, which keeps it alive after this
            // block ends. The grid and the context are held by reference and both outlive the
            // painting.
            grid.OnGetCellParams = [&grid, &ctx, rowView](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
                // The field can be null, and its name is read below.
                if (f)
                    ApplyCellSteps(CellRules(TInvoiceProfile::Incoming, *rowView, f->FieldName(), ctx),
                                   *grid.ShowColumnProperties(), f, font, bg);
            };
        }
        // One repaint outside the timing, so that first-time work such as layout does not count.
        grid.grab();
        double best = 1e9;
        for (int round = 0, rounds = BenchRounds(5); round < rounds; ++round) {
            QElapsedTimer t;
            t.start();
            // Ten repaints are timed together and divided by ten, which evens out the jitter of a
            // single short one.
            for (int i = 0; i < 10; ++i)
                grid.grab();
            best = std::min(best, double(t.nsecsElapsed()) / 1e6 / 10);
        }
        return best;
    };
    const double plain = paintMs(false), coloured = paintMs(true);
    const double ratio = coloured / plain;
    std::printf("repaint of 60 rows x 40 columns: plain %.1f ms, with the rules %.1f ms, ratio %.2f (target <= 1.50) %s\n",
                plain, coloured, ratio, ratio <= 1.5 ? "ok" : "OVER");
    // A profile over 3.00 or a repaint over 1.50 is passed on as a missed target. If WithinTarget
    // accepts the result, the exit code comes from SidesExit.
    return WithinTarget(!worst && ratio <= 1.5) ? SidesExit() : 1;
}
