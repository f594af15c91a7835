#pragma once
// The settings page "Документы: Дефектура, заявка на центральный склад".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsDefect : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsDefect(QWidget *Owner);
};
