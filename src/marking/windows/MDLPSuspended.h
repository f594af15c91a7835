#pragma once
// The registers of suspended marks and of marks awaiting withdrawal after cash-register or
// withdrawal-registrar sales, apart from their windows: the filter objects, the table each
// query builds anew, the texts of the codes in a row, and the page loop that reads a register
// 100 entries a request until the total is received.
//
// Promises: every filter value is JSON-escaped. A page is refused whole-answer first (no
// object, no "total", no "entries", "entries" not an array) and then entry by entry; an entry
// that fails cancels its own row and ends the query, the rows before it stay. A page with no
// entries while fewer than the total were received ends the query with what was read (the
// service would answer the same page again). A stop is seen after each page. Stop and
// failure are shown as alerts naming how many rows were received out of the total; success
// shows nothing. The awaiting-withdrawal lists end sorted by the operation date, newest first.
#include "DateTime.h"

#include <QString>
#include <functional>

class DataSet;
class MemDataSet;
class QJsonObject;
class QJsonValue;
class TMyWait;

enum class TMDLPSuspendedKind { OnHold, KKM, RR };

// What differs between the three registers.
struct TMDLPSuspendedTexts
{
    const char *Path, *Throttle;
    const char *E1, *E2, *E3, *E4; // followed by the whole answer
    const char *StopHeader, *ErrorHeader;
    bool SortByOpDate;
};
const TMDLPSuspendedTexts &MDLPSuspendedTexts(TMDLPSuspendedKind Kind);

// The filters of the suspended marks, trimmed; a date of 0 adds nothing.
struct TMDLPOnHoldFilter
{
    QString SysID, INN, ProdName, SellName, Batch, GTIN, SGTIN, SSCC;
    DateTime LastTracingFrom = 0, EmissionFrom = 0;
};
QString MDLPOnHoldFilterMembers(const TMDLPOnHoldFilter &Filter);
// The filters of both awaiting-withdrawal registers.
struct TMDLPAwaitingFilter
{
    QString BranchID, SGTIN;
    DateTime StartDate = 0, LastDate = 0;
};
QString MDLPAwaitingFilterMembers(const TMDLPAwaitingFilter &Filter);

// The table of the register, closed and defined anew, empty and open.
void MDLPDefineSuspendedTable(TMDLPSuspendedKind Kind, MemDataSet &Table);
// Fills the appended row from one entry (missing members leave their columns empty).
void MDLPFillSuspendedRow(TMDLPSuspendedKind Kind, DataSet &Table, const QJsonObject &Entry);

// Code texts of the awaiting-withdrawal rows; unknown codes give an empty text.
QString MDLPSoldTypeText(const QString &Code);
QString MDLPAwaitingStatusText(const QString &Code);
QString MDLPAwaitingDocTypeText(const QString &Code);
// "1- нарушение …,2- …" with ", " before an unknown reason ("n- ?"); numbers only.
QString MDLPViolationReasonsText(const QJsonValue &Reasons);

class TMDLPRegisterPages
{
public:
    explicit TMDLPRegisterPages(TMDLPSuspendedKind Kind) : FKind(Kind) {}

    enum TResult { Done, Stopped, Failed };
    // Reads the register under the filter members into Table (defined anew). Wait may be null.
    TResult Run(const QString &Members, qint64 IdOrg, MemDataSet &Table, TMyWait *Wait);

    int Received = 0, Total = 0;
    // Called after each page with the rows received so far (a test presses Stop here).
    std::function<void(int Received)> AfterPage;

private:
    void readPages(const QString &Members, qint64 IdOrg, MemDataSet &Table, TMyWait *Wait);
    TMDLPSuspendedKind FKind;
};
