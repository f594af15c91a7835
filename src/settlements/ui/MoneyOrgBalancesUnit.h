#pragma once
// "Остатки на счетах контрагентов": the balances of every counterparty at a date over
// TMoneyOrgBalances, with paying off a balance, the card, the check of bindings, printing and
// the bar and pie charts (created by class name; hidden while no chart window is known).
#include "MoneyOrgBalances.h"
#include "MoneyOrgListForm.h"

class DateEdit;

class TMoneyOrgBalancesForm : public TMoneyOrgListForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMoneyOrgBalancesForm(QWidget *parent = nullptr);
    ~TMoneyOrgBalancesForm() override;

    TMoneyOrgBalances Model;
    TMoneyOrgBalancesTotals Totals;

    DateEdit *EditDate = nullptr;
    QLabel *LabDebet = nullptr, *LabKredit = nullptr, *LabBalance = nullptr;
    QLabel *LabDebetSummaryDeadline2 = nullptr, *LabKreditSummaryDeadline2 = nullptr;
    QLabel *LabDebetBadSummaryJoin = nullptr, *LabKreditBadSummaryJoin = nullptr;

    // 0: the whole list; a counterparty: its rows recomputed in place.
    void Open(qint64 ID = 0);
    void UpdateProc() { Open(0); }
    void ShowSummary();
    void SetOrder();
    void SpButtonAddClick();
    void SpButtonCheckPayTovarClick();
    void SpButtonPrintClick();
    void SetPrintVariables();
    void ShowChart(bool Pie);

private:
    void modelFromControls();
    QList<QObject *> saved() const;
};

void RegisterMoneyOrgBalances();
