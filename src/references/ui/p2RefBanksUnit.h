#pragma once
// The list "Справочник банков" of its reference book and its picker.
#include "p2RefElementBanksUnit.h"
#include "p2RefUnit.h"

class tP2RefBanksForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefBanksForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementBanks>(); }
};
