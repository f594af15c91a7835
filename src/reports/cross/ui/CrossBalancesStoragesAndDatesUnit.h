#pragma once
// The balances of each storage at a series of date points (one column per day, month end,
// quarter end or year end of the period), valued at the chosen price, with the column totals
// under the splitter. The caption's "cклады" begins with a Latin c.
#include "CrossReportFormUnit.h"

class TCrossBalancesStoragesAndDatesForm : public TCrossReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossBalancesStoragesAndDatesForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: cклады/даты в остатках"); }

    QComboBox *EditPrices = nullptr, *EditDetail = nullptr;

protected:
    void BuildCrossQuery(TDBThread *Thread) override;
    void ApplySort() override;
};
