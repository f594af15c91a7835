#pragma once
// The settings page "Автоматизация:Маркировка:Регистратор выбытия".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOMDLPRR : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOMDLPRR(QWidget *Owner);
};
