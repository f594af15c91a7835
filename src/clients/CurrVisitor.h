#pragma once
// The desk window's rules for one client: whether he arrives or is inside and for how long, the
// birthday notice, his active contracts (with their service rows, payments, visit limits and
// freezes) and today's jobs with his participation, and the warnings about his debts and
// contracts.
//
// The arrival time is cut to whole minutes; the date is shown with it when a whole day lies
// between it and the start of today. A birthday counts within three days before or after today;
// a birthday on 29 February falls on 28 February in years without that day.
// Each warning runs when its own setting (alert or dialog) is on. A contract is an active general
// one when it is general, not past its last day, not frozen, within its hours now and its visit
// limit (when set) not used up.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"

#include <QColor>
#include <QString>

class TCurrVisitor
{
public:
    MemDataSet CDS;    // contracts
    MemDataSet CDSall; // today's jobs
    qint64 OrgID = 0;

    // "Завершение\rпосещения:\rc <time>\r= <elapsed>\r" for a client inside since Start, or
    // "Новый\rпосетитель:\r<hh:nn>\r" (Start 0).
    static QString StatusText(DateTime Start, DateTime Now);
    // The birthday notice and its colour; empty when none.
    static QString BirthdayText(DateTime Birthday, DateTime Today, QColor *Color = nullptr);

    // Both lists of the client for Today.
    void Open(DateTime Today);
    // The texts of the warnings to show, in order, as (alert?, text) pairs.
    struct TWarning
    {
        bool Dialog;
        QString Text;
    };
    std::vector<TWarning> ClientWarnings(const QString &Name, DateTime Now);
    // Colour decisions of the contract grid for the current row: silver background (finished or
    // frozen) and the minus colour of the visit balance.
    static bool ContractGreyed(const MemDataSet &Row, DateTime Today);
    static bool ActiveGeneral(const MemDataSet &Row, DateTime Now);

    // Where a payment goes from the grid that has the focus (0 contracts, 1 today's jobs, other:
    // none): kind 2 with the contract, kind 3 with the participation, and the open balance as
    // the sum; Kind 0 with the refusal's text when there is nothing to pay.
    struct TPayRoute
    {
        int Kind = 0;
        qint64 DocID = 0;
        Currency Sum;
        QString Refusal;
    };
    TPayRoute PayRoute(int Grid) const;
    // Marks the client in the current job, or unmarks him after "Отцепить участника от этой
    // услуги?"; true when the list changed.
    bool ToggleParticipation();
};
