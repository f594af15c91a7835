#pragma once
// The window "Отчет по забракованным сериям, выявленным при сканировании картотеки на
// забраковку": the incoming rows whose lots the stock scan matched with rejected series,
// filtered by kind of match, letter and invoice dates, storages, incoming reasons and the lots'
// processed mark; the returned and otherwise shipped quantities; selection on IsSelected;
// printing (group "BadSRep"); and the hand-over of chosen rows to the register of detected
// rejected series. Filters are kept in the workstation's settings, section "TBadSeriesRepForm".
#include "BadSeriesRepQuery.h"
#include "DateTime.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class CheckTreeView;
class TDBThread;
class TRepoManager;
class TTreeViewHelper;
class TzvDBGrid;

class TBadSeriesRepForm : public QWidget
{
    Q_OBJECT
public:
    explicit TBadSeriesRepForm(QWidget *parent = nullptr);
    ~TBadSeriesRepForm() override;

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr, *TabGeneral = nullptr, *TabStorages = nullptr, *TabDocReasons = nullptr,
            *TabDocReasonsADV = nullptr;
    DateEdit *EditMinDatabadseria = nullptr, *EditMaxDataBadSEria = nullptr, *EditMinDatePR = nullptr,
             *EditMaxDAtePR = nullptr;
    QComboBox *EditDateType = nullptr, *CheckIsChecked = nullptr, *EditDetailStorages = nullptr, *EditOrder = nullptr;
    QCheckBox *CheckFilterType[8] = {};
    CheckTreeView *ListStorages = nullptr, *ListDocReasons = nullptr, *ListDocReasonsADV = nullptr;
    QAction *ActionRefresh = nullptr, *ActionPrint = nullptr, *ActionBadSeriesReport = nullptr, *NSelectOne = nullptr,
            *NSelAll = nullptr, *NSelNone = nullptr, *NSelInvert = nullptr, *NFilterSelected = nullptr;
    QLabel *LabPosCNT = nullptr;
    TRepoManager *RepoManager = nullptr;

    bool Loading() const { return !FThread.isNull(); }
    TBadSeriesRepFilter Filter() const;
    // 0 select all, 1 clear, 2 invert ("Выделить все", "Снять пометки…", "Инвертировать…").
    void SetSelection(int How);

private:
    void Refresh();
    void EndLoad(TDBThread *t);
    void HandOver();
    void ReadSettings();
    void WriteSettings();
    void ApplySelectedFilter();

    QPointer<TDBThread> FThread;
    TTreeViewHelper *FStorages = nullptr, *FDocReasons = nullptr, *FDocReasonsADV = nullptr;
    // Kept between hand-overs.
    DateTime FReportDate = 0;
    QString FReportComment;
    int FReportChoice = 0;
};
