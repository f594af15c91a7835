#pragma once
// The request to disconnect all users before the structure of the shared database changes.
// ConfirmExclusiveAccess answers true at once when nobody else is attached; otherwise it shows
// the window (TConfirmExitDBForm, through the installed dialog) until the other attachments are
// gone (true) or the user gives up (false). While somebody remains, every check broadcasts the
// Firebird event "Need shutdown", on which running workstations warn their users.
// "Отключить всех вручную!" cuts the other attachments, never the caller's own one.
// A database error while counting, posting or cutting reaches the caller as an exception.
#include <QString>

#include <functional>

class IDMFibInterface;

// The window's logic: the count shown and the checks of its timer and buttons.
class TConfirmExitDB
{
public:
    explicit TConfirmExitDB(IDMFibInterface *DM = nullptr) : FDM(DM) {}
    IDMFibInterface *DM() const { return FDM; }
    void SetDM(IDMFibInterface *DM) { FDM = DM; }
    // The count found by the last check.
    int Count() const { return FCount; }
    // Counts the other attachments; true when none is left, else posts "Need shutdown" (in a
    // write transaction of its own, committed at once) and answers false. No DM: false.
    bool CheckConnections();
    // Asks for confirmation, cuts every other attachment and checks again: true when none is left.
    bool DisconnectAll();

private:
    IDMFibInterface *FDM;
    int FCount = 0;
};

// The window: shown modally over the model; true when closed with "Продолжить" (OK).
using TConfirmExitDBDialog = std::function<bool(TConfirmExitDB &Model)>;
// Installed by the windows library; without one the request cannot be shown and answers false.
void SetConfirmExitDBDialog(TConfirmExitDBDialog Dialog);

// Dialog empty: the installed one.
bool ConfirmExclusiveAccess(IDMFibInterface &DM, const TConfirmExitDBDialog &Dialog = {});

extern const char NeedShutdownEvent[]; // "Need shutdown"
