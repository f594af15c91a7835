#pragma once
// "Редактор периодических функций": the schedule of periodic commands in a grid, saved into the
// table the scheduler's timer reads, so a saved schedule takes effect at the next minute.
#include "MemDataSet.h"

#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QToolBar;
class TPeriodFuncScheduler;
class TzvDBGrid;

class TEditSchedulerForm : public QWidget
{
    Q_OBJECT
public:
    // Scheduler: the table to edit (the program's scheduler when null).
    explicit TEditSchedulerForm(TPeriodFuncScheduler *Scheduler = nullptr, QWidget *parent = nullptr);
    ~TEditSchedulerForm() override;

    MemDataSet Table;
    DataSource *DS = nullptr;
    TzvDBGrid *Grid = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *BtnAdd = nullptr, *BtnSave = nullptr;

    // The file dialog of the command's ellipsis: the chosen name, empty when cancelled.
    std::function<QString(const QString &Current)> ChooseFile;

    // The ellipsis of "Команда": the chosen file goes into the field and is posted.
    void CommandEditButtonClick();
    // "Добавить": a new row, the grid on its name.
    void BtnAddClick();
    // "Сохранить" (enabled as soon as a row is begun or changed): true when the schedule was written.
    bool BtnSaveClick();
    // The close question; false keeps the window open.
    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TPeriodFuncScheduler *FScheduler = nullptr;
};

// Opens the editor under a wait cursor.
void ShowSchedulerEditor();
// The program's one-minute timer of the scheduler (made once; the scheduler's program start is
// taken then).
void StartPeriodFuncTimer();
