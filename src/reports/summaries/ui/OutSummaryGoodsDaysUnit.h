#pragma once
// "Суммарная ведомость реализации по дням": one row per document date, in date order; the
// chart is a line over the dates.
#include "OutSummaryFamilyUnit.h"

class TOutSummaryGoodsDaysForm : public TOutSummaryFamilyForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutSummaryGoodsDaysForm(QWidget *parent = nullptr);

protected:
    QString Subject() const override { return QStringLiteral("суммарной ведомости реализации по дням"); }
    QString BuildErrorHeader() const override { return QString(); }
    void AddColumns() override;
};
