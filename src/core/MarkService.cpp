// The data module's marks (MarkStatus.h): the state of a code in a lot, locally on the module's
// read transaction or, for a request of the HTTP JSON service, on the request's attachment; the
// request to another instance while the HTTP client is switched on; the search of a code in a
// storage; the marking switches of document reasons and our head organisations.
#include "MarkService.h"

#include "BoxTypeName.h"
#include "HttpLink.h"
#include "RefLookups.h"

#include "Balances.h"
#include "DataModule.h"

#include "AppIniFile.h"
#include "DocReasons.h"
#include "Encodings.h"
#include "LoginParams.h"
#include "MarkStatus.h"
#include "zvShowHintUnit.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kServerHeader = QStringLiteral("Запрос серверу");
constexpr int kServerAlertSeconds = 10;

// Turns a two-dimensional query result into a list of records; a Variant that is not an array
// gives an empty list, so callers can loop over it without a check.
std::vector<fb::VarArr> rowsOf(const Variant &all2D)
{
    std::vector<fb::VarArr> rows;
    if (!all2D.isArray())
        return rows;
    // Dimension 1 is the columns and dimension 2 the records, and at() takes them in that order: 5
    // columns by 3 records become 3 rows of 5 values.
    const int cols = all2D.count(1), count = all2D.count(2);
    for (int r = 0; r < count; ++r) {
        fb::VarArr row;
        for (int c = 0; c < cols; ++c)
            row.push_back(all2D.at(c, r));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Null or empty reads as off, any non-zero number as on.
bool flagOn(const Variant &v) { return !v.isNullOrEmpty() && v.toInt() != 0; }

// A tag of the server's answer that must be there.
QString answerTag(const QJsonObject &answer, const QString &name)
{
    // A tag present with an empty value is refused like a missing one.
    const QString v = GetJSONPairValue(answer, name);
    if (v.isEmpty())
        throw Exception(QStringLiteral("Не найден тэг \"") + name + QLatin1Char('"'));
    return v;
}

// Asks the service of another instance; result keeps what was read before a failure.
void markStatusRemote(THttpLink &http, TMarkStatus &result, const QString &Code, TMarkType MarkType, bool probe)
{
    // Probes only where direct access may take over; if the probe throws, the request itself is
    // not sent.
    if (probe)
        http.HttpClientQueryData(QStringLiteral("GET"), QStringLiteral("TEST"), QString(), 10);
    // Digits and Base64 only: nothing to escape.
    const QString body = QStringLiteral("{\"ID_ROW\":\"") + QString::number(result.ID_ROW) + QStringLiteral("\",\"MARKTYPE\":\"")
                         + QString::number(int(MarkType)) + QStringLiteral("\",\"MARK_BARCODE\":\"")
                         + EncodeString(Code, true) + QStringLiteral("\"}");
    const QString answer = http.HttpClientQueryData(QStringLiteral("POST"), QStringLiteral("GETMARKSTATUS"), body, 0);
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    // Catches both text that does not parse and valid JSON that is not an object, such as an
    // array.
    if (!doc.isObject())
        throw Exception(QStringLiteral("Ошибка: JSON ответа не распознан: ") + answer);
    const QJsonObject o = doc.object();
    const QString state = GetJSONPairValue(o, QStringLiteral("RESULT"));
    if (state != QStringLiteral("SUCCESS"))
        throw Exception(QStringLiteral("Ошибка запроса к серверу: ") + state + QStringLiteral(": ")
                        + GetJSONPairValue(o, QStringLiteral("RESULT_TEXT")));
    // The fields are filled one by one, so the order shows after a failure: a missing ID_MARK
    // leaves Status and QUANTITY_OUT already set, and without direct access MarkStatus returns
    // them like that.
    result.Status = TMarkStatusType(answerTag(o, QStringLiteral("STATUS")).toInt());
    result.QUANTITY_OUT = RationalFromString(answerTag(o, QStringLiteral("QUANTITY_OUT")));
    result.ID_MARK = answerTag(o, QStringLiteral("ID_MARK")).toLongLong();
    const int io = answerTag(o, QStringLiteral("IO_STATUS")).toInt();
    // Checked before narrowing to 16 bits: 40000 would otherwise be stored as -25536.
    if (io < -32768 || io > 32767)
        throw ERangeError(QStringLiteral("Range check error"));
    result.IO_STATUS = qint16(io);
}

} // namespace

// Runs the same rule as the module's own local path, MarkStatusLocal, with its three lookups bound
// to the given attachment. The caller must have connected db, and the module's connection is not
// touched.
TMarkStatus MarkStatusOnAttachment(fb::Database *db, qint64 ID_ROW, const QString &MARK_BARCODE, TMarkType MarkType)
{
    TDocReasons reasons(db);
    // The lookups hold db and the local reasons by pointer and reference, so this source must not
    // outlive the call.
    TMarkStatusSource source;
    source.Rows = [db](const QString &SQL, const fb::VarArr &Params) {
        Variant all;
        fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) { all = fb::QueryValues2D(tr, SQL, Params); });
        return rowsOf(all);
    };
    source.DocReasonIsDisabled = [&reasons](const QString &code) { return reasons.DocReasonIsDisabled(code); };
    source.BlockIsEnabled = [db](qint64 id) {
        return flagOn(fb::QueryValueDB(db, QStringLiteral("select isenabled from in_invoices_rows_block where id = :id"),
                                       {Variant(id)}));
    };
    return MarkStatusLocal(source, ID_ROW, MARK_BARCODE, MarkType);
}

// Asks the other instance first while the HTTP client is on; works locally when it is off or,
// where direct access is allowed, after a failed request. ThreadSafe matters only to the local
// path: true opens a separate attachment, false uses the module's connection.
TMarkStatus TMarkService::MarkStatus(qint64 ID_ROW, const QString &MARK_BARCODE, TMarkType MarkType, bool ThreadSafe)
{
    TMarkStatus result;
    result.ID_ROW = ID_ROW;
    // Without a lot or a code there is nothing to ask: the default state goes back with only
    // ID_ROW set.
    if (ID_ROW == 0 || MARK_BARCODE.isEmpty())
        return result;
    TAppIniFile *app = GetAppIniFile();
    if (app->HTTPClientActive()) {
        // Read once, so that the probe and the fallback after a failure follow the same answer.
        const bool direct = app->HTTPClientCanUseDirectAccess();
        try {
            markStatusRemote(FHttp, result, MARK_BARCODE, MarkType, direct);
            return result;
        } catch (const Exception &e) {
            // The failure is shown as a hint and not passed on; whether a local answer follows
            // depends on direct.
            CreateHintE(e.message(), kServerHeader, kServerAlertSeconds);
        } catch (const std::exception &e) {
            CreateHintE(QString::fromLocal8Bit(e.what()), kServerHeader, kServerAlertSeconds);
        }
        // Without direct access the remote result is final, whether still the default or partly
        // filled.
        if (!direct)
            return result;
        result = TMarkStatus();
        result.ID_ROW = ID_ROW;
    }
    // The account has to be set before Attach and the session variables after it, since they
    // belong to the connection. The attachment serves this call alone.
    if (ThreadSafe) {
        fb::Database db;
        FConnections.SetLoginParams(&db);
        db.Attach();
        FConnections.SetContextParams(&db);
        return MarkStatusOnAttachment(&db, ID_ROW, MARK_BARCODE, MarkType);
    }
    // The same rule over the module's connection and shared reasons table, for callers that may
    // use that connection.
    TMarkStatusSource source;
    source.Rows = [this](const QString &SQL, const fb::VarArr &Params) { return rowsOf(FConnections.QueryValues2D(SQL, Params, nullptr)); };
    source.DocReasonIsDisabled = [this](const QString &code) { return FRefLookups().Reasons.DocReasonIsDisabled(code); };
    source.BlockIsEnabled = [this](qint64 id) { return BlockIsEnabled(id); };
    return MarkStatusLocal(source, ID_ROW, MARK_BARCODE, MarkType);
}

// Lists the storage's marks that fit the code, then asks MarkStatus about the lot of each and
// returns the first acceptable state. Each matching mark therefore costs a further lookup, which
// goes to the other instance while the HTTP client is on. When none is acceptable, a default state
// is returned, not that of a rejected candidate.
TMarkStatus TMarkService::MarkFind(qint64 ID_Storage, const QString &MARK_BARCODE, bool OnlyReady, TMarkType MarkType)
{
    TMarkStatus result;
    // A 27-character code is an SGTIN whatever the caller took it for.
    if (MarkType == mtMark && MARK_BARCODE.length() == 27)
        MarkType = mtSGTIN;
    if (ID_Storage == 0 || MARK_BARCODE.isEmpty())
        return result;
    const TMarkCodeForms forms = MarkCodeForms(MARK_BARCODE, MarkType, false);
    fb::VarArr params{Variant(ID_Storage)};
    QString sql = QStringLiteral("select a.id,a.id_in_invoices_rows,a.barcode,a.sgtin,a.boxnumber from in_invoices_marks a "
                                 "join in_invoices_rows b on a.id_in_invoices_rows=b.id join in_invoices c on "
                                 "b.id_in_invoices=c.id where c.id_storage=:id_storage");
    // The IDs come from the reasons table as numbers, never from the caller.
    const QString disabled = FRefLookups().Reasons.GetDocReasonDisabledIDS();
    // An empty list would make "not in ()", which is not valid SQL, so the condition is left out.
    // With a list, a receipt whose reason is null drops out too, because a comparison with null is
    // not true.
    if (!disabled.isEmpty())
        sql += QStringLiteral(" and c.id_doc_reasons not in (") + disabled + QLatin1Char(')');
    sql += QStringLiteral(" and c.date_shipping is not null\n") + MarkKindCondition(forms, MarkType, params);
    for (const fb::VarArr &row : rowsOf(FConnections.QueryValues2D(sql, params, nullptr))) {
        const QString barcode = row[2].isNullOrEmpty() ? QString() : row[2].toString();
        const QString sgtin = row[3].isNullOrEmpty() ? QString() : row[3].toString();
        // The match is confirmed on the values read: equal SGTIN, or equal codes once normalised.
        // The test for an empty forms.sgtin matters, as otherwise a code without an SGTIN would
        // match each mark that has none.
        if (!((!forms.sgtin.isEmpty() && sgtin == forms.sgtin) || NormalizedMarkCode(barcode) == forms.bc))
            continue;
        const qint64 lot = row[1].toInt64();
        // The state by the same kind the mark was found by (a 27-character SGTIN stays one).
        const TMarkStatus s = MarkStatus(lot, MARK_BARCODE, MarkType, false);
        // Without OnlyReady, mrsIsOut is accepted too and no balance is read. With it, the lot
        // must also have a balance above zero, which is read only after the status has passed.
        if (!OnlyReady) {
            if (s.Status == mrsReady || s.Status == mrsReadyPartial || s.Status == mrsIsOut)
                return s;
        } else if ((s.Status == mrsReady || s.Status == mrsReadyPartial) && TGoodsBalances(FConnections.GetDB()).GetBalances(lot, 0) > RationalInit(0)) {
            return s;
        }
    }
    return result;
}

// Tells whether the code stands on an outgoing invoice of the storage: the query narrows the marks
// by hash or SGTIN, and the loop then compares the values themselves.
bool TMarkService::MarkFindInOutInvoices(qint64 ID_Storage, const QString &Mark_Barcode)
{
    if (Mark_Barcode.isEmpty())
        return false;
    // By the hash its trigger keeps (the code without group separators, upper-cased), or by the
    // SGTIN of a drug code (a 27-character code is one already).
    const QString bc = NormalizedMarkCode(Mark_Barcode);
    const QString sgtin = Mark_Barcode.length() == 27 ? Mark_Barcode : MarkCodeForms(Mark_Barcode, mtMark, true).sgtin;
    // An empty SGTIN is bound as null: "a.sgtin = null" is never true, so only the hash can then
    // select a mark.
    const Variant rows = FConnections.QueryValues2D(
        QStringLiteral("select a.id,b.id_out_invoices,a.barcode,a.sgtin from out_invoices_marks a join out_invoices_rows b "
                       "on a.id_out_invoices_rows=b.id join out_invoices c on b.id_out_invoices=c.id where "
                       "c.id_storage=:id_storage and (a.barcode_hash = hash(cast(:bc as varchar(1000))) or a.sgtin = :sgtin)"),
        {Variant(ID_Storage), Variant(bc), sgtin.isEmpty() ? Variant::null() : Variant(sgtin)}, nullptr);
    // Different codes can share a hash, so a record found by it counts only if the normalised
    // texts are equal too.
    for (const fb::VarArr &row : rowsOf(rows)) {
        if (!row[2].isNullOrEmpty() && NormalizedMarkCode(row[2].toString()) == bc)
            return true;
        if (!sgtin.isEmpty() && !row[3].isNullOrEmpty() && row[3].toString() == sgtin)
            return true;
    }
    return false;
}

// The condition is on the code, so first 1 keeps the query to a single value even if several
// reasons share it. A null flag reads as not disabled.
bool TMarkService::MDLPDocReasonOutIsDisabled(const QString &CODE_DOC_REASON)
{
    return flagOn(FConnections.QueryValue(QStringLiteral("select first 1 mdlp_out_disabled from doc_reasons where code = :code"),
                             {Variant(CODE_DOC_REASON)}, nullptr));
}

bool TMarkService::MDLPDocReasonOutIsDisabled(qint64 ID_DOC_REASON)
{
    return flagOn(FConnections.QueryValue(QStringLiteral("select mdlp_out_disabled from doc_reasons where id = :id"), {Variant(ID_DOC_REASON)}, nullptr));
}

// Reads a flag of its own, mdlp_out_mix_disabled, so the answer may differ from that of
// MDLPDocReasonOutIsDisabled for the same reason.
bool TMarkService::MDLPDocReasonOutMixIsDisabled(const QString &CODE_DOC_REASON)
{
    return flagOn(FConnections.QueryValue(QStringLiteral("select first 1 mdlp_out_mix_disabled from doc_reasons where code = :code"),
                             {Variant(CODE_DOC_REASON)}, nullptr));
}

bool TMarkService::MDLPDocReasonOutMixIsDisabled(qint64 ID_DOC_REASON)
{
    return flagOn(
        FConnections.QueryValue(QStringLiteral("select mdlp_out_mix_disabled from doc_reasons where id = :id"), {Variant(ID_DOC_REASON)}, nullptr));
}

// An organisation qualifies when it is marked is_storage, has an mdlp_sys_id and is named as
// parent by at least one organisation. The IDs come in ascending order, and the list is empty when
// none qualifies.
std::vector<qint64> TMarkService::MDLPGetMainOrgs()
{
    std::vector<qint64> ids;
    for (const Variant &v : FConnections.QueryValuesRows(QStringLiteral("select ID from orgs a where is_storage = 1 and mdlp_sys_id is not "
                                                           "null and exists(select id from orgs where id_parent_org = a.id) "
                                                           "order by id"), {}, nullptr))
        ids.push_back(v.toInt64());
    return ids;
}

// Gives the number of marks stored for the lot, not just a yes or no; 0 means none.
int TMarkService::HasMarks(qint64 ID_ROW)
{
    const Variant v = FConnections.QueryValue(QStringLiteral("select count(*) from in_invoices_marks where id_in_invoices_rows = :id"), {Variant(ID_ROW)}, nullptr);
    return v.isNullOrEmpty() ? 0 : v.toInt();
}

// A lot of 0 answers false without a query, and a null flag counts as not enabled. MarkStatus uses
// this as the block lookup of its local path on the module's connection.
bool TMarkService::BlockIsEnabled(qint64 ID_ROW)
{
    if (ID_ROW == 0)
        return false;
    const Variant v = FConnections.QueryValue(QStringLiteral("select isenabled from in_invoices_rows_block where id = :id"), {Variant(ID_ROW)}, nullptr);
    return !v.isNullOrEmpty() && v.toInt() != 0;
}

// Only the value 1 counts here: 2 would give false, while BlockIsEnabled takes any non-zero number
// as true. The ID is looked up in cards, not in in_invoices_rows.
bool TMarkService::IsMarking(qint64 ID_ROW)
{
    const Variant v = FConnections.QueryValue(QStringLiteral("select ismarking from cards where id = :id"), {Variant(ID_ROW)}, nullptr);
    return !v.isNullOrEmpty() && v.toInt() == 1;
}

// The leading :: is needed: without it the name would find this method itself, and the call would
// recurse without end.
QString TMarkService::BoxTypeName(int BoxType) { return ::BoxTypeName(BoxType); }
