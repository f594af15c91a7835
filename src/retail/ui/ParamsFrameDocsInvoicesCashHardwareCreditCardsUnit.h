#pragma once
// The settings page "Документы: Накладные: Чеки ТЗ: Периферия: Дополнительные скрипты": the
// bank-card script, the card and default payment modifiers and the receipt's extra scripts,
// kept in "cash_adv_scripts.ini" of the data folder.
#include "ParamsFrameBase.h"

class TParamsFrameDocsInvoicesCashHardwareCreditCards : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInvoicesCashHardwareCreditCards(QWidget *Owner);
};
