#pragma once
// The client contracts journal without widgets: the list of contracts with its totals, the
// single-row refresh, the colour rule of a row, the delete with its refusals, and the two
// goods and service lists of the current contract; and the contract chooser's lists and checks.
//
// A full load runs on TContractsOutDBThread (the totals are summed per fetched row); the
// single-row refresh removes, replaces or appends the row of one contract and leaves the totals
// as they were. A contract that has goods or service rows cannot be deleted: the database's key
// refuses and the journal names which rows are in the way.
#include "ContractsOutQuery.h"
#include "MemDataSet.h"
#include "OrgsSpecSJ.h"

#include <functional>

class TContractsOutJournal
{
public:
    TContractsOutJournal();

    MemDataSet List;
    TContractsOutFilter Filter;
    TContractsOutTotals Totals;
    // The program's date for the deadlines and the colours.
    std::function<DateTime()> Today;

    TContractsOutStatement Statement() const { return TContractsOutQuery::Journal(Filter); }
    // A thread ready to fill List with the whole list (not started); the caller owns it until it
    // is started.
    TContractsOutDBThread *MakeThread() const;
    // After the thread's end: the totals, display formats and the row of KeepID (else the first).
    void AfterLoad(const TContractsOutTotals &Sums, qint64 KeepID);
    // A full load in the calling thread's time: runs the thread and waits for it.
    void Load(qint64 KeepID = 0);
    // Re-reads contract ID with the list's own statement; the totals stay.
    void RefreshOne(qint64 ID);
    void Open(bool RefreshFull, qint64 ID);

    bool HasRow() const { return List.Active() && !List.IsEmpty(); }
    qint64 CurrentID() const;
    qint64 CurrentOrgID() const;
    Variant Current(const char *FieldName) const;

    // "NotActive" for a row whose LAST_DT is before today, else "Active".
    static QString RowRule(const Variant &LastDt, DateTime Today);
    // The visits rule applies on top when the balance of visits is set and 0 or less.
    static bool VisitsRule(const Variant &VisitorsBalance);

    // "Удалить": confirms "Удалить договор?", deletes and refreshes the row. A refusal of the
    // database is shown under "Ошибка" (the goods- and service-list messages for their keys); false when
    // nothing was deleted.
    bool Delete(qint64 ID);
    // The message for a failed contract delete.
    static QString DeleteErrorText(const QString &DatabaseText);

    // ---- goods and service lists of the current contract
    TOrgsSpecSJ SpecSJ;
    MemDataSet SpecGoods;
    int OrderSpecGoods = 0; // 0 entry, 1 codes, 2 names, 3 barcode
    static QStringList OrderSpecGoodsNames();
    // Loads the list of the visible page (0 services, 1 goods) for contract ID; the other stays
    // closed.
    void LoadSpecs(qint64 ID, int Page, qint64 KeepRow = 0);
    void CloseSpecs();
    // The goods row's quantity as the dialog's text.
    static QString GoodsQuantityText(const Variant &Numerator, const Variant &Denominator);
    // Confirms and deletes a service row; a row used by the service-job journal is refused with
    // its message under "Ошибка". False when nothing was deleted.
    bool DeleteServiceRow(qint64 RowID);
    bool DeleteGoodsRow(qint64 RowID);
    // A service row is greyed when its balance of units is 0 or empty.
    static bool NullBalance(const Variant &Balance);
};

// The chooser's lists: contracts of one client (optionally only those with a row of the
// required service) and the service rows of the current contract.
class TContractChooser
{
public:
    TContractChooser();

    MemDataSet List;
    TContractsOutChoiceFilter Filter;
    TOrgsSpecSJ SpecSJ;
    std::function<DateTime()> Today;

    qint64 ID = 0;            // the chosen contract
    qint64 ID_SpecSJ = 0;     // the chosen service row
    qint64 ID_ORG = 0;        // the organisation
    qint64 ID_SERVICE_JOBS = 0;

    TContractsOutStatement Statement() const;
    void AfterLoad(qint64 KeepID);
    // The list read at once on the data module's attachment (the window reads it on a query
    // thread), then AfterScroll.
    void Load();
    // The service rows of the current contract, ID_SpecSJ current when listed.
    void AfterScroll(bool SpecVisible = true);
    // PRICE of the current service row; 0 without one.
    Currency Price() const;
    // A service row painted grey: another service than the required one, or no units left.
    bool SpecRowGrey() const;
    // "Принять": the checks in order (each an alert); true with ID, ID_ORG and ID_SpecSJ taken.
    bool Accept();
};
