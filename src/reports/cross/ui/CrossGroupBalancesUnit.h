#pragma once
// The goods groups of one category (optionally at every storage) by the days of a period: per
// day the balance, the receipts and the issues in sale and purchase prices, the margin, its
// percent and the quantity, as the user chooses; the totals row sums every sum and quantity
// column, the hidden ones too. A range too long for the server is reported as such.
#include "CrossGroupBalancesBlock.h"
#include "CrossReportFormUnit.h"

class QCheckBox;

class TCrossGroupBalancesForm : public TCrossReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCrossGroupBalancesForm(QWidget *parent = nullptr);
    static QString Caption() { return QStringLiteral("Кросс-отчет: товарные группы/даты  (остатки и движение)"); }

    void SpButtonRefreshClick() { Open(false); }
    // The grid columns of the last run's days and measures.
    void CreateGridColumns();
    qint64 GroupCatID() const;
    void SetGroupCat(qint64 ID);

    TzvDBGrid *GridMain = nullptr;
    DateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr;
    TzvComboEdit *EditGroupCat = nullptr;
    QCheckBox *CheckFilterNot0 = nullptr, *CheckShowSummaOut = nullptr, *CheckShowSummaIn = nullptr, *CheckShowSummaNacen = nullptr,
              *CheckShowPercentNac = nullptr, *CheckShowAmount = nullptr, *CheckDetailStorages = nullptr;
    CheckTreeView *ListOutDocReasons = nullptr, *ListInDocReasons = nullptr;

protected:
    // The run's choices from the controls.
    TCrossGroupBalancesQuery Query() const;
    bool CanOpen() override;
    void BuildCrossQuery(TDBThread *Thread) override;
    void ApplyFormats() override;
    void AfterShow(TDBThread *Thread) override;
    void DropResults(TDBThread *Thread) override;
    void ReadSettings() override;
    void WriteSettings() override;
    void SetPrintVariables() override;

private:
    TzvRefElement *FGroupCat = nullptr;
    TCrossGroupBalancesQuery FLastRun;
};
