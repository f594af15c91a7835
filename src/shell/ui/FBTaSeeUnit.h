#pragma once
// "(ZV) - Просмотр данных Firebird" (TFBtaSeeForm): the window of the table console, a thin shell
// over TFBTaSee (FBTaSee.h). The top panel (filter, table names, the buttons, the navigator, the
// SQL monitor switch and the SQL text), the grid page "Таблица" and the log page "Лог", and the
// two status labels that a double click switches off and on.
#include "DataSource.h"

#include <QWidget>

class DataSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class QPushButton;
class TFBTaSee;
class TzvDBGrid;
class TzvFormSaver;

// The state of a dataset in words, for the status labels of the table windows.
QString DataSetStateText(const DataSet &ds);
namespace fb {
class Database;
}

class TFBtaSeeForm : public QWidget
{
    Q_OBJECT
public:
    // db: the data module's main connection when none is given.
    explicit TFBtaSeeForm(QWidget *parent = nullptr, fb::Database *db = nullptr);
    ~TFBtaSeeForm() override;

    TFBTaSee &Model() { return *FModel; }

    QLineEdit *EditFilter = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QComboBox *FileEdit = nullptr;
    QToolButton *SpeedButtonOpen = nullptr, *SpeedButton3 = nullptr, *SpeedButton1 = nullptr;
    QToolButton *SpeedButtonSQL = nullptr, *BtnCommit = nullptr, *SpeedButton4 = nullptr;
    QToolBar *DBNavigator = nullptr;
    QCheckBox *CheckSQLMonitor = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QTabWidget *PageControl = nullptr;
    TzvDBGrid *DBGrid = nullptr;
    QPlainTextEdit *MemoLOG = nullptr;
    QLabel *StatusLabelRec = nullptr, *StatusLabel = nullptr;

    void OpenTable();
    void SpeedButton3Click();
    void SpeedButton1Click();
    void SpeedButtonSQLClick();
    void BtnCommitClick(bool Commit);
    void BitBtn1Click();
    void StatusLabelRecDblClick();
    void UpdateStatus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFBTaSee *FModel;
    ::DataSource ThisDS;
    TzvFormSaver *FSaver = nullptr;
    // Runs a handler; a database error is shown as the program shows errors.
    void guarded(const std::function<void()> &Handler);
    void saveLayout();
};

void RegisterFBTaSeeForm();
