#pragma once
// "Суммарная ведомость реализации по покупателям": one row per buyer, optionally also per
// consignee and storage.
#include "OutSummaryFamilyUnit.h"

class TOutSummaryGoodsOrgsForm : public TOutSummaryFamilyForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutSummaryGoodsOrgsForm(QWidget *parent = nullptr);

protected:
    QString Subject() const override { return QStringLiteral("суммарной ведомости реализации товаров по покупателям"); }
    void AddColumns() override;
};
