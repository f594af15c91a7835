#pragma once
// The register of our marks, apart from its window: the filter object the register query is
// given, the lists the filter offers, the rules that add rows to the selection, the grouping
// of selected rows by the service's place of activity for the 552 write-off and the 705
// notice, and the plan of a disaggregation by 912.
//
// Promises: every filter value is JSON-escaped, so a quote or a backslash typed into a name
// never changes the request; a filter written from an empty struct is empty. The grouping
// leaves out rows without a place. Dates are written "YYYY-MM-DD";
// a date of 0 adds nothing.
#include "DateTime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class DataSet;

// One member of a filter object: "name":"value", both JSON-escaped.
QString MDLPJsonPair(const QString &Name, const QString &Value);
// The pair of a trimmed text; empty when the text is.
QString MDLPJsonTextPair(const char *Name, const QString &Value);
// The same for a date written "YYYY-MM-DD"; empty for 0.
QString MDLPJsonDatePair(const QString &Name, DateTime Value);
// Members joined by "," with no blank, empty ones skipped.
QString MDLPJoinMembers(const QStringList &Members);
// The request body of one page: {"filter":{<members>},"start_from":<SF>,"count":100}.
QString MDLPFilterBody(const QString &Members);

// The filters of the register of our marks. Texts are trimmed; Status and Source are item
// indexes of their lists (0: no member).
struct TMDLPOurMarksFilter
{
    QString SysID, INN, ProdName, SellName, Batch, GTIN, SGTIN, SSCC;
    DateTime LastTracingFrom = 0, LastTracingTo = 0, EmissionFrom = 0, EmissionTo = 0;
    int Source = 0; // 1 "legacy", 2 "primary"
    int Status = 0; // 1..54: the code of that row of the status table
};
// The members in the register's order: sys_id, inn, prod_name, sell_name, batch, gtin, sgtin,
// pack3_id, the four dates, source, status (a one-code array).
QString MDLPOurMarksFilterMembers(const TMDLPOurMarksFilter &Filter);

// The items of the filter lists, first the "all" entry.
QStringList MDLPStatusItems();         // "ВСЕ" and the 54 status texts
QStringList MDLPWithdrawalTypeItems(); // "ВСЕ" and the withdrawal types up to the first unknown code
QStringList MDLPSourceItems();
QStringList MDLPOurStatusItems();

// The columns of a listed row that the register's commands read.
struct TMDLPMarkRow
{
    int RecNo = 0;
    QString SGTIN, SSCC, SysID, Expiration, IsCash;
    qint64 IdInMark = 0; // 0 when the list has no incoming mark for the row
};
// The rows of the given record numbers (all rows when RecNos is empty), the cursor left where
// it was.
std::vector<TMDLPMarkRow> MDLPReadMarkRows(DataSet &List, const std::vector<int> &RecNos = {});

// Rules that add rows to the selection.
enum class TMDLPSelectRule { CashReason, Expired, InSSCC, FirstInSSCC };
// The record numbers of the rows passing the rule, in list order. Expired: a non-empty
// expiration date read as a date (0 when unreadable) before Today.
std::vector<int> MDLPSelectByRule(DataSet &List, TMDLPSelectRule Rule, DateTime Today);

// The marks of one place of activity for one document.
struct TMDLPPlaceGroup
{
    QString SysID;
    QStringList SGTINs;
    std::vector<qint64> MarkIDs;
};
// Sorted distinct non-empty places; per place its non-empty SGTINs and incoming mark IDs in
// row order.
std::vector<TMDLPPlaceGroup> MDLPGroupByPlace(const std::vector<TMDLPMarkRow> &Rows);

// The statement that finds our record of a package.
extern const char *const MDLPPackageLookupSQL;

class TDM;
// The place pick of the register of our marks and of the suspended marks: organisations are
// picked (Pick: 0 = given up) until one has MDLP_STORAGE_ID (taken) or else MDLP_SYS_ID; an
// ID without a row warns "Не найден контрагент: <ID>", a row with neither
// "ID адреса или ID организации не указаны в выбранной организации". Empty when given up.
QString MDLPPickPlaceOrOrgID(TDM *DM, const std::function<qint64()> &Pick);
