#pragma once
// The counterparties-and-dates cross report, shared by the issues (buyers, consignees) and
// receipts (suppliers, consignors) twins: one row per counterparty, optionally split by the
// second party and by the agent, one column per period, the row total, the average per period
// and the growth of the last period over the prior one and over the average.
#include "CrossReportFormUnit.h"

class QCheckBox;
class RadioGroup;

class TCrossOrgsAndDatesBase : public TCrossReportForm
{
    Q_OBJECT
public:
    QComboBox *EditDetail = nullptr, *EditPrices = nullptr, *EditOrder = nullptr;
    QCheckBox *EditDetailNameParty = nullptr;   // EditDetailNameConsignee / EditDetailNameConsignor
    QCheckBox *EditDetailNameSubAgent = nullptr;
    RadioGroup *RGSubAgentType = nullptr;

protected:
    TCrossOrgsAndDatesBase(QWidget *parent, const QString &Caption, TCrossDirection Dir, const QString &PrintGroup);
    void BuildCrossQuery(TDBThread *Thread) override;
    void ApplySort() override;

private:
    TCrossDirection FDir;
};
