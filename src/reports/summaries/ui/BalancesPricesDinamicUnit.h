#pragma once
// "Динамика цен за период (остатки)": the stock at two dates by the user's sale-price ranges
// (BalancesPricesDinamicQuery), with the average and weighted prices, values, margins and their
// changes in percent.
//
// - The bounds live in a small in-memory table (one currency field MAX_PRICE kept ascending)
//   with the popup "Добавить" / "Удалить"; kept as "PRICES" ("100;500") with "min_date" and
//   "max_date" in the window class's section.
// - Formats by field name, the first rule that matches deciding: PRICE or SUMMA two decimals,
//   QUANTITY three, PERCENT one; so the change columns of prices and sums show two decimals.
#include "BalancesPricesDinamicQuery.h"
#include "ReportFormUnit.h"
#include "SummaryStatementWidgets.h"

#include <memory>

class CheckTreeView;
class DataSource;
class DateEdit;
class MemDataSet;
class QComboBox;
class QLineEdit;
class TNNVariantsForm;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TBalancesPricesDinamicForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBalancesPricesDinamicForm(QWidget *parent = nullptr);
    ~TBalancesPricesDinamicForm() override;

    TBalancesPricesParams Params();
    // The bounds in ascending order (a row being edited is posted first).
    std::vector<double> Prices();
    void N1Click();  // "Добавить"
    void N2Click();  // "Удалить"
    // "Today" for an empty date (replaceable for tests).
    QDate Today = QDate::currentDate();

    DateEdit *EditMinData = nullptr, *EditMaxData = nullptr;
    std::unique_ptr<MemDataSet> CDSPrices;
    DataSource *DSPrices = nullptr;
    TzvDBGrid *zvDBGrid1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr;
    QComboBox *EditFilterLiveNeed = nullptr, *EditFilterIsNarcotic = nullptr, *EditInfoPreq = nullptr;
    QLineEdit *EditFiltNDSOut = nullptr;
    TzvComboEdit *EditProducer = nullptr, *EditProducerParent = nullptr, *EditSupplier = nullptr, *EditStorage = nullptr;
    CheckTreeView *ListSuppliers = nullptr, *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListGoodsGroups = nullptr;
    QWidget *TabSheetNNVariants = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FSuppliers = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("динамике цен за период"); }
    QString BuildErrorHeader() const override { return QString(); }
    QString DoneErrorHeader() const override { return QStringLiteral("Ошибка при завершении запроса"); }
    void BuildQuery(TDBThread *Thread) override;
    QString RowKey() const override { return QString(); }
    void AfterShow(TDBThread *Thread) override;
    QString ExportSection() const override { return QStringLiteral("export_prihprod_scripts"); }
    QList<QPair<QString, Variant>> ScriptVars() const override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;

private:
    void build();
    void setPrices(const std::vector<double> &Prices);
    TzvRefElement *FStorage = nullptr, *FSupplier = nullptr, *FProducer = nullptr, *FProducerParent = nullptr;
    summary_ui::TSyncGuard FSync;
};
