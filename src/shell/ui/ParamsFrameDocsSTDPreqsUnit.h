#pragma once
// The settings page "Документы: Стандартные исходящие заявки".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsSTDPreqs : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsSTDPreqs(QWidget *Owner);
};
