#pragma once
// The administrator's import window "Импорт данных из внешних источников" (TImportTableForm):
// a table file read by the table reader is copied field by field into a database table.
#include "DataSource.h"
#include "ImportTable.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TzvDBGrid;
class TzvFormSaver;

class TImportTableForm : public QWidget
{
    Q_OBJECT
public:
    // db: the main connection (the data module's when none is given).
    explicit TImportTableForm(QWidget *parent = nullptr, fb::Database *db = nullptr);
    ~TImportTableForm() override;

    TImportTableModel &Model() { return *FModel; }

    QComboBox *EditTableName;
    QCheckBox *CheckClearBefore, *CheckAutoCommit;
    QSpinBox *EditFlushRECCount;
    QLabel *LabFlushRecCount, *Status, *LabRecNo;
    QPushButton *BtnRead, *BtnCopyFields, *btnClear, *BtnGo, *BtnCommitALL, *BtnRollback;
    QTabWidget *Pages;
    QTableWidget *Grid;
    TzvDBGrid *GridFrom;
    QLineEdit *EditFilter;
    QToolButton *SpeedButton1;
    QPlainTextEdit *LogText;
    // The pick list of "Копировать в поле".
    QStringList ToNamePickList;

    // Takes an in-memory table as the source ("Из файла.." reads the file through a temporary
    // dBase table instead, which the model deletes with the source).
    void LoadSource(MemDataSet &Loaded, const QString &Name);
    void RefreshFields();

private:
    // Opens a source through open (the status shows Name); a failure closes it and is shown.
    void takeSource(const QString &Name, const std::function<void()> &open);
    std::unique_ptr<TImportTableModel> FModel;
    DataSource FFromSource;
    TzvFormSaver *FSaver;
    int FShownLines = 0;
    void readFromFile();
    void tableChanged();
    void copyFields();
    void go();
    void commitOrRollback(bool commit);
    void updateButtons();
    void updateRecNo();
};
