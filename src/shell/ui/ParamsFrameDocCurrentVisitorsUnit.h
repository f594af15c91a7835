#pragma once
// The settings page "Документы: Текущие посетители".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocCurrentVisitors : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocCurrentVisitors(QWidget *Owner);
};
