#include "DBCardsThread.h"

#include "CardsBrowserQuery.h"
#include "Field.h"
#include "MemDataSet.h"
#include "TaxSummary.h"

TDBCardsThread::TDBCardsThread(bool CreateSuspended) : TDBThread(CreateSuspended, enUIB)
{
    FSummary = new TSummary(nullptr, QStringLiteral("Картотека"));
    DisconnectAfterExecute = true;
}

TDBCardsThread::~TDBCardsThread() { delete FSummary; }

void TDBCardsThread::SetStatement(const TCardsBrowserStatement &Statement)
{
    const QStringList &calc = CardsCalcFieldNames();
    for (const QString &name : calc)
        if (name == QLatin1String("BOX_TYPE_NAME"))
            AddField(name, ftString, 50, fkData);
        else
            AddField(name, ftFloat, 0, fkData);
    SQLText = Statement.SQL;
    for (const auto &p : Statement.Params)
        SetParam(p.first, p.second);
    IDArr().Clear();
    IDArr().Add(&Statement.IDs);
}

void TDBCardsThread::DoGetRecord(DataSet *Sender, bool &CanAdd)
{
    TDBThread::DoGetRecord(Sender, CanAdd);
    if (CanAdd)
        AddCardsRowToSummary(*FSummary, *Sender);
}

void TDBCardsThread::Execute()
{
    TDBThread::Execute();
    if (Terminated() || !ExceptionMessage().isEmpty())
        return;
    if (auto *mem = dynamic_cast<MemDataSet *>(ReturnData()); mem && mem->Active()) {
        SetProgressText(QStringLiteral("Расчет наценок"));
        CalcCardsFields(*mem, PriceDefaults);
    }
}

void AddCardsRowToSummary(TSummary &Summary, const DataSet &Row)
{
    auto f = [&Row](const char *name) { return Row.FieldByName(QString::fromLatin1(name)); };
    Summary.ClearTMP();
    Summary.CurrQuantity = RationalFromFloat(f("BALANCE_DBL")->AsFloat());
    Summary.CurrNDSOut = f("NDS_OUT")->AsInteger();
    Summary.CurrNDSSup = f("NDS_CARDS")->AsInteger();
    Summary.CurrNDSIn = f("NDS")->AsInteger();
    Summary.CurrPriceOut = f("PRICE_OUT")->AsCurrency();
    Summary.CurrPriceSup = f("PRICE_CARDS")->AsCurrency();
    Summary.CurrPriceIn = f("PRICE")->AsCurrency();
    Summary.Add();
}

void CalcCardsFields(MemDataSet &Result, const TLotPriceDefaults &Defaults, const TLotPriceFieldNames &Names)
{
    Result.DisableControls();
    const bool logging = Result.LogChanges();
    Result.SetLogChanges(false);
    for (Result.First(); !Result.Eof(); Result.Next()) {
        Result.Edit();
        CalcLotPriceFields(Result, Defaults, Names);
        Result.Post();
    }
    Result.SetLogChanges(logging);
    Result.First();
    Result.EnableControls();
}
