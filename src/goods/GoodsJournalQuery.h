#pragma once
// The statements of the two goods journals: "Журнал регистрации приходов" (one row per incoming
// row, with its lot, the lot's primary receipt, the goods item, the registry price, the lot's
// rejected-series finding and the row's quarantine block) and "Журнал отпуска товаров" (one row
// per outgoing row, with the incoming row it was taken from, that row's lot and the lot's
// primary receipt).
//
// The windows copy every control into a filter struct; the builders turn it into the text, the
// named parameters and the ID sets of the checked trees (more than 100 IDs of a tree travel
// through TEMP_IDS in the query's transaction). Every typed text is bound; IDs written into the
// text are 64-bit integers; the order comes from the fixed list. A reference field is used by
// its element, else by its typed text (a "containing" sub-select), else its tree decides.
//
// The time texts of the ticked time fields are checked while the statement is built, before
// anything runs; an invalid one raises, in this order, "Указано уточняющее минимальное время в
// недопустимом формате", "… максимальное …", "Указано минимальное время в почасовом интервале
// в недопустимом формате", "… максимальное …". A time field that is not ticked adds nothing.
//
// The caller reads the database-wide MDLPIsMarkingIfHasMarks and moves MinDate forward through
// TDocReasons::CorrectMinDateSeeDoc on the main thread before building.
#include "CardsBrowserQuery.h"

// Filters both journals share.
struct TGoodsJournalFilter
{
    int Order = 1;
    DateTime MinDate = 0, MaxDate = 0;            // 0: no bound
    bool MinTimeChecked = false, MaxTimeChecked = false;
    QString MinTime, MaxTime;                     // "hh:mm"
    bool MinTimeIntervalChecked = false, MaxTimeIntervalChecked = false;
    QString MinTimeInterval, MaxTimeInterval;
    qint64 ID_Contracts = 0;
    TCardsRefFilter Org, Storage, User, DocReason, Producer, ProducerParent;
    TCardsTreeFilter Storages, ParentOrgs, DocReasons;
    int InfoPreq = 0;                             // 0 all, 1 non-empty, 2 empty
    int StatusCheck = 0;                          // 0 all, 1 shipped, 2 not shipped
    qint64 Kart = 0;
    int IsLiveneed = 0, IsNarcotic = 0, DivNum = 0, IsRecepted = 0, IsNeedRecept = 0, FloatBarcode = 0;
    // The goods-group tree's own condition on goods.id and goods.code, and its ID sets.
    QString GoodsGroupsCondition;
    TIDArray GoodsGroupsIDs;
    // The rows of the goods-set editor (id_goods, code, name); none: no condition.
    DataSet *GoodsSetRows = nullptr;
};

struct TInJournalGoodsFilter : TGoodsJournalFilter
{
    int FilterIsMarking = 0;                      // 0 all, 1 marked, 2 all but marked
    bool MDLPIsMarkingIfHasMarks = false;
    TCardsRefFilter Supplier, Consignor;
    TCardsTreeFilter Orgs, Suppliers;
};

struct TOutJournalGoodsFilter : TGoodsJournalFilter
{
    QString FiltNDS, FiltNDSOut, FiltNDSIn;
    TCardsRefFilter Consignee;
    int InfoPreqIn = 0;
    int IsMarking = 0, IndividualOrder = 0;
};

struct TGoodsJournalStatement
{
    QString SQL;
    QList<QPair<QString, Variant>> Params;
    TIDArray IDs;
};

const QStringList &InJournalGoodsOrderItems();
const QStringList &OutJournalGoodsOrderItems();
// The eight calculated float columns of both journals (PERCENT … MAXPRICE_OUT_REG).
const QStringList &GoodsJournalCalcFieldNames();

// The journals' columns: the select lists of the two statements (metadata read once per file).
QString InJournalGoodsSelectList(fb::Database *db);
QString OutJournalGoodsSelectList(fb::Database *db);
TGoodsJournalStatement BuildInJournalGoodsStatement(fb::Database *db, const TInJournalGoodsFilter &Filter);
TGoodsJournalStatement BuildOutJournalGoodsStatement(fb::Database *db, const TOutJournalGoodsFilter &Filter);
