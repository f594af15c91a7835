#pragma once
// The plan-against-fact report window both twins share (GoodsPlanReportBlock): the start, the
// number of months, the quantity filter, the counterparty picker with its tree and the reasons
// tree; the result shows per goods the period's fact, plan and difference and the same three per
// month, the month columns titled with the long month name.
//
// - A run first applies the period rules (GoodsPlanPeriod with Today and the earliest date the
//   user may see) and writes the start and the months back; a refused period shows its warning
//   and starts nothing.
// - Kept in the section named after the class: "DateStart", "Months", "FilterQNT".
// - A failure while the statement is built is shown under "Ошибка при генерации запроса: " and
//   the caption, one at completion under "Ошибка при завершении запроса для отчетной формы: " and
//   the caption.
// - CreateGridColumns drops the columns whose fields the last result lacks (fewer months) and
//   adds the missing month columns after the design columns.
#include "GoodsPlanReportBlock.h"
#include "ReportFormUnit.h"
#include "SummaryStatementWidgets.h"

#include <functional>

class CheckTreeView;
class DateEdit;
class QComboBox;
class QSpinBox;
class TTreeViewHelper;
class TzvComboEdit;
class TzvRefElement;

class TGoodsPlanReportBase : public TReportForm
{
    Q_OBJECT
public:
    ~TGoodsPlanReportBase() override;

    void CreateGridColumns();
    TGoodsPlanKind Kind() const { return FKind; }

    DateEdit *EditDateStart = nullptr;
    QSpinBox *EditMonths = nullptr;
    QComboBox *EditFilterQNT = nullptr;
    TzvComboEdit *EditOrg = nullptr;
    CheckTreeView *ListDocReasons = nullptr, *ListOrgs = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *NDvig = nullptr;
    // Today for the period (the program's clock unless replaced).
    std::function<DateTime()> Today;

protected:
    TGoodsPlanReportBase(QWidget *parent, TGoodsPlanKind Kind, const QString &Caption, const QString &PrintGroup,
                         const QStringList &FilterTexts);
    QString Subject() const override { return windowTitle(); }
    QString BuildErrorHeader() const override { return QStringLiteral("Ошибка при генерации запроса: ") + windowTitle(); }
    QString DoneErrorHeader() const override
    {
        return QStringLiteral("Ошибка при завершении запроса для отчетной формы: ") + windowTitle();
    }
    bool CanOpen() override;
    void BuildQuery(TDBThread *Thread) override;
    bool HasSelection() const override { return false; }
    void AfterShow(TDBThread *Thread) override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;
    qint64 CurrentGoodsID() const override;

private:
    TGoodsPlanKind FKind;
    TzvRefElement *FOrg = nullptr;
    TTreeViewHelper *FOrgs = nullptr, *FDocReasons = nullptr;
    summary_ui::TSyncGuard FSync;
};
