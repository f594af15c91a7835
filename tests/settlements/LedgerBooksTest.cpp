// The ledger's reference books on a real database: the cards of the four books, the prefix rule
// through the list statements, the rights of the type and row editors, and deletions the
// database refuses while postings or template rows use an account.
#include "LedgerBooks.h"
#include "LedgerFixture.h"

#include "Exceptions.h"
#include "RefListQuery.h"
#include "ThrowsWithText.h"

#include <QRegularExpression>
#include <deque>

namespace {

// An edit form whose "user" changes the shown card through Type.
class CardForm : public QObject, public IRefCardForm
{
public:
    // Runs inside ReadCard on the values about to be returned; when empty, the user changes
    // nothing.
    std::function<void(TCardValues &)> Type;
    TRefCard Shown;
    void ShowCard(const TRefCard &Card) override { Shown = Card; }
    // Starts from the shown value of each requested field and lets Type overwrite some, so a
    // control the test does not mention comes back as it was displayed.
    TCardValues ReadCard(const TCardFields &Fields) override
    {
        TCardValues v;
        for (const TCardField &f : Fields)
            v.insert(f.Control, Shown.Values.value(f.Control));
        if (Type)
            Type(v);
        return v;
    }
};

// Replaces dialog windows in the tests: CreateEditForm hands out a CardForm carrying the test's
// typing, ShowModal gives the queued button, and FreeForm keeps the displayed card. Type and
// Answers must be set before a dialog starts; Shown, Created and LastShown are read after it.
class CardHost : public IRefDialogHost
{
public:
    std::function<void(TCardValues &)> Type;
    // One entry per dialog, taken from the front; true is a confirmed dialog.
    std::deque<bool> Answers;
    QStringList Created;
    int Shown = 0;
    TRefCard LastShown;
    QObject *CreateEditForm(const QString &ClassName, QObject *) override
    {
        Created << ClassName;
        auto *f = new CardForm;
        // The form gets its own copy at creation, so a later change of the host's Type does not
        // affect a form that already exists.
        f->Type = Type;
        return f;
    }
    TRefListForm CreateListForm(const QString &, TzvRefElement *) override { return {}; }
    void SetCaption(QObject *, const QString &) override {}
    // With no answer queued the dialog counts as cancelled, so an unexpected one is not confirmed,
    // yet Shown still records it.
    bool ShowModal(QObject *) override
    {
        ++Shown;
        if (Answers.empty())
            return false;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void FreeForm(QObject *Form) override
    {
        // The displayed card has to be copied before the delete, as tests read it when the form is
        // gone. CardForm has no Q_OBJECT macro, so dynamic_cast is used and not qobject_cast.
        if (auto *f = dynamic_cast<CardForm *>(Form))
            LastShown = f->Shown;
        delete Form;
    }
    void UpdateAllForms() override {}
    void ProcessMessages() override {}
};

// Makes Null visible as text, so a comparison can tell it from an empty string and from 0.
QString text(const Variant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); }

} // namespace

// Drives the ledger's reference-book editors through CardHost and compares what they store with
// the tables. A test picks or creates a record, lets a lambda type into the card, confirms or
// cancels, and reads single columns back with column. The host and the policy caches are set
// through free functions and not through an editor object, so SetUp installs a new host and
// TearDown removes it and drops the caches. Denied rights are arranged by moving the user into a
// group with disabled policies.
class settlements_LedgerBooks : public LedgerTest
{
protected:
    std::shared_ptr<CardHost> host;
    void SetUp() override
    {
        LedgerTest::SetUp();
        host = std::make_shared<CardHost>();
        SetRefDialogHost(host);
    }
    void TearDown() override
    {
        // Undone before the base class tears down, so that neither this host nor rights cached for
        // a denied group are left behind.
        SetRefDialogHost(nullptr);
        DropPolicyCaches();
        LedgerTest::TearDown();
    }
    // Opens the insert dialog, types and saves; the new record's ID.
    qint64 insertCard(TzvRefElement &e, std::function<void(TCardValues &)> type)
    {
        // Old values are cleared so the card starts as a new record, and exactly one OK is queued.
        // The check below is an EXPECT because gtest's ASSERT macros can only be used in functions
        // returning void. The typing lambda stays in the host afterwards, so a test that opens
        // another dialog has to set Type again.
        e.ClearValues();
        host->Answers = {true};
        host->Type = std::move(type);
        EXPECT_TRUE(e.InsertDialog());
        return e.IDInt();
    }
    QString column(const QString &table, const QString &col, qint64 id)
    {
        // Table and column names are spliced into the statement, since SQL parameters can carry
        // only values; callers pass fixed names.
        return text(Value(QStringLiteral("select ") + col + QStringLiteral(" from ") + table + QStringLiteral(" where id = :id"), {id}));
    }
    // Builds a new group in which the given keys are disabled and moves the current user there.
    // The caches are dropped last, so that rights read earlier in the test are not reused.
    void denyRights(const QStringList &keys)
    {
        const qint64 group = Id(QStringLiteral("insert into db_users_groups (name) values ('Без прав') returning id"));
        for (const QString &k : keys)
            Exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (:k, :g, 0)"), {k, group});
        UserProgram()->SetUserGroup(group);
        DropPolicyCaches();
    }
    // An empty result means nothing was thrown, which is how the deletion test recognises success.
    static QString messageOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
};

TEST_F(settlements_LedgerBooks, AccountCardsStoreCodesUpperCaseAndEmptyValuesAsNull)
{
    tp2RefElementAccountsGroups g;
    const qint64 gid = insertCard(g, [](TCardValues &v) {
        v[QStringLiteral("EditName")] = Variant(QStringLiteral("Основные средства"));
        // The code is trimmed as well as put in upper case: the stored value is 01A, without the
        // spaces.
        v[QStringLiteral("EditCode")] = Variant(QStringLiteral(" 01a "));
        v[QStringLiteral("EditAccountType")] = Variant(2);
        // An index of 0 counts as not set and is stored as Null.
        v[QStringLiteral("EditShowIndex")] = Variant(QStringLiteral("0"));
        // The card asks for enabled while the table keeps isdisabled, so false is stored as 1.
        v[QStringLiteral("CheckIsEnabled")] = Variant(false);
    });
    ASSERT_NE(gid, 0);
    EXPECT_EQ(column(QStringLiteral("accounts_groups"), QStringLiteral("code"), gid), QStringLiteral("01A"));
    EXPECT_EQ(column(QStringLiteral("accounts_groups"), QStringLiteral("account_type"), gid), QStringLiteral("2"));
    EXPECT_EQ(column(QStringLiteral("accounts_groups"), QStringLiteral("show_index"), gid), QStringLiteral("<null>"));
    EXPECT_EQ(column(QStringLiteral("accounts_groups"), QStringLiteral("isdisabled"), gid), QStringLiteral("1"));
    EXPECT_EQ(host->Created.value(0), QStringLiteral("TEditAccountsGroupsForm"));

    struct Case { const char *price, *codeExtern, *units, *id; QString wantPrice, wantExtern, wantUnits; };
    // The price is typed as text with a decimal comma. Both 0 and empty become Null, and so do an
    // external code and units made of spaces. The third case also types its own ID, 9001, which
    // the record must take.
    const Case cases[] = {
        {"12,5", "ext-1", "шт", "", QStringLiteral("12,5"), QStringLiteral("EXT-1"), QStringLiteral("шт")},
        {"0", "", "", "", QStringLiteral("<null>"), QStringLiteral("<null>"), QStringLiteral("<null>")},
        {"", " ", "  ", "9001", QStringLiteral("<null>"), QStringLiteral("<null>"), QStringLiteral("<null>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.price);
        tp2RefElementAccounts a;
        const qint64 id = insertCard(a, [&](TCardValues &v) {
            v[QStringLiteral("EditName")] = Variant(QStringLiteral("Счет"));
            // The price text is appended to give the three accounts different codes, so the check
            // below compares only the common beginning.
            v[QStringLiteral("EditCode")] = Variant(QStringLiteral("01a.") + QString::fromLatin1(c.price));
            v[QStringLiteral("EditPrice")] = Variant(QString::fromUtf8(c.price));
            v[QStringLiteral("EditCode_Extern")] = Variant(QString::fromUtf8(c.codeExtern));
            v[QStringLiteral("EditUnits")] = Variant(QString::fromUtf8(c.units));
            v[QStringLiteral("EditID")] = Variant(QString::fromLatin1(c.id));
        });
        if (*c.id)
            EXPECT_EQ(id, QString::fromLatin1(c.id).toLongLong());
        EXPECT_TRUE(column(QStringLiteral("accounts"), QStringLiteral("code"), id).startsWith(QStringLiteral("01A.")));
        EXPECT_EQ(column(QStringLiteral("accounts"), QStringLiteral("price"), id), c.wantPrice);
        EXPECT_EQ(column(QStringLiteral("accounts"), QStringLiteral("code_extern"), id), c.wantExtern);
        EXPECT_EQ(column(QStringLiteral("accounts"), QStringLiteral("units"), id), c.wantUnits);
        // CheckIsEnabled was not typed for these accounts, so the stored 0 comes from a new card's
        // own default.
        EXPECT_EQ(column(QStringLiteral("accounts"), QStringLiteral("isdisabled"), id), QStringLiteral("0"));
    }
    // The price is shown with two decimals, and 0 as an empty edit.
    tp2RefElementAccounts shown;
    shown.SetIDInt(A4115);
    host->Answers = {false};
    // Clears the loop's typing; the dialog is cancelled, since only the displayed card matters
    // here.
    host->Type = nullptr;
    EXPECT_FALSE(shown.UpdateDialog());
    EXPECT_EQ(host->LastShown.Values.value(QStringLiteral("EditPrice")).toString(), QStringLiteral("12,50"));
    EXPECT_TRUE(host->LastShown.Values.value(QStringLiteral("CheckIsEnabled")).toBool());
    // Edits take their lengths from the columns.
    EXPECT_EQ(host->LastShown.MaxLength.value(QStringLiteral("EditName")), 300);
    EXPECT_EQ(host->LastShown.MaxLength.value(QStringLiteral("EditCode")), 30);
    EXPECT_EQ(host->LastShown.MaxLength.value(QStringLiteral("EditComments")), 1000);
}

TEST_F(settlements_LedgerBooks, ListStatementsFollowThePrefixRuleAndNameUnknownSummaryTypes)
{
    tp2RefElementAccounts a;
    TRefListQuery accounts(a.SQLText());
    // Wrapping the list statement as a subquery lets the test filter it by ID without changing it.
    // The account is listed under both 41 and 411 because membership follows the beginning of its
    // code, and the shorter code comes first.
    EXPECT_EQ(text(Value(QStringLiteral("select group_list from (") + accounts.ExpandedSQL() + QStringLiteral(") where id = :id"), {A4115})),
              QStringLiteral("41: Товары, 411: Товары на складе"));

    // Type 7 has no name of its own, so the list must fall back to a text that carries the number.
    const qint64 odd = OperType(7);
    tp2RefElementOperTypes t;
    TRefListQuery types(t.SQLText());
    EXPECT_EQ(text(Value(QStringLiteral("select name_summary_type from (") + types.ExpandedSQL() + QStringLiteral(") where id = :id"), {odd})).trimmed(),
              QStringLiteral("Неизвестный тип: 7"));
    // The macro becomes part of the statement's text, so ExpandedSQL has to be called again after
    // it is set. No type belongs to group 0, hence no rows.
    types.SetMacro(QStringLiteral("group_filter"), QStringLiteral("a.id_oper_types_groups = 0"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from (") + types.ExpandedSQL() + QStringLiteral(")")), 0);

    // Rows by show_index, equal indexes by ID.
    const qint64 r3 = TemplateRow(odd, 2, A50, QString(), A601, QString(), Money(1));
    // The row with index 1 is added after one with index 2, so a list in insertion order would
    // fail. The two rows with index 2 can be told apart only by ID.
    const qint64 r1 = TemplateRow(odd, 1, A50, QString(), A601, QString(), Money(2));
    const qint64 r2 = TemplateRow(odd, 2, A50, QString(), A601, QString(), Money(3));
    TRefListQuery rows(t.SQLTextDetail());
    rows.SetMacro(QStringLiteral("id_master"), QString::number(odd));
    const Variant got = dm()->QueryValues2D(rows.ExpandedSQL());
    ASSERT_TRUE(got.isArray());
    // The second dimension counts the rows; at takes the column first and the row second.
    ASSERT_EQ(got.count(2), 3);
    std::vector<qint64> ids;
    for (int r = 0; r < 3; ++r)
        ids.push_back(got.at(0, r).toInt64());
    EXPECT_EQ(ids, (std::vector<qint64>{r1, std::min(r2, r3), std::max(r2, r3)}));
}

TEST_F(settlements_LedgerBooks, TemplateRowCardTakesMoneyAndFractionQuantities)
{
    const qint64 type = OperType(1);
    struct Case { const char *sum, *price, *qty, *show; QString wantSum, wantPrice, wantQty, wantDnmr, wantShow; };
    // A quantity is typed as a fraction and stored in two columns: 3/2 gives numerator 3 and
    // denominator 2, while 1 gives numerator 1 and a Null denominator. Zero or empty sums, prices
    // and indexes are stored as Null, and so is a quantity of 0.
    const Case cases[] = {
        {"100,25", "2,5", "3/2", "4", QStringLiteral("100,25"), QStringLiteral("2,5"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("4")},
        {"0", "0", "1", "0", QStringLiteral("<null>"), QStringLiteral("<null>"), QStringLiteral("1"), QStringLiteral("<null>"), QStringLiteral("<null>")},
        {"", "", "0", "", QStringLiteral("<null>"), QStringLiteral("<null>"), QStringLiteral("<null>"), QStringLiteral("<null>"), QStringLiteral("<null>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qty);
        tp2RefElementOperTypes t;
        t.SetIDInt(type);
        // The type's ID is set first, since the new row is attached to it; clearing the detail
        // values then starts an empty row under that type.
        t.ClearValuesDetail();
        host->Answers = {true};
        host->Type = [&](TCardValues &v) {
            // A side can name its account by ID or by code. The debit side uses the ID and the
            // credit side only a code, so the credit ID column stays Null.
            v[QStringLiteral("EditAccountDebet")] = Variant(A50);
            v[QStringLiteral("EditCodeAccountKredit")] = Variant(QStringLiteral("60"));
            v[QStringLiteral("EditSummary")] = Variant(QString::fromUtf8(c.sum));
            v[QStringLiteral("EditPrice")] = Variant(QString::fromUtf8(c.price));
            v[QStringLiteral("EditQuantity")] = Variant(QString::fromUtf8(c.qty));
            v[QStringLiteral("EditShowIndex")] = Variant(QString::fromUtf8(c.show));
        };
        ASSERT_TRUE(t.InsertDialogdetail());
        const qint64 row = t.IDIntDetail();
        const QString tbl = QStringLiteral("oper_types_rows");
        EXPECT_EQ(column(tbl, QStringLiteral("id_oper_types"), row), QString::number(type));
        EXPECT_EQ(column(tbl, QStringLiteral("id_accounts_debet"), row), QString::number(A50));
        EXPECT_EQ(column(tbl, QStringLiteral("id_accounts_kredit"), row), QStringLiteral("<null>"));
        EXPECT_EQ(column(tbl, QStringLiteral("code_accounts_kredit"), row), QStringLiteral("60"));
        EXPECT_EQ(column(tbl, QStringLiteral("summary"), row), c.wantSum);
        EXPECT_EQ(column(tbl, QStringLiteral("price"), row), c.wantPrice);
        EXPECT_EQ(column(tbl, QStringLiteral("quantity"), row), c.wantQty);
        EXPECT_EQ(column(tbl, QStringLiteral("quantity_dnmr"), row), c.wantDnmr);
        EXPECT_EQ(column(tbl, QStringLiteral("show_index"), row), c.wantShow);
    }
    // The stored fraction comes back as its text.
    tp2RefElementOperTypes t;
    t.SetIDInt(type);
    // The lowest row ID stands for the first case, the one typed as 3/2.
    t.SetIDDetail(QString::number(Value(QStringLiteral("select min(id) from oper_types_rows where id_oper_types = :t"), {type}).toInt64()));
    host->Answers = {false};
    EXPECT_FALSE(t.UpdateDialogDetail());
    // The fraction is displayed as a whole part and a remainder: 3 = 1 * 2 + 1, hence 1 (1/2).
    EXPECT_EQ(host->LastShown.Values.value(QStringLiteral("EditQuantity")).toString(), QStringLiteral("1 (1/2)"));
    EXPECT_EQ(host->LastShown.Values.value(QStringLiteral("EditSummary")).toString(), QStringLiteral("100,25"));
}

TEST_F(settlements_LedgerBooks, TypeAndRowEditorsNeedTheirRightsBeforeAnyDialog)
{
    const qint64 type = OperType(0);
    tp2RefElementOperTypesGroups g;
    const qint64 group = insertCard(g, [](TCardValues &v) {
        v[QStringLiteral("EditName")] = Variant(QStringLiteral("Закупки"));
        v[QStringLiteral("CheckIsEnabled")] = Variant(true);
    });
    EXPECT_EQ(column(QStringLiteral("oper_types_groups"), QStringLiteral("isdisabled"), group), QStringLiteral("0"));

    // Allowed: the type gets its group, summary rule and account.
    tp2RefElementOperTypes t;
    t.SetIDInt(type);
    host->Answers = {true};
    host->Type = [&](TCardValues &v) {
        v[QStringLiteral("EditOperTypesGroups")] = Variant(group);
        v[QStringLiteral("EditSummaryType")] = Variant(2);
        v[QStringLiteral("EditIDSummaryAccount")] = Variant(A602);
        // The summary account is named by ID here; the empty code and the empty comments are
        // stored as Null, not as empty text.
        v[QStringLiteral("EditCODESummaryAccount")] = Variant(QString());
        v[QStringLiteral("EditComments")] = Variant(QString());
    };
    ASSERT_TRUE(t.UpdateDialog());
    EXPECT_EQ(column(QStringLiteral("oper_types"), QStringLiteral("id_oper_types_groups"), type), QString::number(group));
    EXPECT_EQ(column(QStringLiteral("oper_types"), QStringLiteral("summary_type"), type), QStringLiteral("2"));
    EXPECT_EQ(column(QStringLiteral("oper_types"), QStringLiteral("id_summary_account"), type), QString::number(A602));
    EXPECT_EQ(column(QStringLiteral("oper_types"), QStringLiteral("code_summary_account"), type), QStringLiteral("<null>"));
    EXPECT_EQ(column(QStringLiteral("oper_types"), QStringLiteral("comments"), type), QStringLiteral("<null>"));

    denyRights({QStringLiteral("ACCOUNTS:OPER_TYPES:EDIT"), QStringLiteral("ACCOUNTS:OPER_TYPES:EDITROW")});
    const int shownBefore = host->Shown;
    // An OK is queued and a new name is ready, so a rights check that came only after the dialog
    // would show up both in the count of dialogs and in the stored name.
    host->Answers = {true};
    host->Type = [](TCardValues &v) { v[QStringLiteral("EditName")] = Variant(QStringLiteral("Изменено")); };
    tp2RefElementOperTypes denied;
    denied.SetIDInt(type);
    EXPECT_EQ(messageOf([&] { denied.UpdateDialog(); }), OperTypeEditorDeniedText());
    // The row editor is tested separately because it has its own right and its own message.
    denied.ClearValuesDetail();
    EXPECT_EQ(messageOf([&] { denied.InsertDialogdetail(); }), OperTypeRowEditorDeniedText());
    EXPECT_EQ(host->Shown, shownBefore);
    EXPECT_EQ(column(QStringLiteral("oper_types"), QStringLiteral("name"), type), QStringLiteral("Тип"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_types_rows where id_oper_types = :t"), {type}), 0);
}

TEST_F(settlements_LedgerBooks, DeletingAnAccountUsedByPostingsOrTemplatesIsRefused)
{
    Oper(2024, 3, 1, QString(), {{A50, A601, Money(10)}});
    const qint64 type = OperType(1);
    // The debit side holds A6011 by ID, which is what blocks its deletion; the credit side gives
    // only the code 60.
    TemplateRow(type, 1, A6011, QString(), 0, QStringLiteral("60"), Money(1));
    // The control case: neither the posting nor the template row mentions this account, so its
    // deletion goes through.
    const qint64 unused = Account(QStringLiteral("99"), QStringLiteral("Свободный"), 0);
    struct Case { qint64 id; bool refused; };
    for (const Case &c : {Case{A50, true}, Case{A601, true}, Case{A6011, true}, Case{unused, false}}) {
        SCOPED_TRACE(c.id);
        tp2RefElementAccounts a;
        const QString err = messageOf([&] { a.Delete(QString::number(c.id)); });
        EXPECT_EQ(!err.isEmpty(), c.refused) << err.toStdString();
        EXPECT_EQ(Count(QStringLiteral("select count(*) from accounts where id = :id"), {c.id}), c.refused ? 1 : 0);
    }
    // A synthetic account carries no postings: it goes, and its analytic accounts stay.
    tp2RefElementAccountsGroups g;
    g.Delete(QString::number(G411));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from accounts_groups where id = :id"), {G411}), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from accounts where id = :id"), {A4115}), 1);
    // Deleting a type takes its template rows with it.
    tp2RefElementOperTypes t;
    t.Delete(QString::number(type));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from oper_types_rows where id_oper_types = :t"), {type}), 0);
}

TEST_F(settlements_LedgerBooks, OpeningBalanceCardWritesSignsAndListsBySideRule)
{
    // "Кредит" stores minus the sum and the numerator; the denominator is Null for 0 or 1.
    struct Case { qint64 account; bool kredit; const char *sum, *quantity; QString wantSum, wantQ, wantDnmr; };
    // The sign goes on the sum and the numerator only: 7/2 on credit becomes -7 and 2. An empty
    // quantity is stored as 0 here, unlike a template row's 0, which becomes Null.
    const Case cases[] = {
        {A6011, true, "100", "5", QStringLiteral("-100"), QStringLiteral("-5"), QStringLiteral("<null>")},
        {A602, true, "100", "7/2", QStringLiteral("-100"), QStringLiteral("-7"), QStringLiteral("2")},
        {A601, true, "100", "", QStringLiteral("-100"), QStringLiteral("0"), QStringLiteral("<null>")},
        {A50, false, "12,34", "3", QStringLiteral("12,34"), QStringLiteral("3"), QStringLiteral("<null>")},
    };
    std::vector<qint64> ids;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quantity);
        tp2RefElementAccountsBalancesInit e;
        const qint64 id = insertCard(e, [&](TCardValues &v) {
            v[QStringLiteral("EditDateDoc")] = Variant::fromDateTime(dt::EncodeDate(2024, 1, 1));
            v[QStringLiteral("EditAccount")] = Variant(c.account);
            v[QStringLiteral("EditSummary")] = Variant(QString::fromLatin1(c.sum));
            v[QStringLiteral("CheckIsDebet")] = Variant(!c.kredit);
            v[QStringLiteral("CheckIsKredit")] = Variant(c.kredit);
            v[QStringLiteral("EditQuantity")] = Variant(QString::fromLatin1(c.quantity));
        });
        ASSERT_NE(id, 0);
        ids.push_back(id);
        EXPECT_EQ(column(QStringLiteral("accounts_balances_init"), QStringLiteral("summary"), id), c.wantSum);
        EXPECT_EQ(column(QStringLiteral("accounts_balances_init"), QStringLiteral("quantity"), id), c.wantQ);
        EXPECT_EQ(column(QStringLiteral("accounts_balances_init"), QStringLiteral("quantity_dnmr"), id), c.wantDnmr);
    }
    // Shown again: the absolute values with "Кредит" chosen.
    tp2RefElementAccountsBalancesInit shown;
    // Record 1 holds -100 and -7 over 2. The card shows both without the minus, and the two boxes
    // carry the side instead.
    shown.SetIDInt(ids[1]);
    host->Answers = {false};
    host->Type = nullptr;
    EXPECT_FALSE(shown.UpdateDialog());
    EXPECT_EQ(host->LastShown.Values.value(QStringLiteral("EditSummary")).toString(), QStringLiteral("100,00"));
    EXPECT_TRUE(host->LastShown.Values.value(QStringLiteral("CheckIsKredit")).toBool());
    EXPECT_FALSE(host->LastShown.Values.value(QStringLiteral("CheckIsDebet")).toBool());
    EXPECT_EQ(host->LastShown.Values.value(QStringLiteral("EditQuantity")).toString(), QStringLiteral("3 (1/2)"));

    // The list: -100 is a credit of 100 on types 0 and 2 and a debit of -100 on type 1.
    const QString list = QStringLiteral("select summary_debet, summary_kredit, quantity_debet_string, quantity_kredit_string from (")
        + tp2RefElementAccountsBalancesInit().SQLText() + QStringLiteral(") where id = :id");
    struct Side { size_t at; QString debet, kredit, qDebet, qKredit; };
    // The field at is an index into ids, which follows the order of cases. Quantities appear on
    // the same side as the sum, and record 2, with quantity 0, shows none on either side.
    const Side sides[] = {
        {0, QStringLiteral("<null>"), QStringLiteral("100"), QStringLiteral("<null>"), QStringLiteral("5")},
        {1, QStringLiteral("<null>"), QStringLiteral("100"), QStringLiteral("<null>"), QStringLiteral("3 (1/2)")},
        {2, QStringLiteral("-100"), QStringLiteral("<null>"), QStringLiteral("<null>"), QStringLiteral("<null>")},
        {3, QStringLiteral("12,34"), QStringLiteral("<null>"), QStringLiteral("3"), QStringLiteral("<null>")},
    };
    for (const Side &s : sides) {
        SCOPED_TRACE(s.at);
        const fb::VarArr row = uib::UIBQueryValuesDB(list, {ids[s.at]}, db());
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(text(row[0]), s.debet);
        EXPECT_EQ(text(row[1]), s.kredit);
        EXPECT_EQ(text(row[2]).trimmed(), s.qDebet);
        EXPECT_EQ(text(row[3]).trimmed(), s.qKredit);
    }
    // The sign survives on disk, read by another program after the test lets go.
    const QString id0 = QString::number(ids[0]);
    // The test's own connection has to be closed before isql opens the database, so nothing after
    // this point may query through the fixture. The ID goes into the script as text because isql
    // takes no bound values here.
    CloseDM();
    const QString out = testdb::Isql(path(), QStringLiteral("set list on;\nselect summary, quantity from accounts_balances_init where id = ")
                                                + id0 + QStringLiteral(";\n"));
    // In list mode isql prints a column's name and its value on one line, and the sum comes with
    // four decimals.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("SUMMARY\\s+-100.0000")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("QUANTITY\\s+-5")))) << out.toStdString();
}

TEST_F(settlements_LedgerBooks, OpeningBalanceChecksComeInOrder)
{
    const DateTime day = dt::EncodeDate(2024, 1, 1);
    struct Case { Variant account, date; const char *sum; QString want; };
    // The first card has nothing filled in and reports only the account; filling the account
    // brings up the date, and filling the date brings up the sum. Zero and negative sums are
    // refused alike, while 0,01 passes, an empty text meaning no objection.
    const Case cases[] = {
        {Variant(qint64(0)), Variant::fromDateTime(0), "", QStringLiteral("Необходимо указать счет")},
        {Variant(A50), Variant::fromDateTime(0), "", QStringLiteral("Необходимо указать дату")},
        {Variant(A50), Variant::fromDateTime(day), "0", QStringLiteral("Необходимо указать сумму")},
        {Variant(A50), Variant::fromDateTime(day), "-5", QStringLiteral("Необходимо указать сумму")},
        {Variant(A50), Variant::fromDateTime(day), "0,01", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sum);
        TCardValues v;
        v[QStringLiteral("EditAccount")] = c.account;
        v[QStringLiteral("EditDateDoc")] = c.date;
        v[QStringLiteral("EditSummary")] = Variant(QString::fromLatin1(c.sum));
        EXPECT_EQ(tp2RefElementAccountsBalancesInit::CheckCard(v), c.want);
    }
}

TEST_F(settlements_LedgerBooks, AccountSetEditorsNeedTheirRightsBeforeAnyDialog)
{
    tp2RefElementAccountsCollects e;
    const qint64 set = insertCard(e, [](TCardValues &v) {
        v[QStringLiteral("EditName")] = Variant(QStringLiteral("Поставщики"));
        v[QStringLiteral("EditEnabled")] = Variant(false);
    });
    ASSERT_NE(set, 0);
    EXPECT_EQ(column(QStringLiteral("accounts_collects"), QStringLiteral("isdisabled"), set), QStringLiteral("1"));
    e.SetIDInt(set);
    e.ClearValuesDetail();
    host->Answers = {true};
    host->Type = [&](TCardValues &v) {
        // A set row can name an account, a synthetic account or a code. The zero ID and the empty
        // code are stored as Null, which leaves the synthetic account as the row's only reference.
        v[QStringLiteral("EditAccount")] = Variant(qint64(0));
        v[QStringLiteral("EditAccountGroup")] = Variant(G60);
        v[QStringLiteral("EditCodeAccount")] = Variant(QString());
    };
    ASSERT_TRUE(e.InsertDialogdetail());
    EXPECT_EQ(host->Created.last(), QStringLiteral("TEditAccountsCollectsRowForm"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from accounts_collects_rows where id_accounts_collects = :s and id_accounts_groups = :g"
                                   " and id_accounts is null and code_accounts is null"),
                    {set, G60}),
              1);
    // A synthetic account named by a set row cannot be deleted.
    EXPECT_TRUE(ThrowsWithText([&] { Exec(QStringLiteral("delete from accounts_groups where id = :g"), {G60}); }, QStringLiteral("FK_ACC_COLL_ROWS_GROUPS")));

    denyRights({QStringLiteral("ACCOUNTS:ACCOUNTS_COLLECTS:EDIT"), QStringLiteral("ACCOUNTS:ACCOUNTS_COLLECTS:EDITROW")});
    const int shownBefore = host->Shown;
    // One OK for each of the two denied editors, so if either opened its dialog the change would
    // be confirmed.
    host->Answers = {true, true};
    host->Type = [](TCardValues &v) { v[QStringLiteral("EditName")] = Variant(QStringLiteral("Изменено")); };
    tp2RefElementAccountsCollects denied;
    denied.SetIDInt(set);
    EXPECT_EQ(messageOf([&] { denied.UpdateDialog(); }), QStringLiteral("Нет доступа к редактору набора счетов "));
    denied.ClearValuesDetail();
    EXPECT_EQ(messageOf([&] { denied.InsertDialogdetail(); }), QStringLiteral("Нет доступа к редактору состава набора счетов "));
    EXPECT_EQ(host->Shown, shownBefore);
    EXPECT_EQ(column(QStringLiteral("accounts_collects"), QStringLiteral("name"), set), QStringLiteral("Поставщики"));
    // Still the single row added while the right was there.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from accounts_collects_rows where id_accounts_collects = :s"), {set}), 1);
}
