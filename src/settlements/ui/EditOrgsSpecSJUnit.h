#pragma once
// The row dialog "Редактирование состава спецификации по услугам" of a contract's list of services:
// the service (bound to the services book, property ID_SERVICE_JOBS), its price (two
// decimals) and the number of units (whole, 0 shows empty); the minutes edit is hidden and
// disabled. It serves the contract's services window and, as a card, the typical
// contracts' rows (Tp2RefElementOutOrgsContractTypes).
#include "Currency.h"
#include "RefCardForm.h"

class QLineEdit;
class TzvComboEdit;

class TEditOrgsSpecSJForm : public TRefCardForm
{
    Q_OBJECT
    Q_PROPERTY(qint64 ID_SERVICE_JOBS READ GetID_SERVICE_JOBS WRITE SetID_SERVICE_JOBS)
public:
    explicit TEditOrgsSpecSJForm(QWidget *parent = nullptr);

    qint64 GetID_SERVICE_JOBS() const;
    void SetID_SERVICE_JOBS(qint64 Value);
    // The price as entered (empty: 0) and the quantity (empty: 0).
    Currency Price() const;
    void SetPrice(Currency Value);
    int Quantity() const;
    void SetQuantity(int Value);

    TzvComboEdit *EditServiceJob = nullptr;
    QLineEdit *EditPrice = nullptr, *EditQuantity = nullptr, *EditQuantityMinutes = nullptr;
};
