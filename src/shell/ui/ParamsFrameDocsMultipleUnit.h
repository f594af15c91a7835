#pragma once
// The settings page "Документы: Сводный прайс-лист".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsMultiple : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsMultiple(QWidget *Owner);
};
