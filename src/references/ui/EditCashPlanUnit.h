#pragma once
// "Редактор плана выручки": start date (empty for none), storage (the organisations book
// filtered to storages) and sum with two decimals.
#include "Currency.h"
#include "DateTime.h"

#include <QDialog>

class DateEdit;
class TzvComboEdit;
class TzvRefElement;
class ValidateEdit;

class TEditCashPlanForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditCashPlanForm(QWidget *parent = nullptr);

    DateTime DateStart() const;
    void SetDateStart(DateTime Value);
    qint64 IDStorage() const;
    void SetIDStorage(qint64 Value);
    Currency Summary() const;
    void SetSummary(Currency Value);

    DateEdit *EditDateStart = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    ValidateEdit *EditSumm = nullptr;

private:
    TzvRefElement *FStorage = nullptr;
};
