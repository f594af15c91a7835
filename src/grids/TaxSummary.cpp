/*
 * Gathers the money and VAT of rows in square matrices, one row and one column per rate bucket,
 * and reads totals back from them. The position of a rate in FNDSValues is its index in all the
 * matrices, so the list and the matrices have to grow and be copied together. A caller fills the
 * Curr fields and calls Add, which completes missing amounts, books them and clears the fields for
 * the next row. The plain totals are read through sum, the derived ones subtract or divide those,
 * and FillSummaryDataSet lays them out as records.
 */
#include "TaxSummary.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "MemDataSet.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"

#include <QVariant>

TSummary::TSummary(QObject *AOwner, const QString &pCaption) : QObject(AOwner), FCaption(pCaption)
{
    // The window title is read once here, so a later change of the title does not reach the
    // caption.
    if (FCaption.isEmpty() && AOwner && AOwner->isWidgetType())
        FCaption = AOwner->property("windowTitle").toString();
    // An entry that is not a whole number becomes rate 0.
    for (const QString &v : DMGetEnumArr(QStringLiteral("nds")))
        FNDSValues.push_back(StrToIntDef(v.trimmed(), 0));
    // This bucket has to exist before the first Add, because bucketOrOther falls back on it for an
    // unlisted rate.
    FNDSValues.push_back(OtherRate);
    for (TCurrArr2D *m : matrices())
        m->assign(FNDSValues.size(), std::vector<Currency>(FNDSValues.size()));
    Clear();
}

// The constructor, AddIndex and Clear reach the matrices through this list, so a new matrix has to
// be entered here to be sized and zeroed. AssignTo names the matrices itself and needs the
// addition too.
std::vector<TSummary::TCurrArr2D *> TSummary::matrices()
{
    return {&FSummaryOutArr,    &FSummaryOut1Arr,    &FSummarySupArr,    &FSummaryInArr,
            &FSummaryNDSOutArr, &FSummaryNDSOut1Arr, &FSummaryNDSSupArr, &FSummaryNDSInArr};
}

int TSummary::GetIndex(int NDSValue) const
{
    for (size_t i = 0; i < FNDSValues.size(); ++i)
        if (FNDSValues[i] == NDSValue)
            return int(i);
    return -1;
}

// Returns the existing bucket of a known rate, otherwise appends one. Sums booked so far keep
// their cells, so rows already counted under OtherRate stay there even if their rate gets its own
// bucket now. After an append OtherRate is no longer the last bucket and has to be found with
// GetIndex.
int TSummary::AddIndex(int NDSValue)
{
    const int i = GetIndex(NDSValue);
    if (i >= 0)
        return i;
    FNDSValues.push_back(NDSValue);
    const size_t n = FNDSValues.size();
    for (TCurrArr2D *m : matrices()) {
        // The added row starts empty, so the inner loop brings it to full width as well as
        // widening the old rows.
        m->resize(n);
        for (auto &row : *m)
            row.resize(n);
    }
    return int(n - 1);
}

int TSummary::GetValue(int index) const
{
    if (index < 0 || index >= int(FNDSValues.size()))
        throw Exception(QStringLiteral("Неверный индекс \"") + QString::number(index)
                        + QStringLiteral("\" для массива значений ставок НДС (Функция TSummary.GetValue)"));
    return FNDSValues[size_t(index)];
}

// Zeroes the cells but keeps the buckets, including those appended by AddIndex.
void TSummary::Clear()
{
    for (TCurrArr2D *m : matrices())
        for (auto &row : *m)
            std::fill(row.begin(), row.end(), Currency());
    ClearTMP();
    FQuantity = TRational{0, 1};
    FRecordCount = 0;
}

void TSummary::ClearTMP()
{
    CurrQuantity = TRational{0, 1};
    CurrPriceOut = CurrPriceOut1 = CurrPriceSup = CurrPriceIn = Currency();
    CurrSummaryOut = CurrSummaryOut1 = CurrSummarySup = CurrSummaryIn = Currency();
    CurrSummaryNDSOut = CurrSummaryNDSOut1 = CurrSummaryNDSSup = CurrSummaryNDSIn = Currency();
    CurrNDSOut = CurrNDSSup = CurrNDSIn = 0;
}

// Gives a valid index for any rate: with buckets 0, 10, 20 and OtherRate, rate 20 gives 2 and rate
// 7 gives 3.
int TSummary::bucketOrOther(int rate) const
{
    const int i = GetIndex(rate);
    return i >= 0 ? i : GetIndex(OtherRate);
}

// Zero in an amount or VAT field means "not given" and is computed; a non-zero value from the
// caller is booked as it stands. The amounts have to be completed before the VAT, which is taken
// from them.
void TSummary::Add()
{
    const size_t i = size_t(bucketOrOther(CurrNDSOut));
    const size_t j = size_t(bucketOrOther(CurrNDSSup));
    const size_t k = size_t(bucketOrOther(CurrNDSIn));
    FQuantity = FQuantity + CurrQuantity;
    ++FRecordCount;
    TRational q = CurrQuantity;
    const double qd = RationalToFloat(q);
    // Rounds to four decimals: quantity 1/3 at price 10 gives 3.3333.
    auto amount = [&](Currency &sum, Currency price) {
        if (sum == Currency())
            sum = Currency::fromDouble(zvRoundTo(qd * price.toDouble(), -4, rpDefault));
    };
    amount(CurrSummaryOut, CurrPriceOut);
    amount(CurrSummaryOut1, CurrPriceOut1);
    amount(CurrSummarySup, CurrPriceSup);
    amount(CurrSummaryIn, CurrPriceIn);
    // OtherRate is only a bucket mark, so it is computed as rate 0. An unlisted rate such as 7
    // keeps its own value for the VAT, although its sums go to the OtherRate bucket.
    auto known = [](int rate) { return rate == OtherRate ? 0 : rate; };
    auto vat = [&](Currency &part, Currency sum, Currency price, int rate, int group) {
        if (part != Currency())
            return;
        // The price branch is reached only when the amount is still zero after the step above, for
        // example with a zero price or quantity.
        part = sum != Currency() ? GetGetSummary(stNDS, sum, known(rate), group)
                                 : GetSummaryP(stNDS, price, qd, known(rate), group);
    };
    vat(CurrSummaryNDSOut, CurrSummaryOut, CurrPriceOut, CurrNDSOut, -1);
    vat(CurrSummaryNDSOut1, CurrSummaryOut1, CurrPriceOut1, CurrNDSOut, -1);
    // Supplier and incoming VAT also pass the row's sale rate as the group argument; the two sale
    // lines pass -1.
    vat(CurrSummaryNDSSup, CurrSummarySup, CurrPriceSup, CurrNDSSup, known(CurrNDSOut));
    vat(CurrSummaryNDSIn, CurrSummaryIn, CurrPriceIn, CurrNDSIn, known(CurrNDSOut));
    // The matrix row is the sale rate throughout. The column is the supplier rate for the sale and
    // supplier sums, but the incoming rate for the two incoming sums.
    FSummaryOutArr[i][j] += CurrSummaryOut;
    FSummaryOut1Arr[i][j] += CurrSummaryOut1;
    FSummaryNDSOutArr[i][j] += CurrSummaryNDSOut;
    FSummaryNDSOut1Arr[i][j] += CurrSummaryNDSOut1;
    FSummarySupArr[i][j] += CurrSummarySup;
    FSummaryNDSSupArr[i][j] += CurrSummaryNDSSup;
    FSummaryInArr[i][k] += CurrSummaryIn;
    FSummaryNDSInArr[i][k] += CurrSummaryNDSIn;
    // Without this the next row would take the amounts left here as given by the caller.
    ClearTMP();
}

// Adds up the cells that match both filters: (20, 10) reads one cell, (20, -1) a matrix row, (-1,
// 10) a column and (-1, -1) everything. A rate without a bucket gives zero, not the OtherRate
// sums.
Currency TSummary::sum(const TCurrArr2D &m, int NDS, int NDSGR) const
{
    int r = -1, c = -1;
    if (NDS != -1) {
        r = GetIndex(NDS);
        // Returning here matters, since a negative index means "no filter" in the loops below.
        if (r < 0)
            return Currency();
    }
    // With a positive GoodsGroupNDS the second filter is ignored, and the result covers all
    // columns.
    if (NDSGR != -1 && taxSettings()->GoodsGroupNDS <= 0) {
        c = GetIndex(NDSGR);
        if (c < 0)
            return Currency();
    }
    Currency total;
    for (size_t a = 0; a < m.size(); ++a) {
        if (r >= 0 && int(a) != r)
            continue;
        for (size_t b = 0; b < m[a].size(); ++b)
            if (c < 0 || int(b) == c)
                total += m[a][b];
    }
    return total;
}

// The booked amounts count the VAT in, so the net totals are found by subtraction.
Currency TSummary::GetSummaryOutWoNDS(int NDS, int NDSGR) const { return GetSummaryOut(NDS, NDSGR) - GetSummaryNDSOUT(NDS, NDSGR); }
Currency TSummary::GetSummaryOut1WoNDS(int NDS, int NDSGR) const
{
    return GetSummaryOut1(NDS, NDSGR) - GetSummaryNDSOUT1(NDS, NDSGR);
}
Currency TSummary::GetSummarySupWoNDS(int NDS, int NDSGR) const { return GetSummarySup(NDS, NDSGR) - GetSummaryNDSSup(NDS, NDSGR); }
Currency TSummary::GetSummaryInWoNDS(int NDS, int NDSGR) const { return GetSummaryIn(NDS, NDSGR) - GetSummaryNDSIn(NDS, NDSGR); }
Currency TSummary::GetSummaryMargin(int NDS, int NDSGR) const { return GetSummaryOut(NDS, NDSGR) - GetSummarySup(NDS, NDSGR); }
Currency TSummary::GetSummarySurcharge(int NDS, int NDSGR) const { return GetSummaryOut(NDS, NDSGR) - GetSummaryOut1(NDS, NDSGR); }

// The surcharge of Out over Out1 in percent: 120 against 100 gives 20. A zero base returns 100
// instead of dividing, also when nothing has been added.
Currency TSummary::GetSummarySurchargePercent(int NDS, int NDSGR) const
{
    const Currency out1 = GetSummaryOut1(NDS, NDSGR);
    if (out1 == Currency())
        return Currency::fromInt(100);
    return Currency::fromDouble((GetSummaryOut(NDS, NDSGR).toDouble() / out1.toDouble() - 1) * 100);
}

// The same calculation on the supplier total: 150 against 120 gives 25.
Currency TSummary::GetSummaryPercent(int NDS, int NDSGR) const
{
    const Currency sup = GetSummarySup(NDS, NDSGR);
    if (sup == Currency())
        return Currency::fromInt(100);
    return Currency::fromDouble((GetSummaryOut(NDS, NDSGR).toDouble() / sup.toDouble() - 1) * 100);
}

// Replaces what Dest had gathered, buckets included. Its caption and its current-row fields stay
// as they were.
void TSummary::AssignTo(TSummary &Dest) const
{
    Dest.FNDSValues = FNDSValues;
    Dest.FSummaryOutArr = FSummaryOutArr;
    Dest.FSummaryOut1Arr = FSummaryOut1Arr;
    Dest.FSummarySupArr = FSummarySupArr;
    Dest.FSummaryInArr = FSummaryInArr;
    Dest.FSummaryNDSOutArr = FSummaryNDSOutArr;
    Dest.FSummaryNDSOut1Arr = FSummaryNDSOut1Arr;
    Dest.FSummaryNDSSupArr = FSummaryNDSSupArr;
    Dest.FSummaryNDSInArr = FSummaryNDSInArr;
    Dest.FQuantity = FQuantity;
    Dest.FRecordCount = FRecordCount;
}

// The order is binding: FillSummaryDataSet pairs these names by position with the values of its
// totals lambda, so both have to change together.
const QStringList &TSummary::SummaryFieldNames()
{
    static const QStringList names{
        QStringLiteral("SummaryOut"),      QStringLiteral("SummaryOut1"),      QStringLiteral("SummaryOutDiff"),
        QStringLiteral("SummaryNDSOut"),   QStringLiteral("SummaryNDSOut1"),   QStringLiteral("SummaryOutWoNDS"),
        QStringLiteral("SummaryOut1WoNDS"), QStringLiteral("SummarySup"),      QStringLiteral("SummaryNDSSup"),
        QStringLiteral("SummarySupWoNDS"), QStringLiteral("SummaryMargin"),    QStringLiteral("SummaryNDSMargin"),
        QStringLiteral("SummaryIn"),       QStringLiteral("SummaryNDSIn"),     QStringLiteral("SummaryInWoNDS")};
    return names;
}

// Rebuilds the structure of CDS on each call, because the fields depend on the buckets: 1 + 15 +
// 15 per bucket, so 61 for three buckets. A suffixed name looks like "SummaryOut_20".
void TSummary::FillSummaryDataSet(MemDataSet &CDS) const
{
    ControlsDisabler disabled(&CDS);
    CDS.Close();
    CDS.GetFieldDefs().Clear();
    CDS.GetFieldDefs().Add("name", ftString, 150);
    for (const QString &f : SummaryFieldNames())
        CDS.GetFieldDefs().Add(f, ftCurrency);
    for (int v : FNDSValues)
        for (const QString &f : SummaryFieldNames())
            CDS.GetFieldDefs().Add(f + QLatin1Char('_') + QString::number(v), ftCurrency);
    CDS.CreateDataSet();
    CDS.SetLogChanges(false);

    // the fifteen totals of (NDS, NDSGR), by field name
    auto totals = [this](int nds, int gr) {
        const Currency out = GetSummaryOut(nds, gr), out1 = GetSummaryOut1(nds, gr);
        const Currency ndsOut = GetSummaryNDSOUT(nds, gr), ndsSup = GetSummaryNDSSup(nds, gr);
        return std::vector<Currency>{out,
                                     out1,
                                     out - out1,
                                     ndsOut,
                                     GetSummaryNDSOUT1(nds, gr),
                                     GetSummaryOutWoNDS(nds, gr),
                                     GetSummaryOut1WoNDS(nds, gr),
                                     GetSummarySup(nds, gr),
                                     ndsSup,
                                     GetSummarySupWoNDS(nds, gr),
                                     GetSummaryMargin(nds, gr),
                                     ndsOut - ndsSup,
                                     GetSummaryIn(nds, gr),
                                     GetSummaryNDSIn(nds, gr),
                                     GetSummaryInWoNDS(nds, gr)};
    };
    // per-bucket lines carry these suffixed fields only (the others stay empty)
    static const QStringList suffixed{QStringLiteral("SummaryOut"),    QStringLiteral("SummaryOut1"),
                                      QStringLiteral("SummaryOutDiff"), QStringLiteral("SummaryNDSOut"),
                                      QStringLiteral("SummaryNDSOut1"), QStringLiteral("SummarySup"),
                                      QStringLiteral("SummaryNDSSup"),  QStringLiteral("SummaryMargin"),
                                      QStringLiteral("SummaryIn"),      QStringLiteral("SummaryNDSIn"),
                                      QStringLiteral("SummaryInWoNDS")};
    const QStringList &names = SummaryFieldNames();
    // Counts the non-zero values written, which decides below whether the OtherRate record is
    // kept.
    auto put = [&](const QString &field, Currency value, int &count) {
        CDS.FieldByName(field)->SetAsCurrency(value);
        if (value != Currency())
            ++count;
    };
    for (int v : FNDSValues) {
        int count = 0;
        CDS.Append();
        CDS.FieldByName("name")->SetAsString(v == OtherRate ? QStringLiteral("НДС : ДРУГИЕ")
                                                            : QStringLiteral("НДС : ") + QString::number(v) + QLatin1Char('%'));
        const auto t = totals(v, -1);
        for (int f = 0; f < names.size(); ++f)
            put(names[f], t[size_t(f)], count);
        for (int w : FNDSValues) {
            const auto tw = totals(v, w);
            for (int f = 0; f < names.size(); ++f)
                if (suffixed.contains(names[f]))
                    put(names[f] + QLatin1Char('_') + QString::number(w), tw[size_t(f)], count);
        }
        // The record has to be filled before it is known to be empty, hence Cancel after Append.
        // Other rates are posted even when all zero, and the OtherRate columns exist in either
        // case.
        if (v == OtherRate && count == 0)
            CDS.Cancel();
        else
            CDS.Post();
    }
    int count = 0;
    CDS.Append();
    CDS.FieldByName("name")->SetAsString(QStringLiteral("ИТОГО:"));
    const auto t = totals(-1, -1);
    for (int f = 0; f < names.size(); ++f)
        put(names[f], t[size_t(f)], count);
    // Unlike the bucket records, the closing record fills all the suffixed fields, the net ones
    // included.
    for (int w : FNDSValues) {
        const auto tw = totals(-1, w);
        for (int f = 0; f < names.size(); ++f)
            put(names[f] + QLatin1Char('_') + QString::number(w), tw[size_t(f)], count);
    }
    CDS.Post();
    CDS.First();
}
