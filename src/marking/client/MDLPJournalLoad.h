#pragma once
// Keeping the stored journals in step with the service. The incremental load reads a server
// journal from its newest entry back to the document stored last time (the position counters
// "MDLP_LAST_INCOME_DOC_<org>" and "MDLP_LAST_OUTCOME_DOC_<org>_<stream>"), saves the new entries
// oldest first, committed in groups of up to 100 documents (or two seconds of work) with the
// counter moved in the same transaction to the group's last inserted row, so a stopped or failed
// run keeps every document saved before it, the counter agrees, and the next run catches up;
// then it fetches again the stored documents that are not final yet. The full check walks
// whole journals, one page per organisation in turn, and never touches the counters. One
// incoming run and one outgoing run at a time across workstations (named locks
// "LoadIncomeJournal", "LoadOutcomeJournal"): a held lock raises ELockParam and reads nothing.
// A stop in the wait window raises the silent abort; rows saved before it stay saved. Other
// errors are raised again with the prefix "Ошибка в MDLPLoadIncomeJournal: " /
// "Ошибка в MDLPLoadOutcomeJournal: ", keeping their class; the lock is released in every case.
#include <QString>

class TMyWait;

// The two streams of the outgoing journal: cash receipts (doc_type "10511", "10531") and the rest.
enum TOutDocType { odtAllExceptCash = 0, odtCash = 1 };

// IDOrg 0: every organisation registered at the service (TMarkService::MDLPGetMainOrgs).
void LoadIncomeJournal(int &Total, int &Added, int &Updated, qint64 IDOrg, TMyWait *Wait);
void LoadOutcomeJournal(int &Total, int &Added, int &Updated, TOutDocType Kind, qint64 IDOrg, TMyWait *Wait);
// ReloadDocs: every document (and ticket) is downloaded again.
void CheckIncomeJournal(int &Total, int &Added, int &Updated, bool ReloadDocs, qint64 IDOrg, TMyWait *Wait);
void CheckOutcomeJournal(int &Total, int &Added, int &Updated, bool ReloadDocs, qint64 IDOrg, TMyWait *Wait);
// Repairs stored request ids from both server journals of every organisation; an alert per
// journal tells how many entries were changed. Errors: "Ошибка в CHECKREQUESTID: " + message.
void MDLPCheckRequestID();

// The user commands: a stoppable wait window, the run over every organisation, and the counts
// in a desktop alert (a warning for a stop or a held lock, an error alert for a failure).
void MDLPLoadIncomeJournal();
void MDLPLoadOutcomeJournal(TOutDocType OutDocType = odtAllExceptCash);
// The checks behind the parameter dialog, once the user has chosen.
void RunCheckIncomeJournal(bool ReloadDocs);
void RunCheckOutcomeJournal(TOutDocType Kind, bool ReloadDocs);
