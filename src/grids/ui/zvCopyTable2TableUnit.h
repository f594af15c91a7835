#pragma once
// The field-mapping dialog of the table copy (TCopyTab2TabForm) and the place dialog of a new
// variant (TzvTable2TableConfirmDirTypeForm), both over the model of CopyTab2Tab.h.
#include "CopyTab2Tab.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;
class TzvDBGrid;
class TzvFormSaver;

class TCopyTab2TabForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCopyTab2TabForm(TCopyTab2TabModel &Model, QWidget *parent = nullptr);

    QTableWidget *GridDestination;
    QTableWidget *GridSource;
    QPlainTextEdit *Memo;
    QComboBox *EditVarName;
    QToolButton *SpeedButtonGetVar, *SpeedButtonSetVar, *SpeedButtonDelete;
    QPushButton *BtnFindEqual, *BtnOk, *BtnCancel;
    QLabel *LabVar, *LabFilterFields;
    QComboBox *EditFilterName, *EditFilterValue;
    QAction *NSet, *NDelete, *NClearAll;

    // Starting a drag of a source name: the sample values into Memo and the drag image.
    QPixmap BeginDrag(const QString &Name);
    // A dropped name on a destination row (row of the model): maps it and makes it current.
    void DropOn(int Row, const QString &Name);
    void RestoreVariant();
    void SaveVariant();
    void DeleteVariant();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCopyTab2TabModel &FModel;
    TzvFormSaver *FSaver;
    QPoint FPressPos;
    void fillDestination();
    void fillVariants(const QString &select);
    void fitToTitles();
    void syncModelFromGrid();
    void filterNameChanged();
    void filterValueChanged();
};

class TzvTable2TableConfirmDirTypeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TzvTable2TableConfirmDirTypeForm(QWidget *parent = nullptr);
    QRadioButton *CheckLocal, *CheckGlobal, *CheckDBGlobal;
    QPushButton *BtnOk, *BtnCancel;
};

// The copy into a grid's dataset: the grid's visible columns over data fields, ClearBefore on.
bool CopyTab2TabToGrid(DataSet *Source, TzvDBGrid *Grid, const StringList *Mappings, QString &VariantName);
// Installs both dialogs for the logic's entry points.
void InstallCopyTab2TabDialogs();
