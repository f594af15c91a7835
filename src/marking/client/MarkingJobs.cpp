/*
 * Finds stock documents with marks that still need a message to the marking service and sends
 * those documents one at a time. Four of the jobs only fill a JobSpec and hand it to runJob, which
 * takes the lock, reads candidates and history, reduces marks to a set of document IDs and passes
 * that set to sendDocuments. The 702 job picks its documents in a single SQL query and joins the
 * others at sendDocuments. MDLPOutcomeDocs chains the four JobSpec jobs under one wait window. The
 * counters are the caller's own variables, updated as the run goes, so they hold the progress
 * reached even when a job ends by exception.
 */
#include "MarkingJobs.h"

#include "DM.h"
#include "RefLookups.h"
#include "LogFileUnit.h"
#include "MDLPExchangeRunParts.h"
#include "MDLPOrgData.h"
#include "MDLPOutcome.h"
#include "MDLPOutcomeAccept.h"
#include "MDLPOutcomeMoves.h"
#include "MemDataSet.h"
#include "zvShowHintUnit.h"

#include <functional>
#include <map>
#include <set>

namespace {

constexpr qint64 kJobLogSize = 10000000;

// The places differ: the counterparty's row a1 against our storage's row a2.
const QString kPlacesDiffer = QStringLiteral(" and (a1.mdlp_storage_id<>a2.mdlp_storage_id"
                                             "      or a1.mdlp_storage_id is null and  a2.mdlp_storage_id is not null"
                                             "      or a2.mdlp_storage_id is null and  a1.mdlp_storage_id is not null )");
// Exactly one of the two codes must be present: a mark with both, or with neither, is left out.
const QString kOneCode = QStringLiteral(" and (m.sgtin is not null and m.boxnumber is null or m.sgtin is null and m.boxnumber is not null)");

// The marks of one side with their row, document and places; "where 1=1" so conditions append.
QString candidateFrom(bool out)
{
    // The aliases are relied on by every appended condition: m mark, t row, n document, dr reason,
    // a1 counterparty, a2 storage. The left joins keep documents that have no reason or
    // counterparty. Only the incoming text joins cards as c, so a condition on c must not be used
    // with the outgoing side.
    return out ? QStringLiteral(
                     " from out_invoices_marks m join out_invoices_rows t on t.id = m.id_out_invoices_rows"
                     " join out_invoices n on n.id = t.id_out_invoices left join doc_reasons dr on dr.id = n.id_doc_reasons"
                     " left join orgs a1 on a1.id = n.id_orgs left join orgs a2 on a2.id = n.id_storage where 1=1")
               : QStringLiteral(
                     " from in_invoices_marks m join in_invoices_rows t on t.id = m.id_in_invoices_rows"
                     " join in_invoices n on n.id = t.id_in_invoices left join cards c on c.id = t.id_cards"
                     " left join doc_reasons dr on dr.id = n.id_doc_reasons"
                     " left join orgs a1 on a1.id = n.id_orgs left join orgs a2 on a2.id = n.id_storage where 1=1");
}
QString candidateColumns(bool out)
{
    // The document column has a different name on each side; the alias id_doc lets runJob read
    // either one through the same field.
    return QStringLiteral("select m.id, m.sent_type, t.id as id_row, m.sgtin, m.boxnumber, m.io_status, t.id_goods, t.nds, t.price,"
                          " t.quantity, t.quantity_dnmr, t.%1 as id_doc, n.id_storage, a2.id_parent_org,"
                          " a2.mdlp_storage_id as mdlp_storage_id_org, cast(0 as integer) as miss")
        .arg(out ? QStringLiteral("id_out_invoices") : QStringLiteral("id_in_invoices"));
}
QString orgFilter(qint64 org, bool ownerOnly)
{
    // Zero adds no condition, so the job covers every organisation. For 5 the text is " and
    // a2.id_parent_org = 5" with ownerOnly, otherwise " and (a2.id = 5 or a2.id_parent_org = 5)",
    // which also accepts the storage itself as the given organisation.
    if (org == 0)
        return QString();
    const QString id = QString::number(org);
    return ownerOnly ? QStringLiteral(" and a2.id_parent_org = ") + id
                     : QStringLiteral(" and (a2.id = ") + id + QStringLiteral(" or a2.id_parent_org = ") + id + QLatin1Char(')');
}
QString drugGoods() { return QStringLiteral(" and ") + DM()->RefLookups().Filters.IDGOODSIsNotOtherMarksSQL(QStringLiteral("t.id_goods"), true); }

// What distinguishes one job from another. runJob uses all the fields, while the 702 job bypasses
// it and fills in only Name, Progress and Send.
struct JobSpec
{
    QString Name, Busy;
    bool Out = false;
    // Must begin with " and ", and may use only the aliases that candidateFrom gives for the
    // chosen side. The same text filters both the candidate and the history query, so the history
    // covers the same marks.
    QString Conditions;      // after "where 1=1"
    // Compared as whole strings with the type of the newest row only; an older row of a listed
    // type does not hold a mark back.
    QStringList DoneTypes;   // newest history doc_type that shows the step done
    // Changes the wording of the log lines and makes runJob report an ordinary failure itself
    // instead of passing it to the caller.
    bool Is701 = false;
    // Arguments come in the order Cnt, CntTotal, CntErr.
    std::function<QString(int, int, int)> Progress;
    std::function<void(qint64 doc, TMyWait *)> Send;
};

void finalLine(TLogFile &log, int Cnt, int CntTotal, int CntErr)
{
    // The counts are taken as they stand, so after a failure the line shows how far the run got.
    log.AddStr(QStringLiteral("Обработано документов: ") + QString::number(Cnt) + QStringLiteral(" из ") + QString::number(CntTotal)
               + QStringLiteral(", ошибок: ") + QString::number(CntErr));
}

// The documents, in ID order, sent one by one with the common logging, counting and stopping.
void sendDocuments(const JobSpec &job, const std::set<qint64> &docs, TLogFile &log, int &Cnt, int &CntTotal, int &CntErr,
                   TMyWait *WF)
{
    CntTotal = int(docs.size());
    // Counts failed documents too, unlike Cnt, so the progress bar keeps moving when senders fail.
    // After two of four documents with one failure, Cnt is 1 but the bar stands at half.
    int visited = 0;
    for (qint64 doc : docs) {
        ++visited;
        const QString id = QString::number(doc);
        log.AddStr((job.Is701 ? QStringLiteral("ID_NAKL: ") : QStringLiteral("Документ: ")) + id);
        try {
            job.Send(doc, WF);
            log.AddStr(QStringLiteral("   - завершено"));
            ++Cnt;
        } catch (EAbort &) {
            // A user's abort inside the sender counts as an error and ends the loop, but is not
            // raised again: the caller sees a normal return and must ask the wait window whether a
            // stop was requested. This handler has to stay ahead of the general one, which would
            // carry on with the next document.
            ++CntErr;
            CreateHintW(QStringLiteral("Операция остановлена пользователем"));
            break;
        } catch (const Exception &e) {
            // One document's failure is logged with its ID and does not keep the following ones
            // from being sent.
            ++CntErr;
            log.AddStr(QStringLiteral("Ошибка: ") + e.message()
                       + (job.Is701 ? QStringLiteral(", ID накладной=") : QStringLiteral(", ID док.=")) + id);
        }
        // Reached after a failed document as well as a sent one. Without a wait window there is no
        // progress and no stop check, and the loop runs through the whole set unless a sender
        // raises EAbort.
        if (WF) {
            if (WF->CheckStop()) {
                log.AddStr(QStringLiteral("Остановлено пользователем"));
                break;
            }
            // Multiplying before dividing matters in integer arithmetic: with a maximum of 100,
            // the first of three documents gives 100 * 1 / 3 = 33, whereas 1 / 3 first would give
            // 0.
            WF->SetProgressBarPos(CntTotal ? WF->ProgressBarMax() * visited / CntTotal : 0);
            WF->SetAdvancedText(job.Progress(Cnt, CntTotal, CntErr));
            // Checked again so that a stop arriving while the bar and text are updated takes
            // effect before the next document is sent.
            if (WF->CheckStop()) {
                log.AddStr(QStringLiteral("Остановлено пользователем"));
                break;
            }
        }
    }
}

// The common course: lock, log, the candidate and history sets read once, the skip rules, the sends.
void runJob(const JobSpec &job, int &Cnt, int &CntTotal, int &CntErr, TMyWait *WF)
{
    // Cleared before the lock is tried, so a caller refused with the busy message reads zeros and
    // not the counts of an earlier job.
    Cnt = CntTotal = CntErr = 0;
    // Held by a local object until the function is left, whether by return or by exception. It is
    // declared before the log, so the log is destroyed first, while the lock is still held.
    TMDLPRunLock lock(job.Name, [&] { throw EMDLP(job.Busy); });
    TLogFile log(job.Name, false, kJobLogSize);
    // Kept as a lambda so that the handlers below cover both the reading and the sending.
    auto course = [&] {
        MemDataSet candidates, history;
        const QString side = job.Out ? QStringLiteral("out") : QStringLiteral("in");
        // Both queries run in one transaction and fill datasets in memory; the sends start only
        // after this call has returned.
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            fb::ReadQuery(&candidates, tr, candidateColumns(job.Out) + candidateFrom(job.Out) + job.Conditions, {});
            // The history query reuses the candidate joins by replacing the closing " where 1=1"
            // with a join to the side's history table followed by the same " where 1=1". The text
            // in candidateFrom must therefore keep exactly that ending, or the replacement finds
            // nothing and io stays undefined.
            fb::ReadQuery(&history, tr,
                          QStringLiteral("select io.id_") + side + QStringLiteral("_invoices_marks as id_mark, io.id as id_io, "
                                                                                 "io.document_dt, io.doc_type")
                              + candidateFrom(job.Out).replace(QStringLiteral(" where 1=1"),
                                                               QStringLiteral(" join ") + side + QStringLiteral("_invoices_marks_io io on io.id_")
                                                                   + side + QStringLiteral("_invoices_marks = m.id where 1=1"))
                              + job.Conditions,
                          {});
        });
        // The newest history row of every candidate (by document time, then by row).
        std::map<qint64, std::tuple<double, qint64, QString>> newest;
        Field *hMark = history.FieldByName(QStringLiteral("ID_MARK")), *hIo = history.FieldByName(QStringLiteral("ID_IO")),
              *hDt = history.FieldByName(QStringLiteral("DOCUMENT_DT")), *hType = history.FieldByName(QStringLiteral("DOC_TYPE"));
        for (history.First(); !history.Eof(); history.Next()) {
            // A row without a document time counts as 0.0 and so loses to a dated one. Of an
            // undated row 9 and a dated row 7, row 7 is the newest; at equal times the higher row
            // ID wins.
            const std::tuple<double, qint64, QString> row{hDt->IsNull() ? 0.0 : hDt->AsDateTime(), hIo->AsLargeInt(), hType->AsString()};
            auto [it, added] = newest.emplace(hMark->AsLargeInt(), row);
            // emplace leaves an existing entry alone, so a later row has to replace it here. Only
            // time and row ID are compared; the type is carried along without affecting the order.
            if (!added && std::tie(std::get<0>(row), std::get<1>(row)) > std::tie(std::get<0>(it->second), std::get<1>(it->second)))
                it->second = row;
        }
        // Marks are judged singly but documents are sent: one mark that passes is enough to
        // include its document, and several such marks add it once. Marks 11 and 12 of document 40
        // lead to one send of 40.
        std::set<qint64> docs;
        Field *cId = candidates.FieldByName(QStringLiteral("ID")), *cSgtin = candidates.FieldByName(QStringLiteral("SGTIN")),
              *cBox = candidates.FieldByName(QStringLiteral("BOXNUMBER")), *cPlace = candidates.FieldByName(QStringLiteral("MDLP_STORAGE_ID_ORG")),
              *cDoc = candidates.FieldByName(QStringLiteral("ID_DOC"));
        for (candidates.First(); !candidates.Eof(); candidates.Next()) {
            const QString sgtin = cSgtin->AsString(), box = cBox->AsString();
            bool miss = cPlace->AsString().trimmed().isEmpty();
            // When sgtin is filled it alone decides, and only its length of 27 is tested.
            // Otherwise the box number must be exactly 18 digits, so 17 digits, or 18 characters
            // with a letter, make the mark a miss, as does having neither code.
            if (!sgtin.isEmpty())
                miss = miss || sgtin.length() != 27;
            else
                miss = miss || box.length() != 18 || !std::all_of(box.begin(), box.end(), [](QChar ch) { return ch.isDigit(); });
            // A mark without history is not in the map and stays due.
            const auto h = newest.find(cId->AsLargeInt());
            if (h != newest.end() && job.DoneTypes.contains(std::get<2>(h->second)))
                miss = true;
            if (!miss)
                docs.insert(cDoc->AsLargeInt());
        }
        sendDocuments(job, docs, log, Cnt, CntTotal, CntErr, WF);
    };
    try {
        course();
    } catch (EAbort &) {
        // An abort that gets this far goes on to the caller in every job, the 701 ones included.
        finalLine(log, Cnt, CntTotal, CntErr);
        throw;
    } catch (const Exception &e) {
        // Failures of single documents were already dealt with in sendDocuments, so what arrives
        // here comes from the work around them, such as a failed query.
        finalLine(log, Cnt, CntTotal, CntErr);
        if (!job.Is701)
            throw;
        // The 701 jobs show and log the failure and then return normally, so their caller learns
        // of it only through the hint and the log. The return also keeps the closing line from
        // being written twice.
        CreateHintE(e.message(), QStringLiteral("Ошибка выполнения ") + job.Name);
        log.AddStr(QStringLiteral("Ошибка: ") + e.message());
        return;
    }
    finalLine(log, Cnt, CntTotal, CntErr);
}

std::function<QString(int, int, int)> progress(const QString &head, const QString &of, const QString &errors)
{
    // The texts are captured by value because the returned function is used after the references
    // passed in may have ended.
    return [=](int Cnt, int CntTotal, int CntErr) {
        return head + QString::number(Cnt) + of + QString::number(CntTotal) + errors + QString::number(CntErr);
    };
}

} // namespace

void MDLPOutcome416Auto(qint64 ID_ORG, int &Cnt, int &CntTotal, int &CntErr, TMyWait *WF)
{
    JobSpec job;
    job.Name = QStringLiteral("MDLPOutcome416Auto");
    job.Busy = QStringLiteral("Процедура автогенерации запросов по обратной схеме (416) в данный момент уже выполняется (MDLPOutcome416auto)");
    // Nulls are admitted explicitly for sent_type and invoice_type, since "not in (1, 2)" is not
    // true for a null and would drop documents without a reason.
    job.Conditions = kOneCode + QStringLiteral(" and m.id_parent is null and m.io_status is null and (m.sent_type = 1 or m.sent_type is null)"
                                               " and c.ismarking = 1 and (dr.invoice_type is null or dr.invoice_type not in (1, 2))")
                     + kPlacesDiffer + drugGoods() + orgFilter(ID_ORG, false);
    // A newest row of 702 also counts as done, so a mark that has moved on to notification is not
    // requested again.
    job.DoneTypes = {QStringLiteral("416"), QStringLiteral("702")};
    job.Progress = progress(QStringLiteral("Запросы обратным акцептом: "), QStringLiteral(" из "), QStringLiteral(", ошибок:"));
    // The first true marks doc as a document ID and not a mark ID; the 0 before the wait window
    // leaves the operation time to the routine.
    job.Send = [](qint64 doc, TMyWait *w) { MDLPOutcome416(doc, true, true, false, true, 0, w); };
    runJob(job, Cnt, CntTotal, CntErr, WF);
}

void MDLPOutcome431Auto(qint64 ID_ORG, int &Cnt, int &CntTotal, int &CntErr, bool IsInInvoices, TMyWait *WF)
{
    JobSpec job;
    job.Name = QStringLiteral("MDLPOutcome431Auto");
    job.Busy = QStringLiteral("Процедура автогенерации запросов на перебросы (431) в данный момент уже выполняется");
    // The flag selects the tables here and is passed on to the sender below; the two must agree,
    // because the same ID could belong to a different document on the other side.
    job.Out = !IsInInvoices;
    // The card and parent tests apply to incoming marks only, as the outgoing query has no c.
    // Requiring invoice_type = 1 drops documents without a reason and keeps this job apart from
    // the 416 job, which excludes type 1.
    job.Conditions = (IsInInvoices ? QStringLiteral(" and c.ismarking = 1 and m.id_parent is null")
                                   : QStringLiteral(" and (m.sgtin is not null or m.boxnumber is not null)"))
                     + QStringLiteral(" and m.io_status is null and dr.invoice_type = 1") + kPlacesDiffer + drugGoods()
                     + orgFilter(ID_ORG, false);
    job.DoneTypes = {QStringLiteral("431")};
    job.Progress = progress(QStringLiteral("Внутр.перемещения: "), QStringLiteral("/"), QStringLiteral(", ош.: "));
    job.Send = [IsInInvoices](qint64 doc, TMyWait *w) { MDLPOutcome431(doc, IsInInvoices, true, false, false, true, 0, w); };
    runJob(job, Cnt, CntTotal, CntErr, WF);
}

void MDLPOutcome701OutAuto(qint64 ID_ORG, bool LoadSGTINSBefore, int &Cnt, int &CntTotal, int &CntErr, TMyWait *WF)
{
    Q_UNUSED(LoadSGTINSBefore);
    JobSpec job;
    job.Name = QStringLiteral("MDLPOutcome701OutAuto");
    job.Busy = QStringLiteral("Процедура автогенерации ответов (701) на запросы обратного акцепта (416) в данный момент уже выполняется");
    job.Out = true;
    job.Is701 = true;
    // Unlike the 416 and 431 jobs this one wants marks whose io_status is already 1, and it
    // filters by the storage's parent organisation alone.
    job.Conditions = QStringLiteral(" and (m.sgtin is not null or m.boxnumber is not null) and m.sent_type = 1 and m.io_status = 1")
                     + kPlacesDiffer + drugGoods() + orgFilter(ID_ORG, true);
    job.DoneTypes = {QStringLiteral("701")};
    job.Progress = progress(QStringLiteral("Подтверждения обратных акцептов: "), QStringLiteral(" из "), QStringLiteral(", ошибок:"));
    job.Send = [](qint64 doc, TMyWait *w) { MDLPOutcome701Out(doc, true, false, false, true, false, 0, w); };
    runJob(job, Cnt, CntTotal, CntErr, WF);
}

void MDLPOutcome701InAuto(qint64 ID_ORG, int &Cnt, int &CntTotal, int &CntErr, TMyWait *WF)
{
    JobSpec job;
    job.Name = QStringLiteral("MDLPOutcome701InAuto");
    job.Busy = QStringLiteral("Процедура автогенерации ответов на запросы прямого акцепта (701-415) в данный момент уже выполняется");
    job.Is701 = true;
    // The counterparty must have automatic answering switched on; a missing counterparty or a null
    // flag fails the test, so its documents are not confirmed here.
    job.Conditions = kOneCode + QStringLiteral(" and a1.mdlp_auto_answer_to_415 = 1 and m.sent_type = 0 and m.io_status = 1"
                                               " and m.id_parent is null")
                     + kPlacesDiffer + drugGoods() + orgFilter(ID_ORG, true);
    job.DoneTypes = {QStringLiteral("701")};
    job.Progress = progress(QStringLiteral("Подтверждения прямых акцептов: "), QStringLiteral(" из "), QStringLiteral(", ошибок:"));
    job.Send = [](qint64 doc, TMyWait *w) { MDLPOutcome701In(doc, true, false, true, true, 0, w); };
    runJob(job, Cnt, CntTotal, CntErr, WF);
}

void MDLPOutcome702Auto(qint64 ID_ORG, DateTime LAST_DT, int &Cnt, int &CntTotal, int &CntErr, TMyWait *WF)
{
    Cnt = CntTotal = CntErr = 0;
    JobSpec job;
    job.Name = QStringLiteral("MDLPOutcome702Auto");
    job.Progress = progress(QStringLiteral("Запросы акцептом типа \"Уведомление о приемке\" (702): "), QStringLiteral(" из "),
                            QStringLiteral(", ошибок:"));
    // LAST_DT is handed on so the sender gets the same cut-off as the query below. The 3 is the
    // receive type, and the 0 after it leaves the operation time to the routine.
    job.Send = [LAST_DT](qint64 doc, TMyWait *w) { MDLPOutcome702(doc, true, false, false, true, true, LAST_DT, 3, 0, w); };
    TMDLPRunLock lock(job.Name, [] {
        throw EMDLP(QStringLiteral("Процедура автогенерации запросов по схеме (702) в данный момент уже выполняется (MDLPOutcome702auto)"));
    });
    TLogFile log(job.Name, false, kJobLogSize);
    // A subquery for one column of a mark's newest history row, with %1 as the column name. Newest
    // here means the highest row ID, whereas runJob orders by document time first.
    const QString newest = QStringLiteral("(select first 1 io.%1 from in_invoices_marks_io io where io.id_in_invoices_marks = m.id order by io.id desc)");
    // The place, code length and history rules that runJob applies in memory are part of the SQL
    // here, so only document IDs come back. A mark qualifies when its newest history row is a 416,
    // which makes this job the follow-up to the 416 one.
    QString sql = QStringLiteral("select distinct t.id_in_invoices as id_doc, n.id_storage, a2.id_parent_org") + candidateFrom(false)
                  + QStringLiteral(" and t.id_goods in (select g.id from goods g where g.isnarcotic = 0 and g.isprecursor = 0)") + kOneCode
                  + QStringLiteral(" and ((m.sgtin is not null and char_length(m.sgtin)=27) or (m.sgtin is null and char_length(m.boxnumber)=18))")
                  + kPlacesDiffer
                  + QStringLiteral(" and (m.sent_type = 1 or m.sent_type is null) and c.ismarking = 1"
                                   " and (m.io_status <= 2 or m.io_status is null) and a2.mdlp_storage_id is not null"
                                   " and (dr.invoice_type is null or dr.invoice_type not in (1, 2)) and m.id_parent is null and ")
                  + newest.arg(QStringLiteral("doc_type")) + QStringLiteral(" = '416'") + drugGoods() + orgFilter(ID_ORG, false);
    fb::VarArr params;
    // With a cut-off, the 416 row must be dated before it, and so must the mark's status time if
    // there is one. A 416 row without a date does not pass, because null < LAST_DT is not true.
    if (LAST_DT != 0) {
        sql += QStringLiteral(" and ") + newest.arg(QStringLiteral("document_dt"))
               + QStringLiteral(" < :LAST_DT and (m.io_status_dt < :LAST_DT or m.io_status_dt is null)");
        // One value for each of the two places where :LAST_DT stands in the text; adding another
        // use means adding another value.
        params = {Variant::fromDateTime(LAST_DT), Variant::fromDateTime(LAST_DT)};
    }
    try {
        std::set<qint64> docs;
        fb::RunOnDatabase(MDLPCallingThreadDatabase(), false, [&](fb::Transaction *tr) {
            for (const Variant &v : fb::QueryValuesRows(tr, sql + QStringLiteral(" order by 1"), params))
                docs.insert(v.toInt64());
        });
        sendDocuments(job, docs, log, Cnt, CntTotal, CntErr, WF);
    } catch (...) {
        // Catches everything, aborts included, just to record the counts, then passes the same
        // exception on.
        finalLine(log, Cnt, CntTotal, CntErr);
        throw;
    }
    finalLine(log, Cnt, CntTotal, CntErr);
}

void MDLPOutcomeDocs()
{
    TMyWait wait(QStringLiteral("Идет отправка документов в МДЛП"), nullptr, nullptr, true);
    TLogFile log(QStringLiteral("CheckOutcomeDocs"), false, kJobLogSize);
    struct Step
    {
        // OfAll affects only the wording of the alert, and an empty LogHead gives the general
        // heading in the log.
        QString Title, Alert, LogHead;
        bool OfAll;
        std::function<void(int &, int &, int &, TMyWait *)> Run;
    };
    const bool in431 = DM()->Ini()->MDLP431DefaultIn();
    // The steps run in this order. The zero organisation ID in each call means no organisation
    // filter.
    const std::vector<Step> steps = {
        {QStringLiteral("Запросы обратным акцептом"), QStringLiteral("Отправка обратных акцептов завершена"), QString(), false,
         [](int &c, int &t, int &e, TMyWait *w) { MDLPOutcome416Auto(0, c, t, e, w); }},
        {QStringLiteral("Внутренние перемещения"), QStringLiteral("Отправка внутренних перемещений завершена"), QString(), true,
         [in431](int &c, int &t, int &e, TMyWait *w) { MDLPOutcome431Auto(0, c, t, e, in431, w); }},
        {QStringLiteral("Подтверждения обратных акцептов"), QStringLiteral("Отправка подтверждений обратных акцептов завершена"),
         QStringLiteral("Подтверждения обратных акцептов: документов: "), true,
         [](int &c, int &t, int &e, TMyWait *w) { MDLPOutcome701OutAuto(0, false, c, t, e, w); }},
        {QStringLiteral("Подтверждения прямых акцептов"), QStringLiteral("Отправка подтверждений прямых акцептов завершена"),
         QStringLiteral("Подтверждения прямых акцептов: документов: "), true,
         [](int &c, int &t, int &e, TMyWait *w) { MDLPOutcome701InAuto(0, c, t, e, w); }},
    };
    for (const Step &step : steps) {
        log.AddStr(step.Title);
        wait.SetAdvancedText(step.Title);
        // Fresh for each step, so a job that fails early reports zeros and not its predecessor's
        // counts.
        int Cnt = 0, CntTotal = 0, CntErr = 0;
        try {
            step.Run(Cnt, CntTotal, CntErr, &wait);
            // A job stopped from the window returns normally, so this check turns the stop into
            // EAbort and gets it reported below.
            wait.CheckStopAbort();
        } catch (EAbort &) {
            CreateHintW(QStringLiteral("Операция остановлена пользователем"));
            log.AddStr(QStringLiteral("Операция остановлена пользователем"));
        } catch (ELockParam &e) {
            // Shown as a warning, where other exceptions appear as errors; the special types must
            // be caught before the general one.
            CreateHintW(e.message());
            log.AddStr(e.message());
        } catch (Exception &e) {
            CreateHintE(e.message());
            log.AddStr(e.message());
        }
        const QString counts = QString::number(Cnt) + (step.OfAll ? QStringLiteral(" из всего: ") : QStringLiteral(" из "))
                               + QString::number(CntTotal) + QStringLiteral(", ошибок: ") + QString::number(CntErr);
        CreateHintI(step.Alert + QLatin1Char('\r') + QStringLiteral("Документов: ") + counts);
        log.AddStr((step.LogHead.isEmpty() ? QStringLiteral("Документов: ") : step.LogHead) + QString::number(Cnt) + QStringLiteral(" из ")
                   + QString::number(CntTotal) + QStringLiteral(", ошибок: ") + QString::number(CntErr));
        // Stands outside the try block so that a stop leaves the function, after the counts of the
        // interrupted step have been shown and logged.
        wait.CheckStopAbort();
    }
}
