#pragma once
// The window "Спецификация по услугам" of one client contract over TOrgsSpecSJ: the rows with
// their services, the order box EditOrder (kept in the local settings, taking effect at the
// next load) and the actions "Создать запись" (Ins), "Изменить запись" (F2), "Удалить запись"
// (Del). At most one such window exists; ShowOrgsSpecSJ makes it when needed, points it at a
// contract and loads it on a query thread. The window checks no rights: the contracts journal
// gates access to it.
#include "InterfaceFindRecordUnit.h"
#include "InterfaceOpenUnit.h"
#include "OrgsSpecSJ.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class QAction;
class QComboBox;
class QToolBar;
class TDBThread;
class TzvDBGrid;

class TOrgsSpecSJForm : public QDialog, public IInterfaceOpen, public IInterfaceFindRecord
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOrgsSpecSJForm(QWidget *owner = nullptr);
    ~TOrgsSpecSJForm() override;

    // The one window, or null.
    static TOrgsSpecSJForm *Instance();

    TOrgsSpecSJ Spec;
    qint64 ID() const { return Spec.ID; }
    // Sets the contract and refreshes the caption.
    void SetID(qint64 Value);
    void UpdateCaption();

    // ---- IInterfaceOpen: the rows of contract ID (0: the window's own), then row IDRow current.
    void Open(qint64 ID = 0, qint64 IDRow = 0) override;
    bool IsOpened() override { return Spec.List.Active(); }
    bool IsOpening() override { return !FThread.isNull(); }
    bool IsDocument() const { return true; }
    MemDataSet *MainDS() { return &Spec.List; }
    // ---- IInterfaceFindRecord
    bool FindRecord(const QString &FName, const QString &FValue) override { return Spec.FindRecord(FName, FValue); }

    void ActionRefreshExecute();
    void ActionInsertExecute() { editRow(true); }
    void ActionEditExecute() { editRow(false); }
    // Raises the database's error (a row that participants use): the list stays as it was.
    void ActionDeleteExecute();

    QToolBar *ToolBar = nullptr;
    QAction *SpeedButtonRefresh = nullptr, *ActionInsert = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr;
    QComboBox *EditOrder = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;

private:
    QPointer<TDBThread> FThread;
    void editRow(bool IsNew);
    void openTerminate(TDBThread *Sender, qint64 IDRow);
};

// Makes the one services window when there is none (under a wait cursor), points it at
// the client contract ContractID and loads it.
TOrgsSpecSJForm *ShowOrgsSpecSJ(qint64 ContractID);
void RegisterOrgsSpecSJ();
