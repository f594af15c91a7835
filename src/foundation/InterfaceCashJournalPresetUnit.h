#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// The cash desk presets a journal before showing it: the period, the cash or return reasons,
// the storage and the current user as filters, then OpenJournal runs the query (without waiting).
#include "DateTime.h"

#include <QtGlobal>

inline constexpr char IID_IInterfaceCashJournalPreset[] = "{6B0E3C43-7F0D-4A57-9C1B-51E2C3A0D8F4}";

class IInterfaceCashJournalPreset
{
public:
    virtual void SetDatePeriod(DateTime MinDate, DateTime MaxDate) = 0;
    virtual void SelectCashReasons() = 0;
    virtual void SelectReturnReasons() = 0;
    virtual void SetStorageFilter(qint64 StorageID) = 0;
    virtual void SetCurrentUserFilter() = 0;
    virtual void OpenJournal() = 0;

protected:
    ~IInterfaceCashJournalPreset() = default;
};
