#pragma once
// The register of commercial offers: the statement listing offers with the names of their three
// organisations, their count of lines, their sum (Σ price × the quantity rounded to four
// decimals by GET_RATIONAL_DBL) and the last valid day (DATE_END, else DATE_DOC + DAYS_END - 1),
// filtered by client and our organisation (chosen ID, else a typed part of the name), by offer
// date and by activity, in one of four orders. Every value reaches the statement as a parameter.
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class MemDataSet;
class TDBThread;
namespace fb { class Database; }

struct TCommercialOfferListFilter
{
    qint64 IDOrgs = 0;    // a chosen client
    QString NameOrgs;     // else a typed part of a name
    qint64 IDStorage = 0; // our organisation chosen
    QString NameStorage;
    DateTime MinDate = 0, MaxDate = 0; // 0: no bound
    int FilterActive = 0; // 0 "Все", 1 "Все не истекшие и не отключенные"
    int Order = 0;        // 0 id, 1 id desc, 2 date, 3 date desc
    DateTime Today = 0;   // the day activity is judged on (0: the clock's date)
};

struct TCommercialOfferListQuery
{
    QString SQL;
    std::vector<std::pair<QString, Variant>> Params;
};

TCommercialOfferListQuery CommercialOfferListQuery(const TCommercialOfferListFilter &Filter);
// The statement without names, counts or sums (the bare register, for comparisons).
QString CommercialOfferBareSQL();
void SetupCommercialOfferListThread(TDBThread &Thread, const TCommercialOfferListFilter &Filter);
// Reads the list at once on db.
void ReadCommercialOfferList(MemDataSet &Dest, const TCommercialOfferListFilter &Filter, fb::Database *db);
// "delete from commercial_offers where id = :id"; the lines go through the foreign key.
void DeleteCommercialOffer(fb::Database *db, qint64 ID);

QStringList CommercialOfferActiveItems();
QStringList CommercialOfferOrderItems();
