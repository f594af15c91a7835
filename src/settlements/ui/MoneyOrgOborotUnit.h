#pragma once
// "Суммарная оборотная ведомость по контрагентам": every counterparty's opening balance,
// turnover by payments, contracts, invoices and services, and closing balance over a period,
// over TMoneyOrgOborot, on the window design of the balances.
#include "MoneyOrgListForm.h"
#include "MoneyOrgOborot.h"

class DateEdit;

class TMoneyOrgOborotForm : public TMoneyOrgListForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMoneyOrgOborotForm(QWidget *parent = nullptr);
    ~TMoneyOrgOborotForm() override;

    TMoneyOrgOborot Model;
    TMoneyOrgOborotTotals Totals;

    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr;
    QLabel *LabDebet_Balance1 = nullptr, *LabKredit_Balance1 = nullptr, *LabBalance1 = nullptr;
    QLabel *LabDebet_Summary = nullptr, *LabKredit_Summary = nullptr, *LabSummary = nullptr;
    QLabel *LabDebet_invoices = nullptr, *LabKredit_invoices = nullptr, *LabDebet_payments = nullptr, *LabKredit_Payments = nullptr;
    QLabel *LabDebet_contracts = nullptr, *LabKredit_contracts = nullptr, *LabDebet_Service_Jobs = nullptr;
    QLabel *LabDebet_Balance2 = nullptr, *LabKredit_Balance2 = nullptr, *LabBalance2 = nullptr;

    void Open();
    void ShowSummary();
    void SetOrder();
    void SpButtonPrintClick();
    void SetPrintVariables();

private:
    QList<QObject *> saved() const;
};

void RegisterMoneyOrgOborot();
