#pragma once
// A payment register of either side: its statement built from the filters, the full load, the
// reload of one payment's row, the totals and the delete of a payment.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"

#include <QString>
#include <QStringList>
#include <vector>

class Variant;

class TPaymentJournal
{
public:
    explicit TPaymentJournal(bool IsPayIn) : IsPayIn(IsPayIn) {}

    const bool IsPayIn;
    // Filters: the counterparty by ID, else by a text its name contains; dates (0: none); the
    // kind list's index (0: any kind, else kind + 1); the order index (0 date-number, 1 the
    // same descending, 2 counterparty).
    qint64 FilterOrg = 0;
    QString FilterOrgText;
    DateTime MinDate = 0;
    DateTime MaxDate = 0;
    int FilterType = 0;
    int Order = 0;

    MemDataSet CDS;
    Currency Summary;    // "Итого:"
    Currency SummaryBad; // "Ошибка привязки:"

    // The statement and its parameters (with their names when asked), restricted to payment ID
    // when it is not 0.
    QString BuildSQL(qint64 ID, std::vector<Variant> &params, QStringList *names = nullptr) const;
    // Reloads the whole list (restricted to ID when not 0), or with RefreshFull false and an
    // open list only the row of ID: removed when the payment left the filter, else replaced or
    // appended.
    void Open(bool RefreshFull, qint64 ID);
    void ShowSummary();
    // Deletes the payment (its bindings go with it) and its row.
    void Delete(qint64 ID);
};
