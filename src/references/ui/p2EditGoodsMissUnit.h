#pragma once
// The edit form "Исключение" of the excluded outside goods names.
#include "RefCardForm.h"

class TEditGoodsMissForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditGoodsMissForm(QWidget *parent = nullptr);
};
