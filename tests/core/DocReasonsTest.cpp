// Document reasons and date limits of the data module on a fresh database.
#include "RefLookupsFixture.h"
#include "RefLookups.h"

// Checks how document reasons are classified, looked up and disabled, and which document dates may
// be edited or viewed. Reasons are inserted as rows, while disabled codes and date limits come
// from the settings, which the tests change between calls on the same data module. The date checks
// depend on the fixture's fixed today and on the user level. Their warnings are read back from the
// recording port, so the port has to be cleared between checks.
class core_DocReasons : public RefLookupsTest
{
protected:
    // Inserts a reason whose name equals its code and returns its id. The type may be null.
    qint64 Reason(const QString &code, const Variant &type)
    {
        return Id(QStringLiteral("insert into doc_reasons (code, name, invoice_type) values (:c, :c, :t) returning id"),
                  {Variant(code), type});
    }
};

// The stored type decides: 1 is a transfer, 2 a return, and null reads as 0, an ordinary reason.
// The unknown id 999 gives the same answers as an ordinary one and raises no error.
TEST_F(core_DocReasons, KindsOfReasons)
{
    const qint64 ordinary = Reason(QStringLiteral("П"), Variant::null());
    const qint64 transfer = Reason(QStringLiteral("ПМ"), Variant(1));
    const qint64 ret = Reason(QStringLiteral("В"), Variant(2));
    struct Case { qint64 id; int type; bool transfer, isReturn, either; };
    const Case cases[] = {
        {ordinary, 0, false, false, false},
        {transfer, 1, true, false, true},
        {ret, 2, false, true, true},
        {999, 0, false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dm().RefLookups().Reasons.GetDocReasonType(c.id), c.type) << c.id;
        EXPECT_EQ(dm().RefLookups().Reasons.IsTransfer(c.id), c.transfer) << c.id;
        EXPECT_EQ(dm().RefLookups().Reasons.IsReturn(c.id), c.isReturn) << c.id;
        // The two combined checks differ only in name and must agree for each reason.
        EXPECT_EQ(dm().RefLookups().Reasons.IsReturnOrTransfer(c.id), c.either) << c.id;
        EXPECT_EQ(dm().RefLookups().Reasons.IsTransferOrReturn(c.id), c.either) << c.id;
    }
    EXPECT_EQ(dm().RefLookups().Reasons.GetIDDocReasons(QStringLiteral("В")), ret);
    // Zero means that no reason has this code.
    EXPECT_EQ(dm().RefLookups().Reasons.GetIDDocReasons(QStringLiteral("Х")), 0);
    EXPECT_EQ(dm().RefLookups().Reasons.GetIDDocReasons(QString(40, QLatin1Char('Z'))), 0) << "longer than any code";
    EXPECT_EQ(dm().RefLookups().Reasons.GetOsnov(transfer), QStringLiteral("ПМ"));
    EXPECT_EQ(dm().RefLookups().Reasons.GetOsnov(999), QString());
}

TEST_F(core_DocReasons, DisabledReasons)
{
    const qint64 a = Reason(QStringLiteral("A"), Variant(0));
    Reason(QStringLiteral("B"), Variant(0));
    // The blank after the semicolon is deliberate. The check for one code ignores it and finds B,
    // but the code list keeps it as ' B', which matches no reason, so the id list contains only A.
    // The comparison is exact: "b" and " B" are not disabled.
    dm().Ini()->SetDisabledPROsnov(QStringLiteral("A; B"));
    struct Case { QString code; bool disabled; };
    const Case cases[] = {{QStringLiteral("B"), true}, {QStringLiteral("A"), true}, {QStringLiteral(" B"), false},
                          {QStringLiteral("b"), false}, {QStringLiteral(""), false}, {QStringLiteral("C"), false}};
    for (const Case &c : cases)
        EXPECT_EQ(dm().RefLookups().Reasons.DocReasonIsDisabled(c.code), c.disabled) << c.code.toStdString();
    EXPECT_EQ(dm().RefLookups().Reasons.GetDocReasonDisabledCodes(), QStringLiteral("'A',' B'"));
    EXPECT_EQ(dm().RefLookups().Reasons.GetDocReasonDisabledIDS(), QString::number(a)) << "the item \" B\" keeps its blank";

    // Quotes inside an item stay inside one literal; an over-long item names no reason.
    dm().Ini()->SetDisabledPROsnov(QStringLiteral("O'K,") + QString(40, QLatin1Char('Z')) + QStringLiteral(",A"));
    EXPECT_EQ(dm().RefLookups().Reasons.GetDocReasonDisabledCodes(), QStringLiteral("'O''K','") + QString(40, QLatin1Char('Z')) + QStringLiteral("','A'"));
    EXPECT_EQ(dm().RefLookups().Reasons.GetDocReasonDisabledIDS(), QString::number(a));
    EXPECT_TRUE(dm().RefLookups().Reasons.DocReasonIsDisabled(QStringLiteral("O'K")));

    // An empty setting gives empty lists, so a caller building "in (...)" from them must handle
    // that case itself.
    dm().Ini()->SetDisabledPROsnov(QString());
    EXPECT_EQ(dm().RefLookups().Reasons.GetDocReasonDisabledCodes(), QString());
    EXPECT_EQ(dm().RefLookups().Reasons.GetDocReasonDisabledIDS(), QString());
    EXPECT_FALSE(dm().RefLookups().Reasons.DocReasonIsDisabled(QStringLiteral("A")));
}

// The list of blocked reasons is stored with the finance source and accepts both separators. Codes
// are compared as text, so no reason rows are needed. Id 0 and a source without a list block
// nothing.
TEST_F(core_DocReasons, FinanceSourceFilter)
{
    const qint64 finance = Org(QStringLiteral("Бюджет"));
    const qint64 plain = Org(QStringLiteral("Касса"));
    dm().RefLookups().Orgs.SetOrgAdvVal(finance, QStringLiteral("FilterFinanceOsn"), QStringLiteral("A,B;C"));
    EXPECT_TRUE(dm().RefLookups().Reasons.FinanceIsDisabledForDocReason(finance, QStringLiteral("B")));
    EXPECT_TRUE(dm().RefLookups().Reasons.FinanceIsDisabledForDocReason(finance, QStringLiteral("C")));
    EXPECT_FALSE(dm().RefLookups().Reasons.FinanceIsDisabledForDocReason(finance, QStringLiteral("D")));
    EXPECT_FALSE(dm().RefLookups().Reasons.FinanceIsDisabledForDocReason(0, QStringLiteral("B")));
    EXPECT_FALSE(dm().RefLookups().Reasons.FinanceIsDisabledForDocReason(plain, QStringLiteral("B")));
}

TEST_F(core_DocReasons, DateLimits)
{
    const QString warning = QStringLiteral("Действует ограничение на редактирование документов с указанными датами: ");
    TMyDBIniFile &ini = *dm().Ini();

    // A limit of N days allows today and the N-1 days before it. With 1, only 10 March and later
    // can be edited.
    ini.SetMinDaysDocsEdit(1);
    EXPECT_FALSE(dm().RefLookups().Reasons.CheckMinDateDocsEdit(D(2024, 3, 9), true));
    EXPECT_EQ(Alerts(mtWarning).join("|").toStdString(), (warning + QStringLiteral("09.03.2024")).toStdString());
    EXPECT_TRUE(dm().RefLookups().Reasons.CheckMinDateDocsEdit(D(2024, 3, 10), true));
    // A quarter of a day is 06:00; a time of day does not push the date over the limit.
    EXPECT_TRUE(dm().RefLookups().Reasons.CheckMinDateDocsEdit(D(2024, 3, 10) + 0.25, true));
    // Removes the first warning, so the check below sees only what the next call produces.
    FPort->Clear();
    EXPECT_FALSE(dm().RefLookups().Reasons.CheckMinDateDocsEdit(D(2024, 3, 1), false));
    EXPECT_TRUE(Alerts(mtWarning).isEmpty()) << "no warning unless asked";

    // Zero switches the day limit off, leaving the fixed date, which is itself still allowed.
    ini.SetMinDaysDocsEdit(0);
    ini.SetMinDateDocsEdit(D(2024, 3, 1));
    EXPECT_FALSE(dm().RefLookups().Reasons.CheckMinDateDocsEdit(D(2024, 2, 29), false));
    EXPECT_TRUE(dm().RefLookups().Reasons.CheckMinDateDocsEdit(D(2024, 3, 1), false));
    ini.SetMinDaysDocsEdit(1);

    // User level 0 passes both edit limits, although each of these dates was refused at the normal
    // level.
    UserProgram()->SetUserLevel(0);
    EXPECT_TRUE(dm().RefLookups().Reasons.CheckMinDateDocsEdit(D(2024, 2, 29), true));
    EXPECT_TRUE(dm().RefLookups().Reasons.CheckMinDateDocsEdit(D(2024, 3, 9), true));
    UserProgram()->SetUserLevel(5);

    // With both viewing limits set, the later one applies: 30 days from 10 March reach back to 10
    // February, which is after 1 January.
    ini.SetMinDateSeeDoc(D(2024, 1, 1));
    ini.SetMinDAysSeeDoc(30);
    EXPECT_FALSE(dm().RefLookups().Reasons.CheckMinDateSeeDoc(D(2024, 2, 9)));
    EXPECT_TRUE(dm().RefLookups().Reasons.CheckMinDateSeeDoc(D(2024, 2, 10)));
    // An earlier date is raised to the limit; a date inside the range comes back unchanged.
    EXPECT_EQ(dm().RefLookups().Reasons.CorrectMinDateSeeDoc(D(2023, 5, 1)), D(2024, 2, 10));
    EXPECT_EQ(dm().RefLookups().Reasons.CorrectMinDateSeeDoc(D(2024, 3, 1)), D(2024, 3, 1));
    ini.SetMinDAysSeeDoc(0);
    EXPECT_EQ(dm().RefLookups().Reasons.CorrectMinDateSeeDoc(D(2023, 5, 1)), D(2024, 1, 1));
    // A zero date together with zero days means there is no limit.
    ini.SetMinDateSeeDoc(0);
    EXPECT_TRUE(dm().RefLookups().Reasons.CheckMinDateSeeDoc(D(1999, 1, 1))) << "no limit set";
}
