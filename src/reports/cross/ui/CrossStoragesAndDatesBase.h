#pragma once
// The storages-and-dates cross report, shared by the issues and receipts twins: rows are
// storages, columns the days, months, quarters or years of the period, the cell the chosen price
// of the documents; a total per row, a totals grid, the order by storage or by total, printing.
#include "CrossReportFormUnit.h"

class TCrossStoragesAndDatesBase : public TCrossReportForm
{
    Q_OBJECT
public:
    QComboBox *EditDetail = nullptr, *EditPrices = nullptr, *EditOrder = nullptr;

protected:
    TCrossStoragesAndDatesBase(QWidget *parent, const QString &Caption, TCrossDirection Dir, const QString &PrintGroup);
    void BuildCrossQuery(TDBThread *Thread) override;
    void ApplySort() override;

private:
    TCrossDirection FDir;
};
