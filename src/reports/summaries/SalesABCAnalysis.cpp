/*
 * Ranks the rows of a sales result by their weighted shares of quantity, sales and margin and
 * gives each row a class. Run walks one data set three times: it sums the totals, turns each row
 * into shares and FullCoeff, then accumulates FullCoeff in a second sort order and looks up the
 * class. The order is fixed, since shares need complete totals and the running total needs each
 * FullCoeff posted.
 */
#include "SalesABCAnalysis.h"

#include "GoodsGroupLookups.h"
#include "MemDataSet.h"
#include "zvWaitUnit1.h"

#include <algorithm>

namespace {

const QString CodeIndex = QStringLiteral("ABC_CODE_GOODS");
const QString CoeffIndex = QStringLiteral("ABC_FULLCOEFF");

double number(Field *f) { return f->IsNull() ? 0.0 : f->AsFloat(); }

} // namespace

SalesABCAnalysis::SalesABCAnalysis(MemDataSet *Data, fb::Database *db)
    : FData(Data), FLookups(std::make_unique<TGoodsGroupLookups>(db))
{
    // The settings replace the member defaults; the members are public, so a caller can still
    // change the weights before Run.
    TMyDBIniFile &ini = FLookups->Ini();
    CoeffAmount = ini.CoeffABCAmount();
    CoeffSumm = ini.CoeffABCSumm();
    CoeffMargin = ini.CoeffABCMargin();
}

SalesABCAnalysis::~SalesABCAnalysis() = default;

bool SalesABCAnalysis::stopped(TMyWait *Wait, int Pass, int RecNo)
{
    // The callback comes first, so it also sees the row on which a stop is noticed. Without a wait
    // window nothing stops the run.
    if (OnRow)
        OnRow(Pass, RecNo);
    return Wait && Wait->CheckStopHint();
}

bool SalesABCAnalysis::Run(TMyWait *Wait)
{
    MemDataSet &ds = *FData;
    Field *quantity = ds.FieldByName(QStringLiteral("QUANTITY_DBL"));
    Field *summary = ds.FieldByName(QStringLiteral("SUMMARY"));
    Field *margin = ds.FieldByName(QStringLiteral("SUMMARY_MARGIN"));
    Field *partAmount = ds.FieldByName(QStringLiteral("PartAmount"));
    Field *partSumm = ds.FieldByName(QStringLiteral("PartSumm"));
    Field *partMargin = ds.FieldByName(QStringLiteral("PartMargin"));
    Field *coeffAmount = ds.FieldByName(QStringLiteral("CoeffAmount"));
    Field *coeffSumm = ds.FieldByName(QStringLiteral("CoeffSumm"));
    Field *coeffMargin = ds.FieldByName(QStringLiteral("CoeffMargin"));
    Field *fullCoeff = ds.FieldByName(QStringLiteral("FullCoeff"));
    Field *increasing = ds.FieldByName(QStringLiteral("IncreasingCoeff"));
    Field *abc = ds.FieldByName(QStringLiteral("ABCNEW"));
    // The destructor clears the index name on each way out of Run, including the early returns
    // after a stop.
    struct IndexReset
    {
        MemDataSet &ds;
        ~IndexReset() { ds.SetIndexName(QString()); }
    } reset{ds};

    // Pass 1: the totals.
    if (Wait)
        Wait->SetAdvancedText(QStringLiteral("1/3 Пересчитываем суммы.."));
    if (!ds.FindIndexDef(CodeIndex))
        ds.AddIndex(CodeIndex, QStringLiteral("CODE_GOODS"));
    // This order also serves pass 2, which writes FullCoeff: if the rows were sorted by that
    // field, a posted row could move and be skipped or met twice.
    ds.SetIndexName(CodeIndex);
    const int n = std::max(1, ds.RecordCount());
    double totalQuantity = 0;
    Currency totalSumm, totalMargin;
    int rec = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++rec;
        if (Wait)
            Wait->SetProgressBarPos(rec * 35 / n);
        totalQuantity += number(quantity);
        totalSumm = totalSumm + (summary->IsNull() ? Currency() : summary->AsCurrency());
        totalMargin = totalMargin + (margin->IsNull() ? Currency() : margin->AsCurrency());
        if (stopped(Wait, 1, rec))
            return false;
    }

    // Pass 2: the shares and their weighted sum.
    if (Wait)
        Wait->SetAdvancedText(QStringLiteral("2/3 Пересчитываем коэффициенты ABC.."));
    const double sumTotal = totalSumm.toDouble(), marginTotal = totalMargin.toDouble();
    rec = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++rec;
        if (Wait)
            Wait->SetProgressBarPos(rec * 35 / n + 35);
        ds.Edit();
        // Totals include negative rows while shares cut them at 0, so shares can add up to more
        // than 100: quantities 6, 5 and -1 total 10 and give 60, 50 and 0.
        if (totalQuantity != 0)
            partAmount->SetAsFloat(std::max(number(quantity), 0.0) / totalQuantity * 100);
        if (sumTotal != 0)
            partSumm->SetAsFloat(std::max(number(summary), 0.0) / sumTotal * 100);
        if (marginTotal != 0)
            partMargin->SetAsFloat(std::max(number(margin), 0.0) / marginTotal * 100);
        coeffAmount->SetAsFloat(number(partAmount) * CoeffAmount);
        coeffSumm->SetAsFloat(number(partSumm) * CoeffSumm);
        coeffMargin->SetAsFloat(number(partMargin) * CoeffMargin);
        // Shares of 50 (quantity), 20 (sales) and 10 (margin) with weights 0.3, 0.3 and 0.4 give
        // 15 + 6 + 4 = 25.
        fullCoeff->SetAsFloat(number(coeffMargin) + number(coeffAmount) + number(coeffSumm));
        ds.Post();
        if (stopped(Wait, 2, rec))
            return false;
    }

    // Pass 3: the running total in descending FullCoeff and the classes.
    if (Wait)
        Wait->SetAdvancedText(QStringLiteral("3/3 Расставляем ABC-группы.."));
    if (!ds.FindIndexDef(CoeffIndex))
        ds.AddIndex(CoeffIndex, QStringLiteral("FULLCOEFF;IDPRIMARY"), 0, QStringLiteral("FULLCOEFF"));
    ds.SetIndexName(CoeffIndex);
    double running = 0;
    rec = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++rec;
        if (Wait)
            Wait->SetProgressBarPos(rec * 30 / n + 70);
        ds.Edit();
        const double value = number(fullCoeff) + running;
        increasing->SetAsFloat(value);
        // The class is judged on the total with the row itself included: FullCoeff values 50, 30
        // and 20 are classed at 50, 80 and 100.
        abc->SetAsString(FLookups->GetABCVAlue(value, number(quantity)));
        ds.Post();
        running = value;
        if (stopped(Wait, 3, rec))
            return false;
    }
    if (Wait)
        Wait->SetAdvancedText(QStringLiteral("Вывод.."));
    return true;
}
