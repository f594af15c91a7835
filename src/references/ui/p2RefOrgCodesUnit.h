#pragma once
// The list "Внешние коды справочников контрагентов": filtered by our organisation
// (EditOrgInt) and by the counterparty (EditOrgExt); choosing either reopens the list, and a
// new code starts with the counterparty the filter shows. Adding, changing, deleting and
// merging are enabled only with the right "REF:ORGCODES:EDIT".
#include "p2RefElementOrgCodesUnit.h"
#include "p2RefUnit.h"

class TzvComboEdit;

class Tp2RefOrgCodesForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefOrgCodesForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<tp2RefElementOrgCodes>(); }
    void TableBeforeOpen() override;
    void TableAfterOpen() override;
    void BeforeInsertDialog() override;

    TzvComboEdit *EditOrgInt = nullptr;
    TzvComboEdit *EditOrgExt = nullptr;

private:
    void filterChanged();
};
