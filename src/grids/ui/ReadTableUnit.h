#pragma once
// The dialog "Прием файла" (TReadTableForm): the file, the driver and its options, a preview
// and a test load, and the options kept as named variants.
#include "../ReadTableUnit.h"
#include "DataSource.h"
#include "MemDataSet.h"
#include "StringList.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TzvDBGrid;
class TzvFormSaver;

class TReadTableForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReadTableForm(QWidget *parent = nullptr);
    ~TReadTableForm() override;

    QLineEdit *EditFileName;
    QToolButton *BtnBrowse;
    QComboBox *EditVarName;
    QToolButton *SpeedButtonGetVar, *SpeedButtonSetVar, *SpeedButtonDelete;
    QComboBox *EditDriver, *EditDecode, *EditDecodeDBF, *EditUseFormatCells;
    QWidget *PanelTXT, *PanelXLSORTXT, *PanelXLS, *PanelDBF;
    QCheckBox *CheckNoHeader, *CheckTab, *CheckNoCSVAlgoritm, *CheckNullF;
    QSpinBox *EditMissRows, *EditNullFNum;
    QLineEdit *EditMissToString, *EditStopField, *EditNoString;
    QComboBox *EditSymb;
    QPushButton *BtnOpen, *BtnOk;
    QTabWidget *Pages;
    QPlainTextEdit *stPreview;
    TzvDBGrid *Grid;
    QLabel *LabRecNo;
    MemDataSet Table;

    // The caller's request (modal use through ReadTable).
    void SetRequest(const TReadTableRequest &Request);
    TReadTableParams Params() const;
    void SetParams(const TReadTableParams &Params);
    // The preview after a change; FileChanged: the driver follows the file type.
    void Preview(bool FileChanged);
    void OpenTable();
    void RestoreVariant();
    void SaveVariant();
    void DeleteVariant();
    // The last folder of the file dialog.
    QString LastDir() const { return FLastDir; }
    void Accept();

private:
    TzvFormSaver *FSaver;
    DataSource FDataSource;
    QString FIDFieldName, FDopFieldName, FSessionVarName;
    QString FLastDir;
    StringList FFieldLines;
    bool FLoading = false;
    void fillVariants(const QString &select);
    void updatePanels();
    void updateRecNo();
};

// Installs the dialog for ReadTable and registers the form for its catalogue row.
void InstallReadTableDialog();
