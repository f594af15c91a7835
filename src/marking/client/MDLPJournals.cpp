/*
 * Brings one row of the income or outcome table in line with one journal entry. MDLPJournalPage
 * checks a page answer, ParseDocRec turns an element into a TDOCREC, and saveDocRec compares it
 * with the stored row, downloads the texts it needs and hands the result to writeDocRec. Both
 * journals share this path; a JournalKind selects table, request path, statements and the columns
 * that differ. The plain Save and Get functions open and commit their own unit of work, while
 * TDocRecWriter works in the caller's transaction and reuses its prepared statements between
 * saves.
 */
#include "MDLPJournals.h"

#include "Encodings.h"
#include "FbOneCall.h"
#include "MDLPDocuments.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "WorkScope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
// The marker that no change of the document's type was seen.
const QString kNoNewType = QStringLiteral("?");

// The returning(id) clause hands back the new row's key, which writeDocRec reads as column 0. The
// parameter names must match the SetParam calls there.
const QString kIncomeInsert = QStringLiteral(
    "insert into mdlp_income_docs (id_orgs,document_id,request_id,date_mdlp_orig,date_mdlp  "
    ",date_processed_mdlp_orig,date_processed_mdlp  ,sender,sender_sys_id,receiver,receiver_sys_id  "
    ",doc_type,doc_status,file_uploadtype,doc_version,document_data) values  "
    "(:id_orgs,:document_id,:request_id,:date_mdlp_orig,:date_mdlp  ,:date_processed_mdlp_orig,:date_processed_mdlp  "
    ",:sender,:sender_sys_id,:receiver,:receiver_sys_id  ,:doc_type,:doc_status,:file_uploadtype,:doc_version,"
    ":document_data) returning(id)");
// id_orgs is not among the assigned columns, so a row keeps the organisation it was inserted with.
const QString kIncomeUpdate = QStringLiteral(
    "update mdlp_income_docs set document_id = :document_id ,request_id = :request_id ,date_mdlp_orig = "
    ":date_mdlp_orig ,date_mdlp = :date_mdlp ,date_processed_mdlp_orig = :date_processed_mdlp_orig "
    ",date_processed_mdlp = :date_processed_mdlp ,sender = :sender ,sender_sys_id = :sender_sys_id ,receiver "
    "=:receiver ,receiver_sys_id = :receiver_sys_id ,doc_type = :doc_type ,doc_status = :doc_status "
    ",file_uploadtype = :file_uploadtype ,doc_version = :doc_version ,document_data = :document_data where id = :id");
// Compared with the incoming insert there is no receiver_sys_id, but processing_doc_status and
// ticket_data are added. writeDocRec makes the same distinction through JournalKind::Out.
const QString kOutcomeInsert = QStringLiteral(
    "insert into mdlp_outcome_docs (id_orgs,document_id,request_id,date_mdlp_orig,date_mdlp  "
    ",date_processed_mdlp_orig,date_processed_mdlp  ,sender,sender_sys_id,receiver  "
    ",doc_type,doc_status,file_uploadtype,doc_version,document_data  ,processing_doc_status,ticket_data) values  "
    "(:id_orgs,:document_id,:request_id,:date_mdlp_orig,:date_mdlp  ,:date_processed_mdlp_orig,:date_processed_mdlp  "
    ",:sender,:sender_sys_id,:receiver  ,:doc_type,:doc_status,:file_uploadtype,:doc_version,:document_data  "
    ",:processing_doc_status,:ticket_data) returning(id)");
// Both text columns are assigned on each update, so the caller has to pass the stored text or
// ticket again when no new one came; otherwise the update would wipe it.
const QString kOutcomeUpdate = QStringLiteral(
    "update mdlp_outcome_docs set document_id = :document_id ,request_id = :request_id ,date_mdlp_orig = "
    ":date_mdlp_orig ,date_mdlp = :date_mdlp ,date_processed_mdlp_orig = :date_processed_mdlp_orig "
    ",date_processed_mdlp = :date_processed_mdlp ,sender = :sender ,sender_sys_id = :sender_sys_id ,receiver "
    "=:receiver ,doc_type = :doc_type ,doc_status = :doc_status ,file_uploadtype = :file_uploadtype ,doc_version = "
    ":doc_version ,document_data = :document_data ,ticket_data = :ticket_data ,processing_doc_status = "
    ":processing_doc_status where id = :id");

Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
// Keeps an empty string away from the date parser. Only the processing date goes through here,
// because an entry may come without one.
Variant dateOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant::fromDateTime(ParseMDLPDateTime(s)); }
// Falls back to the entry's own sys_id when the entry does not name the side that owns the
// journal.
QString orOwner(const QString &id, const QString &owner) { return id.isEmpty() ? owner : id; }

// What separates the two journals for the shared code below. A new difference between them belongs
// here or behind a test of Out.
struct JournalKind
{
    // True for the outgoing journal: its rows also carry a ticket and a processing status, and the
    // owner fallback applies to the sender instead of the receiver.
    bool Out;
    const char *Table;
    const char *Path;
    const char *Throttle;
};
// These two objects live as long as the program, which matters because TDocRecWriter::Data keeps a
// reference to one of them.
const JournalKind kIncome{false, "mdlp_income_docs", "documents/income", "INCOMEDOCS"};
const JournalKind kOutcome{true, "mdlp_outcome_docs", "documents/outcome", "OUTCOMEDOCS"};

// The compared pairs (column, the entry's text) in the order of the comparison.
std::vector<std::pair<const char *, QString>> comparedFields(const JournalKind &k, const TDOCREC &r)
{
    // RECEIVER_SYS_ID is compared after the same owner fallback that writeDocRec applies when
    // storing it. Comparing the raw value would make an entry without that id look changed on
    // every load.
    if (!k.Out)
        return {{"DOCUMENT_ID", r.Document_ID},     {"REQUEST_ID", r.Request_ID},
                {"DATE_MDLP_ORIG", r.Date},         {"DATE_PROCESSED_MDLP_ORIG", r.Processed_Date},
                {"SENDER", r.Sender},               {"SENDER_SYS_ID", r.Sender_sys_id},
                {"RECEIVER", r.Receiver},           {"RECEIVER_SYS_ID", orOwner(r.Receiver_sys_id, r.Sys_id)},
                {"DOC_TYPE", r.Doc_type},           {"DOC_STATUS", r.Doc_status},
                {"FILE_UPLOADTYPE", r.File_uploadtype}, {"DOC_VERSION", r.Doc_version}};
    // Here the sender takes the fallback. The ticket is not part of the entry, so it is not
    // compared here but in saveDocRec, after a download.
    return {{"DOCUMENT_ID", r.Document_ID},        {"REQUEST_ID", r.Request_ID},
            {"DATE_MDLP_ORIG", r.Date},            {"DATE_PROCESSED_MDLP_ORIG", r.Processed_Date},
            {"SENDER", r.Sender},                  {"SENDER_SYS_ID", orOwner(r.Sender_sys_id, r.Sys_id)},
            {"RECEIVER", r.Receiver},              {"DOC_TYPE", r.Doc_type},
            {"DOC_STATUS", r.Doc_status},          {"FILE_UPLOADTYPE", r.File_uploadtype},
            {"DOC_VERSION", r.Doc_version},        {"PROCESSING_DOC_STATUS", r.Processing_doc_status}};
}

// A download: the text, or empty when it failed; a stop passes through.
template <typename F>
QString download(F &&fetch)
{
    // The EAbort handler has to stand before the general one, or a user's stop would be taken for
    // a failed download and the save would go on.
    try {
        return fetch();
    } catch (EAbort &) {
        throw;
    } catch (Exception &) {
        // The caller reads an empty result as "nothing new" and keeps the stored text, so a failed
        // download does not stop the row from being saved.
        return QString();
    }
}

// The statements of the saves, prepared on first use and kept for the next save.
struct SaveStatements
{
    // Keyed by the SQL text, so the select, insert and update of a journal each get one statement
    // object.
    std::map<QString, std::unique_ptr<fb::Statement>> Items;
    fb::StatementSet Set;
    fb::Statement &Get(fb::Transaction *tr, const QString &sql)
    {
        auto &slot = Items[sql];
        if (!slot) {
            slot = std::make_unique<fb::Statement>(nullptr, tr);
            slot->SetSQL(sql);
        }
        // Set again on each request, because a writer may be handed a different transaction with
        // each Save while the statement stays the same.
        slot->SetTransaction(tr);
        return *slot;
    }
};

// The row's insert or update and, with a new type, the marks' history rows of the document.
void writeDocRec(const JournalKind &k, const TDOCREC &Rec, TDOCSAVEREC &result, const QString &newType, const Variant &text,
                 const Variant &ticket, qint64 IDOrg, fb::Transaction *tr, SaveStatements &st)
{
    // Action must be settled before this call: 1 inserts, anything else updates the row whose key
    // is already in result.ID.
    fb::Statement &q = st.Get(tr, result.Action == 1 ? (k.Out ? kOutcomeInsert : kIncomeInsert)
                                                     : (k.Out ? kOutcomeUpdate : kIncomeUpdate));
    const QString senderSys = k.Out ? orOwner(Rec.Sender_sys_id, Rec.Sys_id) : Rec.Sender_sys_id;
    q.SetParam(QStringLiteral("document_id"), Variant(Rec.Document_ID));
    q.SetParam(QStringLiteral("request_id"), Variant(Rec.Request_ID));
    // The date is stored twice, as the service's text and as a parsed value. The comparison uses
    // the text, so a rounding in the parsed form cannot make a row look changed.
    q.SetParam(QStringLiteral("date_mdlp_orig"), Variant(Rec.Date));
    q.SetParam(QStringLiteral("date_mdlp"), Variant::fromDateTime(ParseMDLPDateTime(Rec.Date)));
    q.SetParam(QStringLiteral("date_processed_mdlp_orig"), textOrNull(Rec.Processed_Date));
    q.SetParam(QStringLiteral("date_processed_mdlp"), dateOrNull(Rec.Processed_Date));
    q.SetParam(QStringLiteral("sender"), Variant(Rec.Sender));
    q.SetParam(QStringLiteral("sender_sys_id"), Variant(senderSys));
    q.SetParam(QStringLiteral("receiver"), Variant(Rec.Receiver));
    if (!k.Out)
        q.SetParam(QStringLiteral("receiver_sys_id"), Variant(orOwner(Rec.Receiver_sys_id, Rec.Sys_id)));
    q.SetParam(QStringLiteral("doc_type"), textOrNull(Rec.Doc_type));
    q.SetParam(QStringLiteral("doc_status"), textOrNull(Rec.Doc_status));
    q.SetParam(QStringLiteral("file_uploadtype"), textOrNull(Rec.File_uploadtype));
    q.SetParam(QStringLiteral("doc_version"), textOrNull(Rec.Doc_version));
    q.SetParam(QStringLiteral("document_data"), text);
    if (k.Out) {
        q.SetParam(QStringLiteral("processing_doc_status"), textOrNull(Rec.Processing_doc_status));
        q.SetParam(QStringLiteral("ticket_data"), ticket);
    }
    if (result.Action == 1) {
        // An organisation id of 0 is stored as NULL. Only an insert sets this column.
        q.SetParam(QStringLiteral("id_orgs"), IDOrg ? Variant(IDOrg) : Variant::null());
        q.Execute();
        result.ID = q.Value(0).toInt64();
    } else {
        q.SetParam(QStringLiteral("id"), Variant(result.ID));
        q.Execute();
    }
    // The insert returns a row, so its cursor is closed before the cached statement is used for
    // the next document.
    q.closeCursor();
    // The marks' history follows the document's new type in the same unit of work.
    if (newType != kNoNewType)
        for (const char *side : {"in", "out"})
            st.Set.Value(tr,
                         QStringLiteral("update ") + QLatin1String(side)
                             + QStringLiteral("_invoices_marks_io set doc_type = :doc_type"
                                              " where document_id = :document_id and doc_type  is distinct from  :doc_type"),
                         {textOrNull(newType), Variant(Rec.Document_ID)});
}

// Reads, downloads and writes one entry in tr (an active transaction, left open). A write of
// more than one statement runs under a savepoint, so a failure leaves none of it behind.
TDOCSAVEREC saveDocRec(const JournalKind &k, const TDOCREC &Rec, bool ForceDownload, TMyWait *Wait, qint64 IDOrg,
                       fb::Transaction *tr, SaveStatements &st)
{
    TDOCSAVEREC result;
    QString newType = kNoNewType;
    QString storedText, storedTicket, newText, newTicket;
    bool gotText = false, gotTicket = false;

    // The lookup goes by document_id alone; IDOrg plays no part in finding the row, only in the
    // downloads and in an insert.
    TMDLPRecord row;
    const bool found = MDLPReadRecord(st.Get(tr, QStringLiteral("select * from ") + QLatin1String(k.Table)
                                                     + QStringLiteral(" where document_id = :document_id")),
                                      {Variant(Rec.Document_ID)}, row);
    if (!found) {
        result.Action = 1;
    } else {
        result.ID = row.ID("ID");
        storedText = row.Text("DOCUMENT_DATA");
        if (k.Out)
            storedTicket = row.Text("TICKET_DATA");
        for (const auto &[column, value] : comparedFields(k, Rec)) {
            if (row.Text(column) == value)
                continue;
            result.Action = 2;
            if (QLatin1String(column) == QLatin1String("DOC_TYPE")) {
                newType = Rec.Doc_type;
                // The stored text belongs to the old type. Clearing it forces a download below,
                // and if that fails the row gets NULL instead of a text that no longer fits, so a
                // later load tries again.
                storedText.clear();
            }
            break;
        }
    }
    // An outgoing row counts as complete only with both its text and its ticket; for an incoming
    // row the text is enough.
    const bool textsPresent = !storedText.isEmpty() && (!k.Out || !storedTicket.isEmpty());
    // The common case of a repeated load: same fields, texts present, nothing forced. The result
    // carries the row's ID with Action 0, and neither a download nor a write takes place.
    if (result.Action == 0 && !ForceDownload && textsPresent)
        return result;

    // A new row has no stored text, so it takes this branch too. Both downloads come before the
    // savepoint and the first write, so a stop here leaves the database as it was.
    if (ForceDownload || storedText.isEmpty()) {
        newText = download([&] { return MDLPGetDocument(Rec.Document_ID, Wait, 0, IDOrg); });
        gotText = !newText.isEmpty();
        // Only an untouched row is raised to 2. A new row has to stay at 1, or it would be sent to
        // the update with an ID of 0 and be lost.
        if (gotText && newText != storedText && result.Action == 0)
            result.Action = 2;
    }
    if (k.Out && (ForceDownload || storedTicket.isEmpty())) {
        newTicket = download([&] { return MDLPGetTicket(Rec.Document_ID, Wait, 0, false, IDOrg); });
        gotTicket = !newTicket.isEmpty();
        if (gotTicket && newTicket != storedTicket && result.Action == 0)
            result.Action = 2;
    }
    // Reached when the fields agree and the downloads failed or brought the text already stored.
    // There is nothing to write.
    if (result.Action == 0)
        return result;

    // A new type means the row plus two updates of the marks' history, hence the savepoint. A
    // single statement either takes effect or not by itself.
    const bool several = newType != kNoNewType;
    if (several)
        st.Set.Value(tr, QStringLiteral("savepoint journal_doc"), {});
    try {
        // Without a fresh download the stored text or ticket is written back, since the update
        // assigns both columns.
        writeDocRec(k, Rec, result, newType, textOrNull(gotText ? newText : storedText),
                    textOrNull(gotTicket ? newTicket : storedTicket), IDOrg, tr, st);
    } catch (...) {
        // Undoes the row and any history update already made, but leaves the caller's earlier
        // saves in the transaction. The error then goes on to the caller.
        if (several)
            st.Set.Value(tr, QStringLiteral("rollback to savepoint journal_doc"), {});
        throw;
    }
    if (several)
        st.Set.Value(tr, QStringLiteral("release savepoint journal_doc only"), {});
    return result;
}

// The one-off form: its own unit of work, committed only when the save returned normally. An
// exception leaves before Commit.
TDOCSAVEREC saveDocRec(const JournalKind &k, const TDOCREC &Rec, bool ForceDownload, TMyWait *Wait, qint64 IDOrg)
{
    fb::WorkScope work(MDLPCallingThreadDatabase(), true);
    // Declared after the work scope so that it is destroyed first, and the statements go before
    // the transaction they were used in.
    SaveStatements st;
    const TDOCSAVEREC result = saveDocRec(k, Rec, ForceDownload, Wait, IDOrg, work.transaction(), st);
    work.Commit();
    return result;
}

TDOCSAVEREC getDocRec(const JournalKind &k, const QString &DocumentID, bool ForceDownload, TMyWait *Wait, qint64 IDOrg)
{
    // The id is placed inside a JSON string, so it has to be escaped. Only the first document of
    // the answer is used.
    const QString body = QStringLiteral("{\"filter\":{\"document_id\":\"") + JSONEscapeString(DocumentID)
                         + QStringLiteral("\"},\"start_from\":0,\"count\":100}");
    QString answer;
    MDLPQueryString(QStringLiteral("POST"), QLatin1String(k.Path), body, answer, false, false, 0, Wait,
                    QLatin1String(k.Throttle), QStringList(), IDOrg);
    int total = 0;
    const QJsonArray docs = MDLPJournalPage(answer, total, false);
    if (docs.isEmpty())
        return {};
    if (!docs[0].isObject())
        MDLPJournalElementError(docs, 0, answer, false);
    TDOCREC rec;
    try {
        rec = ParseDocRec(docs[0].toObject());
    } catch (Exception &e) {
        // The message is extended on the caught object itself and rethrown with a bare throw, so
        // the exception keeps its class, such as EMDLP from ParseDocRec.
        e.setMessage(QStringLiteral("Неожиданный тип элемента 0 в массиве \"entries\": ") + e.message() + kCRLF + answer);
        throw;
    }
    return saveDocRec(k, rec, ForceDownload, Wait, IDOrg);
}

// The single place that picks the exception class: a plain Exception for the server lists, EMDLP
// for the stored journals. Callers rely on it not returning.
[[noreturn]] void answerError(const QString &text, bool serverList)
{
    if (serverList)
        throw Exception(text);
    throw EMDLP(text);
}

} // namespace

QString MDLPJsonText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Doubles hold each whole number exactly up to about 9.007e15, so below 9e15 the digits
        // can be printed as an integer: 10511.0 becomes "10511", with no exponent or decimal
        // point.
        if (std::floor(d) == d && std::fabs(d) < 9e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays, objects and missing keys end here. That is how an absent optional key becomes
    // an empty string in ParseDocRec.
    default: return QString();
    }
}

bool MDLPJsonCount(const QJsonValue &Value, int &Count)
{
    double d = 0;
    if (Value.isDouble()) {
        d = Value.toDouble();
    } else if (Value.isString()) {
        bool ok = false;
        const qlonglong n = Value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        d = double(n);
    } else {
        return false;
    }
    // The range is tested before the cast, because converting a double outside int's range is
    // undefined. So 12 and "12" give 12, while 12.5 and 3000000000 are refused. Negative whole
    // numbers pass.
    if (!std::isfinite(d) || std::floor(d) != d || d < double(std::numeric_limits<int>::min())
        || d > double(std::numeric_limits<int>::max()))
        return false;
    Count = int(d);
    return true;
}

TDOCREC ParseDocRec(const QJsonObject &Entry)
{
    // Tests only that the key is present. A key holding null passes and yields an empty string.
    auto required = [&](const char *key) {
        if (!Entry.contains(QLatin1String(key)))
            throw EMDLP(QStringLiteral("Не найден ") + QLatin1String(key));
        return MDLPJsonText(Entry.value(QLatin1String(key)));
    };
    auto optional = [&](const char *key) { return MDLPJsonText(Entry.value(QLatin1String(key))); };
    TDOCREC r;
    r.Document_ID = required("document_id");
    r.Request_ID = required("request_id");
    r.Date = required("date");
    r.Processed_Date = optional("processed_date");
    r.Sys_id = required("sys_id");
    r.Sender = optional("sender");
    r.Receiver = optional("receiver");
    r.Receiver_sys_id = optional("receiver_sys_id");
    r.Sender_sys_id = optional("sender_sys_id");
    r.Doc_version = optional("version");
    r.Doc_type = optional("doc_type");
    r.Doc_status = optional("doc_status");
    r.Processing_doc_status = optional("processing_document_status");
    r.File_uploadtype = optional("file_uploadtype");
    return r;
}

TDOCSAVEREC SaveIncomeDocRec(const TDOCREC &Rec, bool ForceDownload, TMyWait *Wait, qint64 IDOrg)
{
    return saveDocRec(kIncome, Rec, ForceDownload, Wait, IDOrg);
}
TDOCSAVEREC SaveOutcomeDocRec(const TDOCREC &Rec, bool ForceDownload, TMyWait *Wait, qint64 IDOrg)
{
    return saveDocRec(kOutcome, Rec, ForceDownload, Wait, IDOrg);
}
struct TDocRecWriter::Data
{
    // A reference, not a copy; the constructor binds it to kIncome or kOutcome.
    const JournalKind &Kind;
    SaveStatements Statements;
};

TDocRecWriter::TDocRecWriter(bool Out) : d(new Data{Out ? kOutcome : kIncome, {}}) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Data type to delete
// it.
TDocRecWriter::~TDocRecWriter() = default;

TDOCSAVEREC TDocRecWriter::Save(fb::Transaction *TR, const TDOCREC &Rec, bool ForceDownload, TMyWait *Wait, qint64 IDOrg)
{
    return saveDocRec(d->Kind, Rec, ForceDownload, Wait, IDOrg, TR, d->Statements);
}

TDOCSAVEREC MDLPGetIncomeDocRec(const QString &DocumentID, bool ForceDownload, TMyWait *Wait, qint64 IDOrg)
{
    return getDocRec(kIncome, DocumentID, ForceDownload, Wait, IDOrg);
}
TDOCSAVEREC MDLPGetOutcomeDocRec(const QString &DocumentID, bool ForceDownload, TMyWait *Wait, qint64 IDOrg)
{
    return getDocRec(kOutcome, DocumentID, ForceDownload, Wait, IDOrg);
}

QJsonArray MDLPJournalPage(const QString &Answer, int &Total, bool ServerList, const char *ArrayKey)
{
    const QString head = ServerList ? QStringLiteral("Неожиданный ответ сервера МДЛП при запросе документов")
                                    : QStringLiteral("Неожиданный ответ сервера МДЛП");
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Answer.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        answerError(head + QStringLiteral(":") + kCRLF + Answer, ServerList);
    const QJsonObject root = doc.object();
    if (!root.contains(QLatin1String("total")))
        answerError(head + (ServerList ? QStringLiteral(" (JSONPair): ") : QStringLiteral("(JSONPair): ")) + kCRLF + Answer,
                    ServerList);
    // A total that is missing and one that is no whole number raise the same error, so Total is
    // set whenever this function returns.
    if (!MDLPJsonCount(root.value(QLatin1String("total")), Total))
        answerError(head + (ServerList ? QStringLiteral(" (JSONPair): ") : QStringLiteral("(JSONPair): ")) + kCRLF + Answer,
                    ServerList);
    const QString list = QStringLiteral("Неожиданный ответ сервера МДЛП при запросе документов");
    if (!root.contains(QLatin1String(ArrayKey)))
        answerError(list + QStringLiteral(" (не найден \"entries\"):") + kCRLF + Answer, ServerList);
    if (!root.value(QLatin1String(ArrayKey)).isArray())
        answerError(list + QStringLiteral(" (\"entries\" не является массивом):") + kCRLF + Answer, ServerList);
    // Only the container has been checked. The caller still has to test each element for being an
    // object and call MDLPJournalElementError if it is not.
    return root.value(QLatin1String(ArrayKey)).toArray();
}

void MDLPJournalElementError(const QJsonArray &Items, int i, const QString &Answer, bool ServerList)
{
    const QString n = QString::number(i);
    // The index is tested against the size first; a missing element and one of the wrong type get
    // different messages. Either way the function ends in an exception.
    if (i >= Items.size() || Items[i].isUndefined())
        answerError(QStringLiteral("Не найден элемент под номером ") + n + QStringLiteral(" в массиве \"entries\": ") + kCRLF
                        + Answer,
                    ServerList);
    answerError(QStringLiteral("Неожиданный тип элемента ") + n + QStringLiteral(" в массиве \"entries\": ") + kCRLF + Answer,
                ServerList);
}
