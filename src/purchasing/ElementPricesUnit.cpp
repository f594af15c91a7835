/*
 * Builds the master and detail queries for supplier price lists and moves values between the
 * element's fields and the edit dialogs. Reading fills a plain value struct from the fields and
 * hands it to the form; writing takes the struct back from the form and sets the fields, turning
 * empty texts and certain zeros into Null on the way. The quantity of a price row goes by another
 * path: it is read and written by direct statements on a separate registry table, which the detail
 * query joins for display. The registration filters at the end supply conditions for a macro in
 * that same detail query.
 */
#include "ElementPricesUnit.h"

#include "DMQueries.h"
#include "Rational.h"

namespace {

// Does not trim, so a text of spaces alone is written as it is; a caller that wants blanks to
// count as empty trims first, as SetHeaderValues does for the ID.
Variant textOrNull(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
// For numbers whose zero means "not given" in the value structs, such as an unchosen supplier.
// Fields where 0 is a real value, like PRICE or DISCOUNT, are set without it.
template <class T>
Variant zeroAsNull(T v)
{
    return v == 0 ? Variant::null() : Variant(v);
}

} // namespace

TElementPrices::TElementPrices(QObject *AOwner) : TzvRefElement(AOwner) {}

QString TElementPrices::SQLText() const
{
    // The supplier is an inner join, so a header without a matching ORGS row is not listed, while
    // the left join keeps headers that have no row in prices_headers_upd and shows their update
    // columns as Null.
    QString sql = QStringLiteral("select ph.*, o.name,o.telephone,")
                  + QStringLiteral("phu.update_org,phu.update_internal,  case can_use when 1 then 'Готов' else '' end as can_use_text");
    // The row count costs a subquery per header, so it is added only for the extended query. The
    // link column is built from the table name and comes out as id_PRICES_HEADERS.
    if (ExtendedSQL())
        sql += QStringLiteral(",(select count(*) from ") + TableNameDetail() + QStringLiteral(" where id_") + TableName()
               + QStringLiteral(" = ph.id) as DetailCount ");
    sql += QStringLiteral(" from ") + TableName() + QStringLiteral(" ph ") + QStringLiteral("join orgs o on ph.id_orgs = o.id ")
           + QStringLiteral("left join prices_headers_upd phu on ph.id = phu.id");
    return sql;
}

QString TElementPrices::SQLTextDetail() const
{
    // The text after % is the macro's default. With id_master unset the condition compares
    // a.id_PRICES_HEADERS with itself, which lets through the rows of every header; with a master
    // ID it keeps that header's rows. Both variants below share it, so both must call the detail
    // table "a".
    const QString condition = QStringLiteral(" where  a.id_") + TableName() + QStringLiteral("=@@id_master%a.id_") + TableName()
                              + QStringLiteral("@");
    if (!ExtendedSQL())
        return QStringLiteral(" select a.*  from ") + TableNameDetail() + QStringLiteral(" a") + condition;
    // balance_txt joins the two parts of the quantity: 5 with 10 gives "5/10", 5 with a Null
    // denominator gives "5", and a row with no registry entry gives Null. Goods, producer, country
    // and registry are left joins, so rows not yet matched to the books still appear. The
    // filter_registered macro stands only in this variant and defaults to 1=1, so the registration
    // filters have no effect on the plain query.
    return QStringLiteral(" select a.*  ,b.name as NAME_GOODS ,b.formpos ,c.name as name_producers ,cc.name  as name_countries "
                          ",ar.balance ,ar.balance_dnmr ,cast(ar.balance as varchar(50)) || iif(ar.balance_dnmr is null,'', '/' "
                          "|| cast(ar.balance_dnmr as varchar(50))) as balance_txt ,o.name as name_orgs from ")
           + TableNameDetail() + QStringLiteral(" a") + QStringLiteral(" join ") + TableName()
           + QStringLiteral(" d on a.id_prices_headers = d.id") + QStringLiteral(" join orgs o on d.id_orgs = o.id ")
           + QStringLiteral(" left join ") + TableNameDetail() + QStringLiteral("_registries ar on ar.id = a.id")
           + QStringLiteral(" left join GOODS b on a.id_GOODS = b.id") + QStringLiteral(" left join producers c on a.id_producers = c.id")
           + QStringLiteral(" left join countries cc on a.id_countries = cc.id") + condition
           + QStringLiteral(" and (@@filter_registered%1=1@)");
}

// ---------------------------------------------------------------- header values

TPricesHeaderValues TElementPrices::HeaderValues() const
{
    TPricesHeaderValues v;
    v.ID = AsString(QStringLiteral("ID"));
    v.ID_ORGS = AsInt64(QStringLiteral("ID_ORGS"));
    v.CAN_USE = AsInteger(QStringLiteral("CAN_USE")) == 1;
    v.DISCOUNT = AsDouble(QStringLiteral("DISCOUNT"));
    v.CODE = AsString(QStringLiteral("CODE"));
    v.COMMENTS = AsString(QStringLiteral("COMMENTS"));
    v.import_filename = AsString(QStringLiteral("import_filename"));
    v.import_filepattern = AsString(QStringLiteral("import_filepattern"));
    v.export_out_preq_filename = AsString(QStringLiteral("export_out_preq_filename"));
    v.export_out_preq_reportname = AsString(QStringLiteral("export_out_preq_reportname"));
    v.export_out_preq_email = AsString(QStringLiteral("export_out_preq_email"));
    return v;
}

void TElementPrices::SetHeaderValues(const TPricesHeaderValues &v)
{
    // Trimmed so that an ID of blanks also becomes Null instead of reaching the key field as text.
    SetValue(QStringLiteral("ID"), textOrNull(v.ID.trimmed()));
    SetValue(QStringLiteral("ID_ORGS"), zeroAsNull(v.ID_ORGS));
    SetValue(QStringLiteral("CAN_USE"), v.CAN_USE ? 1 : 0);
    SetValue(QStringLiteral("DISCOUNT"), v.DISCOUNT);
    SetValue(QStringLiteral("CODE"), textOrNull(v.CODE));
    SetValue(QStringLiteral("COMMENTS"), textOrNull(v.COMMENTS));
    SetValue(QStringLiteral("import_filename"), textOrNull(v.import_filename));
    // "*" is the mask sign people type, "%" the one SQL LIKE understands: "price*.xls" is stored
    // as "price%.xls". HeaderValues does not convert back, so the dialog later shows the "%" form;
    // replacing again on the next save changes nothing.
    QString pattern = v.import_filepattern;
    pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
    SetValue(QStringLiteral("import_filepattern"), textOrNull(pattern));
    SetValue(QStringLiteral("export_out_preq_filename"), textOrNull(v.export_out_preq_filename));
    SetValue(QStringLiteral("export_out_preq_reportname"), textOrNull(v.export_out_preq_reportname));
    SetValue(QStringLiteral("export_out_preq_email"), textOrNull(v.export_out_preq_email));
}

void TElementPrices::OnGetValues(QObject *Form)
{
    // A cross-cast from QObject to an interface that is not derived from it, hence dynamic_cast.
    // It gives null for a form that does not implement the interface, and the base class then
    // handles that form. The other three form handlers work the same way.
    if (auto *f = dynamic_cast<IPricesHeaderForm *>(Form))
        f->ShowHeader(HeaderValues());
    else
        TzvRefElement::OnGetValues(Form);
}

void TElementPrices::OnSetValues(QObject *Form)
{
    if (auto *f = dynamic_cast<IPricesHeaderForm *>(Form))
        SetHeaderValues(f->ReadHeader());
    else
        TzvRefElement::OnSetValues(Form);
}

// ---------------------------------------------------------------- row values

TPriceRowValues TElementPrices::RowValues() const
{
    TPriceRowValues v;
    v.NAME_ORIGINAL = DetailAsString(QStringLiteral("NAME_ORIGINAL"));
    v.NAME_PRODUCER_ORIGINAL = DetailAsString(QStringLiteral("NAME_PRODUCER_ORIGINAL"));
    v.NAME_COUNTRY_ORIGINAL = DetailAsString(QStringLiteral("NAME_COUNTRY_ORIGINAL"));
    v.FormPos = DetailAsInteger(QStringLiteral("FORMPOS"));
    v.CODE_GOODS = DetailAsString(QStringLiteral("CODE_GOODS"));
    v.CODE_PRODUCER = DetailAsString(QStringLiteral("CODE_PRODUCER"));
    v.CODE_COUNTRY = DetailAsString(QStringLiteral("CODE_COUNTRY"));
    v.CODE = DetailAsString(QStringLiteral("CODE"));
    v.PRICE = DetailAsDouble(QStringLiteral("PRICE"));
    v.PRICE_RTL = DetailAsDouble(QStringLiteral("PRICE_RTL"));
    v.PRICE_FIRST = DetailAsDouble(QStringLiteral("PRICE_FIRST"));
    v.NDS = DetailAsString(QStringLiteral("NDS"));
    v.UNITS = DetailAsString(QStringLiteral("UNITS"));
    v.EX_RATE = DetailAsDouble(QStringLiteral("EX_RATE"));
    v.MIN_AMOUNT = DetailAsInteger(QStringLiteral("MIN_AMOUNT"));
    // Null is read as 0, the value SetRowValues writes back as Null, so a row without a shelf life
    // keeps none after passing through the dialog.
    v.SHELF_LIFE = DetailIsNull(QStringLiteral("SHELF_LIFE")) ? 0 : DetailAsDateTime(QStringLiteral("SHELF_LIFE"));
    v.PLACE_CAP = DetailAsInteger(QStringLiteral("PLACE_CAP"));
    v.ISLIVENEED = DetailAsInteger(QStringLiteral("ISLIVENEED")) == 1;
    v.ISMARKING = DetailAsInteger(QStringLiteral("ISMARKING")) == 1;
    v.PRICE_REGISTRY = DetailAsDouble(QStringLiteral("PRICE_REGISTRY"));
    v.BARCODE = DetailAsString(QStringLiteral("BARCODE"));
    v.SERIA = DetailAsString(QStringLiteral("SERIA"));
    return v;
}

void TElementPrices::SetRowValues(const TPriceRowValues &v)
{
    // Both checks run before the first SetValueDetail, so a refused row leaves the element's
    // detail values untouched. This one must also precede IDInt(), which supplies the link to the
    // header.
    if (ID().isEmpty())
        throw Exception(QStringLiteral("Сохранить не получится, поскольку нет ссылки на шапку прайс-листа"));
    // Trimming serves the test alone: a name of blanks is refused, but an accepted name is stored
    // with its spaces.
    if (v.NAME_ORIGINAL.trimmed().isEmpty())
        throw Exception(QStringLiteral("Не указан товар"));
    SetValueDetail(QStringLiteral("ID_PRICES_HEADERS"), IDInt());
    SetValueDetail(QStringLiteral("NAME_ORIGINAL"), textOrNull(v.NAME_ORIGINAL));
    // Writing an empty producer name as Null matters to the registration filters: they take Null
    // as "no producer to match", while an empty string would count as a producer still
    // unregistered.
    SetValueDetail(QStringLiteral("NAME_PRODUCER_ORIGINAL"), textOrNull(v.NAME_PRODUCER_ORIGINAL));
    SetValueDetail(QStringLiteral("NAME_COUNTRY_ORIGINAL"), textOrNull(v.NAME_COUNTRY_ORIGINAL));
    // The dialog's dosage-form position is the row's FORMPOS.
    SetValueDetail(QStringLiteral("FORMPOS"), v.FormPos);
    SetValueDetail(QStringLiteral("CODE_GOODS"), textOrNull(v.CODE_GOODS));
    SetValueDetail(QStringLiteral("CODE_PRODUCER"), textOrNull(v.CODE_PRODUCER));
    SetValueDetail(QStringLiteral("CODE_COUNTRY"), textOrNull(v.CODE_COUNTRY));
    SetValueDetail(QStringLiteral("CODE"), textOrNull(v.CODE));
    SetValueDetail(QStringLiteral("PRICE"), v.PRICE);
    SetValueDetail(QStringLiteral("PRICE_RTL"), v.PRICE_RTL);
    SetValueDetail(QStringLiteral("PRICE_FIRST"), v.PRICE_FIRST);
    SetValueDetail(QStringLiteral("NDS"), textOrNull(v.NDS));
    SetValueDetail(QStringLiteral("UNITS"), textOrNull(v.UNITS));
    SetValueDetail(QStringLiteral("EX_RATE"), zeroAsNull(v.EX_RATE));
    SetValueDetail(QStringLiteral("MIN_AMOUNT"), zeroAsNull(v.MIN_AMOUNT));
    SetValueDetail(QStringLiteral("SHELF_LIFE"), v.SHELF_LIFE == 0 ? Variant::null() : Variant::fromDateTime(v.SHELF_LIFE));
    SetValueDetail(QStringLiteral("PLACE_CAP"), zeroAsNull(v.PLACE_CAP));
    SetValueDetail(QStringLiteral("ISLIVENEED"), v.ISLIVENEED ? 1 : 0);
    SetValueDetail(QStringLiteral("ISMARKING"), v.ISMARKING ? 1 : 0);
    SetValueDetail(QStringLiteral("PRICE_REGISTRY"), v.PRICE_REGISTRY);
    SetValueDetail(QStringLiteral("BARCODE"), textOrNull(v.BARCODE));
    SetValueDetail(QStringLiteral("SERIA"), textOrNull(v.SERIA));
}

void TElementPrices::OnGetValuesDetail(QObject *Form)
{
    if (auto *f = dynamic_cast<IPriceRowForm *>(Form))
        f->ShowRow(RowValues());
    else
        TzvRefElement::OnGetValuesDetail(Form);
}

void TElementPrices::OnSetValuesDetail(QObject *Form)
{
    if (auto *f = dynamic_cast<IPriceRowForm *>(Form))
        SetRowValues(f->ReadRow());
    else
        TzvRefElement::OnSetValuesDetail(Form);
}

// ---------------------------------------------------------------- quantity

TRational TElementPrices::Balance()
{
    // Reads the database directly, not the detail row's balance columns, so it works without the
    // extended query. No registry row, or a Null balance, leaves 0/1; 3 with a Null denominator
    // gives 3/1, and 3 with 10 gives 3/10.
    const VarArr v = DMQueryValues(QStringLiteral("select balance,balance_dnmr from prices_rows_registries where id = :id"),
                                       {IDIntDetail()});
    TRational r{0, 1};
    if (v.size() >= 2 && !v[0].isNullOrEmpty()) {
        r.Numerator = v[0].toInt64();
        r.Denominator = v[1].isNullOrEmpty() ? 1 : int32_t(v[1].toInt64());
    }
    return r;
}

void TElementPrices::SetBalance(const TRational &Value)
{
    // Matching on ID keeps one registry entry per price row, inserted the first time and
    // overwritten later. The price row itself is not touched, but it must already have its ID. A
    // zero denominator is stored as Null, which Balance reads back as 1.
    DMExecSQL(QStringLiteral("update or insert into prices_rows_registries (ID, BALANCE, BALANCE_DNMR) values (:ID, :BALANCE, "
                                 ":BALANCE_DNMR) matching (ID)"),
                  {IDIntDetail(), qint64(Value.Numerator), Value.Denominator == 0 ? Variant::null() : Variant(int(Value.Denominator))});
}

// The conditions use the alias "a" of SQLTextDetail. "Без регистрации" is the exact opposite of
// "Зарегистрированные": goods missing, or a producer named but not matched ("and" binds before
// "or"). A row with matched goods and an unmatched named producer therefore appears under
// "Зарегистрированные товары" and also under "Без регистрации". The last entry has an empty
// caption and, like the first, no condition.
const std::vector<TPriceRowsFilter> &PriceRowsRegistrationFilters()
{
    static const std::vector<TPriceRowsFilter> filters = {
        {QStringLiteral("Все "), QString()},
        {QStringLiteral("Зарегистрированные"),
         QStringLiteral(" (a.id_goods is not null and (a.name_producer_original is null or a.id_producers is not null)) ")},
        {QStringLiteral("Зарегистрированные товары"), QStringLiteral(" (a.id_goods is not null) ")},
        {QStringLiteral("Зарегистрированные производители"), QStringLiteral(" (a.id_producers is not null) ")},
        {QStringLiteral("Без регистрации"),
         QStringLiteral(" (a.id_goods is null or a.name_producer_original is not null and a.id_producers is null) ")},
        {QStringLiteral("Без регистрации товара"), QStringLiteral(" (a.id_goods is null) ")},
        {QStringLiteral("Без регистрации производителя"),
         QStringLiteral(" (a.name_producer_original is not null and a.id_producers is null) ")},
        {QString(), QString()},
    };
    return filters;
}
