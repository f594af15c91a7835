#pragma once
// The register of customer requests apart from its window: the list statement composed from
// named fragments over the filter, the coupling of the execution date with the upper request
// date, the totals under the grid in fixed-point money, and the writes of the register's
// commands (execution mark, closing every shipped request, the sending mark, delete).
//
// Every value of the filter reaches SQL as a bound parameter: chosen IDs, typed names (matched
// with "containing"), the search text and the dates. A request without rows has no line: the
// amounts are aggregated from the rows.
//
// Writes: the execution mark and the sending mark run one statement per request, each committed
// on its own; "Закрыть все" runs its statements in one write transaction, so that a failure
// closes none. Deleting a request removes its rows and additional values through the foreign
// keys.
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class DataSet;
namespace fb {
class Database;
}

struct TPreqIncomeFilter
{
    QString AdvInfo;             // search in NAME, PHONE, CODE
    qint64 IdOrg = 0;            // chosen customer, else OrgText
    QString OrgText;
    qint64 IdStorage = 0;
    QString StorageText;
    qint64 IdUser = 0;
    QString UserText;
    int DateClose = 0;           // 0 "Все заявки", 1 "Активные", 2 "Закрытые"
    DateTime NowDate = 0;        // execution date; 0 = none
    DateTime MinDate = 0, MaxDate = 0;
    DateTime MinSrok = 0, MaxSrok = 0;
    int PRFilter = 0;            // 0 "Все заявки", 1 "Не распределенные", 2 "Закрепленные"
    int Order = 4;               // the five orders of PreqIncomeOrderItems()
};

struct TPreqIncomeQuery
{
    QString SQL;
    // One value per distinct parameter name, in the order the names first occur.
    std::vector<std::pair<QString, Variant>> Params;
    std::vector<Variant> ParamValues() const;
};

TPreqIncomeQuery PreqIncomeListQuery(const TPreqIncomeFilter &Filter);

QStringList PreqIncomeOrderItems();
QStringList PreqIncomeCloseItems();
QStringList PreqIncomePRItems();
// The decoded texts of STATUS_DOC (0..6), DELIVERY_TYPE (0..1), PAYMENT_TYPE (0..1).
QStringList PreqIncomeStatusTexts();

// Keeps the execution date and the upper request date consistent when both hold a date: after
// the execution date changed a later upper date becomes the execution date; after the upper
// date changed, an execution date earlier than it becomes the upper date.
void CouplePreqIncomeDates(DateTime &NowDate, DateTime &MaxDate, bool NowDateChanged);

struct TPreqIncomeTotals
{
    Currency Summa;          // LabSumma
    Currency WithoutClose;   // LabWithoutCloseSumma: unshipped part of open requests
    Currency Prosroch;       // LabProsroch: of those, with a payment term before today
    Currency WithoutKart;    // LabWithoutKartSumma
    Currency CloseSumma() const { return Summa - WithoutClose; }   // LabCloseSumma1
    Currency KartSumma() const { return Summa - WithoutKart; }     // LabKartSumma1
};
// Over the rows of the list that Accept lets through (all when empty); the cursor stays.
TPreqIncomeTotals PreqIncomeTotals(DataSet &List, DateTime Today,
                                   const std::function<bool(qint64 id)> &Accept = {});

// The date "Закрыть" writes: today with marks, else the current request's own date when set.
DateTime PreqIncomeCloseDate(bool AnyMarked, const Variant &CurrentDateClose, DateTime Today);

void PreqIncomeSetDateClose(fb::Database *db, const std::vector<qint64> &Ids, DateTime Date);
// The requests of the list (in its order) that are open and fully shipped; closes them with
// the database's current date in one transaction and returns their IDs.
std::vector<qint64> PreqIncomeCloseAll(fb::Database *db, DataSet &List,
                                       const std::function<bool(qint64 id)> &Accept = {});
// Toggles DATE_EXPORT of one request; returns the new value (Null when cleared).
Variant PreqIncomeToggleExport(fb::Database *db, qint64 Id);
void PreqIncomeDelete(fb::Database *db, qint64 Id);

extern const char *const PreqExportToggledText;
