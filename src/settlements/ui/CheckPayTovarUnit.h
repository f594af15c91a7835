#pragma once
// "Проверка согласованности привязок в приходных или расходных платежных документах": the
// payments whose bindings disagree with their sums or point to other counterparties'
// documents, over TCheckPayTovar, with the repairs of one payment or of the whole list.
#include "CheckPayTovar.h"
#include "InterfaceOpenUnit.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
class TDBThread;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;

class TCheckPayTovarForm : public QWidget, public IInterfaceOpen
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCheckPayTovarForm(QWidget *parent = nullptr);
    ~TCheckPayTovarForm() override;

    TCheckPayTovar Model;
    // Called when the window closes; an error keeps it open.
    std::function<void()> UpdateProc;

    QToolBar *ToolBar = nullptr;
    QAction *SpButtonOpen = nullptr, *SpButtonkart = nullptr, *SpeedButtonPayInvoice = nullptr, *SpButtonDo = nullptr,
            *SpButtonDoAll = nullptr, *ToolButton1 = nullptr, *SpButtonPrint = nullptr;
    QAction *NDo = nullptr, *NDoAll = nullptr, *NDel = nullptr, *Nkart = nullptr;
    QMenu *PopupMenu = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditOrg1 = nullptr;
    QComboBox *EditPO = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabMonSumma = nullptr, *LabTovSumma = nullptr, *LabTovSumma1 = nullptr, *LabBadSumma = nullptr;
    TRepoManager *RepoManager = nullptr;

    void SetOrg(qint64 ID);
    // ---- IInterfaceOpen: the list, then payment IDRow (else ID, else the current one) current.
    void Open(qint64 ID, qint64 IDRow) override;
    bool IsOpened() override { return Model.IsOpened(); }
    bool IsOpening() override { return FThread != nullptr; }
    void WaitOpen();

    void SpButtonDoClick();
    void SpButtonDoAllClick();
    void ToolButton1Click();
    void SpeedButtonPayInvoiceClick();
    void NkartClick();
    void SpButtonPrintClick();
    void ShowSummary();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<TDBThread> FThread;
};

// "Сверка" of a card or list: the check owned by owner on counterparty org, loaded at once,
// with update called when it closes.
TCheckPayTovarForm *OpenCheckPayTovar(QWidget *owner, qint64 org, std::function<void()> update);
void RegisterCheckPayTovar();
