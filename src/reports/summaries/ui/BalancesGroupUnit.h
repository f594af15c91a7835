#pragma once
// "Товарные остатки, продажи и приходы по группам": the stock on hand at a date per goods group of
// one category (optionally per storage too) beside the issues and receipts of a period before it,
// with margins, shares and the turnover in days; the storages window (BalancesStoragesUnit) is the
// same design per storage.
//
// - The refresh first checks the goods-group categories: none or two give their warning and no
//   query (the storages window has no such check).
// - No row selection, totals by rate, export scripts or drill-down. Print runs at once, shown
//   result or not.
// - Nine totals labels; setting a block's sale or supplier amount (SetLabelValue) recomputes that
//   block's margin and percent labels.
// - Kept: "filternot0", "rscheck", "rsdays", "rsdate" and, here, "DetailStorages",
//   "DetailFullPercents" (the storages window: "order"); the trees' grids, group orders and checks.
#include "BalancesGroupQuery.h"
#include "ReportFormUnit.h"

#include <QHash>

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;

class TBalancesGroupForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBalancesGroupForm(QWidget *parent = nullptr);
    ~TBalancesGroupForm() override;

    TBalancesGroupParams Params() const;
    void CheckDetailStoragesClick();
    void BtnPrintClick();
    // A totals label's value; the sale and supplier labels of a block also set its margin and percent.
    void SetLabelValue(QLabel *Label, double Value);
    void LabBalanceSummaryOutChangeValue() { blockChanged(0); }
    void LabOutInvSummaryOutChangeValue() { blockChanged(1); }
    void LabInInvSummaryOutChangeValue() { blockChanged(2); }

    DateEdit *EditDate = nullptr, *EditRSDate = nullptr;
    QCheckBox *CheckFilterNot0 = nullptr, *CheckDetailStorages = nullptr, *CheckDetailFullPercents = nullptr;
    QRadioButton *CheckRSNot = nullptr, *CheckRSDays = nullptr, *CheckRSFirstDay = nullptr, *CheckRSDate = nullptr;
    QSpinBox *EditRSDays = nullptr;
    QComboBox *EditOrder = nullptr;
    CheckTreeView *ListGoodsGroups = nullptr, *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListOutDocReasons = nullptr,
                  *ListInDocReasons = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FOutDocReasons = nullptr, *FInDocReasons = nullptr;
    // Per block (balance, issues, receipts): quantity, sale, supplier, margin, percent.
    QLabel *LabBalanceQuantity = nullptr, *LabBalanceSummaryOut = nullptr, *LabBalanceSummaryIn = nullptr,
           *LabBalanceMarginSummary = nullptr, *LabBalanceMarginPercent = nullptr;
    QLabel *LabOutInvQuantity = nullptr, *LabOutInvSummaryOut = nullptr, *LabOutInvSummaryIn = nullptr,
           *LabOutInvMarginSummary = nullptr, *LabOutInvMarginPercent = nullptr;
    QLabel *LabInInvQuantity = nullptr, *LabInInvSummaryOut = nullptr, *LabInInvSummaryIn = nullptr, *LabInInvMarginSummary = nullptr,
           *LabInInvMarginPercent = nullptr;
    QAction *SpButtonRefresh = nullptr, *BtnPrint = nullptr;

protected:
    TBalancesGroupForm(QWidget *parent, TBalancesGroupKind Kind);
    QString Subject() const override { return QStringLiteral("товарным остаткам, приходам и продажам по группам"); }
    QString BuildErrorHeader() const override;
    QString DoneErrorHeader() const override { return QStringLiteral("Ошибка при завершении запроса по картотеке"); }
    bool HasSelection() const override { return false; }
    bool CanOpen() override;
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    void RepoNeedData() override;
    void WriteSettings() override;
    void ApplyOrder();

    TBalancesGroupKind FKind;

private:
    void build();
    void blockChanged(int Block);
    int moveMode() const;
    QHash<QLabel *, double> FValues;
};
