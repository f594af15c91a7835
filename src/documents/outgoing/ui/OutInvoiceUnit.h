#pragma once
// The outgoing invoice window: header edits bound to the reference books, the additional-field
// bands of the reason, the rows grid and the totals under it, over an OutInvoiceDocument; F3
// saves through OutInvoiceSaver, Ctrl+F3 starts a new document. Other windows reach it through
// the capability interfaces; it sits in the MDI area and is freed when closed.
#include "InterfaceAutoShowSummaUnit.h"
#include "InterfaceBarcodeUnit.h"
#include "InterfaceCodeGoodsUnit.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDInInvoicesRowsUnit.h"
#include "InterfaceRefGoodsDestinationUnit.h"
#include "InterfaceDateDocUnit.h"
#include "InterfaceFindRecordUnit.h"
#include "InterfaceIDOrgUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceIDUnit.h"
#include "InterfaceNumberDocUnit.h"
#include "InterfaceOpenUnit.h"
#include "InterfacePerebrosTargetUnit.h"
#include "OutInvoiceDocument.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

class QAction;
class QLabel;
class QLineEdit;
class QCheckBox;
class QToolButton;
class TzvDBGrid;
class TzvComboEdit;
class TzvRefElement;
class DataSource;
class ScannerReceiver;
class TSelectionRowsHelper;
class TInvoicePricingMenu;
class TInvoiceRegisterMenus;

class TOutInvoiceForm : public QWidget,
                        public IInterfaceAutoShowSumma,
                        public IInterfaceID,
                        public IInterfaceNumberDoc,
                        public IInterfaceDateDoc,
                        public IInterfaceOpen,
                        public IInterfaceIDOrg,
                        public IInterfaceIDStorage,
                        public IInterfaceFindRecord,
                        public IInterfaceIDGoods,
                        public IInterfaceCODEGoods,
                        public IInterfaceBarcode,
                        public IInterfaceIDInInvoicesRows,
                        public IInterfaceRefGoodsDestination,
                        public IInterfacePerebrosTarget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutInvoiceForm(QWidget *parent = nullptr);
    ~TOutInvoiceForm() override;

    OutInvoiceDocument &Document() { return *FDoc; }
    // The "Расценка" drop-down; its runs take the grid's marked rows.
    TInvoicePricingMenu *Pricing = nullptr;
    TInvoiceRegisterMenus *Register = nullptr;
    class TInvoiceBadSeriesMenu *BadSeries = nullptr;

    // Applies the document's caption and enabled states to the controls.
    void SetCaption();
    void ShowSummary();
    // Saves (F3): true when stored; reopens the document and tells "Накладная сохранена".
    bool SaveInvoice();
    // The contract and account pickers the buttons open (contract or account ID, recipient ID):
    // GetContractOut with the recipient fixed, and GetOrgAccount.
    std::function<qint64(qint64, qint64)> PickContract, PickAccount;
    QWidget *AdvBar() const { return FAdvBar; }
    // The stock-card window that built this invoice (set only; gone when that window closes).
    QPointer<QWidget> ParentPreq;

    // capability interfaces
    void SetAutoShowSumma(bool Value) override;
    bool GetAutoShowSumma() override { return FDoc->AutoShowSumma(); }
    void SetID(qint64 Value) override;
    qint64 GetID() override { return FDoc->ActiveID(); }
    void SetNumberDoc(int Value) override;
    int GetNumberDoc() override;
    void SetDateDoc(DateTime Value) override;
    DateTime GetDateDoc() override { return FDoc->DateDoc; }
    void Open(qint64 ID, qint64 IDRow) override;
    bool IsOpened() override { return FDoc->IsOpened(); }
    bool IsOpening() override { return FDoc->IsOpening(); }
    void SetIDORG(qint64 Value) override;
    qint64 GetIDORG() override { return FDoc->IDOrg; }
    void SetIDStorage(qint64 Value) override;
    qint64 GetIDStorage() override { return FDoc->IDStorage; }
    bool FindRecord(const QString &FName, const QString &FValue) override;
    // Rows from goods, codes, lots and scanned codes (the document's row entry).
    void SetIDGoods(qint64 Value) override { FDoc->SetIDGoods(Value); }
    qint64 GetIDGoods() override { return FDoc->GetIDGoods(); }
    void SetCODEGoods(const QString &Value) override { FDoc->SetCODEGoods(Value); }
    QString GetCODEGoods() override { return FDoc->GetCODEGoods(); }
    void SetBarcode(const QString &Value) override;
    QString GetBarcode() override { return FDoc->GetBarcode(); }
    void AddIDInInvoicesRows(qint64 ID, TRational Quantity, Currency Price) override
    {
        FDoc->AddIDInInvoicesRows(ID, Quantity, Price);
    }
    void ShowForm() override;
    qint64 AddFromRefGoods(qint64 ID) override { return FDoc->AddFromRefGoods(ID); }

    // The scanner's code: an organisation's internal code sets the recipient, any other goes to
    // SetBarcode; the code is emptied when handled.
    void ScannerEvent(QString &code);
    // "Ввести марку или штрихкод вручную": the typed code goes through the scanner handler.
    void NScanClick();
    // Opens the goods book for the storage (F6); replaceable.
    std::function<void(qint64 IDStorage)> OpenGoodsBook;
    // "Картотека" (Alt+F6): the lots window kept by this window, locked to the invoice's storage
    // (and, for a return, to its organisation as the first supplier); its "Выбрать" hands lots
    // back.
    QAction *ActionKart = nullptr;
    QPointer<class TCardsForm> ThCardsForm;
    void ActionKartExecute();
    QAction *ActionSpTovar = nullptr, *ActionDelete = nullptr, *NDelRecord = nullptr, *NScan = nullptr;
    // The marks on the rows live in the document (SelectedRows); the grid's helper mirrors them.
    TSelectionRowsHelper *Selection() const;
    void SetRowSelected(qint64 IDPRIMARY, bool Value);
    int SelectedCount() const;
    void ClearSelection();
    // Deletes the marked rows, or the current one, through the document.
    void DelRecord();
    // The grid's row menu, selection, order and colours, and its cell editor.
    class TInvoiceGridCommands *GridCommands() const { return FCommands; }
    class TInvoiceCellEditor *CellEditor() const { return FCellEditor; }
    class QMenu *PopupMenuNaklForm = nullptr;

    // ---- documents made from this one (OutInvoiceDerived.cpp)
    // "Раздробить": the split of the saved document; the new ones open in windows of their own.
    void SpButtonDivNaklClick();
    void DivNakl(int Mode, const QList<qint64> &Reasons, bool ManyNakl);
    // "->Приход" and the generated incoming invoice (TransferGeneration.h).
    void SpButtonDoPeresClick();
    void CheckPerebros(bool pConfirmQuery);
    // After a successful save: the generation as P2PType and the reason ask.
    void AfterSaveGenerate();
    // "Перераспределение карточек" (Alt+F12).
    void NJoinOtherClick();
    // Goods passed on from an incoming invoice.
    bool PerebrosStart(bool NewDocument, const TPerebrosHeader &Header) override;
    void PerebrosAppendRow(const TPerebrosRow &Row) override;
    void PerebrosFinish() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildDerivedDocs(class QToolBar *bar);
    void buildDerivedMenu();
    std::unique_ptr<OutInvoiceDocument> FDoc;
    DataSource *FSource = nullptr;
    TzvDBGrid *FGrid = nullptr;
    QAction *ActionNew = nullptr, *ActionSave = nullptr;
    QWidget *PanelDivInvoice = nullptr;
    QToolButton *BtnAutoPeresOstat = nullptr, *SpButtonCancel = nullptr, *BtnClose = nullptr, *SpButtonOpen = nullptr;
    QLineEdit *EditNumberDoc = nullptr, *EditDateDoc = nullptr, *EditNumberDocExt = nullptr, *EditNumberFact = nullptr,
              *EditInfoPreq = nullptr, *SROKEdit = nullptr, *editSrokDays = nullptr, *EditDateShipping = nullptr,
              *EditOrgAdv = nullptr, *EditStorageAdv = nullptr, *EditDocReasonAdv = nullptr, *EditContracts = nullptr,
              *EditOrgsAccounts = nullptr;
    QToolButton *BtnContracts = nullptr, *BtnAccounts = nullptr;
    QToolButton *BtnAddDAy = nullptr, *BtnCheckNumber = nullptr, *SpButtonPlusFactura = nullptr;
    // "+1": a day on the document's date (the search date without a document).
    void BtnAddDAyClick();
    // "?x": the invoices with the same additional code for the recipient.
    void BtnCheckNumberClick();
    // "+" of the tax-invoice number: a new number drawn.
    void SpButtonPlusFacturaClick();
    // The document's date typed or moved: the deadline and shipping date follow.
    void dateDocChanged(DateTime value);
    TzvComboEdit *EditStorage = nullptr, *EditOrg = nullptr, *EditDocReason = nullptr, *EditManager = nullptr,
                 *EditConsignee = nullptr;
    TzvRefElement *FOrg = nullptr, *FStorage = nullptr, *FReason = nullptr, *FManager = nullptr, *FConsignee = nullptr;
    QCheckBox *CheckAutoParent = nullptr, *CheckShipping = nullptr;
    QLabel *LabUserName = nullptr, *LabWaybillInfoNum = nullptr, *LabWayBillInfoDT = nullptr, *LabSentTypeORG = nullptr;
    std::map<QString, QLabel *> FTotals;
    QWidget *FAdvBar = nullptr;
    ScannerReceiver *FScanner = nullptr;
    bool FSyncing = false;
    bool FCanOpen = true;

    class TInvoiceGridCommands *FCommands = nullptr;
    class TInvoiceCellEditor *FCellEditor = nullptr;
    void buildGridCommands();
    void newInvoice();
    void openDocument(qint64 ID, qint64 IDRow);
    void headerToControls();
    void refreshAdvInfo();
    void textEdited(QLineEdit *edit, const QString &text);
};

// The lot picker's modal run in "Перераспределение карточек" when set (tests), else exec().
extern std::function<bool(class TGetJoinKartForm &)> JoinKartRunner;

// Registers the window class and the rights keys of the outgoing invoice.
void RegisterOutInvoiceUnit();
