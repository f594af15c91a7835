#pragma once
// The settings page "Документы: Накладные: Расходные накладные: Экспорт накладных".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInvoicesOutExport : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesOutExport(QWidget *Owner);
};
