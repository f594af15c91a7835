#pragma once
// The settings page "Общие: Организация".
#include "ParamsFrameBase.h"

class TParamsFrameMainOrg : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameMainOrg(QWidget *Owner);
};
