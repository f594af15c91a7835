#pragma once
// The settings page "Автоматизация: Штрихкоды: Оборудование".
#include "ParamsFrameBase.h"

#include <array>

class TParamsFrameAUTOBarcodesScaner : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOBarcodesScaner(QWidget *Owner);
    void Save() override;
    // "Тестирование работы сканера".
    void BtnScanerTestClick();
};
