#pragma once
// The list "Множества" of the enumerations; the data type by its list name.
#include "p2RefElementEnumsUnit.h"
#include "p2RefUnit.h"

class TEnumsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TEnumsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementEnums>(); }
};
