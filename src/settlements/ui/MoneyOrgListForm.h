#pragma once
// The window design the counterparty balances and the turnover sheet share: the tool bar and
// pop-up menu, the page "Общие" with the counterparty type, storage, detailing and shipping
// settings, the sort and balance filter lists, the page "Данные" with the read-only grid, the
// type-ahead text under it and the totals panel, the background load with its storage text
// warning, and the counterparty card of the current row.
//
// A load disables the window's controls and detaches the grid; whatever ends it (rows,
// Stop, an error while starting or finishing) the controls, the grid and the list come back.
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class TDBThread;
class TGridTypeAhead;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;
struct TLedgerQuery;

class TMoneyOrgListForm : public QWidget
{
    Q_OBJECT
public:
    TMoneyOrgListForm(QWidget *parent, const QString &caption);
    ~TMoneyOrgListForm() override;

    MemDataSet CDS;

    QToolBar *ToolBarButtons = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonAdd = nullptr, *SpButtonCheckPayTovar = nullptr, *SpButtonPrint = nullptr,
            *SpButtonKart = nullptr, *SpeedButtonGr = nullptr, *SpeedButtonPie = nullptr;
    QAction *Nadd = nullptr, *NAgent = nullptr;
    QMenu *PopupMenu = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetFirst = nullptr, *TabSheetData = nullptr;
    QComboBox *EditSort = nullptr, *EditOstatFilter = nullptr, *EditOrgType = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    QCheckBox *CheckDetailStorages = nullptr, *CheckOtgruska = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *BufferText = nullptr;
    TGridTypeAhead *TypeAhead = nullptr;
    TRepoManager *RepoManager = nullptr;

    QString ThSearchBuffer() const;
    bool IsLoading() const { return FThread != nullptr; }
    bool IsShown() const { return CDS.Active(); }
    // Shows the storage column while detailing by storages.
    void CheckNameStorageColumn();
    // The current row's counterparty (0 without a row).
    qint64 CurrentOrg() const;
    // "Карточка": the card of the current counterparty over the given dates.
    void SpButtonKartClick(double MinDate, double MaxDate);
    // Waits, letting events run, until a running load has ended.
    void WaitOpen();

protected:
    // The settings page grows rows through this layout.
    QFormLayout *Settings = nullptr;
    QGridLayout *Panel = nullptr;
    // A money label of the panel at row/column (0: head row).
    QLabel *PanelLabel(const char *name, int row, int column);
    // The settings rows after the window's own first row, with the lists' items.
    void AddSettingsRows(const QStringList &Sorts, const QStringList &Filters);
    // The grid's columns (field, title; the first one wider) and the panel's column heads.
    void AddColumnsAndHeads(const char *const (*Columns)[2], int Count, int FirstWidth, int Width, const QString &DebitHead,
                            const QString &CreditHead);
    void PanelRow(int row, const QString &title);
    // The storage text check; true when the load may go on.
    bool CheckStorageText();
    // Runs q on a query thread into CDS; end(shown) runs on the main thread once the controls
    // are back, with shown false when the load was stopped or failed.
    void StartLoad(const TLedgerQuery &q, const QString &waitText, const QString &errorHeader, std::function<void(bool)> end);
    // Controls stored in the local settings in the window's class section.
    void ReadSaved(const QList<QObject *> &controls);
    void WriteSaved(const QList<QObject *> &controls);
    // The grid back on the list, the page "Данные" shown and focused.
    void ShowData();
    static bool Allowed(const char *key);

private:
    QPointer<TDBThread> FThread;
};
