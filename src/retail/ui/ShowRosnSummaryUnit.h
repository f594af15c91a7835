#pragma once
// "Итого по кассе:" (TShowRosnSummaryForm): the takings of the cash desk over a period, split by
// the ticked detail keys (RosnSummaryQuery), with the grand totals under the grid, print group
// "Итог по кассе" and a cash receipt order for the current row ("Приходник").
//
// - The detail boxes, the two computing boxes and the sort are kept in "TShowRosnSummaryForm".
// - Under the local setting UseOnlyCurrentStorage the storage and head-organisation filters
//   show the workstation's storage and cannot be changed.
// - Without the right OTHERUSERS only "all users" or the user himself can be chosen.
#include "ReportFormUnit.h"
#include "RosnSummaryQuery.h"

#include <array>

class DateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class TzvComboEdit;
class TzvRefElement;

class TShowRosnSummaryForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TShowRosnSummaryForm(QWidget *parent = nullptr);
    ~TShowRosnSummaryForm() override;

    TRosnSummaryFilter Filter() const;
    // Re-sorts the shown result by the order choice.
    void EditOrderChange();
    // Lays out the totals panel by the two computing boxes.
    void LayoutTotals();
    // "Приходник": a cash receipt order on the current row's sum.
    void BtnPrihOrdClick();

    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr, *BtnPrihOrd = nullptr, *N1 = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckMinTime = nullptr, *CheckMaxTime = nullptr;
    QLineEdit *EditMinTimeInterval = nullptr, *EditMaxTimeInterval = nullptr;
    TzvComboEdit *EditUser = nullptr, *EditSklad = nullptr, *EditParentOrg = nullptr;
    QComboBox *EditOrder = nullptr;
    QCheckBox *CheckCallSummPM = nullptr, *CheckCallSummContracts = nullptr;
    std::array<QCheckBox *, RosnDetailCount> Details{};
    std::array<QCheckBox *, 28> Reasons{};
    QLabel *LabSumma = nullptr, *LabSummaVoz = nullptr, *LabSummaItog = nullptr, *LabSummaPM = nullptr, *LabSummaVozPM = nullptr,
           *LabSummaItogPM = nullptr, *LabSummaContracts = nullptr, *LabSummaryContractsBonus = nullptr, *LabKol = nullptr,
           *LabKOlPM = nullptr, *LabAVGSumma = nullptr, *LabAVGSummaPM = nullptr, *LabAVGRowsCount = nullptr,
           *LabAvgRowsCountPM = nullptr, *LabSummaNacen = nullptr, *LabSummaNacenPM = nullptr;

protected:
    QString Subject() const override { return QStringLiteral("итогам по кассам"); }
    QString BuildErrorHeader() const override { return QStringLiteral("Ошибка при генерации запроса итогов по кассам"); }
    QString DoneErrorHeader() const override { return QStringLiteral("Ошибка при завершении запроса по контактам"); }
    QString WaitText() const override { return QStringLiteral("Идет сбор итогов по кассам"); }
    bool HasSelection() const override { return false; }
    void BuildQuery(TDBThread *Thread) override;
    QString RowKey() const override { return QStringLiteral("DATE_DOC"); }
    void AfterShow(TDBThread *Thread) override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;

private:
    TzvRefElement *FUser = nullptr, *FSklad = nullptr, *FParentOrg = nullptr;
    QWidget *FLinePM = nullptr, *FLineContracts = nullptr;
    void userChanged();
};
