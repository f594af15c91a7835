#pragma once
// The settings page "Документы: Путевые листы".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsWayBills : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsWayBills(QWidget *Owner);
};
