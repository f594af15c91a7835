#pragma once
// What logic code may ask of the goods windows without knowing them: the goods window library
// installs the hooks at start-up; until then (and in a program without it) they do nothing.
//   - RefreshRefGoodsBalances: the shown balances of every open goods list are read again;
//     documents post it as a deferred call after a save (PostRefreshRefGoodsBalances).
//   - ShowGoodsInfo(ID): the annotation window of a goods item, once the goods card's window
//     library installs it.
//   - SearchInBadSeries: the rejected-series search window follows the goods list, once the
//     rejected-series windows install it.
#include <QString>
#include <QtGlobal>
#include <functional>

// Installs the hook (empty: none); returns the previous one.
std::function<void()> SetRefreshRefGoodsBalancesHook(std::function<void()> hook);
// Runs the hook now; nothing without one.
void RefreshRefGoodsBalances();
// Posts RefreshRefGoodsBalances on the deferred-call queue (main thread only).
void PostRefreshRefGoodsBalances();

std::function<void(qint64)> SetShowGoodsInfoHook(std::function<void(qint64)> hook);
// Whether a window shows goods annotations.
bool ShowGoodsInfoAvailable();
// Shows the annotation of the goods item; nothing without a hook.
void ShowGoodsInfo(qint64 ID);

// The rejected-series search window, when it exists (or CreateIfMissing), gets the goods,
// series and producer (overwriting its own only with Overwrite) and searches; nothing without
// a hook.
using TSearchInBadSeriesHook =
    std::function<void(bool CreateIfMissing, bool Overwrite, const QString &Series, qint64 IDProducer, qint64 IDGoods)>;
TSearchInBadSeriesHook SetSearchInBadSeriesHook(TSearchInBadSeriesHook hook);
void SearchInBadSeries(bool CreateIfMissing, bool Overwrite, const QString &Series, qint64 IDProducer, qint64 IDGoods);
// Whether the search window is installed (the goods list then offers ActionFindInBadSEries).
bool SearchInBadSeriesAvailable();

// ---- the rejected-series services, installed by the rejected-series library at start-up.
// Each member may be empty: the goods windows then hide what needs it (the report placement
// without AddToReport, the type items without AddMenuItems); without TypeCount there are no
// types and without Colors no type colours.
class QAction;
class QMenu;

struct TBadSeriesTypeColors
{
    bool HasFontColor = false, HasBackColor = false, BoldSeria = false;
    quint32 FontColor = 0, BackColor = 0; // 0x00BBGGRR
};

// The parameters of placing rows into the report of detected rejected series.
struct TBadSeriesReportParams
{
    double Date = 0;  // DateTime
    QString Comment;
    int Scope = 1;    // 1 the current row, 2 the selected rows, 3 all rows
};

// One row of that report.
struct TBadSeriesReportRow
{
    QString LetterText, Comment, Seria;
    double DateDoc = 0;
    qint64 QuantityNum = 0;
    int QuantityDnmr = 1;
    // The quantity that went out (a document's second quantity); none with a denominator of 0.
    qint64 QuantityOutNum = 0;
    int QuantityOutDnmr = 0;
    qint64 IDProducer = 0, IDSupplier = 0, IDStorage = 0, IDGoods = 0;
};

struct TBadSeriesPort
{
    std::function<int()> TypeCount;
    std::function<QString(int type)> TypeName;
    std::function<TBadSeriesTypeColors(int type)> Colors;
    // One checkable item per type ("BadSeriaItem" + type) from position on, each calling handler.
    std::function<void(QMenu *menu, int position, const std::function<void(QAction *)> &handler)> AddMenuItems;
    // Type 0: any item / every item.
    std::function<bool(QMenu *menu, int type)> IsItemChecked;
    std::function<void(QMenu *menu, int type, bool checked)> SetItemChecked;
    std::function<bool(TBadSeriesReportParams &params)> AskReportParams;
    std::function<void(const TBadSeriesReportRow &row)> AddToReport;
    // The goods synonym window: opened (false when it could not be), and following the goods
    // list's current goods while it is open. The goods list offers ActionSynonimsBrak only with
    // both.
    std::function<bool()> ShowSynonimsBrak;
    std::function<void(qint64 ID)> FollowSynonimsBrak;
};
// Installs the port (replacing the previous one).
void SetBadSeriesPort(TBadSeriesPort port);
const TBadSeriesPort &BadSeriesPort();

// ---- the incoming-invoice dialogs the goods journals use, installed by the incoming-invoice
// windows at start-up. Without them the sales journal's "Выбрать" and the incoming journal's
// contract ellipsis are hidden.
#include "Rational.h"
struct TGoodsJournalDialogs
{
    // The quantity to take (Initial and Max the row's quantity); a value not above 0 cancels.
    std::function<TRational(TRational Initial, TRational Max, bool CanZeroValue)> GetQuantityRational;
    // The supplier contract (0: none) for the organisation.
    std::function<qint64(bool OrgEditable, qint64 OrgID, qint64 ContractID)> GetContractIn;
};
void SetGoodsJournalDialogs(TGoodsJournalDialogs Dialogs);
const TGoodsJournalDialogs &GoodsJournalDialogs();
