/*
 * Sets up the turnover sheet and restores the filters saved for it.
 */
#include "AccountsOborotUnit.h"

TAccountsOborotForm::TAccountsOborotForm(QWidget *parent) : TAccountsReportForm(TAccountsReportMode::Oborot, parent)
{
    setWindowTitle(QStringLiteral("Оборотно-сальдовая ведомость"));
    Init();
}
