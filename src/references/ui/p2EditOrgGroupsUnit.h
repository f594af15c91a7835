#pragma once
// The edit form "Группа контрагентов" of its reference book; the card rules are the element's
// (p2RefElementOrgGroupsUnit.h).
#include "RefCardForm.h"

class TEditOrgGroupsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditOrgGroupsForm(QWidget *parent = nullptr);
};
