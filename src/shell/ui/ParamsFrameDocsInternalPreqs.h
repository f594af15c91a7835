#pragma once
// The settings page "Документы: Стандартные входящие заявки".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInternalPreqs : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInternalPreqs(QWidget *Owner);
};
