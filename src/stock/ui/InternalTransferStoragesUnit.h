#pragma once
// The window "Распределение товара между складами": for every goods with a balance at the
// donor one block of rows per receiving storage, quantities typed or written by scripts, and
// their sums at current prices overall and per receiving storage. The rules are in
// InternalTransferStorages.h; the window binds them to its pages, trees, grid and menus.
// "Накладные" and the page "Генерация накладных" have no behaviour and stay disabled.
#include "InternalTransferStorages.h"
#include "MemDataSet.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class CheckTreeView;
class ColorBox;
class DataSource;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TDBThread;
class TTreeViewHelperDocReasons;
class TTreeViewHelperStorages;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TInternalTransferStoragesForm : public QWidget
{
    Q_OBJECT
public:
    explicit TInternalTransferStoragesForm(QWidget *parent = nullptr);
    ~TInternalTransferStoragesForm() override;

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QTabWidget *PageControl = nullptr;
    QToolBar *ToolBarButtons = nullptr;
    QAction *SpButtonRefresh = nullptr, *ToolButton1 = nullptr, *ActionFilter = nullptr, *NFilterQnt = nullptr,
            *NFilterBlock = nullptr, *NFilter1 = nullptr, *SpButtonScripts = nullptr, *BtnDetailSummary = nullptr,
            *BitBtnShowSumma = nullptr, *NDvigFrom = nullptr, *NDvigTo = nullptr, *NDvigCodeFrom = nullptr,
            *NDvigCodeTo = nullptr, *SpButtonDoNaklad = nullptr;
    QMenu *PMScripts = nullptr, *PMFilter = nullptr;
    QSpinBox *EditDays = nullptr, *EditDaysOut = nullptr, *EditSpeedRebuildPeriod = nullptr,
             *EditFilter1MinBalanceStorageFrom = nullptr, *EditFilter1MaxBalanceStorageTo = nullptr;
    QDoubleSpinBox *EditFilter1MinSpeedStorageTo = nullptr;
    QComboBox *EditOrder = nullptr, *EditSpeedFormula = nullptr;
    QCheckBox *CheckHideRepeats = nullptr;
    // The stored list of field names (hidden) and the same list by column titles, which the user
    // reads and edits.
    QLineEdit *EditHideRepeatFields = nullptr, *EditHideRepeatTitles = nullptr;
    ColorBox *EditLineColor = nullptr;
    TzvComboEdit *EditStorageFrom = nullptr, *EditOsn = nullptr;
    CheckTreeView *ListStoragesTo = nullptr, *ListDocReasons = nullptr;
    TTreeViewHelperStorages *StoragesTo = nullptr;
    TTreeViewHelperDocReasons *DocReasons = nullptr;
    QWidget *PanelSummary = nullptr;
    QLabel *LabSummaryCap = nullptr, *LabSummary = nullptr;
    QTimer *TimerRefresh = nullptr;

    qint64 DonorID() const;
    void SetDonorID(qint64 ID);
    bool Loading() const { return !FThread.isNull(); }
    // The running totals as the labels show them.
    const TTransferTotals &Totals() const { return FTotals; }
    // The per-storage sum label of a receiving storage (nullptr when there is none).
    QLabel *StorageSummaryLabel(qint64 Storage) const { return FStorageLabels.value(Storage); }
    // A typed quantity on the current row (what the in-place editor hands over on OK).
    void TypeQuantity(const QString &Text);
    // Runs the script of a "Скрипты" item.
    void RunScript(QAction *Item);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void Refresh();
    void EndLoad(TDBThread *t);
    void ShowSummary();
    void ShowLabels();
    void ApplyFilter();
    void Clear();
    void Dvig(bool Donor);
    void GridKeyPress(const QString &Text);
    void ReadSettings();
    void WriteSettings();
    QList<QObject *> storedControls() const;
    TTransferFilter currentFilter() const;

    TzvRefElement *FDonor = nullptr;
    QPointer<TDBThread> FThread;
    TTransferTotals FTotals;
    QMap<qint64, QLabel *> FStorageLabels;
    QList<QLabel *> FStorageNames;
    QString FSearch;
};
