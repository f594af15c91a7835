#pragma once
// The turnover sheet by goods window: per goods item (or per goods and lot, price, storage,
// supplier, producer) the balances, receipts and issues of a period in three prices, and under it
// the eleven totals rows. The sort, shipping status, detail boxes, column choices, the empty-rows
// box, the totals height and the additional reasons are kept between openings.
#include "ReportFormUnit.h"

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

class TOborotForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOborotForm(QWidget *parent = nullptr);
    ~TOborotForm() override;

    void SpButtonPrintClick();
    void ApplyColumnVisibility();
    MemDataSet *SummaryDataSet() const { return CDS_SUMMARY.get(); }

    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr, *EditMinDateIn = nullptr, *EditMaxDateIn = nullptr;
    QCheckBox *CheckNotSuspendCleanData = nullptr;
    QComboBox *EditOrder = nullptr, *EditStatus = nullptr, *EditShowNDS = nullptr, *EditShowMargin = nullptr;
    TzvComboEdit *EditFinance = nullptr, *EditStorage = nullptr, *EditSupplier = nullptr;
    QLineEdit *EditFiltNDS = nullptr, *EditFiltNDSIn = nullptr, *EditFiltNDSOut = nullptr;
    QCheckBox *EditDetailKart = nullptr, *EditDetailCena = nullptr, *EditDetailRS_cena = nullptr, *EditDetailSklad = nullptr,
              *EditDetailPost = nullptr, *EditDetailProducer = nullptr;
    TTreeViewHelper *Storages = nullptr, *ParentOrgs = nullptr, *StorageGroups = nullptr, *Suppliers = nullptr,
                    *OrgGroups = nullptr, *DocReasons = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    QWidget *NNVariants = nullptr;
    TzvDBGrid *GridSummary = nullptr;
    QAction *ActionPrint = nullptr;
    std::vector<int> NDSArr;

protected:
    QString Subject() const override { return QStringLiteral("оборотной ведомости по товарам"); }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    bool HasSelection() const override { return false; }
    void AfterShow(TDBThread *Thread) override;
    void RepoNeedData() override;
    void WriteSettings() override;
    void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) override;

private:
    QList<QObject *> storedControls() const;
    DataSource *DSSummary = nullptr;
    std::unique_ptr<MemDataSet> CDS_SUMMARY;
};
