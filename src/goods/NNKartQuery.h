#pragma once
// The lot list of one goods item (or barcode, price, series, name, MNN …) without its window:
// the statement, its captions and colour rules, the background thread that loads it and the
// barcode a user gives a lot from the list.
//
// - BuildNNKartStatement: one row per incoming row with its lot, balance, invoice and primary
//   receipt, goods, per-storage attributes, producer, country, registry price and rejected-series
//   finding. The balance filter adds "balance not 0" (filters 0 and 2) and the caller's storage
//   (filters 0 and 1, when a storage is given); the kind adds one condition with one bound
//   parameter (the value is never written into the text; IDs are parsed, 0 when no number). An
//   unknown kind raises "Данный функционал пока в реализации, обратитесь в техподдержку, если
//   увидели это сообщение". The order comes from the fixed list of five.
// - TGetNNKartFormThread runs it on an attachment of its own, fills the calculated price columns
//   (LotPriceFields) and adds up the balances of every row into TotalBalance.
// - AssignLotBarcode writes CARDS.BARCODE of one lot only for a user with the right
//   "OPER:IN_INVOICES:EDIT:BODY:BARCODES" and after the question, in one unit of work; without
//   the right nothing is asked and nothing changes.
#include "CardsQuery.h"
#include "DBThread.h"
#include "LotPriceFields.h"
#include "Rational.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace fb {
class Database;
}
class DataSet;

struct TNNKartRequest
{
    int CodeType = ctID_GOODS;
    QString Code;
    qint64 Storage = 0;  // thID_STORAGE; 0 = none
    int FilterIndex = 0; // NNKartFilterItems
    int Order = 0;       // NNKartOrderItems
};

struct TNNKartStatement
{
    QString SQL;
    QString ParamName;
    Variant ParamValue;
};

// "Ненулевые остатки", "Все остатки", "Ненулевые остатки по всем складам", "Все остатки по всем складам".
const QStringList &NNKartFilterItems();
// "Даты по возрастанию", "Даты по убыванию", "Производитель, Серия", "Серия, Производитель", "Склад".
const QStringList &NNKartOrderItems();

TNNKartStatement BuildNNKartStatement(fb::Database *db, const TNNKartRequest &Request);
// The window's caption after a load: "Карточки товаров с ID товара: <id> : <name>" and the like;
// ctPricePartial reads "Карточки товаров с ценой от: ".
QString NNKartCaption(fb::Database *db, int CodeType, const QString &Code);
// The total as LabKol shows it ("1 (1/2)", decimals for powers of ten).
QString NNKartTotalText(TRational Total);

class TGetNNKartFormThread : public TDBThread
{
public:
    explicit TGetNNKartFormThread(bool CreateSuspended = true);
    TRational TotalBalance = RationalInit(0);
    TLotPriceDefaults PriceDefaults; // read on the main thread
    // Declares the calculated columns and sets the statement and its parameter.
    void SetStatement(const TNNKartStatement &Statement);

protected:
    void Execute() override;
};

// The sum of BALANCE/BALANCE_DNMR over every row; the dataset is left on its first row.
TRational SumNNKartBalances(DataSet &Rows);

// One colouring rule of the grid: colours from the local settings, the columns it paints
// (empty: the row) and when it applies. They are applied in the list's order.
struct TNNKartColourRule
{
    QString Name;
    quint32 Font = 0, Background = 0;
    bool Bold = false;
    QString Columns;
    std::function<bool(const DataSet &row, double today)> Applies;
};
std::vector<TNNKartColourRule> NNKartColourRules();
// The rejected-series colours of a row (TYPE_BS above 0) through the rejected-series port; false
// when the row has none or the port gives no colours.
bool NNKartBadSeriesColours(const DataSet &Row, quint32 &Font, quint32 &Background, bool &HasFont, bool &HasBack,
                            bool &BoldSeria);
// The reason colours of the primary receipt: background unless none, 0 or white; font unless none or 0.
void NNKartReasonColours(const DataSet &Row, quint32 &Font, quint32 &Background, bool &HasFont, bool &HasBack);

enum class TLotBarcodeResult { NoRight, Declined, Changed };
// The question "Вы хотите определить штрихкод '<code>' для '<ThName>' ?" and the update.
TLotBarcodeResult AssignLotBarcode(fb::Database *db, qint64 IDCards, const QString &Code, const QString &ThName,
                                   bool HasRight);
// Whether the current user holds the barcode right (the user program's answer; true without one).
bool LotBarcodeRight();
