#pragma once
// "Сводная ведомость реализации товаров по ценовым диапазонам": the sales of a period by the
// bands of the user's range table (RealizDiapazonBlock), optionally per storage, with the totals
// labels summed by the query thread. The document-sum window (RealizDiapazonSumUnit) is this
// window over invoice sums.
//
// - Kept: the range table under "diapazon" in the window class's section; the start price, the
//   period, the storage detail and the order in "common_components"; the checked storages and
//   reasons.
// - With the local setting UseOnlyCurrentStorage only the workstation's storage is checked, the
//   tree is disabled and its condition applies.
#include "RealizDiapazonBlock.h"
#include "ReportFormUnit.h"
#include "SummaryStatementWidgets.h"

#include <memory>

class CheckTreeView;
class DataSource;
class DateEdit;
class MemDataSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TTreeViewHelper;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TRealizDiapazonForm : public TReportForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRealizDiapazonForm(QWidget *parent = nullptr);
    ~TRealizDiapazonForm() override;

    TRealizDiapazonParams Params();
    // The range table as rows (a row being edited is posted first).
    std::vector<TDiapazonRange> Ranges();
    void SetRanges(const std::vector<TDiapazonRange> &Ranges);

    DateEdit *EditMinData = nullptr, *EditMaxData = nullptr;
    QComboBox *EditOrder = nullptr;
    QCheckBox *CheckDIVSTORAGES = nullptr;
    QLineEdit *EditStartPrice = nullptr;
    TzvDBGrid *zvDBGrid1 = nullptr;
    std::unique_ptr<MemDataSet> CDSDiapazon;
    DataSource *DSDiapazon = nullptr;
    TzvComboEdit *EditOneSklad = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListDocREasons = nullptr;
    QLabel *LabProdSumma = nullptr, *LabZakupSumma = nullptr, *LabNacSumma = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonPrint = nullptr;
    TTreeViewHelper *FStorages = nullptr, *FReasons = nullptr;

protected:
    TRealizDiapazonForm(QWidget *parent, TDiapazonKind Kind);
    QString Subject() const override { return QStringLiteral("ценовым диапазонам"); }
    QString BuildErrorHeader() const override;
    QString DoneErrorHeader() const override;
    bool CanOpen() override;
    void BuildQuery(TDBThread *Thread) override;
    QString RowKey() const override { return QString(); }
    bool HasSelection() const override { return false; }
    void TakeResults(TDBThread *Thread) override;
    void AfterShow(TDBThread *Thread) override;
    void RepoNeedData() override;
    void ReadSettings() override;
    void WriteSettings() override;

    TDiapazonKind FKind;

private:
    void build();
    QString maxField() const;
    TzvRefElement *FStorage = nullptr;
    summary_ui::TSyncGuard FSync;
};
