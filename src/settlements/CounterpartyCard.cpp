/*
 * Builds one Firebird execute block that returns a counterparty's card as rows, sums those rows
 * for the summary, and decides what can be done with the current one. The block gives an opening
 * row, then the payments, contracts, invoices and service lines of the period with a running
 * balance, then a closing row; SQL() assembles it from OpeningSelect() and PeriodSelect(), and
 * Open() reads it into a dataset. TCardSummary::FromRows() depends on the opening row being first
 * and the closing row last. TCardActions works on a copy of the current row, whose kind in
 * TYPE_DOC picks the editor, the table and the side. The balance is debit less credit, with our
 * payments and our sales on the debit side.
 */
#include "CounterpartyCard.h"

#include "CounterpartyMoneyRules.h"

#include "DMQueries.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

namespace {

QString L(const char *s) { return QString::fromUtf8(s); }

// The text pieces that depend on which dates are given.
struct Conds
{
    // SQL() sets these from the dates. The condition for a missing date is left out of the text,
    // because a comparison with a null parameter is unknown and would drop every row.
    bool Min = false, Max = false;
    // The reference date of the overdue test.
    QString Ref() const { return Max ? QStringLiteral(":MAX_DATE") : QStringLiteral("current_date"); }
    // The period's condition on a date column.
    QString Period(const QString &col) const
    {
        // Both ends belong to the period, while Before() is strict, so a document dated on the
        // start day is counted once, among the period's rows.
        QString s;
        if (Min)
            s += QStringLiteral(" and ") + col + QStringLiteral(" >= :MIN_DATE");
        if (Max)
            s += QStringLiteral(" and ") + col + QStringLiteral(" <= :MAX_DATE");
        return s;
    }
    // Everything before the start.
    QString Before(const QString &col) const { return QStringLiteral(" and ") + col + QStringLiteral(" < :MIN_DATE"); }
    // The binding's payment, limited to the end date when one is given.
    QString PayJoin(const QString &side) const
    {
        if (!Max)
            return QString();
        // The inner join drops bindings of payments dated after the end, so a document's open
        // balance is the one of that day. OpeningSelect() uses the same limit: documents from
        // before the start are reduced by payments up to the end of the period, not up to its
        // start.
        return QStringLiteral(" join %1_payments b on j.id_%1_payments = b.id and b.date_doc <= :MAX_DATE").arg(side);
    }
};

// The paid part of a document: the sum of the bindings to it.
QString PaidContractOut(const Conds &c)
{
    // Alias c belongs to the select around this expression. Without bindings the sum is null, and
    // coalesce makes it 0 so that amount less paid does not become null.
    return QStringLiteral("coalesce((select sum(j.summary) from in_payment_joins j") + c.PayJoin(QStringLiteral("in"))
           + QStringLiteral(" where j.id_out_orgs_contracts = c.id), 0)");
}
QString PaidContractIn(const Conds &c)
{
    return QStringLiteral("coalesce((select sum(j.summary) from out_payment_joins j") + c.PayJoin(QStringLiteral("out"))
           + QStringLiteral(" where j.id_in_orgs_contracts = c.id), 0)");
}
QString PaidOutInvoice(const Conds &c)
{
    // Payments are bound to the rows of an invoice, not to the invoice itself, so the sum goes
    // through out_invoices_rows. Sales and outgoing returns both use it.
    return QStringLiteral("coalesce((select sum(j.summary) from out_invoices_rows r join in_payment_joins j on j.id_out_invoices_rows = r.id")
           + c.PayJoin(QStringLiteral("in")) + QStringLiteral(" where r.id_out_invoices = i.id), 0)");
}
QString PaidInInvoice(const Conds &c)
{
    return QStringLiteral("coalesce((select sum(j.summary) from in_invoices_rows r join out_payment_joins j on j.id_in_invoices_rows = r.id")
           + c.PayJoin(QStringLiteral("out")) + QStringLiteral(" where r.id_in_invoices = i.id), 0)");
}
QString PaidService(const Conds &c)
{
    return QStringLiteral("coalesce((select sum(j.summary) from in_payment_joins j") + c.PayJoin(QStringLiteral("in"))
           + QStringLiteral(" where j.id_service_job_journal_cl = cl.id), 0)");
}

QString Money(const QString &e) { return QStringLiteral("cast(") + e + QStringLiteral(" as numeric(18,4))"); }
QString Text(const QString &e, int n = 1000) { return QStringLiteral("cast(%1 as varchar(%2))").arg(e).arg(n); }

const QString kOutInvoiceFrom = QStringLiteral(" from out_invoices i join doc_reasons dr on dr.id = i.id_doc_reasons where i.id_orgs = :ID_ORG");
const QString kInInvoiceFrom = QStringLiteral(" from in_invoices i join doc_reasons dr on dr.id = i.id_doc_reasons where i.id_orgs = :ID_ORG");
// These are appended straight after a finished condition of the invoice sources, so each has to
// bring its own leading "and" and refer to alias dr.
const QString kSaleCond = moneyrule::Sale(QStringLiteral("dr"));
const QString kPurchaseCond = moneyrule::Purchase(QStringLiteral("dr"));
const QString kReturnCond = moneyrule::Return(QStringLiteral("dr"));
// A return's open part has no term: it is never overdue.
const QString kNoDeadline = QStringLiteral("cast(null as date)");
// Lines under a contract are left out, as the contract enters the card with its own sum. Cancelled
// services and lines with a zero sum are left out too. The counterparty and the sum come from cl,
// the date from sb.
const QString kServiceFrom = QStringLiteral(
    " from service_job_journal_cl cl join service_job_journal sb on sb.id = cl.id_service_job_journal"
    " where cl.id_orgs = :ID_ORG and cl.id_out_orgs_contracts is null and sb.cancelled_dt is null and cl.summary <> 0");

// The opening sums: debit, credit, open debit, open credit, overdue debit, overdue credit of
// everything dated before the start.
QString OpeningSelect(const Conds &c)
{
    const QString z = Money(QStringLiteral("0"));
    // Turns one sort of document into the six columns. A debit document of 1000 with 400 bound and
    // a past deadline gives 1000, 0, 600, 0, 600, 0; on the credit side each figure moves one
    // column to the right.
    auto doc = [&](const QString &amount, const QString &paid, const QString &deadline, bool debit, const QString &from) {
        const QString open = QStringLiteral("(") + amount + QStringLiteral(" - ") + paid + QStringLiteral(")");
        // The test is strict: a document due on the reference date is not overdue yet, and one
        // without a deadline gives 0.
        const QString late = QStringLiteral("iif(") + deadline + QStringLiteral(" is not null and ") + deadline + QStringLiteral(" < ")
                             + c.Ref() + QStringLiteral(", ") + open + QStringLiteral(", 0)");
        if (debit)
            return QStringLiteral("select ") + amount + QStringLiteral(", 0, ") + open + QStringLiteral(", 0, ") + late + QStringLiteral(", 0") + from;
        return QStringLiteral("select 0, ") + amount + QStringLiteral(", 0, ") + open + QStringLiteral(", 0, ") + late + from;
    };
    QStringList parts;
    // This select has to stay first in the union, because it gives the columns the names that the
    // sums around it use. Payments change the balance but leave the open and overdue columns at 0;
    // those come from documents alone.
    parts << QStringLiteral("select ") + Money(QStringLiteral("p.summary")) + QStringLiteral(" as d, ") + z + QStringLiteral(" as k, ") + z
                 + QStringLiteral(" as dd, ") + z + QStringLiteral(" as kd, ") + z + QStringLiteral(" as dl, ") + z
                 + QStringLiteral(" as kl from out_payments p where p.id_orgs = :ID_ORG") + c.Before(QStringLiteral("p.date_doc"));
    parts << QStringLiteral("select 0, p.summary, 0, 0, 0, 0 from in_payments p where p.id_orgs = :ID_ORG") + c.Before(QStringLiteral("p.date_doc"));
    parts << doc(QStringLiteral("c.summary"), PaidContractOut(c), QStringLiteral("c.pay_deadline"), true,
                 QStringLiteral(" from out_orgs_contracts c where c.id_orgs = :ID_ORG and c.summary <> 0") + c.Before(QStringLiteral("c.date_doc")));
    parts << doc(QStringLiteral("c.summary"), PaidContractIn(c), QStringLiteral("c.pay_deadline"), false,
                 QStringLiteral(" from in_orgs_contracts c where c.id_orgs = :ID_ORG and c.summary <> 0") + c.Before(QStringLiteral("c.date_doc")));
    parts << doc(QStringLiteral("coalesce(i.summary_price, 0)"), PaidOutInvoice(c), QStringLiteral("i.pay_deadline"), true,
                 kOutInvoiceFrom + kSaleCond + c.Before(QStringLiteral("i.date_doc")));
    // Returns have their own branch because of the deadline: kNoDeadline makes the overdue part 0,
    // while the open part still counts.
    parts << doc(QStringLiteral("coalesce(i.summary_price, 0)"), PaidOutInvoice(c), kNoDeadline, true,
                 kOutInvoiceFrom + kReturnCond + c.Before(QStringLiteral("i.date_doc")));
    parts << doc(QStringLiteral("coalesce(i.summary_price, 0)"), PaidInInvoice(c), QStringLiteral("i.pay_deadline"), false,
                 kInInvoiceFrom + kPurchaseCond + c.Before(QStringLiteral("i.date_doc")));
    parts << doc(QStringLiteral("coalesce(i.summary_price, 0)"), PaidInInvoice(c), kNoDeadline, false,
                 kInInvoiceFrom + kReturnCond + c.Before(QStringLiteral("i.date_doc")));
    parts << doc(QStringLiteral("cl.summary"), PaidService(c), QStringLiteral("cl.pay_deadline"), true,
                 kServiceFrom + c.Before(QStringLiteral("sb.date_doc")));
    // Coalesce covers a counterparty with nothing dated before the start; a null sum here would
    // make the running balance null for the whole card. Union all is needed, since two documents
    // with equal sums give equal rows and a plain union would merge them into one.
    return QStringLiteral("  select coalesce(sum(d), 0), coalesce(sum(k), 0), coalesce(sum(dd), 0), coalesce(sum(kd), 0),"
                          " coalesce(sum(dl), 0), coalesce(sum(kl), 0)\n  from (\n    ")
           + parts.join(QStringLiteral("\n    union all "))
           + QStringLiteral("\n  ) into :DEBET, :KREDIT, :DEBET_DOC_BALANCE, :KREDIT_DOC_BALANCE, :DEBET_DOC_BALANCE_DEADLINE, "
                            ":KREDIT_DOC_BALANCE_DEADLINE;\n");
}

// The period's rows: kind, weight, TYPE_DOC_NAME, ID, DATE_DOC, TIME_DOC, NUMBER_DOC,
// ID_DOC_REASONS, NAME_DOC_REASON, DATE_SHIPPING, COMMENTS, ID_STORAGE, DEBET_SUMMARY,
// KREDIT_SUMMARY, PAY_DEADLINE, DOC_SUMMARY_JOIN, IS_WITHOUT_JOINS, PAY_SUMMARY_JOIN.
QString PeriodSelect(const Conds &c)
{
    const QString nullDate = QStringLiteral("cast(null as date)");
    const QString nullTime = QStringLiteral("cast(null as time)");
    const QString nullId = QStringLiteral("cast(null as bigint)");
    const QString nullText = QStringLiteral("cast(null as varchar(1000))");
    // Union matches columns by position, so every branch gives the same 18 columns in the order of
    // the into list in SQL(). A new column has to go into all branches and that list, and the
    // numbers in the order by change if it shifts them.
    auto row = [](const QStringList &cols, const QString &from) { return QStringLiteral("select ") + cols.join(QStringLiteral(", ")) + from; };
    // Our payments are debit with kinds from 100, receipts are credit with kinds from 200: type 2
    // gives 102 or 202, and a receipt without a type gives 201. DOC_SUMMARY_JOIN stays 0, as it
    // belongs to documents. The bound part goes to PAY_SUMMARY_JOIN and counts all bindings,
    // without a limit by the period's end.
    auto payment = [&](bool out) {
        const QString side = out ? QStringLiteral("out") : QStringLiteral("in");
        const QString sum = Money(QStringLiteral("p.summary"));
        const QString zero = Money(QStringLiteral("0"));
        // (a receipt order written without its kind is kind 1, "Наличный расчет - приходные ордера")
        return row({QStringLiteral("cast(%1 + %2 as smallint)").arg(out ? 100 : 200).arg(out ? QStringLiteral("p.type_doc") : QStringLiteral("coalesce(p.type_doc, 1)")),
                    QStringLiteral("cast(%1 as smallint)").arg(out ? 100 : 200),
                    Text(out ? L("'Исходящая выплата '") : L("'Входящая выплата '"), 300), QStringLiteral("p.id"),
                    QStringLiteral("p.date_doc"), QStringLiteral("p.time_doc"), Text(QStringLiteral("p.number_doc")), nullId,
                    Text(out ? QStringLiteral("get_payment_type_doc_name(p.type_doc)") : QStringLiteral("get_payment_type_doc_name(coalesce(p.type_doc, 1))")), nullDate, Text(QStringLiteral("p.comments")),
                    QStringLiteral("p.id_storage"), out ? sum : zero, out ? zero : sum, nullDate, zero,
                    QStringLiteral("cast(p.is_without_joins as smallint)"),
                    Money(QStringLiteral("coalesce((select sum(j.summary) from %1_payment_joins j where j.id_%1_payments = p.id), 0)").arg(side))},
                   QStringLiteral(" from %1_payments p where p.id_orgs = :ID_ORG").arg(side) + c.Period(QStringLiteral("p.date_doc")));
    };
    // A contract with a buyer is kind 300 on the debit side, one with a supplier kind 400 on the
    // credit side. DATE_SHIPPING carries the contract's start date. Contracts with a zero sum are
    // left out here as in the opening sums; the two have to use the same conditions, or the
    // closing totals would mix different sets of documents.
    auto contract = [&](bool out) {
        const QString sum = QStringLiteral("c.summary");
        const QString zero = QStringLiteral("0");
        return row({out ? QStringLiteral("300") : QStringLiteral("400"), out ? QStringLiteral("100") : QStringLiteral("200"),
                    out ? L("'Договор с покупателем'") : L("'Договор с поставщиком'"), QStringLiteral("c.id"), QStringLiteral("c.date_doc"),
                    nullTime, Text(QStringLiteral("c.number_doc")), nullId, nullText, QStringLiteral("c.date_start"),
                    Text(QStringLiteral("c.comments")), QStringLiteral("c.id_storage"), out ? sum : zero, out ? zero : sum,
                    QStringLiteral("c.pay_deadline"), out ? PaidContractOut(c) : PaidContractIn(c), QStringLiteral("0"), QStringLiteral("0")},
                   QStringLiteral(" from %1_orgs_contracts c where c.id_orgs = :ID_ORG and c.summary <> 0").arg(out ? QStringLiteral("out") : QStringLiteral("in"))
                       + c.Period(QStringLiteral("c.date_doc")));
    };
    // Kinds below 600 are outgoing and go to debit, the others are incoming and go to credit. A
    // return stays on the side of its direction, so 550 is debit like 500, and only the condition
    // on the reason tells the two apart.
    auto invoice = [&](int kind) {
        const bool out = kind < 600;
        const bool ret = kind == 550 || kind == 650;
        const QString sum = QStringLiteral("coalesce(i.summary_price, 0)");
        const QString zero = QStringLiteral("0");
        QString name;
        switch (kind) {
        case 500: name = L("'Расходная накладная'"); break;
        case 550: name = L("'Расходная накладная - возврат'"); break;
        case 600: name = L("'Приходная накладная'"); break;
        default: name = L("'Приходная накладная - возврат'"); break;
        }
        const QString paid = out ? PaidOutInvoice(c) : PaidInInvoice(c);
        return row({QString::number(kind), out ? QStringLiteral("100") : QStringLiteral("200"), name, QStringLiteral("i.id"),
                    QStringLiteral("i.date_doc"), nullTime, Text(QStringLiteral("i.number_doc")), QStringLiteral("i.id_doc_reasons"),
                    Text(QStringLiteral("dr.name")), QStringLiteral("i.date_shipping"),
                    QStringLiteral("i.info_org || ',' || i.info_storage || ',' || i.info_reason"), QStringLiteral("i.id_storage"),
                    out ? sum : zero, out ? zero : sum, QStringLiteral("i.pay_deadline"), paid, QStringLiteral("0"), QStringLiteral("0")},
                   (out ? kOutInvoiceFrom : kInInvoiceFrom) + (ret ? kReturnCond : (out ? kSaleCond : kPurchaseCond))
                       + c.Period(QStringLiteral("i.date_doc")));
    };
    // ID is the client's line cl.id, the same key that PaidService() looks for in the bindings.
    // The service name falls back to an empty string, because a null would wipe out the whole
    // label.
    const QString service =
        row({QStringLiteral("700"), QStringLiteral("100"),
             L("'Услуга: ' || coalesce((select s.name from service_jobs s where s.id = sb.id_service_jobs), '')"), QStringLiteral("cl.id"),
             QStringLiteral("sb.date_doc"), nullTime, nullText, nullId, nullText, nullDate, QStringLiteral("coalesce(cl.info, sb.info)"),
             QStringLiteral("sb.id_storage"), QStringLiteral("cl.summary"), QStringLiteral("0"), QStringLiteral("cl.pay_deadline"),
             PaidService(c), QStringLiteral("0"), QStringLiteral("0")},
            kServiceFrom + c.Period(QStringLiteral("sb.date_doc")));
    QStringList parts{payment(true), payment(false), contract(true), contract(false), invoice(500), invoice(550),
                      invoice(600), invoice(650), service};
    // A plain union drops equal rows; kind and ID keep separate documents with equal sums apart.
    // The order is date, time, weight, ID, and the running balance depends on it. Firebird puts
    // null times first, so documents come before the timed payments of the same day, and at equal
    // times the debit weight 100 goes before 200.
    return QStringLiteral("    ") + parts.join(QStringLiteral("\n    union ")) + QStringLiteral("\n    order by 5, 6, 2, 4\n");
}

} // namespace

// The block declares all three parameters whichever dates are given, so Params() can pass three
// values in every case. What varies is the text inside: the opening sums, the date conditions and
// the reference date.
QString TCounterpartyCard::SQL() const
{
    Conds c;
    c.Min = MinDate != 0;
    c.Max = MaxDate != 0;
    QString s;
    s += QStringLiteral("execute block (ID_ORG TID = :ID_ORG, MIN_DATE DATE = :MIN_DATE, MAX_DATE DATE = :MAX_DATE)\n"
                        "returns (TYPE_DOC SMALLINT, TYPE_DOC_NAME VARCHAR(300), DATE_DOC DATE, DATE_SHIPPING DATE, TIME_DOC TIME,\n"
                        "  NUMBER_DOC VARCHAR(1000), NAME_DOC_REASON VARCHAR(1000), ID_DOC_REASONS TID, ID TID,\n"
                        "  DEBET_SUMMARY TMONEY, KREDIT_SUMMARY TMONEY, DEBET_BALANCE TMONEY, KREDIT_BALANCE TMONEY, BALANCE TMONEY,\n"
                        "  DEBET_BALANCE_PRIOR TMONEY, KREDIT_BALANCE_PRIOR TMONEY, BALANCE_PRIOR TMONEY,\n"
                        "  ID_STORAGE TID, NAME_STORAGE TNAME_NULL, COMMENTS VARCHAR(1000), PAY_DEADLINE DATE,\n"
                        "  DOC_SUMMARY_JOIN TMONEY, DOC_BALANCE TMONEY, DEBET_DOC_BALANCE TMONEY, KREDIT_DOC_BALANCE TMONEY,\n"
                        "  PAY_SUMMARY_JOIN TMONEY, PAY_SUMMARY_JOIN_BAD TMONEY, IS_WITHOUT_JOINS TBOOL,\n"
                        "  DEBET_DOC_BALANCE_DEADLINE TMONEY, KREDIT_DOC_BALANCE_DEADLINE TMONEY)\n"
                        "as\n"
                        "declare variable DEBET TMONEY;\n"
                        "declare variable KREDIT TMONEY;\n"
                        "declare variable DEBET_DOC_BALANCE1 TMONEY;\n"
                        "declare variable KREDIT_DOC_BALANCE1 TMONEY;\n"
                        "declare variable DEBET_DOC_BALANCE_DEADLINE1 TMONEY;\n"
                        "declare variable KREDIT_DOC_BALANCE_DEADLINE1 TMONEY;\n"
                        "declare variable DEBET_ALL TMONEY;\n"
                        "declare variable KREDIT_ALL TMONEY;\n"
                        "declare variable F_SORT SMALLINT;\n"
                        "begin\n"
                        "  DEBET = 0; KREDIT = 0; DEBET_DOC_BALANCE = 0; KREDIT_DOC_BALANCE = 0;\n"
                        "  DEBET_DOC_BALANCE_DEADLINE = 0; KREDIT_DOC_BALANCE_DEADLINE = 0;\n");
    // Without a start date nothing lies before the period, and the opening sums keep the zeros
    // assigned above.
    if (c.Min)
        s += OpeningSelect(c);
    // The opening balance is split by its sign: debit 500 and credit 800 give BALANCE -300,
    // DEBET_BALANCE 0 and KREDIT_BALANCE 300. The open and overdue sums are copied into the
    // variables ending in 1, because the loop overwrites the output columns row by row while the
    // totals have to go on growing. The row itself is kind 0 with zero sums, so the opening
    // balance is not taken for turnover.
    s += L("  DEBET_ALL = 0; KREDIT_ALL = 0;\n"
           "  BALANCE = DEBET - KREDIT;\n"
           "  DEBET_BALANCE = iif(BALANCE > 0, BALANCE, 0);\n"
           "  KREDIT_BALANCE = iif(BALANCE > 0, 0, -BALANCE);\n"
           "  BALANCE_PRIOR = BALANCE; DEBET_BALANCE_PRIOR = DEBET_BALANCE; KREDIT_BALANCE_PRIOR = KREDIT_BALANCE;\n"
           "  DEBET_DOC_BALANCE1 = DEBET_DOC_BALANCE; KREDIT_DOC_BALANCE1 = KREDIT_DOC_BALANCE;\n"
           "  DEBET_DOC_BALANCE_DEADLINE1 = DEBET_DOC_BALANCE_DEADLINE; KREDIT_DOC_BALANCE_DEADLINE1 = KREDIT_DOC_BALANCE_DEADLINE;\n"
           "  TYPE_DOC = 0; TYPE_DOC_NAME = 'Остаток на начало периода'; DATE_DOC = :MIN_DATE;\n"
           "  DEBET_SUMMARY = 0; KREDIT_SUMMARY = 0; DOC_SUMMARY_JOIN = 0; DOC_BALANCE = 0;\n"
           "  PAY_SUMMARY_JOIN = 0; PAY_SUMMARY_JOIN_BAD = 0; IS_WITHOUT_JOINS = 0;\n"
           "  suspend;\n"
           "  for\n");
    s += PeriodSelect(c);
    // A debit document of 1000 with 400 bound leaves DEBET_DOC_BALANCE 600; a payment of 1000 with
    // 700 bound leaves PAY_SUMMARY_JOIN_BAD 300. NAME_STORAGE is cleared first, because a select
    // that finds no row leaves the variable with the previous row's name. The PRIOR columns are
    // assigned after suspend, so each row shows the balance before it; assigned earlier, they
    // would repeat the row's own balance.
    s += QStringLiteral("    into :TYPE_DOC, :F_SORT, :TYPE_DOC_NAME, :ID, :DATE_DOC, :TIME_DOC, :NUMBER_DOC, :ID_DOC_REASONS,\n"
                        "      :NAME_DOC_REASON, :DATE_SHIPPING, :COMMENTS, :ID_STORAGE, :DEBET_SUMMARY, :KREDIT_SUMMARY,\n"
                        "      :PAY_DEADLINE, :DOC_SUMMARY_JOIN, :IS_WITHOUT_JOINS, :PAY_SUMMARY_JOIN\n"
                        "  do begin\n"
                        "    DEBET_ALL = DEBET_ALL + DEBET_SUMMARY;\n"
                        "    KREDIT_ALL = KREDIT_ALL + KREDIT_SUMMARY;\n"
                        "    NAME_STORAGE = null;\n"
                        "    if (ID_STORAGE is not null) then\n"
                        "      select name from orgs where id = :ID_STORAGE into :NAME_STORAGE;\n"
                        "    BALANCE = BALANCE + DEBET_SUMMARY - KREDIT_SUMMARY;\n"
                        "    DEBET_BALANCE = iif(BALANCE > 0, BALANCE, 0);\n"
                        "    KREDIT_BALANCE = iif(BALANCE > 0, 0, -BALANCE);\n"
                        "    if (TYPE_DOC in (300, 400, 500, 550, 600, 650, 700)) then begin\n"
                        "      if (DEBET_SUMMARY > 0) then begin\n"
                        "        DEBET_DOC_BALANCE = DEBET_SUMMARY - DOC_SUMMARY_JOIN; KREDIT_DOC_BALANCE = 0;\n"
                        "      end else begin\n"
                        "        KREDIT_DOC_BALANCE = KREDIT_SUMMARY - DOC_SUMMARY_JOIN; DEBET_DOC_BALANCE = 0;\n"
                        "      end\n"
                        "      DOC_BALANCE = DEBET_DOC_BALANCE + KREDIT_DOC_BALANCE;\n"
                        "      if (TYPE_DOC not in (550, 650) and PAY_DEADLINE is not null and PAY_DEADLINE < ")
         + c.Ref()
         + QStringLiteral(") then begin\n"
                          "        DEBET_DOC_BALANCE_DEADLINE = DEBET_DOC_BALANCE; KREDIT_DOC_BALANCE_DEADLINE = KREDIT_DOC_BALANCE;\n"
                          "      end else begin\n"
                          "        DEBET_DOC_BALANCE_DEADLINE = 0; KREDIT_DOC_BALANCE_DEADLINE = 0;\n"
                          "      end\n"
                          "    end else begin\n"
                          "      DEBET_DOC_BALANCE = 0; KREDIT_DOC_BALANCE = 0; DOC_BALANCE = 0;\n"
                          "      DEBET_DOC_BALANCE_DEADLINE = 0; KREDIT_DOC_BALANCE_DEADLINE = 0;\n"
                          "    end\n"
                          "    DEBET_DOC_BALANCE1 = DEBET_DOC_BALANCE1 + DEBET_DOC_BALANCE;\n"
                          "    KREDIT_DOC_BALANCE1 = KREDIT_DOC_BALANCE1 + KREDIT_DOC_BALANCE;\n"
                          "    DEBET_DOC_BALANCE_DEADLINE1 = DEBET_DOC_BALANCE_DEADLINE1 + DEBET_DOC_BALANCE_DEADLINE;\n"
                          "    KREDIT_DOC_BALANCE_DEADLINE1 = KREDIT_DOC_BALANCE_DEADLINE1 + KREDIT_DOC_BALANCE_DEADLINE;\n"
                          "    if (TYPE_DOC >= 100 and TYPE_DOC < 300) then\n"
                          "      PAY_SUMMARY_JOIN_BAD = iif(DEBET_SUMMARY > 0, DEBET_SUMMARY, KREDIT_SUMMARY) - PAY_SUMMARY_JOIN;\n"
                          "    else\n"
                          "      PAY_SUMMARY_JOIN_BAD = 0;\n"
                          "    suspend;\n"
                          "    BALANCE_PRIOR = BALANCE; DEBET_BALANCE_PRIOR = DEBET_BALANCE; KREDIT_BALANCE_PRIOR = KREDIT_BALANCE;\n"
                          "  end\n");
    // Output columns keep the values of the last row, so the document's fields are cleared by
    // hand, while BALANCE and its two parts are left as the end balance. DEBET_SUMMARY and
    // KREDIT_SUMMARY cover the period alone, but the open and overdue sums also include documents
    // from before the start. For a period without documents this row repeats the opening balance.
    s += L("  TYPE_DOC = 1; TYPE_DOC_NAME = 'Итоги на конец периода'; DATE_DOC = :MAX_DATE;\n"
           "  DATE_SHIPPING = null; TIME_DOC = null; NUMBER_DOC = null; NAME_DOC_REASON = null; ID_DOC_REASONS = null; ID = null;\n"
           "  ID_STORAGE = null; NAME_STORAGE = null; COMMENTS = null; PAY_DEADLINE = null;\n"
           "  DEBET_SUMMARY = DEBET_ALL; KREDIT_SUMMARY = KREDIT_ALL;\n"
           "  DEBET_DOC_BALANCE = DEBET_DOC_BALANCE1; KREDIT_DOC_BALANCE = KREDIT_DOC_BALANCE1;\n"
           "  DEBET_DOC_BALANCE_DEADLINE = DEBET_DOC_BALANCE_DEADLINE1; KREDIT_DOC_BALANCE_DEADLINE = KREDIT_DOC_BALANCE_DEADLINE1;\n"
           "  DOC_SUMMARY_JOIN = 0; DOC_BALANCE = 0; PAY_SUMMARY_JOIN = 0; PAY_SUMMARY_JOIN_BAD = 0; IS_WITHOUT_JOINS = 0;\n"
           "  suspend;\n"
           "end");
    return s;
}

// The values stand in the order in which the block declares its parameters. A missing date goes as
// Null, which also leaves DATE_DOC of the opening or closing row null.
std::vector<Variant> TCounterpartyCard::Params() const
{
    return {Variant(IdOrg), MinDate != 0 ? Variant::fromDateTime(MinDate) : Variant::null(),
            MaxDate != 0 ? Variant::fromDateTime(MaxDate) : Variant::null()};
}

void TCounterpartyCard::Open(fb::Transaction *tr, MemDataSet *dest) const { fb::ReadQuery(dest, tr, SQL(), Params()); }

void TCounterpartyCard::Open(fb::Database *db, MemDataSet *dest) const
{
    // The transaction comes from RunOnDatabase(), so the reading is done inside the callback.
    fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) { Open(tr, dest); });
}

// ---------------------------------------------------------------------------------------------

namespace {
// Null and empty values read as 0, so the sums below need no checks of their own.
Currency Cur(MemDataSet &t, const char *name)
{
    const Variant v = t.FieldByName(QLatin1String(name))->Value();
    return v.isNullOrEmpty() ? Currency() : v.toCurrency();
}
} // namespace

// Expects the rows in the order the block returned them: the start balances are read from the
// first row and the end figures from the last, without checking their kind. A closed or empty set
// returns the summary as constructed.
TCardSummary TCardSummary::FromRows(MemDataSet &rows)
{
    TCardSummary s;
    if (!rows.Active() || rows.IsEmpty())
        return s;
    // The walk uses a clone so that First(), Next() and Last() do not move the current row of the
    // caller's dataset.
    MemDataSet clone;
    clone.CloneCursor(rows);
    clone.First();
    s.DebetBalance1 = Cur(clone, "DEBET_BALANCE_PRIOR");
    s.KreditBalance1 = Cur(clone, "KREDIT_BALANCE_PRIOR");
    for (; !clone.Eof(); clone.Next()) {
        const int kind = clone.FieldByName(QStringLiteral("TYPE_DOC"))->AsInteger();
        // Kinds 0 and 1 are the opening and closing rows. The closing row already holds the
        // period's turnover, so adding it would double the sums.
        if (kind < 2)
            continue;
        const Currency d = Cur(clone, "DEBET_SUMMARY");
        const Currency k = Cur(clone, "KREDIT_SUMMARY");
        s.DebetSummary += d;
        s.KreditSummary += k;
        if (kind == cardkind::OutInvoice || kind == cardkind::OutReturn || kind == cardkind::InInvoice || kind == cardkind::InReturn) {
            s.DebetInvoices += d;
            s.KreditInvoices += k;
        } else if (cardkind::IsPayment(kind)) {
            s.DebetPayments += d;
            s.KreditPayments += k;
        } else if (kind == cardkind::OutContract || kind == cardkind::InContract) {
            s.DebetContracts += d;
            s.KreditContracts += k;
        } else if (kind == cardkind::Service) {
            // PeriodSelect() gives service lines a credit of 0, so there is nothing to add on that
            // side.
            s.DebetServiceJobs += d;
        }
    }
    clone.Last();
    s.DebetBalance2 = Cur(clone, "DEBET_BALANCE");
    s.KreditBalance2 = Cur(clone, "KREDIT_BALANCE");
    s.DebetDeadline = Cur(clone, "DEBET_DOC_BALANCE_DEADLINE");
    s.KreditDeadline = Cur(clone, "KREDIT_DOC_BALANCE_DEADLINE");
    // Sets the end balance against what the documents leave open. The open sums of the closing row
    // include earlier documents and count payments up to the end date, so both sides describe the
    // same day.
    const moneyrule::Deviation bad
        = moneyrule::CounterpartyDeviation(s.Balance2(), Cur(clone, "DEBET_DOC_BALANCE"), Cur(clone, "KREDIT_DOC_BALANCE"));
    s.DebetBadSummaryJoin = bad.Debet;
    s.KreditBadSummaryJoin = bad.Kredit;
    return s;
}

// ---------------------------------------------------------------------------------------------

TCardActions::Row TCardActions::FromCurrent(MemDataSet &rows)
{
    Row r;
    // Without a current row the result goes back as constructed; DoDocument(), PayDocument() and
    // DeletePayment() test Present before they use the rest.
    if (!rows.Active() || rows.IsEmpty())
        return r;
    r.Present = true;
    r.TypeDoc = rows.FieldByName(QStringLiteral("TYPE_DOC"))->AsInteger();
    const Variant id = rows.FieldByName(QStringLiteral("ID"))->Value();
    // The opening and closing rows have a null ID, which is taken as 0.
    r.ID = id.isNullOrEmpty() ? 0 : id.toInt64();
    r.DebetSummary = Cur(rows, "DEBET_SUMMARY");
    r.KreditSummary = Cur(rows, "KREDIT_SUMMARY");
    r.DocBalance = Cur(rows, "DOC_BALANCE");
    return r;
}

// Gives true when an editor returns a non-zero result. Invoices open in their own form and give
// false, since nothing is taken back from OpenForm. A callback that is not set counts as nothing
// done.
bool TCardActions::DoDocument(const Row &r)
{
    using namespace cardkind;
    if (!r.Present) {
        CreateHintW(QStringLiteral("Нет ничего такого,\r что можно было бы отредактировать!"));
        return false;
    }
    const int k = r.TypeDoc;
    if (k == InInvoice || k == InReturn) {
        if (OpenForm)
            OpenForm(QStringLiteral("TInInvoiceForm"), r.ID);
        return false;
    }
    if (k == OutInvoice || k == OutReturn) {
        if (OpenForm)
            OpenForm(QStringLiteral("TOutInvoiceForm"), r.ID);
        return false;
    }
    // Mode 0 with the payment's ID opens an existing payment, so the document ID and the sum are
    // passed as 0; PayDocument() fills the same arguments the other way round.
    if (IsOurPayment(k))
        return EditOutPayment && EditOutPayment(0, IdOrg, r.ID, 0, Currency()) != 0;
    if (IsTheirPayment(k))
        return EditInPayment && EditInPayment(0, IdOrg, r.ID, 0, Currency()) != 0;
    if (k == OutContract)
        return EditContractOut && EditContractOut(IdOrg, r.ID) != 0;
    if (k == InContract)
        return EditContractIn && EditContractIn(IdOrg, r.ID) != 0;
    if (k == Service) {
        CreateHintW(QStringLiteral("Нельзя редактировать отсюда данные по услуге. Обратитесь в техиоддержку"));
        return false;
    }
    CreateHintW(QStringLiteral("Нет ничего такого,\r что можно было бы отредактировать!"));
    return false;
}

// Starts a new payment for a document: the payment ID is 0, and the document's ID and open balance
// are passed along, so a contract of 1000 with 600 bound passes 400. Supplier documents lead to
// our payment, documents of ours to a receipt. The first argument tells what is paid: 1 an
// invoice, 2 a contract, 3 a service line. Returns and payments themselves end in the default
// branch.
bool TCardActions::PayDocument(const Row &r)
{
    using namespace cardkind;
    if (!r.Present)
        return false;
    switch (r.TypeDoc) {
    case InInvoice: return EditOutPayment && EditOutPayment(1, IdOrg, 0, r.ID, r.DocBalance) != 0;
    case InContract: return EditOutPayment && EditOutPayment(2, IdOrg, 0, r.ID, r.DocBalance) != 0;
    case OutInvoice: return EditInPayment && EditInPayment(1, IdOrg, 0, r.ID, r.DocBalance) != 0;
    case OutContract: return EditInPayment && EditInPayment(2, IdOrg, 0, r.ID, r.DocBalance) != 0;
    case Service: return EditInPayment && EditInPayment(3, IdOrg, 0, r.ID, r.DocBalance) != 0;
    default: return false;
    }
}

// The checks run from the list to the row to the confirmation, and the statement is reached after
// all three pass. The first two refusals show a hint; a declined confirmation returns false
// silently.
bool TCardActions::DeletePayment(const Row &r, bool listOpen)
{
    if (!listOpen) {
        CreateHintW(QStringLiteral("Карточка не открыта!"));
        return false;
    }
    if (!r.Present || !cardkind::IsPayment(r.TypeDoc)) {
        CreateHintW(QStringLiteral("Удалить можно только документы оплаты"));
        return false;
    }
    if (GetConfirm(QStringLiteral("Удалить запись?")) != 1)
        return false;
    // Outgoing and incoming payments are in separate tables and the ID alone does not tell which
    // one is meant, so the row's kind has to pick the table.
    DMExecSQL(cardkind::IsOurPayment(r.TypeDoc) ? QStringLiteral("delete from out_payments where id = :id")
                                                    : QStringLiteral("delete from in_payments where id = :id"),
                  {Variant(r.ID)});
    return true;
}

TCardActions::Buttons TCardActions::CheckButtons(bool listOpen, const Row &r)
{
    using namespace cardkind;
    Buttons b;
    // -1 stands for no current row, so the kind tests below are made on a value that is no
    // document's kind.
    const int k = r.Present ? r.TypeDoc : -1;
    // These four follow the open list alone. DoDocument() and DeletePayment() answer a missing or
    // unsuitable row with a hint of their own.
    b.Del = b.Add = b.Do = b.Print = listOpen;
    b.PayInvoice = b.SeeOplatNaklads = listOpen && IsPayment(k);
    b.DoNakl = listOpen && IsDocument(k);
    b.SeeOplatForNakl = listOpen && IsPaidDocument(k);
    return b;
}

// The whole sum of a payment, taken from the side it was written to: kind 102 gives the debit sum,
// kind 201 the credit sum. The opening and closing rows are below 100 and give 0, although the
// closing row has sums.
Currency TCardActions::SeeOplatNakladSum(const Row &r)
{
    if (r.TypeDoc >= 100 && r.TypeDoc < 200)
        return r.DebetSummary;
    if (r.TypeDoc >= 200)
        return r.KreditSummary;
    return Currency();
}

// The full sum of a document, not its open balance: a contract of 1000 with 400 bound gives 1000.
// Returns and payments give 0.
Currency TCardActions::SeeOplatForNaklSum(const Row &r)
{
    using namespace cardkind;
    switch (r.TypeDoc) {
    case OutContract:
    case OutInvoice:
    case Service: return r.DebetSummary;
    case InContract:
    case InInvoice: return r.KreditSummary;
    default: return Currency();
    }
}
