#pragma once
// "Путевой лист": the window over one route sheet (TWayBill). The header fields, the rows grid
// in trip order, the totals of all rows and of the three goods groups, and the commands: save,
// cancel, new, open by date and number, close, add from the journals, by barcode and blank
// stops, delete and move rows, open a row's invoice, print the sheet, print the packets of its
// invoices and export its outgoing invoices. The invoice journals hand invoices over through
// the two capability interfaces; the scanner feeds GetCode.
//
// The user label shows the state: window-text colour without a sheet, navy when unchanged,
// red when changed. Printing is enabled while a sheet is open and unchanged.
#include "InterfaceIDInInvoiceUnit.h"
#include "InterfaceIDOutInvoiceUnit.h"

#include <QWidget>
#include <functional>
#include <memory>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QToolButton;
class ScannerReceiver;
class TRepoManager;
class TWayBill;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TWayBillForm : public QWidget, public IInterfaceIDOutInvoice, public IInterfaceIDInInvoice
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TWayBillForm(QWidget *parent = nullptr);
    ~TWayBillForm() override;

    TWayBill &Doc() { return *FDoc; }

    // The operations of the sheet, with the window's fields moved in and out.
    void OpenDoc(qint64 ID);
    qint64 SaveDoc();
    void CloseDoc(bool Save);
    void ShowSummary();
    bool DocIsChanged() const;
    qint64 CurrentID() const;
    qint64 ID_StdWaybill() const;
    void SetID_StdWaybill(qint64 Value);
    qint64 ID_DB_USER() const;
    void SetID_DB_USER(qint64 Value);

    // IInterfaceIDOutInvoice / IInterfaceIDInInvoice.
    void SetIDOutInvoice(qint64 Value) override;
    qint64 GetIDOutInvoice() override;
    void SetIDInInvoice(qint64 Value) override;
    qint64 GetIDInInvoice() override;

    void GetCode(QString &Scancode);

    // The commands (the actions' handlers).
    void ActionSaveExecute();
    void ActionCancelExecute();
    void ActionNewExecute();
    void ActionOpenExecute();
    void ActionCloseExecute();
    void ActionAddExecute();
    void ActionAddBlankRowExecute();
    void ActionAddBarcodeExecute();
    void ActionOpenInvoiceExecute();
    void PrintWayBill();
    void PrintPackets();
    void ExportOutInvoices();

    DateEdit *EditDateDoc = nullptr;
    QCheckBox *CheckNextDay = nullptr;
    QLineEdit *EditNumberDoc = nullptr, *EditComment = nullptr;
    TzvComboEdit *EditForwardAgent = nullptr, *EditStdWaybill = nullptr;
    QLabel *LabForwardAgent = nullptr, *LabComment = nullptr, *LabStdWaybill = nullptr;
    TzvDBGrid *Grid = nullptr;
    QLabel *LabRecNo = nullptr, *LabUserName = nullptr;
    QLabel *LabSumm = nullptr, *LabCnt = nullptr, *LabSumm1 = nullptr, *LabCnt1 = nullptr, *LabSumm2 = nullptr, *LabCnt2 = nullptr,
           *LabSumm3 = nullptr, *LabCnt3 = nullptr;
    QToolButton *ButtonPrint = nullptr, *ButtonExport = nullptr, *ButtonRecount = nullptr;
    QAction *ActionSave = nullptr, *ActionCancel = nullptr, *ActionNew = nullptr, *ActionOpen = nullptr, *ActionClose = nullptr,
            *ActionAdd = nullptr, *ActionAddBlankRow = nullptr, *ActionDelete = nullptr, *ActionAddBarcode = nullptr,
            *ActionMoveUp = nullptr, *ActionMoveDown = nullptr, *ActionOpenInvoice = nullptr, *ActionPrintWayBill = nullptr,
            *ActionAutoExport = nullptr, *ActionPrintPackets = nullptr, *ActionExport = nullptr;
    TRepoManager *RepoManager = nullptr;
    ScannerReceiver *Scaner = nullptr;

    // How the window's dialogs are run (tests answer them in place).
    static std::function<int(QDialog *)> &ExecDialog();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<TWayBill> FDoc;
    DataSource *FDS = nullptr;
    TzvRefElement *FAgent = nullptr;
    bool FLoading = false;
    bool FShownOnce = false;

    void buildHeader(class QVBoxLayout *layout);
    void buildActions();
    void buildGrid(class QVBoxLayout *layout);
    void buildTotals(class QVBoxLayout *layout);
    void pushHeader();
    void pullHeader();
    void refreshState();
    void showTotals();
    void changed();
    // Asks to save a changed sheet: false when the user keeps it open.
    bool askSaveAndClose(const QString &question, bool okFirst);
    void guarded(const std::function<void()> &work);
};

// A new route-sheet window with the sheet ID (0: a new sheet), shown.
TWayBillForm *OpenWayBill(qint64 ID);
// Deletes a stored route sheet in a committed transaction of its own.
void DeleteWayBill(qint64 ID);
// Registers the route-sheet window and the register with their rights keys.
void RegisterWayBillWindows();
