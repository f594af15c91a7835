#pragma once
// The stock-card list of "Набор накладной с помощью картотеки": one statement over the lots
// (incoming rows with a balance, "bal.balance_isnot0 = 1") of shipped incoming invoices of the
// chosen storages, with the lot's card, goods, storage, balance, marks count, register price
// (GET_REGISTRY_PRICE) and goods groups; and the per-record pass that fills the mark-ups and
// maximum sale prices the price rules allow (PERCENT_FIRST, PERCENT, MAXPERCENT,
// MAXPERCENTOPT, MAX_PRICE_OUT, MAX_PRICE_OUT_REG), optionally keeping only the records whose
// sale price is above those maxima.
//
// Every value from the filters reaches the statement as a parameter: names as :name_org …,
// the organisation, supplier and goods IDs as :id_org, :id_supplier, :id_goods, the VAT rate
// (taken from the enumeration value, never from the item's text) as :nds_out. Storage and
// reason IDs are literal lists of 64-bit integers (TEMP_IDS rows beyond 100, from IDArr).
// Without a checked storage nothing starts: NakladFromKartCanStart shows the warning
// "Вы не выбрали ни одного склада." ("Операция остановлена"); the builder throws it.
#include "Currency.h"
#include "DBThread.h"
#include "DateTime.h"
#include "IDArray.h"
#include "Variant.h"

#include <QList>
#include <QString>
#include <utility>
#include <vector>

class DataSet;
namespace fb { class Database; }

// The window's filters when "Открыть/обновить" is pressed.
struct TNakladFromKartFilter
{
    QList<qint64> Storages;        // checked storages
    bool AllStorages = false;      // every storage of the tree is checked
    QList<qint64> Reasons;         // checked reasons
    bool AllReasons = true;
    QString StoragesTag = QStringLiteral("ListStorages"), ReasonsTag = QStringLiteral("ListDocReasons");
    TIDArray GoodsGroups;          // the goods-group tree's checked sets (GenCheckedArrays)
    qint64 IDOrg = 0, IDSupplier = 0, IDGoods = 0;
    QString NameOrg, NameSupplier, NameGoods;   // used when the ID is 0
    DateTime MinDate = 0, MaxDate = 0, MinSrok = 0, MaxSrok = 0;
    int NDSItem = 0;               // 0 "Все", else the VAT enumeration item
    int NDSValue = 0;              // the rate of that item
    int IsLiveNeed = 0;            // 0 all, 1 "Только ЖНВЛС", 2 "Все, кроме ЖНВЛС"
    Currency MinPrice, MaxPrice;   // 0: no bound
    int FilterReestr = 0;          // 1 "Не найдено в реестре", 2 "С ценой реестра"
};

struct TNakladFromKartQuery
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params;
    TIDArray IDArr;
};

bool NakladFromKartCanStart(const TNakladFromKartFilter &F);
// The register-price columns and goods-group expressions are read from the attachment.
TNakladFromKartQuery BuildNakladFromKartQuery(const TNakladFromKartFilter &F, fb::Database *db);

// The database settings the pass falls back on.
struct TNakladFromKartRates
{
    qint16 FirstNacenType = 0;
    qint16 FirstPercentFormulaGNVLS = 0;
};
// The current settings of the data module.
TNakladFromKartRates CurrentNakladFromKartRates();

// Fills the mark-ups and maximum prices of the current record (edit state is left to the caller).
void NakladFromKartCalcRecord(DataSet &ds, const TNakladFromKartRates &R);
// The pass over every record (posting each).
void NakladFromKartRecordPass(DataSet &ds, const TNakladFromKartRates &R);
// Keeps the records with "max_price_out>0 and price_out > max_price_out", or, with WithReg,
// also those with "max_price_out_reg>0 and price_out > max_price_out_reg".
void NakladFromKartKeepAboveMax(DataSet &ds, bool WithReg);

// The list query: the inherited body, then the pass and the optional filter.
class TGetNakladFromKartThread : public TDBThread
{
public:
    TGetNakladFromKartThread();
    bool CheckOnlyMoreThanMaxPrice = false;
    bool CheckOnlyMoreThanMaxPriceReg = false;
    int OrderData = 0;
    TNakladFromKartRates Rates;
    // Milliseconds of the pass alone (for the measurements).
    qint64 PassMs = 0;

protected:
    void Execute() override;
};
