#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Уведомления": the texts of the warnings the
// receipt window shows (kept with their line breaks) and the automatic receipt notices.
#include "ParamsFrameBase.h"

class TParamsFrameDocsInvoicesCashNotifies : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashNotifies(QWidget *Owner);
};
