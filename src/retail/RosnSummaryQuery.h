#pragma once
// The takings of the cash desk over a period: retail receipts (outgoing invoices of a cash
// reason) and retail returns (incoming invoices of a cash return reason, invoice_type 2), one
// result record per combination of the ticked detail keys (one record in all when none is
// ticked), with receipt counts and averages, discounts against list prices, margin against
// purchase prices, afternoon figures (hour 12 on) and sums of goods under supplier contracts.
//
// The statement is assembled from named fragments, a line each, in a fixed order: the detail
// columns, the aggregates, the afternoon and contract columns, then "from (" the sales part,
// "UNION", the returns part, ") inv" and the outer grouping. Every value typed by the user is a
// parameter (:MIN_DT, :MAX_DT, :p_min_time_interval, :p_max_time_interval, :name_user,
// :name_storage); IDs are written from 64-bit integers. A ticked reason box whose setting is
// empty adds no reason, so ticking only such boxes selects no sales (returns still show).
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <array>

class MemDataSet;
class TMyDBIniFile;
namespace fb {
class Transaction;
}

// The 28 reason boxes: caption, the settings' kind word and payment suffix, report variable.
struct TRosnReasonBox
{
    const char *Caption, *Kind, *Suffix, *ReportVar;
};
extern const std::array<TRosnReasonBox, 28> RosnReasonBoxes;

// The detail keys in their order (check box names without "Check").
enum TRosnDetail { rdDates, rdHours, rdUsers, rdStorages, rdReasons, rdCashSerialNumber, rdCashSession, rdNNBox, rdCashSection };
inline constexpr int RosnDetailCount = 9;

struct TRosnSummaryFilter
{
    DateTime MinDate = 0, MaxDate = 0;    // 0: no bound
    bool UseMinTime = false, UseMaxTime = false;
    QString MinTime, MaxTime;             // "hh:mm"
    qint64 UserID = 0;                    // 0: the typed text, if any
    QString UserText;
    qint64 StorageID = 0;
    QString StorageText;
    qint64 ParentOrgID = 0;
    std::array<bool, 28> Reasons{};       // ticked reason boxes
    std::array<bool, RosnDetailCount> Details{};
    bool CallSummPM = false, CallSummContracts = false;
};

struct TRosnSummaryStatement
{
    QStringList Lines;
    QList<QPair<QString, Variant>> Params;
    QString Text() const { return Lines.join(QLatin1Char('\n')); }
};

// The statement for the filter; the reason IDs are read from ini (nullptr: none configured).
TRosnSummaryStatement BuildRosnSummaryStatement(const TRosnSummaryFilter &Filter, TMyDBIniFile *ini);
// Runs the statement on tr into dest (a new in-memory result).
void OpenRosnSummary(fb::Transaction *tr, const TRosnSummaryStatement &Statement, MemDataSet *dest);

// The grand totals of a result, as the totals panel shows them.
struct TRosnSummaryTotals
{
    Currency Summary, SummaryPM, SummaryVoz, SummaryVozPM, SummaryDiscount, SummaryDiscountPM, SummaryContracts,
        SummaryContractsBonus;
    qint64 CountDocs = 0, CountDocsPM = 0, CountRows = 0, CountRowsPM = 0;
    Currency Itog() const { return Summary - SummaryVoz; }
    Currency ItogPM() const { return SummaryPM - SummaryVozPM; }
    // Total / receipts and rows / receipts (a count of 0 taken as 1); rows rounded to one decimal.
    Currency AvgSumma() const;
    Currency AvgSummaPM() const;
    double AvgRows() const;
    double AvgRowsPM() const;
};
TRosnSummaryTotals RosnSummaryTotals(MemDataSet &Result);

// The sort keys of the order choice ("По-умолчанию" … "Сумма (по убыв.)").
QString RosnSummaryOrderFields(int Order);

// A user picked in the user filter: without the right to see other users, another user gives
// the warning and the current user back; 0 (all users) is allowed.
qint64 RosnSummaryCheckUser(qint64 Picked, qint64 Current, bool MaySeeOthers);
