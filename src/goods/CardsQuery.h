#pragma once
// The sellable stock lots of a sale row: one row per incoming row (lot row) with its lot, its
// balance, its incoming invoice and the lot's primary receipt, the goods and their per-storage
// attributes, producer, registry price, rejected-series match, block flag, a contract flag and,
// on request, the lots of analogue goods. The rows are chosen by a filter kind and a value.
//
// GetCardsQuery works on an attachment of its own (current login and context), so it may run
// in a worker thread: it touches no window and nothing of the main thread. The attachment and
// its prepared statements are kept for the next call (fb::KeptAttachmentLease) when the call
// ends well; a stopped or failed call drops it. The database-wide settings it needs besides the
// barcode prefix are read beforehand by the caller (TCardsQuerySettings::Read on the main
// thread); the prefix is read on the call's attachment. Errors are raised to the caller. An empty filter
// value does nothing at all (no attachment); an unknown kind raises
// "Неизвестный тип FilterType (<n>)".
//
// Rows get ORDER_FIELD stamps (1000, 2000, ...) in the sort chosen by Order; analogue rows follow
// their parent row (+1, +2 ...) or all ordinary rows, as the analogue order setting says.
// Sorting by ORDER_FIELD is the caller's.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class MemDataSet;
class THttpJsonRequest;
class TMyDBIniFile;
class TMyWait;
class WaitLink;

enum TCodeTypeEnum : int {
    ctID_GOODS = 0,
    ctCodeGoods = 1,
    ctBarcode = 2,
    ctPrice = 3,
    ctPricePartial = 4,
    ctSeria = 5,
    ctNameLike = 6,
    ctGoodsJoinCash = 7, // the related goods of the goods IDs of FilterCode, joined by ","
    ctMNN = 8,
    ctMNNLike = 9,
    ctID_CARDS = 10,
};

// What the call asks for.
struct TCardsQueryArgs
{
    QString FilterCode;
    int FilterType = ctID_GOODS;
    int Order = 0;              // 0..3, the picker's sort choice
    bool CanFreeChoise = false; // ctID_GOODS: one row without a lot as well
    int BalancesType = 0;       // 0: only lots with a balance; else all
    qint64 CurrStorage = 0;     // 0: every storage
    // ctBarcode: skip the indexed look-up and run the contains-search alone (the yardstick the
    // look-up is compared with).
    bool ContainsSearchOnly = false;
};

// The database-wide settings of the query, read on the main thread before a worker starts.
struct TCardsQuerySettings
{
    qint64 AnalogueGroupCategory = 0; // [cashAnalogue] groupcategory; 0 = no analogues
    int AnalogueOrder = 0;            // [cashAnalogue] order; 0 = analogues after all ordinary rows
    bool UseContracts = false;        // [common] cashusecontracts
    // From the data module's settings object (main thread only).
    static TCardsQuerySettings Read();
    // From a settings object of the caller's (null: the defaults).
    static TCardsQuerySettings ReadFrom(TMyDBIniFile *Ini);
};

// The wait of a call in a worker: the link to the wait window and its text when copying begins
// (both taken on the main thread).
struct TCardsQueryWait
{
    std::shared_ptr<WaitLink> Link;
    QString Text;
    // From a wait window (main thread); none without one.
    static TCardsQueryWait Of(TMyWait *Wait);
};

// The goods ID a barcode value also finds: an 11-character or shorter value read whole; a
// longer one the rest after Prefix when Prefix is not empty and starts it; else 0.
qint64 BarcodeGoodsID(const QString &Value, const QString &Prefix);

// The EXECUTE BLOCK text of the call (without the DEBUG copy). With ScanCandidates (ctBarcode
// only) the main loop reads just the lot rows whose IDs its parameter P_CANDIDATES lists
// (ScanCandidatesText), still under the contains condition, so it keeps exactly the rows the
// contains-search keeps when those are every lot that search can find. A barcode search walks
// the lots by ascending ID either way. The text does not depend on the code or the lots, so a
// kept attachment prepares it once; the lots go as a parameter rather than through a temporary
// table, whose rows would cost each scan's transaction a table instance of its own.
QString BuildCardsQuerySQL(const TCardsQueryArgs &Args, const TCardsQuerySettings &Settings, qint64 BarcodeGoods,
                           bool ScanCandidates = false);

// The lot IDs of a scan (ascending, as the look-up gives them) as P_CANDIDATES takes them; the
// parameter holds up to kScanCandidatesTextLength characters, enough for the look-up's limit.
constexpr int kScanCandidatesTextLength = 28000;
QString ScanCandidatesText(const std::vector<qint64> &Lots);

// The fast look-up of a scanned code (ctBarcode) on the caller's transaction: the lot rows whose
// card barcode, card GTIN or goods barcode equals the code, starts or ends with it, or (among
// codes two or more characters longer, found through the length indexes) contains it, plus the
// lots of the goods the code names by ID (BarcodeGoods). False when the look-up cannot promise
// every lot the contains-search finds: the code holds a LIKE wildcard, more than 1,000 longer
// codes exist, or too many candidates came up; the contains-search must run then.
// Prepared, when given, lends a statement of the text kept prepared on Tr's attachment.
namespace fb {
class Statement;
class Transaction;
}
using TPreparedStatements = std::function<fb::Statement *(const QString &SQL)>;
bool FindScanCandidateLots(fb::Transaction *Tr, const QString &Code, qint64 BarcodeGoods, std::vector<qint64> &Lots,
                           const TPreparedStatements &Prepared = nullptr);

// The goods a scanned code names in the producers' barcode register (an entry in use), or 0; a
// scan whose BarcodeGoodsID is 0 passes it as BarcodeGoods, so the lots of that goods are found
// as the cash desk finds them. Codes longer than the register's column give 0 unasked.
qint64 ProducersRegisterGoods(const QString &Code, const TPreparedStatements &Prepared);
// The width of the register's BARCODE column.
constexpr int kProducersBarcodeWidth = 50;

// The call of a worker: fills DataSet (replaced completely).
void GetCardsQuery(MemDataSet *DataSet, const TCardsQueryArgs &Args, const TCardsQuerySettings &Settings,
                   const TCardsQueryWait &Wait);
// The call on the main thread, with the settings read here.
void GetCardsQuery(MemDataSet *DataSet, const QString &FilterCode, int FilterType, TMyWait *Wait, int Order,
                   bool CanFreeChoise, int BalancesType, qint64 CurrStorage);

// ---- the request of another workstation ("GETCARDSQUERY" of the HTTP JSON service)

// The path "/GETCARDSQUERY" of this workstation's HTTP JSON service: the lots of the request's
// filter ("FilterCode", "FilterType", "CurrStorage", "BalancesType", "CanFreeChoise", "ORDER")
// as "ROWCOUNT" and "DataSet" (the lots' packet in Base64).
QString CardsQueryService(THttpJsonRequest &Request);
// Registers CardsQueryService as the service's path "/GETCARDSQUERY", asking the goods book's
// right "REF:GOODS" (the lots come with their purchase prices).
void RegisterCardsQueryPath();

// The request body: every member a string, in the protocol's order.
QString CardsQueryRequestJson(const TCardsQueryArgs &Args);
// Checks an answer and loads its rows into DataSet; the protocol's errors otherwise.
void LoadCardsQueryAnswer(const QString &Answer, MemDataSet *DataSet);

// The data module's HTTP client (method, procedure, body, timeout in seconds) -> answer. Until
// one is registered, a call raises "Функция недоступна в данном проекте.".
using THttpClientQueryData =
    std::function<QString(const QString &Method, const QString &Procedure, const QString &Body, int Timeout)>;
void SetHttpClientQueryData(THttpClientQueryData Client);
QString HttpClientQueryData(const QString &Method, const QString &Procedure, const QString &Body, int Timeout);
