#pragma once
// The list of units of measure; adding, changing and deleting are always offered, merging
// wherever the database has the units' merge procedure.
#include "p2RefElementUnitsUnit.h"
#include "p2RefUnit.h"

class tp2RefUnitsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefUnitsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementUnits>(); }
};
