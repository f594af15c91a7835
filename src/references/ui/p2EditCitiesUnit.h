#pragma once
// The edit form "Город" of its reference book; the card rules are the element's
// (p2RefElementCitiesUnit.h).
#include "RefCardForm.h"

class TEditCitiesForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditCitiesForm(QWidget *parent = nullptr);
};
