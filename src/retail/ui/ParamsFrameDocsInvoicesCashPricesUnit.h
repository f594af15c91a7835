#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Цены": the receipt pricing scripts, the
// limits of discounts and mark-ups, the rounding of prices and sums and the right to edit a
// price by hand. Each limit edit stands for a value and an on/off flag: an empty edit saves 0
// with the flag off, any number saves itself with the flag on.
#include "ParamsFrameBase.h"

class TParamsFrameDocsInvoicesCashPrices : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashPrices(QWidget *Owner);

private:
    void bindLimit(QLineEdit *Edit, const TParamsAccess<int> &Value, const TParamsAccess<bool> &Flag);
};
