#pragma once
// The settings page "Документы: Накладные".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInvoices : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoices(QWidget *Owner);
};
