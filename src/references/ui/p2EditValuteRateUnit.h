#pragma once
// The card of one currency rate ("Курс валюты"); its place on the screen is kept from one run
// to the next.
#include "RefCardForm.h"

class TEditValuteRateForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditValuteRateForm(QWidget *parent = nullptr);
};
