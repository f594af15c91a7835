#pragma once
// The table editor "(ZV) - Редактор локальных таблиц" (TMytaSee): opens and edits desktop
// tables (Paradox and dBase through the layer's table, dBase also through the built-in DBF table,
// ".cds" packets in memory), runs local SQL on the chosen alias, saves a query's rows into a
// temporary table and opens the data dictionary of the alias. The activity panel shows the
// layer's trace (tables loaded, rows, statements).
#include "DataSource.h"
#include "DesktopTable.h"
#include "MemDataSet.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class TzvDBGrid;
class TzvFormSaver;

class TMytaSee : public QWidget
{
    Q_OBJECT
public:
    explicit TMytaSee(QWidget *owner = nullptr);
    ~TMytaSee() override;

    TTable ThisTable;
    TQuery Query;
    MemDataSet CDS;
    TDbf Dbf1;
    DataSource ThisDS;

    QComboBox *EditAlias;
    QLabel *LabExists;
    QLineEdit *FileEdit;
    QToolButton *FileEditButton;
    QToolButton *SpeedButtonOpen, *SpeedButton3, *SpeedButtonSQL, *SpeedButton2, *btnList;
    QToolBar *DBNavigator;
    QCheckBox *CheckLifeQuery, *CheckUseTDBF;
    QLineEdit *EditFilter;
    QPushButton *BitBtn1;
    QPlainTextEdit *Memo;
    TzvDBGrid *DBGrid;
    QLabel *StatusLabelRec, *StatusLabel, *PanelProgress;
    QProgressBar *Gauge1;

    void EditAliasChange();
    void OpenTable();
    void SpeedButton3Click();
    void SpeedButtonSQLClick();
    void SpeedButton2Click();
    void btnListClick();
    void CheckLifeQueryClick();
    void BitBtn1Click();
    void FileEditChange();
    void StatusLabelRecDblClick();
    // The dataset the data source shows.
    DataSet *Current() const { return ThisDS.DataSet(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TzvFormSaver *FSaver;
    bool FTraceOn = true;
    void closeAll();
    void afterOpen(DataSet &ds);
    void beforeClose(DataSet &ds);
    void updateStatus();
    void trace(const QString &text);
};

// Installs the aliases of the local settings ([BDEAliases]), prepares the default session and
// registers the action "Администратор локальных таблиц" (a new editor each time).
void RegisterTableEditorBDE();
