#pragma once
// The list "Кураторы" of its reference book and its picker.
// Adding, changing, deleting and merging are shown and enabled only with the right
// "REF:CURATORS:EDIT".
#include "p2RefElementCuratorsUnit.h"
#include "p2RefUnit.h"

class tp2RefCuratorsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefCuratorsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementCurators>(); }

private:
    // The record actions as this book allows them (after the framework's own setting).
    void setRecordActions();
};
