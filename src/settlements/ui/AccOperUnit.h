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
class Field;
class TRepoManager;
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
    // Shows the operation with the cursor on its posting ID_ROW (0: the first).
    void OpenDoc(qint64 ID, qint64 ID_ROW);
    qint64 GetID() override { return Doc.ID; }

    void ActionCreateDocExecute();
    // Saves with the alerts of the action; false when the save failed.
    bool ActionSaveDocExecute();
    void ActionDiscardChangesExecute();
    void ActionOpenDocExecute();
    void ActionDeleteDocExecute();
    void ActionPrintExecute();
    // The report variables of the print group "AccOper".
    void SetPrintVariables();

    // The account columns of the grid (code or name of a side): false for other fields.
    static bool AccountColumn(const Field *f, bool &Debet, bool &ByName);
    // The analytic accounts' select dialog for the current row: from a name column Text is the
    // search text, from a code column the code filter. A chosen account is set on the side.
    bool PickAccount(bool Debet, bool ByName, const QString &Text);
    // The cell's edit button in an account column.
    void AccountButtonClick();
    // A letter, digit or Backspace typed in an account column: the string dialog over the cell,
    // seeded with Seed, then the select dialog with its text; a chosen account is posted.
    void AccountTyped(const QString &Seed);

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
    TRepoManager *RepoManager = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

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
