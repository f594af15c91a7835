#include "p2RefElementPReqUnit.h"

#include "Exceptions.h"
#include "FbStatement.h"
#include "WorkScope.h"

namespace {

Variant idOrNull(qint64 id) { return id == 0 ? Variant::null() : Variant(id); }
Variant preqTextOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
Variant dateOrNull(DateTime d) { return d == 0 ? Variant::null() : Variant::fromDateTime(dt::DateOf(d)); }

// Closes a statement however the block is left.
struct Closing
{
    fb::Statement *q;
    ~Closing() { q->Close(fb::EndAction::StayIn); }
};

} // namespace

tp2RefElementPReq::tp2RefElementPReq(QObject *AOwner) : TzvRefElement(AOwner) {}

DateTime tp2RefElementPReq::DateSent() const
{
    return IsNull(QStringLiteral("DATE_SENT")) ? 0 : AsDateTime(QStringLiteral("DATE_SENT"));
}

void tp2RefElementPReq::SetDateSent(DateTime Value)
{
    SetValue(QStringLiteral("DATE_SENT"), Value == 0 ? Variant::null() : Variant::fromDateTime(Value));
    Update();
}

bool tp2RefElementPReq::FindOpenPreq(qint64 IdOrgs, qint64 IdPricesHeaders, qint64 IdStorage, DateTime Date)
{
    QString found;
    {
        fb::WorkScope scope(WriteTransaction());
        fb::Statement *q = QueryWrite();
        Closing done{q};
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
    q->SetSQL(QStringLiteral("select id from out_preq where id = :id with lock"));
    q->SetParam(QStringLiteral("id"), Variant(IDInt()));
    q->Execute();
    scope.Commit();
}

qint64 tp2RefElementPReq::InsertPreq(const TPReqHeaderValues &Values)
{
    ClearValues();
    SetValue(QStringLiteral("ID_ORGS"), Variant(Values.ID_ORGS));
    SetValue(QStringLiteral("ID_STORAGE"), idOrNull(Values.ID_STORAGE));
    SetValue(QStringLiteral("ID_PRICES_HEADERS"), idOrNull(Values.ID_PRICES_HEADERS));
    SetValue(QStringLiteral("ID_DB_USERS"), idOrNull(Values.ID_DB_USERS));
    SetValue(QStringLiteral("DATE_DOC"), dateOrNull(Values.DATE_DOC));
    SetValue(QStringLiteral("TIME_DOC"), Values.TIME_DOC == 0 ? Variant::null() : Variant::fromDateTime(dt::TimeOf(Values.TIME_DOC)));
    SetValue(QStringLiteral("CAN_USE"), Variant(Values.CAN_USE ? 1 : 0));
    SetValue(QStringLiteral("INFO"), preqTextOrNull(Values.INFO));
    Insert();
    return IDInt();
}

fb::Statement *tp2RefElementPReq::lineStatement(fb::Statement *&q, const char *sql)
{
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
    fb::WorkScope scope(WriteTransaction());
    qint64 line = 0;
    {
        fb::Statement *q = lineStatement(FFindLine, "select first 1 id from out_preq_rows where id_out_preq = :ipreq "
                                                    "and id_prices_rows = :prices order by id");
        Closing done{q};
        q->SetParam(QStringLiteral("ipreq"), Variant(IDInt()));
        q->SetParam(QStringLiteral("prices"), Variant(Values.ID_PRICES_ROWS));
        q->Execute();
        if (q->HasRow())
            line = q->Value(0).toInt64();
    }
    if (line != 0) {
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
        line = q->Value(0).toInt64();
    }
    scope.Commit();
    return line;
}
