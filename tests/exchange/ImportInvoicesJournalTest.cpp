// The import register journal over a seeded register: the list statement's filters and sorts
// (through the background thread), the total as money, the counts and dates of an entry, the
// answer texts, the colour rules, the deletion mark, the storage check and the source packet.
#include "JournalSeed.h"

#include "ShowColumnProperties.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using exchange_register_journal = JournalTest;

// Every case starts from a default filter, changes it in one or two ways and compares the numbers
// of the listed entries, order included, so an entry that is missing, extra or out of place fails.
// The second half keeps one filter and varies only the sort. Entry number n has the ID E[n - 1].
TEST_F(exchange_register_journal, FiltersAndSortsListTheExpectedEntries)
{
    struct Case
    {
        const char *name;
        // A std::function and not a plain function pointer, because some of the setters capture an
        // ID.
        std::function<void(ImportInvoicesJournalFilter &)> set;
        QList<int> expected;
    };
    // Copies with names of their own, which the setters of the two "chosen" cases can capture by
    // value.
    const qint64 p2 = P2, s1 = S1;
    // An invoice made from an entry is what counts as accepted: 2 and 4 are the whole "accepted"
    // list and are the two missing from "not accepted".
    Invoice(2, dt::EncodeDate(2026, 3, 3));
    Invoice(4, dt::EncodeDate(2026, 3, 4));
    // The 30 entries less 7, 14, 21 and 28, which carry the deletion mark. Lists below that seem
    // to have a gap, such as 18 followed by 24 in "storage found", lack one of these four.
    const QList<int> notDeleted = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 29, 30};
    // Keeps the ascending order of notDeleted, which the comparison needs. Dropping 5 and 10, for
    // example, leaves 24 of the 26 numbers.
    auto without = [&](QList<int> drop) {
        QList<int> r;
        for (int n : notDeleted)
            if (!drop.contains(n))
                r << n;
        return r;
    };
    QList<int> all;
    for (int i = 1; i <= 30; ++i)
        all << i;
    // Except for "deleted shown", the setters leave HideDeleted at its default, so the marked
    // entries must be absent from their lists too. Typed texts match part of a value: "Аптека 2"
    // finds 2 and 20 to 29 without 21 and 28, and "n-1" finds 1 and 10 to 19 without 14. The two
    // cases with quotes show that a quote stays part of the value: one finds entry 12, the other
    // lists nothing instead of the whole register.
    const std::vector<Case> cases = {
        {"default hides deleted", [](auto &) {}, notDeleted},
        {"deleted shown", [](auto &f) { f.HideDeleted = false; }, all},
        {"withdrawn hidden", [](auto &f) { f.HideRejected = true; }, without({5, 10})},
        {"duplicates hidden", [](auto &f) { f.HideDuplicates = true; }, without({27, 29, 30})},
        {"not accepted", [](auto &f) { f.ImportStatus = 1; }, without({2, 4})},
        {"accepted", [](auto &f) { f.ImportStatus = 2; }, {2, 4}},
        {"answered", [](auto &f) { f.Answer = 2; }, {5, 10, 15, 20, 25, 30}},
        {"EDO ID set", [](auto &f) { f.EdoID = 2; }, {6, 12, 18, 24, 30}},
        {"EDO status empty", [](auto &f) { f.EdoStatus = 1; }, without({6, 12, 18, 24, 30})},
        {"orders", [](auto &f) { f.Orders = 2; }, {3}},
        {"storage found", [](auto &f) { f.StorageFound = 1; }, {3, 6, 9, 12, 15, 18, 24, 27, 30}},
        {"chosen supplier", [p2](auto &f) { f.IDOrg = p2; }, {2, 4, 6, 8, 10, 12, 16, 18, 20, 22, 24}},
        {"typed supplier (our name)", [](auto &f) { f.OrgText = QStringLiteral("Вторая"); }, {2, 4, 6, 8, 10, 12, 16, 18, 20, 22, 24}},
        {"chosen consignee", [s1](auto &f) { f.IDConsignee = s1; }, {3, 6, 9, 12, 15, 18, 24, 27, 30}},
        {"typed consignee", [](auto &f) { f.ConsigneeText = QStringLiteral("Аптека 2"); }, {2, 20, 22, 23, 24, 25, 26, 27, 29}},
        {"number template, any case", [](auto &f) { f.NumberDoc = QStringLiteral("n-1"); }, {1, 10, 11, 12, 13, 15, 16, 17, 18, 19}},
        {"EDO template with a quote", [](auto &f) { f.EdoStatusTemplate = QStringLiteral("о'кей"); }, {12}},
        {"a quote in the number matches nothing", [](auto &f) { f.NumberDoc = QStringLiteral("' or 1=1 or '"); }, {}},
        {"period", [](auto &f) { f.MinDate = f.MaxDate = dt::EncodeDate(2026, 3, 5); }, {4, 24, 26, 27, 29, 30}},
        {"supplier and number", [](auto &f) { f.OrgText = QStringLiteral("Поставщик 2"); f.NumberDoc = QStringLiteral("ДУБ"); }, {26, 27, 29}},
    };
    // One journal serves all the loads, so each Load has to replace the list of the one before;
    // rows left from an earlier case would show up in the next.
    TImportInvoicesJournal j(FDM.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImportInvoicesJournalFilter f;
        // Set before the case's own changes, so the expected lists can be written in ascending
        // order whatever sort a new filter has.
        f.Sort = 0;
        c.set(f);
        // A failed load stops the test here, since the table would then say nothing about the
        // filter.
        ASSERT_TRUE(j.Load(f));
        EXPECT_EQ(Numbers(Listed(j.Table)), c.expected);
    }
    // The sorts come in pairs: 1 is the reverse of 0, and 3 is the reverse of 2. The order of the
    // second pair, 12, 24, 30, 6, 18, cannot come from the numbers, so a sort value that is
    // ignored is noticed.
    const std::pair<int, QList<int>> sorts[] = {
        {0, {6, 12, 18, 24, 30}}, {1, {30, 24, 18, 12, 6}}, {2, {12, 24, 30, 6, 18}}, {3, {18, 6, 30, 24, 12}}};
    for (const auto &[sort, expected] : sorts) {
        SCOPED_TRACE(sort);
        ImportInvoicesJournalFilter f;
        // Narrows the list to five entries, few enough to write out each order in full.
        f.EdoID = 2;
        f.Sort = sort;
        ASSERT_TRUE(j.Load(f));
        EXPECT_EQ(Numbers(Listed(j.Table)), expected);
    }
}

// Entry 2 gets two rows and two invoices, so a count or a date that mixes the two would come out
// wrong. The expected total is computed from the numbers the journal lists, so deleted entries
// stay out of it.
TEST_F(exchange_register_journal, TotalCountsDatesAndAnswerTexts)
{
    Exec("insert into import_invoices_rows (id_import_invoices, name) values (:e, 'А')", {E[1]});
    Exec("insert into import_invoices_rows (id_import_invoices, name) values (:e, 'Б')", {E[1]});
    // Of the two invoices the earlier one must show in create_invoice_dt, with its time of day:
    // 9:30 on 3 March, not 11:00 on 4 March.
    Invoice(2, dt::EncodeDateTime(2026, 3, 3, 9, 30, 0, 0));
    Invoice(2, dt::EncodeDateTime(2026, 3, 4, 11, 0, 0, 0));
    TImportInvoicesJournal j(FDM.get());
    ASSERT_TRUE(j.Load(ImportInvoicesJournalFilter(), E[1]));
    // The cursor stands on the asked entry.
    EXPECT_EQ(j.CurrentID(), E[1]);
    // Stays 2 although the entry has two invoices as well; rows multiplied by invoices would give
    // 4.
    EXPECT_EQ(j.Table.FieldByName("ROWS_CNT")->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(j.Table.FieldByName("create_invoice_dt")->Value().toDouble(), dt::EncodeDateTime(2026, 3, 3, 9, 30, 0, 0));
    Currency expected;
    // Entry n is worth n * 10.5 plus n raw units: entry 2 gives 21 and 2 raw units. The comparison
    // is made on raw values, so even one raw unit lost in the adding fails.
    for (int n : Numbers(Listed(j.Table)))
        expected += Currency::fromDouble(n * 10.5) + Currency::fromRaw(n);
    EXPECT_EQ(j.Summary.raw(), expected.raw());
    // The sections of a format stand for positive, negative and zero values. The third is a space
    // in both, so a zero is shown as a blank cell.
    EXPECT_EQ(j.Table.FieldByName("summary")->DisplayFormat, QStringLiteral(",0.00;; ;"));
    EXPECT_EQ(j.Table.FieldByName("duplicates_cnt")->DisplayFormat, QStringLiteral("#;; ;"));

    // The text depends on the answer type. Entry 20 gets a question mark and entry 25 an empty
    // text, although the "answered" filter of the test above lists them both.
    const std::pair<int, const char *> texts[] = {{5, "Подтверждено"}, {10, "Отвергнуто"}, {15, "Расхождения"}, {20, "?"}, {25, ""}, {1, ""}};
    for (const auto &[n, text] : texts) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(j.Table.Locate("ID", Variant(E[n - 1])));
        EXPECT_EQ(j.Table.FieldByName("answer_type_txt")->AsString(), QString::fromUtf8(text));
    }
    // A post sets the text again from the type.
    j.Table.Edit();
    // The loop left the cursor on entry 1, whose text was empty, so the text checked below can
    // only come from this post.
    j.Table.FieldByName("answer_type")->SetAsInteger(2);
    j.Table.Post();
    EXPECT_EQ(j.Table.FieldByName("answer_type_txt")->AsString(), QStringLiteral("Отвергнуто"));
}

// JournalRowRules names the rules that hold for the current row, and ApplyJournalRules turns such
// names into the colours of a cell. The test checks the two steps apart.
TEST_F(exchange_register_journal, ColourRulesFollowTemplatesAndFields)
{
    TImportInvoicesJournal j(FDM.get());
    ASSERT_TRUE(j.Load(ImportInvoicesJournalFilter()));
    TJournalColorState st;
    st.NumberTemplate = QStringLiteral("n-1");
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[0])));
    // Typed after loading: rows with the number are painted, others not.
    EXPECT_TRUE(JournalRowRules(j.Table, st).contains("NUMBER_DOC"));
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[1])));
    EXPECT_FALSE(JournalRowRules(j.Table, st).contains("NUMBER_DOC"));
    // Loaded with that template: the highlight stops.
    ImportInvoicesJournalFilter f;
    f.NumberDoc = st.NumberTemplate;
    ASSERT_TRUE(j.Load(f));
    // The rules see only the table and this state, so the template the list was loaded with has to
    // be copied over after each load. Once it equals the typed one, each listed row would match,
    // and the highlight is dropped.
    st.CheckedNumberDoc = j.CheckedNumberDoc;
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[0])));
    EXPECT_FALSE(JournalRowRules(j.Table, st).contains("NUMBER_DOC"));

    ASSERT_TRUE(j.Load(ImportInvoicesJournalFilter()));
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[26])));
    // An empty state has no templates, so what is reported for entry 27 comes from its fields
    // alone.
    const QStringList rules = JournalRowRules(j.Table, TJournalColorState());
    EXPECT_TRUE(rules.contains("DUPLICATES"));
    TShowColumnProperties props;
    DefineJournalRules(props, JournalColorRules());
    for (const auto &[field, coloured] : {std::pair{"number_doc", true}, std::pair{"name_org", true}, std::pair{"summary", false}}) {
        SCOPED_TRACE(field);
        // Font and background start anew for each field, because the call changes them in place
        // and a colour from the field before would pass for this one's.
        CellFont font;
        TColor bg = clWhite;
        ApplyJournalRules(props, {QStringLiteral("DUPLICATES")}, j.Table.FieldByName(field), font, bg);
        // Checks both directions: number_doc and name_org must turn maroon and summary must not,
        // since the rule covers chosen columns and not the whole row.
        EXPECT_EQ(font.Color == clMaroon, coloured);
    }
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[3])));
    EXPECT_TRUE(JournalRowRules(j.Table, TJournalColorState()).contains("SYSTAGEGAIS"));
    EXPECT_FALSE(JournalRowRules(j.Table, TJournalColorState()).contains("NULLEGAISREG"));
}

// Each selected entry is switched by its own state: 1 and 2 become marked while 7, marked before,
// loses its mark.
TEST_F(exchange_register_journal, DeletionMarkTogglesEachSelectedEntry)
{
    TImportInvoicesJournal j(FDM.get());
    ImportInvoicesJournalFilter f;
    // Entry 7 carries the mark, so the default filter would leave it out of the list.
    f.HideDeleted = false;
    ASSERT_TRUE(j.Load(f));
    j.Selected = {E[0], E[1], E[6]}; // entry 7 is marked
    j.ToggleDeleted();
    EXPECT_TRUE(Value("select date_deleted from import_invoices where id = :id", {E[6]}).isNull());
    EXPECT_FALSE(Value("select date_deleted from import_invoices where id = :id", {E[0]}).isNull());
    EXPECT_FALSE(Value("select date_deleted from import_invoices where id = :id", {E[1]}).isNull());
    const QStringList alerts = Alerts(mtCustom);
    ASSERT_EQ(alerts.size(), 3);
    // Counted instead of compared in order, so the test does not depend on the sequence in which
    // the selection is walked.
    EXPECT_EQ(alerts.count("|Документы помечены как удаленные"), 2);
    EXPECT_EQ(alerts.count("|Снята пометка на удаление с документов"), 1);
    // The list keeps them until it is loaded again.
    EXPECT_EQ(j.Table.RecordCount(), 30);
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[0])));
    EXPECT_FALSE(j.Table.FieldByName("date_deleted")->IsNull());
    // One entry: the singular form.
    j.Selected.clear();
    // With no selection the call works on the row under the cursor. That is entry 1, marked a
    // moment ago, so this time the mark is taken off.
    j.ToggleDeleted();
    EXPECT_EQ(Alerts(mtCustom).last(), "|Снята пометка на удаление с документа");
}

// The three codes lead to entries 1, 8 and 2. Entry 1 is found by the code "C-1", entry 8 by its
// consignee name "Аптека 8" standing in the code column, and entry 2 must be left alone because it
// has an invoice.
TEST_F(exchange_register_journal, StorageCheckResolvesConsigneesByCodeThenName)
{
    const qint64 s2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    Exec("insert into orgs_codes (id_orgs_external, id_orgs_internal, code) values (:o, :s, 'C-1')", {P1, s2});
    Exec("insert into orgs_codes (id_orgs_external, id_orgs_internal, code) values (:o, :s, 'Аптека 8')", {P2, s2});
    Exec("insert into orgs_codes (id_orgs_external, id_orgs_internal, code) values (:o, :s, 'C-2')", {P2, s2});
    // Makes entry 2 accepted. Without it the code "C-2" added above would be free to resolve this
    // entry, and the zero expected below would not hold.
    Invoice(2, dt::EncodeDate(2026, 3, 3));
    TImportInvoicesJournal j(FDM.get());
    ASSERT_TRUE(j.Load(ImportInvoicesJournalFilter()));
    // The current entry is already accepted: nothing changes.
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[1])));
    // Variant 1 looks at the current entry only; variant 3, further down, goes on to others and
    // finds entries 1 and 8.
    EXPECT_EQ(j.CheckStorages(1), 0);
    EXPECT_EQ(Alerts(mtCustom).last(), "Операция завершена|Найдено записей: 0");
    EXPECT_TRUE(Value("select id_consignee from import_invoices where id = :id", {E[1]}).isNull());

    EXPECT_EQ(j.CheckStorages(3), 2);
    // The cursor came back to its row.
    EXPECT_EQ(j.CurrentID(), E[1]);
    EXPECT_EQ(Alerts(mtCustom).last(), "Операция завершена|Найдено записей: 2");
    for (int n : {1, 8}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Value("select id_consignee from import_invoices where id = :id", {E[n - 1]}).toInt64(), s2);
        // The loaded table shows the storage's name as well, without another Load.
        ASSERT_TRUE(j.Table.Locate("ID", Variant(E[n - 1])));
        EXPECT_EQ(j.Table.FieldByName("name_consignee_internal")->AsString(), QStringLiteral("Склад 2"));
    }
    // A variant outside the known ones brings a warning that names the number.
    j.CheckStorages(4);
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|Неверно указан вариант: 4"));
}

TEST_F(exchange_register_journal, SourcePacketIsWrittenOwnerOnly)
{
    const QByteArray zip = ZipBytesAsFile("<packet/>", QStringLiteral("invoice.xml"));
    Exec("update import_invoices set packdata = :p where id = :id", {Variant(zip), E[0]});
    TImportInvoicesJournal j(FDM.get());
    ASSERT_TRUE(j.Load(ImportInvoicesJournalFilter()));
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[1])));
    // An entry without packet data gives an empty file name and a warning, so a caller has to test
    // the name before using it.
    EXPECT_TRUE(j.WriteSourceData().isEmpty());
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith("|Исходных данных в данной записи нет"));
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[0])));
    const QString file = j.WriteSourceData();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("tmp_pack_"));
    EXPECT_TRUE(file.endsWith(".zip"));
    // Comparing with an empty permission set means that neither the group nor others may read the
    // file.
    EXPECT_EQ(QFile(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray item;
    // The stored bytes must come back as a whole archive, so the item is unpacked and compared and
    // not just the file's presence checked.
    EXPECT_TRUE(UnzipStreamToStream(f.readAll(), item, QStringLiteral("invoice.xml")));
    EXPECT_EQ(item, "<packet/>");
    // The file stays on disk after the call, so the test removes it itself.
    QFile::remove(file);

    TImportInvoicesJournal::TOrgCodeTemplate t;
    ASSERT_TRUE(j.Table.Locate("ID", Variant(E[2])));
    // The template is filled from the current row: entry 3 gives its supplier, its storage and the
    // supplier's code for that storage, ready for a new line of codes.
    ASSERT_TRUE(j.SupplierCodeTemplate(t));
    EXPECT_EQ(t.IDOrgsExternal, P1);
    EXPECT_EQ(t.IDOrgsInternal, S1);
    EXPECT_EQ(t.Code, QStringLiteral("C-3"));
}

} // namespace
