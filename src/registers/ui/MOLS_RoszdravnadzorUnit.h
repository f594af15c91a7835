#pragma once
// The window of the vital-drug price monitoring report (one instance): the page "Данные" with
// the report over STAT_CURR, its gathering, filter, marks, totals, export and print; the page
// "Справочники" with the service's lists; the page "Настройки". The report and the lists are
// read on one read attachment transaction owned by the window.
#include "MOLSReport.h"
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
class TRepoManager;
class TzvDBGrid;

class TMOLS_RoszdravnadzorForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMOLS_RoszdravnadzorForm(QWidget *parent = nullptr);
    ~TMOLS_RoszdravnadzorForm() override;
    // The one window: shown again when it exists, else created.
    static TMOLS_RoszdravnadzorForm *ShowInstance();
    static TMOLS_RoszdravnadzorForm *Instance();

    MemDataSet Report;
    TzvDBGrid *StatGrid = nullptr;
    DataSource *DS = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr, *TabBooks = nullptr, *TabSettings = nullptr;
    DateEdit *EditDate = nullptr;
    QLabel *LabCount = nullptr, *ThSearchBuffer = nullptr, *LabSumma = nullptr, *LabSummaOut = nullptr;
    QAction *ActionOpen = nullptr, *ActionNew = nullptr, *ActionRegBarcodes = nullptr, *ActionCheck = nullptr,
            *ActionCheckOrgs = nullptr, *ActionGoodsList = nullptr, *ActionProducer = nullptr, *ActionHide = nullptr,
            *ActionExport = nullptr, *ActionPrint = nullptr, *ActionDelete = nullptr;
    QAction *NFilterNotReg = nullptr, *NFilterReg = nullptr, *NFilterSel = nullptr, *NFilterNotSel = nullptr,
            *NFilterMax = nullptr, *NFilterNotMax = nullptr, *NFilterFirst = nullptr, *NFilterNotFirst = nullptr;
    QAction *ActionBookRefresh = nullptr, *ActionBookLoad = nullptr, *ActionBookLink = nullptr, *ActionBookAdd = nullptr;
    QAction *NSelAll = nullptr, *NSelNone = nullptr, *NSelInvert = nullptr, *N2 = nullptr;
    QMenu *FilterMenu = nullptr;
    QCheckBox *CheckOnlyLiveNeed = nullptr, *CheckOnlyWithProducers = nullptr;
    QComboBox *ComboNDS = nullptr;
    TRepoManager *RepoManager = nullptr;
    // The service's lists, one dataset per tab of "Справочники".
    QTabWidget *BooksControl = nullptr;
    MemDataSet Books[5];
    TzvDBGrid *BookGrids[5] = {};

    // "Открыть": reopens the report keeping the current row, then the totals.
    void OpenReport();
    // "Новый": the checks and the gathering; returns at once (the thread ends on its own).
    void NewReport();
    bool Gathering() const { return !FThread.isNull(); }
    TMOLSFilterItems FilterItems() const;
    void ApplyFilter();
    void ShowSumma();
    void Export(const QString &FileName);
    void OpenBook(int tab);
    // The code registration with its dialogs, the barcode pass, the mark by condition.
    void RegisterCodes();
    void RegisterBarcodes();
    void MarkByCondition();
    // Loads the list of a tab (0 points, 1 goods, 3 suppliers) from a file (empty: asked).
    void LoadBook(int tab, const QString &FileName);
    // The incremental search by a typed character in the NAME column.
    void SearchKey(QChar c);

protected:
    // Typing in the name column of the report searches by the start of the name.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetGridColorRules();
    void MarkAll(TMOLSMark mode);
    void ToggleMark();
    void ThreadMOLSTerminate(TDBThread *t);
    void ReadSettings();
    void WriteSettings();

    QPointer<TDBThreadMOLS> FThread;
    int FSummaGuard = 0;
    quint32 FColorFont = 0x808080, FColorBack = 0x1FFFFFFF, FColorNotSel = 0x1FFFFFFF, FColorNotSelBk = 0xC0C0C0;
};
