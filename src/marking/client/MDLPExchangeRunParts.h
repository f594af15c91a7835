#pragma once
// The pieces every batch run of the exchange shares: the named cross-workstation lock held for
// a scope, the prefix a run puts before the text of any error leaving it, the once-a-second
// progress clock, the stop poll, and the reading of a whole selection before the loop.
#include "DM.h"
#include "NamedLocks.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "LockParamError.h"
#include "MDLPMarksIO.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "TickStamp.h"
#include "WorkScope.h"
#include "zvWaitUnit1.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

// Holds the named lock for the scope; a lock held elsewhere raises Busy (ELockParam "Операция уже
// проводится" by default). Released, the row kept, however the scope is left.
class TMDLPRunLock
{
public:
    explicit TMDLPRunLock(const QString &Name, const std::function<void()> &Busy = {}) : FName(Name)
    {
        if (!DM()->Locks().LockParam(Name)) {
            if (Busy)
                Busy();
            throw ELockParam(QStringLiteral("Операция уже проводится"));
        }
    }
    ~TMDLPRunLock() { DM()->Locks().UnLockparam(FName, false); }
    TMDLPRunLock(const TMDLPRunLock &) = delete;
    TMDLPRunLock &operator=(const TMDLPRunLock &) = delete;

private:
    QString FName;
};

// Runs work; every error but the silent abort leaves with its class kept and Prefix before its text.
template <typename F>
void MDLPWithRunPrefix(const QString &Prefix, F &&work)
{
    try {
        work();
    } catch (EAbort &) {
        throw;
    } catch (Exception &e) {
        e.setMessage(Prefix + e.message());
        throw;
    }
}

// True at most once a second (more than 1,000 ms since the last true), on the process' tick source.
class TMDLPProgressClock
{
public:
    TMDLPProgressClock() : FLast(GetTickCount64()) {}
    bool Due()
    {
        const qint64 now = GetTickCount64();
        if (now - FLast <= 1000)
            return false;
        FLast = now;
        return true;
    }

private:
    qint64 FLast;
};

inline void MDLPPollStop(TMyWait *Wait)
{
    if (Wait)
        Wait->CheckStopAbort();
}
inline void MDLPSetAdvancedText(TMyWait *Wait, const QString &Text)
{
    if (Wait)
        Wait->SetAdvancedText(Text);
}

// The progress text of a batch run: Head + done + " из " + count + ", принято: " + accepted, then
// the errors and the skipped when there are any.
inline QString MDLPRunProgressText(const QString &Head, int Total, int Count, int Done, int Errors)
{
    QString s = Head + QString::number(Total) + QStringLiteral(" из ") + QString::number(Count)
                + QStringLiteral(", принято: ") + QString::number(Done);
    if (Errors >= 1)
        s += QStringLiteral(", ошибок: ") + QString::number(Errors);
    if (Total - Done - Errors > 0)
        s += QStringLiteral(", пропуск: ") + QString::number(Total - Done - Errors);
    return s;
}

// The journal selection's optional lines (account, start date) and its order, with the date's
// parameter added to Params when used.
inline QString MDLPSelectionTail(qint64 IDOrg, DateTime DateStart, fb::VarArr &Params)
{
    QString s;
    if (IDOrg != 0)
        s += QStringLiteral("\nand id_orgs=") + QString::number(IDOrg);
    if (DateStart != 0) {
        s += QStringLiteral("\nand date_mdlp>=:date_start");
        Params.push_back(Variant::fromDateTime(DateStart));
    }
    return s + QStringLiteral("\norder by id");
}

// The statements of one batch run on the calling thread, each prepared once for the run and run
// in the transaction of the document at hand (every ticket keeps its own unit of work; the
// notices of a run may share one transaction, each notice keeping its items whole inside it). Made for the run's scope; outside a run Current() is null and each document prepares
// its own.
class TMDLPRunStatements
{
public:
    TMDLPRunStatements() : FPrevious(slot()) { slot() = this; }
    ~TMDLPRunStatements() { slot() = FPrevious; }
    TMDLPRunStatements(const TMDLPRunStatements &) = delete;
    TMDLPRunStatements &operator=(const TMDLPRunStatements &) = delete;
    static TMDLPRunStatements *Current() { return slot(); }

    fb::StatementSet Set;
    // The write transaction the run's notices share (null: each notice has its own); the run
    // commits it in groups of notices.
    fb::Transaction *Shared = nullptr;
    // The history routines of one side, working in tr.
    TMDLPMarksIO &History(bool Out, fb::Transaction *tr)
    {
        std::unique_ptr<TMDLPMarksIO> &io = Out ? FOut : FIn;
        if (!io)
            io = std::make_unique<TMDLPMarksIO>(Out, tr);
        io->SetTransaction(tr);
        return *io;
    }
    // A statement by its text, working in tr.
    fb::Statement &Statement(const QString &SQL, fb::Transaction *tr)
    {
        std::unique_ptr<fb::Statement> &q = FStatements[SQL];
        if (!q) {
            q = std::make_unique<fb::Statement>(nullptr, tr);
            q->SetSQL(SQL);
        }
        q->SetTransaction(tr);
        return *q;
    }

private:
    static TMDLPRunStatements *&slot()
    {
        static thread_local TMDLPRunStatements *current = nullptr;
        return current;
    }
    TMDLPRunStatements *FPrevious;
    std::unique_ptr<TMDLPMarksIO> FIn, FOut;
    std::map<QString, std::unique_ptr<fb::Statement>> FStatements;
};

// One row of the incoming (Out false) or outgoing journal by its ID; none raises EMDLP "Не найдена в
// базе входящих (исходящих) документов запись с ID = " + ID.
inline TMDLPRecord MDLPJournalRow(bool Out, qint64 ID)
{
    TMDLPRecord row;
    bool found = false;
    const QString sql = Out ? QStringLiteral("select * from mdlp_outcome_docs where id = :id")
                            : QStringLiteral("select * from mdlp_income_docs where id = :id");
    if (TMDLPRunStatements *run = TMDLPRunStatements::Current()) {
        fb::WorkScope scope = run->Shared ? fb::WorkScope(run->Shared) : fb::WorkScope(MDLPCallingThreadDatabase(), false);
        found = MDLPReadRecord(run->Statement(sql, scope.transaction()), {Variant(ID)}, row);
        scope.Commit();
    } else
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false,
                          [&](fb::Transaction *tr) { found = MDLPReadRecord(tr, sql, {Variant(ID)}, row); });
    if (!found)
        throw EMDLP((Out ? QStringLiteral("Не найдена в базе исходящих документов запись с ID = ")
                         : QStringLiteral("Не найдена в базе входящих документов запись с ID = "))
                    + QString::number(ID));
    return row;
}
