#pragma once
// Document lists read straight from the service into a window's in-memory dataset, nothing
// stored: the incoming and outgoing journals with the service's filters, and the documents one
// SGTIN took part in. Each call rebuilds the dataset (fields in a fixed order, no change log,
// the index "DT_DESC" on "date" descending active, so the newest document comes first), names
// our organisation behind the sender and receiver ids and turns the codes into texts.
// Request bodies are written in the service's key order with every text JSON-escaped. Answer
// errors raise a plain Exception with the raw answer appended; a row being filled when an
// error came is cancelled, rows posted before stay. Transport errors and a stop pass through.
#include "DateTime.h"

#include <QString>
#include <QStringList>

class MemDataSet;
class TMyWait;

// The ids of a pasted list: split at ",", ";", blanks, CR and LF; one leading and one trailing
// quote, brace or apostrophe removed; empty items dropped.
QStringList MDLPSplitDocumentIDs(const QString &DocumentIDs);

// MinDate, MaxDate 0: no limit (MaxDate counts to the end of its day). DocStatus 1 to 8,
// DocType 1 to 22 (incoming) or 1 to 75 (outgoing), ProcessingStatus 1 to 5: rows of the code
// tables; 0 or an index outside the table: any. MaxCount 0: no limit. Loaded and Total describe
// the last group of 20 ids.
void MDLPGetIncomeDocs(const QString &DocumentIDs, const QString &SenderID, const QString &ReceiverID, qint64 IDOrg,
                       DateTime MinDate, DateTime MaxDate, int DocStatus, int DocType, int MaxCount, MemDataSet *DataSet,
                       int &Loaded, int &Total, TMyWait *Wait);
void MDLPGetOutcomeDocs(const QString &DocumentIDs, const QString &SenderID, const QString &ReceiverID, qint64 IDOrg,
                        DateTime MinDate, DateTime MaxDate, int DocStatus, int DocType, int MaxCount,
                        int ProcessingStatus, MemDataSet *DataSet, int &Loaded, int &Total, TMyWait *Wait);
// "reestr/sgtin/documents", then with AddArchive "reestr/sgtin/archive/documents".
void MDLPGetSGTINDocs(const QString &SGTIN, bool AddArchive, MemDataSet *DataSet, qint64 IDOrg, int &Loaded, int &Total,
                      TMyWait *Wait);
