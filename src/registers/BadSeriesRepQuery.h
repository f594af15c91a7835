#pragma once
// The statement of the report of rejected series found by the stock scan: one row per
// incoming row and match (CARDS_BS) of its lot, with every column of the row (a.*) and of its
// lot, invoice, letter, rejected series, goods and producer under suffixed names
// ("_cards", "_invoice", "_bsl", "_bs", "_goods", "_producers", cut to 31 characters and
// quoted), and the computed columns IsSelected, name_doc_reason, name_org, name_storage,
// name_countries, quantity_dbl, balance_dbl, quantity_dbl_return (outgoing rows of returning
// reasons), quantity_dbl_other (outgoing rows of the ticked reasons of other measures, 0 when
// none is ticked) and rs_list (those outgoing documents as "number (reason)").
//
// Filters: the ticked kinds of match (none ticked: an Exception "Необходимо указать хотя бы
// один из типов соответствий брака"), letter dates (:p_mindbs, :p_maxdbs), invoice dates
// (:p_dt1, :p_dt2), each bound only when given; storages, incoming reasons and reasons of other
// measures as literal lists of IDs, or TEMP_IDS selections above 100 IDs (the IDs then go into
// IDArr for the thread to write); the lots' processed mark (CARDS_CHECKED).
#include "DateTime.h"
#include "IDArray.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

struct TBadSeriesRepFilter
{
    std::array<bool, 8> Types{{true, true, true, true, true, true, true, true}}; // bs_type 1..8
    DateTime MinDateBS = 0, MaxDateBS = 0; // letter dates, 0 = no bound
    DateTime MinDatePR = 0, MaxDatePR = 0; // incoming document dates, 0 = no bound
    TInt64DynArray Storages;                // ticked storages; empty = no filter
    TInt64DynArray DocReasons;              // ticked incoming reasons (0 the empty reason)
    TInt64DynArray OtherReasons;            // ticked reasons of other measures
    int CheckIsChecked = 0;                 // 0 no filter, 1 marked lots only, 2 unmarked only
    int Order = 0;                          // 0 letter date, 1 name in the register, 2 our name, 3 our code
};

struct TBadSeriesRepStatement
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params;
    TIDArray IDArr;
};

// GetFieldsSQL(table, alias, suffix): the data module's suffixed, quoted field list.
using TFieldsSQLFunc = std::function<QString(const QString &Table, const QString &Alias, const QString &Suffix)>;

// The kinds condition alone, "and (cbs.bs_type = 1 or …)".
QString BadSeriesRepTypesCondition(const TBadSeriesRepFilter &f);
TBadSeriesRepStatement BuildBadSeriesRepStatement(const TBadSeriesRepFilter &f, const TFieldsSQLFunc &FieldsSQL);

// The arguments of one report row passed into the register of detected series: the letter as
// name_bsl + " от " + date_doc_bsl, the quantity sent out as quantity_dbl_return +
// quantity_dbl_other turned into a fraction, storage and supplier of the invoice, producer and
// series of the lot.
class DataSet;
struct TBadSeriesRepHandOver
{
    int DnmrIn = 0, DnmrOut = 0;
    QString Letter, Seria, Comments;
    qint64 IDGoods = 0, IDStorage = 0, IDSupplier = 0, IDProducer = 0;
    qint64 QuantityIn = 0, QuantityOut = 0;
};
TBadSeriesRepHandOver BadSeriesRepHandOver(DataSet &Row, const QString &KeptComment);
