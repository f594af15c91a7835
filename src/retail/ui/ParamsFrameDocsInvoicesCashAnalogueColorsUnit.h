#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Аналоги: Цвета": how analogues are marked
// in the offer window (local colours).
#include "ParamsFrameBase.h"

class TParamsFrameDocsInvoicesCashAnalogueColors : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashAnalogueColors(QWidget *Owner);
};
