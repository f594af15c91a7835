// The exchange run's processing against the bare SQL of the same work in the same run, in
// processor time, best of three:
//  - ParseIncomeDocs over stored 601 notices of 20 SGTINs each whose invoices exist, against the
//    invoice search once per notice, one prepared look-up per code and the mark and history
//    inserts in one transaction (target at most 2 x);
//  - ParseOutcomeTickets over accepted tickets of 5 history rows each, against the bare updates
//    of the same history rows (target at most 2 x);
//  - the 416 job over candidate marks that are all skipped (their newest history row is a 416),
//    against the bare candidate and history queries of the same rows (target at most 1.5 x).
// Sizes: notices tickets marks as arguments (default 1000 2000 100000).
#include "BenchDatabase.h"
#include "BestOfThree.h"
#include "DMQueries.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "MDLPIncomingNotices.h"
#include "MDLPTickets.h"
#include "MarkingBench.h"
#include "MarkingJobs.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <cstdio>
#include <set>

namespace {

// Builds a 27-character code: a fixed 14-digit prefix, then notice * 100 + k padded to 13 digits.
// sgtin(3, 7) ends in 0000000000307. Codes stay distinct as long as k is below 100; the callers
// here use at most 20 per notice.
QString sgtin(int notice, int k) { return QStringLiteral("04601234567890") + QStringLiteral("%1").arg(notice * 100 + k, 13, 10, QLatin1Char('0')); }

void exec(fb::Database *db, const QString &sql, const fb::VarArr &p = {}) { uib::UIBExecSQL(sql, p, db); }
// Reads the single value of a "returning id" insert as an integer; exec above is for statements
// whose result is not needed.
qint64 id(fb::Database *db, const QString &sql, const fb::VarArr &p = {}) { return uib::UIBExecSQL(sql, p, db).toInt64(); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MarkingBench::PrepareProcess();
    // The sizes are positional, so a mark count can be given only after the two others. An
    // argument that is not a number becomes 0 through atoi, not the default.
    const int notices = argc > 1 ? atoi(argv[1]) : 1000, tickets = argc > 2 ? atoi(argv[2]) : 2000,
              marks = argc > 3 ? atoi(argv[3]) : 100000;
    BenchDatabase base(true, true);
    fb::Database *db = base.Module().GetFibDB();

    // ---- notices
    const qint64 org = id(db, QStringLiteral("insert into orgs (name, is_storage) values ('org', 1) returning id"));
    // OUR1 here and SUP1 on the supplier below are what tie a notice to its invoice: the XML names
    // them as receiver and subject, and the bare search joins the invoice's two organisations on
    // them. Changing one means changing the XML and that search too.
    const qint64 our = id(db, QStringLiteral("insert into orgs (name, is_storage, mdlp_storage_id, id_parent_org) values ('our', 1, "
                                             "'OUR1', :o) returning id"),
                          {Variant(org)});
    const qint64 sup = id(db, QStringLiteral("insert into orgs (name, mdlp_storage_id) values ('sup', 'SUP1') returning id"));
    const qint64 reason = id(db, QStringLiteral("insert into doc_reasons (code, name, is_in, invoice_type) values ('П', 'Приход', 1, 0) "
                                                "returning id"));
    const qint64 goods = id(db, QStringLiteral("insert into goods (code, name, nds) values ('B1', 'Товар', 10) returning id"));
    {
        // The whole fill of invoices and notices is one transaction, committed once after the
        // loop. The statement set is declared after the scope and cleared before the commit, an
        // order the other fills and bare loops repeat.
        fb::WorkScope scope(db, true);
        fb::StatementSet set;
        for (int n = 0; n < notices; ++n) {
            // The invoice carries two numbers and two dates. The supplier's pair, N-5 and
            // 2024-02-20 for n = 5, is what the notice quotes and the search uses; the own pair, 5
            // and 2024-02-21, differs from it on purpose of matching the supplier's fields alone.
            const Variant inv = set.Value(scope.transaction(),
                                          QStringLiteral("insert into in_invoices (number_doc, date_doc, number_doc_orgs, date_doc_orgs, "
                                                         "id_orgs, id_storage, id_doc_reasons) values (:n, '2024-02-21', :no, "
                                                         "'2024-02-20', :s, :o, :r) returning id"),
                                          {Variant(n), Variant(QStringLiteral("N-%1").arg(n)), Variant(sup), Variant(our), Variant(reason)});
            const Variant card = set.Value(scope.transaction(),
                                           QStringLiteral("insert into cards (id_goods, gtin, ismarking) values (:g, '04601234567890', 1) "
                                                          "returning id"),
                                           {Variant(goods)});
            // The quantity of 20 equals the number of codes the notice lists, and the price of 100
            // equals the cost given for each code. The card above holds the same 14 digits the
            // codes begin with.
            set.Value(scope.transaction(),
                      QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, price, nds, quantity, "
                                     "quantity_dnmr) values (:i, :g, :c, 100, 10, 20, 1) returning id"),
                      {inv, Variant(goods), card});
            QString details;
            // The VAT of 9.09 is the 10 % contained in a cost of 100.00: 100 * 10 / 110, rounded.
            // The bare insert writes the same two figures.
            for (int k = 0; k < 20; ++k)
                details += QStringLiteral("<union><sgtin>%1</sgtin><cost>100.00</cost><vat_value>9.09</vat_value></union>").arg(sgtin(n, k));
            // The arguments are put in one after the other: the number fills %1 in doc_num, then
            // the joined union elements fill %2. The document date is written day first here,
            // while the invoice stores the same day as 2024-02-20.
            const QString xml =
                QStringLiteral("<documents><move_order_notification action_id=\"601\"><subject_id>SUP1</subject_id>"
                               "<receiver_id>OUR1</receiver_id><operation_date>2024-02-20T10:00:00+03:00</operation_date>"
                               "<doc_num>N-%1</doc_num><doc_date>20.02.2024</doc_date><order_details>%2</order_details>"
                               "</move_order_notification></documents>")
                    .arg(n)
                    .arg(details);
            // The document id D-n is also what the bare side writes into its history rows, so both
            // sides refer to the same stored notice.
            set.Value(scope.transaction(),
                      QStringLiteral("insert into mdlp_income_docs (doc_type, sender, receiver, id_orgs, document_id, request_id, "
                                     "date_mdlp, document_data) values ('601', 'SUP1', 'OUR1', :o, :d, 'R', '2024-02-20 12:00:00', :x) "
                                     "returning id"),
                      {Variant(org), Variant(QStringLiteral("D-%1").arg(n)), Variant(xml)});
        }
        set.clear();
        scope.Commit();
    }
    // Brings the data back to the state before a run. History rows go before the marks they refer
    // to, and the notices lose their processing time and result, so that each round again has all
    // of them to handle.
    auto resetNotices = [&] {
        exec(db, QStringLiteral("delete from in_invoices_marks_io"));
        exec(db, QStringLiteral("delete from in_invoices_marks"));
        exec(db, QStringLiteral("update mdlp_income_docs set regdt_processed = null, result_processed = null, result_processed_txt = null"));
    };
    resetNotices();
    // Both lambdas return a number of notices, not of marks: with 1,000 notices each side should
    // give 1,000 although 20,000 codes are handled. SameSides receives what BestOfThree makes of
    // them.
    SameSides("ParseIncomeDocs (601 notices)", BestOfThree(
        "ParseIncomeDocs (601 notices)", 2.0,
        [&] {
            int total = 0, errors = 0, done = 0;
            ParseIncomeDocs(false, nullptr, 0, 0, total, errors, done);
            return done;
        },
        [&] {
            // The bare loop inserts the same codes as the parser, so marks left by an earlier run
            // must be gone before it starts.
            resetNotices();
            int n = 0;
            {
                // The inner block ends the scope and the set before the closing reset, because the
                // reset works through the database and not through this transaction, and it has to
                // see the committed rows.
                fb::WorkScope scope(db, true);
                fb::StatementSet set;
                fb::Transaction *tr = scope.transaction();
                for (int d = 0; d < notices; ++d) {
                    // Finds the invoice by the supplier's number and date plus both addresses. The
                    // fill gives each N-d to one invoice, so a single value is enough, and the
                    // next query likewise finds the one row of that invoice.
                    const Variant inv = set.Value(
                        tr,
                        QStringLiteral("select n.id from in_invoices n join orgs a1 on a1.id = n.id_orgs join orgs a2 on a2.id = n.id_storage "
                                       "where n.date_doc_orgs = '2024-02-20' and n.number_doc_orgs = :n and a1.mdlp_storage_id = 'SUP1' "
                                       "and a2.mdlp_storage_id = 'OUR1'"),
                        {Variant(QStringLiteral("N-%1").arg(d))});
                    const Variant row = set.Value(tr, QStringLiteral("select id from in_invoices_rows where id_in_invoices = :i"), {inv});
                    for (int k = 0; k < 20; ++k) {
                        // The result is dropped: the marks were cleared above and the codes do not
                        // repeat, so there is nothing to find. The look-up is made for its cost,
                        // one per code.
                        set.Value(tr, QStringLiteral("select id from in_invoices_marks where sgtin = :s"), {Variant(sgtin(d, k))});
                        const Variant mark = set.Value(tr,
                                                       QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, sgtin, sent_type, "
                                                                      "price, summary_nds) values (:r, :s, 0, 100, 9.09) returning id"),
                                                       {row, Variant(sgtin(d, k))});
                        // The two times come from the notice: document_dt is its date_mdlp, 12:00,
                        // and oper_dt its operation date, 10:00. The mark id returned by the
                        // insert before links the history row to its mark.
                        set.Value(tr,
                                  QStringLiteral("insert into in_invoices_marks_io (id_in_invoices_marks, io_type, document_id, doc_type, "
                                                 "document_dt, oper_dt) values (:m, 0, :d, '601', '2024-02-20 12:00:00', "
                                                 "'2024-02-20 10:00:00') returning id"),
                                  {mark, Variant(QStringLiteral("D-%1").arg(d))});
                    }
                    ++n;
                }
                set.clear();
                scope.Commit();
            }
            resetNotices();
            return n;
        },
        resetNotices));

    // ---- tickets
    {
        fb::WorkScope scope(db, true);
        fb::StatementSet set;
        fb::Transaction *tr = scope.transaction();
        // One invoice with one row holds the marks of all tickets. The default 2,000 tickets put
        // 10,000 marks under it, each with one history row.
        const Variant inv = set.Value(tr, QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage) values (1, "
                                                         "'2024-03-01', :s) returning id"),
                                      {Variant(our)});
        const Variant row = set.Value(tr, QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_goods, quantity, quantity_dnmr) "
                                                         "values (:i, :g, 1, 1) returning id"),
                                      {inv, Variant(goods)});
        const QString ticket = QStringLiteral("<documents><result><operation_result>Accepted</operation_result>"
                                              "<operation_comment>ok</operation_comment></result></documents>");
        for (int t = 0; t < tickets; ++t) {
            const QString doc = QStringLiteral("T-%1").arg(t);
            for (int k = 0; k < 5; ++k) {
                // The offset of 20000 keeps these codes apart from those of the notices while
                // there are no more than 20,000 of them: ticket 0 starts at 2000000, notice 999
                // ends at 99919.
                const Variant mark = set.Value(tr, QStringLiteral("insert into out_invoices_marks (id_out_invoices_rows, sgtin) values "
                                                                  "(:r, :s) returning id"),
                                               {row, Variant(sgtin(t + 20000, k))});
                // The document id is the only link between a ticket and its history rows. T-7
                // stands in five of these rows and in one outgoing document, which is how the bare
                // loop gets from one to the other.
                set.Value(tr, QStringLiteral("insert into out_invoices_marks_io (id_out_invoices_marks, io_type, document_id, doc_type, "
                                             "document_dt) values (:m, 1, :d, '415', '2024-03-01 10:00:00') returning id"),
                          {mark, Variant(doc)});
            }
            // The ticket text is stored but regdt_ticket_processed is left null, which is the
            // condition the bare loop selects waiting tickets by.
            set.Value(tr, QStringLiteral("insert into mdlp_outcome_docs (doc_type, document_id, ticket_data, date_mdlp, id_orgs) values "
                                         "('415', :d, :t, '2024-03-01 10:00:00', :o) returning id"),
                      {Variant(doc), Variant(ticket), Variant(org)});
        }
        set.clear();
        scope.Commit();
    }
    // Processing tickets updates existing rows, so this reset deletes nothing. It empties the
    // columns the bare loop writes: the ticket's processing time, the history result and its text,
    // and the status of the mark.
    auto resetTickets = [&] {
        exec(db, QStringLiteral("update mdlp_outcome_docs set regdt_ticket_processed = null"));
        exec(db, QStringLiteral("update out_invoices_marks_io set oper_result = null, oper_result_text = null"));
        exec(db, QStringLiteral("update out_invoices_marks set io_status = null"));
    };
    SameSides("ParseOutcomeTickets (accepted)", BestOfThree(
        "ParseOutcomeTickets (accepted)", 2.0,
        [&] {
            int total = 0, errors = 0, done = 0;
            ParseOutcomeTickets(false, nullptr, 0, 0, total, errors, done);
            return done;
        },
        [&] {
            // Without this the select below would skip tickets that already have a processing
            // time, and the count would fall short.
            resetTickets();
            int n = 0;
            {
                fb::WorkScope scope(db, true);
                fb::StatementSet set;
                fb::Transaction *tr = scope.transaction();
                // Here r[0] is the ticket's row id, used to stamp it at the end, and r[1] the
                // document id that leads to its history rows. For 2,000 tickets the loops make
                // 10,000 history updates, 10,000 mark updates and 2,000 ticket updates.
                for (const fb::VarArr &r : set.Rows(tr, QStringLiteral("select id, document_id from mdlp_outcome_docs where "
                                                                       "regdt_ticket_processed is null order by id"),
                                                    {})) {
                    for (const fb::VarArr &h : set.Rows(tr, QStringLiteral("select id from out_invoices_marks_io where document_id = :d"),
                                                        {r[1]})) {
                        uib::UIBExecSQLTr(QStringLiteral("update out_invoices_marks_io set oper_result = 1, oper_result_text = 'ok' where id = :id"),
                                          {h[0]}, tr);
                        // The mark is reached through its history row, since h holds only the
                        // history id. Each mark has one history row here, so no mark is updated
                        // twice.
                        uib::UIBExecSQLTr(QStringLiteral("update out_invoices_marks m set io_status = 2 where id = (select id_out_invoices_marks "
                                                         "from out_invoices_marks_io where id = :id)"),
                                          {h[0]}, tr);
                    }
                    // The ticket is stamped after its history rows and marks, and all of it is
                    // committed together once the loop is done.
                    uib::UIBExecSQLTr(QStringLiteral("update mdlp_outcome_docs set regdt_ticket_processed = current_timestamp where id = :id"),
                                      {r[0]}, tr);
                    ++n;
                }
                set.clear();
                scope.Commit();
            }
            resetTickets();
            return n;
        },
        resetTickets));

    // ---- the 416 job over marks that were all asked for already
    exec(db, QStringLiteral("update orgs set mdlp_storage_id = 'SUP2' where id = :id"), {Variant(sup)});
    {
        // The supplier and our storage have different addresses, and the card below has ismarking
        // = 1. Both are needed for the marks to pass the candidate conditions of the bare query,
        // along with the parent and status columns that the fill leaves unset.
        const qint64 inv = id(db, QStringLiteral("insert into in_invoices (number_doc, date_doc, id_orgs, id_storage, id_doc_reasons) values "
                                                 "(1, '2024-02-01', :s, :o, :r) returning id"),
                              {Variant(sup), Variant(our), Variant(reason)});
        const qint64 card = id(db, QStringLiteral("insert into cards (id_goods, ismarking) values (:g, 1) returning id"), {Variant(goods)});
        const qint64 row = id(db, QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr) "
                                                 "values (:i, :g, :c, 1, 1) returning id"),
                              {Variant(inv), Variant(goods), Variant(card)});
        // Gives each mark one history row of type 416, so that none is left to ask for. The prefix
        // is one digit shorter than in sgtin and the padding one wider, so the length stays 27: k
        // = 307 gives the same code as sgtin(3, 7).
        exec(db, QStringLiteral("execute block (r bigint = :r, n integer = :n) as declare k integer = 0; declare m bigint; begin "
                                "while (k < n) do begin "
                                "insert into in_invoices_marks (id_in_invoices_rows, sgtin) values (:r, '0460123456789' || lpad(:k, 14, '0')) "
                                "returning id into m; "
                                "insert into in_invoices_marks_io (id_in_invoices_marks, io_type, document_id, doc_type, document_dt) "
                                "values (:m, 1, 'OLD', '416', '2024-02-02 10:00:00'); k = k + 1; end end"),
             {Variant(row), Variant(marks)});
    }
    // No reset is passed, unlike in the two comparisons above: the bare side only reads, and a run
    // that skips every mark starts the next one from the same data.
    SameSides("MDLPOutcome416Auto (all skipped)", BestOfThree(
        "MDLPOutcome416Auto (all skipped)", 1.5,
        [&] {
            int cnt = 0, total = 0, err = 0;
            MDLPOutcome416Auto(0, cnt, total, err);
            return total;
        },
        [&] {
            int n = 0;
            fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) {
                fb::StatementSet set;
                // Both queries share this text and the condition below, so they cover the same
                // marks. The joins to cards and organisations are left joins, but a missing card
                // or address makes the condition null, and such a mark drops out.
                const QString from = QStringLiteral(
                    " from in_invoices_marks m join in_invoices_rows t on t.id = m.id_in_invoices_rows join in_invoices n on n.id = "
                    "t.id_in_invoices left join cards c on c.id = t.id_cards left join doc_reasons dr on dr.id = n.id_doc_reasons "
                    "left join orgs a1 on a1.id = n.id_orgs left join orgs a2 on a2.id = n.id_storage");
                const QString where = QStringLiteral(" where m.id_parent is null and m.io_status is null and c.ismarking = 1 and "
                                                     "a1.mdlp_storage_id <> a2.mdlp_storage_id");
                // This name hides the mark count taken from the command line. The column order
                // matters further down, where m[0] is the mark's id and m[3] its invoice.
                const auto marks = set.Rows(tr, QStringLiteral("select m.id, m.sgtin, m.boxnumber, t.id_in_invoices, a2.mdlp_storage_id")
                                                    + from + where,
                                            {});
                // The inner join leaves out marks without history and repeats a mark that has
                // several rows. The set of ids below absorbs the repeats.
                const auto history = set.Rows(tr,
                                              QStringLiteral("select io.id_in_invoices_marks, io.id, io.document_dt, io.doc_type") + from
                                                  + QStringLiteral(" join in_invoices_marks_io io on io.id_in_invoices_marks = m.id") + where,
                                              {});
                // The documents found: those with a mark not asked for yet.
                std::set<qint64> asked, documents;
                // A history row of any type puts its mark among those asked for, as the type is
                // read but not compared. That fits this fill, where the history consists of 416
                // rows.
                for (const fb::VarArr &h : history)
                    asked.insert(h[0].toInt64());
                for (const fb::VarArr &m : marks)
                    if (!asked.count(m[0].toInt64()))
                        documents.insert(m[3].toInt64());
                // With each candidate in the asked set, no invoice is collected and n is 0. That
                // is the figure the job's total is compared with; a single mark without history
                // would make it 1.
                n = int(documents.size());
                set.clear();
            });
            return n;
        }));
    return SidesExit();
}
