#pragma once
// The cards of the typical client contracts ("Типовой договор") and of their groups
// ("Группа типовых договоров"). The value rules live with the element (ContractPickers.h);
// here a time other than 00:00 ticks its box.
#include "CardTimeEdits.h"
#include "RefCardForm.h"

class TEditOutOrgsContractTypesForm : public TCardTimesForm
{
    Q_OBJECT
public:
    explicit TEditOutOrgsContractTypesForm(QWidget *parent = nullptr);
};

class TEditOutOrgsContractTypeGroupsForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditOutOrgsContractTypeGroupsForm(QWidget *parent = nullptr);
};
