#pragma once
// The summary turnover by storages window: per storage (or storage and supplier) the balances,
// receipts and issues of a period in three prices, and under it the eleven totals rows. The
// window's rate list stays empty, so neither grid has per-rate columns. The summary turnover by
// suppliers is this window looped over the lot's supplier (its protected constructor): every
// column of each section in the grid, the rate list of the "nds" enumeration, the supplier groups
// acting, no detail switch.
#include "ReportFormUnit.h"
#include "TurnoverByStoragesBlock.h"

#include <memory>
#include <vector>

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvRefElement;

class TOborotSummaryStoragesForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOborotSummaryStoragesForm(QWidget *parent = nullptr);
    ~TOborotSummaryStoragesForm() override;

    void SpButtonPrintClick();
    void ApplyOrder();
    void CheckDetailChange();
    MemDataSet *SummaryDataSet() const { return CDS_SUMMARY.get(); }

    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QComboBox *EditOrder = nullptr, *CheckDetail = nullptr, *EditStatus = nullptr;
    QCheckBox *CheckNotSuspendCleanData = nullptr;
    TzvComboEdit *EditFinance = nullptr, *EditStorage = nullptr, *EditSupplier = nullptr;
    QLineEdit *EditFiltNDS = nullptr, *EditFiltNDSIn = nullptr, *EditFiltNDSOut = nullptr;
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *StorageGroups = nullptr, *Suppliers = nullptr,
                    *OrgGroups = nullptr, *DocReasons = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    QWidget *NNVariants = nullptr;
    TzvDBGrid *GridSummary = nullptr;
    QAction *ActionPrint = nullptr;

protected:
    TOborotSummaryStoragesForm(QWidget *parent, bool BySuppliers);
    QString Subject() const override
    {
        return QStringLiteral("суммарной оборотной ведомости товаров по складам");
    }
    // The statement's filters as the window holds them (the rate list included).
    TTurnoverByStoragesParams TurnoverParams() const;
    const bool FBySuppliers = false;
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    bool HasSelection() const override { return false; }
    void AfterShow(TDBThread *Thread) override;
    void RepoNeedData() override;
    void WriteSettings() override;
    void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) override;

private:
    DataSource *DSSummary = nullptr;
    std::unique_ptr<MemDataSet> CDS_SUMMARY, CDSRepo;
    std::vector<int> FNDSArr;   // by storages never filled: the statement gets no per-rate columns
    int FDesignedSummaryHeight = 150;
    void build();
};
