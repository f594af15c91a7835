#pragma once
// "Суммарная оборотная ведомость товаров по поставщикам": per lot supplier the opening balance,
// the receipts and issues of the period by kind and the closing balance in three prices with
// margins, VAT and surcharges, and under it the eleven totals rows; the summary turnover by
// storages' window looped over the supplier. The supplier groups and the goods sets act on the
// report. A refresh keeps the current supplier row.
#include "OborotSummaryStoragesUnit.h"

class TOborotSummarySuppliersForm : public TOborotSummaryStoragesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOborotSummarySuppliersForm(QWidget *parent = nullptr) : TOborotSummaryStoragesForm(parent, true) {}

protected:
    QString Subject() const override { return QStringLiteral("суммарной оборотной ведомости товаров по поставщикам"); }
    void BuildQuery(TDBThread *Thread) override;
};
