#pragma once
// The list "Справочник групп организаций" of its reference book and its picker.
#include "p2RefElementOrgGroupsUnit.h"
#include "p2RefUnit.h"

class tP2RefOrgGroupsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefOrgGroupsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementOrgGroups>(); }
};
