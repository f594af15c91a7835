#pragma once
// "Суммарная ведомость поступлений товаров по поставщикам": the goods received over a period,
// one row per supplier of the receipt (optionally also per consignor and storage), at the
// accounting, sale and purchase prices with the margin and the VAT split by rate; sorted by a
// sum it goes to a bar or pie chart; "Карточка поставщика" opens the counterparty card of the
// row's organisation for the period (right "MONEYS:CARD").
//
// - Kept: "EditOrder", "Status" in the window class's section, the detail in
//   "common_components", the checks of the reasons tree.
// - With the local setting UseOnlyCurrentStorage only the workstation's storage is checked and
//   the storage picker, the storage tree and the storage-group tree are disabled.
// - The charts refuse without data ("Данные не открыты" bar, "Не открыты данные" pie) and
//   without an order by a sum, "% наценки (-)" included ("Необходимо перед выводом на экран
//   сделать сортировку по одной из сумм"): that order has no sum of its own to chart.
#include "InSummaryGoodsOrgsQuery.h"
#include "ReportFormUnit.h"
#include "SummaryStatementWidgets.h"

#include <functional>
#include <vector>

class CheckTreeView;
class DateEdit;
class QComboBox;
class QGridLayout;
class QLineEdit;
class TNNVariantsForm;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvRefElement;

class TInSummaryGoodsOrgsForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInSummaryGoodsOrgsForm(QWidget *parent = nullptr);
    ~TInSummaryGoodsOrgsForm() override;

    TInSummaryParams Params();
    void CheckDetailChange();
    void SortStep();
    void SpeedButtonGrClick();
    void SpeedButtonPieClick();
    void ActionMoneyPostExecute();

    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr, *MinOplatDate = nullptr, *MaxOplatDate = nullptr;
    QComboBox *EditOrder = nullptr, *CheckDetail = nullptr, *EditStatus = nullptr, *CheckOplat = nullptr;
    TzvComboEdit *EditFinance = nullptr, *EditUser = nullptr, *EditStorage = nullptr, *EditOrg = nullptr;
    QLineEdit *EditFiltNDS = nullptr, *EditFiltNDSIn = nullptr, *EditFiltNDSOut = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListStorageGroups = nullptr, *ListOrgs = nullptr,
                  *ListOrgGroups = nullptr, *ListDocReasons = nullptr, *ListGoodsGroups = nullptr;
    QWidget *TabSheetNNVariants = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    QLabel *LabSummaryIn = nullptr, *LabSummaryOut = nullptr, *LabSummaryInLast = nullptr, *LabNacenka = nullptr,
           *LabNacenkaPercent = nullptr;
    QAction *SpButtonRefresh = nullptr, *ActionMoneyPost = nullptr, *CheckNDS = nullptr, *SpButtonPrint = nullptr,
            *SpeedButtonGr = nullptr, *SpeedButtonPie = nullptr, *NMoneysPost = nullptr;

protected:
    TInSummaryGoodsOrgsForm(QWidget *parent, TInSummaryKind Kind, const QString &Caption);
    QString Subject() const override;
    QString DoneErrorHeader() const override;
    bool HasSelection() const override { return false; }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;
    qint64 FilterStorageID() const override;

    TInSummaryKind FKind;

private:
    void build(const QString &Caption);
    void synced(const std::function<void()> &step) { FSync.Run(step); }
    // The ordered sum (SUMMARY_SUP, SUMMARY_MARGIN) and its title line; false (with the warning)
    // without an order by a sum that can be charted.
    bool chartSum(QString &Field, QString &Line);
    std::vector<int> FNDSArr;
    TzvRefElement *FFinance = nullptr, *FUser = nullptr, *FStorage = nullptr, *FOrg = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FStorageGroups = nullptr, *FOrgs = nullptr,
                    *FOrgGroups = nullptr, *FDocReasons = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
    summary_ui::TSyncGuard FSync;
};
