#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ": the receipt window's backup journal,
// logging, keys, fractions, expiry limits, splitting by reason and extra storages.
#include "ParamsFrameBase.h"

class TParamsFrameDocsInvoicesCash : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCash(QWidget *Owner);
};
