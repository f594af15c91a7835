#pragma once
// The ABC analysis of the sales statement's shown rows: each row's share of the total quantity
// (QUANTITY_DBL), sales (SUMMARY) and margin (SUMMARY_MARGIN) weighted into FullCoeff, the running
// total of FullCoeff in descending order into IncreasingCoeff, and the class of that running total
// into ABCNEW (GetABCVAlue: "X" for a quantity of 0, A1/A2/A3/B/C, or A/B/C when the A2 and A3
// bounds are 0).
//
// Three passes over the rows: the totals (negative values count), the shares (a negative value
// counts 0 in its own share; a share whose total is 0 is left as it was), then the running total
// in descending FullCoeff with equal values in IDPRIMARY order. Each pass reports its text and
// progress (35 / 35 / 30 of 100) to the wait window and polls its Stop after every row; a stop
// shows "Остановлено пользователем" and ends the run at once, rows already written keeping their
// values. The two sort orders are named indexes of the result; a second run on the same result
// uses them again. At the end the result is back in its query order.
#include <QString>
#include <functional>
#include <memory>

class MemDataSet;
class TMyWait;
class TGoodsGroupLookups;
namespace fb { class Database; }

class SalesABCAnalysis
{
public:
    // The weights and bounds are the database-wide settings CoeffABC* of db.
    SalesABCAnalysis(MemDataSet *Data, fb::Database *db);
    ~SalesABCAnalysis();

    // True when every pass ran to its end; false when stopped.
    bool Run(TMyWait *Wait = nullptr);

    double CoeffAmount = 0.3, CoeffSumm = 0.3, CoeffMargin = 0.4;
    // Called before the Stop check of every row (pass 1 … 3, record number from 1).
    std::function<void(int Pass, int RecNo)> OnRow;

private:
    bool stopped(TMyWait *Wait, int Pass, int RecNo);
    MemDataSet *FData;
    std::unique_ptr<TGoodsGroupLookups> FLookups;
};
