#pragma once
// The list "Залы/Отделы"; adding, changing and deleting shown only with the right "REF:DIVISIONS:EDIT". Divisions are organisations, which are never merged: no merge.
#include "p2RefElementDivisionsUnit.h"
#include "p2RefUnit.h"

class tp2RefDivisionsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefDivisionsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementDivisions>(); }
};
