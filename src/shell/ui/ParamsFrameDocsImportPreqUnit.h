#pragma once
// The settings page "Документы: Форма импорта заявки от покупателя".
#include "ParamsFrameDocsBase.h"

class TParamsFrameDocsImportPreq : public TParamsFrameDocsBase
{
    Q_OBJECT
public:
    explicit TParamsFrameDocsImportPreq(QWidget *Owner);
};
