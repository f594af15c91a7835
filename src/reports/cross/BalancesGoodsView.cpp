/*
 * Works out what the balances window shows for its rows: the colour rule of a cell, the totals
 * with their label texts, and the search buffer. The recount walks the dataset and feeds each row
 * to a summary; the totals are then read from that summary and turned into texts. Values stay in
 * raw units of 1/10000 until the labels divide them.
 */
#include "BalancesGoodsView.h"

#include "DataSet.h"
#include "Formatting.h"
#include "Rational.h"
#include "Rounding.h"
#include "TaxSummary.h"

#include <cmath>

QString BalancesGoodsCellRule(bool Selected, double Balance)
{
    if (Selected)
        return QStringLiteral("SELECTED");
    if (Balance < 0)
        return QStringLiteral("BALANCE_NEGATIVE");
    // The sign is tested first, so -0.0000001 is already negative; what reaches the rounding is
    // zero or above, such as 0.0000004.
    if (zvRoundTo(Balance, -6) == 0)
        return QStringLiteral("BALANCE_NULL");
    return QString();
}

void BalancesGoodsRecount(DataSet *ds, TSummary &s)
{
    s.Clear();
    if (!ds || !ds->Active())
        return;
    // The quantity column must exist, as it is used unchecked; a missing price column counts as 0.
    Field *q = ds->FieldByName(QStringLiteral("BALANCE_DBL"));
    auto field = [ds](const char *name) { return ds->FindField(QString::fromLatin1(name)); };
    Field *out = field("PRICE_OUT"), *sup = field("PRICE_SUP"), *in = field("PRICE");
    Field *ndsOut = field("NDS_OUT"), *ndsSup = field("NDS_CARDS"), *ndsIn = field("NDS");
    auto money = [](Field *f) { return !f || f->IsNull() ? Currency() : Currency::fromRaw(qRound64(f->AsFloat() * 10000.0)); };
    auto rate = [](Field *f) { return !f || f->IsNull() ? TSummary::OtherRate : f->AsInteger(); };
    ds->DisableControls();
    // The walk leaves the cursor at the end, so the place is marked here; a bookmark that is no
    // longer valid falls back to the first row.
    const auto mark = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        s.ClearTMP();
        s.CurrQuantity = RationalFromFloat(q->IsNull() ? 0.0 : q->AsFloat());
        s.CurrNDSOut = rate(ndsOut);
        s.CurrNDSSup = rate(ndsSup);
        s.CurrNDSIn = rate(ndsIn);
        s.CurrPriceOut = money(out);
        s.CurrPriceSup = money(sup);
        s.CurrPriceIn = money(in);
        s.Add();
    }
    if (ds->BookmarkValid(mark))
        ds->GotoBookmark(mark);
    else
        ds->First();
    ds->EnableControls();
}

TBalancesGoodsTotals BalancesGoodsTotals(const TSummary &s)
{
    TBalancesGoodsTotals t;
    t.Out = s.GetSummaryOut();
    t.Sup = s.GetSummarySup();
    t.In = s.GetSummaryIn();
    t.Percent = s.GetSummaryPercent();
    TRational quantity = s.GetQuantity();
    t.Quantity = RationalToFloat(quantity);
    t.Rows = int(s.GetRecordCount());
    return t;
}

TBalancesGoodsTotals BalancesGoodsTotals(DataSet *ds)
{
    TSummary s;
    BalancesGoodsRecount(ds, s);
    return BalancesGoodsTotals(s);
}

TBalancesGoodsLabels BalancesGoodsLabels(const TBalancesGoodsTotals &t, const FormatSettings &fs)
{
    TBalancesGoodsLabels l;
    const QString money = QStringLiteral(",#0.00");
    l.Out = FormatFloat(money, t.Out.raw() / 10000.0, fs);
    l.Sup = FormatFloat(money, t.Sup.raw() / 10000.0, fs);
    l.In = FormatFloat(money, t.In.raw() / 10000.0, fs);
    // With sales of 150.00, purchases of 120.00 and a percent of 25 this gives "(25%) 30.00".
    l.Percents = QStringLiteral("(") + FormatFloat(QStringLiteral("0.##"), t.Percent.raw() / 10000.0, fs) + QStringLiteral("%) ")
                 + FormatFloat(money, (t.Out.raw() - t.Sup.raw()) / 10000.0, fs);
    return l;
}

QString BalancesGoodsSearchBuffer(const QString &Buffer, QChar Key)
{
    // Backspace is not printable, so it empties the whole buffer instead of removing one
    // character.
    if (Key.isNull() || !Key.isPrint())
        return QString();
    return Buffer + Key;
}

bool BalancesGoodsSearchColumn(const QString &FieldName)
{
    const QString f = FieldName.toUpper();
    return f == QLatin1String("NAME") || f == QLatin1String("CODE_GOODS") || f == QLatin1String("NAME_STORAGE")
           || f == QLatin1String("ARTICLE_GOODS");
}
