// The ledger reports on a real database: the account card's block, the balances and the
// turnover sheet, the summary movement, and the account-set rule every report applies. Sums
// are checked to the kopeck against the balance rule computed independently (TAccountTurnover).
#include "AccMovement.h"
#include "AccSummMovement.h"
#include "AccountTurnover.h"
#include "AccountsBalances.h"
#include "LedgerFixture.h"

#include "MemDataSet.h"

namespace {

// One line of a report, read by column names.
struct ReportLine
{
    // Both stay empty when the data set has no such column, because ReadLines looks them up with
    // FindField first.
    QString Code, Name;
    // 0 stands both for a missing ID column and for a NULL one, as on lines that belong to no
    // single record.
    qint64 ID = 0;
    // 0 marks a synthetic account's line and 1 an analytic account's; the " ИТОГО: " line of the
    // synthetic-only report also carries 1.
    int Analit = 0;
    // One entry for each requested column, in the order of the names passed to ReadLines, so the
    // tests address the sums by index.
    std::vector<Currency> Sums;
};

// Copies the data set into plain lines, so a result outlives the MemDataSet it came from. CODE,
// NAME and ID are optional; the analytic flag and the sum columns are used without a check and
// must exist in the report. The data set's cursor is left at the end.
std::vector<ReportLine> ReadLines(MemDataSet &t, const QStringList &sums, const char *analitField = "ISANALITACC")
{
    std::vector<ReportLine> out;
    for (t.First(); !t.Eof(); t.Next()) {
        ReportLine l;
        if (Field *f = t.FindField(QStringLiteral("CODE")))
            l.Code = f->AsString();
        if (Field *f = t.FindField(QStringLiteral("NAME")))
            l.Name = f->AsString();
        if (Field *f = t.FindField(QStringLiteral("ID")))
            l.ID = f->IsNull() ? 0 : f->AsLargeInt();
        l.Analit = t.FieldByName(QLatin1String(analitField))->AsInteger();
        for (const QString &s : sums) {
            Field *f = t.FieldByName(s);
            // A NULL sum is stored as zero rather than skipped, otherwise the later sums of the
            // line would shift to the wrong index.
            l.Sums.push_back(f->IsNull() ? Currency() : f->AsCurrency());
        }
        out.push_back(l);
    }
    return out;
}

// Returns the first line whose code or name matches and whose flag equals analit. The flag is
// needed because a synthetic and an analytic account may share a code, such as 41. The pointer
// refers into the vector passed in, so it must not be used after that vector is assigned again.
const ReportLine *FindLine(const std::vector<ReportLine> &lines, const QString &nameOrCode, int analit)
{
    for (const ReportLine &l : lines)
        if ((l.Code == nameOrCode || l.Name == nameOrCode) && l.Analit == analit)
            return &l;
    return nullptr;
}

DateTime Day(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

} // namespace

class settlements_LedgerReports : public LedgerTest
{
protected:
    // Adds an opening balance; a positive sum is debit, a negative one credit. Storage 0 is
    // written as NULL, meaning no storage. The default date lies just before the 2024 postings of
    // Ledger.
    void Init(qint64 account, Currency sum, qint64 storage = 0, int y = 2023, int m = 12, int d = 31)
    {
        Exec(QStringLiteral("insert into accounts_balances_init (date_doc, id_accounts, summary, id_storage) values (:d, :a, :s, :st)"),
             {Variant::fromDateTime(Day(y, m, d)), account, sum, storage ? Variant(storage) : Variant::null()});
    }
    // Creates an account set without rows and returns its id; SetRow then fills it.
    qint64 Set(const QString &name, bool disabled = false)
    {
        return Id(QStringLiteral("insert into accounts_collects (name, isdisabled) values (:n, :d) returning id"), {name, Variant(qint32(disabled))});
    }
    // Adds one selector row to a set. Account 0, an empty code and group 0 are written as NULL, so
    // a row may select by one criterion or by several at once, as the union case does with an
    // account and a code.
    void SetRow(qint64 set, qint64 account, const QString &code, qint64 group)
    {
        Exec(QStringLiteral("insert into accounts_collects_rows (id_accounts_collects, id_accounts, code_accounts, id_accounts_groups)"
                            " values (:s, :a, :c, :g)"),
             {set, account ? Variant(account) : Variant::null(), code.isEmpty() ? Variant::null() : Variant(code),
              group ? Variant(group) : Variant::null()});
    }
    // Runs the card into the caller's data set. The TAccMovement object ends here, so the tests
    // compute totals from the data set alone with TAccMovement::Totals.
    void card(const TAccMovementInput &in, MemDataSet &t)
    {
        TAccMovement m;
        m.Input = in;
        m.Open(db(), &t);
    }
    // Runs the balances or, by in.Mode, the turnover sheet. The plain balances give debit and
    // credit at indexes 0 and 1. The turnover sheet gives six sums: opening debit and credit,
    // closing debit and credit, then turnover debit and credit.
    std::vector<ReportLine> balances(TAccountsBalancesInput in, std::vector<Currency> *totals = nullptr)
    {
        TAccountsBalancesQuery q;
        q.Input = in;
        MemDataSet t;
        q.Open(db(), &t);
        // The totals are taken while the data set is still alive; only copies leave this method.
        if (totals)
            *totals = q.Totals(t);
        return ReadLines(t, q.SumColumns());
    }
    // The usual ledger: opening balances 60.1 +100, 60.2 -30, 50 +500; postings in 2024.
    void Ledger()
    {
        // After all the postings below, 60.1 stands at 110.14, 60.2 at -28.43, 50 at 487.11, 4115
        // at 1.11 and 601 at 0.07. Together that is 570, the same as 100 - 30 + 500, since a
        // posting moves money without creating it. Many expected values in the tests derive from
        // these figures, so a change here must be carried through them.
        Init(A601, M("100"));
        Init(A602, M("-30"));
        Init(A50, M("500"));
        // A posting is written as debit account, credit account, sum: here 60.1 grows by 20.15 and
        // 50 falls by the same.
        Oper(2024, 1, 10, QStringLiteral("1"), {{A601, A50, M("20.15")}});
        Oper(2024, 1, 15, QStringLiteral("2"), {{A602, A601, M("10.01")}});
        // One operation with two postings on storage A; both credit 60.2, by 8.44 together. The
        // two operations above name no storage, which the storage filter tests depend on.
        Oper(2024, 2, 1, QStringLiteral("3"), {{A50, A602, M("7.33")}, {A4115, A602, M("1.11")}}, A);
        Oper(2024, 2, 20, QStringLiteral("4"), {{A6011, A50, M("0.07")}}, B);
    }
};

// ---- the account-set rule

TEST_F(settlements_LedgerReports, AccountSetRuleSelectsByAccountTemplateAndSyntheticAccount)
{
    // 41 exists as a synthetic account (fixture) together with 411.
    std::map<QString, qint64> acc;
    // 141 contains 41 but does not begin with it, so it shows that a template matches from the
    // start of the code only.
    for (const char *c : {"41", "4101", "41A", "141", "411"})
        acc[QLatin1String(c)] = Account(QLatin1String(c), QLatin1String(c), 1);
    acc[QStringLiteral("4115")] = A4115;
    const qint64 tmpl = Set(QStringLiteral("template"));
    // A row with just a code acts as a prefix: "41" takes 41, 4101, 411, 4115 and 41A.
    SetRow(tmpl, 0, QStringLiteral("41"), 0);
    const qint64 synth = Set(QStringLiteral("synthetic"));
    // A row with just a synthetic account takes the accounts beneath it, 4115 among them, and here
    // yields the same five codes as the template.
    SetRow(synth, 0, QString(), G41);
    // A set without rows must select nothing; treating it as no filter would return the whole
    // chart.
    const qint64 empty = Set(QStringLiteral("empty"));
    const qint64 unionSet = Set(QStringLiteral("union"));
    // Account and code in the same row are joined by "or": the row yields 50 by its id and 141 by
    // its code.
    SetRow(unionSet, A50, QStringLiteral("141"), 0);
    const qint64 disabled = Set(QStringLiteral("disabled"), true);
    // The disabled flag does not switch the rule off: a report given this set still selects 4101.
    SetRow(disabled, acc[QStringLiteral("4101")], QString(), 0);
    const qint64 percent = Set(QStringLiteral("percent"));
    // The percent sign is taken literally, not as a wildcard, so no account matches.
    SetRow(percent, 0, QStringLiteral("41%"), 0);
    const struct
    {
        qint64 set;
        // Listed in the order of a.code, because the comparison below is by position.
        QStringList codes;
    } cases[] = {
        {tmpl, {QStringLiteral("41"), QStringLiteral("4101"), QStringLiteral("411"), QStringLiteral("4115"), QStringLiteral("41A")}},
        {synth, {QStringLiteral("41"), QStringLiteral("4101"), QStringLiteral("411"), QStringLiteral("4115"), QStringLiteral("41A")}},
        {empty, {}},
        {unionSet, {QStringLiteral("141"), QStringLiteral("50")}},
        {disabled, {QStringLiteral("4101")}},
        {percent, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        TLedgerQuery q;
        // The condition is appended to an existing where clause, hence the neutral 1=1, and takes
        // the alias of the accounts table as its argument.
        q.SQL = QStringLiteral("select a.code from accounts a where 1=1") + AccountsCollectsCondition(QStringLiteral("a"))
            + QStringLiteral(" order by a.code");
        // The condition refers to the set by this parameter name, so the value has to be given
        // before Open.
        q.Set(QStringLiteral("id_accounts_collects"), Variant(c.set));
        MemDataSet t;
        q.Open(db(), &t);
        QStringList got;
        for (t.First(); !t.Eof(); t.Next())
            got << t.Fields(0)->AsString();
        EXPECT_EQ(got, c.codes);
    }
}

// ---- the account card

TEST_F(settlements_LedgerReports, CardByCodeSplitsBalancesAccountByAccount)
{
    Init(A601, M("100"));
    Init(A602, M("-30"));
    const qint64 op = Oper(2024, 1, 15, QStringLiteral("7"), {{A602, A601, M("12.34")}});
    TAccMovementInput in;
    // The blanks around the code must be ignored; 60 then covers both 60.1 and 60.2.
    in.CodeAccount = QStringLiteral(" 60 ");
    MemDataSet t;
        card(in, t);
    const TAccMovementTotals tot = TAccMovement::Totals(t);
    // Each account goes to its own side: 100 debit and 30 credit, not a net 70 debit.
    EXPECT_EQ(tot.Debet1, M("100"));
    EXPECT_EQ(tot.Kredit1, M("30"));
    // 60.1: 100 - 12.34 = 87.66 debit; 60.2: -30 + 12.34 = -17.66 → credit 17.66.
    EXPECT_EQ(tot.Debet2, M("87.66"));
    EXPECT_EQ(tot.Kredit2, M("17.66"));
    // The single posting shows up in both turnovers, because its debit and its credit account both
    // belong to the card.
    EXPECT_EQ(tot.OborotDebet, M("12.34"));
    EXPECT_EQ(tot.OborotKredit, M("12.34"));
    // One posting, two lines: the debit line of 60.2 and the credit line of 60.1.
    int debitLines = 0, creditLines = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        // Only lines with tag 1 are postings; the opening and closing lines are checked separately
        // after the loop.
        if (t.FieldByName(QStringLiteral("TAG_TYPE"))->AsInteger() != 1)
            continue;
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsLargeInt(), op);
        const qint64 acc = t.FieldByName(QStringLiteral("ID_ACCOUNTS"))->AsLargeInt();
        // A posting line fills one side and leaves the other NULL, so a NULL debit identifies the
        // credit line.
        if (!t.FieldByName(QStringLiteral("SUMMARY_DEBET"))->IsNull()) {
            ++debitLines;
            EXPECT_EQ(acc, A602);
        } else {
            ++creditLines;
            EXPECT_EQ(acc, A601);
            EXPECT_EQ(t.FieldByName(QStringLiteral("SUMMARY_KREDIT"))->AsCurrency(), M("12.34"));
        }
    }
    EXPECT_EQ(debitLines, 1);
    EXPECT_EQ(creditLines, 1);
    // The opening and closing lines frame the card, which is why a card with n posting lines has n
    // + 2 records in the tests below.
    t.First();
    EXPECT_EQ(t.FieldByName(QStringLiteral("NAME_OPER_TYPES"))->AsString(), QStringLiteral("Итого на начало периода"));
    t.Last();
    EXPECT_EQ(t.FieldByName(QStringLiteral("NAME_OPER_TYPES"))->AsString(), QStringLiteral("Итого на конец периода"));
}

TEST_F(settlements_LedgerReports, CardOpeningStorageAndCorrespondentRules)
{
    Ledger();
    // This is the only posting on 60.1 made with a storage, so a card filtered by A has exactly
    // one line to show.
    Oper(2024, 3, 1, QStringLiteral("5"), {{A601, A50, M("3.50")}}, A);
    // Without a start date the opening is the initial balances alone.
    {
        TAccMovementInput in;
        in.IDAccount = A601;
        in.MaxDate = Day(2024, 12, 31);
        MemDataSet t;
        card(in, t);
        const TAccMovementTotals tot = TAccMovement::Totals(t);
        EXPECT_EQ(tot.Debet1, M("100"));
        // 100 + 20.15 - 10.01 + 3.50 = 113.64, all four movements of 60.1.
        EXPECT_EQ(tot.Debet2, M("100") + M("20.15") - M("10.01") + M("3.50"));
    }
    // With a storage the opening counts every storage, the lines only that storage's.
    {
        TAccMovementInput in;
        in.IDAccount = A601;
        in.MinDate = Day(2024, 3, 1);
        in.IDStorage = A;
        MemDataSet t;
        card(in, t);
        const TAccMovementTotals tot = TAccMovement::Totals(t);
        // The opening is 110.14 although the 20.15 and the 10.01 were posted without storage A:
        // the storage filter does not reach the opening.
        EXPECT_EQ(tot.Debet1, M("100") + M("20.15") - M("10.01"));
        EXPECT_EQ(tot.OborotDebet, M("3.50"));
        // Opening line, the 3.50 posting and closing line.
        EXPECT_EQ(t.RecordCount(), 3);
        in.IDStorage = B;
        MemDataSet none;
        card(in, none);
        // Nothing on 60.1 was posted with storage B, yet the opening and closing lines are still
        // there.
        EXPECT_EQ(none.RecordCount(), 2);
        // The closing is the opening plus the lines shown. With none shown it stays at 110.14,
        // even though 3.50 was posted on A in the same period.
        EXPECT_EQ(TAccMovement::Totals(none).Debet2, M("100") + M("20.15") - M("10.01"));
    }
    // A correspondent narrows the lines and the turnover, not the balances; its code is
    // ignored when an account is chosen.
    {
        TAccMovementInput in;
        in.IDAccount = A601;
        in.IDCorrAccount = A602;
        // The code contradicts the chosen account on purpose: if 50 counted as well, the debit
        // turnover would hold 20.15 and 3.50 instead of zero.
        in.CodeCorrAccount = QStringLiteral("50");
        MemDataSet t;
        card(in, t);
        const TAccMovementTotals tot = TAccMovement::Totals(t);
        EXPECT_EQ(t.RecordCount(), 3);
        EXPECT_EQ(tot.OborotKredit, M("10.01"));
        EXPECT_EQ(tot.OborotDebet, Currency());
        // The closing is the full 113.64. Derived from the narrowed lines it would be 100 - 10.01
        // = 89.99.
        EXPECT_EQ(tot.Debet2, M("100") + M("20.15") - M("10.01") + M("3.50"));
        // With the id cleared, the code 50 left in the input takes effect, giving 20.15 + 3.50 =
        // 23.65.
        in.IDCorrAccount = 0;
        MemDataSet byCode;
        card(in, byCode);
        EXPECT_EQ(TAccMovement::Totals(byCode).OborotDebet, M("20.15") + M("3.50"));
    }
    TAccMovement m;
    EXPECT_FALSE(m.HasAccount());
    // A code of blanks counts as no account, in line with the trimming that accepts " 60 ".
    m.Input.CodeAccount = QStringLiteral("  ");
    EXPECT_FALSE(m.HasAccount());
}

// Compares the card with TAccountTurnover for five accounts over five periods, so the two ways of
// computing must keep the same period bounds and the same split into debit and credit.
TEST_F(settlements_LedgerReports, CardClosingAgreesWithTheTurnoverRule)
{
    Ledger();
    // 0 leaves that end of the period open. Several bounds fall on posting dates, 15 January and 1
    // February, where including or excluding the day changes the result; the last period starts
    // after every posting and has no turnover. For 60.2 from 11 January to 1 February the opening
    // is credit 30, the turnover 10.01 debit and 8.44 credit, and the closing credit 28.43.
    const DateTime periods[][2] = {{0, 0}, {Day(2024, 1, 15), 0}, {0, Day(2024, 1, 31)}, {Day(2024, 1, 11), Day(2024, 2, 1)},
                                   {Day(2025, 1, 1), 0}};
    for (qint64 acc : {A50, A601, A602, A6011, A4115}) {
        for (const auto &p : periods) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(acc).arg(p[0]).arg(p[1]).toStdString());
            TAccMovementInput in;
            in.IDAccount = acc;
            in.MinDate = p[0];
            in.MaxDate = p[1];
            MemDataSet t;
        card(in, t);
            const TAccMovementTotals tot = TAccMovement::Totals(t);
            TAccountTurnover rule(db());
            rule.Calc(acc, QString(), p[0], p[1]);
            EXPECT_EQ(tot.Debet1, rule.Totals().OpeningDebet);
            EXPECT_EQ(tot.Kredit1, rule.Totals().OpeningKredit);
            EXPECT_EQ(tot.OborotDebet, rule.Totals().Debet);
            EXPECT_EQ(tot.OborotKredit, rule.Totals().Kredit);
            EXPECT_EQ(tot.Debet2, rule.Totals().ClosingDebet);
            EXPECT_EQ(tot.Kredit2, rule.Totals().ClosingKredit);
        }
    }
}

// ---- balances

TEST_F(settlements_LedgerReports, BalancesLinesSubtreesAndTotals)
{
    Ledger();
    // A synthetic account without any accounts, used to see when an empty subtree is listed.
    Group(QStringLiteral("90"), QStringLiteral("Без счетов"));
    TAccountsBalancesInput in;
    std::vector<Currency> totals;
    std::vector<ReportLine> lines = balances(in, &totals);
    // 50 has no synthetic account: it is counted in "{Не указано}".
    const ReportLine *none = FindLine(lines, QStringLiteral("{Не указано}"), 0);
    ASSERT_TRUE(none);
    // 500 - 20.15 + 7.33 - 0.07 = 487.11.
    EXPECT_EQ(none->Sums[0], M("487.11"));
    // 60 sums 60.1, 60.2 and 601: 60.1 debit 100+20.15-10.01, 601 debit 0.07, 60.2 passive
    // -30+10.01-7.33-1.11 → credit 28.43.
    const ReportLine *g60 = FindLine(lines, QStringLiteral("60"), 0);
    ASSERT_TRUE(g60);
    // Debit and credit balances are added up separately: 110.21 debit and 28.43 credit, not the
    // net 81.78.
    EXPECT_EQ(g60->Sums[0], M("110.14") + M("0.07"));
    EXPECT_EQ(g60->Sums[1], M("28.43"));
    // The analytic lines follow their synthetic account (no order set on it).
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].Analit == 0 && lines[i].Code == QStringLiteral("60")) {
            EXPECT_EQ(lines[i + 1].Code, QStringLiteral("60.1"));
            EXPECT_EQ(lines[i + 1].Analit, 1);
        }
    // The zero subtree of 90 is gone under "Ненулевые остатки"; 41/411 hold 4115's 1.11.
    EXPECT_FALSE(FindLine(lines, QStringLiteral("90"), 0));
    ASSERT_TRUE(FindLine(lines, QStringLiteral("411"), 0));
    // 4115 lies below 411, and 411 below 41, so its 1.11 is repeated on both synthetic lines.
    EXPECT_EQ(FindLine(lines, QStringLiteral("41"), 0)->Sums[0], M("1.11"));
    // The totals count analytic lines only.
    Currency d, k;
    // Adding the synthetic lines too would count the same money again; the 1.11 of 4115 alone
    // appears on three lines.
    for (const ReportLine &l : lines)
        if (l.Analit == 1) {
            d += l.Sums[0];
            k += l.Sums[1];
        }
    EXPECT_EQ(totals[0], d);
    EXPECT_EQ(totals[1], k);
    // 60.1 and 601 give 110.21, 4115 gives 1.11 and 50 gives 487.11: 598.43 in all.
    EXPECT_EQ(totals[0], M("110.21") + M("1.11") + M("487.11"));

    // The filter is on by default; without it the empty group 90 is listed with zero sums.
    in.NonZero = false;
    lines = balances(in);
    const ReportLine *g90 = FindLine(lines, QStringLiteral("90"), 0);
    ASSERT_TRUE(g90);
    EXPECT_EQ(g90->Sums[0], Currency());

    // A zero subtree disappears with its accounts.
    Oper(2024, 3, 1, QStringLiteral("z"), {{A50, A4115, M("1.11")}});
    in.NonZero = true;
    lines = balances(in);
    // The posting credited 4115 with its whole 1.11, so the account and the synthetic line above
    // it are both zero and both drop out.
    EXPECT_FALSE(FindLine(lines, QStringLiteral("41"), 0));
    EXPECT_FALSE(FindLine(lines, QStringLiteral("4115"), 1));

    // Synthetic-only: one total line equal to the totals.
    in.OnlyGroups = true;
    std::vector<Currency> onlyTotals;
    lines = balances(in, &onlyTotals);
    int analytic = 0;
    for (const ReportLine &l : lines)
        analytic += l.Analit;
    // Summing the flags counts the lines marked 1. Only the total line is, as no analytic account
    // is listed in this mode.
    EXPECT_EQ(analytic, 1);
    // The caption includes a blank at each end, and FindLine compares it exactly.
    const ReportLine *total = FindLine(lines, QStringLiteral(" ИТОГО: "), 1);
    ASSERT_TRUE(total);
    // Totals reads the lines flagged 1, so here it picks up the total line itself and must not
    // double it with the synthetic ones.
    EXPECT_EQ(onlyTotals[0], total->Sums[0]);
    EXPECT_EQ(onlyTotals[1], total->Sums[1]);
}

TEST_F(settlements_LedgerReports, BalancesFiltersByDateStorageCodeAndSet)
{
    Ledger();
    // Dated far after the report date and tied to storage A, so one row serves both the date check
    // and the storage check.
    Init(A601, M("5"), A, 2030, 1, 1);
    TAccountsBalancesInput in;
    in.Date = Day(2024, 1, 31);
    // Every initial balance counts whatever its date; operations after the date do not.
    std::vector<ReportLine> lines = balances(in);
    // 105 + 20.15 - 10.01 = 115.14: the 5 from 2030 is included in a report for January 2024.
    EXPECT_EQ(FindLine(lines, QStringLiteral("Поставщик 1"), 1)->Sums[0], M("105") + M("20.15") - M("10.01"));
    // A storage: its operations and its initial balances only.
    in.Date = 0;
    in.IDStorage = A;
    lines = balances(in);
    // The opening 100 has no storage and no posting of 60.1 belongs to A, which leaves the 5.
    EXPECT_EQ(FindLine(lines, QStringLiteral("Поставщик 1"), 1)->Sums[0], M("5"));
    // 7.33 + 1.11 = 8.44 credit from the operation on A; the opening -30 has no storage and stays
    // out.
    EXPECT_EQ(FindLine(lines, QStringLiteral("Поставщик 2"), 1)->Sums[1], M("8.44"));
    // The typed code wins over the chosen synthetic account's.
    TAccountsBalancesQuery q;
    // FilterCode depends on the input alone, so no report has to be opened to check it.
    q.Input.ChosenGroupCode = QStringLiteral("41");
    EXPECT_EQ(q.FilterCode(), QStringLiteral("41"));
    q.Input.AccountsGroupsCode = QStringLiteral(" 60 ");
    EXPECT_EQ(q.FilterCode(), QStringLiteral("60"));
    in = TAccountsBalancesInput();
    in.AccountsGroupsCode = QStringLiteral("60");
    // Zero accounts are listed too, so the prefix is checked on them as well.
    in.NonZero = false;
    lines = balances(in);
    for (const ReportLine &l : lines)
        if (l.Analit == 1)
            EXPECT_TRUE(l.Code.startsWith(QStringLiteral("60"))) << l.Code.toStdString();
    // A set limits the analytic accounts.
    const qint64 set = Set(QStringLiteral("s"));
    SetRow(set, A50, QString(), 0);
    in = TAccountsBalancesInput();
    in.IDAccountsCollects = set;
    std::vector<Currency> totals;
    lines = balances(in, &totals);
    // Only 50 is in the set, so the totals are its balance alone: the set narrows the sums as well
    // as the lines.
    EXPECT_EQ(totals[0], M("487.11"));
    EXPECT_TRUE(FindLine(lines, QStringLiteral("Касса"), 1));
    EXPECT_FALSE(FindLine(lines, QStringLiteral("Поставщик 1"), 1));
}

// ---- the turnover sheet

TEST_F(settlements_LedgerReports, TurnoverSheetPeriodBoundsAndIdentityPerAccountType)
{
    Ledger();
    // A zero-balance account with turnover in the period stays listed.
    const qint64 zero = Account(QStringLiteral("60.9"), QStringLiteral("Ноль"), 0);
    // The 2 goes to 60.9 and comes back the next day, so over all dates the account ends at zero
    // with a turnover of 2 on each side.
    Oper(2024, 2, 1, QStringLiteral("zz"), {{zero, A50, M("2")}});
    Oper(2024, 2, 2, QStringLiteral("zz"), {{A50, zero, M("2")}});
    const struct
    {
        // 0 leaves that end open, and both bounds are inclusive.
        DateTime from, to;
    } periods[] = {{Day(2024, 1, 15), Day(2024, 2, 1)}, {0, 0}, {Day(2024, 2, 2), 0}};
    for (const auto &p : periods) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(p.from).arg(p.to).toStdString());
        TAccountsBalancesInput in;
        // The mode switches the columns to the six sums and makes the report read MinDate and
        // MaxDate.
        in.Mode = TAccountsReportMode::Oborot;
        in.MinDate = p.from;
        in.MaxDate = p.to;
        std::vector<Currency> totals;
        const std::vector<ReportLine> lines = balances(in, &totals);
        int analytic = 0;
        for (const ReportLine &l : lines) {
            if (l.Analit != 1)
                continue;
            ++analytic;
            SCOPED_TRACE(l.Code.toStdString());
            // opening d - k + turnover d - k = closing d - k
            EXPECT_EQ(l.Sums[0] - l.Sums[1] + l.Sums[4] - l.Sums[5], l.Sums[2] - l.Sums[3]);
            TAccountTurnover rule(db());
            // The account is taken from the line's own ID, so each line is checked against the
            // rule for exactly that account and period.
            rule.Calc(l.ID, QString(), p.from, p.to);
            EXPECT_EQ(l.Sums[0], rule.Totals().OpeningDebet);
            EXPECT_EQ(l.Sums[1], rule.Totals().OpeningKredit);
            EXPECT_EQ(l.Sums[2], rule.Totals().ClosingDebet);
            EXPECT_EQ(l.Sums[3], rule.Totals().ClosingKredit);
            EXPECT_EQ(l.Sums[4], rule.Totals().Debet);
            EXPECT_EQ(l.Sums[5], rule.Totals().Kredit);
        }
        EXPECT_GT(analytic, 0);
        // The whole chart agrees too.
        TAccountTurnover all(db());
        // Account 0 with an empty code makes the rule cover the whole chart.
        all.Calc(0, QString(), p.from, p.to);
        const std::vector<Currency> expected{all.Totals().OpeningDebet, all.Totals().OpeningKredit, all.Totals().ClosingDebet,
                                             all.Totals().ClosingKredit, all.Totals().Debet,        all.Totals().Kredit};
        // Comparing the whole vectors fixes the number and the order of the sum columns too.
        EXPECT_EQ(totals, expected);
        if (p.from == Day(2024, 1, 15)) {
            EXPECT_TRUE(FindLine(lines, QStringLiteral("Ноль"), 1));
            // The operation of the start date counts in the turnover, not in the opening.
            const ReportLine *s602 = FindLine(lines, QStringLiteral("Поставщик 2"), 1);
            // The 10.01 is dated 15 January, the first day of the period: the opening is still 30
            // and the posting lands in the debit turnover.
            EXPECT_EQ(s602->Sums[1], M("30"));
            EXPECT_EQ(s602->Sums[4], M("10.01"));
        }
    }
}

// ---- the summary movement

TEST_F(settlements_LedgerReports, SummaryMovementSubtotalsPairsSetsAndTotal)
{
    Ledger();
    // A second posting of the pair 60.1 and 50, so that pair must merge into 20.15 + 1.00 = 21.15.
    Oper(2024, 3, 1, QStringLiteral("6"), {{A601, A50, M("1.00")}});
    TAccSummMovement m;
    MemDataSet t;
    m.Open(db(), &t);
    struct Row
    {
        // 0 is the subtotal of a debit account, 1 a pair of debit and credit account. A subtotal
        // comes before its pairs and has an empty credit code.
        int analit;
        QString debet, kredit;
        Currency sum;
    };
    std::vector<Row> rows;
    for (t.First(); !t.Eof(); t.Next())
        rows.push_back({t.FieldByName(QStringLiteral("ISANALITACC"))->AsInteger(), t.FieldByName(QStringLiteral("CODE_ACCOUNTS_DEBET"))->AsString(),
                        t.FieldByName(QStringLiteral("CODE_ACCOUNTS_KREDIT"))->AsString(), t.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency()});
    // 60.1 debits 50 twice (one pair row) ; 50 debits 60.2 ; 4115 ; 601.
    const std::vector<std::tuple<int, QString, QString, Currency>> expected{
        {0, QStringLiteral("4115"), QString(), M("1.11")},     {1, QStringLiteral("4115"), QStringLiteral("60.2"), M("1.11")},
        {0, QStringLiteral("50"), QString(), M("7.33")},       {1, QStringLiteral("50"), QStringLiteral("60.2"), M("7.33")},
        {0, QStringLiteral("60.1"), QString(), M("21.15")},    {1, QStringLiteral("60.1"), QStringLiteral("50"), M("21.15")},
        {0, QStringLiteral("60.2"), QString(), M("10.01")},    {1, QStringLiteral("60.2"), QStringLiteral("60.1"), M("10.01")},
        {0, QStringLiteral("601"), QString(), M("0.07")},      {1, QStringLiteral("601"), QStringLiteral("50"), M("0.07")},
    };
    // Stops the test on a different size, since the loop below indexes expected by the rows'
    // count.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].analit, std::get<0>(expected[i]));
        EXPECT_EQ(rows[i].debet, std::get<1>(expected[i]));
        EXPECT_EQ(rows[i].kredit, std::get<2>(expected[i]));
        EXPECT_EQ(rows[i].sum, std::get<3>(expected[i]));
    }
    // 39.67, each posting once; adding subtotals and pairs together would give twice that.
    EXPECT_EQ(TAccSummMovement::Total(t), M("1.11") + M("7.33") + M("21.15") + M("10.01") + M("0.07"));

    // A debit account with two correspondents: its subtotal, then the two pairs.
    Oper(2024, 3, 2, QStringLiteral("7"), {{A601, A602, M("0.50")}});
    // A set limits the debit side only.
    const qint64 set = Set(QStringLiteral("s"));
    // The set holds 60.1 alone, yet its correspondents 50 and 60.2 still appear, as they stand on
    // the credit side.
    SetRow(set, A601, QString(), 0);
    m.Input.IDAccountsCollects = set;
    m.Input.KreditByName = true;
    MemDataSet s;
    m.Open(db(), &s);
    QStringList got;
    for (s.First(); !s.Eof(); s.Next())
        got << s.FieldByName(QStringLiteral("CODE_ACCOUNTS_KREDIT"))->AsString() + QLatin1Char(':') + s.FieldByName(QStringLiteral("SUMMARY"))->AsString();
    // The entry without a code is the subtotal, 21.15 + 0.50 = 21.65. The texts expect a decimal
    // comma and no trailing zeros.
    EXPECT_EQ(got, (QStringList{QStringLiteral(":21,65"), QStringLiteral("50:21,15"), QStringLiteral("60.2:0,5")}));
    EXPECT_EQ(TAccSummMovement::Total(s), M("21.65"));
    // The period and the storage select the operations.
    m.Input = TAccSummMovementInput();
    // The same day at both ends still finds the operation of that day. Its two postings on storage
    // A make 8.44.
    m.Input.MinDate = Day(2024, 2, 1);
    m.Input.MaxDate = Day(2024, 2, 1);
    m.Input.IDStorage = A;
    MemDataSet p;
    m.Open(db(), &p);
    EXPECT_EQ(TAccSummMovement::Total(p), M("7.33") + M("1.11"));
}
