#pragma once
// "Ведомость реализации услуг" and, on the same frame (TOutSummaryClubForm), the statement of
// client contracts: mode, order, period, user, client, the detail boxes, the second book's tree
// and the storage tree; the query runs on its thread behind a wait window, the grid shows the
// grouped rows and "Итого:" the thread's total.
#include "OutSummaryServiceJobsDBThread.h"
#include "MemDataSet.h"

#include <QDialog>
#include <QPointer>
#include <vector>

class CheckTreeView;
class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class TTreeViewHelper;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TOutSummaryClubForm : public QDialog
{
    Q_OBJECT
public:
    ~TOutSummaryClubForm() override;

    MemDataSet Result;
    double Summary = 0;

    void Open(qint64 ID = 0);
    void ActionPrintExecute();
    TOutSummaryClubQuery Query() const;
    bool IsRunning() const { return !FThread.isNull(); }

    QAction *ActionOpen = nullptr, *ActionPrint = nullptr;
    QTabWidget *PageControl = nullptr;
    TzvDBGrid *Grid = nullptr;
    QLabel *LabSummary = nullptr, *LabRecordCount = nullptr;
    QComboBox *CheckTYPE = nullptr, *EditOrder = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *EditDetailFull = nullptr;
    std::vector<QCheckBox *> Details; // in the statement's order
    TzvComboEdit *EditUser = nullptr, *EditClient = nullptr, *EditBook = nullptr, *EditStorage = nullptr;
    CheckTreeView *ListBook = nullptr, *ListStorages = nullptr;

protected:
    // One detail box: object name, caption, hint.
    struct TDetailBox
    {
        const char *Name, *Caption, *Hint;
    };
    struct TFrame
    {
        TOutSummaryClubKind Kind;
        const char *Caption, *PrintGroup, *ErrorHeader;
        std::vector<TDetailBox> Boxes;
        const char *BookTab, *BookTree, *BookEdit;
        std::vector<std::pair<const char *, const char *>> Columns; // field, title
    };
    TOutSummaryClubForm(QWidget *owner, const TFrame &Frame);
    // The second book's element class and tree helper (called once from the constructor of the
    // derived window, which knows them).
    void BindBook(TzvRefElement *Element, TTreeViewHelper *Tree);
    // Variables of the boxes that differ between the two statements.
    virtual void SetBookVariables(class IRepoManager &Repo) const = 0;
    TTreeViewHelper *FBookTree = nullptr, *FStorageTree = nullptr;
    TzvRefElement *FBook = nullptr;

private:
    TFrame FFrame;
    DataSource *FDS = nullptr;
    QPointer<TDBThread> FThread;
    TzvRefElement *FUser = nullptr, *FClient = nullptr, *FStorage = nullptr;
    void openTerminate(TDBThread *Sender, qint64 ID);
    void detailFullChanged();
    QString section() const;
};

class TOutSummaryServiceJobsForm : public TOutSummaryClubForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutSummaryServiceJobsForm(QWidget *owner = nullptr);

protected:
    void SetBookVariables(IRepoManager &Repo) const override;
};

void RegisterOutSummaryClubForms();
