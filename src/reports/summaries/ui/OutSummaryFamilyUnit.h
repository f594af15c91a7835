#pragma once
// The window shared by the summary sales statements (by buyers, by the lots' suppliers, by
// days, by storages): the filter pages, the totals panel, the per-row booking into the totals
// by VAT rate, the sort step, print and the charts. Each statement gives its kind, caption and
// grid; the by-storages window adds its group detail and forecast.
//
// - Kept in the section of the window class: "Status", "EditOrder", "Detail",
//   "FilterOnlyDiskont" (by days "Status" and "FilterOnlyDiskont" only), and the checks of the
//   reasons tree. The period, the pickers, CheckOplat and the VAT edits start empty.
// - Charts: the bar chart (30 rows and "Другие") and the pie chart (rows above 0) of the sum
//   that the order names (SUMMARY_SUP, SUMMARY_MARGIN, else SUMMARY_OUT); by days a line chart
//   of SUMMARY in date order. Guards: "Не открыта таблица!" (bar, line), "Таблица не открыта"
//   (pie), "Таблица не открыта!" (print).
#include "OutSummaryGoodsOrgsQuery.h"
#include "ReportFormUnit.h"
#include "SummaryStatementWidgets.h"

#include <functional>
#include <vector>

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class TNNVariantsForm;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvRefElement;

class TOutSummaryFamilyForm : public TReportForm
{
    Q_OBJECT
public:
    ~TOutSummaryFamilyForm() override;

    TOutSummaryKind Kind() const { return FKind; }
    // The filters as the controls stand.
    TOutSummaryParams Params();
    void SortStep();
    void CheckDetailChange();
    void SpeedButtonGrClick();
    void SpeedButtonPieClick();
    const std::vector<int> &NDSArr() const { return FNDSArr; }

    // "Общие"
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QComboBox *CheckDetail = nullptr, *EditOrder = nullptr, *EditStatus = nullptr, *EditFactura = nullptr;
    QCheckBox *CheckDetailNNGrP = nullptr;
    TzvComboEdit *EditFinance = nullptr, *EditUser = nullptr, *EditManager = nullptr;
    QLineEdit *EditFiltNDS = nullptr, *EditFiltNDSIn = nullptr, *EditFiltNDSOut = nullptr;
    // Tree and picker pages
    TzvComboEdit *EditStorage = nullptr, *EditSupplier = nullptr, *EditOrg = nullptr;
    QCheckBox *CheckFilterOnlyDiskont = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListSuppliers = nullptr, *ListOrgs = nullptr,
                  *ListDocReasons = nullptr, *ListGoodsGroups = nullptr;
    QWidget *TabSheetNNVariants = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    // "Оплата товара"
    QComboBox *CheckOplat = nullptr;
    DateEdit *MinOplatDate = nullptr, *MaxOplatDate = nullptr;
    // Totals
    QLabel *LabNacenka = nullptr, *LabNacenkaPercent = nullptr, *LabDiscount = nullptr, *LabDiscountPercent = nullptr,
           *LabSummaryOut = nullptr, *LabSummaryIn = nullptr, *LabSummaryInLast = nullptr, *LabForecast = nullptr;
    QAction *SpButtonRefresh = nullptr, *CheckNDS = nullptr, *SpButtonPrint = nullptr, *SpeedButtonGr = nullptr,
            *SpeedButtonPie = nullptr;

protected:
    TOutSummaryFamilyForm(QWidget *parent, TOutSummaryKind Kind, const QString &Caption, const QStringList &DetailItems,
                          const QString &OrderName);
    // The grid's own columns before the VAT family.
    virtual void AddColumns() = 0;
    bool HasSelection() const override { return false; }
    TDBThread *CreateThread() override;
    void BuildQuery(TDBThread *Thread) override;
    QString RowKey() const override;
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    QString DoneErrorHeader() const override { return QString(); }
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;
    qint64 FilterStorageID() const override;
    // The name fields the order "Наименование" sorts by.
    virtual QString NameOrder() const { return QStringLiteral("name"); }
    // Completes the creation (pickers, trees, settings, VAT columns); subclasses call it last.
    void FormCreate();

    TOutSummaryKind FKind;
    std::vector<int> FNDSArr;
    TzvRefElement *FFinance = nullptr, *FUser = nullptr, *FStorage = nullptr, *FSupplier = nullptr, *FOrg = nullptr,
                  *FManager = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FSuppliers = nullptr, *FOrgs = nullptr,
                    *FDocReasons = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;
    QWidget *FCommon = nullptr;
    QGridLayout *FCommonGrid = nullptr;
    int FCommonRow = 0;
    void commonLine(const QList<QWidget *> &Widgets, const QString &Caption);

private:
    void synced(const std::function<void()> &step) { FSync.Run(step); }
    // The sum the charts show and its title line.
    QPair<QString, QString> chartSum() const;
    summary_ui::TSyncGuard FSync;
};
