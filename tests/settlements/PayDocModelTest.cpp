// The binding window's model: paying and unpaying rows against what the payment can still
// cover, the "all" actions, the manual edit cut to the document's open part, the preset
// document, the accept question and the save of the changed pairs.
#include "SettlementsFixture.h"

#include "PayDocModel.h"
#include "SummaryJoinUnit.h"
#include "Exceptions.h"

using settlements_PayDocModel = SettlementsTest;

namespace {
// Moves to the row of document id of the kind.
void Go(TPayDocModel &m, qint64 id, int kind = 2)
{
    // Returns with the cursor on the row found; the model's row actions and the tests' field reads
    // then work on it. The kind is part of the key, because ids of different document kinds may
    // coincide.
    for (m.Table.First(); !m.Table.Eof(); m.Table.Next())
        if (m.Table.FieldByName(QStringLiteral("ID"))->AsLargeInt() == id
            && m.Table.FieldByName(QStringLiteral("TYPE_DOC"))->AsInteger() == kind)
            return;
    ADD_FAILURE() << "no row " << id;
}
// Also moves the cursor to the row, so a field read straight afterwards belongs to the same
// document.
Currency This(TPayDocModel &m, qint64 id, int kind = 2)
{
    Go(m, id, kind);
    return m.Table.FieldByName(QStringLiteral("SUMMARY_THIS"))->AsCurrency();
}
} // namespace

TEST_F(settlements_PayDocModel, ToggleUsesWhatThePaymentStillCovers)
{
    const qint64 p = Payment(true, A, Money(1000));
    TPayDocModel m;
    m.IdOrg = A;
    m.ThisID = p;
    m.SummaFull = Money(1000);
    m.Open();
    ASSERT_TRUE(m.Table.Active());
    EXPECT_EQ(m.Table.RecordCount(), 3); // S, C1, C2 by date
    // The open balances of all three documents, 500 more than the payment can cover.
    EXPECT_EQ(m.Summa, Money(1500));
    struct Step
    {
        qint64 doc;
        int64_t want, avail;
        const char *status;
    };
    // C1 is paid in full and gets "V", leaving 400. C2 has a larger balance, so it takes just
    // those 400 and gets "+". The same call again clears C2 and frees the 400.
    const Step steps[] = {{C1, 600, 400, "V"}, {C2, 400, 0, "+"}, {C2, 0, 400, ""}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.want);
        Go(m, s.doc);
        // With 0 the action depends on the row: an unpaid one is paid, a paid one is cleared.
        m.PayDoc(0);
        m.ShowSummary();
        EXPECT_EQ(This(m, s.doc), Money(s.want));
        EXPECT_EQ(m.Table.FieldByName(QStringLiteral("STATUS"))->AsString(), QString::fromUtf8(s.status));
        EXPECT_EQ(m.Avail(), Money(s.avail));
    }
    // C2 is back at its loaded value and no longer counts as changed; only C1 is saved.
    EXPECT_EQ(m.ChangedCNT(), 1);
    m.SaveChanges(false, nullptr);
    EXPECT_EQ(Joins(p), (QStringList{J("C", C1, Money(600))}));
}

TEST_F(settlements_PayDocModel, PayAllThenTakeTheBoundSumAsThePayments)
{
    const qint64 d = Org(QStringLiteral("D"));
    const qint64 k1 = Contract(true, d, 2024, 1, 1, Money(800)), k2 = Contract(true, d, 2024, 1, 2, Money(800)),
                 k3 = Contract(true, d, 2024, 1, 3, Money(800));
    const qint64 p = Payment(true, d, Money(1000));
    TPayDocModel m;
    m.IdOrg = d;
    m.ThisID = p;
    m.SummaFull = Money(1000);
    m.Open();
    // Unlike the single-row action, this does not stop at the payment's 1000: all three contracts
    // are paid in full, 3 x 800 = 2400.
    m.PayAll(1);
    EXPECT_EQ(m.SummaThis, Money(2400));
    EXPECT_EQ(m.ChangedCNT(), 3);
    // The answer has to be queued before AskSaveSummary puts the question.
    port().PushAnswer(1); // "Принять сумму привязок как итоговую"
    const int save = m.AskSaveSummary();
    EXPECT_EQ(save, 1);
    const auto asked = port().Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Сумма привязок не равна требуемой.\rИсправить требуемую сумму или игнорировать расхождение?"));
    // True makes the save write the bound 2400 as the payment's sum as well; the bindings are
    // stored either way.
    m.SaveChanges(save == 1, nullptr);
    EXPECT_EQ(Value(QStringLiteral("select summary from in_payments where id = :p"), {p}).toCurrency(), Money(2400));
    EXPECT_EQ(Joins(p), (QStringList{J("C", k1, Money(800)), J("C", k2, Money(800)), J("C", k3, Money(800))}));

    // Unpaying everything and keeping the payment's sum ("Принять как есть").
    m.Open();
    m.PayAll(-1);
    EXPECT_EQ(m.SummaThis, Currency());
    // The accepted save raised the stored sum to 2400, and the model is given the same figure.
    // With 0 bound, the two sums differ again.
    m.SummaFull = Money(2400);
    port().PushAnswer(5);
    EXPECT_EQ(m.AskSaveSummary(), 0);
    // False leaves the payment's sum alone, while the cleared rows lose their stored bindings.
    m.SaveChanges(false, nullptr);
    EXPECT_TRUE(Joins(p).isEmpty());
    EXPECT_EQ(Value(QStringLiteral("select summary from in_payments where id = :p"), {p}).toCurrency(), Money(2400));
}

TEST_F(settlements_PayDocModel, ManualEditIsCutToTheOpenPart)
{
    const qint64 d = Org(QStringLiteral("D"));
    const qint64 k = Contract(true, d, 2024, 1, 1, Money(800));
    const qint64 other = Payment(true, d, Money(100));
    // Another payment already holds 100 of the contract, so 800 - 100 = 700 remain open to this
    // one.
    Join(other, k, Money(100));
    const qint64 p = Payment(true, d, Money(1000));
    TPayDocModel m;
    m.IdOrg = d;
    m.ThisID = p;
    m.SummaFull = Money(1000);
    m.Open();
    Go(m, k);
    m.SetSummaryThis(Money(900));
    // The limit is the document's open part, not the payment: 1000 would have covered the 900.
    EXPECT_EQ(This(m, k), Money(700));
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Оплачиваемая сумма больше допустимой в данном документе, выставлено в максимум")});
    EXPECT_EQ(m.Table.FieldByName(QStringLiteral("SUMMARY_BALANCE"))->AsCurrency(), Currency());
    EXPECT_EQ(m.SummaThis, Money(700));
    m.SetSummaryThis(Money(50));
    // The balance is worked out from the open 700 each time, 700 - 50 = 650, not from the zero
    // left by the previous edit.
    EXPECT_EQ(m.Table.FieldByName(QStringLiteral("SUMMARY_BALANCE"))->AsCurrency(), Money(650));
    EXPECT_EQ(m.Table.FieldByName(QStringLiteral("STATUS"))->AsString(), QStringLiteral("+"));
    EXPECT_EQ(m.SummaThis, Money(50));
}

TEST_F(settlements_PayDocModel, PresetDocumentOfANewPaymentAndRefusedLoads)
{
    // A new payment (ThisID 0) meant for C1 starts with C1's whole balance on it.
    TPayDocModel m;
    m.IdOrg = A;
    m.ThisDOC = C1;
    // The kind goes with the id, since the id alone does not say which sort of document is meant.
    m.ThisTypedoc = jdContract;
    m.Open();
    EXPECT_EQ(This(m, C1), Money(600));
    EXPECT_EQ(This(m, S, 3), Currency());
    // The preset counts as a change although nobody touched the row, so it is saved with the
    // payment later.
    EXPECT_EQ(m.ChangedCNT(), 1);
    m.SaveChanges(false, nullptr); // nothing while the payment is not saved
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payment_joins")).toInt(), 0);

    struct Case
    {
        bool in;
        qint64 org;
        const char *warning;
    };
    // The outgoing side is refused even with an organisation given; the incoming side is refused
    // without one.
    const Case cases[] = {{false, A, "Работа с поставщиками еще в разработке. Обратитесь в техподдержку"}, {true, 0, "Не указана организация"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.warning);
        // Drops the warnings of the previous case, so that the list compared below holds this
        // one's alone.
        port().Clear();
        TPayDocModel r;
        r.IsPayIn = c.in;
        r.IdOrg = c.org;
        r.Open();
        EXPECT_FALSE(r.Table.Active());
        EXPECT_EQ(Alerts(mtWarning), QStringList{QString::fromUtf8(c.warning)});
    }
}

TEST_F(settlements_PayDocModel, PaymentIDIsAParameterAndSavingAMissingPaymentWritesNothing)
{
    TPayDocModel m;
    m.IdOrg = A;
    // An id with no payment behind it, and distinctive enough to be searched for in the SQL text.
    m.ThisID = 987654;
    std::vector<Variant> params;
    QStringList names;
    const QString sql = m.LoadSQL(params, names);
    EXPECT_FALSE(sql.contains(QLatin1String("987654")));
    // A name is listed once for each place it is used in the statement, so repeats are expected.
    EXPECT_EQ(names, (QStringList{QStringLiteral("this_id"), QStringLiteral("id_org"), QStringLiteral("this_id"), QStringLiteral("id_org")}));
    m.Open();
    Go(m, C1);
    // Makes a changed pair, so that the save has something it could write.
    m.PayDoc(1);
    m.ShowSummary();
    try {
        m.SaveChanges(true, nullptr);
        ADD_FAILURE() << "saved";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не найдена запись 987654 в карточке контрагента"));
    }
    // The exception must leave no binding behind, not even that of the paid row.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payment_joins")).toInt(), 0);
}
