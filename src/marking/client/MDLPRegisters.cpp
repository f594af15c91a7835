/*
 * Fills in-memory datasets from the marking service's JSON answers about SGTINs and SSCC boxes,
 * adding names and marks from our own database. A public call checks its input, prepares the
 * datasets, sends the request and turns the entries into rows; long lists go in chunks, long
 * answers in pages. One RegisterLookups per call holds the statements and remembered names that
 * the row fillers share. A row is opened, filled under a guard that cancels it on failure, and
 * then posted, so rows finished before an error or a stop remain in the dataset.
 */
#include "MDLPRegisters.h"

#include "DateTime.h"
#include "Encodings.h"
#include "FbOneCall.h"
#include "MDLPJournals.h"
#include "MDLPMarkCodes.h"
#include "MDLPOrgData.h"
#include "MDLPUtilsUnit.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "WorkScope.h"
#include "zvWaitUnit1.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// Set between an error message and the raw answer quoted after it, and between the raw answers
// that MDLPGetSGTINSPublic collects.
const QString kRegCRLF = QStringLiteral("\r\n");
// Used both as the "count" sent with a paged request and as the measure of a short page. The two
// uses must stay the same number, or a full page would be taken for the last one.
constexpr int kPageSize = 100;
// The most codes put into one request by list; longer lists are cut into several requests.
constexpr int kListChunk = 500;
// An SSCC is 18 digits long; checkSSCC compares the trimmed input with this and quotes the number
// in its message.
constexpr int kSSCCLength = 18;

// One column of an in-memory dataset. The tables below are plain arrays of these, and define()
// turns such an array into field definitions in the same order.
struct FieldSpec
{
    // Read as Latin-1 when the field is created, so a column name has to stay within that set.
    const char *Name;
    DataType Type;
    // The length of a string column and the limit at which putText cuts. Zero stands for "no
    // limit" there and is what the non-string columns carry.
    int Size;
    // Has a default so that a table row can leave it out; only columns that must be filled spell
    // out true.
    bool Required = false;
};

// Our SGTIN register, in the order the windows show it.
const FieldSpec kSGTINSFields[] = {
    {"id", ftString, 50}, {"ID_ORG", ftLargeint, 0}, {"inn", ftString, 50}, {"gtin", ftString, 30},
    {"sgtin", ftString, 50}, {"status", ftString, 50}, {"status_text", ftString, 50}, {"status_date", ftString, 50},
    {"batch", ftString, 50}, {"owner", ftString, 300}, {"emission_type", ftString, 30}, {"release_date", ftString, 30},
    {"emission_operation_date", ftString, 30}, {"federal_subject_code", ftString, 10},
    {"federal_subject_name", ftString, 300}, {"expiration_date", ftDate, 0}, {"prod_name", ftString, 300},
    {"sell_name", ftString, 300}, {"full_prod_name", ftString, 300}, {"reg_holder", ftString, 300},
    {"pack1_desc", ftString, 300}, {"pack3_id", ftString, 50}, {"source_type", ftString, 30},
    {"last_tracing_op_date", ftString, 50}, {"drug_code", ftString, 100}, {"prod_d_name", ftString, 50},
    {"prod_form_name", ftString, 50}, {"billing_info", ftString, 300}, {"vzn_drug", ftString, 10},
    {"billing_state", ftString, 10}, {"customs_point_id", ftString, 40}, {"oms_order_id", ftString, 40},
    {"gnvlp", ftString, 10}, {"halt_doc_date", ftString, 50}, {"halt_date", ftString, 50},
    {"halt_doc_num", ftString, 50}, {"halt_id", ftString, 50}, {"sys_id", ftString, 50}, {"sys_name", ftString, 1000},
    {"packing_inn", ftString, 50}, {"packing_name", ftString, 300}, {"packing_id", ftString, 40},
    {"control_inn", ftString, 50}, {"control_name", ftString, 300}, {"control_id", ftString, 40},
    {"total_sold_part", ftString, 20}, {"withdrawal_type", ftString, 10}, {"withdrawal_type_text", ftString, 100},
    {"total_withdrawal_part", ftString, 20}, {"is_narcotic", ftString, 10}, {"id_in_invoices_marks", ftLargeint, 0},
    {"in_invoices_text", ftString, 100}, {"id_out_invoices_marks", ftLargeint, 0}, {"out_invoices_text", ftString, 100},
    {"out_invoices_doc_reason_code", ftString, 30}, {"out_invoices_doc_reason_name", ftString, 100},
    {"out_invoices_doc_reason_iscash", ftString, 1}, {"out_invoices_doc_reason_mdlp_rr", ftString, 1},
    {"balance", ftLargeint, 0}, {"balance_dnmr", ftInteger, 0}, {"balance_string", ftString, 50},
};
// Keys copied as they are.
const char *const kSGTINSPlainKeys[] = {
    "id", "inn", "gtin", "sgtin", "status", "batch", "owner", "emission_type", "federal_subject_code",
    "federal_subject_name", "prod_name", "sell_name", "full_prod_name", "reg_holder", "pack1_desc", "pack3_id",
    "source_type", "drug_code", "prod_d_name", "prod_form_name", "billing_info", "vzn_drug", "billing_state",
    "customs_point_id", "oms_order_id", "halt_doc_date", "halt_date", "halt_doc_num", "halt_id", "sys_id",
    "packing_inn", "packing_name", "packing_id", "control_inn", "control_name", "control_id", "total_sold_part",
    "total_withdrawal_part", "is_narcotic"};
// Dates that are kept as text: their columns are strings, and the value goes through
// FormatDateText instead of being stored as a date. Every name here is both a JSON key and a
// column of kSGTINSFields.
const char *const kSGTINSDateTextKeys[] = {"status_date", "release_date", "emission_operation_date",
                                           "last_tracing_op_date"};
// The ten columns of our marks, copied into the fields of the same names.
const char *const kOurMarksFields[] = {"id_in_invoices_marks",           "id_out_invoices_marks",
                                       "in_invoices_text",               "out_invoices_text",
                                       "out_invoices_doc_reason_code",   "out_invoices_doc_reason_name",
                                       "out_invoices_doc_reason_iscash", "out_invoices_doc_reason_mdlp_rr",
                                       "balance",                        "balance_dnmr",
                                       "balance_string"};

// The columns have the names of the JSON keys in "failed_entries", from which MDLPReadSGTINSPage
// fills them one by one.
const FieldSpec kSGTINSErrorFields[] = {{"sgtin", ftString, 50}, {"error_code", ftString, 20}, {"error_desc", ftString, 300}};

// The columns marked true are the ones whose JSON keys MDLPGetSGTINSPublic demands in every entry.
// Change this table and the list of required keys there together.
const FieldSpec kPublicFields[] = {
    {"IDPRIMARY", ftAutoInc, 0}, {"SSCC", ftString, 50}, {"SGTIN", ftString, 50, true}, {"GTIN", ftString, 100},
    {"SERIA", ftString, 50}, {"SHELF_LIFE", ftDateTime, 0}, {"PROD_NAME", ftString, 200, true},
    {"PROD_D_NAME", ftString, 50, true}, {"SELL_NAME", ftString, 200, true}, {"PROD_FORM_NAME", ftString, 200, true},
    {"REG_DATE", ftDateTime, 0, true}, {"REG_HOLDER", ftString, 200, true}, {"REG_NUMBER", ftString, 100, true},
    {"DRUG_CODE", ftString, 200, true}, {"EMISSION_TYPE", ftString, 10, true}, {"EMISSION_TYPE_TEXT", ftString, 100},
    {"MDLP_ID", ftString, 100, true}, {"NAME_ORG_LIST", ftString, 1000}, {"STATUS", ftString, 50, true},
    {"STATUS_TEXT", ftString, 100}, {"total_sold_part", ftString, 20}, {"withdrawal_type", ftString, 10},
    {"withdrawal_type_text", ftString, 100},
};
// A single column, because a failed entry of the public register may arrive as a bare code with
// nothing else to store.
const FieldSpec kFailedFields[] = {{"sgtin", ftString, 50}};

// The layout of a box row, shared by the boxes above and the boxes below in MDLPGetSSCCDown, which
// fills both through one lambda.
const FieldSpec kSSCCFields[] = {{"IDPRIMARY", ftAutoInc, 0}, {"SSCC", ftString, 50}, {"RELEASE_DATE", ftDateTime, 0},
                                 {"SYSTEM_SUBJ_ID", ftString, 50}, {"NAME_ORG_LIST", ftString, 1000}};
// The SGTINs inside a box. Column names are the upper-case form of the JSON keys, and the page
// loop of MDLPGetSSCCDown relies on that when it derives a key from a column name.
const FieldSpec kSSCCSGTINFields[] = {
    {"IDPRIMARY", ftAutoInc, 0}, {"ID", ftString, 100}, {"INN", ftString, 100}, {"GTIN", ftString, 100},
    {"SGTIN", ftString, 50}, {"STATUS", ftString, 50}, {"STATUS_TEXT", ftString, 100}, {"STATUS_DATE", ftDateTime, 0},
    {"BATCH", ftString, 100}, {"OWNER", ftString, 100}, {"EMISSION_TYPE", ftString, 50},
    {"EMISSION_TYPE_TEXT", ftString, 100}, {"RELEASE_DATE", ftDateTime, 0}, {"EMISSION_OPERATION_DATE", ftDateTime, 0},
    {"FEDERAL_SUBJECT_CODE", ftString, 50}, {"FEDERAL_SUBJECT_NAME", ftString, 100}, {"EXPIRATION_DATE", ftDateTime, 0},
    {"PROD_NAME", ftString, 100}, {"SELL_NAME", ftString, 100}, {"FULL_PROD_NAME", ftString, 100},
    {"REG_HOLDER", ftString, 100}, {"PACK3_ID", ftString, 50}, {"SOURCE_TYPE", ftString, 10},
    {"SOURCE_TYPE_TEXT", ftString, 100}, {"LAST_TRACING_OP_DATE", ftDateTime, 0}, {"DRUG_CODE", ftString, 100},
    {"PROD_D_NAME", ftString, 100}, {"PROD_FORM_NAME", ftString, 100}, {"OMS_ORDER_ID", ftString, 100},
    {"BILLING_INFO", ftString, 1000}, {"PAYNMENTS", ftString, 1000}, {"BILLING_STATE", ftString, 10},
    {"VZN_DRUG", ftString, 10}, {"GNVLP", ftString, 10}, {"PACKING_INN", ftString, 100},
    {"PACKING_NAME", ftString, 100}, {"PACKING_ID", ftString, 100}, {"CONTROL_INN", ftString, 100},
    {"CONTROL_NAME", ftString, 100}, {"CONTROL_ID", ftString, 100}, {"SYS_ID", ftString, 100},
    {"NAME_ORG_LIST", ftString, 1000}, {"PROD_FORM_NORM_NAME", ftString, 100}, {"PROD_D_NORM_NAME", ftString, 100},
    {"PROD_NORM_NAME", ftString, 100}, {"CUSTOMS_POINT_ID", ftString, 100},
};
// Columns copied without conversion; the key is the same name in lower case, so "PACK3_ID" is read
// from "pack3_id". STATUS, EMISSION_TYPE, SOURCE_TYPE and SYS_ID are absent because each of them
// also yields a second, descriptive column and is handled by itself.
const char *const kSSCCSGTINPlainKeys[] = {
    "ID", "INN", "GTIN", "SGTIN", "BATCH", "OWNER", "FEDERAL_SUBJECT_CODE", "FEDERAL_SUBJECT_NAME", "PROD_NAME",
    "SELL_NAME", "FULL_PROD_NAME", "REG_HOLDER", "PACK3_ID", "DRUG_CODE", "PROD_D_NAME", "PROD_FORM_NAME",
    "BILLING_INFO", "VZN_DRUG", "OMS_ORDER_ID", "PACKING_INN", "PACKING_NAME", "PACKING_ID", "CONTROL_INN",
    "CONTROL_NAME", "CONTROL_ID", "CUSTOMS_POINT_ID", "BILLING_STATE"};
// Columns stored as date and time. EXPIRATION_DATE is left out since its time part is dropped
// before it is stored.
const char *const kSSCCSGTINDateKeys[] = {"STATUS_DATE", "RELEASE_DATE", "EMISSION_OPERATION_DATE",
                                          "LAST_TRACING_OP_DATE"};

// MDLP_STORAGE_ID and MDLP_NAME exist in this layout and not in kPublicDownFields. parseNode looks
// for these columns to decide whether the owner has to be read, so adding them to the other table
// would make the owner keys compulsory there too.
const FieldSpec kPublicUpFields[] = {
    {"IDPRIMARY", ftAutoInc, 0},  {"SSCC", ftString, 50},          {"SSCC_PARENT", ftString, 50},
    {"CHILD_CNT", ftInteger, 0},  {"OPER_DT", ftDateTime, 0},      {"MDLP_STORAGE_ID", ftString, 50},
    {"MDLP_NAME", ftString, 200}, {"NAME_ORG_LIST", ftString, 1000}};
// Holds boxes and SGTINs in one table: a box row leaves SGTIN, STATUS, GTIN and SERIA NULL, while
// an SGTIN row leaves CHILD_CNT and OPER_DT NULL.
const FieldSpec kPublicDownFields[] = {
    {"IDPRIMARY", ftAutoInc, 0}, {"SSCC", ftString, 50},       {"SSCC_PARENT", ftString, 50},
    {"CHILD_CNT", ftInteger, 0}, {"OPER_DT", ftDateTime, 0},   {"SGTIN", ftString, 50},
    {"STATUS", ftString, 50},    {"STATUS_TEXT", ftString, 100}, {"GTIN", ftString, 100},
    {"SERIA", ftString, 100},    {"SHELF_LIFE", ftDateTime, 0}};

// The statement of our marks of one SGTIN at the place or organisation SYS_ID. A lot shipped by
// several invoices joins the SGTIN's incoming mark once per outgoing row, with NULL for the rows
// that did not carry it; "nulls last" puts the outgoing mark, when there is one, first (Firebird
// sorts NULL first by default, which showed a shipped code as not shipped).
const QString kOurMarksSQL = QStringLiteral(
    "select first 1   im.id as id_in_invoices_marks    ,oim.id as id_out_invoices_marks    ,case when im.id is null "
    "then null else '№ '||ii.number_doc||' от '||ii.date_doc||' Скл.: '||ii.id_storage||': '||orgs.name||' /Орг.: "
    "'||coalesce((select name from orgs where id = ii.id_orgs),'')  end as in_invoices_text   ,case when oim.id is "
    "null then null else '№ '||oi.number_doc||' от '||oi.date_doc||' Осн.: '||coalesce(odr.code,'')||': "
    "'||coalesce(odr.name,'')||' Скл.: '||oi.id_storage||': '||orgs.name||' /Орг.: '||coalesce((select name from orgs "
    "where id = oi.id_orgs),'')  end as out_invoices_text   ,case when oim.id is null then null else odr.code end as "
    "out_invoices_doc_reason_code   ,case when oim.id is null then null else odr.name end as "
    "out_invoices_doc_reason_name   ,case when oim.id is null then null else case when odr.is_cash_reason = 1 then "
    "'V' else null end end as out_invoices_doc_reason_iscash   ,case when oim.id is null then null else case when "
    "odr.mdlp_rr = 1 then 'V' else null end end as "
    "out_invoices_doc_reason_mdlp_rr,bal.BALANCE,bal.BALANCE_DNMR,get_rational_norm_string(bal.balance,bal.balance_"
    "dnmr) as BALANCE_STRING from orgs join in_invoices ii on ii.id_storage = orgs.id join in_invoices_rows iir on "
    "iir.id_in_invoices = ii.id join in_invoices_marks im on im.id_in_invoices_rows = iir.id left join "
    "out_invoices_rows oir on oir.id_in_invoices_rows = iir.id left join out_invoices_marks oim on "
    "oim.id_out_invoices_rows = oir.id and oim.sgtin = :sgtin left join out_invoices oi on oi.id = "
    "oir.id_out_invoices left join doc_reasons odr on odr.id = oi.id_doc_reasons left join get_balances(iir.id) bal "
    "on 1=1 where (orgs.MDLP_STORAGE_ID = :SYS_ID or orgs.MDLP_SYS_ID = :SYS_ID)       and im.sgtin = :SGTIN order "
    "by 1,2 nulls last");
// One id is matched against both id columns, for callers that do not know whether it names a place
// or an organisation.
const QString kSysNameSQL =
    QStringLiteral("select name from orgs where MDLP_STORAGE_ID = :SYS_ID or MDLP_SYS_ID = :SYS_ID");
// Several of our orgs may carry the same id, so this and the next statement can return more than
// one row; RegisterLookups::Names joins them.
const QString kNamesByStorageSQL = QStringLiteral("select name from orgs where mdlp_storage_id = :id");
const QString kNamesBySysSQL = QStringLiteral("select name from orgs where mdlp_sys_id = :id");

void define(MemDataSet &ds, const FieldSpec *specs, size_t count)
{
    // Closing and clearing first lets the same dataset be used again with another layout; whatever
    // rows it held are gone after this.
    ds.Close();
    ds.GetFieldDefs().Clear();
    // The definitions have to be complete before CreateDataSet, which builds the fields from them.
    for (size_t k = 0; k < count; ++k)
        ds.GetFieldDefs().Add(QString::fromLatin1(specs[k].Name), specs[k].Type, specs[k].Size, specs[k].Required);
    // Rows loaded from the service are not edits to be sent back, so no change log is kept for
    // them.
    ds.SetLogChanges(false);
    ds.CreateDataSet();
}
// Takes the number of columns from the array's type, so a table can grow without a count being
// kept elsewhere.
template <size_t N>
void define(MemDataSet &ds, const FieldSpec (&specs)[N]) { define(ds, specs, N); }
// For calls that add to what is already there: an open dataset keeps its rows and its layout, and
// a null pointer is accepted for an optional dataset.
template <size_t N>
void defineWhenClosed(MemDataSet *ds, const FieldSpec (&specs)[N])
{
    // An open dataset is used as it is, so it must already have the columns of this table. The
    // chunks of MDLPGetSGTINSByList depend on this: redefining here would leave just the rows of
    // the last chunk.
    if (ds && !ds->Active())
        define(*ds, specs, N);
}

// A JSON value as the text the service meant: strings as they are, whole numbers without a
// fraction, anything else (absent, null, arrays) empty.
QString jsonText(const QJsonValue &v) { return MDLPJsonText(v); }
QString text(const QJsonObject &o, const char *key) { return jsonText(o.value(QLatin1String(key))); }

// A text into a field, cut at the field's size as the client dataset does; empty leaves NULL.
void putText(Field *f, const QString &value)
{
    // Nothing is written for an empty text, so a freshly appended row keeps NULL. On a field that
    // already has a value, this would not clear it.
    if (value.isEmpty())
        return;
    // With a size of 10, a text of 12 characters is stored as its first 10; a size of 0 stores it
    // whole.
    f->SetValue(Variant(f->Size() > 0 ? value.left(f->Size()) : value));
}
void put(DataSet &ds, const QString &name, const QString &value) { putText(ds.FieldByName(name), value); }
void putValue(DataSet &ds, const QString &name, const Variant &value) { ds.FieldByName(name)->SetValue(value); }
// Drops the time of day, which is the fraction of the number: 45000.75 becomes 45000. A text that
// gives 0 stays 0, which putDate then treats as no date.
DateTime dateOf(const QString &s) { return std::floor(StrToDateTimeProtected(s)); }
// Zero means that there is no date. Storing it would show the base date of the calendar instead of
// an empty cell.
void putDate(DataSet &ds, const QString &name, DateTime d)
{
    if (d != 0)
        putValue(ds, name, Variant::fromDateTime(d));
}

// Cancels the row being filled when the work fails.
template <typename F>
void filling(DataSet &ds, F &&work)
{
    // The row must already be open by Append. Posting is left to the caller, because
    // MDLPReadSGTINSPage may still decide to drop a row that was filled without error.
    try {
        work();
    } catch (...) {
        // Checked because Cancel makes sense only while a row is being edited. Without the cancel,
        // a half-filled row would stay open and could be posted by the next operation on the
        // dataset.
        if (ds.State() == dsInsert || ds.State() == dsEdit)
            ds.Cancel();
        // Passes on the same exception, so its type still tells a user's stop or a 404 from other
        // failures.
        throw;
    }
}

template <typename F>
void withRegisterPrefix(const char *routine, F &&work)
{
    // EAbort is caught ahead of the general handler so that a stop by the user keeps its own text
    // and is not dressed up as an error of the routine.
    try {
        work();
    } catch (EAbort &) {
        throw;
    } catch (Exception &e) {
        // The exception is changed in place and rethrown with a bare throw, which keeps its actual
        // type; callers can go on catching the specific class and still see the routine's name.
        e.setMessage(QStringLiteral("Ошибка (") + QLatin1String(routine) + QStringLiteral("): ") + e.message());
        throw;
    }
}

// Parses an answer whose top level must be an object. Broken JSON and a top-level array are
// refused alike, with the whole answer after the message so that the user can see what came back.
QJsonObject answerObject(const QString &answer, const QString &message)
{
    QJsonParseError err;
    // QJsonDocument reads UTF-8 bytes, hence the conversion from the QString.
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw EMDLP(message + answer);
    return doc.object();
}

// A list of SGTINs as a JSON array, every value escaped.
QString sgtinArray(const QStringList &codes, int from, int count)
{
    // The result is an object member without braces, such as "sgtins":["a","b"], ready to be put
    // inside a filter. The quoted name also matters to MDLPGetSGTINS, which looks for it to choose
    // the request by list.
    QString out = QStringLiteral("\"sgtins\":[");
    // The caller guarantees that from + count does not pass the end of the list; the chunk loops
    // do so with std::min.
    for (int k = from; k < from + count; ++k) {
        if (k > from)
            out += QLatin1Char(',');
        out += QLatin1Char('"') + JSONEscapeString(codes[k]) + QLatin1Char('"');
    }
    return out + QLatin1Char(']');
}

// Turns a stop request into EAbort, which unwinds through the fillers and reaches the caller
// without a prefix. A null wait object means that the call cannot be stopped here.
void pollStop(TMyWait *wait)
{
    if (wait && wait->CheckStop())
        throw EAbort(QStringLiteral("Остановлено пользователем"));
}

// The database statements of one call on the calling thread's attachment, prepared once; the
// attachment is asked for at the first statement.
class RegisterLookups : public MDLPRegisterNames
{
public:
    // The names of the statement's rows joined by Separator; NULL when none. The rows of one
    // call mostly name a few ids: each is asked once.
    Variant Names(Column Of, const QString &id, const QString &separator) override
    {
        // Picks one of three fixed texts. The chosen text also serves as part of the memory key,
        // so the same id asked as a place and as an organisation is remembered separately.
        const QString &sql = Of == ByStorage ? kNamesByStorageSQL : Of == BySys ? kNamesBySysSQL : kSysNameSQL;
        auto known = FNames.find({sql, id});
        // Only the latest separator is remembered for an id. Asking again with another one, say ",
        // " after "; ", runs the query once more and replaces the stored text.
        if (known != FNames.end() && known->second.first == separator)
            return known->second.second;
        fb::Statement &q = statement(sql);
        fb::SetParamValues(q, {Variant(id)});
        q.Execute();
        QStringList names;
        while (!q.Eof() && q.HasRow()) {
            names << q.Value(0).toString();
            if (!q.Next())
                break;
        }
        // The prepared statement is used again for the next id, and Firebird does not execute a
        // statement whose cursor is still open.
        q.closeCursor();
        // An id without any row is remembered as NULL too, so an unknown id costs one query per
        // call and not one per row.
        const Variant result = names.isEmpty() ? Variant::null() : Variant(names.join(separator));
        FNames[std::pair{sql, id}] = {separator, result};
        return result;
    }
    // Our marks of the row's SGTIN into its fields; false when none was found.
    bool OurMarks(DataSet &ds, const QString &sgtin, const QString &sysId)
    {
        // One row at most comes back, because the statement asks for the first one. When there is
        // none, the fields of the new row stay NULL, which keepsOurStatus reads as "not ours".
        fb::Statement &q = statement(kOurMarksSQL);
        q.SetParam(QStringLiteral("SGTIN"), Variant(sgtin));
        q.SetParam(QStringLiteral("SYS_ID"), Variant(sysId));
        q.Execute();
        const bool found = !q.Eof() && q.HasRow();
        if (found) {
            // The columns and fields are found once per call and dataset.
            if (FOurMarksOf != &ds) {
                FOurMarksOf = &ds;
                FOurMarks.clear();
                for (const char *name : kOurMarksFields)
                    FOurMarks.push_back({q.FieldIndex(QString::fromLatin1(name)), ds.FieldByName(QString::fromLatin1(name))});
            }
            for (const auto &[column, f] : FOurMarks) {
                // NULL is written explicitly, texts go through putText to be cut at the column
                // size, and the ids and balances keep their numeric type.
                const Variant v = q.Value(column);
                if (v.isNull())
                    f->SetValue(Variant::null());
                else if (f->DataType() == ftString)
                    putText(f, v.toString());
                else
                    f->SetValue(v);
            }
        }
        q.closeCursor();
        return found;
    }

private:
    // Returns the prepared statement for this text, creating it at first use. Later calls with the
    // same text get the same object, so a caller has to close its cursor before asking for it
    // again.
    fb::Statement &statement(const QString &sql)
    {
        auto &slot = FStatements[sql];
        if (!slot) {
            // The scope is opened here and not in the constructor, so a call that never needs our
            // database does not ask for a connection.
            if (!FScope)
                FScope.emplace(MDLPCallingThreadDatabase(), false);
            slot = std::make_unique<fb::Statement>(nullptr, FScope->transaction());
            slot->SetSQL(sql);
            slot->Prepare();
        }
        return *slot;
    }
    // Must stay declared ahead of FStatements: members are destroyed in reverse order, and the
    // statements work in this scope's transaction, so they have to go first.
    std::optional<fb::WorkScope> FScope;
    // Keyed by the SQL text. Map nodes do not move, so a reference handed out by statement() stays
    // valid when further statements are added.
    std::map<QString, std::unique_ptr<fb::Statement>> FStatements;
    // From (statement text, id) to (separator, joined names). It lives as long as the call, so a
    // renamed org is seen by the next call.
    std::map<std::pair<QString, QString>, std::pair<QString, Variant>> FNames;
    // Tells for which dataset FOurMarks was built; it is compared by address and not used to reach
    // the dataset.
    const DataSet *FOurMarksOf = nullptr;
    std::vector<std::pair<int, Field *>> FOurMarks;
};

// For the "sys_id" of the SGTIN register, matched against both id columns, unlike serviceIdNames,
// which chooses one of them by the form of the id.
Variant sysName(MDLPRegisterNames &names, const QString &sysId)
{
    return names.Names(MDLPRegisterNames::ByEither, sysId, QStringLiteral("; "));
}
// A non-zero integer is a place id, anything else an organisation id.
Variant serviceIdNames(MDLPRegisterNames &names, const QString &id)
{
    // "00000000012345" parses to 12345 and is looked up as a place; a value with letters or dashes
    // does not parse and is looked up as an organisation, and so is "0". The id is passed on as it
    // came, leading zeros included, because the column holds text to be compared.
    bool ok = false;
    const qint64 n = id.trimmed().toLongLong(&ok);
    return names.Names(ok && n != 0 ? MDLPRegisterNames::ByStorage : MDLPRegisterNames::BySys, id, QStringLiteral("; "));
}
// Tries the id as a place first and asks for the organisation only when no place has it. The order
// decides the result if both columns contain the same id.
Variant publicNames(MDLPRegisterNames &names, const QString &branch)
{
    const Variant byPlace = names.Names(MDLPRegisterNames::ByStorage, branch, QStringLiteral(", "));
    return byPlace.isNull() ? names.Names(MDLPRegisterNames::BySys, branch, QStringLiteral(", ")) : byPlace;
}

// Decides by the columns that OurMarks has just filled whether a row fits the status the user
// chose. A row with an incoming mark alone fits 2 and 6; one with both marks and a cash reason
// fits 2, 3 and 4. The row must still be open, since the caller cancels it on false.
bool keepsOurStatus(const DataSet &ds, int status)
{
    // The cash and MDLP flags are 'V' or NULL in the statement, so testing for NULL is enough to
    // read them.
    auto has = [&](const char *name) { return !ds.FieldByName(QString::fromLatin1(name))->IsNull(); };
    const bool in = has("id_in_invoices_marks"), out = has("id_out_invoices_marks");
    // Status 1 is the one that accepts rows without an incoming mark, so a lookup that found
    // nothing must still reach this switch.
    switch (status) {
    case 1: return !in;
    case 2: return in;
    case 3: return in && out;
    case 4: return in && out && has("out_invoices_doc_reason_iscash");
    case 5: return in && out && has("out_invoices_doc_reason_mdlp_rr");
    case 6: return in && !out;
    default: return true;
    }
}

// The element's position is zero-based, as in the loops that call this.
QString elementMissing(int i, const char *array, const QString &answer)
{
    return QStringLiteral("Не найден элемент под номером ") + QString::number(i) + QStringLiteral(" в массиве \"")
           + QLatin1String(array) + QStringLiteral("\": ") + kRegCRLF + answer;
}
QString elementType(int i, const char *array, const QString &answer)
{
    return QStringLiteral("Неожиданный тип элемента ") + QString::number(i) + QStringLiteral(" в массиве \"")
           + QLatin1String(array) + QStringLiteral("\": ") + kRegCRLF + answer;
}
QString notFound(const QString &what, const QString &answer)
{
    return QStringLiteral("Неожиданный ответ сервера (не найден ") + what + QStringLiteral("): ") + kRegCRLF + answer;
}
QString wrongType(const QString &what, const QString &answer)
{
    return QStringLiteral("Неожиданный ответ сервера (неожиданный тип ") + what + QStringLiteral("): ") + kRegCRLF + answer;
}

// The array under key of an answer, refused as missing or of another type under Name.
QJsonArray requiredArray(const QJsonObject &o, const char *key, const QString &name, const QString &answer)
{
    if (!o.contains(QLatin1String(key)))
        throw EMDLP(notFound(name, answer));
    if (!o.value(QLatin1String(key)).isArray())
        throw EMDLP(wrongType(name, answer));
    return o.value(QLatin1String(key)).toArray();
}

// The SSCC checks of both hierarchy calls.
void checkSSCC(const QString &sscc)
{
    // The callers trim the text again for themselves; this function checks and returns nothing.
    const QString s = sscc.trimmed();
    if (s.isEmpty())
        throw EMDLP(QStringLiteral("Не указан SSCC, для которого требуется сделать запрос"));
    // Compares with '0' to '9' directly, so digits of other scripts are refused. The SSCC becomes
    // part of the request path, and plain digits need no escaping there.
    bool digits = true, nonZero = false;
    for (QChar c : s) {
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        nonZero = nonZero || (c != QLatin1Char('0'));
    }
    // A code of zeros alone is refused with the same message as one with letters. This test runs
    // before the length test, so "12a" is reported for its characters and "123" for its length.
    if (!digits || !nonZero)
        throw EMDLP(QStringLiteral("Некорректный SSCC (должны быть только цифры), запрос невозможен"));
    if (s.length() != kSSCCLength)
        throw EMDLP(QStringLiteral("Некорректный SSCC (длина должна составлять ") + QString::number(kSSCCLength)
                    + QStringLiteral(" символов), запрос невозможен"));
}

// Fills an open row with what the service says about one SGTIN; the caller appends before and
// posts or cancels after. The columns of our own marks are not touched here and stay NULL until
// OurMarks is asked.
void fillSGTINSRow(DataSet &ds, const QJsonObject &o, qint64 idOrg, MDLPRegisterNames &db)
{
    putValue(ds, QStringLiteral("ID_ORG"), Variant(idOrg));
    // Key and column have the same name in this register, so one string serves both.
    for (const char *key : kSGTINSPlainKeys)
        put(ds, QString::fromLatin1(key), text(o, key));
    for (const char *key : kSGTINSDateTextKeys)
        put(ds, QString::fromLatin1(key), FormatDateText(text(o, key)));
    put(ds, QStringLiteral("status_text"), MDLPSGTINStatusText(text(o, "status")));
    // The column is a pure date, so the time part is cut off first.
    putDate(ds, QStringLiteral("expiration_date"), dateOf(text(o, "expiration_date")));
    const QString sysId = text(o, "sys_id");
    putValue(ds, QStringLiteral("sys_name"), sysName(db, sysId));
    // The reason may come under either key. "withdrawal_type" wins whenever it is present, even
    // with a null value; "exit_type" is read when the other is absent.
    const QString wt = o.contains(QLatin1String("withdrawal_type")) ? text(o, "withdrawal_type") : text(o, "exit_type");
    put(ds, QStringLiteral("withdrawal_type"), wt);
    // An empty reason converts to 0, so the text function gets 0 for goods that have none.
    put(ds, QStringLiteral("withdrawal_type_text"), MDLPSGTINWithdrawalTypeText(wt.toInt()));
}

} // namespace

// Lets a caller open the dataset before the first request. MDLPGetSGTINS then finds it active and
// adds rows to it instead of defining it.
void MDLPDefineSGTINSDataSet(MemDataSet &DataSet) { define(DataSet, kSGTINSFields); }
void MDLPDefineSGTINSErrorDataSet(MemDataSet &DataSet) { define(DataSet, kSGTINSErrorFields); }
// Gives a caller the empty layouts in advance. MDLPGetSSCCDownPublic defines both datasets anew
// anyway, so rows put in between do not survive that call.
void MDLPDefinePublicHierarchyDataSets(MemDataSet &UpDataSet, MemDataSet &DownDataSet)
{
    define(UpDataSet, kPublicUpFields);
    define(DownDataSet, kPublicDownFields);
}

const QString &MDLPOurMarksSQL() { return kOurMarksSQL; }

// Maps codes 1 to 5 to their texts, ignoring spaces around the number: "2" gives the second name.
// Anything else comes back with a question mark, "7" as "7: ?". An empty code would give ": ?",
// which is why MDLPGetSSCCDown tests for empty before calling.
QString MDLPFinancingSourceText(const QString &Code)
{
    static const char *const names[] = {"Собственные средства", "Средства федерального бюджета",
                                        "Средства регионального бюджета", "Средства бюджетов внебюджетных фондов",
                                        "Смешанные средства бюджетов"};
    bool ok = false;
    const int n = Code.trimmed().toInt(&ok);
    if (ok && n >= 1 && n <= 5)
        return QString::fromUtf8(names[n - 1]);
    return Code + QStringLiteral(": ?");
}

bool MDLPReadSGTINSPage(const QString &Answer, int WithdrawalType, qint64 IDOrg, MDLPRegisterNames &Names, MemDataSet *DataSet,
                        MemDataSet *ErrorDataSet, int &Total, int &Kept, int &Loaded,
                        const std::function<bool(const QString &Sgtin, const QString &SysId)> &OurMarks, TMyWait *Wait,
                        const QString &WaitText)
{
    // Reads one answer into the datasets. Total is overwritten from the answer, whereas Kept and
    // Loaded go on from the pages before. The result is true when the caller should ask for no
    // further page. DataSet must be open; ErrorDataSet and Wait may be null.
    const QJsonObject root = answerObject(Answer, QStringLiteral("Неожиданный ответ сервера МДЛП:") + kRegCRLF);
    if (!root.contains(QLatin1String("total")) || !MDLPJsonCount(root.value(QLatin1String("total")), Total))
        throw EMDLP(QStringLiteral("Неожиданный ответ сервера МДЛП(JSONPair): ") + kRegCRLF + Answer);
    if (!root.contains(QLatin1String("entries")))
        throw EMDLP(QStringLiteral("Неожиданный ответ сервера МДЛП(не найден \"entries\"):") + kRegCRLF + Answer);
    if (!root.value(QLatin1String("entries")).isArray())
        throw EMDLP(QStringLiteral("Неожиданный ответ сервера МДЛП (\"entries\" не является массивом):") + kRegCRLF
                    + Answer);
    const QJsonArray entries = root.value(QLatin1String("entries")).toArray();
    // The rows posted before a bad element remain, while Loaded is raised only after the whole
    // page has been read.
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries[i].isObject())
            throw EMDLP(entries[i].isUndefined() ? elementMissing(i, "entries", Answer)
                                                 : elementType(i, "entries", Answer));
        const QJsonObject o = entries[i].toObject();
        DataSet->Append();
        // Set inside the guarded work and used after it, so that the decision to post or cancel is
        // taken once the filling has succeeded.
        bool keep = true;
        filling(*DataSet, [&] {
            fillSGTINSRow(*DataSet, o, IDOrg, Names);
            // Zero means no filter. The test comes ahead of the lookup of our marks, which spares
            // a database query for a row that will be dropped anyway.
            if (WithdrawalType != 0
                && DataSet->FieldByName(QStringLiteral("withdrawal_type"))->AsString()
                       != QString::number(WithdrawalType))
                keep = false;
            const QString sgtin = text(o, "sgtin");
            // An entry without an SGTIN cannot be looked up and is kept, whatever status of ours
            // was asked for.
            if (keep && OurMarks && !sgtin.isEmpty())
                keep = OurMarks(sgtin, text(o, "sys_id"));
        });
        if (keep) {
            DataSet->Post();
        } else {
            DataSet->Cancel();
            // The whole page is added to Kept below, so dropped rows are taken off in advance.
            // With 100 entries of which 30 are dropped, Kept goes from 0 to -30 and ends at 70.
            --Kept;
        }
        pollStop(Wait);
    }
    Loaded += int(entries.size());
    Kept += int(entries.size());
    // Requiring more than one also keeps the division below away from a zero total.
    if (Wait && Total > 1) {
        // Multiplied as 64-bit: 300000 loaded rows times a bar maximum of 10000 is 3000000000,
        // more than an int can hold.
        Wait->SetProgressBarPos(int(qint64(Loaded) * Wait->ProgressBarMax() / Total));
        // Shows "70/100" when rows were dropped and plain "100" when none were.
        const QString chosen =
            Kept != Loaded ? QString::number(Kept) + QLatin1Char('/') + QString::number(Loaded) : QString::number(Loaded);
        Wait->SetAdvancedText(WaitText + (WaitText.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("выбрано: ")
                              + chosen + QStringLiteral(" из ") + QString::number(Total));
        pollStop(Wait);
    }
    // Without an error dataset the refused codes are neither read nor counted.
    if (ErrorDataSet && root.contains(QLatin1String("failed_entries"))) {
        if (!root.value(QLatin1String("failed_entries")).isArray())
            throw EMDLP(QStringLiteral("Неожиданный ответ сервера МДЛП (\"failed_entries\" не является массивом):")
                        + kRegCRLF + Answer);
        const QJsonArray failed = root.value(QLatin1String("failed_entries")).toArray();
        for (int i = 0; i < failed.size(); ++i) {
            if (!failed[i].isObject())
                throw EMDLP(failed[i].isUndefined() ? elementMissing(i, "failed_entries", Answer)
                                                    : elementType(i, "failed_entries", Answer));
            const QJsonObject f = failed[i].toObject();
            // These rows go through the same open, fill and post steps as the main ones, so a
            // failure here does not leave an open row either.
            ErrorDataSet->Append();
            filling(*ErrorDataSet, [&] {
                put(*ErrorDataSet, QStringLiteral("sgtin"), text(f, "sgtin"));
                put(*ErrorDataSet, QStringLiteral("error_code"), text(f, "error_code"));
                put(*ErrorDataSet, QStringLiteral("error_desc"), text(f, "error_desc"));
            });
            ErrorDataSet->Post();
        }
        Loaded += int(failed.size());
        if (failed.size() < kPageSize)
            return true;
    }
    // A page without entries before the total would ask for the same page forever.
    return entries.isEmpty();
}

void MDLPGetSGTINS(const QString &Filter, int WithdrawalType, bool AddOurInfo, TMyWait *Wait, int &Total, int &Kept,
                   int &Loaded, MemDataSet *ErrorDataSet, MemDataSet *DataSet, int OurStatus, qint64 IDOrg)
{
    // Loads every page of one query. Filter is the inside of the JSON filter object, without its
    // braces, and goes into the body unescaped, so the caller has to supply valid JSON members.
    // Running this again on an open dataset adds rows while the three counters start from zero.
    withRegisterPrefix("MDLPGetSGTINS", [&] {
        defineWhenClosed(DataSet, kSGTINSFields);
        defineWhenClosed(ErrorDataSet, kSGTINSErrorFields);
        Total = Kept = Loaded = 0;
        const QString remembered = Wait ? Wait->AdvancedText() : QString();
        RegisterLookups db;
        // For a Filter of "gtin":"1" the body is
        // {"filter":{"gtin":"1"},"start_from":<SF>,"count":100}; the placeholder is replaced for
        // each page.
        const QString bodyTemplate = QStringLiteral("{\"filter\":{") + Filter
                                     + QStringLiteral("},\"start_from\":<SF>,\"count\":") + QString::number(kPageSize)
                                     + QLatin1Char('}');
        // Stays empty when our information is not wanted. The page reader then skips the lookup,
        // and OurStatus has no effect.
        std::function<bool(const QString &, const QString &)> ourMarks;
        if (AddOurInfo)
            ourMarks = [&](const QString &sgtin, const QString &sysId) {
                // The result is ignored on purpose: a code that we do not have must still be
                // judged, since status 1 asks for exactly those.
                db.OurMarks(*DataSet, sgtin, sysId);
                // Values outside 1 to 6 mean that every row is kept.
                return OurStatus < 1 || OurStatus > 6 || keepsOurStatus(*DataSet, OurStatus);
            };
        // The service has separate methods for a list of codes and for a general filter. The
        // choice is made from the body's text, so a filter that contains the "sgtins" member
        // always goes to the list method, with the throttle name that belongs to it.
        const bool byList = bodyTemplate.contains(QLatin1String("\"sgtins\""));
        const QString path = QStringLiteral("reestr/sgtin/") + (byList ? QStringLiteral("sgtins-by-list") : QStringLiteral("filter"));
        const QString throttle = byList ? QStringLiteral("SGTINS_BY_LIST") : QStringLiteral("SGTIN_FILTER");
        try {
            // The total is unknown until the first answer, so the first request is unconditional.
            // For 250 rows the pages start at 0, 100 and 200, and the loop ends with Loaded at
            // 250.
            do {
                QString answer;
                QString body = bodyTemplate;
                // Loaded is the number of entries already received, dropped ones included. Using
                // Kept here would fetch some entries twice.
                body.replace(QLatin1String("<SF>"), QString::number(Loaded));
                MDLPQueryString(QStringLiteral("POST"), path, body, answer, false, false, 0, Wait, throttle, QStringList(), IDOrg);
                const bool last = MDLPReadSGTINSPage(answer, WithdrawalType, IDOrg, db, DataSet, ErrorDataSet, Total, Kept, Loaded,
                                                     ourMarks, Wait, remembered);
                if (last)
                    break;
            } while (Loaded < Total);
        } catch (...) {
            // The page reader overwrites the window's text with its progress, so it is put back on
            // failure as well as on success.
            if (Wait)
                Wait->SetAdvancedText(remembered);
            throw;
        }
        if (Wait)
            Wait->SetAdvancedText(remembered);
    });
}

void MDLPGetSGTINSByList(const QStringList &SGTINs, bool AddOurInfo, TMyWait *Wait, int &Total, int &Kept, int &Loaded,
                         MemDataSet *ErrorDataSet, MemDataSet *DataSet, int OurStatus, qint64 IDOrg)
{
    // Kept from before the loop because the text is replaced for each chunk; MDLPGetSGTINS
    // restores only what it found at its own start.
    const QString remembered = Wait ? Wait->AdvancedText() : QString();
    // MDLPGetSGTINS zeroes the counters it is given, so each chunk gets these local ones and the
    // caller's are summed from them.
    int total = 0, kept = 0, loaded = 0;
    Total = Kept = Loaded = 0;
    // 1200 codes make three calls of 500, 500 and 200. An empty list sends nothing and leaves the
    // counters at zero.
    for (int from = 0; from < SGTINs.size(); from += kListChunk) {
        const int count = std::min<int>(kListChunk, int(SGTINs.size()) - from);
        if (Wait) {
            // A stop noticed between chunks ends the loop without an exception, so the caller gets
            // the rows and sums of the chunks done so far. A stop inside a chunk comes out as
            // EAbort instead.
            if (Wait->CheckStop())
                break;
            if (SGTINs.size() > 1)
                Wait->SetAdvancedText(QStringLiteral("Запрос в нашем реестре по списку SGTIN: ") + QString::number(from + count)
                                      + QStringLiteral(" из ") + QString::number(SGTINs.size()));
        }
        // The zero is the withdrawal filter, which is not offered for lists. The datasets are
        // defined by the first chunk if they were closed, and the later chunks add to them.
        MDLPGetSGTINS(sgtinArray(SGTINs, from, count), 0, AddOurInfo, Wait, total, kept, loaded, ErrorDataSet, DataSet,
                      OurStatus, IDOrg);
        // Added after the chunk has returned, so a chunk that throws does not contribute to the
        // sums.
        Total += total;
        Kept += kept;
        Loaded += loaded;
    }
    if (Wait)
        Wait->SetAdvancedText(remembered);
}

void MDLPGetSGTINSPublic(const QStringList &SGTINs, MemDataSet *DataSet, TMyWait *Wait, QString *Answer,
                         MemDataSet *FailedDataSet, qint64 IDOrg)
{
    withRegisterPrefix("MDLPGetSGTINSPublic", [&] {
        // An empty list is an error here, unlike in MDLPGetSGTINSByList, where it just yields
        // nothing.
        if (SGTINs.isEmpty())
            throw EMDLP(QStringLiteral("Не указан список SGTIN, для которых требуется сделать запрос"));
        // Cleared once, because the raw answers of all chunks are then appended to it.
        if (Answer)
            Answer->clear();
        // Open datasets are added to, so a caller that wants a fresh result has to close them or
        // empty them first.
        defineWhenClosed(DataSet, kPublicFields);
        defineWhenClosed(FailedDataSet, kFailedFields);
        RegisterLookups db;
        // Each chunk is answered in one piece, without paging, so there is no start position or
        // total to follow.
        for (int from = 0; from < SGTINs.size(); from += kListChunk) {
            const int count = std::min<int>(kListChunk, int(SGTINs.size()) - from);
            const QString body = QStringLiteral("{\"filter\":{") + sgtinArray(SGTINs, from, count) + QStringLiteral("}}");
            QString answer;
            MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr/sgtin/public/sgtins-by-list"), body, answer, false,
                            false, 0, Wait, QStringLiteral("PUBLIC_SGTINS_BY_LIST"), QStringList(), IDOrg);
            // Stored before the answer is parsed, so the caller can still look at the text when
            // the parsing below throws.
            if (Answer)
                *Answer += (Answer->isEmpty() ? QString() : kRegCRLF) + answer;
            const QJsonObject root = answerObject(answer, QStringLiteral("Неожиданный ответ сервера:") + kRegCRLF);
            const QJsonArray entries = requiredArray(root, "entries", QStringLiteral("ENTRIES"), answer);
            for (int i = 0; i < entries.size(); ++i) {
                if (!entries[i].isObject())
                    throw EMDLP(elementType(i, "ENTRIES", answer));
                const QJsonObject o = entries[i].toObject();
                DataSet->Append();
                filling(*DataSet, [&] {
                    // Required keys: (key, field, name in the message).
                    static const char *const required[][3] = {
                        {"sgtin", "SGTIN", "SGTIN"},           {"prod_name", "PROD_NAME", "PROD_NAME"},
                        {"sell_name", "SELL_NAME", "SELL_NAME"}, {"prod_d_name", "PROD_D_NAME", "PROD_D_NAME"},
                        {"prod_form_name", "PROD_FORM_NAME", "PROD_FORM_NAME"},
                        {"reg_date", "REG_DATE", "REG_DATE"},   {"reg_number", "REG_NUMBER", "REG_NUMBER"},
                        {"drug_code", "DRUG_CODE", "DRUG_CODE"}, {"reg_holder", "REG_HOLDER", "REG_HOLDER"},
                        {"status", "STATUS", "status"},         {"emission_type", "EMISSION_TYPE", "EMISSION_TYPE"},
                        {"branch_id", "MDLP_ID", "BRANCH_ID"}};
                    // All keys are tested before anything is written. Only their presence counts:
                    // a key with an empty or null value passes and leaves its column NULL.
                    for (const auto &r : required)
                        if (!o.contains(QLatin1String(r[0])))
                            throw EMDLP(notFound(QLatin1String(r[2]), answer));
                    put(*DataSet, QStringLiteral("SSCC"), text(o, "sscc"));
                    put(*DataSet, QStringLiteral("SERIA"), text(o, "batch"));
                    // Kept with its time of day, unlike the expiration date in the other two SGTIN
                    // readers, which goes through dateOf.
                    putDate(*DataSet, QStringLiteral("SHELF_LIFE"), StrToDateTimeProtected(text(o, "expiration_date")));
                    for (const auto &r : required) {
                        // Recognised by the column name, since this is the one required value that
                        // goes into a date column; the rest are written as text.
                        if (QLatin1String(r[1]) == QLatin1String("REG_DATE"))
                            putDate(*DataSet, QStringLiteral("REG_DATE"), StrToDateTimeProtected(text(o, r[0])));
                        else
                            put(*DataSet, QLatin1String(r[1]), text(o, r[0]));
                    }
                    put(*DataSet, QStringLiteral("EMISSION_TYPE_TEXT"), MDLPEmissionTypeText(text(o, "emission_type"), false));
                    put(*DataSet, QStringLiteral("STATUS_TEXT"), MDLPSGTINStatusText(text(o, "status")));
                    const QString branch = text(o, "branch_id");
                    // An empty branch would match none of our orgs, so no query is spent on it.
                    if (!branch.isEmpty())
                        putValue(*DataSet, QStringLiteral("NAME_ORG_LIST"), publicNames(db, branch));
                    put(*DataSet, QStringLiteral("total_sold_part"), text(o, "total_sold_part"));
                    const QString wt =
                        o.contains(QLatin1String("withdrawal_type")) ? text(o, "withdrawal_type") : text(o, "exit_type");
                    put(*DataSet, QStringLiteral("withdrawal_type"), wt);
                    put(*DataSet, QStringLiteral("withdrawal_type_text"), MDLPSGTINWithdrawalTypeText(wt.toInt()));
                });
                DataSet->Post();
            }
            if (FailedDataSet && root.contains(QLatin1String("failed_entries"))) {
                if (!root.value(QLatin1String("failed_entries")).isArray())
                    throw EMDLP(QStringLiteral("Неожиданный ответ сервера МДЛП (\"failed_entries\" не является массивом):")
                                + kRegCRLF + answer);
                const QJsonArray failed = root.value(QLatin1String("failed_entries")).toArray();
                for (int i = 0; i < failed.size(); ++i) {
                    if (failed[i].isUndefined())
                        throw EMDLP(elementMissing(i, "failed_entries", answer));
                    FailedDataSet->Append();
                    filling(*FailedDataSet, [&] {
                        // An element may be an object with an "sgtin" key or the code itself as a
                        // plain string; both give the same row.
                        const QJsonValue v = failed[i];
                        put(*FailedDataSet, QStringLiteral("sgtin"),
                            v.isObject() ? text(v.toObject(), "sgtin") : jsonText(v));
                    });
                    FailedDataSet->Post();
                }
                pollStop(Wait);
            }
        }
    });
}

void MDLPGetSSCCDown(const QString &SSCC, MemDataSet *SSCCDataSet, MemDataSet *SGTINDataSet, TMyWait *Wait,
                     MemDataSet *UpDataSet, qint64 IDOrg)
{
    withRegisterPrefix("MDLPGetSSCCDown", [&] {
        // Runs before the datasets are redefined, so a mistyped SSCC does not wipe what they
        // showed.
        checkSSCC(SSCC);
        const QString sscc = SSCC.trimmed();
        // Always rebuilt, in contrast to the SGTIN calls: the result describes one box, and rows
        // of an earlier box must not mix with it.
        define(*SSCCDataSet, kSSCCFields);
        define(*SGTINDataSet, kSSCCSGTINFields);
        if (UpDataSet)
            define(*UpDataSet, kSSCCFields);
        RegisterLookups db;
        // A 404 from either request counts as an end of data and not as an error. If the hierarchy
        // request gives it, the request for the SGTINs is not sent and all the datasets stay
        // empty.
        try {
            QString answer;
            MDLPQueryString(QStringLiteral("GET"), QStringLiteral("reestr/sscc/") + sscc + QStringLiteral("/hierarchy"),
                            QString(), answer, false, false, 0, Wait, QStringLiteral("SSCC_HIERARCHY"), QStringList(), IDOrg);
            const QJsonObject root = answerObject(answer, QStringLiteral("Неожиданный ответ сервера:") + kRegCRLF);
            // One box row of "up" or "down" (Part names the array in the messages).
            auto boxRow = [&](MemDataSet &ds, const QJsonObject &o, const QString &part) {
                ds.Append();
                filling(ds, [&] {
                    if (!o.contains(QLatin1String("release_date")))
                        throw EMDLP(notFound(part + QStringLiteral(".RELEASE_DATE"), answer));
                    if (!o.contains(QLatin1String("system_subj_id")))
                        throw EMDLP(notFound(part + QStringLiteral(".SYSTEM_SUBJ_ID"), answer));
                    put(ds, QStringLiteral("SSCC"), text(o, "sscc"));
                    putDate(ds, QStringLiteral("RELEASE_DATE"), StrToDateTimeProtected(text(o, "release_date")));
                    const QString subj = text(o, "system_subj_id");
                    put(ds, QStringLiteral("SYSTEM_SUBJ_ID"), subj);
                    putValue(ds, QStringLiteral("NAME_ORG_LIST"), serviceIdNames(db, subj));
                });
                ds.Post();
            };
            // Without a dataset for the boxes above, "up" is not looked at, so its absence is no
            // error then.
            if (UpDataSet) {
                const QJsonArray up = requiredArray(root, "up", QStringLiteral("UP"), answer);
                // Goes from the last element to the first, so the rows stand in the reverse order
                // of the answer.
                for (int i = int(up.size()) - 1; i >= 0; --i) {
                    if (!up[i].isObject())
                        throw EMDLP(elementType(i, "UP", answer));
                    const QJsonObject o = up[i].toObject();
                    if (!o.contains(QLatin1String("sscc")))
                        throw EMDLP(notFound(QStringLiteral("UP.SSCC"), answer));
                    boxRow(*UpDataSet, o, QStringLiteral("UP"));
                }
            }
            const QJsonArray down = requiredArray(root, "down", QStringLiteral("down"), answer);
            for (int i = 0; i < down.size(); ++i) {
                if (!down[i].isObject())
                    throw EMDLP(elementType(i, "DOWN", answer));
                const QJsonObject o = down[i].toObject();
                if (!o.contains(QLatin1String("sscc")))
                    throw EMDLP(notFound(QStringLiteral("DOWN.SSCC"), answer));
                // The box that was asked about can itself be listed in "down"; it is left out so
                // that the dataset holds just the boxes inside it.
                if (text(o, "sscc") != sscc)
                    boxRow(*SSCCDataSet, o, QStringLiteral("DOWN"));
            }

            // The SGTINs inside, page by page.
            int total = 0, loaded = 0;
            bool first = true;
            do {
                // The filter is empty because the path already names the box. Both numbers follow
                // the same scheme as in MDLPGetSGTINS.
                const QString body = QStringLiteral("{\"filter\":{},\"start_from\": ") + QString::number(loaded)
                                     + QStringLiteral(",\"count\":") + QString::number(kPageSize) + QLatin1Char('}');
                MDLPQueryString(QStringLiteral("POST"), QStringLiteral("reestr/sscc/") + sscc + QStringLiteral("/sgtins"), body,
                                answer, false, false, 0, Wait, QStringLiteral("SSCC_SGTINS"), QStringList(), IDOrg);
                const QJsonObject page = answerObject(answer, QStringLiteral("Неожиданный ответ сервера:") + kRegCRLF);
                // The total is taken from the first page alone and stays the bound for the whole
                // loop.
                if (first) {
                    if (!page.contains(QLatin1String("total")) || !MDLPJsonCount(page.value(QLatin1String("total")), total))
                        throw EMDLP(notFound(QStringLiteral("total"), answer));
                    first = false;
                }
                const QJsonArray entries = requiredArray(page, "entries", QStringLiteral("entries"), answer);
                for (int i = 0; i < entries.size(); ++i) {
                    if (!entries[i].isObject())
                        throw EMDLP(elementType(i, "DOWN", answer));
                    const QJsonObject o = entries[i].toObject();
                    MemDataSet &ds = *SGTINDataSet;
                    ds.Append();
                    filling(ds, [&] {
                        // The pointer from constData() lives only until the end of this full
                        // expression, which is long enough for the call to text(). It must not be
                        // stored in a variable.
                        for (const char *key : kSSCCSGTINPlainKeys)
                            put(ds, QString::fromLatin1(key), text(o, QString::fromLatin1(key).toLower().toLatin1().constData()));
                        const QString status = text(o, "status");
                        put(ds, QStringLiteral("STATUS"), status);
                        // An empty code leaves the text column NULL instead of passing an empty
                        // status to the text function. Emission type and financing source below
                        // follow the same pattern.
                        put(ds, QStringLiteral("STATUS_TEXT"), status.isEmpty() ? QString() : MDLPSGTINStatusText(status));
                        const QString emission = text(o, "emission_type");
                        put(ds, QStringLiteral("EMISSION_TYPE"), emission);
                        put(ds, QStringLiteral("EMISSION_TYPE_TEXT"), emission.isEmpty() ? QString() : MDLPEmissionTypeText(emission, false));
                        const QString source = text(o, "source_type");
                        put(ds, QStringLiteral("SOURCE_TYPE"), source);
                        put(ds, QStringLiteral("SOURCE_TYPE_TEXT"), source.isEmpty() ? QString() : MDLPFinancingSourceText(source));
                        for (const char *key : kSSCCSGTINDateKeys)
                            putDate(ds, QString::fromLatin1(key),
                                    StrToDateTimeProtected(text(o, QString::fromLatin1(key).toLower().toLatin1().constData())));
                        putDate(ds, QStringLiteral("EXPIRATION_DATE"), dateOf(text(o, "expiration_date")));
                        const QString sys = text(o, "sys_id");
                        put(ds, QStringLiteral("SYS_ID"), sys);
                        if (!sys.isEmpty())
                            putValue(ds, QStringLiteral("NAME_ORG_LIST"), serviceIdNames(db, sys));
                    });
                    ds.Post();
                }
                loaded += int(entries.size());
                pollStop(Wait);
                // A short page is the last one even if the total promised more. An empty page ends
                // the loop here as well, since it would otherwise repeat the same request. 230
                // codes come as 100, 100 and 30.
                if (entries.size() < kPageSize)
                    break;
            } while (loaded < total);
        } catch (const EMDLP404 &) {
            // Nothing (more) to read: the datasets keep what was filled.
        }
    });
}

namespace {

void parseNode(const QJsonObject &Node, MemDataSet *DataSet, const QString &ParentSSCC, const QString &Answer,
               MDLPRegisterNames &db)
{
    // Writes a node and then everything under it, parents ahead of their children. Box A holding
    // box B, which holds one SGTIN, gives three rows: A with a NULL parent, B with parent A, and
    // the SGTIN with parent B.
    MemDataSet &ds = *DataSet;
    // Insists that the key is there but not that it has a value; an empty value ends as NULL in
    // the column.
    auto require = [&](const char *key, const char *name) {
        if (!Node.contains(QLatin1String(key)))
            throw EMDLP(notFound(QLatin1String(name), Answer));
        return text(Node, key);
    };
    // The top node of a tree is recognised later by its NULL parent, so an empty string is not
    // stored in its place.
    const Variant parent = ParentSSCC.isEmpty() ? Variant::null() : Variant(ParentSSCC);
    QString sscc;
    // The presence of "sgtin" makes the node a leaf: it is written and any "childs" it has are not
    // read. Its columns exist only in the layout for the boxes below, so such a node belongs in a
    // down tree.
    if (Node.contains(QLatin1String("sgtin"))) {
        ds.Append();
        filling(ds, [&] {
            put(ds, QStringLiteral("SGTIN"), text(Node, "sgtin"));
            put(ds, QStringLiteral("SSCC"), require("sscc", "SSCC"));
            putValue(ds, QStringLiteral("SSCC_PARENT"), parent);
            putDate(ds, QStringLiteral("SHELF_LIFE"), StrToDateTimeProtected(require("expiration_date", "EXPIRATION_DATE")));
            const QString status = require("status", "STATUS");
            put(ds, QStringLiteral("STATUS"), status);
            put(ds, QStringLiteral("STATUS_TEXT"), MDLPSGTINStatusText(status));
            put(ds, QStringLiteral("GTIN"), require("gtin", "GTIN"));
            put(ds, QStringLiteral("SERIA"), require("batch", "BATCH"));
        });
        ds.Post();
        return;
    }
    if (!Node.contains(QLatin1String("sscc")))
        throw EMDLP(notFound(QStringLiteral("SSCC или SGTIN"), Answer));
    sscc = text(Node, "sscc");
    ds.Append();
    filling(ds, [&] {
        put(ds, QStringLiteral("SSCC"), sscc);
        putValue(ds, QStringLiteral("SSCC_PARENT"), parent);
        putDate(ds, QStringLiteral("OPER_DT"), StrToDateTimeProtected(require("packing_date", "PACKING_DATE")));
        // The two layouts share this function. Looking for the column, instead of being told which
        // tree it is, makes the owner keys compulsory just for the dataset that can store them.
        if (ds.FindField(QStringLiteral("MDLP_NAME")))
            put(ds, QStringLiteral("MDLP_NAME"), require("owner_organization_name", "OWNER_ORGANIZATION_NAME"));
        if (ds.FindField(QStringLiteral("MDLP_STORAGE_ID"))) {
            const QString owner = require("owner_id", "OWNER_ID");
            put(ds, QStringLiteral("MDLP_STORAGE_ID"), owner);
            putValue(ds, QStringLiteral("NAME_ORG_LIST"), db.Names(MDLPRegisterNames::ByStorage, owner, QStringLiteral("; ")));
        }
        if (Node.contains(QLatin1String("childs"))) {
            if (!Node.value(QLatin1String("childs")).isArray())
                throw EMDLP(QStringLiteral("Неожиданный ответ сервера (CHILDS не является массивом): ") + kRegCRLF + Answer);
            // Counts direct children only, boxes and SGTINs together. A node without the "childs"
            // key keeps NULL, which differs from an empty array giving 0.
            if (ds.FindField(QStringLiteral("CHILD_CNT")))
                putValue(ds, QStringLiteral("CHILD_CNT"), Variant(int(Node.value(QLatin1String("childs")).toArray().size())));
        }
    });
    // Posted before going down, since the children are appended to the same dataset. If a child
    // turns out to be malformed, this row and the ones before it remain.
    ds.Post();
    // A missing key gives an empty array, so a box without children ends the recursion here.
    const QJsonArray childs = Node.value(QLatin1String("childs")).toArray();
    for (int i = 0; i < childs.size(); ++i) {
        if (!childs[i].isObject())
            throw EMDLP(elementType(i, "UP.CHILDS", Answer));
        // This box's own SSCC becomes the parent of the next level, and the same lookup object is
        // passed on so that repeated owners are asked once.
        parseNode(childs[i].toObject(), DataSet, sscc, Answer, db);
    }
}

} // namespace

void ParseSSCCHierarchyNode(const QJsonObject &Node, MemDataSet *DataSet, const QString &ParentSSCC, const QString &Answer)
{
    // Creates lookups for this one tree. Use the overload with Names when several trees are read
    // in a row or when the names should come from somewhere else.
    RegisterLookups db;
    parseNode(Node, DataSet, ParentSSCC, Answer, db);
}

void ParseSSCCHierarchyNode(const QJsonObject &Node, MemDataSet *DataSet, const QString &ParentSSCC, const QString &Answer,
                            MDLPRegisterNames &Names)
{
    parseNode(Node, DataSet, ParentSSCC, Answer, Names);
}

void MDLPGetSSCCDownPublic(const QString &SSCC, MemDataSet *UpDataSet, MemDataSet *DownDataSet, TMyWait *Wait, qint64 IDOrg)
{
    withRegisterPrefix("MDLPGetSSCCDownPublic", [&] {
        // Checked first, so that a refused SSCC leaves both datasets as they were.
        checkSSCC(SSCC);
        const QString sscc = SSCC.trimmed();
        define(*UpDataSet, kPublicUpFields);
        define(*DownDataSet, kPublicDownFields);
        // One object for both trees: an owner id met several times is queried once.
        RegisterLookups db;
        try {
            QString answer;
            MDLPQueryString(QStringLiteral("GET"), QStringLiteral("reestr/sscc/") + sscc + QStringLiteral("/full-hierarchy"),
                            QString(), answer, false, false, 0, Wait, QStringLiteral("PUBLIC_SSCC_FULL_HIERARCHY"),
                            QStringList(), IDOrg);
            const QJsonObject root = answerObject(answer, QStringLiteral("Неожиданный ответ сервера:") + kRegCRLF);
            // Here "up" and "down" are each a single root object, not an array as in
            // MDLPGetSSCCDown. They are read in this order, so an error in "up" leaves the down
            // dataset empty.
            for (const auto &[key, name, ds] : {std::tuple{"up", "UP", UpDataSet}, std::tuple{"down", "DOWN", DownDataSet}}) {
                if (!root.contains(QLatin1String(key)))
                    throw EMDLP(notFound(QLatin1String(name), answer));
                if (!root.value(QLatin1String(key)).isObject())
                    throw EMDLP(wrongType(QLatin1String(name), answer));
                // The empty parent marks the root, which gets NULL in SSCC_PARENT.
                parseNode(root.value(QLatin1String(key)).toObject(), ds, QString(), answer, db);
            }
        } catch (const EMDLP404 &) {
            // The service knows nothing more: the datasets keep what was filled.
        }
    });
}
