#pragma once
// Dial-up connections. The program may dial an entry of the remote-access phonebook before
// sending mail and hang it up afterwards. This system has no remote-access service, so the
// routines answer as they do where that library is missing: no connection is ever up, the
// phonebook is empty, nothing is hung up; dialling raises RasNotAvailableText.
#include "Exceptions.h"

#include <QString>
#include <QtGlobal>

class StringList;

// Dialling failed or was cancelled ("Не могу дозвониться.").
VEX_DECLARE_EXCEPTION(EConnect, Exception)

extern const char *const RasNotAvailableText;

// The handle of the first active connection of the entry ConStr; 0 when none.
quintptr RasGetConnection(const QString &ConStr);
// True when at least one dial-up connection is active.
bool RASCONNECTED();
// Fills the list with the entry names of the default phonebook; a missing list raises
// "Phonebook не назначен".
void RASRefreshPhonebook(StringList *Phonebook);
// Hangs up the connection; true when it went down. Handle 0 gives false.
bool HangUp(quintptr Connection);
// Dials the entry through the system's dial dialog.
bool ShellRasDial(const QString &EntryName, quintptr hwndOwner);
// Makes sure a dial-up connection is up, dialling when none is.
void RASConnect(const QString &EntryName, quintptr hwndOwner);
// Hangs up the connection of the entry this program dialled.
void RASDisconnect();
