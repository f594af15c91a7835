#include "BadSeriesReport.h"

#include "DM.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "UibHelpers.h"
#include "WorkScope.h"

namespace {

const QString InsertSQL = QStringLiteral(
    "insert into bad_series_report ( date_doc,letter,name,seria,name_producer,name_supplier,quantity_in,"
    "quantity_in_dnmr,quantity_out,quantity_out_dnmr,comments,id_in,id_out,name_storage,id_goods,id_storage,"
    "id_supplier,id_producer,id_country,name_country  ) values ( :date_doc,:letter,:name,:seria,:name_producer,"
    ":name_supplier,:quantity_in,:quantity_in_dnmr,:quantity_out,:quantity_out_dnmr,:comments,:id_in,:id_out,"
    ":name_storage,:id_goods,:id_storage,:id_supplier,:id_producer,:id_country,:name_country)  returning ID");

const QString UpdateSQL = QStringLiteral(
    "update bad_series_report set date_doc = :date_doc, letter = :letter, name = :name, seria = :seria, "
    "name_producer = :name_producer, name_supplier = :name_supplier, quantity_in = :quantity_in, "
    "quantity_in_dnmr = :quantity_in_dnmr, quantity_out = :quantity_out, quantity_out_dnmr = :quantity_out_dnmr, "
    "comments = :comments, id_in = :id_in, id_out = :id_out, name_storage = :name_storage, id_goods = :id_goods, "
    "id_storage = :id_storage, id_supplier = :id_supplier, id_producer = :id_producer, id_country = :id_country, "
    "name_country = :name_country where id = :id");

Variant TextOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
Variant IdOrNull(qint64 id) { return id == 0 ? Variant::null() : Variant(id); }
Variant DnmrOrNull(int d) { return d == 0 || d == 1 ? Variant::null() : Variant(qint32(d)); }

} // namespace

const QStringList &BadSeriesReportColumns()
{
    static const QStringList cols = {
        QStringLiteral("DATE_DOC"),       QStringLiteral("LETTER"),         QStringLiteral("NAME"),
        QStringLiteral("SERIA"),          QStringLiteral("NAME_PRODUCER"),  QStringLiteral("NAME_SUPPLIER"),
        QStringLiteral("QUANTITY_IN"),    QStringLiteral("QUANTITY_IN_DNMR"), QStringLiteral("QUANTITY_OUT"),
        QStringLiteral("QUANTITY_OUT_DNMR"), QStringLiteral("COMMENTS"),  QStringLiteral("ID_IN"),
        QStringLiteral("ID_OUT"),         QStringLiteral("NAME_STORAGE"),   QStringLiteral("ID_GOODS"),
        QStringLiteral("ID_STORAGE"),     QStringLiteral("ID_SUPPLIER"),    QStringLiteral("ID_PRODUCER"),
        QStringLiteral("ID_COUNTRY"),     QStringLiteral("NAME_COUNTRY")};
    return cols;
}

QString BadSeriesReportListSQL(bool HasMinDate, bool HasMaxDate)
{
    QString sql = QStringLiteral("select a.* from bad_series_report a where 1=1 ");
    if (HasMinDate)
        sql += QStringLiteral("and date_doc >= :dt_min ");
    if (HasMaxDate)
        sql += QStringLiteral("and date_doc <= :dt_max ");
    return sql + QStringLiteral("order by date_doc,id");
}

QString TBadSeriesReportStore::Name(const QString &Table, qint64 ID)
{
    static const QStringList allowed = {QStringLiteral("orgs"), QStringLiteral("goods"), QStringLiteral("producers"),
                                        QStringLiteral("countries")};
    if (!allowed.contains(Table))
        throw Exception(QStringLiteral("Неизвестная таблица ") + Table);
    if (ID == 0)
        return {};
    const Variant v = uib::UIBQueryValueDB(QStringLiteral("select name from %1 where id = :id").arg(Table), {Variant(ID)}, FDb);
    return v.isNullOrEmpty() ? QString() : v.toString();
}

TBadSeriesReportStore::Country TBadSeriesReportStore::ProducerCountry(qint64 IDProducer)
{
    Country c;
    if (IDProducer == 0)
        return c;
    const Variant id = uib::UIBQueryValueDB(QStringLiteral("select id_countries from producers where id = :id"),
                                            {Variant(IDProducer)}, FDb);
    if (id.isNullOrEmpty() || id.toInt64() == 0)
        return c;
    c.ID = id.toInt64();
    c.Name = Name(QStringLiteral("countries"), c.ID);
    return c;
}

qint64 TBadSeriesReportStore::Add(int DnmrIn, int DnmrOut, const QString &Letter, qint64 ID_GOODS, qint64 ID_STORAGE,
                                  qint64 ID_SUPPLIER, qint64 ID_PRODUCER, qint64 QuantityIn, qint64 QuantityOut,
                                  DateTime DateDoc, const QString &Seria, const QString &Comments)
{
    const QString goods = Name(QStringLiteral("goods"), ID_GOODS);
    const QString storage = Name(QStringLiteral("orgs"), ID_STORAGE);
    const QString supplier = Name(QStringLiteral("orgs"), ID_SUPPLIER);
    const QString producer = Name(QStringLiteral("producers"), ID_PRODUCER);
    const Country country = ProducerCountry(ID_PRODUCER);
    fb::WorkScope scope(FDb, true);
    const Variant id = uib::UIBExecSQLTr(
        InsertSQL,
        {DateDoc == 0 ? Variant::null() : Variant::fromDateTime(DateDoc), TextOrNull(Letter), TextOrNull(goods),
         TextOrNull(Seria), TextOrNull(producer), TextOrNull(supplier), Variant(QuantityIn), DnmrOrNull(DnmrIn),
         Variant(QuantityOut), DnmrOrNull(DnmrOut), TextOrNull(Comments), Variant::null(), Variant::null(),
         TextOrNull(storage), IdOrNull(ID_GOODS), IdOrNull(ID_STORAGE), IdOrNull(ID_SUPPLIER), IdOrNull(ID_PRODUCER),
         IdOrNull(country.ID), TextOrNull(country.Name)},
        scope.transaction());
    scope.Commit();
    return id.toInt64();
}

qint64 TBadSeriesReportStore::StoreRow(DataSet &Row)
{
    fb::VarArr values;
    for (const QString &c : BadSeriesReportColumns()) {
        Variant v = Row.FieldByName(c)->Value();
        if (c.endsWith(QLatin1String("_DNMR")) && !v.isNullOrEmpty() && v.toInt() == 0)
            v = Variant::null();
        values.push_back(v.isEmpty() ? Variant::null() : v);
    }
    const Variant idValue = Row.FieldByName(QStringLiteral("ID"))->Value();
    const qint64 id = idValue.isNullOrEmpty() ? 0 : idValue.toInt64();
    fb::WorkScope scope(FDb, true);
    qint64 result = id;
    const bool exists = id != 0
                        && uib::UIBQueryValue(QStringLiteral("select count(*) from bad_series_report where id = :id"),
                                              {Variant(id)}, scope.transaction())
                                   .toInt()
                               > 0;
    if (exists) {
        values.push_back(Variant(id));
        uib::UIBExecSQLTr(UpdateSQL, values, scope.transaction());
    } else {
        result = uib::UIBExecSQLTr(InsertSQL, values, scope.transaction()).toInt64();
    }
    scope.Commit();
    return result;
}

void TBadSeriesReportStore::Delete(qint64 ID)
{
    fb::WorkScope scope(FDb, true);
    uib::UIBExecSQLTr(QStringLiteral("delete from bad_series_report where id = :id"), {Variant(ID)}, scope.transaction());
    scope.Commit();
}

int AddToBadSeriesReport(int DnmrIn, int DnmrOut, const QString &Letter, qint64 ID_GOODS, qint64 ID_STORAGE,
                         qint64 ID_SUPPLIER, qint64 ID_PRODUCER, qint64 QuantityIn, qint64 QuantityOut, DateTime DateDoc,
                         const QString &Seria, const QString &Comments)
{
    TDM *dm = DM();
    if (!dm)
        throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
    TBadSeriesReportStore(dm->GetDB())
        .Add(DnmrIn, DnmrOut, Letter, ID_GOODS, ID_STORAGE, ID_SUPPLIER, ID_PRODUCER, QuantityIn, QuantityOut, DateDoc,
             Seria, Comments);
    return 0;
}
