#pragma once
// The edit form "Письмо" of the letters of rejected series; the card rules are the element's
// (p2RefElementLabLettersUnit.h).
#include "RefCardForm.h"

class TEditLabLettersForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditLabLettersForm(QWidget *parent = nullptr);
};
