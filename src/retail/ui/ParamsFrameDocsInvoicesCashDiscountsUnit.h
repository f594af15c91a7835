#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Скидки": the two daily periods of timed
// discounts with their percents and weekdays, the weekdays of the fixed discounts and how
// discounts combine with the card modifiers. Every value is database-wide.
//
// The times are read through the settings' getters, which read text that is no number as 0;
// the page reads the stored text itself first, so that a broken value is told to the user
// (an error alert under the time's header) and its edit stays at 00:00.
#include "ParamsFrameBase.h"

class TParamsFrameDocsInvoicesCashDiscounts : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashDiscounts(QWidget *Owner);
};
