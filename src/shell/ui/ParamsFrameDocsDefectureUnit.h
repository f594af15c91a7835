#pragma once
// The settings page "Документы: Сводный прайс-лист: Внутренняя дефектура торговой программы".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsDefecture : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsDefecture(QWidget *Owner);
};
