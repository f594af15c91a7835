#pragma once
// The export dialog "Сохранить колонки:": the columns to write (mark, title, order), column
// variants, and the writer run under a wait window; and the variant chooser "Вариант:".
#include "TableExportWriters.h"

#include <QDialog>
#include <QPointer>
#include <vector>

class DataSet;
class TzvDBGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTableWidget;
class QToolButton;

class TSaveTableGetColumnsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSaveTableGetColumnsForm(QWidget *parent = nullptr);

    // Set by the caller before showing.
    QPointer<TzvDBGrid> Grid;
    DataSet *ThData = nullptr;
    QString SaverFileName;
    TExportFlags Flags;
    QString TableName;          // the target file

    QTableWidget *FormGrid;
    QAction *NPlus;
    QAction *NMinus;
    QToolButton *SpeedButtonUp;
    QToolButton *SpeedButtonDown;
    QToolButton *SpeedButtonRestore;
    QToolButton *SpeedButtonSave;
    QCheckBox *CheckShowResult;
    QSpinBox *EditVersion;
    QLabel *LabVersion;
    QCheckBox *CheckUseBDEDriver;
    // Text tables (".txt", ".csv") in Windows-1251 rather than UTF-8; shown for those only.
    QCheckBox *CheckTextAnsi;
    QStatusBar *StatusBar;
    QLabel *StatusText;
    QPushButton *BtnOk;
    QPushButton *SpeedButtonCancel;

    // Fills the rows and the version box from Grid or ThData.
    void FormShow();
    // Runs the export; true when the file was written (the dialog then closes).
    bool BtnOkClick();
    void SaveVar(const QString &FileName);
    // Applies a variant file to the rows (a missing or unreadable file changes nothing).
    void LoadVar(const QString &FileName);
    const std::vector<TExportRow> &Rows() const { return FRows; }
    void SetCurrentRow(int row);
    int CurrentRow() const;
    void ToggleMark(int row);
    void SetTitle(int row, const QString &title);
    // Moves a row (mark, title and its column) to another place; the rows between shift by one.
    // A row pressed and dragged over the grid with the left button is moved where it is let go.
    void MoveRow(int from, int to);
    // What the last successful export asked to show.
    TExportShow LastShow() const { return FLastShow; }
    // Runs the dialog modal. The save hides it, which ends a modal run; after a failed save
    // it is run again, modal, for the user to change the choice and retry (a dialog shown
    // again outside its run would stay modal after the run and keep the mouse from the
    // program's other windows).
    int exec() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<TExportRow> FRows;
    int FDragRow = -1;       // the row pressed, while the left button is down
    QPoint FDragStart;
    bool FDragging = false;
    TExportShow FLastShow = TExportShow::None;
    bool FFilling = false;
    bool FInExec = false;    // inside exec()
    bool FRunAgain = false;  // a failed save asks exec() for another run
    void fillGrid();
    void swapRows(int a, int b);
    void showRowHint(int row);
    void chooseVariant(bool editable);
};

class TTableSaverReadVarColumnsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTableSaverReadVarColumnsForm(QWidget *parent = nullptr);
    QComboBox *EditVar;
    QString FName;
    void CheckList(const QString &DefaultFileName);
    // The chosen variant's file name; empty for a name with "/", "\" or "..".
    QString Result() const;
};
