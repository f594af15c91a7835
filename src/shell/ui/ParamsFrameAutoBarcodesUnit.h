#pragma once
// The settings page "Автоматизация: Штрихкоды".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOBarcodes : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOBarcodes(QWidget *Owner);
};
