/*
 * Collects what printed invoice forms need: named values appended to a TPrintVariables list, and
 * extra columns in the in-memory copy of the rows. Reference data is read by id through the small
 * look-up helpers, and an id of 0 stands for no reference. Two styles of output live side by side:
 * AddPrintPartyBlock leaves missing text empty and ids 0, while the VARFORM_ variables and the row
 * details put a dash where text is missing. The functions keep no state between calls, but
 * AddPrintFormBlocks and AddPrintRowDetails move the cursor of the dataset they are given and
 * finish on its first row.
 */
#include "InvoicePrintVariables.h"

#include "DataSet.h"
#include "DocDates.h"
#include "Field.h"
#include "Formatting.h"
#include "KeptReads.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "Rounding.h"

#include <map>

namespace {

// The look-ups below run for every form printed (a packet prints several per invoice): they go
// through statements kept prepared on the database's read-committed reading transaction, which
// sees the committed data a fresh transaction would.
Variant keptValue(fb::Database *db, const QString &sql, qint64 key)
{
    Variant out = Variant::null();
    fb::ReadKept(db, sql, {Variant(key)}, [&](fb::Statement &q) { out = fb::RowValue(q, false); });
    return out;
}

// Callers take an empty array to mean that the record was not found, so they check the size before
// they index a column.
fb::VarArr keptRow(fb::Database *db, const QString &sql, qint64 key)
{
    fb::VarArr out;
    fb::ReadKept(db, sql, {Variant(key)}, [&](fb::Statement &q) { out = fb::FirstRow(q); });
    return out;
}

Variant pvId(qint64 v) { return Variant(v); }
QString pvText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }
// A null column and a missing record both come out as 0, which the callers treat as no reference
// and do not look up further.
qint64 pvNum(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

Variant pvValue(fb::Database *db, const char *sql, qint64 key)
{
    if (key == 0)
        return Variant();
    return keptValue(db, QString::fromUtf8(sql), key);
}

} // namespace

// P is the ending of every variable name except the one for the account number, whose whole name
// comes in accountName. The full set of names is added even when org is 0 or not found, so a form
// that refers to them still finds them.
void AddPrintPartyBlock(TPrintVariables &v, fb::Database *db, const QString &P, qint64 org, const QString &accountName)
{
    fb::VarArr o;
    if (org != 0)
        o = keptRow(db,
                    QStringLiteral("select name, inn, kpp, okpo, okonh, id_countries, id_cities, address, "
                                   "id_account_default from orgs where id = :id"),
                    org);
    // Columns are taken by position, so the select list and these indexes must change together: 5
    // is the country, 6 the city, 8 the default account. An index past the end gives an empty
    // Variant, which covers the organisation that was not read.
    auto at = [&](size_t i) { return i < o.size() ? o[i] : Variant(); };
    const qint64 country = pvNum(at(5)), city = pvNum(at(6)), account = pvNum(at(8));
    // The id is written as 0 when no record came back, so the form never gets an id beside an
    // empty card.
    v << qMakePair(QStringLiteral("VARID_") + P, pvId(o.empty() ? 0 : org));
    v << qMakePair(QStringLiteral("VARNAME_") + P, Variant(pvText(at(0))));
    v << qMakePair(QStringLiteral("VARINN_") + P, Variant(pvText(at(1))));
    v << qMakePair(QStringLiteral("VARKPP_") + P, Variant(pvText(at(2))));
    v << qMakePair(QStringLiteral("VAROKPO_") + P, Variant(pvText(at(3))));
    v << qMakePair(QStringLiteral("VAROKONH_") + P, Variant(pvText(at(4))));
    v << qMakePair(QStringLiteral("VARID_COUNTRY_") + P, pvId(country));
    v << qMakePair(QStringLiteral("VARNAME_COUNTRY_") + P, Variant(pvText(pvValue(db, "select name from countries where id =:id", country))));
    v << qMakePair(QStringLiteral("VARID_CITIES_") + P, pvId(city));
    v << qMakePair(QStringLiteral("VARNAME_CITY_") + P, Variant(pvText(pvValue(db, "select name from cities where id =:id", city))));
    v << qMakePair(QStringLiteral("VARADDRESS_") + P, Variant(pvText(at(7))));
    fb::VarArr a;
    if (account != 0)
        a = keptRow(db,
                    QStringLiteral("select a.account,b.id as ID_BANK,b.name,b.inn,b.kpp,b.bik,b.corr_account,b.id_cities,"
                                   "(select name from cities where id = b.id_cities) as name_city from orgs_accounts a "
                                   "left join banks b on a.id_banks = b.id where a.id = :id"),
                    account);
    // Positions follow the select above: 1 to 7 come from the bank, 8 is the bank's city name.
    // Because of the left join, an account without a bank still prints its number, with the bank's
    // texts empty and its ids 0.
    auto acc = [&](size_t i) { return i < a.size() ? a[i] : Variant(); };
    v << qMakePair(QStringLiteral("VARDEFAULT_ID_ACCOUNT_") + P, pvId(a.empty() ? 0 : account));
    v << qMakePair(accountName, Variant(pvText(acc(0))));
    v << qMakePair(QStringLiteral("VARDEFAULT_CORR_ACCOUNT_") + P, Variant(pvText(acc(6))));
    v << qMakePair(QStringLiteral("VARDEFAULT_ID_BANK_") + P, pvId(pvNum(acc(1))));
    v << qMakePair(QStringLiteral("VARDEFAULT_NAME_BANK_") + P, Variant(pvText(acc(2))));
    v << qMakePair(QStringLiteral("VARDEFAULT_NAME_CITY_") + P, Variant(pvText(acc(8))));
    v << qMakePair(QStringLiteral("VARDEFAULT_ID_CITY_") + P, pvId(pvNum(acc(7))));
    v << qMakePair(QStringLiteral("VARDEFAULT_INN_BANK_") + P, Variant(pvText(acc(3))));
    v << qMakePair(QStringLiteral("VARDEFAULT_BIK_BANK_") + P, Variant(pvText(acc(5))));
}

// A table name cannot be a bound parameter, so it is joined into the statement text and only the
// key is bound. Key 0 gives an empty string without a query.
QString PrintRefName(fb::Database *db, const char *table, qint64 key)
{
    return key == 0 ? QString()
                    : pvText(keptValue(db, QStringLiteral("select name from ") + QString::fromLatin1(table)
                                                   + QStringLiteral(" where id = :id"),
                                       key));
}

// Makes a quoted literal by doubling the inner apostrophes: d'Or becomes 'd''Or', and empty text
// becomes a pair of apostrophes. AddPrintAdvInfo passes its string values through here.
QString PrintQuotedText(const QString &Text)
{
    QString t = Text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

Variant PrintSummaryInWords(Currency Total)
{
    // simplified() trims the ends and turns each run of white space into one space, so uneven
    // spacing in the wording does not reach the form.
    QString words = MoneyText(Total.toDouble(), false, true, true);
    return Variant(words.simplified());
}

namespace {

const QString kNoValue = QStringLiteral("—");

QString orDash(const QString &text) { return text.trimmed().isEmpty() ? kNoValue : text.trimmed(); }

QString formMoney(Currency v) { return FormatCurr(QStringLiteral("#,##0.00"), v); }

// "№ 27 от 10.03.2024"; "—" without a number.
QString formDocLine(const QString &number, DateTime date)
{
    // A number of spaces only counts as missing, and the date is then dropped too. With a number
    // but no date text the result is just "№ 27".
    if (number.trimmed().isEmpty())
        return kNoValue;
    const QString d = DocDateText(date);
    return QStringLiteral("№ ") + number.trimmed() + (d.isEmpty() ? QString() : QStringLiteral(" от ") + d);
}

// One side of a form: its card and its default account with the bank.
struct FormParty
{
    QString Name, Address, Inn, Kpp, Head, Account, Bank, Bik, Corr;
};

// Organisation 0, a null db or an unknown id gives a party with all texts empty; the formatting
// helpers below turn those into dashes.
FormParty formParty(fb::Database *db, qint64 org)
{
    FormParty p;
    if (org == 0 || !db)
        return p;
    const fb::VarArr o = keptRow(db,
                                 QStringLiteral("select name, address, inn, kpp, name_director, id_account_default, address_real "
                                                "from orgs where id = :id"),
                                 org);
    auto at = [&](size_t i) { return i < o.size() ? pvText(o[i]) : QString(); };
    p.Name = at(0);
    // A blank address falls back to address_real, column 6 of the select.
    p.Address = at(1).trimmed().isEmpty() ? at(6) : at(1);
    p.Inn = at(2);
    p.Kpp = at(3);
    p.Head = at(4);
    // The size check covers the record that was not found: the account is then 0 and the bank
    // query is skipped.
    const qint64 account = o.size() > 5 ? pvNum(o[5]) : 0;
    if (account != 0) {
        const fb::VarArr a = keptRow(db,
                                     QStringLiteral("select a.account, b.name, b.bik, b.corr_account from orgs_accounts a "
                                                    "left join banks b on b.id = a.id_banks where a.id = :id"),
                                     account);
        auto acc = [&](size_t i) { return i < a.size() ? pvText(a[i]) : QString(); };
        p.Account = acc(0);
        p.Bank = acc(1);
        p.Bik = acc(2);
        p.Corr = acc(3);
    }
    return p;
}

// Both parts blank give a single dash rather than "—/—"; with only one known, the other half is a
// dash, as in "123/—".
QString innKpp(const FormParty &p)
{
    if (p.Inn.trimmed().isEmpty() && p.Kpp.trimmed().isEmpty())
        return kNoValue;
    return orDash(p.Inn) + QLatin1Char('/') + orDash(p.Kpp);
}

// Without a name the address is not printed either, so the line never starts with a bare address.
QString nameAndAddress(const FormParty &p)
{
    if (p.Name.trimmed().isEmpty())
        return kNoValue;
    return p.Address.trimmed().isEmpty() ? p.Name.trimmed() : p.Name.trimmed() + QStringLiteral(", ") + p.Address.trimmed();
}

// The bare prefix carries the name, and the other values add their ending to it. The seller and
// the buyer go through here, so a new ending appears for both.
void addParty(TPrintVariables &v, const QString &prefix, const FormParty &p)
{
    v << qMakePair(prefix, Variant(orDash(p.Name)));
    v << qMakePair(prefix + QStringLiteral("_ADDRESS"), Variant(orDash(p.Address)));
    v << qMakePair(prefix + QStringLiteral("_INN_KPP"), Variant(innKpp(p)));
    v << qMakePair(prefix + QStringLiteral("_INN"), Variant(orDash(p.Inn)));
    v << qMakePair(prefix + QStringLiteral("_KPP"), Variant(orDash(p.Kpp)));
    v << qMakePair(prefix + QStringLiteral("_ACCOUNT"), Variant(orDash(p.Account)));
    v << qMakePair(prefix + QStringLiteral("_BANK"), Variant(orDash(p.Bank)));
    v << qMakePair(prefix + QStringLiteral("_BIK"), Variant(orDash(p.Bik)));
    v << qMakePair(prefix + QStringLiteral("_CORR_ACCOUNT"), Variant(orDash(p.Corr)));
    v << qMakePair(prefix + QStringLiteral("_HEAD"), Variant(orDash(p.Head)));
}

} // namespace

// Both db and rows may be null: the parties and the contract then stay blank, and the totals stay
// zero. The walk over rows uses the dataset itself, so the caller's current row is not kept.
void AddPrintFormBlocks(TPrintVariables &v, fb::Database *db, const TPrintFormSides &s, DataSet *rows)
{
    auto add = [&v](const char *name, const QString &text) { v << qMakePair(QString::fromLatin1(name), Variant(text)); };
    add("VARFORM_FACTURA_NUMBER", orDash(s.FacturaNumber));
    add("VARFORM_FACTURA_DATE", orDash(DocDateText(s.FacturaDate)));
    add("VARFORM_DOC_DATE", orDash(DocDateText(s.ShippingDate)));
    const FormParty seller = formParty(db, s.Seller), buyer = formParty(db, s.Buyer);
    addParty(v, QStringLiteral("VARFORM_SELLER"), seller);
    addParty(v, QStringLiteral("VARFORM_BUYER"), buyer);
    // A shipper of 0 or equal to the seller is printed as "он же" without another look-up. The
    // consignee has no such short form: 0 takes the buyer's card already read, and its name and
    // address are printed in full.
    add("VARFORM_SHIPPER", s.Shipper == 0 || s.Shipper == s.Seller ? QStringLiteral("он же") : nameAndAddress(formParty(db, s.Shipper)));
    add("VARFORM_CONSIGNEE", nameAndAddress(s.Consignee == 0 ? buyer : formParty(db, s.Consignee)));
    add("VARFORM_PAYMENT_DOC", formDocLine(s.PaymentNumber, s.PaymentDate));
    add("VARFORM_SHIPPING_DOC", formDocLine(s.ShippingNumber, s.ShippingDate));
    add("VARFORM_CURRENCY", QStringLiteral("Российский рубль, 643"));
    QString basis;
    if (s.Contract != 0 && db) {
        const fb::VarArr c = keptRow(db, QStringLiteral("select number_doc, date_doc from ") + QString::fromLatin1(s.ContractTable)
                                             + QStringLiteral(" where id = :id"),
                                     s.Contract);
        // A contract that was found but has no number gives "Договор —". That is not empty, so the
        // reason's name below is used only when there is no contract or its record was not found.
        if (!c.empty())
            basis = QStringLiteral("Договор ") + formDocLine(pvText(c[0]), c.size() > 1 && !c[1].isNullOrEmpty() ? c[1].toDateTime() : 0);
    }
    add("VARFORM_BASIS", orDash(basis.isEmpty() ? s.ReasonName : basis));

    // The VAT and the sums by rate, in the order of the rates.
    std::map<int, std::pair<Currency, Currency>> byRate;
    Currency total, totalNds;
    if (rows && rows->Active()) {
        // All three fields are required: if one is absent no row is added up, the totals stay zero
        // and the text by rate becomes a dash.
        Field *nds = rows->FindField(QStringLiteral("NDS")), *sumNds = rows->FindField(QStringLiteral("SUMMARY_NDS")),
              *sum = rows->FindField(QStringLiteral("SUMMARY"));
        if (nds && sumNds && sum)
            for (rows->First(); !rows->Eof(); rows->Next()) {
                // The first access to a rate creates its pair; first gathers the VAT and second
                // the sum with VAT. Two rows at 10 % with VAT 10 and 5 and sums 110 and 55 end as
                // 15 and 165.
                auto &r = byRate[nds->AsInteger()];
                r.first += sumNds->AsCurrency();
                r.second += sum->AsCurrency();
                totalNds += sumNds->AsCurrency();
                total += sum->AsCurrency();
            }
        rows->First();
    }
    QStringList rates;
    // The map is ordered by rate, so the rows without VAT come first, with their sum alone. In the
    // pattern, the percent sign before the colon has no digit after it, so arg() leaves it as
    // text.
    for (const auto &[rate, sums] : byRate)
        rates << (rate == 0 ? QStringLiteral("Без НДС: сумма ") + formMoney(sums.second)
                            : QStringLiteral("НДС %1 %: %2, сумма с НДС %3").arg(rate).arg(formMoney(sums.first), formMoney(sums.second)));
    add("VARFORM_BY_RATE", orDash(rates.join(QStringLiteral("; "))));
    add("VARFORM_TOTAL", formMoney(total));
    add("VARFORM_TOTAL_NDS", formMoney(totalNds));
    // The wording depends on the total VAT, not on the rates: ", без НДС" appears when the total
    // is zero, which includes a document without rows.
    add("VARFORM_PURPOSE", QStringLiteral("Оплата по счету ") + formDocLine(s.ShippingNumber, s.ShippingDate)
                               + (totalNds.isZero() ? QStringLiteral(", без НДС") : QStringLiteral(", в т.ч. НДС ") + formMoney(totalNds)));
}

// AddPrintRowDetails tests for the first name to learn whether the copy already has these fields,
// and fills them by name, so a change here needs the matching put() call there.
QStringList PrintRowDetailFields()
{
    return {QStringLiteral("UNITS_CODE"), QStringLiteral("UNITS_NAME"), QStringLiteral("COUNTRY_CODE"), QStringLiteral("COUNTRY_NAME"),
            QStringLiteral("DECLARATION")};
}

// Fills the detail fields in every row of the copy, adding them first if they are not there. A
// repeated call finds the fields and only refills them. A null db skips the look-ups, and the
// values fall back to what the row holds.
void AddPrintRowDetails(MemDataSet &p, fb::Database *db)
{
    if (!p.Active())
        return;
    // The copy's fields and rows as they are, plus the detail fields.
    if (!p.FindField(PrintRowDetailFields().front())) {
        FieldDefs defs;
        const std::vector<Field *> fields = p.FieldList();
        // Precision is not among the arguments of Add, so it is carried over on the returned
        // definition.
        for (Field *f : fields)
            defs.Add(f->FieldName(), f->DataType(), f->Size(), false).Precision = f->Precision;
        for (const QString &name : PrintRowDetailFields())
            defs.Add(name, ftString, 300, false);
        std::vector<std::vector<Variant>> rows;
        for (p.First(); !p.Eof(); p.Next()) {
            std::vector<Variant> values;
            for (Field *f : fields)
                values.push_back(f->Value());
            // Each row is lengthened by one empty value per detail field, so its values line up
            // with defs: old fields first, in the same order, then the new ones.
            values.resize(values.size() + PrintRowDetailFields().size());
            rows.push_back(std::move(values));
        }
        p.AssignData(defs, std::move(rows));
        p.SetLogChanges(false);
    }
    auto text = [&p](const char *name) {
        Field *f = p.FindField(QString::fromLatin1(name));
        return f ? f->AsString().trimmed() : QString();
    };
    auto id = [&p](const char *name) {
        Field *f = p.FindField(QString::fromLatin1(name));
        return f && !f->IsNull() ? f->AsLargeInt() : qint64(0);
    };
    // A field the copy lacks is skipped quietly, and a blank value is written as a dash.
    auto put = [&p](const char *name, const QString &value) {
        if (Field *f = p.FindField(QString::fromLatin1(name)))
            f->SetAsString(value.isEmpty() ? kNoValue : value);
    };
    for (p.First(); !p.Eof(); p.Next()) {
        const QString unit = text("UNITS");
        fb::VarArr u;
        // The row holds its unit as text, so it is matched without regard to case against the
        // short or the full name; of several matches the lowest id wins.
        if (db && !unit.isEmpty())
            fb::ReadKept(db,
                         QStringLiteral("select first 1 code, smallname from units where upper(smallname) = upper(:u1) "
                                        "or upper(name) = upper(:u2) order by id"),
                         {Variant(unit), Variant(unit)}, [&](fb::Statement &q) { u = fb::FirstRow(q); });
        // The row's own country goes first; the producer's country is asked for only when the row
        // has none.
        qint64 country = id("ID_COUNTRIES");
        if (country == 0 && id("ID_PRODUCERS") != 0 && db)
            country = pvNum(keptValue(db, QStringLiteral("select id_countries from producers where id = :id"), id("ID_PRODUCERS")));
        fb::VarArr c;
        if (country != 0 && db)
            c = keptRow(db, QStringLiteral("select coalesce(nullif(trim(code_iso_num), ''), code), name from countries where id = :id"),
                        country);
        p.Edit();
        put("UNITS_CODE", u.empty() ? QString() : pvText(u[0]).trimmed());
        // The short name from the units table replaces the row's text, which stays when the unit
        // was not found or its short name is blank.
        put("UNITS_NAME", u.size() > 1 && !pvText(u[1]).trimmed().isEmpty() ? pvText(u[1]).trimmed() : unit);
        put("COUNTRY_CODE", c.empty() ? text("CODE_COUNTRIES") : pvText(c[0]).trimmed());
        put("COUNTRY_NAME", c.size() > 1 ? pvText(c[1]).trimmed() : text("NAME_COUNTRIES"));
        put("DECLARATION", text("CUSTOMS_DECLARATION"));
        // The price without VAT is worked out for the rows shown; the copy works it out alike.
        Field *net = p.FindField(QStringLiteral("PRICE_WITHOUT_NDS")), *price = p.FindField(QStringLiteral("PRICE")),
              *nds = p.FindField(QStringLiteral("NDS"));
        // Only an empty or zero net price is filled in. A price of 100 at 20 % gives 100 / 1.2,
        // rounded to 83.3333. The divisor is written 100.0 because integer division would turn 20
        // / 100 into 0 and leave the VAT in.
        if (net && price && nds && (net->IsNull() || net->AsCurrency().isZero()))
            net->SetAsCurrency(Currency::fromDouble(zvRoundTo(price->AsCurrency().toDouble() / (1 + nds->AsInteger() / 100.0), -4)));
        p.Post();
    }
    p.First();
}

// The loop goes by the known types, not by Values: a type without a value still gets its variable,
// such as VARAdvInfo_12, while a value whose id is not among the types is ignored.
void AddPrintAdvInfo(TPrintVariables &v, fb::Database *db, const QString &NamesTable, const std::map<qint64, Variant> &Values)
{
    ArrAdvInfoTypes types;
    GetAdvInfoTypes(NamesTable, true, types, db);
    for (const TAdvInfoTypes &t : types) {
        const auto it = Values.find(t.ID);
        const Variant val = it == Values.end() ? Variant() : it->second;
        Variant out;
        // A missing value still gets its type's default: quoted empty text, date 0, 0.0 or false.
        // Only strings are wrapped in apostrophes.
        switch (t.TypeID) {
        case aitString: out = Variant(PrintQuotedText(pvText(val))); break;
        case aitDate: out = Variant::fromDateTime(val.isNullOrEmpty() ? 0 : val.toDateTime()); break;
        case aitDouble: out = Variant(val.isNullOrEmpty() ? 0.0 : val.toDouble()); break;
        case aitBool: {
            const QString s = pvText(val).trimmed();
            // True is "1", "True" in any letter case, or any non-zero number, so a numeric -1
            // counts as true as well.
            out = Variant(s == QLatin1String("1") || s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                          || (val.isNumeric() && val.toDouble() != 0));
            break;
        }
        }
        v << qMakePair(QStringLiteral("VARAdvInfo_") + QString::number(t.ID), out);
    }
}
