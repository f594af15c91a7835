#pragma once
// "Суммарная ведомость реализации по складам": one row per storage, optionally per goods group
// of a chosen category and per price band, with the average price, the sale per day and the
// forecast for 30 days ("Прогноз на 30д:" sums the rows' forecasts).
#include "OutSummaryFamilyUnit.h"

class TOutSummaryGoodsStoragesForm : public TOutSummaryFamilyForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutSummaryGoodsStoragesForm(QWidget *parent = nullptr);

protected:
    QString Subject() const override { return QStringLiteral("суммарной ведомости реализации товаров по складам"); }
    QString NameOrder() const override { return QStringLiteral("name;name_goods_groups;goods_groups_max_price"); }
    void AddColumns() override;
};
