#pragma once
// The incoming invoice window: header edits, the rows grid and the totals under it over an
// InInvoiceDocument. Other windows reach it through the capability interfaces; it sits in the
// MDI area and is freed when closed.
#include "InInvoiceDocument.h"
#include "InterfaceAutoShowSummaUnit.h"
#include "InterfaceCodeGoodsUnit.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceDateDocUnit.h"
#include "InterfaceFindRecordUnit.h"
#include "InterfaceIDOrgUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceIDUnit.h"
#include "InterfaceNumberDocUnit.h"
#include "InterfaceOpenUnit.h"
#include "InterfaceBarcodeUnit.h"
#include "InterfaceOutJournalGoodsRowDestinationUnit.h"
#include "InterfaceRefGoodsDestinationUnit.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QCheckBox;
class QToolButton;
class TzvDBGrid;
class TzvComboEdit;
class TzvRefElement;
class DataSource;
class TInvoicePricingMenu;
class TInvoiceRegisterMenus;

class TInInvoiceForm : public QWidget,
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
                       public IInterfaceRefGoodsDestination,
                       public IInterfaceOutJournalGoodsRowDestination
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInInvoiceForm(QWidget *parent = nullptr);
    ~TInInvoiceForm() override;

    InInvoiceDocument &Document() { return *FDoc; }
    // The "Расценка" drop-down and the purchase and register price buttons.
    TInvoicePricingMenu *Pricing = nullptr;
    TInvoiceRegisterMenus *Register = nullptr;
    class TInvoiceBadSeriesMenu *BadSeries = nullptr;
    // The additional supplier prices of the current row in "Список цен"; on OK they go back
    // into the row's AdvPricesIn.
    void EditAdvPricesIn();

    // Applies the document's caption and enabled states to the controls.
    void SetCaption();
    void ShowSummary();
    // The reason of the document; the additional fields follow it.
    void SetIDDocReason(qint64 Value);
    // Rebuilds the additional-field toolbars for the current reason.
    void RefreshAdvInfo();
    QWidget *AdvBar() const { return FAdvBar; }
    // Selects the leftmost column of the current row whose field must be filled and is empty;
    // nothing while the rows' controls are disabled.
    void NextField();
    // The grid's row menu, selection, order and colours, and its cell editor.
    class TInvoiceGridCommands *GridCommands() const { return FCommands; }
    class TInvoiceCellEditor *CellEditor() const { return FCellEditor; }
    // The pickers of the current row's producer, certifying and analysing body (the search text
    // goes into the list's filter; a producer list limited to a country), and of a country
    // (its ID, empty when cancelled; the row is left alone).
    void PickRowProducer(const QString &SearchText, const QString &CountryID);
    void PickRowCertifier(const QString &SearchText);
    void PickRowCertifierAnalize(const QString &SearchText);
    QString PickCountry(const QString &SearchText);
    // The reference elements the pickers open (replaceable): the chosen ID text, empty when
    // cancelled. Kind: "producers", "certifiers", "countries"; filter lines by number.
    std::function<QString(const QString &kind, const std::map<int, QString> &filter)> PickReference;
    // The goods search "Поиск:" of the ID_GOODS cell (replaceable) over the row's name, package
    // capacity and price: the chosen goods, 0 when none.
    std::function<qint64(const QString &Name, const QString &PlaceCap, const QString &Price)> FindGoodsCode;

    // capability interfaces
    void SetAutoShowSumma(bool Value) override;
    bool GetAutoShowSumma() override { return FDoc->AutoShowSumma(); }
    void SetID(qint64 Value) override;
    qint64 GetID() override { return FDoc->ActiveID(); }
    void SetNumberDoc(int Value) override;
    int GetNumberDoc() override { return FDoc->GetNumberDoc(); }
    void SetDateDoc(DateTime Value) override;
    DateTime GetDateDoc() override { return FDoc->DateDoc; }
    void Open(qint64 ID, qint64 IDRow) override;
    bool IsOpened() override { return FDoc->IsOpened(); }
    bool IsOpening() override { return FDoc->IsOpening(); }
    void SetIDORG(qint64 Value) override { FDoc->IDOrg = Value; }
    qint64 GetIDORG() override { return FDoc->IDOrg; }
    void SetIDStorage(qint64 Value) override;
    qint64 GetIDStorage() override { return FDoc->IDStorage; }
    bool FindRecord(const QString &FName, const QString &FValue) override { return FDoc->FindRecord(FName, FValue); }
    // Rows by goods ID or code; a refusal is shown as a warning.
    void SetIDGoods(qint64 Value) override;
    qint64 GetIDGoods() override { return FDoc->GetIDGoods(); }
    void SetCODEGoods(const QString &Value) override;
    QString GetCODEGoods() override { return FDoc->GetCODEGoods(); }
    // A scanned or typed code (the document decides: barcode, mark or compare count).
    void SetBarcode(const QString &Value) override;
    QString GetBarcode() override { return FDoc->GetBarcode(); }
    // The goods list's "Выбрать" and the sales journal's returns; their refusals reach the caller.
    void ShowForm() override;
    qint64 AddFromRefGoods(qint64 ID) override;
    void SetRowFromOutJournalGoods(TRational Quantity, qint64 ID) override;
    // The scanner's code while the window lives: an organisation's code sets the supplier.
    void ScannerEvent(QString &Code);
    QMenu *SeriesMenu() const { return FSeriesMenu; }

    // ---- documents made from this one (InInvoiceDerived.cpp)
    // "Раздробить": the split of the saved document; the new ones open in windows of their own.
    void SpButtonDivNaklClick();
    void DivNakl(int Mode, bool ManyNakl);
    // "Делитель товара в накладной" and "Делитель тов.".
    void NDivideAmountClick();
    void BtnGoodsDivideClick();
    // "->Расход": the goods into an outgoing invoice or a new receipt.
    void SpButtonDoPeresClick();
    void CheckPerebros();
    // The save action (F3) as the toolbar runs it.
    void RunSaveAction() { actionSave(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<InInvoiceDocument> FDoc;
    DataSource *FSource = nullptr;
    TzvDBGrid *FGrid = nullptr;
    QAction *ActionNew = nullptr, *ActionSave = nullptr, *ActionCheckQNT = nullptr;
    QToolButton *BtnAutoPeresOstat = nullptr;
    QWidget *PanelDivInvoice = nullptr;
    QLineEdit *EditNumberDoc = nullptr, *EditDateDoc = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditOrg = nullptr, *EditDocReason = nullptr, *EditManager = nullptr,
                 *EditConsignor = nullptr, *EditFinance = nullptr;
    TzvRefElement *FOrg = nullptr, *FStorage = nullptr, *FReason = nullptr, *FManager = nullptr, *FConsignor = nullptr,
                  *FFinance = nullptr;
    QCheckBox *CheckAutoParent = nullptr;
    bool FSyncing = false;
    void consignorFilter();
    void checkColumn();
    QCheckBox *CheckShipping = nullptr;
    QLabel *LabUserName = nullptr, *LabWaybillInfoNum = nullptr, *LabWayBillInfoDT = nullptr, *LabContracts = nullptr;
    std::map<QString, QLabel *> FTotals;
    bool FCanOpen = true;

    // The date and text fields of the header, each bound to its column in the document.
    QLineEdit *EditNumberDocOrg = nullptr, *EditDatePost = nullptr, *EditNumberFactOrg = nullptr,
              *EditDateFacturaPost = nullptr, *EditInfoPreq = nullptr, *SROKEdit = nullptr, *editSrokDays = nullptr,
              *EditDateShipping = nullptr, *EditOrgAdv = nullptr, *EditStorageAdv = nullptr, *EditDocReasonAdv = nullptr;
    std::vector<std::pair<QLineEdit *, QString InInvoiceDocument::*>> FTextEdits;
    std::vector<std::pair<QLineEdit *, DateTime InInvoiceDocument::*>> FDateEdits;
    void bindHeaderEdits(class QGridLayout *header);
    void dateEdited(QLineEdit *edit, DateTime InInvoiceDocument::*member, const QString &text);
    void srokDaysEdited(const QString &text);
    DateTime srokBase() const;
    void setEditText(QLineEdit *edit, const QString &text);

    QWidget *FAdvBar = nullptr;
    // The rows' menu: the automatic fills, the not-shipped default, the row order and the
    // search for skipped fields; kept in the workstation's settings.
    class QMenu *PopupMenuNaklForm = nullptr;
    QAction *NInsProducer = nullptr, *NInsSertif = nullptr, *NInsAnalize = nullptr, *NDefaultStopPR = nullptr,
            *NAutoFields = nullptr;
    class TInvoiceGridCommands *FCommands = nullptr;
    class TInvoiceCellEditor *FCellEditor = nullptr;
    void buildRowMenu();
    void buildGridCommands();
    void pickRow(const QString &kind, const QString &search, const QString &country,
                 const std::function<void(qint64)> &apply);
    void setSortedIndex(int value);
    void newInvoice();
    // ActionSave (F3): refused in check mode; a saved document is reopened, a deleted one
    // replaced by a new one.
    void actionSave();
    // The header commands: reopen or find by date, number and storage; discard the changes;
    // the supplier-number check; the contract picker.
    void SpButtonOpenClick();
    void SpButtonCancelClick();
    void BtnCheckNumberClick();
    void EditContractsButtonClick();
    void openDocument(qint64 ID, qint64 IDRow);
    // The row sources' commands: the goods list, the sales journal, series in earlier receipts.
    QAction *ActionSpTovar = nullptr;
    QToolButton *SpButtonRSJournal = nullptr, *BtnCloneCards = nullptr;
    QMenu *FSeriesMenu = nullptr;
    class ScannerReceiver *FScanner = nullptr;
    void buildRowSources(class QToolBar *bar);
    void findSeries(bool WithProducer);
    void copySeries();
    void openFoundSeries();
    void SpButtonRSJournalClick();
    void afterRowsChanged();
    void headerToControls();
    void buildDerivedDocs(class QToolBar *bar);
    void buildDerivedMenu();
};

// Registers the window class and the rights keys of the incoming invoice.
void RegisterInInvoiceUnit();
