#pragma once
// "Суммарная ведомость реализации по поставщикам": one row per supplier of the sold lots (the
// organisation of the lot's first receipt), optionally also per its consignor and storage.
#include "OutSummaryFamilyUnit.h"

class TOutSummaryGoodsInOrgsForm : public TOutSummaryFamilyForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutSummaryGoodsInOrgsForm(QWidget *parent = nullptr);

protected:
    QString Subject() const override { return QStringLiteral("суммарной ведомости реализации товаров по поставщикам"); }
    void AddColumns() override;
};
