#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Аналоги": the goods-group category whose
// groups count as therapeutic analogues, their order in the offer window and the use of
// supplier contracts. Shown once the category book's edit is registered.
#include "ParamsFrameBase.h"

class TParamsFrameDocsInvoicesCashAnalogue : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashAnalogue(QWidget *Owner);
};
