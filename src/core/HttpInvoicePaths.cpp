// The invoice paths of the HTTP JSON service: the list of incoming or outgoing invoices, one
// invoice with its additional values, rows and marking codes, and the change of an invoice's
// marking codes. Every request works on its own attachment; a save runs in one write
// transaction that is rolled back on any failure. Nothing of a request reaches the SQL text:
// every condition is one of the fixed fragments below and every value a parameter.
#include "HttpJsonService.h"

#include "Encodings.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "InInvoiceWriter.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "OutInvoiceWriter.h"
#include "WorkScope.h"

#include <QJsonArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// The names of one direction.
struct TInvoiceKind
{
    const char *ListPath, *ReadPath, *SavePath;
    // Whether the invoice is there; the marks of a row; whether a row, and a mark, belong to the
    // invoice.
    const char *ExistsSQL, *MarksSQL, *RowOfInvoiceSQL, *MarkOfInvoiceSQL;
    const char *NumberKey; // the supplier's or external number in the list
    // The rights keys of the windows that do the same work: the journal that lists the
    // invoices (its own key), the invoice window that shows one, its editing that saves it.
    const char *JournalRight, *InvoiceRight, *EditRight;
    const char *Refusal;
    const char *ListSQL, *HeaderSQL, *RowsSQL, *AdvSQL;
};

// The list: the header table a with its organisation ag; the conditions follow "where 1=1".
#define VEX_INVOICE_LIST(head, rows, link, number)                                                                    \
    "select a.id, a.date_doc, a.number_doc, a.id_storage, a.id_orgs, a.id_doc_reasons, a." number ", "                \
    "(select name from doc_reasons where id = a.id_doc_reasons) as name_doc_reason, ag.name as name_org, "           \
    "(select name from orgs where id = a.id_storage) as name_storage, a.summary_price, "                             \
    "(select count(*) from " rows " where " link " = a.id) as cnt_rows "                                           \
    "from " head " a left join orgs ag on a.id_orgs = ag.id where 1=1"

const TInvoiceKind kIncoming = {
    "/GETININVOICELIST", "/GETININVOICE", "/SAVEININVOICE", "select count(*) from in_invoices where id = :id",
    "select id,barcode,boxnumber,sgtin,sent_type from in_invoices_marks where id_in_invoices_rows=:id",
    "select count(*) from in_invoices_rows where id = :row and id_in_invoices = :invoice",
    "select count(*) from in_invoices_marks m join in_invoices_rows r on r.id = m.id_in_invoices_rows where m.id = :mark "
    "and r.id_in_invoices = :invoice",
    "NUMBER_DOC_ORGS", "REPORTS:ININVOICESLIST", "OPER:IN_INVOICES",
    "OPER:IN_INVOICES:EDIT",
    "У данного пользователя нет прав на сохранение приходной накладной",
    VEX_INVOICE_LIST("in_invoices", "in_invoices_rows", "id_in_invoices", "number_doc_orgs"),
    "select a.ID, a.DATE_DOC, a.NUMBER_DOC, a.ID_STORAGE, a.ID_DOC_REASONS, r.CODE as CODE_DOC_REASONS, "
    "r.NAME as NAME_DOC_REASONS, a.PAY_DEADLINE, a.ID_DB_USERS, u.NAME as NAME_DB_USER, a.ID_ORGS, o.NAME as NAME_ORG, "
    "a.DATE_SHIPPING, a.NUMBER_FACT_ORGS, a.ID_ORGS_AGENT, ag.NAME as NAME_AGENT, a.ID_ORGS_SOURCE_OF_FINANCE, "
    "sf.NAME as NAME_SOURCE_OF_FINANCE, a.DATE_DOC_ORGS, a.ID_ORGS_CONSIGNOR, cn.NAME as NAME_CONSIGNOR, "
    "a.ID_IN_ORGS_CONTRACTS, a.ID_IMPORT_INVOICES, a.INFO_PREQ, a.REGDT_CREATED, a.TIME_DOC, a.NUMBER_DOC_ORGS, "
    "a.INFO_ORG, a.INFO_STORAGE, a.INFO_REASON from in_invoices a "
    "left join doc_reasons r on r.id = a.id_doc_reasons left join db_users u on u.id = a.id_db_users "
    "left join orgs o on o.id = a.id_orgs left join orgs ag on ag.id = a.id_orgs_agent "
    "left join orgs sf on sf.id = a.id_orgs_source_of_finance left join orgs cn on cn.id = a.id_orgs_consignor "
    "where a.id = :id",
    // The rows keep no second place column; PLACE_CAP1 stays empty.
    "select a.ID, a.ID_GOODS, g.CODE as CODE_GOODS, g.NAME as NAME_GOODS, a.ID_CARDS, a.QUANTITY, a.QUANTITY_DNMR, "
    "a.PRICE, a.PRICE_OUT, c.SERIA, c.PRICE_FIRST, a.PLACE_CAP, cast(null as varchar(50)) as PLACE_CAP1, "
    "c.SHELF_LIFE, c.CERTIFICATE, c.ANALIZE, c.ID_PRODUCERS, p.NAME as NAME_PRODUCER, p.ID_COUNTRIES, "
    "co.CODE as CODE_COUNTRY, co.NAME as NAME_COUNTRY, c.ID_CERTIFIERS, ce.NAME as NAME_CERTIFIER, "
    "c.ID_CERTIFIERS_ANALIZE, ca.NAME as NAME_ANALIZE, c.DATE_CERTIFICATE, c.DATE_ANALIZE, c.SHELF_LIFE_CERTIFICATE, "
    "c.CUSTOMS_DECLARATION, c.BARCODE, a.NDS, a.NDS_OUT, c.DATE_PASSPORT, c.PASSPORT, c.GOST, c.GRADE, "
    "c.ARTICLE_CARD, c.REG_NUMBER, c.PRICE_REGISTRY, a.CASH_SECTION, a.COMMENTS, c.DATE_PRODUCER_OUT, c.GTIN, "
    "c.ISMARKING from in_invoices_rows a"
    " left join goods g on g.id = a.id_goods left join cards c on c.id = a.id_cards"
    " left join producers p on p.id = c.id_producers left join countries co on co.id = p.id_countries"
    " left join certifiers ce on ce.id = c.id_certifiers left join certifiers ca on ca.id = c.id_certifiers_analize"
    " where a.id_in_invoices = :id order by a.id",
    "select v.id_in_invoices_adv_names, v.fvalue, n.name from in_invoices_adv_values v "
    "join in_invoices_adv_names n on n.id = v.id_in_invoices_adv_names where v.id_in_invoices = :id "
    "order by v.id_in_invoices_adv_names",
};

const TInvoiceKind kOutgoing = {
    "/GETOUTINVOICELIST", "/GETOUTINVOICE", "/SAVEOUTINVOICE", "select count(*) from out_invoices where id = :id",
    "select id,barcode,boxnumber,sgtin,sent_type from out_invoices_marks where id_out_invoices_rows=:id",
    "select count(*) from out_invoices_rows where id = :row and id_out_invoices = :invoice",
    "select count(*) from out_invoices_marks m join out_invoices_rows r on r.id = m.id_out_invoices_rows where m.id = :mark "
    "and r.id_out_invoices = :invoice",
    "NUMBER_DOC_EXT", "REPORTS:OUTINVOICESLIST", "OPER:OUT_INVOICES",
    "OPER:OUT_INVOICES:EDIT",
    "У данного пользователя нет прав на сохранение расходной накладной",
    VEX_INVOICE_LIST("out_invoices", "out_invoices_rows", "id_out_invoices", "number_doc_ext"),
    "select a.ID, a.DATE_DOC, a.NUMBER_DOC, a.ID_STORAGE, a.ID_DOC_REASONS, r.CODE as CODE_DOC_REASONS, "
    "r.NAME as NAME_DOC_REASONS, a.PAY_DEADLINE, a.ID_DB_USERS, u.NAME as NAME_DB_USER, a.ID_ORGS, o.NAME as NAME_ORG, "
    "a.DATE_SHIPPING, a.NUMBER_FACT, a.ID_ORGS_AGENT, ag.NAME as NAME_AGENT, a.ID_ORGS_CONSIGNEE, "
    "cn.NAME as NAME_CONSIGNEE, a.ID_OUT_ORGS_CONTRACTS, a.INFO_PREQ, a.REGDT_CREATED, a.TIME_DOC, a.NUMBER_DOC_EXT, "
    "a.INFO_ORG, a.INFO_STORAGE, a.INFO_REASON from out_invoices a "
    "left join doc_reasons r on r.id = a.id_doc_reasons left join db_users u on u.id = a.id_db_users "
    "left join orgs o on o.id = a.id_orgs left join orgs ag on ag.id = a.id_orgs_agent "
    "left join orgs cn on cn.id = a.id_orgs_consignee where a.id = :id",
    // The lot and the outgoing price come from the incoming row the goods were taken from.
    "select a.ID, a.ID_GOODS, g.CODE as CODE_GOODS, g.NAME as NAME_GOODS, ir.ID_CARDS, a.QUANTITY, a.QUANTITY_DNMR, "
    "a.PRICE, ir.PRICE_OUT, c.SERIA, c.PRICE_FIRST, a.PLACE_CAP, cast(null as varchar(50)) as PLACE_CAP1, "
    "c.SHELF_LIFE, c.CERTIFICATE, c.ANALIZE, c.ID_PRODUCERS, p.NAME as NAME_PRODUCER, p.ID_COUNTRIES, "
    "co.CODE as CODE_COUNTRY, co.NAME as NAME_COUNTRY, c.ID_CERTIFIERS, ce.NAME as NAME_CERTIFIER, "
    "c.ID_CERTIFIERS_ANALIZE, ca.NAME as NAME_ANALIZE, c.DATE_CERTIFICATE, c.DATE_ANALIZE, c.SHELF_LIFE_CERTIFICATE, "
    "c.CUSTOMS_DECLARATION, c.BARCODE, a.NDS, ir.NDS_OUT, c.DATE_PASSPORT, c.PASSPORT, c.GOST, c.GRADE, "
    "c.ARTICLE_CARD, c.REG_NUMBER, c.PRICE_REGISTRY, a.CASH_SECTION, a.COMMENTS, c.DATE_PRODUCER_OUT, c.GTIN, "
    "c.ISMARKING from out_invoices_rows a left join in_invoices_rows ir on ir.id = a.id_in_invoices_rows"
    " left join goods g on g.id = a.id_goods left join cards c on c.id = ir.id_cards"
    " left join producers p on p.id = c.id_producers left join countries co on co.id = p.id_countries"
    " left join certifiers ce on ce.id = c.id_certifiers left join certifiers ca on ca.id = c.id_certifiers_analize"
    " where a.id_out_invoices = :id order by a.id",
    "select v.id_out_invoices_adv_names, v.fvalue, n.name from out_invoices_adv_values v "
    "join out_invoices_adv_names n on n.id = v.id_out_invoices_adv_names where v.id_out_invoices = :id "
    "order by v.id_out_invoices_adv_names",
};

const QString kCRLF = QStringLiteral("\r\n");

QString invoiceSql(const char *text) { return QString::fromLatin1(text); }

// A value as the answer shows it. Fractions with "." whatever the workstation's settings (the
// list's sums are written so too: a peer reads one form), dates with four-digit years, a time
// column's value (a date-time on the day 30.12.1899) as the time of day alone.
QString invoiceCell(const Variant &v, bool timeOfDay = false)
{
    if (v.isNullOrEmpty())
        return QString();
    switch (v.type()) {
    case Variant::Double:
    case Variant::CurrencyT: return zvFloatToStr(v.toDouble());
    case Variant::DateTimeT: {
        if (timeOfDay)
            return FormatDateTime(QStringLiteral("hh:nn:ss"), v.toDateTime());
        FormatSettings fs = GetFormatSettings();
        fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
        fs.DateSeparator = QLatin1Char('.');
        return DateTimeToStr(v.toDateTime(), fs);
    }
    default: return v.toString();
    }
}

QString jsonPair(const QString &key, const QString &value, bool escape = true)
{
    return QLatin1Char('"') + key + QStringLiteral("\":\"") + (escape ? JSONEscapeString(value) : value) + QLatin1Char('"');
}

// The pair appended to out as UTF-8, after a comma unless it is the first of its object. Whole
// numbers are written straight; other values as the answer shows them (invoiceCell).
void appendPair(std::string &out, const char *key, const Variant &value, bool escape, bool comma = false)
{
    if (comma)
        out += ',';
    out += '"';
    out += key;
    out += "\":\"";
    switch (value.type()) {
    case Variant::Empty:
    case Variant::Null: break;
    case Variant::Int32:
    case Variant::Int64: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.toInt64()).ptr;
        out.append(digits, size_t(end - digits));
        break;
    }
    default: {
        const QString text = invoiceCell(value);
        if (escape) {
            AppendJSONEscapedUtf8(out, text);
        } else {
            const QByteArray utf8 = text.toUtf8();
            out.append(utf8.constData(), size_t(utf8.size()));
        }
    }
    }
    out += '"';
}

// A sum as zvFloatToStr writes it, appended as UTF-8. A value that is the double nearest to a
// decimal of at most four places and 15 digits (every NUMERIC(18,4) sum below 10^11) is that
// decimal without trailing zeros, written straight; anything else (zero among them) goes
// through zvFloatToStr.
void appendSum(std::string &out, double value)
{
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    for (int places = 0; places <= 4; ++places) {
        const double scaled = std::nearbyint(value * kScale[places]);
        if (!(std::fabs(scaled) < 1e15) || scaled / kScale[places] != value)
            continue;
        if (scaled == 0)
            break;
        char digits[24];
        const int n = int(std::to_chars(digits, digits + sizeof digits, qint64(std::fabs(scaled))).ptr - digits);
        // The fewest places that give the value: the last digit is not 0 when there are places.
        if (scaled < 0)
            out += '-';
        if (n > places)
            out.append(digits, size_t(n - places));
        else
            out += '0';
        if (places > 0) {
            out += '.';
            out.append(size_t(std::max(0, places - n)), '0');
            out.append(digits + std::max(0, n - places), size_t(std::min(n, places)));
        }
        return;
    }
    const QByteArray text = zvFloatToStr(value).toUtf8();
    out.append(text.constData(), size_t(text.size()));
}

// The pairs of the list's dates: thousands of invoices fall on a few hundred days, and a date's
// text is made once per request.
class TDatePairs
{
public:
    void Append(std::string &out, const char *key, const Variant &value)
    {
        if (value.type() != Variant::DateTimeT) {
            appendPair(out, key, value, true, true);
            return;
        }
        const double d = value.toDateTime();
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        auto it = FTexts.find(bits);
        if (it == FTexts.end()) {
            std::string pair;
            appendPair(pair, key, value, true, true);
            it = FTexts.emplace(bits, std::move(pair)).first;
        }
        out += it->second;
    }

private:
    std::unordered_map<quint64, std::string> FTexts;
};

// Every row of a statement on the transaction, handed over one at a time.
void eachRow(fb::Transaction *tr, const QString &text, const fb::VarArr &params,
             const std::function<void(fb::Statement &)> &row)
{
    fb::Statement q(nullptr, tr);
    q.SetSQL(text);
    fb::SetParamValues(q, params);
    for (q.Execute(); !q.Eof(); q.Next())
        row(q);
    q.closeCursor();
}

// One row's columns as pairs, names as the statement gives them.
QString rowPairs(fb::Statement &q)
{
    QStringList pairs;
    for (int i = 0; i < q.FieldCount(); ++i)
        pairs << jsonPair(q.Field(i).Alias, invoiceCell(q.Value(i), q.Field(i).SqlType == fb::sqltype::Time));
    return pairs.join(QLatin1Char(','));
}

// ---- the list

struct TListCondition
{
    const char *Key;
    const char *Condition;
    enum Kind { Date, Integer, Like, Text } Type;
};

std::string invoiceList(const TInvoiceKind &k, THttpJsonRequest &r)
{
    const TListCondition conditions[] = {
        {"MIN_DATE_DOC", " and a.date_doc>=:min_date", TListCondition::Date},
        {"MAX_DATE_DOC", " and a.date_doc<=:max_date", TListCondition::Date},
        {"NUMBER_DOC", " and a.number_doc=:number_doc", TListCondition::Integer},
        {k.NumberKey, &k == &kIncoming ? " and a.number_doc_orgs like :number_doc_orgs" : " and a.number_doc_ext like :number_doc_ext",
         TListCondition::Like},
        {"NAME_ORG", " and ag.name containing :name_org", TListCondition::Text},
    };
    QString text = invoiceSql(k.ListSQL);
    fb::VarArr params;
    for (const TListCondition &c : conditions) {
        const QString key = QString::fromLatin1(c.Key);
        const QString value = r.Text(key);
        if (value.isEmpty())
            continue;
        text += QString::fromLatin1(c.Condition);
        switch (c.Type) {
        case TListCondition::Date: {
            // A date that does not read refuses the list: no filter would return every invoice.
            DateTime d = 0;
            if (!TryStrToDate(value.trimmed(), d))
                throw EConvertError(QStringLiteral("Неверная дата в %1: \"%2\"").arg(key, value));
            params.push_back(Variant::fromDateTime(d));
            break;
        }
        case TListCondition::Integer: params.push_back(Variant(qint64(r.Int(key)))); break;
        case TListCondition::Like: params.push_back(Variant(QLatin1Char('%') + value + QLatin1Char('%'))); break;
        case TListCondition::Text: params.push_back(Variant(value)); break;
        }
    }
    text += QStringLiteral(" order by a.date_doc desc,a.number_doc desc, a.id_storage desc,a.id desc");

    // The answer is written once, as the UTF-8 it is sent in: twenty thousand rows make megabytes,
    // and every extra copy or conversion of that size costs more than the statement itself.
    const QByteArray numberKey = QByteArray(k.NumberKey);
    std::string rows;
    int count = 0;
    TDatePairs dates;
    fb::WorkScope scope(r.Database(), false);
    eachRow(scope.transaction(), text, params, [&](fb::Statement &q) {
        if (count++ > 0)
            rows += "\r\n,";
        else
            // Address space only: pages are touched as the rows fill them, and the text is never
            // moved to a larger buffer (each move costs fresh pages and an unmapping).
            rows.reserve(size_t(64) << 20);
        const Variant sum = q.Value(10);
        rows += '{';
        appendPair(rows, "ID", q.Value(0), false);
        dates.Append(rows, "DATE_DOC", q.Value(1));
        appendPair(rows, "NUMBER_DOC", q.Value(2), false, true);
        appendPair(rows, numberKey.constData(), q.Value(6), true, true);
        appendPair(rows, "ID_STORAGE", q.Value(3), false, true);
        appendPair(rows, "ID_ORG", q.Value(4), false, true);
        appendPair(rows, "ID_DOC_REASON", q.Value(5), false, true);
        appendPair(rows, "NAME_DOC_REASON", q.Value(7), true, true);
        appendPair(rows, "NAME_ORG", q.Value(8), true, true);
        appendPair(rows, "NAME_STORAGE", q.Value(9), true, true);
        rows += ",\"SUMMARY_PRICE\":\"";
        if (!sum.isNullOrEmpty())
            appendSum(rows, sum.toDouble());
        rows += '"';
        appendPair(rows, "ROWCOUNT", q.Value(11), false, true);
        rows += '}';
    });
    THttpJsonAnswer answer;
    answer.Add(QStringLiteral("ROWCOUNT"), QString::number(count), false);
    const QByteArray head = (answer.Open() + QStringLiteral(",\"DataSet\":[\r\n")).toUtf8();
    rows.insert(0, head.constData(), size_t(head.size()));
    rows += "]\r\n}";
    return rows;
}

// ---- one invoice

// "ID" of a read or save: required, a 64-bit integer above 0.
qint64 invoiceId(THttpJsonRequest &r, bool withText)
{
    const QString text = r.Text(QStringLiteral("ID"));
    if (text.isEmpty())
        throw Exception(QStringLiteral("Не указан ID накладной в запросе JSON"));
    const qint64 id = r.Int64(QStringLiteral("ID"));
    if (id <= 0)
        throw Exception(QStringLiteral("Неверный (или пустой) ID накладной в запросе JSON") + (withText ? QStringLiteral(": ") + text : QString()));
    return id;
}

QString markObject(fb::Statement &m)
{
    return QLatin1Char('{')
           + QStringList{jsonPair(QStringLiteral("ID"), invoiceCell(m.Value(0)), false), jsonPair(QStringLiteral("BARCODE"), invoiceCell(m.Value(1))),
                         jsonPair(QStringLiteral("SSCC"), invoiceCell(m.Value(2))), jsonPair(QStringLiteral("SGTIN"), invoiceCell(m.Value(3))),
                         jsonPair(QStringLiteral("SENT_TYPE"), m.Value(4).isNullOrEmpty() ? QStringLiteral("0") : QString::number(m.Value(4).toInt64()),
                              false)}
                 .join(QLatin1Char(','))
           + QLatin1Char('}');
}

Exception invoiceNotFound(qint64 id)
{
    return Exception(QStringLiteral("Накладная с ID=") + QString::number(id) + QStringLiteral(" не найдена"));
}

QString invoiceRead(const TInvoiceKind &k, THttpJsonRequest &r)
{
    const qint64 id = invoiceId(r, true);
    fb::WorkScope scope(r.Database(), false);
    fb::Transaction *tr = scope.transaction();
    QString header;
    bool found = false;
    eachRow(tr, invoiceSql(k.HeaderSQL), {Variant(id)}, [&](fb::Statement &q) {
        if (!found)
            header = rowPairs(q);
        found = true;
    });
    if (!found)
        throw invoiceNotFound(id);
    QString text = QStringLiteral("{\"RESULT\":\"SUCCESS\",") + header;
    eachRow(tr, invoiceSql(k.AdvSQL), {Variant(id)}, [&](fb::Statement &q) {
        const QString key = QStringLiteral("ADVANCED_") + invoiceCell(q.Value(0));
        text += QLatin1Char(',') + jsonPair(key, invoiceCell(q.Value(1))) + QLatin1Char(',') + jsonPair(key + QStringLiteral("_NAME"), invoiceCell(q.Value(2)));
    });
    const QString marksSQL = invoiceSql(k.MarksSQL);
    QStringList rows;
    eachRow(tr, invoiceSql(k.RowsSQL), {Variant(id)}, [&](fb::Statement &q) {
        QString row = QLatin1Char('{') + rowPairs(q) + QLatin1Char(',') + kCRLF + QStringLiteral("\"MARKS\":[");
        QStringList marks;
        eachRow(tr, marksSQL, {q.Value(0)}, [&](fb::Statement &m) { marks << markObject(m); });
        rows << row + marks.join(QLatin1Char(',') + kCRLF) + QStringLiteral("]}");
    });
    return text + kCRLF + QStringLiteral(",\"DATA\":[") + kCRLF + rows.join(QLatin1Char(',') + kCRLF) + QLatin1Char(']') + kCRLF
           + QLatin1Char('}');
}

// ---- the save of the marks

QString jsonText(const QJsonValue &v) { return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : QString(); }

QString invoiceSave(const TInvoiceKind &k, THttpJsonRequest &r)
{
    const QString refusal = QString::fromUtf8(k.Refusal);
    const qint64 user = r.Int64(QStringLiteral("ID_DB_USER"));
    if (user == 0)
        throw Exception(QStringLiteral("Не указан ID_DB_USER в запросе JSON"));
    // Marks are changed only on behalf of the user who logged in on this call (whose rights the
    // frame has checked).
    if (user != r.UserID)
        throw Exception(refusal);
    fb::WorkScope scope(r.Database(), true);
    fb::Transaction *tr = scope.transaction();
    // The marks are written through their invoice kind's writer.
    const bool incoming = &k == &kIncoming;
    fb::StatementSet writes;
    const qint64 id = invoiceId(r, false);
    // An invoice that is not there is an error, not a save of nothing.
    if (fb::QueryValue(tr, invoiceSql(k.ExistsSQL), {Variant(id)}).toInt() == 0)
        throw invoiceNotFound(id);
    // The save changes marks only. The invoice's status stays as it is: a draft stays a draft,
    // since holding an invoice (its balances, dates and checks) is the invoice saver's work, and
    // a held one stays held with the balances it has.
    // Every row and mark the request names belongs to this invoice; nothing is stored otherwise.
    const QString rowOfInvoice = invoiceSql(k.RowOfInvoiceSQL);
    const QString markOfInvoice = invoiceSql(k.MarkOfInvoiceSQL);

    if (r.Object.contains(QStringLiteral("MARKS_DELETED"))) {
        const QJsonValue deleted = r.Object.value(QStringLiteral("MARKS_DELETED"));
        if (!deleted.isArray())
            throw Exception(QStringLiteral("Неожиданный тип MARKS_DELETED"));
        for (const QJsonValue &v : deleted.toArray()) {
            const QString text = jsonText(v);
            bool ok = false;
            const qint64 mark = text.trimmed().toLongLong(&ok);
            if (!ok || mark == 0)
                throw Exception(QStringLiteral("Неожиданный ID удаляемой марки: ") + text);
            if (fb::QueryValue(tr, markOfInvoice, {Variant(mark), Variant(id)}).toInt() == 0)
                throw Exception(QStringLiteral("Марка с ID=%1 не относится к накладной с ID=%2: удаление отменено").arg(mark).arg(id));
            if (incoming)
                InInvoiceWriter(tr, writes).DeleteMark(mark);
            else
                OutInvoiceWriter(tr, writes).DeleteMark(mark);
        }
    }
    if (r.Object.contains(QStringLiteral("DATA"))) {
        const QJsonValue data = r.Object.value(QStringLiteral("DATA"));
        if (!data.isArray())
            throw Exception(QStringLiteral("Неожиданный тип DATA"));
        for (const QJsonValue &rowValue : data.toArray()) {
            if (!rowValue.isObject())
                throw Exception(QStringLiteral("Неожиданный тип объекта в массиве DATA"));
            const QJsonObject row = rowValue.toObject();
            if (!row.contains(QStringLiteral("ID")))
                throw Exception(QStringLiteral("Не найден ID строки документа"));
            const qint64 rowId = jsonText(row.value(QStringLiteral("ID"))).trimmed().toLongLong();
            if (rowId == 0)
                throw Exception(QStringLiteral("Неверно указан ID строки документа"));
            if (fb::QueryValue(tr, rowOfInvoice, {Variant(rowId), Variant(id)}).toInt() == 0)
                throw Exception(QStringLiteral("Строка с ID=%1 не относится к накладной с ID=%2: марки не сохранены").arg(rowId).arg(id));
            if (!row.contains(QStringLiteral("MARKS_NEW")))
                continue;
            const QJsonValue marks = row.value(QStringLiteral("MARKS_NEW"));
            if (!marks.isArray())
                throw Exception(QStringLiteral("Неожиданный тип MARKS"));
            for (const QJsonValue &markValue : marks.toArray()) {
                if (!markValue.isObject())
                    throw Exception(QStringLiteral("Неожиданный тип объекта в массиве MARKS"));
                const QJsonObject mark = markValue.toObject();
                const QString barcode = GetJSONPairValue(mark, QStringLiteral("BARCODE"));
                const QString sgtin = GetJSONPairValue(mark, QStringLiteral("SGTIN"));
                const QString sscc = GetJSONPairValue(mark, QStringLiteral("SSCC"));
                if (barcode.isEmpty() && sgtin.isEmpty() && sscc.isEmpty())
                    throw Exception(QStringLiteral("Не найдено BARCODE,SGTIN,SSCC в марке"));
                auto orNull = [](const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); };
                if (incoming) {
                    TInInvoiceMark m;
                    m.id_in_invoices_rows = Variant(rowId);
                    m.boxnumber = orNull(sscc);
                    m.sgtin = orNull(sgtin);
                    m.barcode = orNull(barcode);
                    InInvoiceWriter(tr, writes).WriteMark(m);
                } else {
                    TOutInvoiceMark m;
                    m.id_out_invoices_rows = Variant(rowId);
                    m.boxnumber = orNull(sscc);
                    m.sgtin = orNull(sgtin);
                    m.barcode = orNull(barcode);
                    OutInvoiceWriter(tr, writes).WriteMark(m);
                }
            }
        }
    }
    writes.clear();
    scope.Commit();
    return THttpJsonAnswer().Text();
}

} // namespace

void RegisterHttpInvoicePaths()
{
    for (const TInvoiceKind *k : {&kIncoming, &kOutgoing}) {
        const QString journal = QString::fromLatin1(k->JournalRight), invoice = QString::fromLatin1(k->InvoiceRight),
                      edit = QString::fromLatin1(k->EditRight);
        // The list as the journal shows it (reached through the menu "Реестры"); one invoice as
        // the journal's "Просмотр и изменение" opens it; a save as the invoice window saves.
        const THttpPathRights list{{{QStringLiteral("JOURNAL"), journal}}, HttpRightsRefusal()};
        const THttpPathRights read{{{QStringLiteral("JOURNAL"), journal, invoice}}, HttpRightsRefusal()};
        const THttpPathRights save{{{invoice, edit}}, QString::fromUtf8(k->Refusal)};
        RegisterHttpJsonBytesPath(QString::fromLatin1(k->ListPath), list, [k](THttpJsonRequest &r) { return invoiceList(*k, r); });
        RegisterHttpJsonPath(QString::fromLatin1(k->ReadPath), read, [k](THttpJsonRequest &r) { return invoiceRead(*k, r); });
        RegisterHttpJsonPath(QString::fromLatin1(k->SavePath), save, [k](THttpJsonRequest &r) { return invoiceSave(*k, r); });
    }
}
