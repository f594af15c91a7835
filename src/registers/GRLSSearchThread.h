#pragma once
// The list search of the state drug register site in a background thread: one HTTP client of
// its own, pages 1, 2, … of the address (its page placeholder replaced) read and parsed until
// as many records were read as the site announced. Stop is read from the wait window's atomic
// state between pages; nothing of the thread touches a widget or the wait window itself except
// through its link. The records go into CDS, a dataset the thread owns while it runs and the
// window takes when it ends (the window's grid is detached meanwhile).
//
// Results: ErrorResult ("Не могу получить данные с сайта!…"), WarningResult, InfoResult with
// their headers; UnknownResult when the answer was not recognised; IsStopped after Stop. A
// page that adds no record ends the search with the warning "Получено записей меньше, чем
// найдено на сайте: " + read + " из " + found, so a changed page layout never loops.
//
// With the flag file "grlsfind.flag" beside the program the search writes its log
// (logs/grlsfind/log_yyyy.mm.dd.log) and saves every page beside it.
#include "DateTime.h"
#include "MemDataSet.h"

#include <QThread>
#include <atomic>
#include <memory>

class WaitLink;
class THTTPSend;

// The result list's fields: ID, NAME … DATE_NEW.
void PrepareGRLSResultTable(MemDataSet *Table);
// The diagnostics folder when the flag file is there, else empty.
QString GRLSLogFolder();

class TMyThread : public QThread
{
    Q_OBJECT
public:
    TMyThread();
    ~TMyThread() override;

    std::shared_ptr<WaitLink> WF;
    MemDataSet *CDS = nullptr;      // the result list (filled by the thread)
    QString URL;                    // with ":P_NUM"
    QString FName;                  // the last page saved
    QByteArray LastPage;            // the last page received
    bool OnlyEnabled = false;
    DateTime Today = 0;             // 0: the clock's date
    std::atomic<bool> IsStopped{false};
    QString ErrorResult, WarningResult, InfoResult, StrResult;
    QString ErrorResultHeader, WarningResultHeader, InfoResultHeader, StrREsultHeader;
    bool UnknownResult = false;
    QString RaisedError;            // an error that ended the thread
    // Ends the thread soon (any thread): the running request is aborted.
    void Stop();

protected:
    void run() override;

private:
    void Execute();
    bool Stopped();
    std::unique_ptr<THTTPSend> HTTP;
};
