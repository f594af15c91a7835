#pragma once
// The filters of the club lists as plain values, the macros they put into the list selects,
// the saved-filter strings, and the advanced client search's statement.
//
// Client list: ManagerFilter "a.id_manager = " + ID for a chosen manager; ManagerNameFilter
// "exists(... name containing :name_man )" for a typed text without a manager; HasBarcodeFilter
// "a.barcode is not null" / "a.barcode is null" for the card items 1 and 2; MinDateCC and
// MaxDateCC on the creation date with :min_dt_cc and :max_dt_cc when a date is set. A macro not
// set is at its default ("1=1"). Its filter string: six CR LF lines (search text, manager ID,
// manager text, card item, start date, end date in the short date format, empty when unset).
//
// Services list: JobTypeFilter "a.id_service_job_types = " + ID; JobTypeNameFilter "exists(...
// name containing :name_type )" for a typed type text without a type; IsPersonalFilter
// "a.Is_Personal=1" (personal) or "a.is_personal=0" (common). Its filter string: four CR LF
// lines (search text, type ID, personal mode "1", "0" or "2", type text).
//
// Advanced client search: "select * from " + table + " a where 1=1", then the name condition
// (containing on NAME, or starting on NAME_NORM) and, with a telephone, the three telephone
// columns with "+", "-" and blanks removed containing the typed telephone stripped the same
// way. The table is checked as an identifier; the texts are parameters.
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <vector>

// One macro of a list select: Text empty puts it back at its default; Param (when not empty)
// is bound to Value.
struct TListMacro
{
    QString Macro;
    QString Text;
    QString Param;
    Variant Value;
};

class TRefListQuery;
// Puts the macros into a list select (a macro changes only when its text differs) and binds or
// drops their parameters; whether any macro changed.
bool ApplyListMacros(TRefListQuery &Query, const std::vector<TListMacro> &Macros);

struct TClubMansFilter
{
    QString SearchText;
    qint64 ManagerID = 0;
    QString ManagerText;
    int BarcodeIndex = 0; // 0 all, 1 with a card, 2 without
    DateTime MinDate = 0, MaxDate = 0;

    std::vector<TListMacro> Macros() const;
    QString FilterString() const;
};

// The lines of a client filter string as given: absent lines are empty.
struct TClubMansFilterLines
{
    QString SearchText, ManagerID, ManagerText, BarcodeIndex, MinDate, MaxDate;
    static TClubMansFilterLines Parse(const QString &Value);
};
// The card item of line 4: true and the index when it is 0, 1 or 2.
bool ClubMansBarcodeIndex(const QString &Line, int &Index);
QString ClubMansBadBarcodeText(int CurrentIndex); // "Неверный вариант фильтра по картам: " + index

struct TServiceJobsFilter
{
    QString SearchText;
    qint64 TypeID = 0;
    QString TypeText;
    int Personal = 2; // 1 personal, 0 common, 2 all

    std::vector<TListMacro> Macros() const;
    QString FilterString() const;
    // Reads a filter string: the type text only when no type ID is given; any personal line
    // but "1" and "0" is "all".
    static TServiceJobsFilter Parse(const QString &Value);
};

// The advanced search's statement and parameters.
struct TAdvFindClubMan
{
    QString Table;
    QString Name;
    QString Telephone;
    bool Containing = true;

    QString SQL() const;
    std::vector<std::pair<QString, Variant>> Params() const;
    // The typed telephone with every "+", "-" and blank removed.
    static QString StripTelephone(const QString &Text);
};
