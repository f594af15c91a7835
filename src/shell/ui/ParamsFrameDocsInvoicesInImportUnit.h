#pragma once
// The settings page "Документы: Накладные: Приходные накладные: Импорт накладных".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInvoicesInImport : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesInImport(QWidget *Owner);
};
