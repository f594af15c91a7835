#pragma once
// The list "Справочник стран" of its reference book and its picker.
#include "p2RefElementCountriesUnit.h"
#include "p2RefUnit.h"

class tp2RefCountriesForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefCountriesForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementCountries>(); }
};
