// Print packets on a real database: saving new and over, the rows' order, the empty and unknown
// cases, one binding per counterparty and kind, cascade on delete, the packet of an invoice in
// a many-invoice run, and the variant lists by the kinds' masks.
#include "../incoming/OutJournalFixture.h"
#include "PrintPackets.h"

#include <gtest/gtest.h>

// Each test saves its packets first, because Save returns the id that Rows, Bind, Delete and
// PacketForInvoice take afterwards. P() makes a TPrintPackets on the fixture's connection, Forms()
// gives the rows to save, and Error() turns a refusal into its text so it can be compared. Checks
// read the result back through the same object, or with plain SQL where the tables themselves are
// in question. The tests of the variant lists stand apart as a plain TEST: they work on a list of
// file names and need no database.
class incoming_PrintPackets : public OutJournalTest
{
protected:
    TPrintPackets P() { return TPrintPackets(db()); }
    // Both rows have ID 0, so they count as not yet stored. The second has no variant name, so a
    // packet must accept a row without one.
    static QList<TPacketRow> Forms() { return {{0, 1, QStringLiteral("QR: Основная"), 2}, {0, 3, QString(), 1}}; }
    // An empty result means that f threw nothing. Only Exception is caught; anything else leaves
    // the helper and fails the test.
    QString Error(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }
};

TEST_F(incoming_PrintPackets, SaveNewTwiceOverAndRefusals)
{
    TPrintPackets p = P();
    const qint64 a = p.Save(0, 1, QStringLiteral("Опт"), Forms());
    // ID 0 asks for a new packet even when the name is taken, so the names are not unique and only
    // the id tells the two apart.
    const qint64 b = p.Save(0, 1, QStringLiteral("Опт"), Forms());
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(p.List(1), (QList<QPair<qint64, QString>>{{a, QStringLiteral("Опт")}, {b, QStringLiteral("Опт")}}));
    // Both packets were saved under kind 1, so the list of kind 0 has to stay empty.
    EXPECT_TRUE(p.List(0).isEmpty());
    // Stored rows keep their order; saving over with an empty name keeps the name and puts the
    // rows added in the editor (no ID) first.
    QList<TPacketRow> rows = p.Rows(a);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].VarName, QStringLiteral("QR: Основная"));
    EXPECT_EQ(rows[1].DocType, 3);
    rows.append({0, 9, QStringLiteral("FR: Счет"), 3});
    // The stored rows still carry their IDs and the added one has 0. It is last in memory but
    // first when read back: types 1, 3, 9 go in, and 9 comes out ahead of 1.
    p.Save(a, 1, QString(), rows);
    EXPECT_EQ(p.List(1).first().second, QStringLiteral("Опт"));
    const QList<TPacketRow> again = p.Rows(a);
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(again[0].DocType, 9);
    EXPECT_EQ(again[1].VarName, QStringLiteral("QR: Основная"));

    // Each case holds its call as a lambda, so nothing runs while the table is built. The two
    // spaces show that a blank name is refused for a new packet like a missing one, while an empty
    // name on stored packet a is no fault in itself: there the empty rows are refused.
    const struct
    {
        const char *what;
        std::function<void()> f;
        const char *text;
    } cases[] = {{"empty rows", [&] { p.Save(a, 1, QString(), {}); }, "Таблица печатных форм пуста, сохранять нечего!"},
                 {"new without name", [&] { p.Save(0, 1, QStringLiteral("  "), Forms()); }, "Необходимо указать имя варианта"},
                 {"gone", [&] { p.Save(987654321, 1, QStringLiteral("x"), Forms()); }, "Не найден данный вариант в базе"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Error(c.f), QString::fromUtf8(c.text));
    }
    // Still the two packets from the start, so no refused call left a packet behind.
    EXPECT_EQ(p.List(1).size(), 2);
}

TEST_F(incoming_PrintPackets, OneBindingPerOrgAndKindCascadeOnDelete)
{
    TPrintPackets p = P();
    const qint64 a = p.Save(0, 1, QStringLiteral("A"), Forms());
    const qint64 b = p.Save(0, 1, QStringLiteral("B"), Forms());
    const qint64 in = p.Save(0, 0, QStringLiteral("Приход"), Forms());
    p.Bind(a, B1, 1);
    // The same counterparty and kind again: this binding replaces that of packet a, whose count
    // falls to 0. The binding of kind 0 made next lives beside it.
    p.Bind(b, B1, 1);
    p.Bind(in, B1, 0);
    EXPECT_EQ(p.DefaultForOrg(1, B1), b);
    EXPECT_EQ(p.DefaultForOrg(0, B1), in);
    EXPECT_EQ(p.BindingsCount(a), 0);
    EXPECT_EQ(p.BindingsCount(b), 1);
    p.Unbind(B1, 1);
    EXPECT_EQ(p.DefaultForOrg(1, B1), 0);
    // Bound again so that Delete has a binding to take away. After the Unbind above, the last
    // DefaultForOrg check would give 0 whatever Delete did.
    p.Bind(b, B1, 1);
    p.Delete(b);
    EXPECT_FALSE(p.Exists(b));
    EXPECT_EQ(Value("select count(*) from invoices_print_pack_rows where id_invoices_print_pack = :id", {b}).toInt(), 0);
    EXPECT_EQ(p.DefaultForOrg(1, B1), 0);
    // The service columns are kept by the triggers.
    EXPECT_FALSE(Value("select regdt from invoices_print_pack where id = :id", {a}).isNullOrEmpty());
}

TEST_F(incoming_PrintPackets, PacketOfAnInvoiceConsigneeThenBuyerThenChosen)
{
    TPrintPackets p = P();
    const qint64 buyer = p.Save(0, 1, QStringLiteral("Покупатель"), Forms());
    const qint64 consignee = p.Save(0, 1, QStringLiteral("Грузополучатель"), Forms());
    const qint64 chosen = p.Save(0, 1, QStringLiteral("Выбранный"), Forms());
    // Only B1 gets a binding here, so the invoices of other buyers have to fall through to the
    // chosen packet.
    p.Bind(buyer, B1, 1);
    const qint64 C = Id("insert into orgs (name) values ('Грузополучатель') returning id");
    Exec("update out_invoices set id_orgs_consignee = :c where number_doc = 2", {C});
    p.Bind(consignee, C, 1);
    const qint64 inv1 = Out[0], inv2 = Out[1], inv3 = Out[2], inv40 = Out[39]; // B1, B1 + consignee, B2, private
    // With fixed set, a binding beats the chosen packet: inv1 gives the buyer's, and inv2, where
    // both parties have one, the consignee's. inv3 has no binding and takes the chosen packet, or
    // 0 when none is chosen. Without fixed the bindings are passed over, so inv2 gives 0 although
    // two of them fit.
    const struct
    {
        qint64 invoice, chosen;
        bool fixed;
        qint64 expected;
    } cases[] = {{inv1, chosen, true, buyer},  {inv2, chosen, true, consignee}, {inv3, chosen, true, chosen},
                 {inv3, 0, true, 0},           {inv40, 0, true, 0},             {inv1, chosen, false, chosen},
                 {inv2, 0, false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.invoice);
        EXPECT_EQ(p.PacketForInvoice(TInvoiceKind::Outgoing, c.invoice, c.chosen, c.fixed), c.expected);
    }
    EXPECT_EQ(p.InvoiceOrgName(TInvoiceKind::Outgoing, inv3), QStringLiteral("Покупатель 2"));
    EXPECT_EQ(p.InvoiceOrgName(TInvoiceKind::Outgoing, inv40), QString());
}

TEST(incoming_PrintPacketKinds, VariantListsFollowTheKindsMasks)
{
    const QStringList files = {QStringLiteral("Расходная накладная[Основная].qrsa"), QStringLiteral("Расходная накладная[Своя].FR3"),
                               QStringLiteral("Расходная накладнаяVar2[Вторая].xls"), QStringLiteral("TRepoNakl1Form[Встроенная].qrsa"),
                               QStringLiteral("TRepoNakl1Form[Не тот тип].FR3"), QStringLiteral("Приходная накладная[Приход].qrsa"),
                               QStringLiteral("Счет-фактура[СФ].qrsa"), QStringLiteral("TRepoNakl1_SFForm[СФ].qrsa")};
    // The extension gives the prefix and the brackets the name: "Расходная
    // накладная[Основная].qrsa" becomes "QR: Основная". The FR3 file named TRepoNakl1Form is left
    // out, while its .qrsa namesake is listed for types 1 and 2 alike.
    EXPECT_EQ(PacketVariantList(1, TInvoiceKind::Outgoing, files),
              (QStringList{QStringLiteral("QR: Основная"), QStringLiteral("FR: Своя"), QStringLiteral("QR: Встроенная")}));
    EXPECT_EQ(PacketVariantList(2, TInvoiceKind::Outgoing, files), (QStringList{QStringLiteral("XLS: Вторая"), QStringLiteral("QR: Встроенная")}));
    EXPECT_EQ(PacketVariantList(1, TInvoiceKind::Incoming, files), (QStringList{QStringLiteral("QR: Приход")}));
    // Two of the files carry the name СФ, yet the list shows it once.
    EXPECT_EQ(PacketVariantList(3, TInvoiceKind::Incoming, files), (QStringList{QStringLiteral("QR: СФ")}));
    // 0 and 13 lie just outside the twelve types counted below. 0 is also what an unknown type
    // name gives, so such a name leads to an empty list.
    EXPECT_TRUE(PacketVariantList(0, TInvoiceKind::Outgoing, files).isEmpty());
    EXPECT_TRUE(PacketVariantList(13, TInvoiceKind::Outgoing, files).isEmpty());
    EXPECT_EQ(PacketDocTypeByName(QStringLiteral("Счет-фактура")), 3);
    EXPECT_EQ(PacketDocTypeByName(QStringLiteral("Что-то")), 0);
    EXPECT_EQ(PacketDocTypeNames().size(), 12);
}
