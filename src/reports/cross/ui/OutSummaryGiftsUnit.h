#pragma once
// "Отчет по подаркам в рознице" (OutSummaryGiftsQuery): the gifts given in receipts over a
// period per gift and base goods with the chosen splits, six totals under the grid, row
// selection, print, the export scripts of "export_out_summary_gifts_scripts" (the result as
// "Dataset" and the window's variables) and the goods movement of the gift goods.
//
// - "Полная максимальная детализация" switches every split on and disables the six boxes.
// - A chosen storage wins over a typed one, which wins over the storages tree.
// - Every opening starts with the current month up to today; kept in "TOutSummaryGiftsForm":
//   the seven split keys and the default export item.
// - A failure while the statement is built shows "Ошибка при генерации отчета по подаркам".
#include "OutSummaryGiftsQuery.h"
#include "ReportFormUnit.h"

#include <functional>

class CheckTreeView;
class DateEdit;
class QCheckBox;
class TTreeViewHelper;
class TzvComboEdit;
class TzvRefElement;

class TOutSummaryGiftsForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutSummaryGiftsForm(QWidget *parent = nullptr);
    ~TOutSummaryGiftsForm() override;

    TOutSummaryGiftsQuery Query() const;
    void EditDetailFullClick();

    // Today for the opening period (the program's clock unless replaced before ReadSettings).
    static std::function<DateTime()> Today;

    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *NdvigNN = nullptr;
    QToolButton *ToolButtonScripts = nullptr;
    QTabWidget *Pager = nullptr;
    DateEdit *EditMinData = nullptr, *EditMaxData = nullptr;
    TzvComboEdit *EditSupplier = nullptr, *EditStorage = nullptr;
    QCheckBox *EditDetailCena = nullptr, *EditDetailCenaIn = nullptr, *EditDetailSklad = nullptr, *EditDetailPost = nullptr,
              *EditDetailOsnov = nullptr, *EditDetailUsers = nullptr, *EditDetailFull = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListDocReasons = nullptr, *ListUsers = nullptr;
    QLabel *LabSummarySup = nullptr, *LabSummaryOut = nullptr, *LabMargin = nullptr, *LabCompensation = nullptr,
           *LabSummaryFull = nullptr, *LabMarginFull = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("отчету по подаркам"); }
    QString BuildErrorHeader() const override { return QStringLiteral("Ошибка при генерации отчета по подаркам"); }
    QString DoneErrorHeader() const override { return QString(); }
    void BuildQuery(TDBThread *Thread) override;
    QString RowKey() const override { return QStringLiteral("IDPRIMARY"); }
    void AfterShow(TDBThread *Thread) override;
    QString ExportSection() const override { return QStringLiteral("export_out_summary_gifts_scripts"); }
    QList<QPair<QString, Variant>> ScriptVars() const override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;

private:
    QList<QPair<QString, QCheckBox *>> splits() const;
    TzvRefElement *FSupplier = nullptr, *FStorage = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FParentOrgs = nullptr, *FDocReasons = nullptr, *FUsers = nullptr;
};
