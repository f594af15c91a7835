#pragma once
// The list "Справочник городов" of its reference book and its picker.
// Its four record actions (add, change, delete, merge) are shown and enabled.
#include "p2RefElementCitiesUnit.h"
#include "p2RefUnit.h"

class tp2RefCitiesForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefCitiesForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementCities>(); }

private:
    // The record actions as this book allows them (after the framework's own setting).
    void setRecordActions();
};
