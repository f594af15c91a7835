#pragma once
// The edit form "Страна" of its reference book; the card rules are the element's
// (p2RefElementCountriesUnit.h).
#include "RefCardForm.h"

class TEditCountriesForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditCountriesForm(QWidget *parent = nullptr);
};
