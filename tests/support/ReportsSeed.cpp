// The reports seed. Over March 2024 (P = 2024-03-01 … 2024-03-31), in lot prices:
//   opening 1250 = L1 10 × 100 + L2 5 × 50, all at S1;
//   receipts 720 = primary 470 (r3 440 + r4 30) + transfer 200 (r5 at S2) + return 50 (r6);
//   issues 700 = external 500 (sale 400 = 3 × 100 + 2 × 50 at S1, cash 100 at S2) + transfer 200;
//   closing 1270 = S1 1170 + S2 100; issues at sale prices 925 (375 + 150 + 260 + 140), their
//   surcharge over the receipt rows' sale prices 5 (925 - 920);
//   per goods G10 10 + 6 - 6 = 10, G20 5 + 1 - 2 = 4, G0 0 + 3/2.
#include "ReportsSeed.h"

#include "Exceptions.h"
#include "FbOneCall.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "TestDirs.h"
#include "WorkScope.h"

#include <QDate>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace {

// Gives the day as a count of days from 30 December 1899, the zero day of this date form, so
// 2024-03-01 becomes 45352. The document rows bind such values straight to their date columns.
Variant date(int y, int m, int d) { return Variant::fromDateTime(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }
// Gives a time as a fraction of a day: 9:00 is 540 minutes, 540 / 1440 = 0.375. The divisor has to
// stay a floating point number, as an integer division would turn each time of the day into 0.
Variant time(int h, int m) { return Variant::fromDateTime((h * 60 + m) / 1440.0); }
Variant money(double v) { return Variant(Currency::fromDouble(v)); }
// The VAT part of a sum with the rate, in kopecks.
double vatOf(double sum, int rate) { return qRound64(sum * rate / (100.0 + rate) * 100) / 100.0; }

// Writes seed rows through one transaction and records their ids by name in the caller's
// ReportsSeed. Later rows refer to earlier ones by these names, so whatever a row points at must
// be written first. The writer holds both only by pointer and reference, so they must outlive it,
// and it never commits: that is left to the caller's scope.
class SeedWriter
{
public:
    SeedWriter(fb::Transaction *tr, ReportsSeed &seed) : FTr(tr), FSeed(seed) {}

    // Runs one insert and returns the id of the new row. The statement must come without a
    // returning clause, which is added here, and its table must have an id column. With an empty
    // name the id is only returned, for rows that nothing looks up later; a name used twice keeps
    // the later id.
    qint64 insert(const QString &name, const QString &sql, const fb::VarArr &values)
    {
        const qint64 id = fb::QueryValue(FTr, sql + QStringLiteral(" returning id"), values).toInt64();
        if (!name.isEmpty())
            FSeed.ID.insert(name, id);
        return id;
    }
    // The flag is a column name and cannot be bound as a parameter, so it is spliced into the
    // statement. It has to be exactly one column, because the values list ends in a single literal
    // 1 for it. A parent of 0 is stored as null, and the name doubles as the code.
    qint64 org(const QString &name, const QString &flags, qint64 parent = 0)
    {
        return insert(name,
                      QStringLiteral("insert into orgs (code, name, id_parent_org, ") + flags
                          + QStringLiteral(") values (:code, :name, :parent, 1)"),
                      {Variant(name), Variant(QStringLiteral("Орг ") + name),
                       parent ? Variant(parent) : Variant::null()});
    }
    // The invoice type is a Variant rather than a number so that a reason can be written with a
    // null type, as R_INN is.
    qint64 reason(const QString &name, const Variant &invoiceType, bool in, bool out, bool cash)
    {
        return insert(name,
                      QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_in, is_out, is_cash_reason) "
                                     "values (:code, :name, :t, :i, :o, :c)"),
                      {Variant(name), Variant(QStringLiteral("Основание ") + name), invoiceType, Variant(in ? 1 : 0),
                       Variant(out ? 1 : 0), Variant(cash ? 1 : 0)});
    }

    struct Row
    {
        QString name, goods;
        // The quantity is the fraction q / qd, so qd must not be 0. Row r4 has 3 and 2, that is
        // 1.5 units, and at a price of 20 it is worth 30.
        qint64 q, qd;
        double price, priceOut;
        // One of the two lot names has to be set. When this one is, onLot is ignored; when both
        // are empty, the lookup of the lot throws.
        QString newLot;   // a lot this row creates
        QString onLot;    // or the lot it goes back on
        QString seria, barcode, gtin, producer;
    };
    // An incoming invoice with its rows; the lot of a new-lot row is created with it.
    void in(const QString &name, int number, const Variant &day, const Variant &at, const QString &storage,
            const QString &from, const QString &reason, const QString &finance, const QList<Row> &rows)
    {
        double sum = 0, sumNds = 0, sumOut = 0;
        for (const Row &r : rows) {
            // The price comes first so that the arithmetic is done in floating point: 20 * 3 / 2
            // is 30, while q / qd on its own would be cut to 1 and give 20.
            sum += r.price * r.q / r.qd;
            // VAT is rounded for each row and then summed, so the header agrees with the VAT
            // stored in its rows. For IN1 that is 90.91 on 1000 at 10 % and 41.67 on 250 at 20 %,
            // 132.58 together.
            sumNds += vatOf(r.price * r.q / r.qd, rate(r.goods));
            sumOut += r.priceOut * r.q / r.qd;
        }
        // The header goes in before its rows, which need its id. Its user is always U1, so that
        // user must already be in the seed; an empty finance name becomes null.
        const qint64 doc = insert(
            name,
            QStringLiteral("insert into in_invoices (number_doc, date_doc, time_doc, date_shipping, id_storage, id_orgs, "
                           "id_doc_reasons, id_orgs_source_of_finance, id_db_users, summary_price, summary_nds, "
                           "summary_price_out, doc_status) values (:n, :d, :t, :ds, :s, :o, :r, :f, :u, :sp, :sn, :so, 1)"),
            {Variant(number), day, at, day, Variant(FSeed[storage]), Variant(FSeed[from]), Variant(FSeed[reason]),
             finance.isEmpty() ? Variant::null() : Variant(FSeed[finance]), Variant(FSeed[QStringLiteral("U1")]),
             money(sum), money(sumNds), money(sumOut)});
        for (const Row &r : rows) {
            // A lot and its receipt row point at each other, so a new lot is written in three
            // steps: the card without its row, the row with the card's id, then the card again
            // with the row's id.
            qint64 card = 0;
            if (!r.newLot.isEmpty())
                card = insert(r.newLot,
                              QStringLiteral("insert into cards (id_goods, seria, barcode, gtin, id_producers) "
                                             "values (:g, :s, :b, :gt, :p)"),
                              {Variant(FSeed[r.goods]), text(r.seria), text(r.barcode), text(r.gtin),
                               r.producer.isEmpty() ? Variant::null() : Variant(FSeed[r.producer])});
            else
                card = FSeed[r.onLot];
            const double rowSum = r.price * r.q / r.qd;
            const qint64 row = insert(
                r.name,
                QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                               "price, price_out, nds, nds_out, summary_price, summary_nds) "
                               "values (:h, :g, :c, :q, :qd, :p, :po, :n, :no, :sp, :sn)"),
                {Variant(doc), Variant(FSeed[r.goods]), Variant(card), Variant(r.q), Variant(int(r.qd)),
                 money(r.price), money(r.priceOut), Variant(rate(r.goods)), Variant(rate(r.goods)), money(rowSum),
                 money(vatOf(rowSum, rate(r.goods)))});
            // Only a lot created here is linked to this row. A row on an existing lot leaves the
            // card alone, so L1 still points at r1 after r5, and L2 at r2 after r6.
            if (!r.newLot.isEmpty())
                fb::QueryValue(FTr, QStringLiteral("update cards set id_in_invoices_rows = :r where id = :c"),
                               {Variant(row), Variant(card)});
        }
    }

    struct OutRow
    {
        // The receipt row named by fromRow is the one these goods are issued from, so its invoice
        // must have been written before this one.
        QString name, goods, fromRow;
        // Whole units only: the insert writes a denominator of 1.
        qint64 q;
        double price;
    };
    // Works as in() does, but takes the user as a parameter and creates no lots. An empty buyer
    // name is stored as null, which is how the cash sale OUT6 is written.
    void out(const QString &name, int number, const Variant &day, const Variant &at, const QString &storage,
             const QString &to, const QString &reason, const QString &user, const QList<OutRow> &rows)
    {
        double sum = 0, sumNds = 0;
        for (const OutRow &r : rows) {
            sum += r.price * r.q;
            sumNds += vatOf(r.price * r.q, rate(r.goods));
        }
        const qint64 doc = insert(
            name,
            QStringLiteral("insert into out_invoices (number_doc, date_doc, time_doc, date_shipping, id_storage, id_orgs, "
                           "id_doc_reasons, id_db_users, summary_price, summary_nds, doc_status) "
                           "values (:n, :d, :t, :ds, :s, :o, :r, :u, :sp, :sn, 1)"),
            {Variant(number), day, at, day, Variant(FSeed[storage]), to.isEmpty() ? Variant::null() : Variant(FSeed[to]),
             Variant(FSeed[reason]), Variant(FSeed[user]), money(sum), money(sumNds)});
        for (const OutRow &r : rows)
            insert(r.name,
                   QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                  "quantity_dnmr, price, nds, summary_price, summary_nds) "
                                  "values (:h, :r, :g, :q, 1, :p, :n, :sp, :sn)"),
                   {Variant(doc), Variant(FSeed[r.fromRow]), Variant(FSeed[r.goods]), Variant(r.q), money(r.price),
                    Variant(rate(r.goods)), money(r.price * r.q), money(vatOf(r.price * r.q, rate(r.goods)))});
    }

private:
    // Stores a detail that was left out of a row as null rather than as an empty string.
    static Variant text(const QString &s) { return s.isEmpty() ? Variant::null() : Variant(s); }
    // These rates repeat the nds values given to the goods in FillReportsSeed, and the two must be
    // changed together, or the VAT of the rows would no longer match their goods. Any other name
    // gets 0, which is right for G0.
    int rate(const QString &goods) const
    {
        return goods == QLatin1String("G10") ? 10 : goods == QLatin1String("G20") ? 20 : 0;
    }
    fb::Transaction *FTr;
    ReportsSeed &FSeed;
};

} // namespace

// Throws on an unknown name instead of returning 0, so a misspelt name or a row written too early
// stops the fill at once and does not become a wrong reference.
qint64 ReportsSeed::operator[](const QString &name) const
{
    const auto it = ID.constFind(name);
    if (it == ID.constEnd())
        throw Exception(QStringLiteral("Нет строки данных отчетов ") + name);
    return *it;
}

// Fills the dictionaries first and then the documents in the order of their references, all in one
// transaction that is committed at the end. The returned seed maps the names used below to the ids
// of their rows, which is how FillReportsPayments finds them.
ReportsSeed FillReportsSeed(fb::Database *db)
{
    ReportsSeed seed;
    fb::WorkScope scope(db, true);
    fb::Transaction *tr = scope.transaction();
    SeedWriter w(tr, seed);

    w.insert(QString(), QStringLiteral("insert into enums (name, fvalues) values (:n, :v)"),
             {Variant(QStringLiteral("nds")), Variant(QStringLiteral("0,10,20"))});
    // H has to come first, since S1 and S2 look it up as their parent.
    w.org(QStringLiteral("H"), QStringLiteral("is_storage"));
    w.org(QStringLiteral("S1"), QStringLiteral("is_storage"), seed[QStringLiteral("H")]);
    w.org(QStringLiteral("S2"), QStringLiteral("is_storage"), seed[QStringLiteral("H")]);
    w.org(QStringLiteral("SUP1"), QStringLiteral("is_in_orgs"));
    w.org(QStringLiteral("SUP2"), QStringLiteral("is_in_orgs"));
    w.org(QStringLiteral("BUY1"), QStringLiteral("is_out_orgs"));
    w.org(QStringLiteral("FIN1"), QStringLiteral("is_source_finance"));
    for (const char *u : {"U1", "U2"})
        w.insert(QString::fromLatin1(u), QStringLiteral("insert into db_users (name) values (:n)"),
                 {Variant(QStringLiteral("Пользователь ") + QString::fromLatin1(u))});
    for (const char *p : {"PR1", "PR2"})
        w.insert(QString::fromLatin1(p), QStringLiteral("insert into producers (name) values (:n)"),
                 {Variant(QStringLiteral("Производитель ") + QString::fromLatin1(p))});
    w.reason(QStringLiteral("R_IN"), Variant(0), true, false, false);
    w.reason(QStringLiteral("R_INN"), Variant::null(), true, false, false);
    // The transfer reason is marked both in and out because one transfer uses it twice, for the
    // issue OUT4 and for the receipt IN4.
    w.reason(QStringLiteral("R_TR"), Variant(1), true, true, false);
    w.reason(QStringLiteral("R_RET"), Variant(2), true, false, false);
    w.reason(QStringLiteral("R_SALE"), Variant(0), false, true, false);
    w.reason(QStringLiteral("R_CASH"), Variant(0), false, true, true);
    const struct
    {
        const char *name, *code, *title;
        int nds;
    } goods[] = {{"G10", "A1", "Товар 10", 10}, {"G20", "B1", "Товар 20", 20}, {"G0", "C1", "Товар 0", 0}};
    for (const auto &g : goods)
        w.insert(QString::fromLatin1(g.name), QStringLiteral("insert into goods (code, name, nds) values (:c, :n, :v)"),
                 {Variant(QString::fromLatin1(g.code)), Variant(QString::fromUtf8(g.title)), Variant(g.nds)});

    using Row = SeedWriter::Row;
    using OutRow = SeedWriter::OutRow;
    const QString S1 = QStringLiteral("S1"), S2 = QStringLiteral("S2");
    // Dated before the period, so it makes up the opening balance and none of the receipts of
    // March. Its sum at sale prices is 10 × 130 + 5 × 70 = 1650.
    w.in(QStringLiteral("IN1"), 1, date(2024, 2, 20), time(9, 0), S1, QStringLiteral("SUP1"), QStringLiteral("R_IN"),
         QStringLiteral("FIN1"),
         {Row{"r1", "G10", 10, 1, 100, 130, "L1", {}, "A100", "4600000000011", "04600000000011", "PR1"},
          Row{"r2", "G20", 5, 1, 50, 70, "L2", {}, "B200", {}, {}, "PR2"}});
    // The only receipt with a reason of null type; its 470 is what the totals above count as
    // primary. It has no source of finance.
    w.in(QStringLiteral("IN2"), 2, date(2024, 3, 5), time(9, 0), S1, QStringLiteral("SUP2"), QStringLiteral("R_INN"), {},
         {Row{"r3", "G10", 4, 1, 110, 140, "L3", {}, "A101", "4600000000035", {}, "PR1"},
          Row{"r4", "G0", 3, 2, 20, 26, "L4", {}, {}, {}, {}, {}}});
    // Leaves 7 of the 10 units of r1 and 3 of the 5 of r2. At sale prices the document is 3 × 125
    // + 2 × 75 = 525.
    w.out(QStringLiteral("OUT3"), 3, date(2024, 3, 10), time(10, 0), S1, QStringLiteral("BUY1"), QStringLiteral("R_SALE"),
          QStringLiteral("U1"), {OutRow{"o3a", "G10", "r1", 3, 125}, OutRow{"o3b", "G20", "r2", 2, 75}});
    // A transfer is two documents of one date and time: the issue from S1 here and the receipt at
    // S2 below. The receipt stays on lot L1 at its price of 100, so 5 units of r1 remain at S1 and
    // 2 arrive at S2.
    w.out(QStringLiteral("OUT4"), 4, date(2024, 3, 12), time(12, 0), S1, S2, QStringLiteral("R_TR"), QStringLiteral("U1"),
          {OutRow{"o4", "G10", "r1", 2, 130}});
    w.in(QStringLiteral("IN4"), 4, date(2024, 3, 12), time(12, 0), S2, S1, QStringLiteral("R_TR"), {},
         {Row{"r5", "G10", 2, 1, 100, 130, {}, "L1", {}, {}, {}, {}}});
    // Ties the receipt row of the transfer to the issue row it came from. Both ids must exist, so
    // this follows both documents.
    w.insert(QString(),
             QStringLiteral("insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) values (:i, :o)"),
             {Variant(seed[QStringLiteral("r5")]), Variant(seed[QStringLiteral("o4")])});
    // The buyer returns one unit at 75, the price paid in o3b, but it goes back on L2, whose price
    // is 50. That is why the totals in lot prices count 50 for it.
    w.in(QStringLiteral("IN5"), 5, date(2024, 3, 15), time(9, 0), S1, QStringLiteral("BUY1"), QStringLiteral("R_RET"), {},
         {Row{"r6", "G20", 1, 1, 75, 70, {}, "L2", {}, {}, {}, {}}});
    // Issued from r5, the transferred row, and not from r1, since the goods are at S2. One of its
    // two units stays there, which is the 100 of S2 in the closing balance.
    w.out(QStringLiteral("OUT6"), 6, date(2024, 3, 20), time(18, 0), S2, {}, QStringLiteral("R_CASH"), QStringLiteral("U2"),
          {OutRow{"o6", "G10", "r5", 1, 140}});
    // Dated after the period: a report on March must leave out its 110, and L5 must not show in
    // the closing balance.
    w.in(QStringLiteral("IN7"), 7, date(2024, 4, 2), time(9, 0), S1, QStringLiteral("SUP1"), QStringLiteral("R_IN"), {},
         {Row{"r7", "G20", 2, 1, 55, 70, "L5", {}, {}, {}, {}, {}}});

    // A selectable procedure runs as its rows are fetched, so count(*) takes it through to its end
    // in one call. It follows the last document and precedes the commit, so its work belongs to
    // the same transaction as the rows.
    fb::QueryValue(tr, QStringLiteral("select count(*) from set_goods_balances(null, 0)"), {});
    scope.Commit();
    return seed;
}

// Needs the seed that FillReportsSeed returned for this database, because it looks up the
// organizations and invoice rows by name. It adds the payments' own ids to that seed.
void FillReportsPayments(fb::Database *db, ReportsSeed &seed)
{
    fb::WorkScope scope(db, true);
    fb::Transaction *tr = scope.transaction();
    SeedWriter w(tr, seed);
    struct Binding
    {
        const char *row;
        qint64 q;
        double price;
    };
    // A payment and its bindings; In: the buyer pays us (in_payments), else we pay (out_payments).
    auto pay = [&](const QString &name, bool in, const Variant &day, const char *org, const QList<Binding> &rows) {
        // The header sum is the total of the bindings, so no payment has an unbound rest: PAY_IN1
        // is 2 × 125 + 1 × 75 = 325.
        double sum = 0;
        for (const Binding &b : rows)
            sum += b.q * b.price;
        const QString table = in ? QStringLiteral("in_payments") : QStringLiteral("out_payments");
        const qint64 doc = w.insert(name,
                                    QStringLiteral("insert into ") + table
                                        + QStringLiteral(" (number_doc, date_doc, type_doc, id_orgs, id_storage, summary) "
                                                         "values (:n, :d, 0, :o, :s, :sum)"),
                                    {Variant(name), day, Variant(seed[QString::fromLatin1(org)]),
                                     Variant(seed[QStringLiteral("H")]), money(sum)});
        // The bindings cross over: money received is bound to rows of issues, money paid out to
        // rows of receipts. A row name of the other kind would put the id of the wrong table into
        // the binding.
        for (const Binding &b : rows)
            w.insert(QString(),
                     in ? QStringLiteral("insert into in_payment_joins (id_in_payments, id_out_invoices_rows, quantity, "
                                         "quantity_dnmr, price, summary) values (:p, :r, :q, 1, :pr, :s)")
                        : QStringLiteral("insert into out_payment_joins (id_out_payments, id_in_invoices_rows, quantity, "
                                         "quantity_dnmr, price, summary) values (:p, :r, :q, 1, :pr, :s)"),
                     {Variant(doc), Variant(seed[QString::fromLatin1(b.row)]), Variant(b.q), money(b.price),
                      money(b.q * b.price)});
    };
    // Pays 2 of the 3 units of o3a and 1 of the 2 of o3b within March, so of the sale of 525 a sum
    // of 200 is still unpaid at the end of the period.
    pay(QStringLiteral("PAY_IN1"), true, date(2024, 3, 25), "BUY1", {{"o3a", 2, 125}, {"o3b", 1, 75}});
    // The third unit of o3a is paid only after the period, so a report's end date decides whether
    // that row counts as fully paid. The second unit of o3b is never paid.
    pay(QStringLiteral("PAY_IN2"), true, date(2024, 4, 5), "BUY1", {{"o3a", 1, 125}});
    // Covers half of r3, 220 of its 440.
    pay(QStringLiteral("PAY_OUT1"), false, date(2024, 3, 20), "SUP2", {{"r3", 2, 110}});
    scope.Commit();
}

// Fills a database that has the schema but none of these codes yet: the second block finds its ids
// by code with selects that accept a single row. Returns the id of G0, the goods that every
// receipt has in its first row. The header sums stay empty until FillScaledHeaderSums is called.
qint64 ScaleReportsSeed(fb::Database *db, int documentRows)
{
    fb::WorkScope scope(db, true);
    fb::Transaction *tr = scope.transaction();
    // A pair is a receipt of 10 rows and an issue of 10 rows, hence 20: for 20000 rows there are
    // 1000 pairs. The rest of the division is dropped, and at least one pair is made.
    const int pairs = qMax(1, documentRows / 20);
    // The dictionaries have a block of their own that runs first, as the next block looks them up.
    // That one goes round the 20 storages by mod(d, 20) and picks goods 1 to 1999 for rows other
    // than the first: pair 3, row 2 gives 1 + (21 + 26) = G48. G0 thus stays in first rows only.
    // Each issue takes 5 of the 10 units of every lot of its receipt, so half of each lot remains.
    fb::QueryValue(tr,
                   QStringLiteral(
                       "execute block as declare i integer = 0; begin "
                       "while (i < 20) do begin insert into orgs (code, name, is_storage) values ('ST' || :i, 'Склад ' || :i, 1); "
                       "i = i + 1; end "
                       "insert into orgs (code, name, is_in_orgs) values ('SUP', 'Поставщик', 1); "
                       "insert into orgs (code, name, is_out_orgs) values ('BUY', 'Покупатель', 1); "
                       "insert into doc_reasons (code, name, invoice_type, is_in) values ('RIN', 'Приход', 0, 1); "
                       "insert into doc_reasons (code, name, invoice_type, is_out) values ('ROUT', 'Продажа', 0, 1); "
                       "i = 0; while (i < 2000) do begin insert into goods (code, name, nds) values ('G' || :i, 'Товар ' || :i, 10); "
                       "i = i + 1; end end"),
                   {});
    // Pairs of documents spread evenly over 1095 days; each receipt row is a lot of 10.
    fb::QueryValue(
        tr,
        QStringLiteral(
            "execute block (pairs integer = ?) as "
            "declare d integer = 0; declare j integer; declare st bigint; declare sup bigint; declare buy bigint; "
            "declare rin bigint; declare rout bigint; declare h bigint; declare o bigint; declare g bigint; declare c bigint; "
            "declare r bigint; declare dt date; declare g0 bigint; "
            "begin "
            "select id from orgs where code = 'SUP' into :sup; select id from orgs where code = 'BUY' into :buy; "
            "select id from doc_reasons where code = 'RIN' into :rin; select id from doc_reasons where code = 'ROUT' into :rout; "
            "select id from goods where code = 'G0' into :g0; "
            "while (d < pairs) do begin "
            "  dt = dateadd(day, cast(d * 1095.0 / pairs as integer), date '2022-01-01'); "
            "  select id from orgs where code = 'ST' || mod(:d, 20) into :st; "
            "  insert into in_invoices (number_doc, date_doc, time_doc, date_shipping, id_storage, id_orgs, id_doc_reasons, doc_status) "
            "    values (:d, :dt, '09:00', :dt, :st, :sup, :rin, 1) returning id into :h; "
            "  j = 0; "
            "  while (j < 10) do begin "
            "    if (j = 0) then g = g0; else select id from goods where code = 'G' || (1 + mod(:d * 7 + :j * 13, 1999)) into :g; "
            "    insert into cards (id_goods, seria) values (:g, 'S' || :d) returning id into :c; "
            "    insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
            "      values (:h, :g, :c, 10, 1, 10, 13, 10, 10) returning id into :r; "
            "    update cards set id_in_invoices_rows = :r where id = :c; "
            "    j = j + 1; end "
            "  insert into out_invoices (number_doc, date_doc, time_doc, date_shipping, id_storage, id_orgs, id_doc_reasons, doc_status) "
            "    values (:d, :dt, '18:00', :dt, :st, :buy, :rout, 1) returning id into :o; "
            "  for select id, id_goods from in_invoices_rows where id_in_invoices = :h into :r, :g do "
            "    insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds) "
            "      values (:o, :r, :g, 5, 1, 13, 10); "
            "  d = d + 1; end end"),
        {Variant(pairs)});
    fb::QueryValue(tr, QStringLiteral("select count(*) from set_goods_balances(null, 0)"), {});
    const qint64 g0 = fb::QueryValue(tr, QStringLiteral("select id from goods where code = 'G0'"), {}).toInt64();
    scope.Commit();
    return g0;
}

namespace {
// The limit is inclusive: exactly 20000 rows are still taken from the shared template.
constexpr int kSharedScaledRows = 20000;
}

// Returns true when the file was made anew and false when an existing one was kept, so a caller
// can tell whether anything it adds of its own is still to be written.
bool OpenScaledReportsSeed(const QString &path, int documentRows)
{
    if (QFile::exists(path)) {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        // rdb$database has exactly one row, so the query gives one number, the receipt and issue
        // rows together.
        const int have = fb::QueryValueDB(&db, QStringLiteral("select (select count(*) from in_invoices_rows) + "
                                                              "(select count(*) from out_invoices_rows) from rdb$database"),
                                          {})
                             .toInt();
        db.Detach();
        // Rounds the request down to whole pairs, as ScaleReportsSeed does: a request for 20010
        // rows matches a file of 20000. A file of another size is removed and made again.
        if (have == documentRows / 20 * 20)
            return false;
        QFile::remove(path);
    }
    // A history the size of the benchmarks' smoke runs is made once for every process beside the
    // schema templates and copied (each report benchmark adds to its own file); a larger one is
    // made in place.
    if (documentRows <= kSharedScaledRows) {
        // The template's copy is only an intermediate file under the same file name and is removed
        // whether or not copying it worked. If it did not, the database is built in place below.
        const QString shared = ScaledReportsSeedCopy(QFileInfo(path).fileName(), documentRows);
        const bool copied = QFile::copy(shared, path);
        QFile::remove(shared);
        if (copied)
            return true;
    }
    schema::CreateDatabase(path);
    fb::Database db;
    db.DatabaseName = path;
    db.Attach();
    ScaleReportsSeed(&db, documentRows);
    db.Detach();
    return true;
}

// A file already there under this name is returned as it is, without a look at its row count, so
// different sizes need different names.
QString ScaledReportsSeedCopy(const QString &name, int documentRows)
{
    const QString path = testdb::Folder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    // The first 16 hex digits of the SHA-256 of this source file become part of the template's
    // name, so any edit here leads to a new template instead of reusing one filled by the earlier
    // code. It is computed once in a process; if the file cannot be read, the exception leaves it
    // unset and the next call tries again.
    static const QString source = [] {
        QFile f(vex::test::SourceDir(u"/tests/support/ReportsSeed.cpp"));
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Не удалось прочитать ") + f.fileName());
        return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().left(16));
    }();
    return testdb::PreparedCopy(QStringLiteral("scaled%1-%2").arg(documentRows).arg(source),
                                [&](const QString &file) {
                                    fb::Database db;
                                    db.DatabaseName = file;
                                    db.UserName = QStringLiteral("SYSDBA");
                                    db.Attach();
                                    ScaleReportsSeed(&db, documentRows);
                                    // Detached before the lambda returns, so this attachment no
                                    // longer holds the file when it is copied.
                                    db.Detach();
                                },
                                name);
}

// Finds the category by its name or creates it, so calling this again on the same database returns
// the same id and adds nothing.
qint64 ScaledGroupsCategory(fb::Database *db)
{
    const QString find = QStringLiteral("select id from goods_groups_cat where name = 'BENCH'");
    const Variant found = fb::QueryValueDB(db, find, {}, true);
    if (!found.isNullOrEmpty())
        return found.toInt64();
    fb::WorkScope scope(db, true);
    // Every goods gets exactly one group, by whether its id is even or odd. Group 1 has two price
    // limits, 12 and 20, and group 2 only 20; the scaled issues sell at 13, between the two. A
    // plain join from goods to these limits gives two rows for each goods of group 1.
    fb::QueryValue(scope.transaction(),
                   QStringLiteral("execute block as declare c bigint; declare g1 bigint; declare g2 bigint; begin "
                                  "insert into goods_groups_cat (name) values ('BENCH') returning id into :c; "
                                  "insert into goods_groups (name, id_goods_groups_cat) values ('Группа 1', :c) returning id into :g1; "
                                  "insert into goods_groups (name, id_goods_groups_cat) values ('Группа 2', :c) returning id into :g2; "
                                  "insert into goods_groups_ref (id_goods, id_goods_groups) "
                                  "  select id, iif(mod(id, 2) = 0, :g1, :g2) from goods; "
                                  "insert into goods_groups_attribs (id_goods_groups, max_price) values (:g1, 12); "
                                  "insert into goods_groups_attribs (id_goods_groups, max_price) values (:g1, 20); "
                                  "insert into goods_groups_attribs (id_goods_groups, max_price) values (:g2, 20); end"),
                   {});
    // Committed before the query below, which goes through the database and not through this
    // transaction. The block returns no values, so the id has to be read back by name.
    scope.Commit();
    return fb::QueryValueDB(db, find, {}).toInt64();
}

// Fills only headers whose summary_price is null, so sums already stored stay as they are and a
// second call changes nothing there. A scaled receipt gets 10 × 10 × 10 = 1000 and 1300 at sale
// prices, an issue 10 × 5 × 13 = 650. A null denominator counts as 1, and a header without rows
// stays null.
void FillScaledHeaderSums(fb::Database *db)
{
    fb::WorkScope scope(db, true);
    fb::Transaction *tr = scope.transaction();
    fb::QueryValue(tr,
                   QStringLiteral("execute block as begin "
                                  "update in_invoices h set "
                                  "summary_price = (select sum(r.price * r.quantity / coalesce(r.quantity_dnmr,1)) from in_invoices_rows r "
                                  "where r.id_in_invoices = h.id), "
                                  "summary_price_out = (select sum(r.price_out * r.quantity / coalesce(r.quantity_dnmr,1)) from "
                                  "in_invoices_rows r where r.id_in_invoices = h.id) "
                                  "where h.summary_price is null; "
                                  "update out_invoices h set "
                                  "summary_price = (select sum(r.price * r.quantity / coalesce(r.quantity_dnmr,1)) from out_invoices_rows r "
                                  "where r.id_out_invoices = h.id) "
                                  "where h.summary_price is null; end"),
                   {});
    scope.Commit();
}
