#pragma once
// Plan against fact by goods: the planned quantities of the per-goods sales (or purchase) plans
// compared, goods by goods and calendar month by calendar month, with the quantities that the
// outgoing (or incoming) invoices moved.
//
// The period (GoodsPlanPeriod): an empty start is today; the start is moved to the earliest date
// the user may see documents of, then to the first day of its month (S); a start after today is
// refused with "Дата начала больше текущей даты", an empty one with "Не указана начальная дата";
// an empty month count becomes the whole months between S and today (an average month of
// 30.4375 days), at least 1. Month n runs from S + (n - 1) months to S + n months - 1 day.
//
// The statement is one EXECUTE BLOCK: the fact rows and the plan rows of the period read once
// into one set and summed by goods in one grouped pass, so that fact and plan join on the goods
// (the quantity filter keeps every goods item (0), the planned ones (1) or the moved ones (2)),
// each month's fact and plan summed in the same pass (the rows dated in that month; empty where
// the goods item has none there). A plan counts wholly in the month that holds its start. Every
// date is written by the program as 'yyyy-mm-dd'; the counterparty tree filters fact and plan on
// i.id_orgs, the reasons tree the invoices on i.id_doc_reasons, each only when
// some but not all nodes are checked.
#include "DateTime.h"
#include "GoodsPlanHeader.h"

#include <QString>
#include <functional>

class TDBThread;
class TTreeViewHelper;

struct TGoodsPlanPeriod
{
    DateTime Start = 0;     // S, the first day of the first month
    int Months = 0;         // M
    QString Warning;        // not empty: refused with this warning
};

// Step 1 of a run. CorrectMinDate moves a date to the earliest the user may see.
TGoodsPlanPeriod GoodsPlanPeriod(DateTime DateStart, int Months, DateTime Today,
                                 const std::function<DateTime(DateTime)> &CorrectMinDate);

// The first and last day of month n (from 1) of a run starting on S.
DateTime GoodsPlanMonthStart(DateTime S, int n);
DateTime GoodsPlanMonthEnd(DateTime S, int n);

struct TGoodsPlanReportParams
{
    TGoodsPlanKind Kind = TGoodsPlanKind::Out;
    DateTime Start = 0;
    int Months = 1;
    int FilterQNT = 0;
    TTreeViewHelper *Orgs = nullptr, *DocReasons = nullptr;
};

// Writes the EXECUTE BLOCK into the thread.
void BuildGoodsPlanReportSQL(const TGoodsPlanReportParams &P, TDBThread &Thread);
