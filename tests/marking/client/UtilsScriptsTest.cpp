// The marking script library run by the script engine: results and var parameters written back,
// the jobs' counters, the defaults of the download calls, the cash stream, the declarations;
// and the check of mark states in secondary receipts.
#include "MarkingFixture.h"

#include "MDLPExchangeSeed.h"
#include "MDLPUtilsUnitScripts.h"
#include "MyFastScript.h"
#include "ScriptRegistry.h"

#include <QJsonObject>
#include <gtest/gtest.h>

// Runs short scripts through the script host to show that values set by the library return in the
// script's own variables, then examines the registered declarations and calls the secondary
// receipt check straight from C++. SetUp resets the shared list of script modules before
// registering the marking module, and TearDown resets it again, so a registration does not pass
// from one test to the next. Run is the path for script text: compile, execute, read variables by
// name. Results that do not come back in variables are judged by the database, the run log or the
// recorded windows.
class marking_scripts : public marking_client
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the module list is filled and
        // reset while the client environment is in place.
        marking_client::SetUp();
        ScriptModuleList::instance().ResetForTests();
        RegisterMDLPUtilsScriptModule();
    }
    void TearDown() override
    {
        ScriptModuleList::instance().ResetForTests();
        marking_client::TearDown();
    }
    // Runs the script; the named variables afterwards.
    std::vector<Variant> Run(const QString &text, const QStringList &names)
    {
        // A new host for each call: the decoding script declares e as a string and the counter
        // script as an integer, and the two must not meet.
        TMyFastScript host;
        host.SetText(text);
        // EXPECT, because gtest's ASSERT macros need a function returning void. The host's message
        // goes into the failure text.
        EXPECT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
        std::vector<Variant> out;
        // The values keep the order of the names, so callers index the result by position; an
        // empty list of names gives an empty vector.
        for (const QString &n : names)
            out.push_back(host.GetVariable(n));
        return out;
    }
};

TEST_F(marking_scripts, TheLibraryAnswersScriptsAndWritesTheirVariablesBack)
{
    // A full mark decoded into the script's variables.
    auto v = Run(QStringLiteral("var g, s, b, e: string; r: boolean;\nbegin\n  g := 'x';\n"
                                "  r := MDLPDecodeMarkMed('010460123456789317260131' + '10AB12' + #29 + '21ABC123def4567', g, s, b, e);\nend."),
                 {"r", "g", "s", "b", "e"});
    // The mark reads 01 + 04601234567893, 17 + 260131, 10 + AB12, character 29, 21 +
    // ABC123def4567. The batch has no fixed length, so the separator is what ends it. As g held
    // 'x' before the call, the GTIN in it proves the write.
    EXPECT_TRUE(v[0].toBool());
    EXPECT_EQ(v[1].toString(), QStringLiteral("04601234567893"));
    EXPECT_EQ(v[2].toString(), QStringLiteral("ABC123def4567"));
    EXPECT_EQ(v[3].toString(), QStringLiteral("AB12"));
    EXPECT_EQ(v[4].toString(), QStringLiteral("260131"));

    // A job's counters come back; the miss counter stays as the script had it.
    v = Run(QStringLiteral("var c, t, e, m: integer;\nbegin\n  c := 9; t := 9; e := 9; m := 77;\n"
                           "  MDLPOutcome416Auto(0, c, t, e, m);\nend."),
            {"c", "t", "e", "m"});
    // The counters start at 9 so that a zero proves a write; a call that left them alone would
    // give 9 back.
    EXPECT_EQ(v[0].toInt64(), 0);
    EXPECT_EQ(v[1].toInt64(), 0);
    EXPECT_EQ(v[2].toInt64(), 0);
    EXPECT_EQ(v[3].toInt64(), 77);

    // A ticket with two arguments: no wait window, no waiting for a 404.
    service->PutDocument(QStringLiteral("DOC-X"), "<documents/>");
    // The ticket is in the service before the script asks for it, so the call can succeed without
    // repeating the request.
    service->PutTicket(QStringLiteral("DOC-X"), "<documents><result><operation_result>Accepted</operation_result></result></documents>");
    v = Run(QStringLiteral("var s: string;\nbegin\n  s := MDLPGetTicket(%1, 'DOC-X');\nend.").arg(org), {"s"});
    EXPECT_TRUE(v[0].toString().contains(QStringLiteral("Accepted")));
    EXPECT_EQ(port->Records(UiRecord::Wait).size(), 0);

    // The cash stream of the outgoing journal.
    MarksSeed{db()}.Storage(QStringLiteral("11"), QString(), org);
    // The journal entry and the document body are two separate things in the service, joined by
    // the ID C1; the load below is given both.
    service->AddJournalEntry(QStringLiteral("cid"), true,
                             QJsonObject{{"document_id", "C1"}, {"request_id", "R-C1"}, {"date", "2024-02-20 10:00:00"},
                                         {"processed_date", "2024-02-20 13:00:00"}, {"sys_id", "owner-sys"}, {"sender", "1"},
                                         {"receiver", "2"}, {"doc_type", "10511"}, {"doc_status", "PROCESSED_DOCUMENT"},
                                         {"version", "1.38"}, {"file_uploadtype", "1"}});
    service->PutDocument(QStringLiteral("C1"), "<documents/>");
    // No variables are asked for: the procedure's only result checked here is the row it leaves in
    // the database.
    Run(QStringLiteral("begin\n  MDLPLoadOutcomeJournal(odtCash);\nend."), {});
    EXPECT_EQ(MarksSeed{db()}.Value(QStringLiteral("select count(*) from mdlp_outcome_docs where document_id = 'C1'")).toInt64(), 1);
}

TEST_F(marking_scripts, TheDeclarationsAreTheLibrarysOwn)
{
    // A registry of the test's own, apart from the shared module list, so it holds just the one
    // binding added here.
    ScriptRegistry registry;
    AddMDLPUtilsScriptBinding(registry);
    ASSERT_EQ(registry.Bindings().size(), 1u);
    const ScriptBinding &b = registry.Bindings().front();
    // An exact number, to be changed together with the library's set of functions. It is an ASSERT
    // because front() on an empty list is undefined.
    ASSERT_EQ(b.Functions().size(), 26u);
    // The whole text is compared, spaces included, and the position too: this function has to stay
    // the first one declared.
    EXPECT_EQ(b.Functions().front().declaration,
              QStringLiteral("function MDLPDecodeMarkMed(MARK :string; var GTIN01 :string; var SERIAL21 :string; var BATCH10 :string; "
                             "var EXPDATE17 :string) :boolean"));
    for (const ScriptFunctionRecord &f : b.Functions()) {
        EXPECT_EQ(f.category, QStringLiteral("Peloria"));
        if (f.declaration.startsWith(QStringLiteral("procedure MDLPOutcome251"))) {
            EXPECT_EQ(f.description, QStringLiteral("Послать новые документы в МДЛП (все типы)"));
        }
    }
    ASSERT_EQ(b.Enums().size(), 1u);
    EXPECT_EQ(b.Enums().front().name, QStringLiteral("TOutDocType"));
    // The lists are compared in order, so swapping the two values fails as well.
    EXPECT_EQ(b.Enums().front().values, QStringList({QStringLiteral("odtAllExceptCash"), QStringLiteral("odtCash")}));
}

TEST_F(marking_scripts, SecondaryReceiptsTakeTheSuppliersStates)
{
    ExchangeSeed s{};
    s.Db = db();
    s.Places(org);
    // The supplier's receipt with a box and a pack in their states.
    const qint64 goods = s.Goods(QStringLiteral("SEC"));
    const qint64 first = s.InRow(s.InInvoice(), QStringLiteral("x"), QString(), QStringLiteral("100"), goods);
    // State 5 on the supplier's box is the value to be carried over to the mark with the same box
    // number.
    s.Exec(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, boxnumber, io_status) values (:r, :b, 5)"),
           {Variant(first), Variant(NoticeSscc(1))});
    // Two receipts between our own storages of the same lot: one with stock, one without.
    auto secondary = [&](int quantity) {
        const qint64 inv = s.Id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_orgs, id_storage, id_doc_reasons) "
                                               "values (9, '2024-03-01', :o, :o, :r) returning id"),
                                {Variant(s.Our), Variant(s.TransferReason)});
        // Both secondary rows take the lot of the supplier's row; together with the box number
        // this ties them to it.
        const qint64 card = s.Value(QStringLiteral("select id_cards from in_invoices_rows where id = :r"), {Variant(first)}).toInt64();
        const qint64 row = s.Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, price, nds, quantity, "
                                               "quantity_dnmr) values (:i, :g, :c, 100, 10, :q, 1) returning id"),
                                {Variant(inv), Variant(goods), Variant(card), Variant(quantity)});
        // The statement updates the register row if there is one and inserts it otherwise, so it
        // works in both cases. The balance equals the quantity: 1 for the first receipt, 0 for the
        // second.
        s.Exec(QStringLiteral("update or insert into in_invoices_rows_reg (id_in_invoices_rows, balance, balance_dnmr) values (:r, :q, 1) "
                              "matching (id_in_invoices_rows)"),
               {Variant(row), Variant(quantity)});
        // No io_status is given, so a state found later on this mark was put there by the check.
        return s.Id(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, boxnumber) values (:r, :b) returning id"),
                    {Variant(row), Variant(NoticeSscc(1))});
    };
    const qint64 withStock = secondary(1);
    const qint64 without = secondary(0);
    // Done before the check, since the last line of this log is read at the end.
    ForgetRunLog(QStringLiteral("CheckMarksStatusSecondary"));
    int checked = 0, changed = 0;
    MDLPCheckMarkStatusSecondary(checked, changed);
    // Two secondary marks exist, yet only one is counted as checked: the row with balance 0 is
    // left out before any comparison of states, not merely left unchanged.
    EXPECT_EQ(std::make_pair(checked, changed), std::make_pair(1, 1));
    EXPECT_EQ(s.Value(QStringLiteral("select io_status from in_invoices_marks where id = :id"), {Variant(withStock)}).toInt64(), 5);
    EXPECT_TRUE(s.Value(QStringLiteral("select io_status from in_invoices_marks where id = :id"), {Variant(without)}).isNullOrEmpty());
    EXPECT_EQ(RunLogLines(QStringLiteral("CheckMarksStatusSecondary")).back(), QStringLiteral("Изменено: 1 из 1"));
}
