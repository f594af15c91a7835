#pragma once
// The settings page "Документы".
#include "ParamsFrameBase.h"

class TParamsFrameDocs : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocs(QWidget *Owner);
};
