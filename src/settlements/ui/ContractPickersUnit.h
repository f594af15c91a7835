#pragma once
// The lists "Справочник типовых договоров с покупателями" (with the typical service rows of the
// current type below it, TRefDetailRows), "Справочник групп типовых договоров с покупателями"
// and "Менеджеры".
#include "ContractPickers.h"
#include "RefDetailRows.h"
#include "p2RefUnit.h"

class tP2RefOutOrgsContractTypesForm : public Tp2RefForm, public TRefDetailRowsControl
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefOutOrgsContractTypesForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementOutOrgsContractTypes>(); }
    void TableAfterOpen() override;
    QString GetElementClassName() override { return Tp2RefForm::GetElementClassName(); }
};

class tP2RefOutOrgsContractTypeGroupsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefOutOrgsContractTypeGroupsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementOutOrgsContractTypeGroups>(); }
};

class tp2RefManagersForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefManagersForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementManagers>(); }
};

void RegisterContractPickers();
