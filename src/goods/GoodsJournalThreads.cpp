#include "GoodsJournalThreads.h"

#include "DBCardsThread.h"
#include "Field.h"
#include "GoodsJournalQuery.h"
#include "MemDataSet.h"
#include "TaxSummary.h"

TGoodsJournalThread::TGoodsJournalThread(bool CreateSuspended, bool Sales) : TDBThread(CreateSuspended, enUIB), FSales(Sales)
{
    FSummary = new TSummary(nullptr, QString());
    DisconnectAfterExecute = true;
}

TGoodsJournalThread::~TGoodsJournalThread() { delete FSummary; }

void TGoodsJournalThread::SetStatement(const TGoodsJournalStatement &Statement)
{
    for (const QString &name : GoodsJournalCalcFieldNames())
        AddField(name, ftFloat, 0, fkData);
    SQLText = Statement.SQL;
    for (const auto &p : Statement.Params)
        SetParam(p.first, p.second);
    IDArr().Clear();
    IDArr().Add(&Statement.IDs);
}

void TGoodsJournalThread::DoGetRecord(DataSet *Sender, bool &CanAdd)
{
    TDBThread::DoGetRecord(Sender, CanAdd);
    if (CanAdd)
        AddJournalRowToSummary(*FSummary, *Sender, FSales);
}

void TGoodsJournalThread::Execute()
{
    TDBThread::Execute();
    if (Terminated() || !ExceptionMessage().isEmpty())
        return;
    if (auto *mem = dynamic_cast<MemDataSet *>(ReturnData()); mem && mem->Active()) {
        SetProgressText(QStringLiteral("Расчет наценок"));
        CalcJournalFields(*mem, PriceDefaults, FSales);
    }
}

void AddJournalRowToSummary(TSummary &Summary, const DataSet &Row, bool Sales)
{
    auto money = [&Row](const char *name) { return Currency::fromDouble(Row.FieldByName(QString::fromLatin1(name))->AsFloat()); };
    auto rate = [&Row](const char *name) { return Row.FieldByName(QString::fromLatin1(name))->AsInteger(); };
    Summary.ClearTMP();
    if (Sales) {
        Summary.CurrSummaryOut = money("SUMMARY_PRICE");
        Summary.CurrSummaryOut1 = money("SUMMARY_OUT");
        Summary.CurrSummarySup = money("SUMMARY_SUP");
        Summary.CurrSummaryIn = money("SUMMARY_IN");
        Summary.CurrNDSOut = rate("NDS_OUT_IIR");
        Summary.CurrNDSSup = rate("NDS_CARDS");
        Summary.CurrNDSIn = rate("NDS_IIR");
    } else {
        Summary.CurrSummaryIn = money("SUMMARY_PRICE");
        Summary.CurrSummaryOut = money("SUMMARY_PRICE_OUT");
        Summary.CurrSummarySup = money("SUMMARY_SUP");
        Summary.CurrNDSOut = rate("NDS_OUT");
        Summary.CurrNDSSup = rate("NDS_CARDS");
        Summary.CurrNDSIn = rate("NDS");
    }
    Summary.Add();
}

void CalcJournalFields(MemDataSet &Result, const TLotPriceDefaults &Defaults, bool Sales)
{
    CalcCardsFields(Result, Defaults, Sales ? TLotPriceFieldNames::Journals() : TLotPriceFieldNames());
}
