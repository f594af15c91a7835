#pragma once
// The edit form "Группа товаров" of the goods groups book; the card rules are the element's
// (p2RefElementGoodsGroupsUnit.h).
#include "RefCardForm.h"

class TEditGoodsGroupsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditGoodsGroupsForm(QWidget *parent = nullptr);
};
