#pragma once
// Goods balances over one attachment: bringing the lot balance registers up to date after a
// document save (the database procedure set_goods_balances does the work) and reading the
// balance of a lot, of a goods item in a storage or of a filtered set of lots, now or at a
// date. The data module offers these as its own methods; a server thread constructs one over
// its own attachment.
#include "FbClient.h"
#include "Rational.h"

#include <QString>
#include <functional>

#include <functional>

// What a document window appends to its message when the registers could not be updated.
extern const char *const GoodsBalancesLaterText;

class TDBThread;

class TGoodsBalances
{
public:
    explicit TGoodsBalances(fb::Database *DB) : FDB(DB) {}

    // Runs set_goods_balances for the document (0: all pending work) in a write transaction
    // of its own, fetches every row and commits in every case. Never raises: false when
    // anything failed (the pending work stays queued for the retry).
    bool SetGoodsBalances(qint64 ID_INVOICE, bool CheckExists);
    // The interactive catch-up of all pending work, document by document, under a wait window
    // with Stop (looked at after each document); the part done is committed also when
    // stopped. Errors are shown as an error alert.
    void SetGoodsBalancesVisual();

    // The background catch-up of all pending work: a TDBThread on the UIB engine with its own
    // attachment, in a write transaction, running "select * from set_goods_balances(null,1)"
    // under a wait window "Фиксация изменений в остатках" with Stop; the thread frees itself and
    // its window when it ends, after calling onEnd (main thread). A stop rolls the whole
    // recomputation back, so the queue stays for the next catch-up. Nullptr when the thread
    // could not be started (no data module): nothing else happens then.
    static TDBThread *StartSetGoodsBalancesThread(std::function<void(TDBThread *)> onEnd = {});

    // Balances as exact fractions; 0 arguments (empty texts) mean "none"; database errors
    // pass to the caller.
    TRational GetBalances(qint64 ID_IN_INVOICES_ROWS, DateTime DATE_REQUIRED);
    TRational GetBalances1(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED);
    TRational GetBalances2(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED, qint64 ID_CARDS,
                           const QString &SERIA, const QString &BARCODE, const QString &CARDLIKE,
                           const QString &SERIALIKE, const QString &BARCODELIKE);

private:
    TRational readBalance(const QString &SQL, const std::vector<Variant> &Params);
    fb::Database *FDB;
};

// The balances queue a process left when it ended between a save's commit and its balance
// step (a crash, a killed process), caught up at once on db as SetGoodsBalances(0, true) does;
// what it finished is committed. Returns the line for the log: "Фиксация изменений в остатках
// после прерванных сохранений: партий N" when the queue is worked off, "... не завершена:
// осталось партий N" when some work stays queued; empty when the queue was empty.
QString CatchUpGoodsBalances(fb::Database *db);

// The data module catches the queue up when it connects: on the event loop soon after (the
// interactive start, under its wait window), or at once, before anything else runs, in a
// process that turns no event loop (a run with -EXIT, vexctl) once it has set a non-empty log
// function here, which then receives the line CatchUpGoodsBalances returns.
void SetSynchronousBalanceCatchUp(std::function<void(const QString &)> log);
const std::function<void(const QString &)> &SynchronousBalanceCatchUp();

// The quarantine block of an incoming row, in the caller's transaction: Value 1 or 0 sets it,
// -1 toggles it; raises "Не найден ID в составах приходных документов" for a missing row.
void ChangeInInvoicesRowsBlock(fb::Transaction *TR, qint64 ID_IN_INVOICES_ROWS, int Value);
