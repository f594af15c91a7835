#pragma once
// Filling a route sheet from a standard route, without widgets: the candidate statement of a
// filter value (the points of the route and of its sub-routes, each organisation once, with
// the outgoing invoices to a point, the incoming invoices into a point's storage and the
// additional jobs of a point in a date range), the candidate list with its running totals and
// its choice of rows, and the fill step that hands the chosen documents to a route sheet.
//
// Promises:
//  - The route's ID, the dates and the additional-field definitions' IDs reach the statement
//    as parameters; the field aliases ("nai" + ID) are made only from 64-bit integers.
//  - The statement keeps its line shape: the document selects form one line whose pieces are
//    joined by a single CR, all other lines are trimmed and joined by CR LF.
//  - A point whose organisation is among the route's own points or an earlier sub-route point
//    is not listed again, so every organisation is one point of the list.
//  - Every found document starts chosen ("V"); a point without documents (shown only when blank
//    points are asked for) can never be chosen. "Итого:" sums every row, "Выбрано:" the chosen.
//  - The fill step walks the chosen rows with documents: a document the sheet holds is counted
//    as present and skipped, any other is added with the sheet's AddRow. A stop requested on
//    the wait window ends the walk with "Остановлено пользователем"; what was added stays.
#include "AddInfoTypesUnit.h"
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <vector>

class DataSet;
class TDBThread;
class TMyWait;
class TWayBill;
namespace fb { class Database; }

// "Присутствие в путевых листах": the items in order.
enum TWayBillPresence : int { wpAll = 0, wpInWayBills = 1, wpNotSent = 2 };
enum TSelectionType { stAll, stNone, stInvert };

// One additional-field filter: the definition and the chosen item of its list (0 "Не выбрано";
// for a Boolean field 1 is the first value item, any later item the second value).
struct FillWaybillAdvFilter
{
    qint64 ID = 0;
    bool IsBool = false;
    int ItemIndex = 0;
};

struct FillWaybillFilter
{
    qint64 IDStdWaybill = 0;
    DateTime MinDate = 0;             // 0: no lower bound
    DateTime MaxDate = 0;             // 0: no upper bound
    int Presence = wpNotSent;
    bool ShowBlankPoints = true;      // "Показать незаполненные точки"
    bool UseOr = false;               // "Использовать сложение условий"
    int InvoicesTypes = 1;            // WayBillsInvoicesTypes: 1 outgoing, 0 incoming, 2 both
    std::vector<FillWaybillAdvFilter> OutFilters, InFilters;
};

// The items of a field filter's list: "Не выбрано", then for a Boolean field the texts of its
// display format split at ";" completed with "Вкл." and "Выкл." up to three items, for any other
// field "Не пусто".
QStringList FillWaybillAdvItems(const TAdvInfoTypes &t);
// Whether the database setting offers outgoing (1, 2) or incoming (0, 2) invoices.
bool FillWaybillHasOut(int InvoicesTypes);
bool FillWaybillHasIn(int InvoicesTypes);

QString FillWaybillSQL(const FillWaybillFilter &f);
// The parameters by name, in the statement's order of first use.
std::vector<std::pair<QString, Variant>> FillWaybillParams(const FillWaybillFilter &f);

// The candidate list and its totals.
class TFillWaybillCandidates
{
public:
    MemDataSet List;
    Currency Summary;          // "Итого:"
    Currency SummaryChecked;   // "Выбрано:"

    // Gives a background query the statement, its parameters and the totals' accumulation
    // (the totals are reset here and counted as the rows arrive).
    void SetupThread(TDBThread &thread, const FillWaybillFilter &f);
    // The list read at once on the given attachment, with its totals.
    void Read(const FillWaybillFilter &f, fb::Database *db);
    // Adds a record's sum to the totals (all rows; chosen rows with a document).
    void CountRecord(const DataSet &ds);
    void Recount();

    // The current row (see ChangeSelectionForRow of the dialog): false when left alone.
    bool ChangeSelectionForRow(TSelectionType t);
    // Every row, keeping the current one; the warnings "Таблица не открыта" and "Таблица пуста".
    void ChangeSelectionAll(TSelectionType t);
    // Toggles the current row; the same warnings.
    void ToggleCurrent();
    int CheckedCount() const;
};

struct FillWayBillResult
{
    int Added = 0;
    int Present = 0;
    bool Stopped = false;
    // "Добавлено N документов", with "\r\nПропущено (уже присутствует в списке): M" when M > 0.
    QString Text() const;
};

// Walks the chosen candidates into the sheet (see above) under the wait window, which shows the
// counts in its second line and advances its progress for every row; then the sheet's totals
// and the result's alert. wait: nullptr runs without one (and without a stop).
FillWayBillResult FillWayBillFromCandidates(TWayBill &doc, DataSet &candidates, TMyWait *wait);
