#pragma once
// "Оборотно-сальдовая ведомость": opening balances, turnover and closing balances of a period.
#include "AccountsReportForm.h"

class TAccountsOborotForm : public TAccountsReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAccountsOborotForm(QWidget *parent = nullptr);
};
