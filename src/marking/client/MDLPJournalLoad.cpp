/*
 * Reads the journals of incoming and outgoing documents from the MDLP service page by page and
 * stores their entries in the database. An incremental load lists the entries down to the last
 * known document, saves that list backwards in grouped transactions that also move a
 * per-organisation counter, and then fetches again the stored documents that are unfinished. A
 * full check instead walks whole journals, taking one page per organisation in turn. A Journal
 * value carries the differences between the directions, so both share the same loops. Loads and
 * checks of one direction hold the same named lock, and user commands wrap them in a wait window
 * and a closing alert.
 */
#include "MDLPJournalLoad.h"

#include "DM.h"
#include "NamedLocks.h"
#include "MarkService.h"
#include "DocNumbering.h"
#include "DateTime.h"
#include "FbOneCall.h"
#include "Formatting.h"
#include "HttpRequest.h"
#include "MoneyText.h"
#include "LockParamError.h"
#include "MDLPJournals.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "MemDataSet.h"
#include "TickStamp.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QJsonObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
// The size is both sent in the request and compared with the length of the answer: a page shorter
// than this is taken as the last one, so both uses must keep the same number.
constexpr int kPage = 100;
// With <SF> replaced by 200 the body reads {"filter":{},"start_from":200,"count":100}, which asks
// for the third page.
const QString kBodyTemplate = QStringLiteral("{\"filter\":{},\"start_from\":<SF>,\"count\":") + QString::number(kPage)
                              + QLatin1Char('}');
// Spliced as text after "not in" in the SQL of unfinished, so it has to stay a complete bracketed
// list of quoted literals.
const QString kFinal = QStringLiteral("('PROCESSED_DOCUMENT','FAILED_RESULT_READY','FAILED')");
// New documents are committed in groups: at most this many, or this many milliseconds of work.
constexpr int kGroupDocs = 100;
// The time is looked at only after a document is saved, so one slow document can carry a group
// past this limit.
constexpr qint64 kGroupMs = 2000;

// One journal as the loaders see it.
struct Journal
{
    // Out selects the table, the save and fetch functions and the extra status field. Kind is
    // consulted only when Out is true; an income journal just carries a filler value.
    bool Out;
    TOutDocType Kind;
    // Both outgoing kinds use the same Lock, so a load of one kind also excludes a load of the
    // other. Throttle goes with every page request, and Prefix opens the error messages.
    QString Lock, Path, Throttle, Prefix;

    static Journal Income()
    {
        return {false, odtAllExceptCash, QStringLiteral("LoadIncomeJournal"), QStringLiteral("documents/income"),
                QStringLiteral("INCOMEDOCS"), QStringLiteral("Ошибка в MDLPLoadIncomeJournal: ")};
    }
    static Journal Outcome(TOutDocType kind)
    {
        return {true, kind, QStringLiteral("LoadOutcomeJournal"), QStringLiteral("documents/outcome"),
                QStringLiteral("OUTCOMEDOCS"), QStringLiteral("Ошибка в MDLPLoadOutcomeJournal: ")};
    }
    // Name of the db_generators row that holds the last inserted document. Organisation 7 gives
    // MDLP_LAST_INCOME_DOC_7 for income, while an outgoing name also ends in the number of Kind.
    // The two outgoing streams therefore advance separately, and renumbering TOutDocType would
    // detach the stored counters.
    QString Counter(qint64 org) const
    {
        return Out ? QStringLiteral("MDLP_LAST_OUTCOME_DOC_") + QString::number(org) + QLatin1Char('_')
                         + QString::number(int(Kind))
                   : QStringLiteral("MDLP_LAST_INCOME_DOC_") + QString::number(org);
    }
    // Whether an outgoing entry belongs to the stream.
    bool InStream(const QString &docType) const
    {
        if (!Out)
            return true;
        // The same two types are written out in the SQL of unfinished; the lists must change
        // together, or the load and its top-up would split the streams differently.
        const bool cash = docType == QLatin1String("10511") || docType == QLatin1String("10531");
        return Kind == odtCash ? cash : !cash;
    }
    // Saves one entry outside any GroupSave, which is how the full check works; the incremental
    // load goes through GroupSave instead.
    TDOCSAVEREC Save(const TDOCREC &r, bool force, TMyWait *wait, qint64 org) const
    {
        return Out ? SaveOutcomeDocRec(r, force, wait, org) : SaveIncomeDocRec(r, force, wait, org);
    }
    // Asks for a single document by its id, for the top-up, where no journal entry is at hand.
    TDOCSAVEREC Fetch(const QString &id, TMyWait *wait, qint64 org) const
    {
        return Out ? MDLPGetOutcomeDocRec(id, false, wait, org) : MDLPGetIncomeDocRec(id, false, wait, org);
    }
};

// Takes the named lock for the scope (raising ELockParam when it is held elsewhere) and
// releases it, without deleting the row, however the scope is left.
class RunLock
{
public:
    explicit RunLock(const QString &name) : FName(name)
    {
        // Throwing from the constructor means the destructor does not run, so a refused run cannot
        // release the lock that another run holds.
        if (!DM()->Locks().LockParam(name))
            throw ELockParam(QStringLiteral("Операция уже проводится"));
    }
    ~RunLock() { DM()->Locks().UnLockparam(FName, false); }
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

private:
    QString FName;
};

// Re-raises every error but the stop with the journal's prefix. The run's requests to the
// service keep their connections for the next.
template <typename F>
void withPrefix(const QString &prefix, F &&work)
{
    // Declared outside the try block so that it outlives the whole of work, with all of its page
    // and document requests.
    THttpConnections connections;
    try {
        work();
    } catch (EAbort &) {
        throw;
    } catch (Exception &e) {
        // The message is changed in the caught object and a bare throw passes on that same object,
        // so its type survives and runCommand can still tell the kinds of error apart.
        e.setMessage(prefix + e.message());
        throw;
    }
}

std::vector<qint64> organisations(qint64 IDOrg)
{
    // Zero stands for all the main organisations; any other value is used as it is, without
    // checking it against that list.
    if (IDOrg != 0)
        return {IDOrg};
    return DM()->Marks().MDLPGetMainOrgs();
}

void setText(TMyWait *wait, const QString &text)
{
    if (wait)
        wait->SetText(text);
}
void pollStop(TMyWait *wait)
{
    if (wait)
        wait->CheckStopAbort();
}
// Elapsed time since a GetTickCount64 value, with one decimal: 2300 ms becomes 2.3 seconds.
QString seconds(qint64 sinceTicks) { return FormatFloat(QStringLiteral(",0.0"), double(GetTickCount64() - sinceTicks) / 1000.0); }
void endProgress(TMyWait *wait)
{
    if (!wait)
        return;
    wait->SetProgressBarPos(0);
    wait->HideProgress();
}

// One page of a journal from start; Total gets the answer's "total".
QJsonArray requestPage(const Journal &j, int start, TMyWait *wait, qint64 org, int &total, QString &answer)
{
    QString body = kBodyTemplate;
    body.replace(QLatin1String("<SF>"), QString::number(start));
    // The raw answer goes back to the caller along with the parsed entries, because pageEntry
    // quotes it in its error messages.
    answer.clear();
    MDLPQueryString(QStringLiteral("POST"), j.Path, body, answer, false, false, 0, wait, j.Throttle, QStringList(), org);
    return MDLPJournalPage(answer, total, false);
}

// Entry i of a page as a record; errors name the entry.
TDOCREC pageEntry(const QJsonArray &docs, int i, const QString &answer)
{
    if (!docs[i].isObject())
        MDLPJournalElementError(docs, i, answer, false);
    // A parsing error keeps its type but gains the zero-based index of the entry and the full
    // answer, so the failing element can be found from the message alone.
    try {
        return ParseDocRec(docs[i].toObject());
    } catch (Exception &e) {
        e.setMessage(QStringLiteral("Неожиданный тип элемента ") + QString::number(i) + QStringLiteral(" в массиве \"entries\": ")
                     + e.message() + kCRLF + answer);
        throw;
    }
}

// The load's working list.
void defineList(MemDataSet &list, bool out)
{
    // A journal field passes through three places: its column here, appendEntry and listEntry. One
    // left out of any of them is lost between reading the page and saving the document.
    auto &defs = list.GetFieldDefs();
    defs.Clear();
    defs.Add(QStringLiteral("idprimary"), ftAutoInc, 0, false);
    defs.Add(QStringLiteral("id_orgs"), ftLargeint, 0, false);
    for (const char *name : {"request_id", "document_id", "date", "processed_date", "sender", "sender_sys_id", "receiver",
                             "receiver_sys_id"})
        defs.Add(QLatin1String(name), ftString, 50, false);
    defs.Add(QStringLiteral("doc_type"), ftString, 10, false);
    defs.Add(QStringLiteral("doc_status"), ftString, 50, false);
    // This column exists only for outgoing journals, so appendEntry and listEntry must test Out
    // before they touch it.
    if (out)
        defs.Add(QStringLiteral("processing_doc_status"), ftString, 50, false);
    defs.Add(QStringLiteral("file_uploadtype"), ftString, 100, false);
    defs.Add(QStringLiteral("doc_version"), ftString, 10, false);
    // Rows are only appended and read back, so a log of changes would serve nothing.
    list.SetLogChanges(false);
    list.CreateDataSet();
}

void putText(MemDataSet &list, const char *name, const QString &value)
{
    // An empty text leaves the field as Append created it instead of storing an empty string.
    if (!value.isEmpty())
        list.FieldByName(QLatin1String(name))->SetValue(Variant(value));
}
QString getText(MemDataSet &list, const char *name) { return list.FieldByName(QLatin1String(name))->AsString(); }

void appendEntry(MemDataSet &list, const Journal &j, const TDOCREC &r, qint64 org)
{
    list.Append();
    list.FieldByName(QStringLiteral("id_orgs"))->SetValue(Variant(org));
    putText(list, "request_id", r.Request_ID);
    putText(list, "document_id", r.Document_ID);
    putText(list, "date", r.Date);
    putText(list, "processed_date", r.Processed_Date);
    putText(list, "sender", r.Sender);
    // The owner of an outgoing entry is its sender, so Sys_id fills in for a missing sender id;
    // for an incoming entry the same is done with the receiver below. An outgoing entry with
    // Sys_id "A" and no sender id is listed with sender "A", while an incoming one keeps its
    // sender id empty.
    putText(list, "sender_sys_id", j.Out && r.Sender_sys_id.isEmpty() ? r.Sys_id : r.Sender_sys_id);
    putText(list, "receiver", r.Receiver);
    putText(list, "receiver_sys_id", !j.Out && r.Receiver_sys_id.isEmpty() ? r.Sys_id : r.Receiver_sys_id);
    putText(list, "doc_type", r.Doc_type);
    putText(list, "doc_status", r.Doc_status);
    if (j.Out)
        putText(list, "processing_doc_status", r.Processing_doc_status);
    putText(list, "file_uploadtype", r.File_uploadtype);
    putText(list, "doc_version", r.Doc_version);
    list.Post();
}

// Rebuilds the record from the list's current row, so the caller has to position the list first.
TDOCREC listEntry(MemDataSet &list, const Journal &j)
{
    TDOCREC r;
    r.Request_ID = getText(list, "request_id");
    r.Document_ID = getText(list, "document_id");
    r.Date = getText(list, "date");
    r.Processed_Date = getText(list, "processed_date");
    r.Sender = getText(list, "sender");
    r.Sender_sys_id = getText(list, "sender_sys_id");
    r.Receiver = getText(list, "receiver");
    r.Receiver_sys_id = getText(list, "receiver_sys_id");
    // The owner's id was folded into the party's id when the entry was listed.
    r.Sys_id = j.Out ? r.Sender_sys_id : r.Receiver_sys_id;
    r.Doc_type = getText(list, "doc_type");
    r.Doc_status = getText(list, "doc_status");
    if (j.Out)
        r.Processing_doc_status = getText(list, "processing_doc_status");
    r.File_uploadtype = getText(list, "file_uploadtype");
    r.Doc_version = getText(list, "doc_version");
    return r;
}

// The wait texts of a load.
struct LoadTexts
{
    QString Start, Org, Save, SaveRow, TopUp, TopUpRows, TopUpRow;
};
// Position counts from 1 and is shown only when there are several organisations: position 2 of 3
// adds "орг.(2:3)". Callers pass 0 for a position or row count when they use only texts that do
// not contain it.
LoadTexts loadTexts(const Journal &j, int position, int count, int rows)
{
    LoadTexts t;
    const QString n = QString::number(rows);
    if (!j.Out) {
        const QString orgPart = count > 1 ? QStringLiteral(", орг.(") + QString::number(position) + QLatin1Char(':')
                                                + QString::number(count) + QLatin1Char(')')
                                          : QString();
        t.Start = QStringLiteral("Чтение реестра вход.документов");
        t.Org = t.Start + orgPart;
        t.Save = QStringLiteral("Чтение составов вход.документов (") + n + QLatin1Char(')');
        // The row texts end in an open bracket on purpose: the caller appends the seconds and the
        // closing " c/1)".
        t.SaveRow = t.Save + QStringLiteral(": (");
        t.TopUp = QStringLiteral("Добор входящих документов");
        t.TopUpRows = t.TopUp + QStringLiteral(" (") + n + QLatin1Char(')');
        t.TopUpRow = t.TopUpRows + QStringLiteral(": (");
        return t;
    }
    const bool cash = j.Kind == odtCash;
    const QString first = cash ? QStringLiteral("чеки ТЗ") : QStringLiteral("кроме ТЗ");
    const QString k = cash ? QStringLiteral("чеки тз") : QStringLiteral("кроме ТЗ");
    const QString orgPart = count > 1 ? QStringLiteral(" орг.(") + QString::number(position) + QLatin1Char(':')
                                            + QString::number(count) + QLatin1Char(')')
                                      : QString();
    t.Start = QStringLiteral("Чтение реестра исходящих док. (") + first + QLatin1Char(')');
    t.Org = QStringLiteral("Чтение реестра исход.документов (") + k + QLatin1Char(')') + orgPart;
    t.Save = QStringLiteral("Чтение составов исход.документов (") + k + QStringLiteral(") (") + n + QLatin1Char(')');
    t.SaveRow = t.Save + QStringLiteral(" (");
    t.TopUp = QStringLiteral("Добор исходящих документов (") + k + QLatin1Char(')');
    t.TopUpRows = t.TopUp + QStringLiteral(" (") + n + QLatin1Char(')');
    t.TopUpRow = t.TopUpRows + QStringLiteral(" (");
    return t;
}

// The new documents of a load, saved oldest first and committed in groups. A group's
// transaction also moves each organisation's counter to the last document the group inserted,
// so the counter never passes a document that is not stored. Finish commits the open group;
// after a failure or a stop, Keep commits the documents saved before it.
class GroupSave
{
public:
    // Only a reference to the journal is kept, so the journal must outlive this object.
    explicit GroupSave(const Journal &j) : FJournal(j), FWriter(j.Out) {}

    TDOCSAVEREC Save(const TDOCREC &r, TMyWait *wait, qint64 org)
    {
        // The transaction opens with the first document of a group, not earlier, so a load with
        // nothing new opens none and the group's clock does not include time spent reading pages.
        if (!FWork) {
            FWork.emplace(MDLPCallingThreadDatabase(), true);
            FStarted = GetTickCount64();
        }
        const TDOCSAVEREC saved = FWriter.Save(FWork->transaction(), r, false, wait, org);
        // Only an inserted document moves the counter; an updated one was stored already.
        // Documents arrive oldest first, so after inserting A, B and C the entry for the
        // organisation holds C, the newest.
        if (saved.Action == 1)
            FCounters[org] = r.Document_ID;
        // Either limit closes the group: the hundredth document, or an earlier one whose save ends
        // 2000 ms or more after the group began. The next Save then opens a new transaction.
        if (++FDocs >= kGroupDocs || GetTickCount64() - FStarted >= kGroupMs)
            Finish();
        return saved;
    }
    void Finish()
    {
        if (!FWork)
            return;
        // The counters are written in the same transaction as the documents, just before the
        // commit, so both are stored or neither is. The statement creates the row on an
        // organisation's first load and overwrites it later.
        for (const auto &[org, doc] : FCounters)
            FSet.Value(FWork->transaction(),
                       QStringLiteral("update or insert into db_generators(name,fvalue) values(:name,:fvalue) matching(name)"),
                       {Variant(FJournal.Counter(org)), Variant(doc)});
        // The group's state is cleared only after the commit succeeds; if it throws, the scope is
        // still open and Keep can deal with it.
        FWork->Commit();
        FWork.reset();
        FCounters.clear();
        FDocs = 0;
    }
    // Keeps what was saved before a failure, which is raised by the caller; a failing commit
    // leaves the group rolled back, counters included.
    void Keep() noexcept
    {
        try {
            Finish();
        } catch (...) {
            FWork.reset();
        }
    }

private:
    const Journal &FJournal;
    TDocRecWriter FWriter;
    fb::StatementSet FSet;
    // Empty while no group is open, which is what Save and Finish test.
    std::optional<fb::WorkScope> FWork;
    // Last document inserted in the open group, by organisation; one group can span several
    // organisations.
    std::map<qint64, QString> FCounters;
    int FDocs = 0;
    qint64 FStarted = 0;
};

// The stored documents that are not final yet (of every organisation).
std::vector<std::pair<qint64, std::pair<qint64, QString>>> unfinished(const Journal &j)
{
    // Two cases are selected: a status outside the final list, at any age, or a final status with
    // content still absent on a row created within the last six months. On 15 August the bound is
    // 15 February, so older final rows without content are no longer asked for. AND binds tighter
    // than OR, so the date limits only the second case; the outgoing query needs its outer
    // brackets to keep the type filter on both.
    QString sql;
    if (!j.Out)
        sql = QStringLiteral("select id,id_orgs,document_id from mdlp_income_docs where doc_status not in ") + kFinal
              + QStringLiteral(" or document_data is null and regdt_created>:dt");
    else
        sql = QStringLiteral("select id,id_orgs,document_id from mdlp_outcome_docs where doc_type ")
              + (j.Kind == odtAllExceptCash ? QStringLiteral(" not ") : QString()) + QStringLiteral(" in ('10511','10531')")
              + QStringLiteral(" and (doc_status not in ") + kFinal
              + QStringLiteral(" or (document_data is null or ticket_data is null) and regdt_created>:dt)");
    // Each item is the row id, then the organisation and the document id. Everything is read into
    // memory first, so the read transaction is over before the slow requests of the top-up begin.
    std::vector<std::pair<qint64, std::pair<qint64, QString>>> out;
    fb::WorkScope read(MDLPCallingThreadDatabase(), false);
    fb::Statement q(nullptr, read.transaction());
    q.SetSQL(sql);
    q.SetParam(QStringLiteral("dt"), Variant::fromDateTime(dt::IncMonth(dt::Date(), -6)));
    q.Execute();
    while (!q.Eof() && q.HasRow()) {
        out.push_back({q.Value(0).toInt64(), {q.Value(1).toInt64(), q.Value(2).toString()}});
        if (!q.Next())
            break;
    }
    q.closeCursor();
    return out;
}

// Three phases: list the new entries, save them, top up the unfinished ones. Total counts the work
// of both the second and the third phase, so a document saved now and still unfinished is counted
// twice.
void incrementalLoad(const Journal &j, int &Total, int &Added, int &Updated, qint64 IDOrg, TMyWait *Wait)
{
    Total = Added = Updated = 0;
    const std::vector<qint64> orgs = organisations(IDOrg);
    const int count = int(orgs.size());
    // Holds the new entries of all the organisations. Nothing is saved until every journal has
    // been read, so a stop or error while reading leaves the documents and counters as they were.
    MemDataSet list;
    defineList(list, j.Out);
    setText(Wait, loadTexts(j, 0, count, 0).Start);
    for (int p = 0; p < count; ++p) {
        const qint64 org = orgs[size_t(p)];
        // While this is empty there is no known document to stop at, and the journal is read to
        // its end.
        const QString lastDoc = DM()->Numbering().GetDBGenerator(j.Counter(org), false);
        const QString orgText = loadTexts(j, p + 1, count, 0).Org;
        setText(Wait, orgText);
        int read = 0, total = 0;
        bool stop = false;
        // A journal of 250 entries is read from 0, 100 and 200; the third page has 50 entries and
        // ends the loop. Meeting the last known document, an empty page or reaching total ends it
        // too.
        do {
            QString answer;
            const QJsonArray docs = requestPage(j, read, Wait, org, total, answer);
            if (docs.isEmpty())
                stop = true;
            for (int i = 0; i < docs.size(); ++i) {
                const TDOCREC r = pageEntry(docs, i, answer);
                // Entries of the other stream are skipped, not treated as an end, since both
                // outgoing streams share one journal.
                if (!j.InStream(r.Doc_type))
                    continue;
                if (!lastDoc.isEmpty() && r.Document_ID == lastDoc) {
                    stop = true;
                    break;
                }
                appendEntry(list, j, r, org);
            }
            // The whole page is counted, skipped entries included, because start_from is an offset
            // in the unfiltered journal.
            read += int(docs.size());
            if (docs.size() < kPage)
                stop = true;
            pollStop(Wait);
            setText(Wait, orgText + QStringLiteral(", считано: ") + QString::number(read));
        } while (!stop && read < total);
        pollStop(Wait);
    }

    // Oldest new document first, so the counter never passes a document that was not saved.
    const int rows = list.RecordCount();
    const LoadTexts texts = loadTexts(j, 0, count, rows);
    setText(Wait, texts.Save);
    if (Wait && rows > 0)
        Wait->ShowProgress();
    // The walk runs from the last row to the first. Rows of the organisations lie one after
    // another, so the last organisation is saved first, each from its oldest new entry on.
    list.Last();
    GroupSave group(j);
    try {
        while (rows > 0 && !list.Bof()) {
            const qint64 started = GetTickCount64();
            const qint64 org = list.FieldByName(QStringLiteral("id_orgs"))->AsLargeInt();
            const TDOCSAVEREC saved = group.Save(listEntry(list, j), Wait, org);
            if (saved.Action == 1)
                ++Added;
            else if (saved.Action == 2)
                ++Updated;
            ++Total;
            if (Wait) {
                // The record number falls as the work advances, so the share done is taken from
                // the difference: at record 50 of 200 it is 150/200, three quarters. The 64-bit
                // product avoids overflow before the division.
                Wait->SetProgressBarPos(int(qint64(rows - list.RecNo()) * Wait->ProgressBarMax() / rows));
                Wait->SetText(texts.SaveRow + seconds(started) + QStringLiteral(" c/1)"));
            }
            pollStop(Wait);
            list.Prior();
        }
        group.Finish();
    } catch (...) {
        // A stop by the user comes this way too. Committing the open group keeps its counters in
        // step with its documents, so the next load resumes after the last one inserted.
        group.Keep();
        throw;
    }
    endProgress(Wait);

    // The top-up of documents that were not final when stored.
    setText(Wait, texts.TopUp);
    // This must follow group.Finish: the query runs in its own transaction and has to see the
    // documents just committed, as some of them may already need the top-up.
    const auto pending = unfinished(j);
    const int n = int(pending.size());
    const LoadTexts topUp = loadTexts(j, 0, count, n);
    setText(Wait, topUp.TopUpRows);
    if (Wait && n > 0)
        Wait->ShowProgress();
    for (int i = 0; i < n; ++i) {
        const qint64 started = GetTickCount64();
        const TDOCSAVEREC saved = j.Fetch(pending[size_t(i)].second.second, Wait, pending[size_t(i)].second.first);
        if (saved.Action == 1)
            ++Added;
        else if (saved.Action == 2)
            ++Updated;
        ++Total;
        if (Wait) {
            Wait->SetProgressBarPos(int(qint64(i + 1) * Wait->ProgressBarMax() / n));
            Wait->SetText(topUp.TopUpRow + seconds(started) + QStringLiteral(" c/1)"));
        }
        pollStop(Wait);
    }
    endProgress(Wait);
}

// Ignores the counters and the stream filter: every entry of every page goes to Save. ReloadDocs
// is handed on as its force argument.
void fullCheck(const Journal &j, int &Total, int &Added, int &Updated, bool ReloadDocs, qint64 IDOrg, TMyWait *Wait)
{
    Total = Added = Updated = 0;
    const std::vector<qint64> orgs = organisations(IDOrg);
    // Offset of the next entry to read, by organisation. It advances after each save and serves
    // directly as the start of the next page; the sum of all of them is the progress shown.
    std::vector<int> position(orgs.size(), 0);
    std::vector<bool> done(orgs.size(), false);
    // Starts at today and only moves back, showing the user how far into the past the check has
    // come.
    DateTime oldest = dt::Date();
    auto passed = [&] {
        int sum = 0;
        for (int p : position)
            sum += p;
        return sum;
    };
    auto progress = [&](const QString &tail) {
        setText(Wait, FormatDateTime(QStringLiteral("dd/mm/yy"), oldest) + QStringLiteral(", пройдено: ")
                          + QString::number(passed()) + QStringLiteral(", новых: ") + QString::number(Added)
                          + QStringLiteral(", исправлено: ") + QString::number(Updated) + tail);
    };
    bool all = orgs.empty();
    while (!all) {
        for (size_t p = 0; p < orgs.size(); ++p) {
            if (done[p])
                continue;
            int total = 0;
            QString answer;
            const QJsonArray docs = requestPage(j, position[p], Wait, orgs[p], total, answer);
            for (int i = 0; i < docs.size(); ++i) {
                const qint64 started = GetTickCount64();
                const TDOCREC r = pageEntry(docs, i, answer);
                const DateTime d = StrToDateTimeProtected(r.Date);
                // A zero date is passed over; otherwise it would become the oldest and stay on
                // display for the rest of the run.
                if (d != 0 && d < oldest)
                    oldest = d;
                const TDOCSAVEREC saved = j.Save(r, ReloadDocs, Wait, orgs[p]);
                if (saved.Action == 1)
                    ++Added;
                else if (saved.Action == 2)
                    ++Updated;
                ++Total;
                ++position[p];
                // Unchanged entries do not refresh the text one by one; the call after the page
                // brings the numbers up to date.
                if (ReloadDocs || saved.Action != 0)
                    progress(ReloadDocs ? QStringLiteral(" (") + seconds(started) + QStringLiteral(" c/1)") : QString());
            }
            progress(QString());
            // Only a short page ends an organisation, as total is not consulted. A journal of
            // exactly 200 entries thus costs a third request, whose empty page marks it done.
            if (docs.size() < kPage)
                done[p] = true;
            pollStop(Wait);
        }
        all = true;
        for (bool d : done)
            all = all && d;
    }
    endProgress(Wait);
}

// Stored request ids of one journal against the server's, an alert with the count.
void checkRequestIDs(const Journal &j, const std::vector<qint64> &orgs, TMyWait &wait)
{
    const QString table = j.Out ? QStringLiteral("mdlp_outcome_docs") : QStringLiteral("mdlp_income_docs");
    const QString title = j.Out ? QStringLiteral("Журнал исходящих документов: реестр:")
                                : QStringLiteral("Журнал входящих документов: реестр:");
    const int count = int(orgs.size());
    for (int p = 0; p < count; ++p) {
        int changed = 0, read = 0, total = 0;
        const QString orgPart = count > 1 ? QStringLiteral(" (") + QString::number(p + 1) + QLatin1Char(':')
                                                + QString::number(count) + QLatin1Char(')')
                                          : QString();
        wait.SetText(title + orgPart);
        for (;;) {
            QString answer;
            const QJsonArray docs = requestPage(j, read, &wait, orgs[size_t(p)], total, answer);
            {
                // One transaction per page, committed before the stop is polled, so stopping keeps
                // the pages already handled.
                fb::WorkScope work(MDLPCallingThreadDatabase(), true);
                for (int i = 0; i < docs.size(); ++i) {
                    const TDOCREC r = pageEntry(docs, i, answer);
                    const Variant same = fb::QueryValue(work.transaction(),
                                                        QStringLiteral("select id from ") + table
                                                            + QStringLiteral(" where document_id=:document_id and request_id = :request_id"),
                                                        {Variant(r.Document_ID), Variant(r.Request_ID)});
                    // A row that already has both ids needs no write; otherwise the server's
                    // request id replaces the stored one, with the document id as the key.
                    if (!same.isNull())
                        continue;
                    fb::QueryValue(work.transaction(),
                                   QStringLiteral("update ") + table
                                       + QStringLiteral(" set request_id = :request_id where document_id = :document_id"),
                                   {Variant(r.Request_ID), Variant(r.Document_ID)});
                    ++changed;
                }
                work.Commit();
            }
            read += int(docs.size());
            wait.CheckStopAbort();
            wait.SetText(title + orgPart + QStringLiteral(", считано: ") + QString::number(read) + QStringLiteral(", изменено:")
                         + QString::number(changed));
            // Unlike the full check this also uses total, so 200 entries end after the second page
            // without an empty third request.
            if (docs.isEmpty() || docs.size() < kPage || read >= total)
                break;
        }
        wait.CheckStopAbort();
        CreateHint(QStringLiteral("Исправлено: ") + QString::number(changed),
                   j.Out ? QStringLiteral("Исходящие") : QStringLiteral("Входящие"), 0, mtCustom);
    }
}

// A user command: the run under a stoppable wait window and its counts in an alert.
struct CommandTexts
{
    QString Wait, Header, SuccessHeader;
    int SuccessSec;
};
// The counts live outside the try block and run fills them by reference, so the alert after a stop
// or an error still tells how far the work got.
void runCommand(const CommandTexts &t, const std::function<void(int &, int &, int &, TMyWait *)> &run)
{
    int total = 0, added = 0, updated = 0;
    auto summary = [&] {
        return QStringLiteral("Прочитано: ") + QString::number(total) + QStringLiteral(", Добавлено: ") + QString::number(added)
               + QStringLiteral(", Исправлено: ") + QString::number(updated);
    };
    try {
        // The window belongs to the try block, so it is gone before any of the alerts below
        // appears, whether the run succeeds or throws.
        TMyWait wait(t.Wait, nullptr, nullptr, true);
        run(total, added, updated, &wait);
    } catch (EAbort &) {
        // The stop and the held lock are caught ahead of the general handler, because they are
        // shown with CreateHintW and not as errors with CreateHintE.
        CreateHintW(QStringLiteral("Операция остановлена пользователем") + kCRLF + summary(), t.Header, -1);
        return;
    } catch (ELockParam &e) {
        CreateHintW(e.message() + kCRLF + summary(), t.Header, -1);
        return;
    } catch (Exception &e) {
        CreateHintE(e.message() + kCRLF + summary(), t.Header, -1);
        return;
    }
    CreateHint(summary(), t.SuccessHeader, t.SuccessSec, mtCustom);
}

} // namespace

void LoadIncomeJournal(int &Total, int &Added, int &Updated, qint64 IDOrg, TMyWait *Wait)
{
    const Journal j = Journal::Income();
    Total = Added = Updated = 0;
    // Taken before withPrefix, so the message about a lock held elsewhere reaches the caller
    // without the journal's prefix. The counts are zeroed earlier still, so a refused run reports
    // zeros.
    RunLock lock(j.Lock);
    withPrefix(j.Prefix, [&] { incrementalLoad(j, Total, Added, Updated, IDOrg, Wait); });
}

void LoadOutcomeJournal(int &Total, int &Added, int &Updated, TOutDocType Kind, qint64 IDOrg, TMyWait *Wait)
{
    const Journal j = Journal::Outcome(Kind);
    Total = Added = Updated = 0;
    withPrefix(j.Prefix, [&] {
        // Taken inside withPrefix, so the lock is released before the run's connections are, and
        // an error in taking it passes through withPrefix as well.
        RunLock lock(j.Lock);
        incrementalLoad(j, Total, Added, Updated, IDOrg, Wait);
    });
}

void CheckIncomeJournal(int &Total, int &Added, int &Updated, bool ReloadDocs, qint64 IDOrg, TMyWait *Wait)
{
    const Journal j = Journal::Income();
    Total = Added = Updated = 0;
    withPrefix(j.Prefix, [&] {
        RunLock lock(j.Lock);
        fullCheck(j, Total, Added, Updated, ReloadDocs, IDOrg, Wait);
    });
}

void CheckOutcomeJournal(int &Total, int &Added, int &Updated, bool ReloadDocs, qint64 IDOrg, TMyWait *Wait)
{
    // The kind does not narrow this check: fullCheck applies no stream filter and uses no counter,
    // so cash entries are checked along with the rest.
    const Journal j = Journal::Outcome(odtAllExceptCash);
    Total = Added = Updated = 0;
    withPrefix(j.Prefix, [&] {
        RunLock lock(j.Lock);
        setText(Wait, QStringLiteral("Проверка исход.документов"));
        fullCheck(j, Total, Added, Updated, ReloadDocs, IDOrg, Wait);
    });
}

void MDLPCheckRequestID()
{
    try {
        TMyWait wait(QStringLiteral("Идет проверка REQUEST_ID"), nullptr, nullptr, true);
        THttpConnections connections;
        // The list is read once and used for both journals, income first; an error in the first
        // leaves the second unchecked. Errors go to the caller here, not into an alert.
        const std::vector<qint64> orgs = DM()->Marks().MDLPGetMainOrgs();
        checkRequestIDs(Journal::Income(), orgs, wait);
        checkRequestIDs(Journal::Outcome(odtAllExceptCash), orgs, wait);
    } catch (EAbort &) {
        throw;
    } catch (Exception &e) {
        e.setMessage(QStringLiteral("Ошибка в CHECKREQUESTID: ") + e.message());
        throw;
    }
}

void MDLPLoadIncomeJournal()
{
    // The zero passed as the organisation makes this and the commands below cover all the main
    // organisations.
    runCommand({QStringLiteral("Идет обновление журнала входящих документов из МДЛП"),
                QStringLiteral("Чтение журнала входящих документов"),
                QStringLiteral("Чтение журнала входящих документов завершено"), 0},
               [](int &t, int &a, int &u, TMyWait *w) { LoadIncomeJournal(t, a, u, 0, w); });
}

void MDLPLoadOutcomeJournal(TOutDocType OutDocType)
{
    const QString t = OutDocType == odtCash ? QStringLiteral("(чеки ТЗ)") : QStringLiteral("(без чеков ТЗ)");
    runCommand({QStringLiteral("Идет обновление журнала исходящих документов из МДЛП ") + t,
                QStringLiteral("Чтение журнала исходящих документов ") + t,
                QStringLiteral("Чтение журнала исходящих документов ") + t + QStringLiteral(" завершено"), -1},
               [OutDocType](int &tt, int &a, int &u, TMyWait *w) { LoadOutcomeJournal(tt, a, u, OutDocType, 0, w); });
}

void RunCheckIncomeJournal(bool ReloadDocs)
{
    runCommand({QStringLiteral("Идет проверка входящих документов из МДЛП"), QStringLiteral("Чтение журнала входящих документов"),
                QStringLiteral("Чтение журнала входящих документов завершено"), -1},
               [ReloadDocs](int &t, int &a, int &u, TMyWait *w) { CheckIncomeJournal(t, a, u, ReloadDocs, 0, w); });
}

void RunCheckOutcomeJournal(TOutDocType Kind, bool ReloadDocs)
{
    const QString t = Kind == odtCash ? QStringLiteral(" (чеки ТЗ)") : QStringLiteral(" (без чеков ТЗ)");
    runCommand({QStringLiteral("Идет проверка исходящих документов из МДЛП") + t,
                QStringLiteral("Чтение журнала исходящих документов") + t,
                QStringLiteral("Чтение журнала исходящих документов завершено") + t, 0},
               [ReloadDocs](int &tt, int &a, int &u, TMyWait *w) { CheckOutcomeJournal(tt, a, u, ReloadDocs, 0, w); });
}
