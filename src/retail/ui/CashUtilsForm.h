#pragma once
// "Функции ККМ" (TCashUtilsForm): the register's service window — deposits, withdrawals, X and Z
// reports, the drawer, the counters report and the device settings. One window per process.
#include <QWidget>

class QAction;
class QComboBox;
class QDateEdit;
class QCheckBox;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;

class TCashUtilsForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCashUtilsForm(QWidget *parent = nullptr);
    ~TCashUtilsForm() override;

    QTabWidget *PageControl = nullptr, *PageStatistic = nullptr;
    QTreeWidget *ListRegisters = nullptr;
    QComboBox *EditUser = nullptr;
    QDateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr;
    QCheckBox *CheckRealCena = nullptr;
    QSplitter *JournalSplitter = nullptr;
    QAction *ActionReport = nullptr, *ActionF4 = nullptr, *ActionF5 = nullptr, *ActionF6 = nullptr;

    // "Отчет (F3)": the counters on the sums sub-tab, else "Under construction..".
    void ActionReportExecute();
};

// The window, created when missing, shown and brought up.
TCashUtilsForm *CreateCashUtilsForm();
// The window with its report run.
void OpenCashUtilsReport();
