#pragma once
// "Доп.задания для путевых листов": the journal of additional jobs, newest date first, read in
// the background ("Сбор данных", Stop allowed) with its storage filter (chosen or typed), the
// box "Не распределенные" and the start date; the box and the date are kept in the local
// settings. "Добавить", "Изменить" and "Удалить" need "OPER:WAYBILLJOB:EDIT"; after an edit
// only the edited row is read again.
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class TDBThread;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;
struct WayBillJobFilter;

class TWayBillJobJournalForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TWayBillJobJournalForm(QWidget *parent = nullptr);
    ~TWayBillJobJournalForm() override;

    // Full: reload in the background; otherwise read the job ID again and merge it.
    void Open(bool full, qint64 ID);
    bool IsRunning() const { return !FThread.isNull(); }
    WayBillJobFilter Filter() const;

    void ActionAddExecute();
    void ActionEditExecute();
    void ActionDeleteExecute();

    MemDataSet MainCDS;
    TzvDBGrid *Grid = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    QCheckBox *CheckEmptyIDWayBills = nullptr;
    DateEdit *MinDateEdit = nullptr;
    QAction *ActionRefresh = nullptr, *ActionAdd = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr;

private:
    DataSource *FDS = nullptr;
    TzvRefElement *FStorage = nullptr;
    QPointer<TDBThread> FThread;
    qint64 FLocateID = 0;
    bool FCanEdit = false;

    void OpenDone(TDBThread *Sender);
    qint64 currentID() const;
    void setControlsEnabled(bool on);
};
