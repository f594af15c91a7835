#pragma once
// The stock scan for rejected series: every stock lot with a series is matched against the
// rejected-series register (FIND_IN_BAD_SERIES) and the answer stored per lot in CARDS_BS
// (SAVE_CARDS_BS), all inside one server-side statement in one write transaction on the
// thread's own attachment. Several incoming rows of one lot are handled once (the rows come
// ordered by lot). The statement returns a progress line "ВСЕГО: n Найдено: f Новых: i
// Изменено: u Удалено: d" whenever a lot's mark changed, at every thousandth lot and once at
// the end; the last line is the thread's return string.
//
// Stopping ends the fetch at the next line: nothing of the run is committed and CARDS_BS stays
// as before. An error of the statement ends the thread with that error, nothing committed.
// A lot without a series, a lot of another storage and (with positive balances only) a lot
// whose balance is 0 or less are not scanned and keep any older mark.
#include "DBThread.h"

class TScanBSThread : public TDBThread
{
    Q_OBJECT
public:
    // The thread frees itself after its end handler (the base thread always does). pShowWait:
    // a wait window "Идет сканирование базы на забраковки" with Stop, freed with the thread;
    // pShowResultHint: the last line as an alert "Процедура завершена" at the end.
    TScanBSThread(bool pShowWait, bool pShowResultHint);

    // The statement for the parameters "IDStorage" (0 = every storage) and
    // "OnlyPositiveBalances", line by line; the storage is bound as :IDSTORAGE.
    static QStringList ScanSQLLines(qint64 IDStorage, bool OnlyPositiveBalances);

protected:
    void Execute() override;
};

// Starts a scan (a wait window when pShowWait, the final alert when pShowResultHint) and returns
// at once, unless pWaitForFinish: then it lets the application's events run in steps until
// the thread has ended (normally, stopped or with an error).
void ScanBadSeries_full(bool OnlyPositiveBalances, qint64 IDStorage, bool pShowWait, bool pShowResultHint,
                        bool pWaitForFinish);

// The main window's command "Сканировать все непроданные на брак": every storage, positive
// balances only, a wait window and the final alert, not waiting.
void ActionScanBadSeriesFULLExecute();
