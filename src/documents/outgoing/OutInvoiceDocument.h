#pragma once
// One outgoing invoice as the window edits it, without widgets: the header, the rows dataset
// TaThis (one lot per row, filled from the lot by SetRecord), the deleted rows and the marks.
// Calculated fields show each row's balances now and after the document, price limits and
// markups; ShowSummary gives the document totals as the texts of the labels under the grid.
//
// Opening reads the header, the additional field values, every row with its lot and goods, and
// the marks; New starts a document of today for the storage with exactly one number drawn (none
// while DisableGensInDocs) and without the recipient of the document closed before it (a
// recipient set anew before New stays). With numbers counted per reason, choosing another
// reason for a new document draws its number from that reason's counter and gives the old one
// back (NewNumber); so does closing a new document unsaved. Closing a changed document asks
// "Сохранить изменения в накладной?" unless NoDialog. The header rules (recipient, consignee, manager, payment days, contract and
// account texts, the shipping block) are the On... handlers below; the window calls them when
// a reference field changes. Questions and alerts go through the user-interface port.
//
// Faults: OpenInvoice reports every error as the alert "Возникла ошибка при открытии
// накладной!" and leaves no document (ActiveID 0).
#include "ExceptionWarning.h"
#include "Currency.h"
#include "DocModelTools.h"
#include "Exceptions.h"
#include "InvoicePricing.h"
#include "DateTime.h"
#include "MemDataSet.h"
#include "NewInvoiceNumber.h"
#include "OrgsSpecUnit.h"
#include "Rational.h"
#include "TaxSummary.h"
#include "Variant.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDM;
class TLotPicker;
namespace uib { class TUIBPreparedQ; }
namespace fb { class Database; }

// The labels under the grid, as ShowSummary fills them.
struct OutInvoiceTotals
{
    QString LabSumma, LabSummaIn, LabSumDivInvoice, LabSummaTov, LabSummaTovIn, LabSummaNDS;
    QString LabSummaNacen, LabSummaNacenPerc, LabSummaKol, LabSummaUpa;
    QString LabCntMarking = QStringLiteral("0"), LabCntMarks = QStringLiteral("0"),
            LabCNTMarkingRows = QStringLiteral("0");
    QString LabSentTypeInvoice = QStringLiteral("-");
    bool PanelDivInvoiceVisible = false;
    // The counters as numbers, for the save's marking check.
    double MarkedQuantity = 0;
    qint64 Marks = 0, MarkedRows = 0, Rows = 0;
};

// The enabled states and texts SetCaption decides; the window applies them.
struct OutInvoiceCaptionState
{
    QString Caption;
    bool DocumentOpen = false;
    bool GridEnabled = false, GridReadOnly = true;
    bool StorageEnabled = false;
    bool OrgReasonEnabled = false;      // EditOrg, EditDocReason
    bool DateNumberEnabled = false;     // EditDateDoc, EditNumberDoc
    bool AddDayEnabled = false;         // BtnAddDAy, as EditDateDoc with a document
    bool CheckNumberEnabled = false;    // BtnCheckNumber, as EditNumberDocExt
    bool PlusFacturaEnabled = false;    // SpButtonPlusFactura, as EditNumberFact
    bool HeaderEnabled = false;         // consignee, manager, code, tax-invoice number, request,
                                        // contract, account, deadline, shipping date
    bool CheckShippingEnabled = false;
    bool BodyEnabled = false;           // NacenkaButton, row menu items
    bool SaveEnabled = false;           // ActionSave
    bool DocButtonsEnabled = false;     // SpButtonCancel, BtnClose, ...
    bool KartEnabled = false;           // ActionKart: the right to the lots window
    QString LabWaybillInfoNum = QStringLiteral("-"), LabWayBillInfoDT = QStringLiteral("-");
};

// The pricing state (TInvoicePricingState) is a base, as in the incoming invoice.
class OutInvoiceDocument : public QObject, public TInvoicePricingState
{
    Q_OBJECT
public:
    // The document works on the data module's second attachment.
    explicit OutInvoiceDocument(TDM *dm, QObject *parent = nullptr);
    ~OutInvoiceDocument() override;

    // ---- seams
    std::function<bool(const QString &key)> CheckPolicy;   // default: the current user's rights
    std::function<bool()> IsAdmin;                         // default: the current user
    std::function<DateTime()> Today;                       // default: the date of dt::Now()

    // ---- header (the columns of out_invoices)
    QString NumberDoc;        // the number field's text
    QString NumberDocExt;     // NUMBER_DOC_EXT
    QString NumberFact;       // NUMBER_FACT (digits)
    DateTime DateDoc = 0, PayDeadline = 0, DateShipping = 0;
    int SrokDays = 0;         // editSrokDays
    qint64 IDStorage = 0, IDOrg = 0, IDDocReason = 0, IDConsignee = 0, IDManager = 0;
    QString NameOrg;          // the recipient field's text (NAME_ORG without an organisation)
    QString InfoOrg, InfoStorage, InfoReason, InfoPreq;
    qint64 FID_CONTRACTS = 0, FID_ACCOUNTS = 0;
    QString ContractText, AccountText;
    QString LabUserName, LabSentTypeORG = QStringLiteral("-");
    bool CheckShipping = false;
    bool CheckAutoParent = false;
    QString ConsigneeFilterLine2;   // line 2 of the consignee list's filter
    QString OrgFilterName = QStringLiteral("FilterIsOutOrgsOrStorage");

    // ---- window state
    qint64 FActiveID = 0;
    bool FIsOpening = false;
    DateTime FActiveTimeDoc = 0;
    bool FDocIsChanged = false;
    qint64 FActiveID_User = 0;
    QString FCashSerialNumber, FCashSession;
    int FCashNumberDoc = 0;
    qint16 FIsWHSStorage = 0, FFirstNacenType = 0, FFirstPercentFormulaGNVLS = 0;
    bool CanEditInvoiceBody = true;
    bool NoDialog = false;
    QString MSGResult;
    bool DisablePriceWarnings = false;
    bool DisableP2p = false;
    int CalcFieldsDisabled = 0;
    // The row order, as in the incoming invoice (InvoiceRowCommands.h).
    int SortedIndex() const { return FSortedIndex; }
    void SetSortedIndex(int value);
    qint64 LastProducer = 0, LastSertif = 0, LastAnalize = 0;
    // Quantity added since opening: "ID_GOODS : <goods>" and "ID : <lot>" (stored rows only).
    std::map<QString, TRational> FQuantities;
    // Values of the additional header fields by definition ID.
    std::map<qint64, Variant> AdvInfoValues;
    // The window puts a loaded value into its editor; false when it cannot (the alert follows).
    std::function<bool(qint64 id, const Variant &value)> PutAdvInfoValue;
    // The document was changed (the window colours LabUserName).
    std::function<void()> OnChanged;
    // ShowSummary has new totals (the window refreshes the labels under the grid).
    std::function<void()> OnTotals;
    // The save (set by the saver's owner); CloseInvoice calls it when the user says yes.
    std::function<bool()> SaveInvoice;

    // The number a new document holds until it is saved (the saver forgets it).
    TNewInvoiceNumber NewNumber;

    // ---- datasets
    MemDataSet TaThis, TaThisDEL, CDSMarks, CDSMarksDel;
    TSummary ThSummary;
    OutInvoiceTotals Totals;

    // ---- properties
    qint64 ActiveID() const { return FActiveID; }
    void SetActiveID(qint64 value);
    bool DocIsChanged() const { return FDocIsChanged; }
    void SetDocIsChanged(bool value);
    bool IsOpening() const { return FIsOpening; }
    bool IsOpened() const { return TaThis.Active(); }
    bool AutoShowSumma() const { return FAutoShowSumma; }
    void SetAutoShowSumma(bool value);
    // The number field as a number: raises EConvertError on an empty or non-numeric text.
    int GetNumberDoc() const;
    void SetNumberDoc(int value) { NumberDoc = value ? QString::number(value) : QString(); }

    // ---- lifecycle
    void OpenInvoice(qint64 ID, qint64 IDRow);
    bool CloseInvoice(bool WithoutSave);
    // New: false with the warning when no storage; the document is open afterwards.
    bool NewInvoice();
    // New keeping the recipient (and its manager and account), as the window's NewOpen.
    bool NewOpen();
    // Cancel: a new document starts again (NewOpen: the recipient stays), a stored one reloads.
    void CancelInvoice();
    // Opens the document of that date, number and storage (and reason when set).
    bool FindInvoice(DateTime date, int number, qint64 storage, qint64 reason);
    OutInvoiceCaptionState SetCaption();
    void CheckWaybillInfo(QString &Num, QString &DT);

    // ---- header rules
    void OnStorageChosen();
    void OnOrgChosen();            // the recipient's choice handler
    void EditOrgChange();          // the recipient's text changed
    void OnConsigneeChosen();      // EditConsigneeUserVibor
    void OnManagerChosen();        // EditManagerUserVibor
    // The reason changed: the recipient filter follows, and a new document's number follows
    // the reason's counter.
    void OnDocReasonChanged();
    void SetOrgType();
    void SetSrokDays(int days);    // editSrokDays: the deadline follows
    // A new document date (typed or "+1"): with days set the deadline follows, a set shipping
    // date follows a non-zero date, and an open document is marked changed.
    void EditDateDocChange(DateTime value);
    void SetPayDeadline(DateTime d);
    void SetInvoiceDateShipping(DateTime value);
    void SetInvoiceChanged();
    void CheckContracts();
    void CheckShetAccounts();
    // The contract and account buttons: false with "Не указан контрагент" without a recipient.
    bool EditContractsButtonClick(const std::function<qint64(qint64 contract, qint64 org)> &pick);
    bool EditOrgsAccountsButtonClick(const std::function<qint64(qint64 account, qint64 org)> &pick);
    // Whether today falls in the summer payment term by the database's season settings.
    bool IsSummer(DateTime today) const;
    // A reason's type: 1 transfer, 2 return.
    int DocReasonType() const;

    // ---- rows
    void DisableCalcFields() { ++CalcFieldsDisabled; }
    void EnableCalcFields() { --CalcFieldsDisabled; }
    // Fills the current row from its lot (ID_IN_INVOICES_ROWS); never posts.
    void SetRecord();
    void SetRecordSummary();
    void ShowSummary();
    // The pricing engine over the rows (InvoicePricing.h), for one run.
    TInvoicePricing Pricing();
    // Appends a row of the lot with the quantity and price (the window's row entry).
    void AddRow(qint64 lot, TRational quantity, Currency price = Currency(), bool usePriceOut = true);
    // The taken-quantity helpers (keys as FQuantities).
    TRational GetQuantityDeltaByGoods(qint64 ID_GOODS) const;
    TRational GetQuantityDeltaByCard(qint64 ID_IN_INVOICES_ROWS) const;
    void AddQuantityDelta(qint64 ID_GOODS, qint64 ID_IN_INVOICES_ROWS, TRational delta, bool stored);
    void ClearQuantities() { FQuantities.clear(); }
    // Reads the marks of the stored rows into CDSMarks and recounts MARKS_COUNT.
    void ReloadMarks();
    // The request-label check of the rows and the save.
    bool CheckInfoPreq(const QString &lotInfoPreq, const QString &comment, bool showWarnings);

    // ---- row entry (OutInvoiceRows.cpp)
    // The modal lot choice: true when the user accepted; the window installs the picker window,
    // tests a function that sets the chosen quantities. Default: the installed picker view.
    std::function<bool(TLotPicker &)> ChooseLots;
    // The sounds of code entry (event names of the workstation's sound settings).
    std::function<void(const QString &name)> Sound;
    // The rows the grid shows as selected, by IDPRIMARY (DelRecord).
    QSet<qint64> SelectedRows;
    // Before a row is inserted the grid goes to its first column (the window sets it).
    std::function<void()> SelectFirstColumn;
    // The rows dataset was created anew (the window empties its row marks).
    std::function<void()> RowsOpened;
    // The change guards of the quantity and goods handlers.
    int FDisableQuantityOnChange = 0;
    int FDisableID_GoodsOnChange = 0;
    // The sale price of a lot for the current row (percent, markup group, return rule),
    // rounded to Digits decimals.
    Currency SalePrice(qint64 goods, bool partialDiscount, Currency priceOut, Currency priceCards, int digits = 2) const;
    // The contract goods list row for the current row (its goods, producer and barcode) under
    // the document's contract, or over the recipient's contracts without one; nothing while
    // CensFromSpec is off.
    TOrgsSpecPrice GetRowSpecPrice();
    // Rows of the goods' lots chosen in the picker. Raises ExceptionWarning without the right
    // or for an unknown goods.
    void SetIDGoods(qint64 ID);
    qint64 GetIDGoods() const;
    qint64 AddFromRefGoods(qint64 ID);
    void SetCODEGoods(const QString &Code);
    QString GetCODEGoods() const;
    // A row of the given lot; Price 0 leaves the price empty.
    void AddIDInInvoicesRows(qint64 ID, TRational Quantity, Currency Price);
    // Duplicate-lot check: false (and with ShowHint the warning) when another row ships the lot.
    bool CheckCard(bool ShowHint, qint64 IDPRIMARY, qint64 ID_IN_INVOICES_ROWS);
    // Deletes the selected rows, or the current one, with their marks after the question.
    void DelRecord();
    // The quantity handler: the field that changed (QUANTITY_STRING, QUANTITY, QUANTITY_PLACES ...).
    void TaThisQUANTITYChange(const QString &fieldName);
    // The goods of the row changed (any assignment outside the guard).
    void TaThisID_GOODSChange();
    // The lot was cleared: the goods and name go with it.
    void TaThisID_CARDSChange();
    // The two flags typed as text: a text that is neither empty nor "0" stores 1, else 0.
    void TaThisindividual_orderSetText(const QString &Text);
    void TaThisISMARKINGSetText(const QString &Text);
    // Rows of the lots whose goods names contain the text, chosen in the picker.
    void SetNameLike(const QString &Value);
    // A lot typed by its number (the cell of ID_CARDS): one unit more of it, or the lots chosen
    // in the picker when it has several, is sold in parts or its request label is refused.
    void AddRowByLotNumber(const QString &Text);
    // A scanned or typed code: goods barcodes, weight barcodes and marking codes.
    void SetBarcode(const QString &Code);
    QString GetBarcode() const;
    // Adds one mark to the current row (questions, counters, sounds and the closing alert).
    bool AddMarkToRow(const QString &Mark, const QString &SGTIN, const QString &RowBarcode, const QString &Box,
                      const QString &Message, const QString &Header, int Seconds);

    // ---- database helpers
    bool HasMarks(qint64 rowId);
    bool MDLPDocReasonOutIsDisabled(qint64 reasonId);
    bool MDLPDocReasonOutIsDisabled(const QString &code);

    TDM *DM() const { return FDM; }
    fb::Database *DB() const;
    QString LotStatementSQL() const;

private:
    // The totals of the rows into Totals (ShowSummary without telling the window).
    void computeTotals();
    TDM *FDM;
    // The recipient of the document closed last (New does not carry it over).
    qint64 FClosedOrg = 0;
    QString FClosedNameOrg;
    bool FAutoShowSumma = true;
    int FSortedIndex = 0;
    std::unique_ptr<uib::TUIBPreparedQ> FPrepared;
    doctools::RowBalancesMemo FBalances;
    // The totals of the rows summed so far (computeTotals goes on after them).
    doctools::TotalsMemo FTotalsMemo;
    QList<qint64> FGoodsGroupCategories;
    mutable doctools::FieldCache FFieldCache;
    // The fields of the row sums (SetRecordSummary), found once per rows dataset.
    std::vector<Field *> FSummaryFields;
    TRational FEditOldQuantity;
    qint64 FEditOldLot = 0, FEditOldGoods = 0;
    Field *fld(const QString &name) const;
    void createRowsDataSet();
    void bindHandlers();
    void TaThisCalcFields(DataSet &ds);
    void TaThisBeforePost(DataSet &ds);
    void TaThisBeforeDelete(DataSet &ds);
    void TaThisAfterDelete(DataSet &ds);
    void DSTaThisDataChange(Field &f);
    void loadRows(qint64 ID);
    void setRecordBadSeries();
    int FSuppressRowEvents = 0;
    bool policy(const QString &key) const;
    std::vector<std::vector<Variant>> cached(const QString &sql, const std::vector<Variant> &params);
    Variant cachedValue(const QString &sql, const std::vector<Variant> &params);
    TRational fieldRational(const QString &num, const QString &dnmr) const;
    void playSound(const char *name);
    bool chooseLots(TLotPicker &picker);
    void requireBody();
    void setQuantity(TRational q);
    void appendFromLine(TLotPicker &picker, bool oneUnit);
    void appendChosenLines(TLotPicker &picker);
    void fillFromLine(DataSet &line, bool oneUnit);
    void fromGoods(DataSet &line, bool basePrice = false);
    void setRowSalePrice(Currency price);
    void goodsChanged(bool wasEditing);
    // Bulk additions: AutoShowSumma and the calculated fields off meanwhile (every field set
    // would recompute the row's balances), restored at the end: the totals shown once and the
    // current row's calculated fields computed once.
    struct AutoShowHold
    {
        explicit AutoShowHold(OutInvoiceDocument &d) : D(d), Was(d.FAutoShowSumma)
        {
            d.FAutoShowSumma = false;
            ++d.CalcFieldsDisabled;
        }
        ~AutoShowHold()
        {
            D.FAutoShowSumma = Was;
            --D.CalcFieldsDisabled;
            if (!D.TaThis.Active() || D.CalcFieldsDisabled > 0)
                return;
            // The totals' walk over the rows ends by computing the current row.
            if (Was)
                D.ShowSummary();
            else
                D.recalcCurrentRow();
        }
        OutInvoiceDocument &D;
        bool Was;
    };
    void recalcCurrentRow();
    bool walkOneUnit(TLotPicker &picker, bool ByLotNumber = false);
    void weightWalk(TLotPicker &picker, TRational weight);
    bool markCodes(const QString &s);
    TRational lotInDocument(qint64 lot, qint64 *firstKey = nullptr);
    bool locateRow(const QString &field, const Variant &value);
};

