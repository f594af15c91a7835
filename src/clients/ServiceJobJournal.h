#pragma once
// The service-job journal: jobs of the club's schedule (service_job_journal) with the service's
// columns ("_sj"), names of user, performer, storage and type, the real count of participants
// (Null when none) and their sum; the participants of the current job (service_job_journal_cl).
//
// Filters (TServiceJobFilter) are the window's controls as plain values, applied in this order:
// client, contract, dates, type, service, performer, status. A chosen ID is written into the
// text from a 64-bit integer; a typed text reaches the statement as a parameter (:name_org,
// :name_type, :name_service_job, :name_performer) matched with "containing".
//
// A single-row refresh runs the same statement with " and sjj.id = :id": the row is removed when
// it no longer matches, replaced when listed, appended otherwise; the totals follow.
//
// Totals: "Заявлено" sums CLIENTS_COUNT, "Реально" FIXED_CLIENTS_COUNT when set, else the real
// count (a job without participants counts 0), "По стоимости услуг" the service prices and
// "Итоговая сумма" the participants' sums.
//
// Writes (cancel, resume, delete of a job or a participant) each run in a transaction of their
// own.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace fb {
class Transaction;
using VarArr = std::vector<Variant>;
}

struct TServiceJobFilter
{
    qint64 OrgID = 0;
    QString OrgText;
    qint64 ContractID = 0; // ID_Contracts
    DateTime MinDate = 0, MaxDate = 0; // 0: no limit
    qint64 TypeID = 0;
    QString TypeText;
    qint64 ServiceJobID = 0;
    QString ServiceJobText;
    qint64 PerformerID = 0;
    QString PerformerText;
    int Status = 1; // 0 "Все", 1 "Активные", 2 "Отмененные"
};

struct TServiceJobTotals
{
    Currency Count, CountReal, Price, Summary;
};

class TServiceJobJournal
{
public:
    MemDataSet TaThis;    // the jobs
    MemDataSet CDSClients; // the participants of the current job
    TServiceJobFilter Filter;
    int Order = 0; // 0 "Дата/Время" (ORDER0), 1 "Дата/Время- обратное" (ORDER1)
    TServiceJobTotals Totals;
    Currency ClientsTotal; // "Итого:" under the participants

    static QStringList OrderNames();
    static QStringList StatusNames();

    // The statement and its parameters in the order of their first appearance (names alongside
    // when asked); single adds " and sjj.id = :id".
    QString BuildSQL(bool single, fb::VarArr &params, qint64 id = 0, QStringList *names = nullptr) const;
    // The statement of a full load with its parameters and their names (a load's thread binds
    // them by name), after OnLoadSQL.
    QString FullLoadSQL(fb::VarArr &params, QStringList &names) const;
    // Test hook: sees, and may change or refuse, the statement of every full load.
    std::function<void(QString &sql)> OnLoadSQL;
    // The full load on the main thread's attachment (the window runs the same statement on a
    // thread of its own, then AfterLoad).
    void Load(qint64 KeepID = 0);
    // After a full load: formats, totals, order, then the row of KeepID, else the latest job.
    void AfterLoad(qint64 KeepID);
    void RefreshOne(qint64 ID);
    void Open(bool RefreshFULL, qint64 ID);
    void ApplyOrder();
    void ShowSummary();
    // The participants of the current job, positioned on ID, else on the filter's client (by ID,
    // then by a name containing its text), else on the first.
    void OpenDetail(qint64 ID = 0);

    qint64 CurrentID() const;
    qint64 CurrentClientID() const; // the current participant
    bool CurrentCancelled() const;
    DateTime CurrentDate() const; // 0 when none

    // "Отменено": cancels an active job, resumes a cancelled one.
    static void SetCancelled(qint64 ID, bool Cancelled);
    static void DeleteJob(qint64 ID);
    static void DeleteClient(qint64 ID);
    // "Дата: ..., Номер: ... (comments)" of a client contract; empty when not found.
    static QString ContractText(qint64 ContractID);

private:
    mutable QString FServiceColumns;
};
