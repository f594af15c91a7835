#pragma once
// The window "Заявки поставщикам": the purchase requests with their sums and lines, filtered by
// readiness, sending, supplier and dates (tab "Настройки"), listed on the tab "Данные" after a
// background query that also adds up the total; requests and lines are added, edited and
// deleted through the element's dialogs, readiness flipped (F3), one request sent and the list
// or one request printed. It is the select form of the request element and tells it apart from
// other owners through the two reference-form interfaces: every write of the element reloads
// the list (headers) or the lines.
//
// While the list reloads, the commands leave the header dataset alone (Loading()) and every
// control but the tool bar is disabled; when it ends, the controls get their states back, the
// request that was current (LastID) is current again and the actions (with the tool bar's
// buttons, which follow them) are enabled as CheckButtons says. The header grid's menu holds
// the tool bar's commands of a request and its two print commands. Deleting a request removes its
// lines and its header in one transaction: a failure leaves the request whole and shows
// "Ошибка при удалении заявки" with the error. The list rules are PReqList.h's.
#include "PReqList.h"
#include "p2RefElementPReqUnit.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolBar;
class TDBThread;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;

class Tp2RefPReqsForm : public QWidget, public IzvRefControlInterface, public IzvRefControlInterfaceDetail
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefPReqsForm(QWidget *parent = nullptr);
    ~Tp2RefPReqsForm() override;

    // ---- IzvRefControlInterface
    QString GetID() override;
    void SetID(const QString &Value) override;
    qint64 GetIDInt() override;
    void SetIDInt(qint64 Value) override;
    void Open() override { OpenDoc(); }
    bool FindRec(const QString &ID) override;
    void CheckSetIDEvent() override {}
    QString GetElementClassName() override;
    qint64 GetMultiSelectIDCount() override { return 1; }
    QString GetMultiSelectID(qint64 Index) override;
    QString GetFilterString() override { return QString(); }
    void SetFilterString(const QString &) override {}
    // ---- IzvRefControlInterfaceDetail
    QString GetIDdetail() override;
    void SetIDdetail(const QString &Value) override;
    qint64 GetIDIntDetail() override;
    void SetIDIntDetail(qint64 Value) override;
    void OpenDetail() override;
    bool FindRecdetail(const QString &ID) override;
    void CheckSetIDEventDetail() override {}

    // Reloads the list in the background.
    void OpenDoc();
    bool Loading() const { return !FThread.isNull(); }
    // The filter as the controls hold it.
    TPReqListFilter Filter() const;
    double TotalSum() const { return FTotal; }
    void CheckButtons();
    tp2RefElementPReq *Element() const { return FElement; }

    qint64 LastID = 0;
    MemDataSet *QueryPreqHeaders = nullptr;
    MemDataSet *QueryPReqRows = nullptr;
    TzvDBGrid *GridPReqs = nullptr, *GridDetail1 = nullptr;
    QLabel *LabSum = nullptr, *LabRecNo = nullptr, *LabRecNoDetail = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSettings = nullptr, *TabData = nullptr;
    QSplitter *Splitter1 = nullptr;
    QComboBox *EditFilterCan_use = nullptr, *EditFilterSent = nullptr, *EditSortHeaders = nullptr, *EditSort = nullptr,
              *EditStorno = nullptr;
    TzvComboEdit *EditOrg = nullptr;
    DateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QAction *ActionOpen = nullptr, *ActionAddPreq = nullptr, *ActionEditPreq = nullptr, *ActionDeletePReq = nullptr,
            *ActionStatusUse = nullptr, *ActionExportPreq = nullptr, *ActionReOrder = nullptr, *ActionAddPreqDetail = nullptr,
            *ActionEditPReqDetail = nullptr, *ActionDeletePReqDetail = nullptr, *ActionPrint = nullptr,
            *ActionPrintOnePreq = nullptr, *ActionStorno = nullptr;
    TRepoManager *RepoManager = nullptr, *RepoManagerOnePreq = nullptr;

signals:
    // A reload ended (in the main thread).
    void loaded();

protected:
    // Refused while the list loads: the query is asked to stop instead.
    void closeEvent(QCloseEvent *event) override;

private:
    tp2RefElementPReq *FElement = nullptr;
    DataSource *DataSource1 = nullptr, *DataSource2 = nullptr;
    QPointer<TDBThread> FThread;
    double FTotal = 0;

    bool FControlsLocked = false;

    // While the list loads: every control but the tool bar and its buttons disabled, their
    // states remembered, and given back.
    void lockControls();
    void unlockControls();
    void buildActions();
    void buildSettingsTab();
    void buildDataTab();
    void readSettings();
    void threadEnded(TDBThread *thread);
    void headerScrolled();
    bool hasHeader() const;
    bool hasLine() const;
    qint64 currentHeaderID() const;
    qint64 currentLineID() const;
    void showLines();

    void AddPreq();
    void EditPreq();
    void DeletePreq();
    void StatusUse();
    void ExportPreq();
    void AddDetail();
    void EditDetail();
    void DeleteDetail();
    void PrintList();
    void PrintOnePreq();
};

// The window, the two dialogs, the request element and the script module.
void RegisterPReqWindows();
