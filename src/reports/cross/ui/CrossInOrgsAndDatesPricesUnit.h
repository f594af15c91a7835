#pragma once
// The dynamics of incoming prices: one row per goods (optionally per storage and supplier), one
// column per period with the highest price of the goods in it (the latest period first, next to
// the average), and the plain average over the range. No totals row. A stop that leaves rows
// read shows them.
#include "CrossReportFormUnit.h"

class QCheckBox;

class TCrossInOrgsAndDatesPricesForm : public TCrossReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossInOrgsAndDatesPricesForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: Поставщики/цены (динамика цен в приходных документах)"); }

    QComboBox *EditDetail = nullptr, *EditPrices = nullptr, *EditOrder = nullptr;
    QCheckBox *CheckDetailStorages = nullptr, *CheckDetailOrgs = nullptr;

protected:
    TDBThread *CreateThread() override;
    void BuildCrossQuery(TDBThread *Thread) override;
    bool UsesRowHook() const override { return false; }
    bool ShowsStoppedResult() const override { return true; }
};
