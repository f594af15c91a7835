#pragma once
// The summary price list of every ready supplier list: the merged rows (MainDS), the order
// buffer typed per branch into the order columns (cdsMultiPricePreq, kept in the user's data
// folder between runs), the order totals per supplier, price list and branch and the purchase
// requests made from them.
#include "Currency.h"
#include "DateTime.h"
#include "IDArray.h"
#include "MemDataSet.h"
#include "MultiPriceQuery.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class tp2RefElementPReq;

namespace fb {
class Database;
}
class QObject;
class TDBThread;

// The inputs of the merged query (the controls of the window's tabs; member names follow
// the controls).
struct TMultiPriceSettings
{
    // EditDefaultSort: 0 "name_idx, display name, price" (the base of PERCENT_PLUS restarts
    // at each producer or country), 1 "name_idx, price", 2 "name_idx, price_discount",
    // 3 "goods code, name_idx, price_discount"; any other value sorts as 1.
    int DefaultSort = 1;
    // CheckStyle, the style of names: 0 "Наименование вместе с формой", 1 "Наименование
    // отдельно от формы" (the release form is cut out of NAME).
    int CheckStyle = 1;
    static constexpr int StyleNameApartFromForm = 1;
    // TreeOrg: the checked price lists; empty (or all ready lists) means no price-list condition.
    std::vector<qint64> CheckedHeaders;
    // TreeCodeGroup: the checked goods groups, one set per category (the tree helper's
    // GenCheckedArrays); empty means no goods-group condition. Large sets reach the query
    // through TEMP_IDS on the collection's own transaction.
    TIDArray CodeGroups;
    // EditSubText with btnFilter1 down: the server-side name filter as typed; empty means none.
    QString FilterName;
    // EditMaxPercent: rows more than this percent over the first offer of their group are left
    // out; 0 = none.
    double MaxPercent = 0;
    // EditDoLastPreqPrice: PRICE_LAST_PREQ and DATE_LAST_PREQ from the latest purchase request.
    bool DoLastPreqPrice = false;

    // EditOneSubscr: the comparison supplier (ORGS.ID); 0 = none (PERCENT_ONE_PLUS and
    // ID_ONE_PRICE stay Null and the three settings below do nothing).
    qint64 OneSubscr = 0;
    // EditPercentBase: 0 "Основная цена, от которой ведется расчет" (the comparison price is the
    // base), 1 "Минимальная из цен в паре" (the lower price of the pair; negative when the row
    // is cheaper).
    int PercentBase = 0;
    // EditOneSubscrMaxPercent: N > 0 drops rows with PERCENT_ONE_PLUS above N; N < 0 drops the
    // other suppliers' rows whose PERCENT_ONE_PLUS is above N; 0 = none.
    int OneSubscrMaxPercent = 0;
    // CheckSubstrOneSubscrBadPercent: drops rows whose goods the comparison supplier does not offer.
    bool SubstrOneSubscrBadPercent = false;
    // CheckSubstrOneSubscrSelf: drops the comparison supplier's own rows.
    bool SubstrOneSubscrSelf = false;

    // EditOrgGroup: the supplier group (ORGS_GROUPS.ID) of MIN_PRICE_GROUP and the fields after
    // it; 0 = none (they stay Null).
    qint64 OrgGroup = 0;
    // EditGroupPercentBase: 0 "Минимальная цена по основной группе" (PRICE_DIV_GROUP = other -
    // group), 1 "Минимальная из всех остальных цен" (group - other).
    int GroupPercentBase = 0;
    // CheckFilterGroupMinPrices: the supplier-group filter is on (it acts only when at least one
    // of the four bounds is filled).
    bool FilterGroupMinPrices = false;
    // CheckFilterGroupNoPrices: rows lacking either minimum are kept (and no bound applies to them).
    bool FilterGroupNoPrices = false;
    // CheckFilterGroupNoID_Goods: rows without own goods are kept (and no bound applies to them).
    bool FilterGroupNoID_Goods = false;
    // EditFilterGroupMinPercent / MaxPercent: bounds of PERCENT_PRICE_GROUP; empty = no bound.
    std::optional<int> FilterGroupMinPercent;
    std::optional<int> FilterGroupMaxPercent;
    // EditFilterGroupMinSummary / MaxSummary: bounds of PRICE_DIV_GROUP (two decimals); empty =
    // no bound.
    std::optional<double> FilterGroupMinSummary;
    std::optional<double> FilterGroupMaxSummary;
    // EditFilterGroupByABS: the bounds compare absolute values.
    bool FilterGroupByABS = false;
};

// One total of the order: supplier, price list and branch (0 = none).
struct TPreqTotal
{
    qint64 IdOrgs = 0;
    qint64 IdPricesHeaders = 0;
    qint64 IdBranch = 0;
    QString NameOrg;
    // The branch's name, empty for 0; the price list's code.
    QString NameBranch;
    QString CodePricesHeaders;
    Currency Summ;
    int Lines = 0;
    // 1 active, 0 switched off, -1 missing from ORGS.
    int StatusOrg = -1;
    bool Checked = false;
    // The request is written ready to send; its INFO.
    bool CanUse = true;
    QString Comment;
};

class TMultiPrice
{
public:
    // db: the attachment every query and write runs on; userId: written into the requests.
    // Reads the goods-group categories once.
    TMultiPrice(fb::Database *db, qint64 userId);
    // A collection still running is stopped first.
    ~TMultiPrice();
    TMultiPrice(const TMultiPrice &) = delete;
    TMultiPrice &operator=(const TMultiPrice &) = delete;
    fb::Database *Database() const { return FDB; }

    MemDataSet MainDS;
    MemDataSet cdsMultiPricePreq;
    TMultiPriceSettings Settings;
    // The goods-group categories (ID, NAME), read once at creation: one CODE_GROUP<ID> field each.
    MemDataSet CDSGoodsGroupsCats;
    const std::vector<qint64> &GoodsGroupsCatIDs() const { return FCatIDs; }
    // The branches of the order columns, from the setting "brancheslist".
    std::vector<qint64> BranchesList;
    // Database setting "PreqReady": requests are written ready to send.
    bool PreqReady = true;
    // Orders of the same supplier, price list and branch extend today's open request.
    bool AddToEditablePreq = true;
    // The workstation's storage (local setting CurrentStorage; 0 none): the storage of requests
    // ordered without a branch (branch 0).
    qint64 CurrentStorage = 0;
    // The folder of "preq3.cds"; GetAppLocalDataFolder() by default.
    QString DataFolder;
    // Local setting "RequestToSendAfterPreq": after making requests ask whether to send them
    // (SendAfterPreqs holds the answer) instead of only telling they were made.
    bool RequestToSendAfterPreq = false;
    bool SendAfterPreqs = false;
    // Each collection's statement is written to the SQL log file of this name (the window's
    // class) when the program runs with the DEBUG switch; empty writes nothing.
    QString DebugSQLName;
    // While on, SaveOrderBuffer writes nothing.
    bool FCheckPreqDTDisabled = false;

    // "brancheslist": 64-bit IDs, items that are no number left out, repeats dropped keeping the
    // first; an empty result is [0].
    static std::vector<qint64> ParseBranchesList(const QString &text);
    static QString GetPreqFieldName(qint64 idBranch);
    // The branch of an order field name; 0 for "PREQ_FLD" and for anything unparsable.
    static qint64 GetID_BranchFromFieldName(const QString &fieldName);
    void SetBranchesList(const QString &text);

    // Starts the collection of the merged list in a background query (its own attachment,
    // the wait window "Сбор данных.." with Stop over WaitParent) and returns at once; a
    // collection already running is left alone. The thread carries the parameters
    // "CheckPrevious" and "Confirm" (and "filter_name" with the server-side name filter). The
    // completion step runs on the main thread: after a stop or an error MainDS stays closed;
    // otherwise the order buffer is loaded (CheckPrevious: LoadSavedOrderBuffer(Confirm), the
    // buffer emptied when nothing was loaded) or reset, the order columns filled and the display
    // formats set. Errors while starting show "Ошибка при генерации запроса по сводному
    // прайс-листу", errors of the completion step "Ошибка при завершении запроса по сводному
    // прайс-листу". OnCollected(ok) runs last, ok when the list is open.
    void OpenMultiPrice(bool CheckPrevious, bool Confirm);
    // OpenMultiPrice(true, false) when MainDS is open; nothing otherwise.
    void ReOpenMultiPrice();
    bool Collecting() const { return !FThread.isNull(); }
    // Lets events run until the running collection has completed (false after timeoutMs).
    bool WaitCollected(int timeoutMs = 600000);
    std::function<void(bool ok)> OnCollected;
    // The window the wait window sits over (nullptr: none).
    QObject *WaitParent = nullptr;
    // The statement of the last collection and its name filter value (empty: none).
    QString LastSQL;
    QString LastFilterName;

    // The buffer. ResetOrderBuffer: empty, with the fields of the current branches; the file
    // is deleted.
    void ResetOrderBuffer();
    QString OrderBufferFile() const;
    // Loads "preq3.cds": fields of missing branches added, every line's price checked against
    // its price row (a vanished row drops the line), zero lines dropped; with a non-empty order
    // and Confirm the user is asked whether to go on with it (no: the order and the file go).
    // False when there was no file.
    bool LoadSavedOrderBuffer(bool Confirm);
    void SaveOrderBuffer();
    // Adds (or with add false sets) qty of the merged row rowId for a branch; returns the
    // quantity held before. No line is made for 0.
    int AddPReqToCDS(bool add, qint64 rowId, int qty, qint64 idBranch);
    // The current MainDS row into the buffer line being appended (no quantity): the row's IDs,
    // its supplier's own names (NAME, NAME_PRODUCER, NAME_COUNTRY) and its discount price.
    void CopyRowToBuffer();
    int OrderQuantity(qint64 rowId, qint64 idBranch);
    // The sum of quantity × price of a branch, or of every branch for -1.
    Currency OrderBufferTotal(qint64 idBranch);
    // The print set of the preliminary list: the buffer's fields whose name does not contain
    // "PREQ_FLD" (types and sizes kept), then ID_BRANCH (64-bit) and PREQ_FLD (the quantity);
    // a row per buffer line and branch of BranchesList, in that order, with a quantity above 0
    // (quantities of branches no longer listed are not printed); index "id_branch;name_org".
    // MainDS's controls are off meanwhile; the buffer keeps its current line.
    void FillPrintSet(MemDataSet &Print);
    // "Новая": after "Очистить текущий заказ?" empties the order and deletes the file.
    bool CreateNew();

    // The client filter over MainDS: FFilterName (NAME or FORM containing the text, any
    // case), FFilterMNN (MNN_UPPER, MNN_RP_UPPER or MNN_P_UPPER equal to one of the values) and
    // FFilterPreq (an order in any branch) and FFilterBadseries (BADSERIES not Null), joined
    // with "and"; all empty shows every row.
    QString FFilterName;
    QStringList FFilterMNN;
    bool FFilterPreq = false;
    bool FFilterBadseries = false;
    void ApplyClientFilter();
    // The MNN label of the current row: MNN, MNN_RP and MNN_P joined by " | ", "~" as empty,
    // repeats (ignoring case) left out.
    static QString MNNLabel(const DataSet &ds);
    // The MNN filter on (the first three items of the current row's label, upper-cased,
    // apostrophes as blanks) or off. On a row without MNN it warns "Нельзя отфильтровать по
    // пустому МНН", stays off and returns false. Every collection switches it off.
    bool SetFilterMNN(bool on);
    // The name filter: on the server ("downfirst1") the list is collected again with the text;
    // in the list FFilterName is set (after collecting again without a server condition still
    // in force) and the client filter applied.
    bool FilterOnServer = false;
    void ApplyNameFilter(const QString &text);

    // The totals of the last run of the totals dialog: their ticks, ready marks and comments
    // are kept for the next run; every collection of the merged list clears them.
    std::vector<TPreqTotal> SummCDS;
    // Totals per supplier, price list and branch of the buffer's positive lines (branches in
    // the order of BranchesList), with the supplier's status. A total kept in SummCDS keeps its
    // tick (times the status), ready mark and comment and is listed also when nothing of it is
    // ordered any more (sum 0); a new one is ticked when its supplier is active and ready as
    // PreqReady says. Largest sum first.
    std::vector<TPreqTotal> CalcTotals();
    // Clears the supplier's quantities of a branch in the buffer and saves it.
    void ClearPreqbyORG(qint64 idOrgs, qint64 idBranch);
    // Writes one request per checked active total with a sum; returns how many were written.
    int MakePreqs(std::vector<TPreqTotal> &totals, DateTime when);
    // One request in one transaction of the request element: today's open request of the same
    // supplier, list and storage extended (locked first; only when AddToEditablePreq is on and
    // the total is not marked ready) or a new one, numbered by the document numbering (kind
    // dtPreq) in that transaction; only the written lines leave the buffer. The storage is the
    // branch, or the workstation's storage for branch 0 (Null when neither). Throws on failure
    // (nothing written, the number not taken, the buffer unchanged).
    qint64 MakeSupplierPreq(const TPreqTotal &total, DateTime when);

private:
    fb::Database *FDB;
    qint64 FUserId;
    std::vector<qint64> FCatIDs;
    QPointer<TDBThread> FThread;
    // The request element of MakeSupplierPreq, made on first use (its statements kept).
    std::unique_ptr<tp2RefElementPReq> FPreqElement;
    bool FApplyFilterAfterCollect = false;
    void FinishCollection(TDBThread *t);
    void EnsureBufferFields();
    void RebuildBuffer(const std::vector<qint64> &branches);
    void FillOrderColumns();
    // The order columns and sums of one merged row from the buffer.
    void FillRowOrderColumns(qint64 rowId);
    // The display formats of the merged list's fields by their names.
    void ApplyDisplayFormats();
};
