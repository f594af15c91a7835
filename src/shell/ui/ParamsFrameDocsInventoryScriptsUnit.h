#pragma once
// The settings page "Документы: Инвентаризация: Скрипты".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsInventoryScripts : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsInventoryScripts(QWidget *Owner);
};
