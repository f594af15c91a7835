#pragma once
// The freezes of one client contract as the journal's right panel shows them, and the rules of
// adding one: the limits of the database-wide settings ([out_orgs_contracts] max_count_sleep1,
// max_days_sleep1, default_days_sleep1; -1 means none) and the typical contract's
// MAX_SLEEP_DAYS (Null: none).
//
// A freeze is never edited, only added and deleted. Adding writes one row in a transaction of
// its own; the contract's dates are not touched (its last day is computed by the database).
#include "DateTime.h"
#include "MemDataSet.h"

#include <QString>
#include <cmath>

class TContractFreezes
{
public:
    MemDataSet List;
    qint64 ContractID = 0;
    // "дней заморозки": the DAYS of the listed freezes.
    int DaysFrozen = 0;
    // "максимум": MAX_SLEEP_DAYS of the typical contract, else max_days_sleep1 (-1: none).
    int Maximum = -1;
    // "остаток".
    int Rest() const { return Maximum - DaysFrozen; }

    // Settings (read from the database-wide settings when the object is made).
    int MaxCountSleep = -1, MaxDaysSleep = -1, DefaultDaysSleep = -1;
    void ReadSettings();

    // The panel for a contract: the numbers, and the list only when Load is true (the panel
    // is wide enough) and the contract is not 0.
    void Show(qint64 Contract, const Variant &MaxSleepDays, bool Load);
    bool CanAdd() const { return List.Active() && ContractID != 0; }
    bool CanDelete() const { return List.Active() && !List.IsEmpty(); }
    qint64 CurrentID() const;

    // The refusals before the dialog, in order, each a warning; DaysSleep is the journal row's
    // DAYS_SLEEP. True when the dialog may be shown.
    bool CheckAdd(bool JournalOpen, qint64 Contract, int DaysSleep, const Variant &MaxSleepDays) const;
    // The largest number of days the dialog accepts (-1: no limit).
    int DaysLimit(int DaysSleep, const Variant &MaxSleepDays) const;
    // The days a new freeze starts with.
    int DefaultDays() const { return DefaultDaysSleep >= 0 ? DefaultDaysSleep : 1; }
    // The dialog's "Принять": the checks, each a warning; true when the freeze may be written.
    bool CheckInput(DateTime Date, int Days, int DaysSleep) const;

    // The dialog's coupling: the end date of Days from Date (Date + Days - 1), and the days
    // from Date to End inclusive (0 when End is before Date).
    static DateTime EndOf(DateTime Date, int Days) { return std::floor(Date) + Days - 1; }
    static int DaysOf(DateTime Date, DateTime End);

    // Writes a freeze and returns its ID.
    qint64 Insert(qint64 Contract, DateTime Date, int Days);
    // Confirms "Удалить данную запись о заморозке?" and deletes; false when nothing was deleted.
    bool Delete(qint64 ID);
};
