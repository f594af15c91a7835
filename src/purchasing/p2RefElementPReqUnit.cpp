/*
 * Reads and writes purchase requests, with headers in OUT_PREQ and lines in OUT_PREQ_ROWS. Forms
 * exchange values with the element through plain dialog structures, in which 0 or an empty text
 * stands for no value, and the conversion to and from Null happens here. Beside the forms, a
 * direct path works on the write transaction: FindOpenPreq or InsertPreq makes a request current
 * by its ID, and LockPreq and AddPreqLine then act on that ID and throw when it is empty. The sent
 * mark has its own write path, which restores the value in memory if the write fails.
 */
#include "p2RefElementPReqUnit.h"

#include "DMQueries.h"
#include "Exceptions.h"
#include "FbStatement.h"
#include "PReqExport.h"
#include "WorkScope.h"

namespace {

// Null rather than 0 is what the left joins and the "is not distinct from" search of FindOpenPreq
// take as no reference.
Variant idOrNull(qint64 id) { return id == 0 ? Variant::null() : Variant(id); }
Variant preqTextOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
// Cuts off the time of day, so a stored DATE_DOC can equal the bare date that FindOpenPreq
// searches for.
Variant dateOrNull(DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(dt::DateOf(d)); }

// Closes a statement however the block is left.
struct Closing
{
    // Borrowed, not deleted here. Where it is declared after a WorkScope in the same block, the
    // reverse order of destruction closes the statement before the scope is left, also when an
    // exception unwinds the block.
    fb::Statement *q;
    ~Closing() { q->Close(fb::EndAction::StayIn); }
};

// The header with its names, line count and sums: the list's statement, and the one-record read.
#define PREQ_HEADER_NAMES                                                                                     \
    "select z.*,\n"                                                                                           \
    "  case when z.can_use = 1 and z.date_sent is not null then cast('Отправлена' as varchar(10))\n"          \
    "    when z.can_use = 1 then cast('Готова' as varchar(10)) else cast('Не готова' as varchar(10)) end can_use_text,\n" \
    "  u.name name_user, o.name name_org, s.name name_storage,\n"
// Left joins keep a request whose user, storage or price list is Null. ORGS is joined twice, as
// the supplier (o) and as the storage (s), so the aliases must stay distinct.
#define PREQ_HEADER_JOINS                                                                                     \
    "  left join db_users u on u.id = z.id_db_users\n"                                                        \
    "  left join orgs o on o.id = z.id_orgs\n"                                                                \
    "  left join orgs s on s.id = z.id_storage\n"                                                             \
    "  left join prices_headers ph on ph.id = z.id_prices_headers\n"

// The list of requests: the count and the sums of each request's lines.
const char *const kHeadersSQL =
    PREQ_HEADER_NAMES
    "  (select count(*) from out_preq_rows r where r.id_out_preq = z.id) rows_count,\n"
    "  (select sum(cast(r.quantity as tdbl) * r.price) from out_preq_rows r where r.id_out_preq = z.id) preq_sum,\n"
    "  (select sum(cast(r.quantity as tdbl) * r.price_original) from out_preq_rows r where r.id_out_preq = z.id) preq_sum_pr,\n"
    "  ph.code code_prices_headers\n"
    "from out_preq z\n" PREQ_HEADER_JOINS;

// One request (the element adds "z.ID = :p_ID"): the same columns, its lines counted and summed
// in one pass over them instead of three.
const char *const kHeaderRecordSQL =
    PREQ_HEADER_NAMES
    "  t.rows_count, t.preq_sum, t.preq_sum_pr,\n"
    "  ph.code code_prices_headers\n"
    "from out_preq z\n"
    "  cross join (select count(*) rows_count, sum(cast(r.quantity as tdbl) * r.price) preq_sum,\n"
    "    sum(cast(r.quantity as tdbl) * r.price_original) preq_sum_pr from out_preq_rows r where r.id_out_preq = :p_ID) t\n"
    PREQ_HEADER_JOINS;

#undef PREQ_HEADER_NAMES
#undef PREQ_HEADER_JOINS

// The lines of one request: every value of the price row from PRICES_ROWS (pr), else from its
// archive PRICES_ROWS_DEL (pr_old), each of the six books joined once for either.
const char *const kLinesSQL =
    "select zr.*,\n"
    "  coalesce(nullif(zr.name, ''), g.name, g_old.name) name1,\n"
    "  coalesce(nullif(zr.name_producer, ''), p.name, p_old.name) name_producer1,\n"
    "  coalesce(nullif(zr.name_country, ''), c.name, c_old.name) name_country1,\n"
    "  coalesce(pr.name_original, pr_old.name_original) name_goods_pr,\n"
    "  coalesce(pr.name_producer_original, pr_old.name_producer_original) name_producers_pr,\n"
    "  coalesce(pr.name_country_original, pr_old.name_country_original) name_countries_pr,\n"
    "  coalesce(gq.name, gq_old.name) name_goods_qt,\n"
    "  coalesce(pq.name, pq_old.name) name_producers_qt,\n"
    "  coalesce(cq.name, cq_old.name) name_countries_qt,\n"
    "  coalesce(g.isliveneed, g_old.isliveneed) isliveneed, coalesce(g.nds, g_old.nds) nds,\n"
    "  coalesce(pr.isliveneed, pr_old.isliveneed) isliveneed_pr, coalesce(pr.nds, pr_old.nds) nds_pr,\n"
    "  coalesce(pr.price, pr_old.price) price_pr,\n"
    "  coalesce(gq.isliveneed, gq_old.isliveneed) isliveneed_qt, coalesce(gq.nds, gq_old.nds) nds_qt,\n"
    "  cast(zr.quantity as tdbl) * zr.price row_sum,\n"
    "  cast(zr.quantity as tdbl) * coalesce(pr.price, pr_old.price) row_sum_pr,\n"
    "  coalesce(pr.price_first, pr_old.price_first) price_first_pr,\n"
    "  iif(pr.id is null, 0, 1) actual,\n"
    "  coalesce(pr.code, pr_old.code) price_code, coalesce(pr.code_goods, pr_old.code_goods) price_code_goods,\n"
    "  coalesce(pr.code_producer, pr_old.code_producer) price_code_producer,\n"
    "  coalesce(pr.code_country, pr_old.code_country) price_code_country,\n"
    "  coalesce(pr.barcode, pr_old.barcode) price_barcode, coalesce(pr.seria, pr_old.seria) price_seria\n"
    "from out_preq_rows zr\n"
    "  join out_preq z on zr.id_out_preq = z.id\n"
    "  left join prices_rows pr on pr.id = zr.id_prices_rows\n"
    "  left join goods g on g.id = pr.id_goods\n"
    "  left join producers p on p.id = pr.id_producers\n"
    "  left join countries c on c.id = p.id_countries\n"
    "  left join goods_qt gq on gq.id = pr.id_goods_qt\n"
    "  left join producers_qt pq on pq.id = pr.id_producers_qt\n"
    "  left join countries_qt cq on cq.id = pr.id_countries_qt\n"
    "  left join prices_rows_del pr_old on pr_old.id = zr.id_prices_rows\n"
    "  left join goods g_old on g_old.id = pr_old.id_goods\n"
    "  left join producers p_old on p_old.id = pr_old.id_producers\n"
    "  left join countries c_old on c_old.id = p_old.id_countries\n"
    "  left join goods_qt gq_old on gq_old.id = pr_old.id_goods_qt\n"
    "  left join producers_qt pq_old on pq_old.id = pr_old.id_producers_qt\n"
    "  left join countries_qt cq_old on cq_old.id = pr_old.id_countries_qt\n"
    " where z.id = :id ";

} // namespace

// In can_use_text the sent state counts only while can_use = 1: a request with a date_sent but
// can_use = 0 still shows "Не готова". A request without lines gets rows_count 0 and Null sums,
// not 0 sums.
QString tp2RefElementPReq::SQLText() const { return QString::fromUtf8(kHeadersSQL); }
// The cross join cannot lose the header: an aggregate without GROUP BY returns one row even for no
// lines, giving count 0 and Null sums as in the list. The parameter p_ID stands both in that
// subquery and in the condition the element adds, so the two names must stay the same.
QString tp2RefElementPReq::RecordSQLText() const
{
    static const QString text = QString::fromUtf8(kHeaderRecordSQL);
    return text;
}
// A name typed in the line wins over the goods book's; nullif makes '' count as missing. The
// column actual is 1 only while the price row is still in PRICES_ROWS. row_sum uses the line's own
// price and row_sum_pr the price list's: quantity 3, line price 10 and list price 12 give 30 and
// 36.
QString tp2RefElementPReq::SQLTextDetail() const { return QString::fromUtf8(kLinesSQL); }

// A DATE_DOC that does not exist among the values is told apart from one that is Null: the first
// becomes today, the second leaves the structure's initial date, so opening a stored request
// without a date does not give it one.
TPReqHeaderDialog tp2RefElementPReq::HeaderToDialog() const
{
    TPReqHeaderDialog d;
    d.NUMBER_DOC = AsString(QStringLiteral("NUMBER_DOC"));
    // A new request is dated today.
    if (!ValueExists(QStringLiteral("DATE_DOC")))
        d.DATE_DOC = dt::Date();
    else if (!IsNull(QStringLiteral("DATE_DOC")))
        d.DATE_DOC = AsDateTime(QStringLiteral("DATE_DOC"));
    d.INFO = AsString(QStringLiteral("INFO"));
    d.ID_ORGS = IsNull(QStringLiteral("ID_ORGS")) ? 0 : AsInt64(QStringLiteral("ID_ORGS"));
    d.ID_STORAGE = IsNull(QStringLiteral("ID_STORAGE")) ? 0 : AsInt64(QStringLiteral("ID_STORAGE"));
    // A Null CAN_USE is read as not ready; the Null test comes first so that AsBool is not asked
    // for it.
    d.CAN_USE = !IsNull(QStringLiteral("CAN_USE")) && AsBool(QStringLiteral("CAN_USE"));
    return d;
}

void tp2RefElementPReq::DialogToHeader(const TPReqHeaderDialog &Dialog)
{
    // The check stands before the first SetValue, so a refused dialog leaves the element's values
    // unchanged.
    if (Dialog.ID_ORGS == 0)
        throw Exception(QStringLiteral("Необходимо указать поставщика"));
    SetValue(QStringLiteral("NUMBER_DOC"), preqTextOrNull(Dialog.NUMBER_DOC));
    SetValue(QStringLiteral("DATE_DOC"), dateOrNull(Dialog.DATE_DOC));
    SetValue(QStringLiteral("INFO"), preqTextOrNull(Dialog.INFO));
    SetValue(QStringLiteral("ID_ORGS"), Variant(Dialog.ID_ORGS));
    SetValue(QStringLiteral("ID_STORAGE"), idOrNull(Dialog.ID_STORAGE));
    SetValue(QStringLiteral("CAN_USE"), Variant(Dialog.CAN_USE ? 1 : 0));
}

TPReqLineDialog tp2RefElementPReq::LineToDialog() const
{
    // The reverse of idOrNull: a Null reference reaches the dialog as 0.
    auto id = [this](const char *name) {
        const QString n = QString::fromLatin1(name);
        return DetailIsNull(n) ? qint64(0) : DetailAsInt64(n);
    };
    TPReqLineDialog d;
    d.ID_PRICES_ROWS = id("ID_PRICES_ROWS");
    d.ID_GOODS = id("ID_GOODS");
    // The stored text is handed over only when there is no reference to take the name from. With
    // ID_GOODS Null and NAME "Gauze" the dialog gets 0 and "Gauze"; with ID_GOODS 5 it gets 5 and
    // no text. The producer below follows the same rule.
    if (d.ID_GOODS == 0)
        d.GoodsText = DetailAsString(QStringLiteral("NAME"));
    d.ID_PRODUCERS = id("ID_PRODUCERS");
    if (d.ID_PRODUCERS == 0)
        d.ProducerText = DetailAsString(QStringLiteral("NAME_PRODUCER"));
    d.Country = DetailAsString(QStringLiteral("NAME_COUNTRY"));
    d.PRICE = DetailIsNull(QStringLiteral("PRICE")) ? Currency() : DetailAsCurrency(QStringLiteral("PRICE"));
    d.QUANTITY = DetailIsNull(QStringLiteral("QUANTITY")) ? 0 : DetailAsInteger(QStringLiteral("QUANTITY"));
    d.COMMENTS = DetailAsString(QStringLiteral("COMMENTS"));
    d.SHELF_LIFE = DetailIsNull(QStringLiteral("SHELF_LIFE")) ? 0 : DetailAsDateTime(QStringLiteral("SHELF_LIFE"));
    return d;
}

void tp2RefElementPReq::DialogToLine(const TPReqLineDialog &Dialog)
{
    SetValueDetail(QStringLiteral("QUANTITY"), Variant(Dialog.QUANTITY));
    SetValueDetail(QStringLiteral("COMMENTS"), preqTextOrNull(Dialog.COMMENTS));
    SetValueDetail(QStringLiteral("PRICE"), Variant(Dialog.PRICE));
    SetValueDetail(QStringLiteral("SHELF_LIFE"), dateOrNull(Dialog.SHELF_LIFE));
    // A line tied to a price row takes only quantity, comment, price and shelf life from the
    // dialog. Its goods, producer and names stay as they were stored, whatever the dialog holds
    // for them.
    if (Dialog.ID_PRICES_ROWS != 0)
        return;
    SetValueDetail(QStringLiteral("ID_GOODS"), idOrNull(Dialog.ID_GOODS));
    SetValueDetail(QStringLiteral("ID_PRODUCERS"), idOrNull(Dialog.ID_PRODUCERS));
    // The two names are passed on without the step from empty to Null that the country gets; the
    // lines query treats '' and Null alike through nullif.
    SetValueDetail(QStringLiteral("NAME"), Variant(Dialog.GoodsText));
    SetValueDetail(QStringLiteral("NAME_PRODUCER"), Variant(Dialog.ProducerText));
    SetValueDetail(QStringLiteral("NAME_COUNTRY"), preqTextOrNull(Dialog.Country));
}

void tp2RefElementPReq::OnGetValues(QObject *Form)
{
    // The cast goes sideways from QObject to an interface the form may also implement. A form that
    // does not implement it gives null and is passed over without an error; the other three form
    // handlers work the same way.
    if (auto *f = dynamic_cast<IPReqHeaderForm *>(Form))
        f->ShowHeader(HeaderToDialog());
}

void tp2RefElementPReq::OnSetValues(QObject *Form)
{
    // The exception for a missing supplier leaves through here to the caller.
    if (auto *f = dynamic_cast<IPReqHeaderForm *>(Form))
        DialogToHeader(f->ReadHeader());
}

void tp2RefElementPReq::OnGetValuesDetail(QObject *Form)
{
    if (auto *f = dynamic_cast<IPReqLineForm *>(Form))
        f->ShowLine(LineToDialog());
}

void tp2RefElementPReq::OnSetValuesDetail(QObject *Form)
{
    if (auto *f = dynamic_cast<IPReqLineForm *>(Form))
        DialogToLine(f->ReadLine());
}

bool tp2RefElementPReq::SupplierDisabled(qint64 IdOrgs)
{
    const Variant v = DMQueryValue(QStringLiteral("select isdisabled from orgs where id = :id"), {Variant(IdOrgs)});
    // A Null or empty flag counts as not disabled.
    return !v.isNullOrEmpty() && v.toInt() != 0;
}

QString tp2RefElementPReq::ProducerCountry(qint64 IdProducers)
{
    // The inner join gives no row for a producer without a country; a Null or empty result is
    // returned as an empty text.
    const Variant v = DMQueryValue(QStringLiteral("select c.name from producers p join countries c on c.id = p.id_countries "
                                                      "where p.id = :id"),
                                       {Variant(IdProducers)});
    return v.isNullOrEmpty() ? QString() : v.toString();
}

// The leading :: reaches the free function; without it the name would find this member, which
// takes no argument, and the call would not compile.
void tp2RefElementPReq::ExportOnePreq() { ::ExportOnePreq(*this); }

tp2RefElementPReq::tp2RefElementPReq(QObject *AOwner) : TzvRefElement(AOwner) {}

DateTime tp2RefElementPReq::DateSent() const
{
    // 0 means the request has not been sent; SetDateSent takes 0 in the same sense and clears the
    // mark.
    return IsNull(QStringLiteral("DATE_SENT")) ? 0 : AsDateTime(QStringLiteral("DATE_SENT"));
}

void tp2RefElementPReq::SetDateSent(DateTime Value)
{
    setDateSent(Value, [this] { Update(); });
}

void tp2RefElementPReq::SetDateSentIn(fb::Statement *Q, DateTime Value)
{
    // Differs from SetDateSent only in writing through the caller's statement, so the mark can be
    // stored as part of the caller's own work.
    setDateSent(Value, [this, Q] { UpdateIn(Q); });
}

// A write that fails leaves DateSent as it was, as the request still has it.
void tp2RefElementPReq::setDateSent(DateTime Value, const std::function<void()> &write)
{
    // Must be read before SetValue replaces it, since it is what the catch block puts back.
    const Variant was = GetValue(QStringLiteral("DATE_SENT"));
    // The time of day is kept here, unlike in DATE_DOC.
    SetValue(QStringLiteral("DATE_SENT"), Value == 0 ? Variant::null() : Variant::fromDateTime(Value));
    try {
        write();
    } catch (...) {
        SetValue(QStringLiteral("DATE_SENT"), was);
        // The bare throw passes on the original exception with its type, after the value in memory
        // has been restored.
        throw;
    }
}

bool tp2RefElementPReq::FindOpenPreq(qint64 IdOrgs, qint64 IdPricesHeaders, qint64 IdStorage, DateTime Date)
{
    QString found;
    {
        fb::WorkScope scope(WriteTransaction());
        fb::Statement *q = QueryWrite();
        Closing done{q};
        // "Is not distinct from" lets Null match Null, so storage 0 finds requests without a
        // storage, where "=" would find none. Of several open requests that fit, the one with the
        // highest ID is taken.
        q->SetSQL(QStringLiteral("select first 1 id from out_preq where can_use = 0 and id_orgs = :org and id_prices_headers = :id "
                                 "and date_doc = :date_doc and id_storage is not distinct from :p_id_storage order by id desc"));
        q->SetParam(QStringLiteral("org"), Variant(IdOrgs));
        q->SetParam(QStringLiteral("id"), Variant(IdPricesHeaders));
        q->SetParam(QStringLiteral("date_doc"), Variant::fromDateTime(dt::DateOf(Date)));
        q->SetParam(QStringLiteral("p_id_storage"), idOrNull(IdStorage));
        q->Execute();
        if (q->HasRow())
            found = QString::number(q->Value(0).toInt64());
        scope.Commit();
    }
    // Runs also when nothing was found: the empty ID replaces that of the previous request, so a
    // following LockPreq or AddPreqLine does not work on the wrong one.
    SetID(found);
    return !found.isEmpty();
}

void tp2RefElementPReq::LockPreq()
{
    if (ID().isEmpty())
        throw Exception(QStringLiteral("Не указан ID"));
    fb::WorkScope scope(WriteTransaction());
    fb::Statement *q = QueryWrite();
    Closing done{q};
    // Firebird holds this row lock until the transaction ends, so it protects only work done in
    // the same transaction, such as the AddPreqLine calls that follow.
    q->SetSQL(QStringLiteral("select id from out_preq where id = :id with lock"));
    q->SetParam(QStringLiteral("id"), Variant(IDInt()));
    q->Execute();
    scope.Commit();
}

qint64 tp2RefElementPReq::InsertPreq(const TPReqHeaderValues &Values)
{
    // Without this, values of a request loaded earlier would be inserted with the new one wherever
    // a column is not set below.
    ClearValues();
    // Stored as given: the supplier check of DialogToHeader does not apply on this path, so the
    // caller must supply a supplier.
    SetValue(QStringLiteral("ID_ORGS"), Variant(Values.ID_ORGS));
    SetValue(QStringLiteral("ID_STORAGE"), idOrNull(Values.ID_STORAGE));
    SetValue(QStringLiteral("ID_PRICES_HEADERS"), idOrNull(Values.ID_PRICES_HEADERS));
    SetValue(QStringLiteral("ID_DB_USERS"), idOrNull(Values.ID_DB_USERS));
    SetValue(QStringLiteral("DATE_DOC"), dateOrNull(Values.DATE_DOC));
    // Only the time part is stored, so a full date and time of 09:30 gives 09:30. The test for 0
    // looks at the whole value, so a dated midnight is stored as midnight, while a bare 0 becomes
    // Null.
    SetValue(QStringLiteral("TIME_DOC"), Values.TIME_DOC == 0 ? Variant::null() : Variant::fromDateTime(dt::TimeOf(Values.TIME_DOC)));
    SetValue(QStringLiteral("CAN_USE"), Variant(Values.CAN_USE ? 1 : 0));
    SetValue(QStringLiteral("INFO"), preqTextOrNull(Values.INFO));
    SetValue(QStringLiteral("NUMBER_DOC"), preqTextOrNull(Values.NUMBER_DOC));
    Insert();
    // After the insert the element stands on the new request, so AddPreqLine can follow directly.
    return IDInt();
}

fb::Statement *tp2RefElementPReq::lineStatement(fb::Statement *&q, const char *sql)
{
    // q refers to the member pointer itself, so the first call fills the member and later calls
    // reuse the statement for line after line. The sql text counts only on that first call; a
    // member must therefore be passed with the same text each time.
    if (!q) {
        q = new fb::Statement(this, WriteTransaction());
        q->SetSQL(QString::fromLatin1(sql));
    }
    return q;
}

qint64 tp2RefElementPReq::AddPreqLine(const TPReqLineValues &Values)
{
    if (ID().isEmpty())
        throw Exception(QStringLiteral("Не указан ID"));
    // One scope spans the search and the write. They are separate statements, so holding
    // LockPreq's lock in the same transaction keeps another session that also takes it from adding
    // the same price row in between.
    fb::WorkScope scope(WriteTransaction());
    qint64 line = 0;
    {
        fb::Statement *q = lineStatement(FFindLine, "select first 1 id from out_preq_rows where id_out_preq = :ipreq "
                                                    "and id_prices_rows = :prices order by id");
        Closing done{q};
        q->SetParam(QStringLiteral("ipreq"), Variant(IDInt()));
        // Lines inserted here without a price row hold Null, which "=" does not match, so 0 finds
        // none of them and each such call adds a new line.
        q->SetParam(QStringLiteral("prices"), Variant(Values.ID_PRICES_ROWS));
        q->Execute();
        if (q->HasRow())
            line = q->Value(0).toInt64();
    }
    if (line != 0) {
        // Only the quantity changes; the price, names and shelf life of the first call stay. A
        // stored 5 plus 3 gives 8, and coalesce makes a Null plus 3 give 3 instead of Null.
        fb::Statement *q = lineStatement(FAddToLine, "update out_preq_rows set quantity = coalesce(quantity, 0) + :q where id = :id");
        Closing done{q};
        q->SetParam(QStringLiteral("q"), Variant(Values.QUANTITY));
        q->SetParam(QStringLiteral("id"), Variant(line));
        q->Execute();
    } else {
        fb::Statement *q = lineStatement(
            FInsertLine, "insert into out_preq_rows (id_out_preq, id_prices_rows, id_goods, id_producers, quantity, price, name, "
                         "name_producer, name_country, shelf_life) values (:id_out_preq, :id_prices_rows, :id_goods, :id_producers, "
                         ":quantity, :price, :name, :name_producer, :name_country, :shelf_life) returning id");
        Closing done{q};
        q->SetParam(QStringLiteral("id_out_preq"), Variant(IDInt()));
        q->SetParam(QStringLiteral("id_prices_rows"), idOrNull(Values.ID_PRICES_ROWS));
        q->SetParam(QStringLiteral("id_goods"), idOrNull(Values.ID_GOODS));
        q->SetParam(QStringLiteral("id_producers"), idOrNull(Values.ID_PRODUCERS));
        q->SetParam(QStringLiteral("quantity"), Variant(Values.QUANTITY));
        q->SetParam(QStringLiteral("price"), Variant(Values.PRICE));
        q->SetParam(QStringLiteral("name"), preqTextOrNull(Values.NAME));
        q->SetParam(QStringLiteral("name_producer"), preqTextOrNull(Values.NAME_PRODUCER));
        q->SetParam(QStringLiteral("name_country"), preqTextOrNull(Values.NAME_COUNTRY));
        q->SetParam(QStringLiteral("shelf_life"), dateOrNull(Values.SHELF_LIFE));
        q->Execute();
        // The ID comes from RETURNING and has to be read before Closing closes the statement at
        // the end of the block.
        line = q->Value(0).toInt64();
    }
    // Reached only when the search and the write both succeeded; by now both statements are
    // closed.
    scope.Commit();
    return line;
}
