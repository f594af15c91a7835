#pragma once
// The report "Распределение товаров приходных накладных по складам (торговым точкам)": for
// every incoming invoice how much of it left by transfers, to which recipients, and what
// remains, with the per-recipient totals under the grid (print group
// "РаспределениеПриходовПоСкладам").
#include "NaklAssignReportBase.h"

class DateEdit;
class QCheckBox;
class QLabel;
class TTreeViewHelper;

class TPrNaklAssignSkladForm : public TNaklAssignReportBase
{
    Q_OBJECT
public:
    explicit TPrNaklAssignSkladForm(QWidget *parent = nullptr);
    ~TPrNaklAssignSkladForm() override;

    DateEdit *EditPRDateFrom = nullptr, *EditPRDateTo = nullptr, *EditRSDateFrom = nullptr, *EditRSDateTo = nullptr;
    QCheckBox *CheckFilterOnlyWithPerebros = nullptr;
    CheckTreeView *EditSklad = nullptr, *EditSkladAssign = nullptr, *EditPrihOsnov = nullptr;
    TTreeViewHelper *Sklad = nullptr, *SkladAssign = nullptr, *PrihOsnov = nullptr;
    MemDataSet CDSSummary;
    TzvDBGrid *GridSummary = nullptr;
    QLabel *LabSummary = nullptr, *LabSummaryNDS = nullptr;
    QWidget *PanelBottom = nullptr;

    void Refresh();

protected:
    void AfterRun(TDBThread *Thread) override;

private:
    DataSource *FSummarySource = nullptr;
};
