#pragma once
// The settings page "Документы: Услуги".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsServiceJobs : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsServiceJobs(QWidget *Owner);
};
