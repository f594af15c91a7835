#pragma once
// "Товарная спецификация": the single window listing and editing the agreed goods list of
// one contract, a supplier's (IsIn) or a buyer's. The list loads in the background (TDBThread,
// wait window "Просмотр спецификации") in the order chosen in EditOrder, which is kept in the
// local settings. "Создать запись" and "Изменить запись" open TEditOrgsSpecForm until a save
// succeeds or it is cancelled; "Удалить запись" deletes after the question and drops the row
// from the list without reloading. Saves and deletes are committed at once.
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QComboBox;
class QToolButton;
class TDBThread;
class TEditOrgsSpecForm;
class TzvDBGrid;

class TOrgsSpecGOODSForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOrgsSpecGOODSForm(QWidget *parent = nullptr);
    ~TOrgsSpecGOODSForm() override;

    // The window alive, if any.
    static TOrgsSpecGOODSForm *Instance();

    bool IsIn() const { return FIsIn; }
    void SetIsIn(bool Value);
    qint64 ID() const { return FID; }
    void SetID(qint64 Value);

    // Loads the list in the background and shows the row IDDetail (0: none) when done.
    void Open(qint64 IDDetail);
    bool IsRunning() const { return !FThread.isNull(); }
    bool FindRecord(const QString &FName, const QString &FValue);
    bool IsDocument() const { return true; }
    DataSet *MainDS() { return &Data; }

    void ActionEditExecute(bool Insert);
    void ActionDeleteExecute();
    void SpeedButtonRefreshClick();

    // Shows the row dialog modally; true on "Принять". Tests replace it.
    std::function<bool(TEditOrgsSpecForm &)> ExecDialog;

    MemDataSet Data;
    TzvDBGrid *Grid = nullptr;
    QComboBox *EditOrder = nullptr;
    QToolButton *SpeedButtonRefresh = nullptr;
    QAction *ActionInsert = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr;

private:
    bool FIsIn = true;
    qint64 FID = 0;
    DataSource *FSource = nullptr;
    QPointer<TDBThread> FThread;
    QList<QPair<QPointer<QWidget>, bool>> FDisabled;
    void setCaption();
    void restoreControls();
    void openTerminate(TDBThread *Sender, qint64 IDDetail);
    qint64 currentID() const;
};

// Creates the window when there is none, sets its side and contract and loads it.
TOrgsSpecGOODSForm *ShowOrgsSpecGoods(bool IsIn, qint64 IDContract);
