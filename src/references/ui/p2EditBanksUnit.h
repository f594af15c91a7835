#pragma once
// The edit form "Банк" of its reference book; the card rules are the element's
// (p2RefElementBanksUnit.h).
#include "RefCardForm.h"

class TEditBanksForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditBanksForm(QWidget *parent = nullptr);
};
