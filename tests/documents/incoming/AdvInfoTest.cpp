// Additional header fields, document side: the definitions read, the stored text of values,
// the reason lists, and the values an opened invoice loads.
#include "InInvoiceFixture.h"

#include "AddInfoTypesUnit.h"
#include "Exceptions.h"
#include "ThrowsWithText.h"

using incoming_AdvInfo = InInvoiceTest;

// Null and date 0 both become empty text, so a date that was never set does not show up as a real
// day. Booleans are stored as 1 and 0, and a number takes a decimal comma: 12.5 becomes "12,5".
TEST_F(incoming_AdvInfo, StoredTextOfValues)
{
    struct C
    {
        const char *what;
        Variant value;
        const char *want;
    } cases[] = {
        {"null", Variant::null(), ""},
        {"true", Variant(true), "1"},
        {"false", Variant(false), "0"},
        {"date 0", Variant::fromDateTime(0), ""},
        {"number", Variant(12.5), "12,5"},
        {"text", Variant(QStringLiteral("абв")), "абв"},
        {"date", Variant::fromDateTime(dt::EncodeDate(2024, 3, 10)), "10.03.2024"},
    };
    for (const C &c : cases)
        EXPECT_EQ(AdvInfoValueToStr(c.value), QString::fromUtf8(c.want)) << c.what;
}

TEST_F(incoming_AdvInfo, DefinitionsAndReasonLists)
{
    // Type 7 is a code the program has no name for, and color2 is left out on purpose; the checks
    // below show what both read as.
    Exec("insert into in_invoices_adv_names (name, typeid, isenabled, color1) values ('Срок', 7, 1, 255)");
    Exec("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Скрытое', 1, 0)");
    ArrAdvInfoTypes all, enabled;
    GetAdvInfoTypes(QStringLiteral("in_invoices_adv_names"), false, all, db());
    GetAdvInfoTypes(QStringLiteral("in_invoices_adv_names"), true, enabled, db());
    // The sizes are asserted before enabled[0] is used, as indexing an empty array would be
    // undefined behaviour.
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_EQ(enabled[0].Name, QStringLiteral("Срок"));
    EXPECT_EQ(enabled[0].TypeID, aitString) << "an unknown code reads as text";
    EXPECT_EQ(enabled[0].color1, 255);
    EXPECT_EQ(enabled[0].color2, 0);
    EXPECT_EQ(AdvInfoTypeName(7), QStringLiteral("Неизвестный тип"));
    // A table name cannot be bound as an SQL parameter, so the argument must be a plain name. The
    // message repeats the refused text in full.
    EXPECT_TRUE(ThrowsWithText([&] { GetAdvInfoTypes(QStringLiteral("in_invoices_adv_names; delete from orgs"), false, all, db()); }, QStringLiteral("Недопустимое имя таблицы: in_invoices_adv_names; delete from orgs")));

    // A field is shown when its list is blank, when no reason is set (0), or when the reason's
    // code is in the list. "A1;B2" admits B2 but not C3, and "A1, B2" does not admit "b2".
    struct R
    {
        const char *list;
        qint64 reason;
        const char *code;
        bool shown;
    } reasons[] = {{"A1;B2", 0, "", true}, {"A1;B2", 5, "B2", true}, {"A1, B2", 5, "b2", false},
                   {"A1;B2", 5, "C3", false}, {"  ", 5, "C3", true}};
    for (const R &r : reasons)
        EXPECT_EQ(AdvInfoReasonAdmits(QString::fromLatin1(r.list), r.reason, QString::fromLatin1(r.code)), r.shown)
            << r.list << " / " << r.code;
}

// Each read sees the definitions as committed at that moment (another workstation adds,
// switches and removes them between two reads).
TEST_F(incoming_AdvInfo, DefinitionsChangedElsewhereAreReadAgain)
{
    const QString table = QStringLiteral("in_invoices_adv_names");
    // Every call fills a fresh array from the database. The names are sorted so that the checks do
    // not hang on the order in which the rows come back.
    auto names = [&](bool onlyEnabled) {
        ArrAdvInfoTypes arr;
        GetAdvInfoTypes(table, onlyEnabled, arr, db());
        QStringList out;
        for (const TAdvInfoTypes &t : arr)
            out << t.Name;
        out.sort();
        return out;
    };
    // This read comes before the first insert on purpose: an empty list remembered from here would
    // fail the next check.
    EXPECT_TRUE(names(false).isEmpty());
    Exec("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Срок', 0, 1)");
    EXPECT_EQ(names(true), QStringList{QStringLiteral("Срок")});
    Exec("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Рейс', 0, 0)");
    // The new field is switched off, so only the unfiltered list gains it.
    EXPECT_EQ(names(true), QStringList{QStringLiteral("Срок")});
    EXPECT_EQ(names(false), (QStringList{QStringLiteral("Рейс"), QStringLiteral("Срок")}));
    Exec("update in_invoices_adv_names set isenabled = 1 where name = 'Рейс'");
    EXPECT_EQ(names(true), (QStringList{QStringLiteral("Рейс"), QStringLiteral("Срок")}));
    Exec("delete from in_invoices_adv_names where name = 'Срок'");
    // Asked without the filter, to tell a row that is gone from one that is merely switched off.
    EXPECT_EQ(names(false), QStringList{QStringLiteral("Рейс")});
}

TEST_F(incoming_AdvInfo, AnOpenedInvoiceLoadsItsValues)
{
    const qint64 a = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Рейс', 0, 1) returning id");
    const qint64 b = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Пломба', 0, 1) returning id");
    const qint64 inv = Invoice();
    Exec("insert into in_invoices_adv_values (id_in_invoices, id_in_invoices_adv_names, fvalue) values (:i, :n, 'X-1')", {inv, a});
    Exec("insert into in_invoices_adv_values (id_in_invoices, id_in_invoices_adv_names, fvalue) values (:i, :n, '77')", {inv, b});
    // An editor that refuses the first value: the alert names it and the second still loads.
    Doc().PutAdvInfoValue = [a](qint64 id, const Variant &) {
        // Throws for field a alone, so one opening covers both a refused and an accepted value.
        if (id == a)
            throw Exception(QStringLiteral("refused"));
        return true;
    };
    // The hook has to be in place by now, because the values are handed to it while the invoice
    // loads. Its exception ends as an alert, and the invoice still opens.
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened());
    EXPECT_EQ(Alerts(mtError), QStringList{QStringLiteral("Ошибка|Не могу проинициализировать дополнительную переменную :(")
                                           + QString::number(a) + QStringLiteral(",X-1)")});
    // A refused value is not kept. For b, at() throws if the value is missing, so a lost value
    // cannot pass as an empty one.
    EXPECT_EQ(Doc().AdvInfoValues.count(a), 0u);
    EXPECT_EQ(Doc().AdvInfoValues.at(b).toString(), QStringLiteral("77"));
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    EXPECT_TRUE(Doc().AdvInfoValues.empty()) << "New clears them";
}
