// The payment dialogs' model: kinds, presets, the checks, the save of the row with its
// bindings in one transaction, and the document numbers.
#include "SettlementsFixture.h"

#include "PaymentEditor.h"
#include "SummaryJoinUnit.h"

using settlements_PaymentEditor = SettlementsTest;

namespace {
// A new payment of the side with the dialog's values filled.
std::unique_ptr<TPaymentEditor> NewEditor(bool in, qint64 org, int64_t sum)
{
    // Load comes before the values are set, because it fills the sum from its last argument and
    // would overwrite them.
    auto e = std::make_unique<TPaymentEditor>(in);
    e->LoadKinds();
    // The arguments are the kind of the preset document, the organisation, the payment's id, the
    // preset document's id and its sum. Payment id 0 means a new payment.
    e->Load(0, org, 0, 0, Currency());
    e->Summa = Currency::fromInt(sum);
    e->DateDoc = dt::EncodeDate(2024, 3, 1);
    e->TypeDoc = 2;
    return e;
}
} // namespace

TEST_F(settlements_PaymentEditor, KindsAndChecks)
{
    TPaymentEditor e(true);
    e.LoadKinds();
    EXPECT_EQ(e.Kinds, (QStringList{QStringLiteral("Наличный расчет (касса)"), QStringLiteral("Наличный расчет - приходные ордера"),
                                    QStringLiteral("Безналичный расчет"), QStringLiteral("Платежная карта")}));
    struct Case
    {
        int64_t sum;
        qint64 org;
        DateTime date;
        const char *want;
    };
    // Each case fills in one more value, and the first one missing is reported, so the cases also
    // fix the order of the checks: sum, client, date.
    const Case cases[] = {
        {0, 0, 0, "Необходимо указать сумму"},
        {5, 0, 0, "Необходимо указать клиента"},
        {5, A, 0, "Необходимо указать дату"},
        {5, A, dt::EncodeDate(2024, 3, 1), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        e.Summa = Currency::fromInt(c.sum);
        e.IdOrg = c.org;
        e.DateDoc = c.date;
        // An empty text means that the values are accepted.
        EXPECT_EQ(e.CheckValues(), QString::fromUtf8(c.want));
    }
}

TEST_F(settlements_PaymentEditor, IncomingSaveBindsByTheRules)
{
    QString err;
    // A new payment without presets is bound oldest first.
    auto e = NewEditor(true, A, 1000);
    // The organisation is locked when it was preset for a new payment and free when a stored
    // payment is edited.
    EXPECT_FALSE(e->OrgEnabled);
    // Save returns the payment's id, or 0 with the reason in err.
    const qint64 p = e->Save(err);
    ASSERT_NE(p, 0);
    EXPECT_TRUE(err.isEmpty());
    const Variant row = uib::UIBQueryValueDB(
        QStringLiteral("select type_doc, number_doc, is_without_joins, id_orgs, summary from in_payments where id = :p"), {p}, db());
    EXPECT_EQ(row.at(0).toInt(), 2);
    // No number was entered, and it is stored as NULL rather than as an empty text.
    EXPECT_TRUE(row.at(1).isNull());
    EXPECT_EQ(row.at(2).toInt(), 0);
    EXPECT_EQ(row.at(3).toInt64(), A);
    // The 1000 is used up in order: 200 for S, 600 for C1, and the remaining 200 as a part payment
    // of C2.
    EXPECT_EQ(Joins(p), (QStringList{J("S", S, Money(200)), J("C", C1, Money(600)), J("C", C2, Money(200))}));

    // "Without joins" on editing removes them and is stored.
    TPaymentEditor edit(true);
    // With a payment id the other arguments stay empty; organisation and sum come from the stored
    // row.
    edit.Load(0, 0, p, 0, Currency());
    EXPECT_EQ(edit.Summa, Money(1000));
    EXPECT_TRUE(edit.OrgEnabled);
    edit.WithoutJoins = true;
    EXPECT_EQ(edit.Save(err), p);
    EXPECT_EQ(Value(QStringLiteral("select is_without_joins from in_payments where id = :p"), {p}).toInt(), 1);
    EXPECT_TRUE(Joins(p).isEmpty());

    // Automatic binding switched off for this save.
    auto off = NewEditor(true, A, 300);
    // The documents of A are open again after the edit above, so without this flag the 300 would
    // be bound.
    off->NotAuto = true;
    const qint64 p2 = off->Save(err);
    ASSERT_NE(p2, 0);
    EXPECT_TRUE(Joins(p2).isEmpty());

    // Paying a contract: the entered sum, not the preset one, goes to that contract.
    TPaymentEditor pay(true);
    pay.Load(jdContract, A, 0, C1, Money(600));
    EXPECT_EQ(pay.Summa, Money(600));
    pay.Summa = Money(150);
    pay.DateDoc = dt::EncodeDate(2024, 3, 2);
    const qint64 p3 = pay.Save(err);
    // All 150 go to the preset contract, although S comes earlier in the order of automatic
    // binding.
    EXPECT_EQ(Joins(p3), QStringList{J("C", C1, Money(150))});

    // A binding error leaves no row and is handed back.
    const qint64 before = Value(QStringLiteral("select count(*) from in_payments")).toInt64();
    TPaymentEditor bad(true);
    // Invoice rows are a kind the binding refuses, which makes the save fail after the values have
    // passed their checks.
    bad.Load(jdInvoiceRows, A, 0, 55, Money(10));
    bad.DateDoc = dt::EncodeDate(2024, 3, 2);
    EXPECT_EQ(bad.Save(err), 0);
    EXPECT_EQ(err, QStringLiteral("Привязка к товарам накладных пока в разработке."));
    // The payment and its bindings share a transaction, so the refused binding takes the payment's
    // row with it.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_payments")).toInt64(), before);
}

TEST_F(settlements_PaymentEditor, OutgoingSave)
{
    QString err;
    const qint64 supplier = Contract(false, A, 2024, 1, 3, Money(300));
    TPaymentEditor pay(false);
    pay.Load(jdContract, A, 0, supplier, Money(300));
    // Lower than the preset 300, so the binding shows which of the two sums was used.
    pay.Summa = Money(120);
    pay.DateDoc = dt::EncodeDate(2024, 3, 2);
    const qint64 q = pay.Save(err);
    ASSERT_NE(q, 0);
    EXPECT_EQ(Joins(q, QStringLiteral("out")), QStringList{J("C", supplier, Money(120))});

    // Without a supplier contract preset nothing is bound.
    TPaymentEditor other(false);
    // Unlike the incoming side, an outgoing payment has no automatic binding to fall back on: with
    // a preset of another kind it is saved unbound.
    other.Load(jdServiceParticipant, A, 0, S, Money(50));
    other.Summa = Money(50);
    other.DateDoc = dt::EncodeDate(2024, 3, 2);
    const qint64 q2 = other.Save(err);
    EXPECT_TRUE(Joins(q2, QStringLiteral("out")).isEmpty());

    TPaymentEditor edit(false);
    edit.Load(0, 0, q, 0, Currency());
    edit.WithoutJoins = true;
    EXPECT_EQ(edit.Save(err), q);
    // Switching to "without joins" also removes stored bindings on the outgoing side.
    EXPECT_TRUE(Joins(q, QStringLiteral("out")).isEmpty());
}

TEST_F(settlements_PaymentEditor, NumbersFollowEachOther)
{
    for (bool in : {true, false}) {
        SCOPED_TRACE(in);
        TPaymentEditor e(in);
        e.AddNumber();
        const QString first = e.NumberDoc;
        // Stops here on an empty number, since toLongLong would turn it into 0 and blur the
        // comparison below.
        ASSERT_FALSE(first.isEmpty());
        e.AddNumber();
        // The second number follows the first although no payment was saved between the two calls.
        EXPECT_EQ(e.NumberDoc.toLongLong(), first.toLongLong() + 1);
    }
}

TEST_F(settlements_PaymentEditor, DateLimitOfEditing)
{
    const qint64 p = Payment(true, A, Money(100), 2024, 3, 1);
    // The payment is dated 1 March, before this limit, so its editing is restricted.
    dm()->Ini()->SetMinDateDocsEdit(dt::EncodeDate(2024, 3, 5));
    UserProgram()->SetUserLevel(5);
    TPaymentEditor e(true);
    e.Load(0, 0, p, 0, Currency());
    EXPECT_FALSE(e.OkEnabled);
    EXPECT_FALSE(e.CheckOk());
    // value(0) yields an empty text when there was no warning, so the comparison fails instead of
    // reading past the list.
    EXPECT_EQ(Alerts(mtWarning).value(0),
              QStringLiteral("Действует ограничение на редактирование документов с указанными датами: 01.03.2024"));

    // The limit does not apply at level 0: the same payment under the same date limit can be
    // edited and saved.
    UserProgram()->SetUserLevel(0); // an administrator
    TPaymentEditor admin(true);
    admin.Load(0, 0, p, 0, Currency());
    EXPECT_TRUE(admin.OkEnabled);
    EXPECT_TRUE(admin.CheckOk());
    admin.Summa = Money(90);
    // Keeps the save to the payment's row, without binding the new sum to documents.
    admin.NotAuto = true;
    QString err;
    EXPECT_EQ(admin.Save(err), p);
    EXPECT_EQ(Value(QStringLiteral("select summary from in_payments where id = :p"), {p}).toCurrency(), Money(90));
}
