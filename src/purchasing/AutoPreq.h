#pragma once
// Automatic ordering from the shortage list ("АвтоЗаявка"): for every shortage line that still
// misses goods, the cheapest acceptable rows of the merged list are ordered for one branch, in
// nine passes of decreasing strength (our codes with and without producer, the outside
// service's codes with and without producer, normalised names with producer and country, with
// producer, alone).
//
// Promises:
// - Only the order buffer, its file "preq3.cds" (written once at the end) and the shortage list
//   change; no request is written or sent.
// - Quantities are whole packages: the need is `demand` truncated minus `preq`; capacity and
//   minimum order are only tested, never used to round.
// - An expired row is never ordered automatically; a row without shelf life is never held back.
// - "Остановить" in the pick dialog ends the run at once; what was ordered stays, and the
//   finishing step (buffer saved, merged list collected again, its filter restored) still runs.
// - A key value that is empty matches no row (an unnamed line never takes an unnamed offer).
#include "DateTime.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class TMultiPrice;
class TShortageList;
class CustomIniFile;

// The rules of "Настройки просмотра дефектуры и автозаявки:" (section "TMultiPriceUIForm";
// each value is the index of the item in its list).
struct TAutoPreqSettings
{
    int DaysCount = 7;                   // "dayscount"
    int ForDemandLessThanAmount = 0;     // 0 order anyway, 1 order what there is, 2 skip, 3 dialog
    int ForDemandLessThanMinQuantity = 0; // 0 order all, 1 skip, 2 dialog
    int ForDemandLessThanPlaceCap = 0;   // 0 order, 1 skip, 2 dialog
    int ForDemandShortShelfLife = 0;     // 0 order, 1 skip, 2 dialog
    int ForDemandManyProducers = 0;      // 0 order, 1 dialog
    bool ForDemandNeedProducer = false;
    bool ForDemandCheckEnter = true;     // Enter in the pick dialog orders the need and closes
};
void ReadAutoPreqSettings(CustomIniFile &ini, TAutoPreqSettings &s);
void WriteAutoPreqSettings(CustomIniFile &ini, const TAutoPreqSettings &s);

// One price row tried for one shortage line.
struct TPriceRowTry
{
    int B = -1;          // free balance: -1 unknown (never limits), else truncated and at least 0
    int O = 0;           // already ordered from the row for the chosen branch
    DateTime S = 0;      // shelf life; 0 = unknown
    int M = 0;           // minimum order
    int C = 0;           // package capacity
    int N = 0;           // the line's need
    bool ManyProducers = false;      // the row's name is in ManyProducerNames
    bool NeedProducerMissing = false; // the line needs a producer and names none
};

struct TTryOutcome
{
    enum Kind { Dialog, Skip, Order } What = Skip;
    QString Message;      // Dialog: the pick dialog's comment
    int Quantity = 0;     // Order: q (negative lowers the row's quantity)
    bool MoveNext = false; // Order: the rest of the need is looked for in the following rows
};

// The decision for one price row (dialog rules, then skip rules, then ordering).
TTryOutcome TryOrderFromPriceRow(const TPriceRowTry &row, const TAutoPreqSettings &settings, DateTime today, int D);

// What the pick dialog is given for one shortage line.
struct TShortagePickRequest
{
    QString Message;
    qint64 IdGoods = 0;
    qint64 IdProducers = 0;
    QString CurrentNameGoods;
    int NeedAmount = 0;
    QString NameGoods, NameProducer, NameCountry;
};

class TAutoPreq
{
public:
    TAutoPreq(TMultiPrice &multiPrice, TShortageList &shortage);

    TAutoPreqSettings Settings;
    // The short-life margin D in days (ColorSHELF_LIFE1DaysC).
    int ShelfLifeDays = 30;
    std::function<DateTime()> Today;
    std::function<DateTime()> Now;
    // With two or more branches: the chosen position, -1 for Cancel.
    std::function<int(const std::vector<qint64> &branches)> ChooseBranch;
    // The pick dialog: mrCancel "Продолжить", mrAbort "Остановить". Whatever it orders goes to
    // the buffer and the line's preq through the dialog itself (the line is current).
    std::function<int(const TShortagePickRequest &)> ShowShortagePickDialog;
    // "Открыть заново, используя текущий заказ"; by default the model's collection, awaited.
    std::function<void()> ReopenMerged;
    // Told when a run leaves the merged list's row highlighted (0 when none).
    qint64 FFoundPriceID = 0;

    // "АвтоЗаявка": the whole action with its questions; true when a run took place.
    bool Execute();
    // Passes firstPass..9 for branch b without questions (Execute's steps 5 to 11).
    void Run(qint64 branch, int firstPass = 1);

    QHash<QString, int> ManyProducerNames;
    int FoundCount() const { return FFound; }
    int SkippedCount() const { return FSkipped; }
    bool Stopped() const { return FStopped; }
    static QString PassText(int pass);

private:
    struct Row;
    TMultiPrice &FMP;
    TShortageList &FSL;
    int FFound = 0, FSkipped = 0;
    bool FStopped = false;
    // The lines tried in some pass and those that got a quantity (each counted once per run).
    QSet<qint64> FTried, FFoundLines;
    void BuildManyProducers(const std::vector<Row> &rows);
    bool RunPass(int pass, const std::vector<Row> &rows, qint64 branch, class TMyWait &wait);
};
