#pragma once
// "Суммарные остатки по складам": the stock on hand per storage (the suppliers window: per lot
// supplier) valued in supplier, incoming and sale prices with the margin and the VAT by rate, at
// a date or from the register of current balances.
//
// - The VAT columns of the "nds" enumeration are generated before the kept grid layout is
//   restored, so a kept layout places them too.
// - Kept: "EditOrder" and "defaultPMExportIndex" in the window class's section, "EditBalances"
//   through the component store; no tree keeps its checks.
// - With the local setting UseOnlyCurrentStorage only the workstation's storage is checked and the
//   storage picker and tree are disabled.
// - The totals labels come from the thread's own totals, which also hold the rates outside the
//   enumeration, so they equal the grid's columns.
#include "ReportFormUnit.h"
#include "SummaryBalancesQuery.h"
#include "SummaryStatementWidgets.h"

#include <vector>

class CheckTreeView;
class DateEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class TNNVariantsForm;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvRefElement;

class TSummaryStoragesBalancesForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSummaryStoragesBalancesForm(QWidget *parent = nullptr);
    ~TSummaryStoragesBalancesForm() override;

    TSummaryBalancesParams Params();

    QComboBox *EditOrder = nullptr, *EditFilterLiveNeed = nullptr, *EditFilterIsNarcotic = nullptr, *EditInfoPreqIn = nullptr,
              *EditBalances = nullptr;
    TzvComboEdit *EditFinance = nullptr, *EditStorage = nullptr, *EditSupplier = nullptr, *EditProducer = nullptr,
                 *EditProducerParent = nullptr;
    QLineEdit *EditFiltNDSOut = nullptr, *EditFiltNDSIn = nullptr;
    DateEdit *EditMaxDate = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListSuppliers = nullptr, *ListGoodsGroups = nullptr,
                  *ListDocReasonsFirst = nullptr, *ListDocReasonsLast = nullptr;
    QWidget *TabSheetNNVariants = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    QLabel *LabSummary = nullptr, *LabSummaryIn = nullptr, *LabSummaryInLast = nullptr, *LabNacenka = nullptr, *LabPercent = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *CheckNDS = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FSuppliers = nullptr, *FDocReasonsFirst = nullptr,
                    *FDocReasonsLast = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;

protected:
    TSummaryStoragesBalancesForm(QWidget *parent, TSummaryBalancesKind Kind);
    QString Subject() const override;
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    QString ExportSection() const override { return QStringLiteral("export_prihprod_scripts"); }
    QList<QPair<QString, Variant>> ScriptVars() const override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;
    qint64 FilterStorageID() const override;

    TSummaryBalancesKind FKind;

private:
    void build();
    std::vector<int> rates() const;
    TzvRefElement *FFinance = nullptr, *FStorage = nullptr, *FSupplier = nullptr, *FProducer = nullptr, *FProducerParent = nullptr;
    summary_ui::TSyncGuard FSync;
};
