#pragma once
// "Динамика остатков и выручек на складах": per storage the stock and revenue of the month against
// the previous month and the same month a year back, with the forecast of the month, and the row
// "ИТОГО:" last (bold on the button face colour). Negative numbers show red.
//
// - Kept: "EditOrder" and "defaultPMExportIndex" in the window class's section, "EditBalances"
//   through the component store, the checked reasons of the outgoing documents.
// - With the local setting UseOnlyCurrentStorage only the workstation's storage is checked and the
//   storage picker and tree are disabled.
// - No totals of its own: "Суммы" stays disabled and VARSummary carries an empty totals object.
#include "ReportFormUnit.h"
#include "SummaryStatementWidgets.h"
#include "SummaryStoragesBalancesDinamicQuery.h"

class CheckTreeView;
class DateEdit;
class QComboBox;
class TNNVariantsForm;
class TTreeViewHelper;
class TTreeViewHelperGoodsGroups;
class TzvComboEdit;
class TzvRefElement;

class TSummaryStoragesBalancesDinamicForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSummaryStoragesBalancesDinamicForm(QWidget *parent = nullptr);
    ~TSummaryStoragesBalancesDinamicForm() override;

    TStoragesDinamicParams Params();
    // "Today" for an empty calculation date (replaceable for tests).
    QDate Today = QDate::currentDate();

    QComboBox *EditOrder = nullptr, *EditFilterLiveNeed = nullptr, *EditFilterIsNarcotic = nullptr, *EditInfoPreqIn = nullptr,
              *EditBalances = nullptr;
    DateEdit *EditMaxDate = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditSupplier = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListSuppliers = nullptr, *ListGoodsGroups = nullptr,
                  *ListOutDocReasons = nullptr;
    QWidget *TabSheetNNVariants = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *CheckNDS = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FSuppliers = nullptr, *FOutDocReasons = nullptr;
    TTreeViewHelperGoodsGroups *FGoodsGroups = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("динамике остатков и выручек на складах"); }
    void BuildQuery(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    QString ExportSection() const override { return QStringLiteral("export_prihprod_scripts"); }
    QList<QPair<QString, Variant>> ScriptVars() const override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;
    qint64 FilterStorageID() const override;
    void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) override;

private:
    void build();
    TzvRefElement *FStorage = nullptr, *FSupplier = nullptr;
    summary_ui::TSyncGuard FSync;
};
