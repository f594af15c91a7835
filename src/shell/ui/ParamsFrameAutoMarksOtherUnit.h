/*
 * Declares a page whose constructor does everything; it adds no state.
 */
#pragma once
// The settings page "Автоматизация:Маркировка:Группы".
#include "ParamsFrameBase.h"

class TParamsFrameAUTOMarksOther : public TParamsFrameBase
{
    Q_OBJECT
public:
    explicit TParamsFrameAUTOMarksOther(QWidget *Owner);
};
