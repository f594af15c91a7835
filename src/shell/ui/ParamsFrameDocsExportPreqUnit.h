#pragma once
// The settings page "Документы: Заявки поставщикам".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsExportPreq : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsExportPreq(QWidget *Owner);
};
