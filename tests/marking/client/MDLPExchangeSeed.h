/*
 * Fills the test database with what a run over journal notices works on and reads back what the
 * run left. Places comes first: the ids it stores are the defaults InInvoice falls back on, and
 * the invoice id then goes to InRow for its goods and card. Notice601 and PackUnion build the XML
 * that Notice stores as a journal row; after the run, Result gives that row's outcome and
 * RunLogLines the log. Default codes, document number and date agree across these builders, so a
 * change to one default needs the same change in its counterparts.
 */
#pragma once
// Journal rows, invoices, lots and marks for the processing of notices and tickets, written
// straight into the test database; the runs' logs read back.
#include "Codepage.h"
#include "LogFileUnit.h"
#include "MarksSeed.h"

#include <QFile>
#include <QStringList>

// The serial is SER and ten zero-padded digits, so n = 1 gives 14 + 13 = 27 characters, the length
// of an SGTIN.
inline QString NoticeSgtin(int n) { return QStringLiteral("04601234567890") + QStringLiteral("SER%1").arg(n, 10, 10, QLatin1Char('0')); }
// Ten fixed digits and eight padded ones make the 18 digits of an SSCC; the padding is a minimum
// width, so n must stay within eight digits.
inline QString NoticeSscc(int n) { return QStringLiteral("1460123456%1").arg(n, 8, 10, QLatin1Char('0')); }

struct ExchangeSeed : MarksSeed
{
    qint64 Our = 0, Supplier = 0, Reason = 0, TransferReason = 0;
    QString Number = QStringLiteral("N-1"); // the supplier's number of the next invoice

    // OUR1 and SUP1 are the codes Notice uses for receiver and default sender. TransferReason is
    // no default anywhere: pass it to InInvoice to get an invoice of type 1.
    void Places(qint64 org)
    {
        Our = Storage(QStringLiteral("OUR1"), QString(), org);
        Supplier = Id(QStringLiteral("insert into orgs (name, mdlp_storage_id) values ('Поставщик', 'SUP1') returning id"));
        Reason = Id(QStringLiteral("insert into doc_reasons (code, name, is_in, invoice_type) values ('П', 'Приход', 1, 0) returning id"));
        TransferReason =
            Id(QStringLiteral("insert into doc_reasons (code, name, is_in, invoice_type) values ('В', 'Перемещение', 1, 1) returning id"));
    }
    // The supplier's invoice N-1 of 20.02.2024 to our place.
    qint64 InInvoice(QString number = QString(), qint64 reason = 0, qint64 from = 0) const
    {
        if (number.isEmpty())
            number = Number;
        return Id(QStringLiteral("insert into in_invoices (number_doc, date_doc, number_doc_orgs, date_doc_orgs, id_orgs, id_storage, "
                                 "id_doc_reasons) values (5, '2024-02-21', :n, '2024-02-20', :o, :s, :r) returning id"),
                  {Variant(number), Variant(from ? from : Supplier), Variant(Our), Variant(reason ? reason : Reason)});
    }
    qint64 InRow(qint64 invoice, const QString &gtin, const QString &seria = QString(), const QString &price = QStringLiteral("100"),
                 qint64 goods = 0) const
    {
        // The name is made of invoice, GTIN and series, so rows that differ in one of them get
        // differently named goods; pass an id to put several rows on the same goods.
        const qint64 g = goods ? goods : Goods(QStringLiteral("G") + QString::number(invoice) + gtin + seria);
        const qint64 card = Id(QStringLiteral("insert into cards (id_goods, gtin, seria, ismarking) values (:g, :t, :s, 1) returning id"),
                               {Variant(g), Text(gtin), Text(seria)});
        const qint64 row = Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, price, nds, quantity, "
                                             "quantity_dnmr) values (:i, :g, :c, :p, 10, 10, 1) returning id"),
                              {Variant(invoice), Variant(g), Variant(card), Variant(price)});
        // Card and row point at each other, so the card is inserted without its row and linked
        // once the row's id is known.
        Exec(QStringLiteral("update cards set id_in_invoices_rows = :r where id = :c"), {Variant(row), Variant(card)});
        return row;
    }
    // The type goes into doc_type only and the XML is stored as given, so the caller keeps it in
    // step with the XML's action_id. The result columns stay unset.
    qint64 Notice(const QString &type, const QString &xml, qint64 org, const QString &docId = QStringLiteral("DOC-1"),
                  const QString &sender = QStringLiteral("SUP1")) const
    {
        return Id(QStringLiteral("insert into mdlp_income_docs (doc_type, sender, receiver, id_orgs, document_id, request_id, date_mdlp, "
                                 "document_data, regdt_created) values (:t, :s, 'OUR1', :o, :d, 'REQ-1', '2024-02-20 12:00:00', :x, "
                                 "'2024-03-01 09:00:00') returning id"),
                  {Variant(type), Variant(sender), Variant(org), Variant(docId), Text(xml)});
    }
    // Result and text of a journal row ("" when still unprocessed).
    std::pair<int, QString> Result(qint64 id) const
    {
        // A NULL result and a stored 0 both come back as 0.
        const Variant r = Value(QStringLiteral("select result_processed from mdlp_income_docs where id = :id"), {Variant(id)});
        return {r.isNullOrEmpty() ? 0 : int(r.toInt64()),
                Value(QStringLiteral("select result_processed_txt from mdlp_income_docs where id = :id"), {Variant(id)}).toString()};
    }
    qint64 Count(const QString &sql, const fb::VarArr &p = {}) const { return Value(sql, p).toInt64(); }
};

// A 601-style notice: body element, header and the order_details' inner XML.
inline QString Notice601(const QString &details, const QString &type = QStringLiteral("601"),
                         const QString &body = QStringLiteral("move_order_notification"), const QString &number = QStringLiteral("N-1"))
{
    // The four values are filled in by one call, so a percent sign with a digit inside the details
    // is not taken for a placeholder.
    return QStringLiteral("<documents version=\"1.38\"><%1 action_id=\"%2\"><subject_id>SUP1</subject_id><receiver_id>OUR1</receiver_id>"
                          "<operation_date>2024-02-20T10:00:00+03:00</operation_date><doc_num>%3</doc_num><doc_date>20.02.2024</doc_date>"
                          "<order_details>%4</order_details></%1></documents>")
        .arg(body, type, number, details);
}
// The default VAT is the part contained in the cost at InRow's 10 percent: 100.00 * 10 / 110 =
// 9.09. A test that changes the cost passes its VAT too.
inline QString PackUnion(const QString &sgtin, const QString &cost = QStringLiteral("100.00"), const QString &vat = QStringLiteral("9.09"))
{
    return QStringLiteral("<union><sgtin>%1</sgtin><cost>%2</cost><vat_value>%3</vat_value></union>").arg(sgtin, cost, vat);
}

// The lines of a run's log (Windows-1251, CR LF), without their time stamps.
inline QStringList RunLogLines(const QString &name)
{
    QFile f(GetLogFilesDir() + name + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // The text begins after the first two spaces in a row, which end the time stamp; trimming then
    // drops any further indent.
    for (const QString &line : Codepage::fromAnsi(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out << line.mid(line.indexOf(QStringLiteral("  ")) + 2).trimmed();
    return out;
}
inline void ForgetRunLog(const QString &name) { QFile::remove(GetLogFilesDir() + name + QStringLiteral(".log")); }
