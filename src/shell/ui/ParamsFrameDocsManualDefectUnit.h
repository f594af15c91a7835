#pragma once
// The settings page "Документы: Дефектура, набираемая вручную".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsManualDefect : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsManualDefect(QWidget *Owner);
};
