/*
 * Builds the SELECT for the incoming or outgoing document journal and later turns the codes in its
 * rows into readable text. The two steps are linked by the column names: the statement reserves
 * constant varchar(200) columns for the texts, and the decoding writes into them row by row. Both
 * take an Out flag, which must be the same for one journal, as the two selects do not have the
 * same columns. The statement grows as a list of lines, with parameters added in step and the
 * ordering last.
 */
#include "MDLPJournalQuery.h"

#include "DataSet.h"
#include "Field.h"
#include "MDLPMarkCodes.h"

namespace {

// The columns as stored, then our organisations behind the parties and the decoded texts.
const QString kIncomeSelect = QStringLiteral(
    "select a.id,a.document_id,a.date_mdlp,a.date_mdlp_orig,a.date_processed_mdlp,a.date_processed_mdlp_orig,"
    "a.sender,a.receiver,a.receiver_sys_id,a.sender_sys_id,a.doc_type,a.doc_status,a.file_uploadtype,a.doc_version,"
    "a.regdt,a.regdt_created,a.regdt_processed,a.result_processed,a.id_orgs,a.request_id,a.result_processed_txt,"
    "a.regdt_ignore\n"
    ",coalesce((select first 1 id from orgs where mdlp_storage_id = a.sender),"
    "(select first 1 id from orgs where mdlp_sys_id = a.sender_sys_id)) as sender_id_orgs\n"
    ",coalesce((select first 1 name from orgs where mdlp_storage_id = a.sender),"
    "(select first 1 name from orgs where mdlp_sys_id = a.sender_sys_id)) as sender_name_orgs\n"
    ",coalesce((select first 1 id from orgs where mdlp_storage_id = a.receiver),"
    "(select first 1 id from orgs where mdlp_sys_id = a.receiver_sys_id)) as receiver_id_orgs\n"
    ",coalesce((select first 1 name from orgs where mdlp_storage_id = a.receiver),"
    "(select first 1 name from orgs where mdlp_sys_id = a.receiver_sys_id)) as receiver_name_orgs\n"
    ",(select name from orgs where id = a.id_orgs) as name_org\n"
    ",iif(a.result_processed = 1,cast('Успешно' as varchar(20)),cast('Ошибка' as varchar(20))) as result_processed_name\n"
    ",cast('' as varchar(200)) as doc_type_text,cast('' as varchar(200)) as doc_status_text,"
    "cast('' as varchar(200)) as file_uploadtype_text\n"
    "from mdlp_income_docs a\n"
    "where 1=1");
// This select has no receiver_sys_id, so the receiver's organisation is looked up by storage id
// alone. In the lookups "first 1" keeps a subquery to one row even when several organisations
// share an identifier.
const QString kOutcomeSelect = QStringLiteral(
    "select a.id,a.document_id,a.date_mdlp,a.date_mdlp_orig,a.date_processed_mdlp,a.date_processed_mdlp_orig,"
    "a.sender,a.receiver,a.sender_sys_id,a.doc_type,a.doc_status,a.file_uploadtype,a.doc_version,"
    "a.regdt,a.regdt_created,a.regdt_processed,a.result_processed,a.id_orgs,a.request_id,a.result_processed_txt,"
    "a.regdt_ignore,a.processing_doc_status,a.regdt_ticket_processed\n"
    ",coalesce((select first 1 id from orgs where mdlp_storage_id = a.sender),"
    "(select first 1 id from orgs where mdlp_sys_id = a.sender_sys_id)) as sender_id_orgs\n"
    ",coalesce((select first 1 name from orgs where mdlp_storage_id = a.sender),"
    "(select first 1 name from orgs where mdlp_sys_id = a.sender_sys_id)) as sender_name_orgs\n"
    ",(select first 1 id from orgs where mdlp_storage_id = a.receiver) as receiver_id_orgs\n"
    ",(select first 1 name from orgs where mdlp_storage_id = a.receiver) as receiver_name_orgs\n"
    ",(select name from orgs where id = a.id_orgs) as name_org\n"
    ",iif(a.result_processed = 1,cast('Успешно' as varchar(20)),cast('Ошибка' as varchar(20))) as result_processed_name\n"
    ",cast('' as varchar(200)) as doc_type_text,cast('' as varchar(200)) as doc_status_text,"
    "cast('' as varchar(200)) as file_uploadtype_text,cast('' as varchar(200)) as processing_doc_status_txt\n"
    "from mdlp_outcome_docs a\n"
    "where 1=1");

// A dataset without the named column is left as it is, whereas the code columns are fetched with
// FieldByName and are expected to exist.
void setText(DataSet &ds, const char *name, const QString &value)
{
    Field *f = ds.FindField(QLatin1String(name));
    if (f)
        f->SetValue(Variant(value));
}

} // namespace

// "12ab" passes and "12ab-34cd" does not, because of the hyphen. A space fails as well, so callers
// trim first. Empty text is not an address.
bool MDLPIsAddressID(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

TMDLPJournalQuery MDLPJournalQuery(const TMDLPJournalFilter &F)
{
    TMDLPJournalQuery q;
    // One list entry per line of the base text, which ends with "where 1=1"; every condition added
    // below can therefore start with "and".
    q.Lines = (F.Out ? kOutcomeSelect : kIncomeSelect).split(QLatin1Char('\n'));
    // Conditions that carry no value are added with the line alone, and then no parameter is
    // stored.
    auto add = [&](const QString &line, const char *param = nullptr, const Variant &value = Variant()) {
        q.Lines << line;
        if (param)
            q.Params.emplace_back(QLatin1String(param), value);
    };
    if (F.MinDate != 0)
        add(QStringLiteral("and date_mdlp>=:min_date"), "min_date", Variant::fromDateTime(F.MinDate));
    // The bound is exclusive and one day later: for a MaxDate of 45000 the test is below 45001, so
    // a document at 45000.75 is still included. This relies on MaxDate being a date without a
    // time.
    if (F.MaxDate != 0)
        add(QStringLiteral("and date_mdlp<:max_date"), "max_date", Variant::fromDateTime(F.MaxDate + 1.0));
    // Each side reads only its own status filter, and a value outside the range sets no condition.
    if (F.Out) {
        if (F.ProcessingDocStatus >= 1 && F.ProcessingDocStatus <= 5)
            add(QStringLiteral("and processing_doc_status=:processing_doc_status"), "processing_doc_status",
                Variant(QString::fromUtf8(MDLPProcessingStatusNames[F.ProcessingDocStatus - 1].Code)));
    } else {
        // In the order of ProcessedStatus 1 to 4. A null result_processed satisfies neither of the
        // last two.
        static const char *const processed[] = {"and regdt_processed is null", "and regdt_processed is not null",
                                                "and result_processed=1", "and result_processed>1"};
        if (F.ProcessedStatus >= 1 && F.ProcessedStatus <= 4)
            add(QLatin1String(processed[F.ProcessedStatus - 1]));
    }
    const QString doc = F.DocumentID.trimmed();
    if (!doc.isEmpty())
        add(QStringLiteral("and document_id=:doc_id"), "doc_id", Variant(doc));
    const QString sender = F.SenderID.trimmed();
    // The form of the typed id decides which column is compared; the parameter name is the same in
    // both cases, so one entry serves either line.
    if (!sender.isEmpty())
        add(MDLPIsAddressID(sender) ? QStringLiteral("and sender=:sender_id") : QStringLiteral("and sender_sys_id=:sender_id"),
            "sender_id", Variant(sender));
    const QString receiver = F.ReceiverID.trimmed();
    // Outgoing documents are compared by receiver whatever the id looks like, as their select
    // offers no organisation id for the receiver.
    if (!receiver.isEmpty())
        add(F.Out || MDLPIsAddressID(receiver) ? QStringLiteral("and receiver=:receiver_id")
                                               : QStringLiteral("and receiver_sys_id=:receiver_id"),
            "receiver_id", Variant(receiver));
    // The filter counts from 1 and the table from 0, so status 1 reads row 0. The code is sent,
    // not the displayed name.
    if (F.DocStatus >= 1 && F.DocStatus <= 8)
        add(QStringLiteral("and doc_status=:doc_status"), "doc_status",
            Variant(QString::fromUtf8(MDLPDocStatusNames[F.DocStatus - 1].Code)));
    // These limits guard the indexing below and must not exceed the lengths of the two name
    // tables.
    const int types = F.Out ? 75 : 22;
    if (F.DocType >= 1 && F.DocType <= types)
        add(QStringLiteral("and doc_type=:doc_type"), "doc_type",
            Variant(QString::fromUtf8(F.Out ? MDLPDocTypeNames[F.DocType - 1].Code : MDLPNoticeTypeNames[F.DocType - 1].Code)));
    // Typing "ab" sends "%ab%". A % or _ inside the typed text acts as a LIKE wildcard too.
    if (!F.DocText.isEmpty())
        add(QStringLiteral("and document_data like :doc_data"), "doc_data", Variant(QLatin1Char('%') + F.DocText + QLatin1Char('%')));
    if (F.IdOrg != 0)
        add(QStringLiteral("and id_orgs = ") + QString::number(F.IdOrg));
    // Value 1 gives "is not null" and value 2 "is  null", where the doubled space does no harm to
    // the SQL.
    if (F.Out && (F.TicketProcessed == 1 || F.TicketProcessed == 2))
        add(QStringLiteral("and regdt_ticket_processed is ") + (F.TicketProcessed == 1 ? QStringLiteral("not") : QString())
            + QStringLiteral(" null"));
    // Must stay the last line added, since no condition may follow ORDER BY. Orders other than 1
    // and 2 fall back to the id.
    add(F.Order == 1 ? QStringLiteral("order by date_mdlp desc")
                     : F.Order == 2 ? QStringLiteral("order by regdt desc") : QStringLiteral("order by id desc"));
    return q;
}

// Walks the whole dataset with its own cursor, so the caller's position is lost and the first row
// is current afterwards.
void MDLPJournalDecode(DataSet &ds, bool Out)
{
    if (!ds.Active())
        return;
    ds.First();
    while (!ds.Eof()) {
        // The three codes are read before the row is opened for editing; the code columns
        // themselves are not changed.
        const QString type = ds.FieldByName(QStringLiteral("doc_type"))->AsString();
        const QString status = ds.FieldByName(QStringLiteral("doc_status"))->AsString();
        const QString upload = ds.FieldByName(QStringLiteral("file_uploadtype"))->AsString();
        ds.Edit();
        setText(ds, "doc_type_text", Out ? MDLPDocTypeText(type) : MDLPNoticeTypeText(type));
        setText(ds, "doc_status_text", MDLPDocStatusText(status));
        setText(ds, "file_uploadtype_text", MDLPUploadTypeText(upload));
        // Only the outgoing select contains processing_doc_status, and FieldByName would be asked
        // for a missing column on the incoming side.
        if (Out)
            setText(ds, "processing_doc_status_txt",
                    MDLPProcessingStatusText(ds.FieldByName(QStringLiteral("processing_doc_status"))->AsString()));
        ds.Post();
        ds.Next();
    }
    ds.First();
}
