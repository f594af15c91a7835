#pragma once
// "Остатки на счетах": the balances of every account at a date.
#include "AccountsReportForm.h"

class TAccountsBalancesForm : public TAccountsReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAccountsBalancesForm(QWidget *parent = nullptr);
};
