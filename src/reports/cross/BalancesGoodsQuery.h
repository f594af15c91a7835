#pragma once
// The goods balances report: the balances of the incoming rows (lots at their storages) now,
// from the balance register, or at a date, from the documents, summed per goods item or split
// by storage, VAT rates, sale price and purchase price, and valued in sale, purchase (the
// primary receipt's price) and incoming (the secondary receipt's price) prices.
//
// Every typed text reaches SQL as a parameter; element, invoice and tree IDs are written from
// 64-bit integers (the trees through their callbacks, which register their IDs in the thread's
// ID array so that sets above 100 IDs reach TEMP_IDS); the goods set goes through GetSQLFilter.
#include "DBThread.h"
#include "DateTime.h"

#include <QString>
#include <functional>
#include <memory>

class DataSet;
class TSummary;
namespace fb { class Database; }

// The splits of the "Детализации" page.
struct TBalancesGoodsDetail
{
    bool Storage = false;   // by storages
    bool NDS = false;       // by VAT rates (sale, purchase and incoming)
    bool PriceOut = false;  // by sale price
    bool PriceSup = false;  // by purchase price
    bool Any() const { return Storage || NDS || PriceOut || PriceSup; }
};

// A filter tree: returns the checked-set condition over Field (empty: no condition) and
// registers its IDs in IDArr.
using TBalancesTreeFilter = std::function<QString(const QString &Field, TIDArray &IDArr)>;

// A reference filter: a chosen element (ID not 0) or a typed text.
struct TBalancesRefFilter
{
    qint64 ID = 0;
    QString Text;
    bool Active() const { return ID != 0 || !Text.trimmed().isEmpty(); }
};

// "EditFiltOstat": 0 "Без фильтра", 1 "Ненулевые", 2 "Нулевые", 3 "Отрицательные".
enum TBalancesFilter { bfAll = 0, bfNonZero = 1, bfZero = 2, bfNegative = 3 };

struct BalancesGoodsParams
{
    DateTime MaxDate = 0;                 // "расчет на дату"; 0: current balances
    int FilterBalance = bfNonZero;
    int Order = 1;                        // EditOrder
    TBalancesGoodsDetail Detail;

    qint64 IDInInvoice = 0;               // "ID накладной" (the secondary receipt)
    int NumberType = 0;                   // MinDataPrihType: 0 internal numbers and dates, 1 the supplier's
    QString Nomer;                        // the primary receipt's invoice number (type 0: a whole number)
    DateTime MinDatePrih = 0, MaxDatePrih = 0; // the primary receipt's date
    bool NotPerebros = false;             // "Кроме пришедших по перебросу карточек"
    TBalancesRefFilter Storage;           // the secondary receipt's storage
    TBalancesRefFilter StorageFirst;      // the primary receipt's storage
    TBalancesRefFilter OrgFirst;          // the primary receipt's supplier
    TBalancesRefFilter OrgLast;           // the secondary receipt's counterparty
    TBalancesRefFilter Finance;           // the primary receipt's source of finance
    TBalancesRefFilter DocReasonFirst;    // the primary receipt's reason
    TBalancesRefFilter DocReasonLast;     // the secondary receipt's reason
    TBalancesRefFilter Producer;
    TBalancesRefFilter ProducerParent;    // the producer's parent (concern)
    int InfoPreq = 0;                     // "информация о заявке": 0 "Все", 1 filled, 2 empty
    QString NDS, NDSOut;                  // "-НДС", "-НДС прод" (not a whole number: 0)
    QString CodeGoods; bool CodeGoodsLike = false;
    QString Barcode;  bool BarcodeLike = false;
    int BoxIndex = 0;                     // 0 "Без выбора", 1 "Без ящиков", then a box
    QString Box;      bool BoxLike = false;
    int BoxType = 0;                      // EditNNBox_Type: above 0 the box type itself
    int FilterLiveNeed = 0, FilterIsRecepted = 0, FilterFloatBarcode = 0; // 0 any, 1 yes, 2 no
    int IsMarking = 0, IndividualOrder = 0, IsRequired = 0;                                       // 0 any, 1 yes, 2 no
    int FilterDivNum = 0, FiltSertif = 0, FiltAnalize = 0, FiltRegn = 0; // 0 any, 1 present, 2 absent

    // Trees (empty function: no tree).
    TBalancesTreeFilter Storages, ParentOrgs, StoragesFirst, Suppliers /* primary */, OrgsLast, DocReasonsFirst,
        DocReasonsLast, GoodsGroups;
    // The assortment plans tree: the checked plans, 0 for the empty node "без плана".
    std::function<TInt64DynArray()> AssortPlans;

    DataSet *GoodsSet = nullptr;          // rows id_goods, code, name (nullptr: none)
    fb::Database *GroupsDB = nullptr;     // the category columns' source (nullptr: none)
};

// The order clause by the sort list's index.
QString BalancesGoodsOrder(int Index);

// Writes the statement and its parameters into the thread. Raises (with the Russian message)
// on an internal number that is not a whole number.
void BuildBalancesGoodsSQL(const BalancesGoodsParams &P, TDBThread &Thread);

// The query job: the rows land in the result and each row is added to the totals.
class TDBBalancesGoodsThread : public TDBThread
{
public:
    explicit TDBBalancesGoodsThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB);
    ~TDBBalancesGoodsThread() override;

    TSummary *FSummary() const { return FSummaryPtr.get(); }

protected:
    void DoGetRecord(DataSet *Sender, bool &CanAdd) override;

private:
    std::unique_ptr<TSummary> FSummaryPtr;
};
