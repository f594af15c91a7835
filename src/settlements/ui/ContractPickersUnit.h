#pragma once
// The lists "Справочник типовых договоров с покупателями" (with the typical service rows of the
// current type below it, TRefDetailRows), "Справочник групп типовых договоров с покупателями"
// and "Менеджеры".
#include "ContractPickers.h"
#include "p2RefUnit.h"

class TRefDetailRows;

class tP2RefOutOrgsContractTypesForm : public Tp2RefForm, public IzvRefControlInterfaceDetail
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefOutOrgsContractTypesForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementOutOrgsContractTypes>(); }
    void TableAfterOpen() override;

    // ---- IzvRefControlInterfaceDetail
    QString GetIDdetail() override;
    void SetIDdetail(const QString &Value) override { FindRecdetail(Value); }
    qint64 GetIDIntDetail() override { return GetIDdetail().toLongLong(); }
    void SetIDIntDetail(qint64 Value) override { FindRecdetail(QString::number(Value)); }
    void OpenDetail() override { ActionRefreshExecute(); }
    bool FindRecdetail(const QString &ID) override;
    void CheckSetIDEventDetail() override {}
    QString GetElementClassName() override { return Tp2RefForm::GetElementClassName(); }

    TRefDetailRows *Rows = nullptr;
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
