#pragma once
// The settings page "Документы: Накладные: Приходные накладные: Расценки: Товарные группы и фикс.цены".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInvoicesInPricesGroups : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesInPricesGroups(QWidget *Owner);
};
