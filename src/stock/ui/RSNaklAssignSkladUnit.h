#pragma once
// The report "Распределение товаров расходных накладных по сгенерированным приходным
// (возвраты, перебросы, генерация первичных приходов)": for every outgoing invoice the
// incoming invoices generated from its rows and the part not yet covered (print group
// "РаспределениеРасходовПоПриходам").
#include "NaklAssignReportBase.h"

class DateEdit;
class QCheckBox;
class QLabel;
class TTreeViewHelper;

class TRsNaklAssignSkladForm : public TNaklAssignReportBase
{
    Q_OBJECT
public:
    explicit TRsNaklAssignSkladForm(QWidget *parent = nullptr);
    ~TRsNaklAssignSkladForm() override;

    DateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr;
    QCheckBox *CheckFilterOnlyNonZeroBalance = nullptr, *CheckFilterOnlyInternalDocs = nullptr;
    CheckTreeView *EditSklad = nullptr, *ListDocReasons = nullptr;
    TTreeViewHelper *Sklad = nullptr, *DocReasons = nullptr;
    QLabel *LabSummary = nullptr, *LabSummaryNDS = nullptr, *LabBalance = nullptr, *LabBalanceNDS = nullptr;

    void Refresh();

protected:
    void AfterRun(TDBThread *Thread) override;
};
