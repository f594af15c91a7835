#pragma once
// The list "Ассортиментные планы" of its reference book and its picker. Changing, adding and
// deleting are enabled only with the right "REF:ASSORTGROUPS:EDIT".
#include "p2RefElementAssortGroupsUnit.h"
#include "p2RefUnit.h"

class tP2RefAssortGroupsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefAssortGroupsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementAssortGroups>(); }
};
