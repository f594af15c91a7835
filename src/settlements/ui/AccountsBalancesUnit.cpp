/*
 * Sets up the balances report and restores its saved filters.
 */
#include "AccountsBalancesUnit.h"

TAccountsBalancesForm::TAccountsBalancesForm(QWidget *parent) : TAccountsReportForm(TAccountsReportMode::Balances, parent)
{
    setWindowTitle(QStringLiteral("Остатки на счетах"));
    Init();
}
