#pragma once
// The card "Категория групп товаров"; its rules are the element's.
#include "RefCardForm.h"

class TEditGoodsGroupsCatForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditGoodsGroupsCatForm(QWidget *parent = nullptr);
};
