#pragma once
// The supplier contracts list without widgets: its statement with the filters (supplier and
// storage chosen by ID or typed as a name part, the document period, the status and the
// order), the full load, the refresh of one contract (overwrite, append or remove its row) and
// the delete.
//
// Status "Активные": a start date and an end date or term reaching today. "Завершенные": a
// start date and an end date or term, none of which reaches today; contracts without a start,
// or without both end and term, are listed only under "Все". Typed texts are parameters
// (:name_org, :name_storage, trimmed); chosen IDs are written from 64-bit integers.
#include "DateTime.h"
#include "LedgerAccounts.h"
#include "MemDataSet.h"

#include <QStringList>

struct TContractsInFilter
{
    qint64 OrgID = 0;
    QString OrgText;
    qint64 StorageID = 0;
    QString StorageText;
    DateTime MinDate = 0, MaxDate = 0; // 0: open
    int Status = 0;                    // "Все", "Активные", "Завершенные"
    int Order = 0;                     // "Дата-Номер", "Дата-Номер (по убыванию)"
};

class TContractsInQuery
{
public:
    TContractsInFilter Filter;
    MemDataSet List;

    static QStringList StatusNames();
    static QStringList OrderNames();
    // The statement; with ID only that contract.
    TLedgerQuery Statement(qint64 ID = 0) const;
    // The full load (only contract ID when given), then the row of ID current.
    void Load(qint64 ID = 0);
    // A full load when RefreshFull, without an ID or while the list is closed; else the refresh
    // of contract ID alone.
    void Open(bool RefreshFull, qint64 ID);
    void RefreshOne(qint64 ID);
    // Deletes contract ID in a committed transaction of its own and refreshes its row.
    void Delete(qint64 ID);

    bool HasRow() const { return List.Active() && !List.IsEmpty(); }
    qint64 CurrentID() const;
    qint64 CurrentOrgID() const;
};
