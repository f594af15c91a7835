#pragma once
// The window "Заблокированные для продажи приходы (карантин)": incoming rows blocked for sale
// and released, filtered on the page "Общие", listed on "Данные", toggled by a user with the
// right "REPORTS:ININVOICESROWSBLOCK:EDIT" (F2, "Изм.статус") and printed (group "Карантин").
// The toggled row keeps its place in the list with its new state and time until the next load.
#include "InInvoicesRowsBlockQuery.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class TDBThread;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TInInvoicesRowsBlockForm : public QWidget
{
    Q_OBJECT
public:
    explicit TInInvoicesRowsBlockForm(QWidget *parent = nullptr);
    ~TInInvoicesRowsBlockForm() override;

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabGeneral = nullptr, *TabData = nullptr;
    DateEdit *EditMinData = nullptr, *EditMaxData = nullptr;
    QCheckBox *CheckFixMinDate = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    QComboBox *EditStatus = nullptr, *EditBalances = nullptr, *EditOrder = nullptr;
    QAction *ActionRefresh = nullptr, *ActionChange = nullptr, *ActionPrint = nullptr;
    QLabel *LabCount = nullptr;
    TRepoManager *RepoManager = nullptr;

    bool Loading() const { return !FThread.isNull(); }
    // The filter of the page "Общие".
    TInInvoicesRowsBlockFilter Filter() const;

private:
    void Refresh();
    void EndLoad(TDBThread *t, const QString &currID);
    void Change();
    void ReadSettings();
    void WriteSettings();

    QPointer<TDBThread> FThread;
    TzvRefElement *FStorage = nullptr;
};
