#pragma once
// "Карточка контрагента": the statement of mutual settlements with one counterparty over a
// period, loaded on a query thread, with the summary panel, the row colours and the actions on
// payments and documents (add, edit, pay, delete, bind, the link windows) and printing.
#include "CounterpartyCard.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class ColorBox;
class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class TDBThread;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;

class TMoneyOrgCardForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMoneyOrgCardForm(QWidget *parent = nullptr);
    ~TMoneyOrgCardForm() override;

    MemDataSet Table;
    TCardSummary Summary;

    // Loads the card of the counterparty in EditORG; afterwards the row of kind/id is current
    // (-1 / 0: the row current now). Raises without "MONEYS:CARD".
    void Open(int TypeDoc = -1, bool WaitFor = false, qint64 ID = 0);
    void UpdateProc() { Open(-1, false, 0); }
    bool IsLoading() const { return FLoading; }
    bool IsShown() const { return Table.Active(); }
    void SetOrg(qint64 id);
    qint64 OrgID() const;
    void ShowSummary();
    void CheckButtons();
    void DoSeeNaklad();

    void SpButtonRefreshClick();
    void SpButtonAddClick(bool ours);
    void SpButtonDoClick();
    void SpeedButtonDoNaklClick();
    void SpButtonDelClick();
    void SpeedButtonPayInvoiceClick();
    void SpButtonSeeOplatNakladsClick();
    void SpButtonSeeOplatForNaklClick();
    void SpButtonPrintClick();
    void SetPrintVariables();

    QToolBar *ToolBarButtons = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonAddKredit = nullptr, *SpButtonAddDebet = nullptr, *SpeedButtonDoNakl = nullptr,
            *SpButtonDo = nullptr, *SpButtonDel = nullptr, *SpButtonPrint = nullptr, *SpButtonCheckPayTovar = nullptr,
            *SpeedButtonPayInvoice = nullptr, *SpButtonSeeOplatNaklads = nullptr, *SpButtonSeeOplatForNakl = nullptr;
    QAction *NAddKredit = nullptr, *NAddDebet = nullptr, *NDoNakl = nullptr, *NDo = nullptr, *NDel = nullptr, *NPayInvoice = nullptr;
    QTabWidget *Pager = nullptr;
    QWidget *TabData = nullptr, *TabCommon = nullptr, *TabVisual = nullptr;
    TzvComboEdit *EditORG = nullptr;
    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckOtgruska = nullptr, *CheckItogRowBold = nullptr;
    ColorBox *EditItogRowColor = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabDebet_Balance1 = nullptr, *LabKredit_Balance1 = nullptr, *LabBalance1 = nullptr;
    QLabel *LabDebet_Summary = nullptr, *LabKredit_Summary = nullptr, *LabSummary = nullptr;
    QLabel *LabDebet_invoices = nullptr, *LabKredit_invoices = nullptr, *LabDebet_payments = nullptr, *LabKredit_Payments = nullptr;
    QLabel *LabDebet_contracts = nullptr, *LabKredit_contracts = nullptr, *LabDebet_Service_Jobs = nullptr;
    QLabel *LabDebet_Balance2 = nullptr, *LabKredit_Balance2 = nullptr, *LabBalance2 = nullptr;
    QLabel *LabDebetSummaryDeadline2 = nullptr, *LabKreditSummaryDeadline2 = nullptr;
    QLabel *LabDebetBadSummaryJoin = nullptr, *LabKreditBadSummaryJoin = nullptr;
    TRepoManager *RepoManager = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TCardActions actions();
    TCardActions::Row currentRow();
    void openTerminate(TDBThread *Sender, int TypeDoc, qint64 ID);
    void reloadAt(int TypeDoc, qint64 ID);
    QPointer<TDBThread> FThread;
    bool FLoading = false;
    bool FPayRight = true, FCheckRight = true, FCardRight = true;
};

// Registers the card's rights (at start-up) and its window class.
void RegisterMoneyOrgCard();
