#pragma once
// The lists "Справочник типовых договоров с покупателями" and "Менеджеры" as pickers.
#include "ContractPickers.h"
#include "p2RefUnit.h"

class tP2RefOutOrgsContractTypesForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefOutOrgsContractTypesForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementOutOrgsContractTypes>(); }
};

class tp2RefManagersForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefManagersForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementManagers>(); }
};

void RegisterContractPickers();
