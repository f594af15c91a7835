/*
 * Loads a journal's rows on a database thread, fills their calculated price fields and adds each
 * accepted row to running totals. The Sales flag chooses the totals' columns, the price field
 * names and the meaning of each sum, so it must match the statement given to SetStatement. The two
 * free functions apply the same rules to rows outside the thread.
 */
#include "GoodsJournalThreads.h"

#include "DBCardsThread.h"
#include "Field.h"
#include "GoodsJournalQuery.h"
#include "MemDataSet.h"
#include "TaxSummary.h"

namespace {

// The totals' columns: three or four sums, then the three VAT rates (Out, Sup, In).
const QStringList &journalSummaryColumns(bool Sales)
{
    // addJournalRow reads these columns by position, so order matters: index 3 is the sum
    // SUMMARY_IN here but the rate NDS_OUT in the incoming list.
    static const QStringList sales = {QStringLiteral("SUMMARY_PRICE"), QStringLiteral("SUMMARY_OUT"), QStringLiteral("SUMMARY_SUP"),
                                      QStringLiteral("SUMMARY_IN"),    QStringLiteral("NDS_OUT_IIR"), QStringLiteral("NDS_CARDS"),
                                      QStringLiteral("NDS_IIR")};
    static const QStringList incoming = {QStringLiteral("SUMMARY_PRICE"), QStringLiteral("SUMMARY_PRICE_OUT"),
                                         QStringLiteral("SUMMARY_SUP"),   QStringLiteral("NDS_OUT"),
                                         QStringLiteral("NDS_CARDS"),     QStringLiteral("NDS")};
    return Sales ? sales : incoming;
}

void addJournalRow(TSummary &Summary, const std::vector<Field *> &f, bool Sales)
{
    auto money = [&f](int i) { return Currency::fromDouble(f[size_t(i)]->AsFloat()); };
    auto rate = [&f](int i) { return f[size_t(i)]->AsInteger(); };
    // Cleared before each row because the incoming branch never sets CurrSummaryOut1.
    Summary.ClearTMP();
    if (Sales) {
        Summary.CurrSummaryOut = money(0);
        Summary.CurrSummaryOut1 = money(1);
        Summary.CurrSummarySup = money(2);
        Summary.CurrSummaryIn = money(3);
        Summary.CurrNDSOut = rate(4);
        Summary.CurrNDSSup = rate(5);
        Summary.CurrNDSIn = rate(6);
    } else {
        // SUMMARY_PRICE counts as the incoming sum here, while for sales it goes to
        // CurrSummaryOut.
        Summary.CurrSummaryIn = money(0);
        Summary.CurrSummaryOut = money(1);
        Summary.CurrSummarySup = money(2);
        Summary.CurrNDSOut = rate(3);
        Summary.CurrNDSSup = rate(4);
        Summary.CurrNDSIn = rate(5);
    }
    Summary.Add();
}

} // namespace

TGoodsJournalThread::TGoodsJournalThread(bool CreateSuspended, bool Sales)
    : TDBThread(CreateSuspended, enUIB), FSales(Sales),
      FPriceValues(Sales ? TLotPriceFieldNames::Journals() : TLotPriceFieldNames()), FSummaryFields(journalSummaryColumns(Sales))
{
    DirectRows = true;
    FSummary = new TSummary(nullptr, QString());
    DisconnectAfterExecute = true;
    DoFirstRecord = true;
    // PriceDefaults is read when a row arrives, not when the handler is set, so it must be filled
    // before the thread starts.
    OnRowValues = [this](TDBThread *, const DataSet &Result, std::vector<Variant> &Values) {
        FPriceValues.Fill(Result, Values, PriceDefaults);
    };
}

// The thread owns the totals, so a pointer to them must not outlive it.
TGoodsJournalThread::~TGoodsJournalThread() { delete FSummary; }

void TGoodsJournalThread::SetStatement(const TGoodsJournalStatement &Statement)
{
    for (const QString &name : GoodsJournalCalcFieldNames())
        AddField(name, ftFloat, 0, fkData);
    SQLText = Statement.SQL;
    for (const auto &p : Statement.Params)
        SetParam(p.first, p.second);
    // Cleared first so that IDs of an earlier statement don't mix with the new ones.
    IDArr().Clear();
    IDArr().Add(&Statement.IDs);
}

void TGoodsJournalThread::DoGetRecord(DataSet *Sender, bool &CanAdd)
{
    // The base may refuse the row through CanAdd, so it runs first and a refused row stays out of
    // the totals.
    TDBThread::DoGetRecord(Sender, CanAdd);
    if (CanAdd)
        addJournalRow(*FSummary, FSummaryFields.Of(*Sender), FSales);
}

void AddJournalRowToSummary(TSummary &Summary, const DataSet &Row, bool Sales)
{
    // The field lookup is built anew on each call, whereas the thread keeps one in FSummaryFields
    // for all its rows.
    TRowFields fields(journalSummaryColumns(Sales));
    addJournalRow(Summary, fields.Of(Row), Sales);
}

void CalcJournalFields(MemDataSet &Result, const TLotPriceDefaults &Defaults, bool Sales)
{
    CalcCardsFields(Result, Defaults, Sales ? TLotPriceFieldNames::Journals() : TLotPriceFieldNames());
}
