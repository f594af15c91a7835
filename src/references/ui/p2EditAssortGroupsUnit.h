#pragma once
// The edit form "Редактор асс.планов" of the assortment plans; the card rules are the
// element's (p2RefElementAssortGroupsUnit.h).
#include "RefCardForm.h"

class TP2EditAssortGroupsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TP2EditAssortGroupsForm(QWidget *parent = nullptr);
};
