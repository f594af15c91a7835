// The chart of accounts rules, the accounting operation model and its save on a real database.
#include "AccOperDocument.h"
#include "LedgerAccounts.h"
#include "LedgerFixture.h"

#include "Exceptions.h"
#include "Rounding.h"

#include "ScriptModules.h"
#include "ScriptRegistry.h"

#include <QFile>

using settlements_Ledger = LedgerTest;

namespace {

// Turns the outcome of SaveDoc into a string: the message of the thrown Exception, or a null
// string when the save went through. Tests can then compare the exact refusal text, or only check
// that there was one. Other exception types are not caught and end the running test as a failure.
QString SaveError(TAccOperDocument &d)
{
    try {
        d.SaveDoc();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

// Appends a posting through the model as a user would type it.
void AddRow(TAccOperDocument &d, qint64 debet, qint64 kredit, Currency sum)
{
    d.TaThis.Append();
    // An id of 0 leaves that side of the new row unset, which gives a one-sided posting.
    if (debet)
        d.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->SetAsLargeInt(debet);
    if (kredit)
        d.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->SetAsLargeInt(kredit);
    // The price goes first because a row with a price keeps its sum equal to price times quantity,
    // and a typed sum does not stick. Account 4115 carries a price of 12.5, so the clearing comes
    // after the accounts are set and before the sum.
    d.TaThis.FieldByName(QStringLiteral("PRICE"))->Clear();
    d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(sum);
    d.TaThis.Post();
}

} // namespace

// Covers how accounts are tied to groups by code alone: 4115 starts with both 41 and 411, so the
// list shows both groups, while the single synthetic account is the longer match, 411.
TEST_F(settlements_Ledger, ChartPrefixRuleTreeAndCodeFilter)
{
    // A fourth group beside the three of the fixture, so the tree should hold five nodes: the
    // root, 41, 411, 60 and 90.
    const qint64 g90 = Group(QStringLiteral("90"), QStringLiteral("Продажи"));
    // The list query is wrapped as a derived table, so it has to stay a plain select that can
    // stand inside parentheses.
    EXPECT_EQ(Value(QStringLiteral("select group_list from (") + TAccountsChart::AccountsListSQL + QStringLiteral(") where id = :id"), {A4115}).toString(),
              QStringLiteral("41: Товары, 411: Товары на складе"));
    EXPECT_EQ(TAccountsChart::SyntheticAccountOf(db(), QStringLiteral("4115")), G411);

    const std::vector<TAccountsTreeNode> tree = TAccountsChart::BuildTree(db());
    // Gives the position of a group in the vector, because Parent holds positions and not database
    // ids. Index 0 is skipped since it is the root, and -1 means the id was not found.
    auto node = [&](qint64 id) {
        for (size_t i = 0; i < tree.size(); ++i)
            if (tree[i].ID == id && i > 0)
                return int(i);
        return -1;
    };
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[0].Name, QStringLiteral("Все"));
    // 411 hangs under 41 because its code extends that one; 41 and 90 have no shorter group above
    // them and hang under the root at position 0.
    EXPECT_EQ(tree[node(G411)].Parent, node(G41));
    EXPECT_EQ(tree[node(G41)].Parent, 0);
    EXPECT_EQ(tree[node(g90)].Parent, 0);

    // The code filter is trimmed and matched from the start of the code. The case "5" tells this
    // apart from a substring search: 4115 ends in 5 and still must not be listed. An empty code
    // filters nothing out.
    struct Case
    {
        const char *code;
        bool listed;
    } cases[] = {{"41", true}, {"411", true}, {"4", true}, {" 4 ", true}, {"5", false}, {"", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<qint64> ids = TAccountsChart::ListAccountIDs(db(), QString::fromLatin1(c.code));
        EXPECT_EQ(std::find(ids.begin(), ids.end(), A4115) != ids.end(), c.listed);
    }
    QString search, code;
    qint64 group = 0;
    // Packs search text, code and group into one string and parses it back; the Cyrillic text and
    // the 64-bit id must survive the round trip.
    TAccountsChart::ParseFilterString(TAccountsChart::FilterString(QStringLiteral("касса"), QStringLiteral("41"), G41), search, code, group);
    EXPECT_EQ(search + QLatin1Char('|') + code, QStringLiteral("касса|41"));
    EXPECT_EQ(group, G41);
}

// Pins how a signed amount is placed on the debit or credit side. Type 0 goes by sign: -100
// becomes credit 100. Type 1 keeps the amount on debit with its sign, and type 2 puts it on credit
// with the sign turned, so 100 becomes -100. A type outside these, here 7, yields neither side.
TEST_F(settlements_Ledger, SideRule)
{
    struct Case
    {
        int amount, type;
        // An empty optional means the side must be absent, which is different from a side holding
        // zero.
        std::optional<int> debet, kredit;
    } cases[] = {
        {100, 0, 100, {}}, {-100, 0, {}, 100}, {100, 1, 100, {}}, {-100, 1, -100, {}},
        {100, 2, {}, -100}, {-100, 2, {}, 100}, {100, 7, {}, {}}, {-100, 7, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 type %2").arg(c.amount).arg(c.type).toStdString());
        const TAccountSides s = AccountSides(Money(c.amount), c.type);
        EXPECT_EQ(s.Debet.has_value(), c.debet.has_value());
        EXPECT_EQ(s.Kredit.has_value(), c.kredit.has_value());
        // Presence was compared above, so a missing side is already reported there; this guard
        // keeps an empty optional from being dereferenced.
        if (c.debet && s.Debet)
            EXPECT_EQ(*s.Debet, Money(*c.debet));
        if (c.kredit && s.Kredit)
            EXPECT_EQ(*s.Kredit, Money(*c.kredit));
    }
}

TEST_F(settlements_Ledger, TemplateRowsBecomePostingsInShowIndexOrder)
{
    const qint64 type = OperType(1);
    // The row with show index 2 is inserted first, so insertion order would give the wrong result
    // and only sorting by show_index passes.
    TemplateRow(type, 2, A50, QString(), 0, QStringLiteral("60"), Money(10));
    TemplateRow(type, 1, A50, QString(), A4115, QString(), Money(0));
    TAccOperDocument d;
    d.OpenDoc(0);
    d.ApplyOperType(type);
    // Filling the rows from a template does not count as a user change.
    EXPECT_FALSE(d.DocIsChanged);
    ASSERT_EQ(d.TaThis.RecordCount(), 2);
    d.TaThis.First();
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->AsLargeInt(), A4115);
    // The template row has no price of its own, so 12.5 can only come from account 4115.
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency(), M("12.5"));
    d.TaThis.Next();
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->AsLargeInt(), A50);
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("NAME_ACCOUNTS_DEBET"))->AsString(), QStringLiteral("Касса"));
    // The template names this side by code alone. The row then has no account id, but keeps the
    // code 60 and shows the name of the synthetic account with that code.
    EXPECT_TRUE(d.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->IsNull());
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("CODE_ACCOUNTS_KREDIT"))->AsString(), QStringLiteral("60"));
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("NAME_ACCOUNTS_KREDIT"))->AsString(), QStringLiteral("Расчеты с поставщиками"));
    // Summary type 1 adds up the rows, 0 + 10; the price of 12.5 on the first row does not turn
    // its zero sum into an amount.
    EXPECT_EQ(d.Summary, Money(10));

    // The code-only side with a sum cannot be saved; choosing an analytic account lets it.
    EXPECT_EQ(SaveError(d), QStringLiteral("Не все строки заполнены (указана сумма, но не указаны счета"));
    // The check refuses the document before anything of it remains in the database, so not even
    // the header is there.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper")), 0);
    // The cursor still stands on the second row, the one with the missing side; false selects the
    // credit side.
    d.SetRowAccount(false, A601);
    d.TaThis.Post();
    EXPECT_TRUE(d.DocIsChanged);
    const qint64 id = d.SaveDoc();
    EXPECT_NE(id, 0);
    // Only the non-zero posting is stored.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_rows where id_oper = :o"), {id}), 1);
    // The type may be applied only before the first save. ADD_FAILURE is reached only if no
    // exception came, so a silent success is reported too.
    try {
        d.ApplyOperType(type);
        ADD_FAILURE() << "a stored operation's type changed";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Документ уже был сохранён, изменение типа операции уже невозможно"));
    }
}

TEST_F(settlements_Ledger, SaveChecksAndTheSummaryRules)
{
    TAccOperDocument d;
    d.OpenDoc(0);
    EXPECT_EQ(SaveError(d), QStringLiteral("Таблица с данными пуста"));
    // A row with accounts but a zero sum gets past the empty-table check, yet does not count as
    // filled, hence the different message.
    AddRow(d, A50, A601, Money(0));
    EXPECT_EQ(SaveError(d), QStringLiteral("Не найдено заполненных строк. Сохранение пустого документа невозможно."));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper")), 0);

    // An analytic account with the same code as synthetic account 60. It lets the cases below tell
    // a match by code from a match by account id.
    const qint64 a60 = Account(QStringLiteral("60"), QStringLiteral("Поставщики"), 2);
    // The rows added below carry 0, 1, 2, 4 and 8, so each total shows exactly which rows were
    // counted. Debit code 60 takes 60.1, 60 and 601 by prefix, 2 + 4 + 8 = 14, and leaves out the
    // 1 debited to 4115. Debit account 60.1 matches that one id only and gives 2. Type 0 takes the
    // first row even though its sum is 0.
    struct Case
    {
        const char *name;
        int type;
        qint64 account;
        const char *code;
        int expected;
    } cases[] = {
        {"first row even when 0", 0, 0, "", 0},
        {"all", 1, 0, "", 1 + 2 + 4 + 8},
        {"debit code 60", 2, 0, "60", 2 + 4 + 8},
        {"debit account 60.1", 2, A601, "", 2},
        {"credit", 3, A50, "", 2 + 4 + 8},
        {"unknown rule", 9, 0, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 type = OperType(c.type, c.account, QString::fromLatin1(c.code));
        TAccOperDocument doc;
        doc.OpenDoc(0);
        // These types have no template rows, so the document starts empty and the five rows below
        // keep the order in which they are added.
        doc.ApplyOperType(type);
        AddRow(doc, A50, A4115, Money(0));
        AddRow(doc, A4115, A602, Money(1));
        AddRow(doc, A601, A50, Money(2));
        AddRow(doc, a60, A50, Money(4));
        AddRow(doc, A6011, A50, Money(8));
        EXPECT_EQ(doc.Summary, Money(c.expected));
        const qint64 id = doc.SaveDoc();
        EXPECT_EQ(Value(QStringLiteral("select summary from oper where id = :id"), {id}).toCurrency(), Money(c.expected));
        // Four of the five postings are stored under each rule: the zero one is dropped, and the
        // summary rule affects only the header total.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_rows where id_oper = :id"), {id}), 4);
    }
}

TEST_F(settlements_Ledger, PriceTimesQuantityIsExactAndStoredValuesAreNormalised)
{
    TAccOperDocument d;
    d.OpenDoc(0);
    d.TaThis.Append();
    d.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->SetAsLargeInt(A4115);
    d.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->SetAsLargeInt(A50);
    d.TaThis.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(M("2.5"));
    // The quantity is a fraction given as text, so no decimal rounding enters before the
    // multiplication: 2.5 × 3/2 = 3.75.
    d.TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("3/2"));
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency(), M("3.75"));
    // With a price present the sum is derived, so this assignment must have no effect.
    d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Money(5));
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency(), M("3.75"));
    d.TaThis.Post();
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("PRICE_CURRENT"))->AsCurrency(), M("2.5"));
    EXPECT_EQ(d.Summary, M("3.75"));

    // 1.0001 × 1/2 = 0.50005: a tie at the fourth decimal, settled by the program-wide mode.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // The rounding mode is shared by the whole program. raw() counts ten-thousandths, so the
        // exact product is 5000.5, which becomes 5000 in mode 0 and 5001 in mode 1.
        setDefaultRoundMode(mode);
        EXPECT_EQ(TAccOperDocument::PriceTimesQuantity(M("1.0001"), 1, 2, rpDefault).raw(), mode == 0 ? 5000 : 5001);
    }
    // Put the mode back, otherwise the rest of this test and the tests after it would run with
    // mode 1.
    setDefaultRoundMode(0);

    // Quantity 1/1 and price 0 are stored as Null.
    d.TaThis.Append();
    d.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->SetAsLargeInt(A50);
    d.TaThis.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->SetAsLargeInt(A601);
    d.TaThis.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency());
    d.TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("1/1"));
    // Unlike in the first row, the sum stays as typed because the price is zero.
    d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Money(7));
    d.TaThis.Post();
    const qint64 id = d.SaveDoc();
    // The sum of 7 picks out the second posting, and three selected columns come back as one
    // array, in the order of the select list.
    const Variant row = Value(QStringLiteral("select first 1 quantity_dnmr, price, quantity from oper_rows where id_oper = :o and summary = 7"), {id});
    ASSERT_TRUE(row.isArray());
    EXPECT_TRUE(row.at(0).isNull());
    EXPECT_TRUE(row.at(1).isNull());
    // Only the denominator is dropped for 1/1; the numerator is still stored as 1. The 3/2 row
    // keeps its denominator of 2.
    EXPECT_EQ(row.at(2).toInt64(), 1);
    EXPECT_EQ(Value(QStringLiteral("select quantity_dnmr from oper_rows where id_oper = :o and summary <> 7"), {id}).toInt64(), 2);
}

TEST_F(settlements_Ledger, ResaveDeletesAZeroedPostingAndDeleteRemovesAll)
{
    TAccOperDocument d;
    d.OpenDoc(0);
    // Surrounding spaces are typed on purpose: the stored number must come out trimmed.
    d.IDDoc = QStringLiteral("  Тест-1 ");
    AddRow(d, A50, A601, Money(10));
    AddRow(d, A50, A602, Money(20));
    const qint64 id = d.SaveDoc();
    EXPECT_EQ(d.ID, id);
    EXPECT_FALSE(d.DocIsChanged);
    EXPECT_EQ(Value(QStringLiteral("select id_doc from oper where id = :id"), {id}).toString(), QStringLiteral("Тест-1"));
    ASSERT_EQ(d.TaThis.RecordCount(), 2);

    d.TaThis.First();
    // The row id is taken after the save, since the test must later look up this very posting in
    // the database.
    const qint64 zeroed = d.TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    d.TaThis.Edit();
    // Zeroing a stored posting is how it gets removed: the next save deletes its row instead of
    // writing a zero, updates the same header and brings the total down from 30 to 20.
    d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Currency());
    d.TaThis.Post();
    EXPECT_TRUE(d.DocIsChanged);
    EXPECT_EQ(d.SaveDoc(), id);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_rows where id = :r"), {zeroed}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_rows where id_oper = :o"), {id}), 1);
    EXPECT_EQ(Value(QStringLiteral("select summary from oper where id = :id"), {id}).toCurrency(), Money(20));

    // Reopening an operation that is gone leaves an empty new one.
    TAccOperDocument other;
    other.OpenDoc(id);
    // This second model reads the one remaining row before the deletion, so the reopening below
    // also proves that old rows and id are not kept.
    EXPECT_EQ(other.TaThis.RecordCount(), 1);
    d.DeleteDoc();
    EXPECT_EQ(d.ID, 0);
    EXPECT_EQ(d.TaThis.RecordCount(), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_rows where id_oper = :o"), {id}), 0);
    other.OpenDoc(id);
    EXPECT_EQ(other.ID, 0);
}

TEST_F(settlements_Ledger, AFailedSaveWritesNothingAndKeepsTheModel)
{
    // The exception has to exist before the trigger that names it can be created.
    Exec(QStringLiteral("create exception e_test_refuse 'refused'"));
    Exec(QStringLiteral("create trigger test_refuse_third for oper_rows active before insert or update position 10 as begin"
                        " if (new.summary = 3) then exception e_test_refuse; end"));
    // The first pass fails while saving a new operation, the second while saving changes to a
    // stored one.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        TAccOperDocument d;
        d.OpenDoc(0);
        AddRow(d, A50, A601, Money(1));
        AddRow(d, A50, A601, Money(2));
        qint64 id = 0;
        if (stored) {
            id = d.SaveDoc();
            d.TaThis.First();
            d.TaThis.Edit();
            // A pending change that must be rolled back with the refused row: after the failure
            // the database still has to hold 1.0000 and not 11.0000.
            d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Money(11));
            d.TaThis.Post();
        }
        // Counted afresh in each pass, because the operation saved by the first pass is still in
        // the table during the second.
        const qint64 opers = Count(QStringLiteral("select count(*) from oper"));
        AddRow(d, A50, A601, Money(3));
        EXPECT_FALSE(SaveError(d).isEmpty());
        EXPECT_EQ(Count(QStringLiteral("select count(*) from oper")), opers);
        // The model keeps the id it had before the attempt, 0 for a new document, so the retry
        // inserts or updates as it should.
        EXPECT_EQ(d.ID, id);
        EXPECT_TRUE(d.DocIsChanged);
        EXPECT_EQ(d.TaThis.RecordCount(), 3);
        if (stored)
            EXPECT_EQ(Value(QStringLiteral("select list(summary, ',') from (select summary from oper_rows where id_oper = :o order by id)"), {id}).toString(),
                      QStringLiteral("1.0000,2.0000"));
        // Corrected, the next save goes through.
        d.TaThis.Last();
        d.TaThis.Edit();
        d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Money(4));
        d.TaThis.Post();
        const qint64 saved = d.SaveDoc();
        EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_rows where id_oper = :o"), {saved}), 3);
        if (stored)
            EXPECT_EQ(saved, id);
    }
}

// Shows that an ACCOUNTS:ACCOPER:EDIT policy with enabled = 0 for the user's group turns off
// saving, deleting, discarding and choosing the type, while printing stays available.
TEST_F(settlements_Ledger, WithoutTheEditRightNothingCanBeSavedOrDeleted)
{
    TAccOperDocument allowed;
    allowed.OpenDoc(0);
    EXPECT_TRUE(allowed.SaveEnabled());
    const qint64 group = Id(QStringLiteral("insert into db_users_groups (name) values ('Бухгалтеры') returning id"));
    Exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('ACCOUNTS:ACCOPER:EDIT', :g, 0)"), {group});
    UserProgram()->SetUserGroup(group);
    // Rights have already been asked for by the first model, so cached answers are dropped before
    // the second one asks.
    DropPolicyCaches();
    TAccOperDocument d;
    // The operation is written by plain SQL, so preparing it does not depend on the right being
    // tested.
    d.OpenDoc(Oper(2024, 3, 1, QString(), {{A50, A601, Money(5)}}));
    EXPECT_FALSE(d.SaveEnabled());
    EXPECT_FALSE(d.DeleteEnabled());
    EXPECT_FALSE(d.DiscardEnabled());
    EXPECT_FALSE(d.OperTypeEnabled());
    EXPECT_TRUE(d.PrintEnabled());
}

// Checks the rules at the database itself, past the model: a missing credit account, a zero sum,
// an account id that does not exist, and the deletion of an account that a posting uses.
TEST_F(settlements_Ledger, TheDatabaseRefusesOneSidedOrZeroPostings)
{
    const qint64 op = Oper(2024, 3, 1, QString(), {{A50, A601, Money(5)}});
    // The script below opens the database by its path through testdb::Isql, so the fixture's own
    // access is closed first.
    CloseDM();
    // Each statement in its own block: a refusal is caught and named, an acceptance too.
    const char *statements[] = {
        "insert into oper_rows (id_oper, id_accounts_debet, id_accounts_kredit, summary) values (%1, %2, null, 5)",
        "insert into oper_rows (id_oper, id_accounts_debet, id_accounts_kredit, summary) values (%1, %2, %3, 0)",
        "insert into oper_rows (id_oper, id_accounts_debet, id_accounts_kredit, summary) values (%1, %2, 999999, 5)",
        "delete from accounts where id = %2",
    };
    // The blocks contain semicolons, so another terminator is needed for isql to take each block
    // whole.
    QString script = QStringLiteral("set term ^ ;\n");
    int n = 0;
    // The statement's own markers are filled by replace before the outer arg calls run. Left in
    // place, a %2 inside the statement would be overwritten by the block number.
    for (const char *st : statements)
        script += QStringLiteral("execute block returns (r varchar(30)) as begin begin %1; r = 'ACCEPTED%2'; when any do r = 'REFUSED%2'; end suspend; end^\n")
                      .arg(QString::fromLatin1(st)
                               .replace(QStringLiteral("%1"), QString::number(op))
                               .replace(QStringLiteral("%2"), QString::number(A50))
                               .replace(QStringLiteral("%3"), QString::number(A601)))
                      .arg(++n);
    script += QStringLiteral("set term ; ^\ncommit;\nselect 'ROWS=' || count(*) from oper_rows;\n");
    const QString out = testdb::Isql(path(), script);
    for (int i = 1; i <= n; ++i)
        EXPECT_TRUE(out.contains(QStringLiteral("REFUSED%1").arg(i))) << i << out.toStdString();
    // Only the posting made at the start remains, which confirms that no refused insert left a
    // row.
    EXPECT_TRUE(out.contains(QStringLiteral("ROWS=1"))) << out.toStdString();
}

TEST_F(settlements_Ledger, ExportScriptsGetTheSavedOperation)
{
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    // The module list is a singleton, so it is reset by a destructor, which also runs when an
    // ASSERT leaves the test early.
    struct Reset
    {
        ~Reset() { ScriptModuleList::instance().ResetForTests(); }
    } reset;
    TAccOperDocument d;
    d.OpenDoc(0);
    EXPECT_EQ(d.ExportWarning(), QStringLiteral("Документ не открыт. Продолжение процедуры невозможно."));
    AddRow(d, A50, A601, Money(3));
    d.SaveDoc();
    // The id is read after the save, because the row gets its database id there.
    const qint64 detail = d.TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_TRUE(d.ExportWarning().isEmpty());

    const QString folder = testdb::Folder();
    const QString out = folder + QStringLiteral("/export_out.txt");
    // Writes the script as UTF-8 and returns its path. The local QFile closes when the lambda
    // returns, so the text is on disk before the script is run.
    auto write = [&](const QString &name, const QString &text) {
        QFile f(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return f.fileName();
    };
    // The script uses ID and ID_DETAIL without declaring them; they have to be supplied by the
    // run. It writes them as "ID:ID_DETAIL" to the output file.
    const QString good = write(QStringLiteral("accoper_export.pas"),
                               QStringLiteral("var L: TStringList;\nbegin\n  L := TStringList.Create;\n"
                                              "  L.Add(VarToStr(ID) + ':' + VarToStr(ID_DETAIL));\n  L.SaveToFile('%1');\n  L.Free;\nend.\n")
                                   .arg(out));
    const QString bad = write(QStringLiteral("accoper_raise.pas"), QStringLiteral("begin\n  raise Exception.Create('Сбой выгрузки');\nend.\n"));
    // An empty string means success; a script that raises has its message returned as text and
    // does not throw into the caller.
    EXPECT_EQ(d.RunExportScript(good, QStringLiteral("Выгрузка"), detail), QString());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // TStringList ends its line with a line break, hence the trimming.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("%1:%2").arg(d.ID).arg(detail));
    EXPECT_TRUE(d.RunExportScript(bad, QStringLiteral("Сбой"), detail).contains(QStringLiteral("Сбой выгрузки")));

    // An edit after the save makes the export refuse again, now with the message about unsaved
    // changes.
    d.TaThis.Edit();
    d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Money(4));
    d.TaThis.Post();
    EXPECT_EQ(d.ExportWarning(), QStringLiteral("Документ не сохранен. Операция требует предварительного сохранения документа."));
}
