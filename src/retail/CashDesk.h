#pragma once
// The receipt of the cash desk without its window: one row per stock lot in the in-memory table
// TaThis, filled from the lot, its card and the goods, priced at the lot's sale price rounded to
// the sale-price digits, with quantities kept as fractions and checked against the balances.
//
// Every quantity in the receipt is also counted in FQuantities per lot ("ID : <lot>") and per
// goods ("ID_GOODS : <goods>"), so a scan never takes more of a lot than its balance and the
// "future" balances of a row read what is left after the receipt. The count follows every post
// (the quantity as it is now against the quantity when Edit began) and every delete.
//
// The model talks to the user through the foundation's alerts only; the lot picker is shown
// through ChooseLots, which the window replaces with the real dialog and tests with a function
// that marks the chosen lots.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "ReceiptReason.h"

#include <QHash>
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class TLotPicker;
class TDM;
class TMyFastScript;
struct TMarkStatus;
struct TReserveJournalLine;

enum TUserLogSaveType { sulsEdit, sulsDelete, sulsCancel, sulsClose };
// How the register closes a receipt: cash, cashless, bank card, certificate.
enum TTypeClose { tcNal, tcBeznal, tcKredit, tcSert };

// The register's answer and the sums of one cash device group of a printed receipt.
struct SummGr
{
    Currency Summ, SummNac;
    QString CashSerialNumber, CashSession;
    int CashNumberDoc = 0;
};

// The warning of a workstation without a storage: receipts cannot be saved, and where the
// storage is set.
QString NoStorageText();
// The refusal of a receipt whose sale mode and payment kind have no reason, and where it is set.
QString NoCashReasonText();

class TCashDesk
{
public:
    TCashDesk();
    ~TCashDesk();
    TCashDesk(const TCashDesk &) = delete;
    TCashDesk &operator=(const TCashDesk &) = delete;

    // The receipt table (opened by the constructor).
    MemDataSet TaThis;

    // ---- window state
    qint64 CurrStorage = 0;
    // The ten sale-mode actions: checked and enabled, by object name (ActionNal …).
    struct TSaleMode
    {
        const char *Name;
        const char *Caption;
        bool Checked = false;
        bool Enabled = true;
    };
    TSaleMode Modes[10] = {{"ActionNal", "Нал"},           {"ActionBeznal", "Бн"}, {"ActionKredit", "Бк"},
                           {"ActionSert", "Се"},           {"ActionDiskont", "Ди"}, {"ActionDiskont1", "Ди1"},
                           {"ActionPension", "Пн"},        {"ActionVip", "VIP"},   {"ActionInsurance", "Ст."},
                           {"ActionPreq", "Зак"}};
    TSaleMode *Mode(const QString &name);
    // The six discount modes (object names) and their settings key ("Pension" …).
    static const char *const DiscountModes[6];
    static QString ModeKey(const QString &action);
    bool Checked(const QString &name) { return Mode(name)->Checked; }
    bool ActionNal = true;       // paid in cash (kept equal to the "ActionNal" mode)
    bool ActionPreq = false;     // request sale mode (kept equal to the "ActionPreq" mode)
    qint64 ClientID = 0;         // the client of the receipt (EditAgent)
    QString EditAddInfo;
    qint64 FDSC_CP_ID_USED = 0;  // the discount coupon spent by this receipt
    QString EditInfoPreq;        // the receipt's request label
    // The receipt's percents (negative: a discount), for ordinary goods and vital drugs, and
    // the percent applied to the lot's margin only.
    double ActiveNakladNacenka = 0, ActiveNakladNacenkaIsLiveneed = 0;
    double ActiveNakladNacenkaMG = 0, ActiveNakladNacenkaMGIsLiveneed = 0;
    QString aCTIVENakladNacNN; // goods-code prefix limiting the receipt percent
    bool ActiveNakladPartialDiscount = false;
    bool ActionDiskont = false, ActionDiskont1 = false;
    // Price rounding of the receipt (a money rounding type; below 0 none).
    int CurrRovnParam = -1, CurrRovnParamIsLiveneed = -1;
    bool CurrRovnparamUp = false, CurrRovnParamUpIsLiveneed = false;
    bool FDisableChangeKol = false;
    int FCashPrinting = 0;
    int FInvoiceSaving = 0;
    QHash<QString, TRational> FQuantities;
    Currency FShowSumma; // the receipt total of the last totals run

    // The lot picker shown modally; true when the cashier accepted (the chosen lots then carry
    // thquantity / thquantity_dnmr). The default shows the installed picker view.
    std::function<bool(TLotPicker &)> ChooseLots;

    // ---- state the window shows
    QString StorageName;               // name of CurrStorage
    bool iswhsstorage = false;         // the storage sells wholesale
    int pFirstNacenType = 0, pFirstPercentFormulaGNVLS = 0;
    bool CheckNotKassa = true;         // the register is not used
    bool CheckNotCards = true;         // the card terminal is not used
    bool CanRefreshSumma = true;       // false while the last receipt's received sum and change stay shown
    int FAutoShowSummaryDisabled = 0;
    double ActiveNakladNacenkaWithSummary = 0;
    qint64 FDSC_CP_T_ID_GENERATED = 0;
    QString FDSC_CP_GUID_GENERATED;
    // The receipt notifications were shown for this receipt ("ЧЕК" with CashMessagesAuto).
    bool FCAshMessagesAutoChecked = false;
    // The receipt notifications window in automatic mode for a storage; its result (0, 1 and 8
    // let "ЧЕК" go on). Unset: no notifications, 0.
    std::function<int(qint64)> ShowCashMessagesAuto;
    // "Уведомл.": the notifications of the receipt on demand. True when the cashier chose to
    // close the receipt (FCAshMessagesAutoChecked is then set and the caller runs "ЧЕК").
    bool CashMessagesOnDemand();
    void ActionCashMessagesExecute();
    // The names of the related goods of the receipt's rows, each once, in the order found (the
    // memo under the grid); emptied when a receipt opens. GoodsJoinInfoChanged follows each change.
    QStringList GoodsJoinInfo;
    std::function<void()> GoodsJoinInfoChanged;
    void ClearGoodsJoinInfo();
    // The current row's related goods into GoodsJoinInfo.
    void CheckGoodsJoinCashInfo();
    // "Допродажи": the lots of the goods related to the receipt's goods offered through the lot
    // picker; the chosen ones added as rows (the double-lot and request-label checks first).
    void CheckGoodsJoinCash();
    int AdvSection = 0, AdvSectionBN = 0, AdvSectionBN1 = 0, AdvSectionSert = 0;
    qint64 AdvOsnov = 0, AdvOsnovBN = 0, AdvOsnovBN1 = 0, AdvOsnovSert = 0;
    Currency ReceivedSum;              // CurrencySum: what the customer handed over
    bool PanelReceptVisible = false;
    // RefreshCashState's texts: the window caption, the discount label, the register and
    // card-terminal status hints.
    QString Caption, DiscountLabel, KassaHint, CardsHint;
    bool GridEnabled = false;
    // The last receipt was saved without the register; the status line says so until the next
    // receipt gets its first row or the register is switched.
    bool SavedWithoutRegister = false;
    // The status line's words on the register: whether the receipts go through it or are saved
    // without it, or that the last one was saved without it.
    QString RegisterStatusText();

    // The creation steps that are not layout: state cleared, the storage and its flags, the
    // timed base percents, the mode buttons; any error shows "Ошибка: " + message (10 s).
    void Create();
    // Runs "ЧЕК" once: with no receipt open, a new one (reset modes and percents, OpenNaklad).
    bool NewOpen();
    void ActionNewExecute();
    // The receipt's rows logged as cancelled, the receipt closed and a new one opened.
    void ActionCancelExecute();
    bool ReceiptOpen() const { return TaThis.Active(); }
    void RefreshCashState();
    // Another storage for the window (the receipt empty): its wholesale flag and first mark-up
    // rules read again, the caption refreshed.
    void SwitchStorage(qint64 Storage);
    // The payment button of a new receipt: 1 bank card, 2 cashless, else cash.
    void ApplyDefaultPayMode();
    // Register section of the active sale modes, never 0.
    int GetCurrentSection();
    // Asks once whether to go on when a row would leave a negative balance; where the settings
    // forbid negative balances (CannotMinusOstat) refuses at once with the goods and the lot.
    bool CheckOstat();
    // PanelReceptVisible: true keeps it or shows it for the current row; false walks all rows.
    void UpdateReceptPanel(bool CurrentOnly);
    void TaThisAfterScroll();

    // Display texts: the total, the total plus RosnAdvSumPerc, the change ("???" when the
    // received sum is short) and the discount label of the totals panel.
    QString SummaText() const;
    QString SummaAdvText() const;
    QString ChangeText() const;
    QString NacenText() const;
    Currency FNacenSumma;
    QList<SummGr> SummGroup;
    // 0: the sum of the groups' sums, 1: of their discount sums, else 0.
    Currency GetSummGrAll(int FieldNum) const;
    // The payment kind of a reason: the buttons for the receipt's own reason (or 0), else the
    // configured reasons of the checked payment button.
    TTypeClose GetTypeClose(qint64 CurrOsnov);
    // The database flag "fixed reasons disabled" of the active mode and payment kind.
    bool GetIsDisabledFixOsn();
    // The reasons (and tax types) of the rows, indexed "id_doc_reasons;taxtype"; one empty row
    // when none is found or EmptyOnly.
    std::unique_ptr<MemDataSet> GetReasonTaxGroups(bool ByTaxType, bool EmptyOnly);

    // Automatic totals.
    bool AutoshowSummaryEnabled() const { return FAutoShowSummaryDisabled == 0; }
    void DisableAutoShowSummary() { ++FAutoShowSummaryDisabled; }
    void EnableAutoShowSummary() { if (FAutoShowSummaryDisabled > 0) --FAutoShowSummaryDisabled; }
    void AutoShowSumma() { if (AutoshowSummaryEnabled()) ShowSumma(); }
    // The received sum back to 0 and totals shown (the clear timer, a key, a click).
    void ResetReceivedSum();

    // Typing into the receipt grid: the text confirmed in the cell's edit box of Column.
    // False when the text is refused and the box opens again.
    bool GridTypeIn(const QString &Column, const QString &Text);
    // Ctrl+B: an empty row appended for a barcode to be typed.
    void ActionGetBarCodeExecute();
    void SetNameLike(const QString &Value);
    void SetMNN(const QString &Value);
    void SetMNNLike(const QString &Value);
    void SetSeria(const QString &Value);
    void SetPrice(Currency Value, bool Partial = false);

    // ---- the receipt's life and its recovery file
    // The window's object name ("CashForm", "CashForm_1" …): names the recovery file.
    QString Name = QStringLiteral("CashForm");
    bool StopRestoreCashSession = false;
    // The user data folder + "cashtmp/" + Name + "_cashform.cds".
    QString RecoveryFileName() const;
    // Writes the whole table (an empty one when it is closed).
    void SaveRecoveryFile();
    // A new receipt: the unsaved one of today is offered back first.
    void OpenNaklad();
    void CloseNaklad();

    // ---- sale modes
    // The handler of the ten sale-mode actions (by object name).
    void ActionDiskontExecute(const QString &action);
    bool CheckModificators(bool ShowWarnings);
    bool CheckDiscountAllowed(bool Force, bool ShowWarnings, qint64 CouponID);
    // The receipt's reason (ReceiptReason over the checked modes and the price scripts' reasons).
    qint64 GetOsnov();
    // The checked payment kind, and its settings suffix: "BN", "BN1", "Sert", empty for cash.
    TCashPayKind PayKind();
    QString PaymentSuffix();
    // The settings key of the checked discount mode ("Diskont" …); empty: none.
    QString CheckedDiscountMode();
    bool CheckNowTime(DateTime TimeStart, DateTime TimeEnd, const QString &MSGNo);
    // Announces when the alcohol sale hours opened or closed since the last call.
    void CheckEgaisSaleTime();
    bool FOldCheckEgais = false;
    // The base percents of a new receipt: the hourly discount, else the permanent one.
    void ApplyBaseDiscount();
    // Every row priced again by the sale-mode rule (CashDiscounts.cpp): the receipt percents, or
    // the row's active fixed discount, through the discount-percent script and the row's largest
    // discount; a mark-up discount decides alone, else a sum per package (no supplier-price
    // floor), else the percent; rounded by the database's default invoice rounding (none for a
    // request receipt or a non-cash payment with DisableRoundForCashPay). Generated rows (gifts)
    // keep their price. An error ends the loop; the rows before keep their new prices.
    void RepriceRows();
    // With DefaultSkRovn: the total rounded to tens of kopecks through the last row's price.
    void CheckSKRovn();

    // ---- receipt percents, discount scripts and gifts (CashDiscounts.cpp, CashGifts.cpp)
    // The values of the mark-up dialog (TNaklNacRosnForm).
    struct TNacenParams
    {
        double Nacen = 0;
        int Rovn = 0;
        bool RovnUp = false;
        int RovnIsLiveneed = 0;
        bool RovnUpIsLiveneed = false;
        bool CheckMaxCena = true, CheckMaxCenaIsLiveneed = true;
    };
    // The mark-up dialog shown modally over the values; false on "Отменить". The default shows
    // the installed dialog (SetNacenkaDialog), none installed: cancelled.
    std::function<bool(TNacenParams &)> AskNacenka;
    static void SetNacenkaDialog(std::function<bool(TNacenParams &)> dialog);
    static bool RunNacenkaDialog(TNacenParams &p);
    // The client choice of the cumulative programme (SelectDiscountOrg): the chosen client, 0
    // when none. The default calls the installed dialog (SetDiscountOrgDialog).
    std::function<qint64()> ChooseDiscountOrg;
    static void SetDiscountOrgDialog(std::function<qint64()> dialog);
    static qint64 RunDiscountOrgDialog();
    // The receipt percents (NaN = not given), or a discount sum spread over the rows in receipt
    // order (negative; what the rows cannot take down to their supplier price is dropped), or,
    // with Percent, PercentMG and DscSummary all NaN, the mark-up dialog's percent as a discount
    // and its rounding; then every row is re-priced, the total rounded (CheckSKRovn) and shown.
    void DoNacenka(double Percent, double PercentISLiveneed, double PercentMG, double PercentMGISLiveneed,
                   double DscSummary);
    void ActionNacenkaExecute(); // "СК. %" (F10)
    void ActionNacDefExecute();  // "-%" (Alt+F10), the hard discount [DefaultSK]
    // ActionNacDef enabled as ActionNacenka; ButtonNacDef's caption "<ProcentByKey[DefaultSK]>%".
    void SetNacBtnCap();
    bool ActionNacenkaEnabled = true, ActionNacDefEnabled = true;
    QString ButtonNacDefCaption;
    // The window's grid takes the focus (set by the window).
    std::function<void()> FocusGrid;
    // The client chosen in the client field (EditAgentUserVibor): the client's percents through
    // DoNacenka, or, for no client or one without percents, the receipt's own applied again.
    void ApplyClientPercents(qint64 Client);

    // The discount-percent script for the current row ("cashform" CashDiscountPercentScript):
    // may change the row's percent and sum per package; an error is shown, the values kept.
    void CheckScriptDiscountPercent(double &PercValue, double &SummValue);
    // The after-select-goods script ([Retail] AfterSelectGoodScript) on a posted row with a code
    // and a quantity; errors are shown as warnings.
    void CheckAfterSelectEvent();
    // One price-script button of the database section "pricecashscripts".
    struct TPriceScriptButton
    {
        QString Caption, FileName, Hint, ShortCut, Category;
    };
    static QList<TPriceScriptButton> ReadPriceScriptButtons();
    QList<TPriceScriptButton> PriceScripts; // read by Create
    // Runs the button's script on a fresh host: it may change the receipt percents, reasons,
    // sections and switch sale modes on; changed percents re-price the receipt (DoNacenka).
    void PriceScriptActionExecute(const TPriceScriptButton &Button);
    // Runs every price script whose category is Code; true when one ran.
    bool ExecutePriceScriptByCategory(const QString &Code);

    // The gift earned by the current row (goods_gifts): offered, then added from the gift's lots
    // as rows linked to it (IDPRIMARY_PARENT, ID_GOODS_GIFTS) at the rule's price.
    void CheckGifts();
    // The quantity of the ordinary rows (neither gift nor linked to one) of a goods.
    TRational SumGoodsQuantity(qint64 IDGoods);
    // The gift row into IDPRIMARY_GIFT of every ordinary row of a goods.
    void LinkGiftRow(qint64 IDPrimary, qint64 IDGoods);

    // ---- the cashier's log ("cashuserlog"): edits and deletions of rows, cancelled receipts
    // and receipts left by closing the window; never raises.
    void CheckUserLog(TUserLogSaveType Action);

    // ---- goods into the receipt
    void SetBarCode(const QString &Value);
    void SetCodeGoods(const QString &Value, bool DialogForOneVariant = true);
    void SetIDGOODS(qint64 Value, bool DialogForOneVariant = true);
    qint64 AddFromRefGoods(qint64 ID);
    qint64 GetIDGoods() const;
    bool IDISInTable(qint64 ID);
    bool CheckDoubleCard(bool ShowWarning, qint64 IDGoods, qint64 IDLot);
    bool CheckInfoPreq(const QString &LotInfoPreq, const QString &GoodsName, bool ShowWarnings);

    // ---- totals: the receipt total over the rows that OnlyGroup lets through (":N<rate>" a
    // VAT rate, "<n>:<v>" the goods-group column n, else a goods-code prefix) and its discount.
    Currency ShowSummaWithNalog(bool OnlyCalc, const QString &OnlyGroup, Currency &thNacenSumma);
    Currency ShowSumma(bool OnlyCalc = false, const QString &OnlyGroup = QString());

    // ---- rows
    void SetRecord();
    void SetRecordPrice(double CurrDSCSummary);
    int CheckCenaDigits() const;
    Currency CheckPriceDivNum(Currency CurrentPrice, Currency PriceOut, int DNMR, TRational Quantity) const;
    Currency CheckPositiveNacen(Currency CurrentPrice, Currency PriceIn, Currency PriceOut, int DNMR,
                                TRational Quantity) const;
    void SetQuantity(TRational Value);
    void SetQuantity(qint64 Num, int DNMR) { SetQuantity(MakeRational(Num, DNMR)); }
    void ActionIncKolExecute();
    void ActionDecKolExecute();
    // Deletes the current row after the question.
    void DelRecord();
    void RefreshRowBalances();
    // The current row's balances rewritten only when the stored ones moved; true when it was.
    bool RefreshRowBalancesIfChanged();
    // Every row's balances, the current row kept (the window's 10 s timer); nothing while the
    // receipt is printed or saved.
    void TimerBalancesTimer();

    void AddQuantityByLot(const TRational &Value, qint64 ID);
    void AddQuantityByGoods(const TRational &Value, qint64 ID);
    TRational GetQuantityByLot(qint64 ID) const;
    TRational GetQuantityByGoods(qint64 ID) const;

    // Goods of a kind sold one unit per row (the card's marking flag of the lot here).
    bool NeedOwnRowPerUnit(qint64 IDGoods, qint64 IDLot);

    // ---- printing on the register (the register and card-terminal scripts)
    QString EditAgentText;       // the buyer field's text
    QString EditEMail;
    QString ReceptSeria, ReceptNumber;
    DateTime ReceptDate = 0;
    bool IsVozvrat = false;      // the receipt is a return
    // The register's numbers of the last printed fiscal receipt.
    QString CashSerialNumber, CashSession;
    int CashNumberDoc = 0;
    // The EGAIS cheque of the receipt being finished (signature, URL, time, register numbers, text).
    QString FEgaisSign, FEgaisURL, FEgaisCashSErialNumber, FEgaisCashSession, FEgaisChequeDAta;
    DateTime FEgaisDT = 0;
    int FEgaisCashNumberDoc = 0;
    // A fiscal receipt printed for one reason and tax type (-1: none) of this receipt; kept until
    // the receipt is saved, cancelled or closed, so that printing again skips it.
    struct TPrintedPass
    {
        qint64 Reason = -1;
        qint64 TaxType = -1;
        QString CashSerialNumber, CashSession;
        int CashNumberDoc = 0;
    };
    QList<TPrintedPass> FPrintedPasses;
    bool PartlyPrinted() const { return !FPrintedPasses.isEmpty(); }
    // Prints the open receipt: one fiscal receipt per reason and tax type (one for all when
    // fixed reasons are disabled), paid through the card terminal first when it takes part.
    // True only when every pass is printed (now or before).
    bool PrintCash();
    // One line in "savecashlog.log" (any thread).
    static void WriteCashLog(const QString &Text);
    // "Касса": asks, then switches the register between connected and autonomous (the card
    // terminal follows); "Карты": the card terminal, only while the register is connected.
    void SwitchKassa();
    void SwitchCards();
    // "Отмена зависшего чека" and "Продолжить печать после зависания".
    void SysAdminCancelCheck();
    void ContinuePrint();
    static QString CashLogFileName();
    // The reserve journal: the line of the current row of Rows (a cursor over TaThis), and every
    // row of the receipt when the workstation's RosnJournal is Mode (errors are shown under
    // "Резервный журнал (<mode>)" and logged; false then).
    struct TReserveJournalLine ReserveJournalLine(const DataSet &Rows) const;
    bool WriteReserveJournalRows(int Mode);
    // Rows whose goods is in the alcohol filter (with WithBeer also the beer filter); 0 with no
    // receipt open. The current row stays.
    int GoodsEgaisCnt(bool WithBeer);
    // ---- marking codes (CashMarks.cpp)
    // A code of 20 characters or more: a new row for the unit it names (ToCurrentRecord false)
    // or attached to the current row after the checks of the row's marked kind; true when a row
    // was added or the code attached. Refusals are warnings and change nothing.
    bool SetMark(const QString &Value, bool ToCurrentRecord);
    // The code is in a row of the receipt already (each line of both mark fields; the SGTIN of
    // the code too), the current row skipped when asked. The current row stays.
    bool MARK_BARCODEISInTable(const QString &Barcode, bool SkipCurrentRecord);
    // Rows of each marked kind (0 with no receipt open); the current row stays.
    int GoodsTobaccoCNT();
    int GoodsMilkCNT();
    int GoodsWaterCNT();
    int GoodsBadCNT();
    int GoodsMIZDCnt();
    int GoodsASEPTCnt();
    // The window selects a grid column ("QUANTITY_STRING" after a row got its code).
    std::function<void(const QString &)> SelectColumn;

    // ---- the scan dispatch (CashScanDispatch.cpp)
    // Every scanned or typed code: the scan script, a discount barcode, a client card, a
    // sale-mode barcode, a script button, a coupon, a goods barcode or a marking code, in this
    // order; the first that applies consumes the code (ScanCode emptied). Nothing while the
    // receipt is saved or printed. Errors are shown under "Ввод штрихкода", never raised.
    void zvBarCodeScanerReceiverScannerEvent(bool FromScanner, QString &ScanCode);
    // Presses of buttons the dispatch makes that the model does not own: ButtonNacDef (the hard
    // discount) by default runs ActionNacDefExecute.
    std::function<void()> PressButtonNacDef;
    // The client field got an organisation (the window shows its name); unset: nothing.
    std::function<void(qint64)> ClientChosen;

    // ---- goods by stock-card number (the "№ Карточки" column)
    void SetCard(const QString &Value);

    // ---- a certificate smaller than the receipt: rows worth Summary stay under the certificate,
    // the rest moves to the cash reason DivideID_DOC_REASONS, rows split where the sums demand.
    void DivideCashWithSummary(Currency Summary, const QString &DivideID_DOC_REASONS);

    // ---- a receipt or return for a sum without goods
    struct TSumWithoutGoods
    {
        Currency Sum;
        int Section = 1;
        int CheckType = 0; // 0 cash, 1 cashless, 2 bank card, 3 certificate
        int TaxTypeNum = 0; // 0 default, 1 main, 2 additional
        QString GoodsName;
        qint64 Agent = 0;
    };
    // The dialog: false when cancelled; the model repeats it after a refused entry.
    std::function<bool(TSumWithoutGoods &)> AskSumWithoutGoods;
    void ActionSummaWithoutTovarExecute();
    void ActionVozvratWithoutTovarExecute();
    // The one-row receipt printed for the entry (no dialog); Return prints it as a return.
    void PrintSumWithoutGoods(const TSumWithoutGoods &Entry, bool Return);

    // "ЧЕК" on an open receipt: the checks, the reserve journal, printing (when the register is
    // used) and saving; saved, a new receipt opens; otherwise the receipt stays open.
    void FinishReceipt();
    // ---- saving the receipt
    // The receipt's documents: one per reason of the rows with rosndividebyosn, else one.
    QList<struct TCashDocInput> CashDocInputs();
    // Stores the open receipt (all its documents together) on a worker thread while events
    // are processed; ID_NEW of the rows filled afterwards; then the after-save script.
    bool SaveInvoice();
    // The report variables of the non-fiscal printout ("Печать"), name and value in order.
    QList<QPair<QString, Variant>> PrintReportVariables();

private:
    // A cheque registered before a print that failed goes back to the alcohol register.
    void cancelEgaisCheque();
    bool FOstatAsked = false;
    void searchLots(const std::function<void(TLotPicker &)> &filter, const QString &NotFound);
    bool FHaveOld = false;
    bool FRowRefused = false;
    bool FRestoring = false;
    TRational FOldQuantity;
    Variant FOldGoods, FOldPrice;

    void defineTable();
    void restoreSession();
    void calcFields();
    void addLot(qint64 lot, TRational quantity);
    void addGiftRow(DataSet &lot, TRational take, qint64 parent, const struct TGoodsGiftRec &rule, qint64 boughtGoods);
    void repriceRow(bool noRounding);
    void setBarCodeRows(const QString &Value);
    void setCodeGoodsRows(const QString &Value, bool DialogForOneVariant);
    void setIDGoodsRows(qint64 Value, bool DialogForOneVariant);
    int FRowsAdded = 0;
    void fromPicker(TLotPicker &picker);
    bool sellWithoutLot(const QString &barcode);
    TRational rowQuantity() const;
    bool quantityIsZero() const;
    TRational lotInReceipt(qint64 lot);
    void beforePost();
    void beforeDelete();
    void rowChecks();
    void afterNewOrEdit();
    void refreshFutureBalances();
    void zeroQuantity();
    void setQuantityQuietly(TRational Value);
    void checkMaxPrice();
    void checkExpiry();
    void goodsLimits(const Variant &MaxDiscount, const Variant &MaxPercent, const Variant &Partial);
    void registerPriceAndSection();
    void needMark();
    void refusePartlyPrinted();
    bool markCurrentRow(const QString &code);
    bool markNewRow(const QString &code);
    void writeMarkOnly(const QString &code);
    bool acceptMark(const TMarkStatus &st, const QString &code, bool medicine, const QString &sgtin, bool moveToLot);
    bool AddRowFromMark(qint64 Lot, const QString &Code, qint64 IDMark);
    int countRowsOf(bool (TDM::*InFilter)(qint64));
    void dispatchScan(bool FromScanner, QString &code);
    void SetScriptDocValues(TMyFastScript &s);
    void GetScriptDocValues(TMyFastScript &s);
    void sumWithoutGoods(bool Return);
    bool applyCoupon(const QString &code);
    bool saleModeBarcode(const QString &code);
    double FLastBarcodePercent = 0;
    void openNewReceipt();
    void printCoupon();
    void commonEnd();
    bool FFinishing = false;
    void runAfterSaveScript();
    void readStorageFlags();
    int FKassaApplied = -1; // the register state RefreshCashState last applied
};
