#pragma once
// The settings page "Документы: Окно выбора карточки".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocGetNNKol : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocGetNNKol(QWidget *Owner);
};
