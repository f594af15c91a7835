#pragma once
// Document numbers and named counters in the table DB_GENERATORS, on any attachment.
//
// A document kind draws its next number from the counter row named after the kind and, as the
// database-wide settings ask, the restart period, the storage and the reason. The row is read
// "with lock" in the saving transaction, so two workstations never hand out one number: the
// second waits (100 ms steps, up to 20 s) and reads the raised value. A missing counter, or
// counters switched off (DisableGensInDocs), give one more than the largest number of the
// period's saved documents and documents in work (CURR_DOCS). A number drawn for a document
// that is then given up goes back to its counter while it is still the counter's last, so the
// series keeps no gap; once a later number has been drawn the gap stays.
#include "FbClient.h"
#include "MyDBIniFile.h"

#include <functional>
#include <memory>

enum TDocumentType : int {
    dtInInvoice = 0,
    dtOutInvoice = 1,
    dtInPayment = 2,
    dtOutPayment = 3,
    dtNoNSM = 4,
    dtShet = 5,
    dtPreq = 6,
    dtContractIn = 7,
    dtContractOut = 8,
    dtOutInvoiceFactura = 9,
    dtWayBill = 10
};

class TDocNumbering
{
public:
    // ini: the settings read for the numbering rules; when null an instance of its own over db.
    explicit TDocNumbering(fb::Database *db, TMyDBIniFile *ini = nullptr);
    ~TDocNumbering();

    // Time as the numbering sees it: today (DateDoc 0), a millisecond counter for the lock
    // budget, and the wait between two tries. Real clock and sleep unless replaced.
    std::function<DateTime()> Today;
    std::function<qint64()> ElapsedMs;
    std::function<void(int ms)> Sleep;

    // The next number of the document kind, as text. TR: the caller's saving transaction (it is
    // committed after a success, which releases the counter; after a failure it is left active
    // and untouched), or null for a transaction of its own. DateDoc 0 is today. FName: a column
    // of the document table numbered instead of NUMBER_DOC.
    QString GetNewDocNumber(fb::Transaction *TR, TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc,
                            qint64 id_doc_reason, const QString &FName = QString(), bool ShowWaitPrompt = false);

    // The next number drawn in the caller's active transaction TR, which is neither committed
    // nor rolled back here: the counter row stays locked until TR ends, and rolling TR back
    // returns the number. Failures raise with the numbering's prefix. Requests to suppliers
    // (dtPreq, OUT_PREQ) are numbered here only, through the year for all storages.
    QString DrawDocNumber(fb::Transaction *TR, TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc,
                          qint64 id_doc_reason);

    // The counter the document kind's number is drawn from for that storage, date (0 today)
    // and reason; the settings decide which of them the name carries.
    QString CounterName(TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc, qint64 id_doc_reason) const;
    // Gives a drawn number back to its counter: true when the counter still stood at Number and
    // now stands one lower. Never waits and never raises: a counter raised past the number, held
    // by another workstation or unreadable keeps its value.
    bool ReturnDocNumber(TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc, qint64 id_doc_reason,
                         const QString &Number);

    // The counter's value, empty when there is no row; WithLock waits out a lock held elsewhere.
    QString GetDBGenerator(const QString &pName, bool WithLock);
    // Stores the value, creating the row when missing; an unchanged value writes nothing.
    void SetDBGenerator(const QString &pName, const QString &pValue);
    // Deletes the counter, or with ByPath every counter whose name is like pName.
    void ClearDBGenerator(const QString &pName, bool ByPath);
    // Deletes every document counter when the user is an administrator and says so; otherwise
    // the warning "Функция доступна только администраторам." and nothing is deleted.
    void ClearGens(bool UserIsAdmin);
    // The same for the current program user.
    void ClearGens();

    // A failure because another transaction holds or changed the row.
    static bool IsLockConflict(const Exception &e);
    // What a save is told when the counter's row stayed held past the 20 s budget: "Счетчик
    // номеров "<name>" (<document kind>) занят другим рабочим местом." (no kind for a named
    // counter), put after the numbering's prefixes. The engine's own text goes to the log
    // NumberLocks.log with the counter's name, never to the user.
    static QString CounterHeldText(const QString &counter, int kind, const QString &engineText);

private:
    fb::Database *FDB;
    TMyDBIniFile *FIni;
    std::unique_ptr<TMyDBIniFile> FOwnIni;

    struct CounterKey;
    CounterKey counterKey(TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc, qint64 id_doc_reason,
                          const QString &FName) const;
    QString newNumber(fb::Transaction *tr, TDocumentType DocumentType, qint64 ID_STORAGE, DateTime DateDoc,
                      qint64 id_doc_reason, const QString &FName);
    // Runs work until it succeeds; lock conflicts are tried again while the 20 s budget lasts
    // (waiting waitMs between tries), then raised with lockMessage before CounterHeldText of
    // the counter (kind: the document kind it numbers, -1 for a named counter).
    void retryLocked(const std::function<void()> &work, const QString &lockMessage, int waitMs,
                     const std::function<bool(const Exception &)> &retryable, qint64 started, const QString &counter,
                     int kind = -1);
};
