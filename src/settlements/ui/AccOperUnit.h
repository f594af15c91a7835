#pragma once
// The window "Операция со счетами": a thin shell over TAccOperDocument. The header fields move
// into the model before each save, the grid edits the model's postings, and the actions ask,
// save, discard, open, delete and warn as the document's rules say. Saving, discarding,
// deleting and choosing the operation type need "ACCOUNTS:ACCOPER:EDIT".
#include "AccOperDocument.h"
#include "InterfaceIDUnit.h"

#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class TzvComboEdit;
class TzvDBGrid;

class TAccOperForm : public QWidget, public IInterfaceID
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAccOperForm(QWidget *owner = nullptr);
    ~TAccOperForm() override;

    TAccOperDocument Doc;

    // IInterfaceID: the shown operation.
    void SetID(qint64 Value) override;
    qint64 GetID() override { return Doc.ID; }

    void ActionCreateDocExecute();
    // Saves with the alerts of the action; false when the save failed.
    bool ActionSaveDocExecute();
    void ActionDiscardChangesExecute();
    void ActionOpenDocExecute();
    void ActionDeleteDocExecute();
    void ActionPrintExecute();

    QToolBar *ToolBar = nullptr;
    QAction *ActionCreateDoc = nullptr, *ActionSaveDoc = nullptr, *ActionDiscardChanges = nullptr, *ActionOpenDoc = nullptr,
            *ActionPrint = nullptr, *ActionDeleteDoc = nullptr;
    QToolButton *ButtonExport = nullptr;
    QAction *ActionFixRow = nullptr, *ActionUnFixRow = nullptr;
    DateEdit *EditDateDoc = nullptr;
    QLineEdit *EditIDDoc = nullptr, *EditComment = nullptr;
    TzvComboEdit *EditOperType = nullptr; // bound to the operation types
    QLabel *LabOperType = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    QLabel *LabSummary = nullptr, *LabUserName = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool FLoading = false;
    void modelToControls();
    void controlsToModel();
    void refreshState();
    void operTypeChosen();
    void exportClick(QAction *item);
    // The save prompt before a new or another operation: false to stop.
    bool askSave();
};
