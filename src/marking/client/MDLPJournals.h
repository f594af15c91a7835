#pragma once
// The service's document journals kept in the database: one row of mdlp_income_docs or
// mdlp_outcome_docs per server document, with the document's XML text (and an outgoing
// document's ticket). A save brings the row of one journal entry in line with the entry:
// it inserts a new document, updates a row that differs in a compared field or whose text
// came anew, and writes nothing when nothing changed. Texts are downloaded before anything is
// written; the row and, when the document's type changed, the marks' history rows of that
// document are then written as one unit of work (both or neither). A stop in a download writes
// nothing; any other failed download still saves the row with the texts it has (NULL for a new
// row), so a later load fetches it again.
#include "DateTime.h"

#include <QJsonArray>
#include <QString>

#include <memory>

class QJsonObject;
class TMyWait;
namespace fb {
class Transaction;
}

// One entry of a server journal, every value as the entry's text.
struct TDOCREC
{
    QString Document_ID, Request_ID, Date, Processed_Date, Sys_id, Sender, Sender_sys_id, Receiver,
        Receiver_sys_id, Doc_version, Doc_type, Doc_status, Processing_doc_status, File_uploadtype;
};

// The row's ID (0: nothing found or saved) and what was done: 0 nothing, 1 inserted, 2 updated.
struct TDOCSAVEREC
{
    qint64 ID = 0;
    quint8 Action = 0;
};

// A JSON value as the text the service meant: strings as they are, numbers as their digits,
// anything else empty.
QString MDLPJsonText(const QJsonValue &Value);

// A count of the service (a page's "total"): a whole number, given as a number or as its digits,
// that fits an int. Anything else leaves Count alone and returns false; the caller refuses the
// answer with its own format error.
bool MDLPJsonCount(const QJsonValue &Value, int &Count);

// Reads an entry; a missing document_id, request_id, date or sys_id raises EMDLP
// "Не найден <key>".
TDOCREC ParseDocRec(const QJsonObject &Entry);

TDOCSAVEREC SaveIncomeDocRec(const TDOCREC &Rec, bool ForceDownload, TMyWait *Wait, qint64 IDOrg);
TDOCSAVEREC SaveOutcomeDocRec(const TDOCREC &Rec, bool ForceDownload, TMyWait *Wait, qint64 IDOrg);

// The saves of many entries of one journal in a caller's active transaction, which is neither
// committed nor rolled back here (the statements are prepared once for the writer's life). A
// save that fails leaves nothing of its own in the transaction: the saves before it stand.
class TDocRecWriter
{
public:
    explicit TDocRecWriter(bool Out);
    ~TDocRecWriter();
    TDocRecWriter(const TDocRecWriter &) = delete;
    TDocRecWriter &operator=(const TDocRecWriter &) = delete;

    TDOCSAVEREC Save(fb::Transaction *TR, const TDOCREC &Rec, bool ForceDownload, TMyWait *Wait, qint64 IDOrg);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Fetches the journal entry of one document ("documents/income" or "documents/outcome" with a
// "document_id" filter) and saves it; {0, 0} when the service does not hold the document.
TDOCSAVEREC MDLPGetIncomeDocRec(const QString &DocumentID, bool ForceDownload, TMyWait *Wait, qint64 IDOrg);
TDOCSAVEREC MDLPGetOutcomeDocRec(const QString &DocumentID, bool ForceDownload, TMyWait *Wait, qint64 IDOrg);

// The checks of a journal page answer: a JSON object with "total" (Total: its integer value, 0
// when not a number) and "documents" holding an array, which is returned. Stored journals raise
// EMDLP with the texts "Неожиданный ответ сервера МДЛП…"; the server lists (ServerList) raise a
// plain Exception with the texts "…при запросе документов…". The raw answer is appended.
QJsonArray MDLPJournalPage(const QString &Answer, int &Total, bool ServerList, const char *ArrayKey = "documents");
// The error of element i of a page that is not an object, or missing (ServerList as above).
[[noreturn]] void MDLPJournalElementError(const QJsonArray &Items, int i, const QString &Answer, bool ServerList);
