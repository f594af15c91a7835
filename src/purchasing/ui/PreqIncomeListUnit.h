#pragma once
// "Реестр входящих заявок ": the customer requests with their amounts, loaded in a background
// query; marks, the execution and sending marks, delete, the package export and printing. The
// rules live in PreqIncomeList.h and PreqPackage.h; this window binds them to its controls.
#include "DateTime.h"
#include "MemDataSet.h"
#include "PreqIncomeList.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDBThread;
class TRepoManager;
class TSelectionRowsHelper;
class TzvComboEdit;
class TzvDBGrid;

class TPreqIncomeListForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPreqIncomeListForm(QWidget *parent = nullptr);
    ~TPreqIncomeListForm() override;

    // Loads the list; WaitFor keeps the caller until the query has ended.
    void Open(bool WaitFor = false);
    bool Loading() const { return !FThread.isNull(); }
    TPreqIncomeFilter FilterFromControls();
    void ShowSumma();

    void EditExecute();
    void InsertExecute();
    void DeleteExecute();
    void DateCloseExecute();
    void CloseAllExecute();
    void ToggleExportExecute();
    void ExportExecute();
    void PrintExecute();
    void SelectAll(int how); // 0 all, 1 none, 2 invert
    void SelectCurrent();
    void FilterSelectedExecute();

    qint64 CurrentID() const;
    bool IsMarked(qint64 id) const;

    // The date the writes call today; tests set it.
    std::function<DateTime()> Today;

    MemDataSet Table;
    QTabWidget *Pager = nullptr;
    QWidget *TabData = nullptr, *TabGeneral = nullptr;
    TzvDBGrid *Grid = nullptr;
    QToolBar *ToolBar = nullptr;
    QLineEdit *EditAdvInfo = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr, *EditUser = nullptr;
    QComboBox *EditOrder = nullptr, *EditPRFilter = nullptr, *DateCloseEdit = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr, *EditNowDate = nullptr, *EditMinSrok = nullptr,
             *EditMaxSrok = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonDvig = nullptr, *SpButtonInsert = nullptr, *SpButtonDelete = nullptr,
            *SpButtondateClose = nullptr, *ToolButton4 = nullptr, *SpButtonSetNaklad = nullptr, *BtnSetCash = nullptr,
            *SpeedButton2 = nullptr, *NExportPreqToPeloria = nullptr, *N4 = nullptr, *NSelectAll = nullptr,
            *NSelectRevert = nullptr, *NSelect = nullptr, *N9123123 = nullptr, *NFilterSelected = nullptr;
    QToolButton *BtnExport = nullptr;
    QLabel *LabSumma = nullptr, *LabProsroch = nullptr, *LabWithoutCloseSumma = nullptr, *LabCloseSumma1 = nullptr,
           *LabWithoutKartSumma = nullptr, *LabKartSumma1 = nullptr;
    TSelectionRowsHelper *Selection = nullptr;
    TRepoManager *RepoManager = nullptr;

private:
    bool checkTable();
    void openTerminate(TDBThread *Sender, qint64 ID);
    void applyMarksFilter();
    DateTime today() const;

    DataSource *FSource = nullptr;
    QPointer<TDBThread> FThread;
};

void RegisterPreqIncomeWindows();

// The ID held by a reference field's element; 0 without one.
qint64 PurchasingComboID(TzvComboEdit *edit);
