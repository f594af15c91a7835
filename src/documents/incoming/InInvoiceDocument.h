#pragma once
// One incoming invoice as the window edits it, without widgets: the header, the rows dataset
// TaThis with its lots and computed fields, the deleted rows and the marks. The rows keep
// themselves consistent: a changed quantity rewrites its text, packages and loose units; a
// changed price applies the price rules of the database settings; every change recomputes
// the row sums; calculated fields show balances now and after the document, limits and
// markups; ShowSummary gives the document totals as the texts of the labels under the grid.
//
// Opening reads the header, the additional field values, every row with its lot, goods and
// link, and the marks; New starts a document of today for the storage with exactly one
// number drawn (none while DisableGensInDocs, the save then draws it) and without the supplier
// of the document closed before it (one set anew before New stays). With numbers counted per
// reason, another reason for a new document draws its number from that reason's counter and
// gives the old one back (NewNumber); so does closing a new document unsaved. Closing a changed
// document asks "Сохранить изменения в накладной?" unless NoDialog, where every question takes
// its refusing answer unasked. Questions and alerts go through the user-interface port.
//
// Faults: OpenInvoice reports every error as the alert "Возникла ошибка при открытии
// накладной!" and leaves no document; a quantity text that cannot be read raises EConvertError
// and keeps the quantity; packages × capacity beyond the 32-bit range raises EIntOverflow and
// leaves the row unchanged; LockImportInvoice raises its two texts to the caller.
#include "Currency.h"
#include "DocModelTools.h"
#include "InvoicePricing.h"
#include "DateTime.h"
#include "GoodsDivide.h"
#include "MemDataSet.h"
#include "NewInvoiceNumber.h"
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
#include <unordered_map>
#include <vector>

class TDM;
namespace uib { class TUIBPreparedQ; }
namespace fb { class Database; }

// The labels under the grid, as ShowSummary fills them.
struct InInvoiceTotals
{
    QString LabSumma, LabSummaOut, LabSumDivInvoice, LabSummaTov, LabSummaTovOut, LabSummaNDS;
    QString LabSummaNacen, LabSummaNacenPerc, LabSummaKol, LabCntMarking, LabCntMarks, LabCNTMarkingRows;
    QString LabSummaUpa, LabSentTypeInvoice;
    bool PanelDivInvoiceVisible = false;
    bool LabSummaKolRed = false;
};

// The enabled states and texts SetCaption decides; the window applies them.
struct InInvoiceCaptionState
{
    QString Caption;
    bool DocumentOpen = false;
    bool HeaderEnabled = false;      // HEADER-right edits
    bool ReasonOrgEnabled = false;   // EditDocReason, EditOrg
    bool StorageEnabled = false;
    bool BodyEnabled = false;        // BODY-right buttons
    bool GridReadOnly = true;
    bool SaveEnabled = false;        // ActionSave (EDIT right)
    QString LabWaybillInfoNum = QStringLiteral("-"), LabWayBillInfoDT = QStringLiteral("-");
};

// The pricing state (TInvoicePricingState) is a base so that its members read as the
// document's own, with the same names in both invoices.
class InInvoiceDocument : public QObject, public TInvoicePricingState
{
    Q_OBJECT
public:
    // The document works on the data module's second attachment.
    explicit InInvoiceDocument(TDM *dm, QObject *parent = nullptr);
    ~InInvoiceDocument() override;

    // ---- seams
    std::function<bool(const QString &key)> CheckPolicy;   // default: the current user's rights
    std::function<DateTime()> Today;                       // default: the date of dt::Now()
    std::function<bool()> IsAdmin;                         // default: the current user is an administrator
    // The record numbers of TaThis the grid shows as selected, by IDPRIMARY (DelRecord).
    QSet<qint64> SelectedRows;

    // ---- header (the columns of in_invoices)
    QString NumberDoc;   // the number field's text
    DateTime DateDoc = 0;
    qint64 IDStorage = 0;
    qint64 IDOrg = 0;
    qint64 IDDocReason = 0;
    qint64 IDConsignor = 0, IDManager = 0, IDFinance = 0;
    DateTime PayDeadline = 0, DateShipping = 0;
    QString NumberDocOrgs, NumberFactOrgs, InfoOrg, InfoStorage, InfoReason, InfoPreq;
    DateTime DateDocOrgs = 0, DateFactOrgs = 0;
    QString NameOrg;   // the supplier field's text (first-receipt name of new rows)
    QString ContractText, LabUserName;
    bool CheckShipping = false;

    // ---- window state
    qint64 FActiveID = 0;
    bool FIsOpening = false;
    DateTime FActiveTimeDoc = 0;
    bool FDocIsChanged = false;
    bool NoDialog = false;
    qint64 IDImportInvoice = 0;
    qint64 FID_CONTRACTS = 0;
    qint64 FActiveID_User = 0;
    QString MSGResult;
    bool DisablePriceWarnings = false;
    bool CanEditInvoiceBody = true;
    QString FCashSerialNumber, FCashSession;
    int FCashNumberDoc = 0;
    bool CheckMode = false;   // ActionCheckQNT checked
    qint16 FIsWHSStorage = 0, fFirstNacenType = 0, fFirstPercentFormulaGNVLS = 0;
    qint64 LastProducer = 0, LastSertif = 0, LastAnalize = 0;
    int CalcFieldsDisabled = 0;
    int FDisableQuantityOnChange = 0;
    int FDisableQuantityCheckOnChange = 0;
    std::map<QString, TRational> FQuantities;
    // Values of the additional header fields by definition ID (Null: none).
    std::map<qint64, Variant> AdvInfoValues;
    // The window puts a loaded value into its editor; false when it cannot (the alert follows).
    std::function<bool(qint64 id, const Variant &value)> PutAdvInfoValue;
    // The document was changed (the window colours LabUserName).
    std::function<void()> OnChanged;
    // ShowSummary has new totals (the window refreshes the labels under the grid).
    std::function<void()> OnTotals;

    // The number a new document holds until it is saved (the saver forgets it).
    TNewInvoiceNumber NewNumber;

    // ---- datasets
    MemDataSet TaThis, TaThisDEL, CDSMarks, CDSMarksDel;
    TSummary ThSummary;
    InInvoiceTotals Totals;

    // ---- properties
    qint64 ActiveID() const { return FActiveID; }
    void SetActiveID(qint64 value);
    bool DocIsChanged() const { return FDocIsChanged; }
    void SetDocIsChanged(bool value);
    bool IsOpening() const { return FIsOpening; }
    bool IsOpened() const { return TaThis.Active(); }
    bool AutoShowSumma() const { return FAutoShowSumma; }
    void SetAutoShowSumma(bool value);
    int GetNumberDoc() const;
    void SetNumberDoc(int value) { NumberDoc = value ? QString::number(value) : QString(); }
    // The reason; a new document's number follows the reason's counter, the rows'
    // first-receipt fields follow it.
    void SetIDDocReason(qint64 value);
    // The document date: a set due date keeps its term in days, a set shipping date follows
    // (not to 0), the rows' first-receipt fields follow; an open document is marked changed.
    void DateDocChanged(DateTime value);
    // The number typed: the rows' first-receipt fields follow.
    void NumberDocChanged(const QString &value);
    // The receipt found for the current row's series ("Открыть накладную с найденной серией"):
    // false with the alert "Таблица не открыта" or "Нет серии-клона, куда требовалось бы перейти".
    bool FoundSeria(qint64 &ID, qint64 &IDRow) const;
    void SetInvoiceDateShipping(DateTime value);
    void StorageChanged();
    // The supplier list's filter by the reason's invoice_type: 1 (transfer) "FilterIsStorage",
    // 2 (return) "FilterIsOutOrgs", anything else "FilterIsInOrgs".
    QString SupplierFilterName() const;

    // ---- lifecycle
    void OpenInvoice(qint64 ID, qint64 IDRow);
    // False when the user kept the document (or the question was refused).
    bool CloseInvoice(bool WithoutSave);
    // New: false with the warning when no storage; the document is open afterwards.
    bool NewInvoice();
    // New keeping the supplier (Cancel of a new document starts it again for him).
    bool NewOpen();
    InInvoiceCaptionState SetCaption();
    // Checks and writes the document (InInvoiceSaver); true when it was written or deleted.
    // A refusal or failure is shown as the error "Ошибка при сохранении накладной", warnings
    // after the commit as "Нефатальная ошибка"; the text stays in MSGResult.
    bool SaveInvoice();
    // Called first by SaveInvoice: the window puts its additional-field editors' values into
    // AdvInfoValues.
    std::function<void()> BeforeSave;

    // ---- header commands
    // Producer barcodes of the rows into the barcode register: Mode 0 the current row, 2 the
    // selected rows (the current one when none is selected), 3 all rows. A row's barcode is
    // its BarCode, or its GTIN without the first character; rows without goods or with a
    // barcode of 5 characters or fewer are skipped, a registered barcode is left unchanged.
    // Database errors reach the caller; the current row is kept in any case.
    struct BarcodeCounts
    {
        int Skipped = 0, Added = 0, Unchanged = 0;
    };
    BarcodeCounts SaveBarcodesInReestr(int Mode);
    // The alert of the menu command: "Операция завершена." and the counts above 0.
    static QString BarcodeCountsText(const BarcodeCounts &c);
    // Whether the supplier's summer payment term applies on that day (the season settings).
    bool IsSummerTerm(DateTime day) const;
    // A supplier chosen from the list. For a new document only: with CheckInOrgAdv the
    // supplier's "dogovor" value becomes the free text of the supplier; the manager becomes the
    // consignor's id_manager, else the supplier's (unchanged when neither has one), and the
    // returned term in days is the supplier's summer or winter term (-1: leave the days as
    // they are).
    int SupplierChosen(qint64 ID);
    // A consignor chosen from the list: its manager, when it has one, becomes the manager.
    void ConsignorChosen(qint64 ID);
    // The saved document with the date, number and storage (and the reason when set); raises
    // "Нельзя найти накладную без указания даты, номера, склада" when one is missing; 0 when
    // none is found.
    qint64 FindByNumber() const;
    void LockImportInvoice();
    void UnlockImportInvoice();
    void CheckContracts();
    // The two route-sheet labels for an open saved document ("-" otherwise).
    void CheckWaybillInfo(QString &Num, QString &DT);
    void ApplyNotShippedRule();

    // ---- rows
    void DisableCalcFields() { ++CalcFieldsDisabled; }
    void EnableCalcFields() { --CalcFieldsDisabled; }
    void SetRecordSummary();
    void ShowSummary();
    void CheckCenaInPrihod(bool CheckRSCena);
    // The pricing engine over the rows (InvoicePricing.h), for one run.
    TInvoicePricing Pricing();
    bool CheckCard(qint64 IDPRIMARY, qint64 ID_CARDS);
    void DelRecord();
    void SetPriceOut(Currency value);
    bool FindRecord(const QString &FName, const QString &FValue);
    bool DeleteRecord(const QString &FName, const QString &FValue);
    TRational GetQuantityDeltaByGoods(qint64 ID_GOODS) const;
    // Text typed into a date of the row (SHELF_LIFE, SHELF_LIFE_CERTIFICATE, DATE_CERTIFICATE,
    // DATE_ANALIZE): 0 when it is not a date; a failure to store shows "Неправильно указана дата!".
    void SetDateText(const QString &FieldName, const QString &Text);
    // Other goods for the current row (the goods search of the ID_GOODS cell). A stored row
    // becomes a new row on a new lot: the stored one and its lot go to the deleted rows, as a
    // delete does, so that saving removes them (refused, as any delete, once the lot was
    // issued) instead of keeping them beside the new row. The row is posted unless it was
    // being edited already.
    void SetRowGoods(qint64 IDGoods);
    // Text typed into a yes/no of the row (IsMarking, INDIVIDUAL_ORDER): 1 unless blank or "0".
    void SetFlagText(const QString &FieldName, const QString &Text);

    // ---- row sources
    // A row of the goods: needs the BODY right ("Нельзя редактировать состав документа данному
    // пользователю"); raises "Не найден товар в справочнике с кодом ID = <id>" for an unknown
    // goods and, unless IgnoreCheckNotUsedNN, refuses disabled goods outside a transfer or a
    // return. A new goods row takes the rates, producer and default price of its goods. The
    // automatic fills of the producer and bodies follow the three flags below.
    void SetIDGoods(qint64 ID);
    qint64 GetIDGoods() const;
    // A row of the goods with that code; an unknown code is the warning "Код <code> не найден
    // в справочнике товаров".
    void SetCODEGoods(const QString &Code);
    QString GetCODEGoods() const;
    // A scanned or typed code: compare mode counts a barcode on its row; a row without goods
    // takes the goods of the barcode (goods first, then producer barcodes); a row with goods
    // takes the barcode; codes of 15 characters or more are marks or box codes added to the
    // row they belong to. Rejections are warnings with a sound; questions go through the
    // user-interface port and are refused unasked under NoDialog.
    void SetBarcode(const QString &Code);
    QString GetBarcode() const;
    // Adds a mark to the current row; a row whose marks already cover its quantity asks first.
    // False when the question was refused.
    bool AddMarkToRow(const QString &Code, const QString &SGTIN, const QString &BarCode, const QString &Header,
                      QString Text, const QString &BoxNumber = QString(), int Time = 1);
    // The scanner: an organisation's internal barcode sets the supplier, anything else goes to
    // SetBarcode. The code is consumed (emptied) while a document is open; true then.
    bool ScannerEvent(QString &Code);
    std::function<void(qint64 ID)> OnSupplierScanned;
    // Compare mode's row picker for a barcode no row has: the IDPRIMARY chosen, 0 for none.
    std::function<qint64()> ChooseRow;
    // The grid selects that column of the current row.
    std::function<void(const QString &FieldName)> SelectColumn;
    // The producer-barcode book's insert dialog for a typed barcode nobody knows (database
    // setting AddBarCodeInProducerIfNotFound): false when cancelled.
    std::function<bool(const QString &Barcode, qint64 &ID_GOODS, qint64 &ID_PRODUCERS)> AddProducerBarcode;
    // A sold row taken back: raises "Накладная возврата не открыта!", "Не найдена строка расхода
    // с ID = <id>" and "Не указана ссылка на приход в данной строке расхода с ID = <id>". The new
    // row is filled from the receipt row that sold and is saved as a row of its own on that
    // row's lot, linked to the sale.
    void SetRowFromOutJournalGoods(TRational Quantity, qint64 ID);
    // The latest other receipt of each row's goods and series (and producer): fills the FS*
    // fields and returns how many rows found one.
    int FindSeriaInOtherReceipts(bool WithProducer);
    // The found receipts' lot attributes into the empty fields of the rows.
    void CopySeriaAttributes();
    // Asked between rows by the two walks above: true stops the walk.
    std::function<bool()> StopRequested;
    // The producer barcode of the selected rows' (else the current row's) goods and producer
    // into their BarCode ("Поднять штрихкоды(ы) из справочника").
    void BarcodesFromProducers();
    bool IgnoreCheckNotUsedNN = false;
    bool NInsProducer = false, NInsSertif = false, NInsAnalize = false;
    // A new document starts unshipped (the menu choice "Накладная по-умолчанию помечается как
    // не отгруженная").
    bool NDefaultStopPR = false;

    // ---- row reshaping (InInvoiceReshape.cpp)
    // "Делитель товара в накладной": the current row's quantity multiplied (Divide false) or
    // divided by N as a fraction, each of its non-zero prices (PRICE, PRICE_OUT, PRICE_FIRST,
    // PRICE_REGISTRY) the other way, rounded to four decimals; a Goods other than 0 and the
    // row's own replaces it. False with the warning "Накладная не открыта" or "Накладная пуста";
    // raises "Множитель/делитель должен быть больше нуля" for N below 1 before any change.
    bool DivideAmount(bool Divide, int N, qint64 Goods);
    // "Делитель тов.": every row with a goods-divide rule (for the supplier, the row's producer
    // and goods) takes the rule's goods, its quantity times the rule's multiple and its non-zero
    // prices divided by it (four decimals); a row whose sale price was and stays 0 is priced
    // again (CheckCenaInPrihod). Returns the count of rows changed (-1 with the warning when no
    // document or no rows); the alert "Автоматический делитель товаров: заменено позиций: " +
    // count follows. Rule: the lookup (default GetGoodsDivide).
    using TGoodsDivideRuleLookup = std::function<TGoodsDivide(qint64 goods, qint64 producer, qint64 org)>;
    int GoodsDivide(const TGoodsDivideRuleLookup &Rule = {});

    // ---- row order
    // 0 none, 1 by code, 2 by lot, 3 by name, 4 by VAT rate, 5 by box and name. Writing stores
    // the value and, while the rows are open, sorts them: a missing index is added first, the
    // active one is left alone; a value outside 0..5 is stored and leaves the order unchanged.
    int SortedIndex() const { return FSortedIndex; }
    void SetSortedIndex(int value);

    // ---- filling a row
    // The statements SetRecord runs per row: the row with its lot, header and rejected-series
    // entry (:ID), and the goods with their storage attributes (:id_storage, :id_goods).
    QString LotStatementSQL();
    QString GoodsStatementSQL();
    void SetRecord();
    void SetRecordF(bool AllTable);
    void SetRecordProducer(qint64 ID);
    void SetRecordCountry(qint64 ID);
    void SetRecordIDCertif(qint64 ID);
    void SetRecordIDAnalize(qint64 ID);
    void SetRecordAdvPricesList(qint64 ID_CARDS);
    void SetRecordPriceRegistry(const QString &BarCode, const QString &GTIN, bool IsLiveneed, DateTime DT,
                                qint64 ID_PRODUCERS, qint64 ID_GOODS);
    // The registered-price look-up of the current row: its barcode, GTIN, vital flag, producer
    // and goods at the producer's release date, else the supplier's document date, else the
    // document's.
    void LookupRegisteredPrice();

    // While one lives, completing a row (SetRecord, CheckCenaInPrihod) reads each piece of
    // reference data once and remembers it: the goods with their storage attributes and
    // registries, producers, countries, certifiers, the reasons of lots' first receipts, the
    // organisations named with an opening's lots, the registered and the current prices, the
    // registered-price look-up's settings and whether rows are looked up among rejected series. A
    // generation completes thousands of rows of a few hundred goods, and an opening reads its
    // rows inside one. Nothing is remembered beyond the scope's life; whoever changes such data
    // meanwhile says so (ForgetGoods). A scope opened inside another uses the outer one's memory.
    class TLookupScope
    {
    public:
        explicit TLookupScope(InInvoiceDocument &doc);
        ~TLookupScope();
        TLookupScope(const TLookupScope &) = delete;
        TLookupScope &operator=(const TLookupScope &) = delete;
        // The goods' own row is read again on its next use (its columns were changed).
        void ForgetGoods(qint64 ID);
        // Reads ahead, in one statement each, the goods rows (for the document's storage) of the
        // goods and the prices of the lots of the outgoing invoice's rows as stored, for rows
        // about to be made from them.
        void ReadAheadForOutgoing(qint64 ID);

    private:
        InInvoiceDocument &FDoc;
        bool FOwner = false;
    };

    // The category IDs of goods_groups_cat, one "goods_groups_" field each (read at creation).
    QList<qint64> GoodsGroupCategories;

    TDM *DM() const { return FDM; }
    fb::Database *DB() const;

private:
    TDM *FDM;
    // The supplier of the document closed last (New does not carry it over).
    qint64 FClosedOrg = 0;
    int FSortedIndex = 0;
    bool FAutoShowSumma = true;
    std::unique_ptr<uib::TUIBPreparedQ> FPrepared;
    doctools::RowBalancesMemo FBalances;
    // The totals of the rows summed so far (ShowSummary goes on after them).
    doctools::TotalsMemo FTotalsMemo;
    TRational FEditOldQuantity;
    QString FLotSQL, FDocumentLotsSQL, FGoodsSQL, FGoodsColumnsSQL;
    // The goods statement's select list and its joins for the document's storage (:id_storage).
    const QString &goodsColumnsSQL();
    static QString goodsJoinsSQL();
    // The fields the goods statement's columns fill, found by the columns' names (once).
    void goodsColumnsOf(fb::Statement &q);
    // What SetRecord takes from the lot statement, for every row of a document (:ID) at once.
    const QString &documentLotsSQL();
    // Each row's values of that read by the row's ID, in SetRecord's order of the lot's fields
    // and then the row's goods; a row with more than one (its lot has several rejected-series
    // entries) is left out and reads its own lot.
    std::unordered_map<qint64, std::vector<Variant>> readDocumentLots(qint64 ID);
    QString FImportLock;   // the named import lock this document holds, empty when none
    // Fields of TaThis by the name the code uses, and the columns of the two row statements
    // that fill them (made on first use for the current fields).
    mutable doctools::FieldCache FFieldCache;
    std::vector<std::pair<Field *, int>> FLotColumns, FGoodsColumns;
    // While a document's rows are read: the fields of the row select's columns, and every row's
    // lot prices (by lot, in their order) read for the whole document at once.
    std::vector<Field *> FRowColumns;
    const std::map<qint64, std::vector<Variant>> *FOpenLotPrices = nullptr;
    // While a document's rows are read: readDocumentLots' values.
    const std::unordered_map<qint64, std::vector<Variant>> *FOpenLots = nullptr;
    // What completing rows has read while a TLookupScope lives (null otherwise).
    struct TLookupCache;
    TLookupCache *FLookups = nullptr;
    Field *fld(const QString &name) const;
    Field *fld(const char *name) const;
    bool FSuppressChangeMark = false;
    bool FInBarCodeChange = false;
    void TaThisBarCodeChange(Field &Sender);
    void playSound(const char *name);
    bool locateRow(const QString &FieldName, const QString &Value);
    void compareBarcode(const QString &Code);
    void addCheckCount();
    void bumpCheckCount();
    bool checkCountExceeded() const;
    void setMark(const QString &Code);
    // The goods (and producer) of a code found neither on a goods card nor in the producers'
    // register: a lot's barcode or GTIN, the program's own code of a goods item or a lot.
    void goodsOfLotCode(const QString &Code, qint64 &Goods, Variant &Producer);

    void createRowsDataSet();
    void bindHandlers();
    void TaThisQUANTITYChange(Field &Sender);
    // The counted quantity's text and its two numbers kept in step ("Сверка").
    void TaThisQUANTITY_CHECKChange(Field &Sender);
    void TaThisPRICEChange(Field &Sender);
    void TaThisPRICE_FIRSTChange(Field &Sender);
    void TaThisNDSChange(Field &Sender);
    void TaThisID_PRODUCERSChange(Field &Sender);
    void TaThisID_CARDSChange(Field &Sender);
    void TaThisAdvPricesInChange(Field &Sender);
    void TaThisCalcFields(DataSet &ds);
    void TaThisBeforePost(DataSet &ds);
    void TaThisAfterPost(DataSet &ds);
    void TaThisBeforeDelete(DataSet &ds);
    void TaThisAfterDelete(DataSet &ds);
    void markChanged();
    // A row still being typed is posted with its checks before another row is added (a
    // refusal reaches the caller and the row stays in edit); a new row without goods is
    // dropped.
    void postPendingRow();
    void loadRows(qint64 ID);
    void loadMarks();
    void ensureEdit();
    bool ask(const QString &text, const QString &third, int &answer);
    bool policy(const QString &key) const;
    // Every row of a select run on the document's prepared-statement cache.
    std::vector<std::vector<Variant>> cached(const QString &sql, const std::vector<Variant> &params);
    Variant cachedValue(const QString &sql, const std::vector<Variant> &params);
    // The same for a read of reference data, remembered while a TLookupScope lives.
    std::vector<std::vector<Variant>> lookup(const QString &sql, const std::vector<Variant> &params);
    Variant lookupValue(const QString &sql, const std::vector<Variant> &params);
    TRational fieldRational(const QString &num, const QString &dnmr) const;
    void setRational(const QString &stem, TRational v);
    QString docReasonType() const;
};
