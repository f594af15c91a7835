#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Основания для основных операций в чеке
// возврата": the document reason of return receipts per way of payment.
#include "ParamsFrameBase.h"

class TParamsFrameDocsInvoicesCashReasonsReturn : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashReasonsReturn(QWidget *Owner);
};
