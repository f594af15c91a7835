#include "BalancesGoodsView.h"

#include "DataSet.h"
#include "Formatting.h"
#include "Rounding.h"

#include <cmath>

QString BalancesGoodsCellRule(bool Selected, double Balance)
{
    if (Selected)
        return QStringLiteral("SELECTED");
    if (Balance < 0)
        return QStringLiteral("BALANCE_NEGATIVE");
    if (zvRoundTo(Balance, -6) == 0)
        return QStringLiteral("BALANCE_NULL");
    return QString();
}

TBalancesGoodsTotals BalancesGoodsTotals(DataSet *ds)
{
    TBalancesGoodsTotals t;
    if (!ds || !ds->Active())
        return t;
    Field *q = ds->FieldByName(QStringLiteral("BALANCE_DBL"));
    Field *out = ds->FindField(QStringLiteral("PRICE_OUT"));
    Field *sup = ds->FindField(QStringLiteral("PRICE_SUP"));
    Field *in = ds->FindField(QStringLiteral("PRICE"));
    auto value = [](Field *price, double quantity) {
        if (!price || price->IsNull())
            return Currency();
        return Currency::fromRaw(qRound64(zvRoundTo(price->AsFloat() * quantity, -2) * 10000.0));
    };
    ds->DisableControls();
    const auto mark = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const double quantity = q->IsNull() ? 0.0 : q->AsFloat();
        t.Quantity += quantity;
        t.Out += value(out, quantity);
        t.Sup += value(sup, quantity);
        t.In += value(in, quantity);
        ++t.Rows;
    }
    if (ds->BookmarkValid(mark))
        ds->GotoBookmark(mark);
    else
        ds->First();
    ds->EnableControls();
    return t;
}

TBalancesGoodsLabels BalancesGoodsLabels(const TBalancesGoodsTotals &t, const FormatSettings &fs)
{
    TBalancesGoodsLabels l;
    const QString money = QStringLiteral(",#0.00");
    l.Out = FormatFloat(money, t.Out.raw() / 10000.0, fs);
    l.Sup = FormatFloat(money, t.Sup.raw() / 10000.0, fs);
    l.In = FormatFloat(money, t.In.raw() / 10000.0, fs);
    const double percent = t.Sup.raw() != 0 ? (double(t.Out.raw()) / double(t.Sup.raw()) - 1.0) * 100.0 : 0.0;
    l.Percents = QStringLiteral("(") + FormatFloat(QStringLiteral("0.##"), percent, fs) + QStringLiteral("%) ")
                 + FormatFloat(money, (t.Out.raw() - t.Sup.raw()) / 10000.0, fs);
    return l;
}

QString BalancesGoodsSearchBuffer(const QString &Buffer, QChar Key)
{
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
