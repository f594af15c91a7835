#pragma once
// The card "Валюта" of the currencies book.
#include "RefCardForm.h"

class TEditValuteForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditValuteForm(QWidget *parent = nullptr);
};
