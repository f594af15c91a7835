#pragma once
// The window "Журнал операций со счетами" over TAccOperJournal: the filters, the list with its
// total, and the actions to open a new or the current operation and to delete one. As a modal
// chooser (SelectAccOper) it shows "Выбрать" and "Закрыть" and returns the chosen ID.
#include "AccOperJournal.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QWidget;
class TDBThread;
class TzvComboEdit;
class TzvDBGrid;

class TAccOperJournalForm : public QDialog
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAccOperJournalForm(QWidget *owner = nullptr, bool IsDialog = false);
    ~TAccOperJournalForm() override;

    TAccOperJournal Journal;

    // A full reload on a query thread (RefreshFULL, ID 0 or the list closed; WaitFor waits for
    // it) or the refresh of operation ID at once.
    void Open(bool RefreshFULL, qint64 ID, bool WaitFor = false);
    bool IsRunning() const { return !FThread.isNull(); }
    bool IsDialog() const { return FIsDialog; }
    // The modal chooser: the ID of the current row on "Выбрать", 0 otherwise.
    static qint64 SelectAccOper(QWidget *parent = nullptr);

    void ActionOpenExecute();
    void ActionNewDocExecute();
    void ActionOpenAccDocExecute();
    void ActionDeleteAccDocExecute();
    void ActionPrintExecute();

    QToolBar *ToolBar = nullptr;
    QAction *ActionOpen = nullptr, *ActionPrint = nullptr, *ActionNewDoc = nullptr, *ActionOpenAccDoc = nullptr,
            *ActionDeleteAccDoc = nullptr;
    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckFixMaxDate = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    QComboBox *EditOperType = nullptr, *EditOrder = nullptr;
    QLineEdit *EditID_DOC = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabSummary = nullptr;
    QWidget *PanelDialog = nullptr;
    QPushButton *ButtonSelect = nullptr, *ButtonClose = nullptr;

private:
    bool FIsDialog = false;
    QPointer<TDBThread> FThread;
    void openTerminate(TDBThread *Sender, qint64 ID);
    void filtersToModel();
    void showTotal();
};
