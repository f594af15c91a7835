// The import register on a fresh database: duplicate counts at insert, the cascade and the
// change logs on delete, the generation journal keeping 0, and the insert helper writing an
// entry whole or not at all.
#include "DateTime.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "ImportRegister.h"
#include "TestDatabase.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

namespace {

// Checks what the database itself does for the import register, next to the helper that writes
// entries to it. Tests build an entry in memory, pass it to InsertImportInvoice and then read
// counts and columns back with plain queries. The deletion test also reads the change logs through
// isql, after closing its own connections.
class exchange_register : public DbTest
{
protected:
    // Runs one writing statement and gives back the first value it returns. The statement
    // therefore has to end in a "returning" clause, and that is why the delete further down has
    // one too.
    qint64 Insert(const QString &sql, const fb::VarArr &values = {})
    {
        qint64 id = 0;
        fb::RunOnDatabase(db(), true, [&](fb::Transaction *tr) { id = fb::QueryValue(tr, sql, values).toInt64(); });
        return id;
    }
    // The smallest header the tests need. A null org makes an entry without a supplier, which
    // matters for the duplicate count. Column names may be in either case, as "systag" beside
    // "ID_ORGS" shows.
    static ImportRegisterEntry Entry(const Variant &org, const char *number)
    {
        ImportRegisterEntry e;
        e.Header = {{"systag", "AUTO_IMPORT"}, {"ID_ORGS", org}, {"DATE_DOC", Variant::fromDateTime(dt::EncodeDate(2026, 3, 1))},
                    {"NUMBER_DOC", number}, {"NAME_ORG", "ООО Поставщик"}};
        return e;
    }
    qint64 Count(const char *table)
    {
        // A table name cannot be a query parameter, so it is put into the text; callers pass
        // literals only.
        return fb::QueryValueDB(db(), QStringLiteral("select count(*) from %1").arg(QLatin1String(table)), {}).toInt64();
    }
};

// A duplicate has the same supplier and the same number. Three alike entries get 0, 1 and 2, the
// number of those already there. All are read after the last insert, so the first one's 0 also
// shows that older entries are not counted again.
TEST_F(exchange_register, DuplicatesAreCountedOnceAtInsert)
{
    const qint64 org = Insert("insert into orgs (name) values ('Поставщик') returning id");
    std::vector<qint64> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(InsertImportInvoice(db(), Entry(Variant(org), "N-1")));
    // The same number without a supplier is no duplicate, and it gets 0.
    const qint64 egais = InsertImportInvoice(db(), Entry(Variant::null(), "N-1"));
    const qint64 other = InsertImportInvoice(db(), Entry(Variant(org), "N-2"));
    const std::pair<qint64, int> expected[] = {{ids[0], 0}, {ids[1], 1}, {ids[2], 2}, {egais, 0}, {other, 0}};
    for (const auto &[id, count] : expected) {
        SCOPED_TRACE(id);
        EXPECT_EQ(fb::QueryValueDB(db(), "select duplicates_cnt from import_invoices where id = :id", {Variant(id)}).toInt(), count);
    }
    // Service columns: the global ID and the row version are set.
    const fb::VarArr row = [&] {
        fb::VarArr r;
        fb::RunOnDatabase(db(), false, [&](fb::Transaction *tr) {
            r = fb::QueryValues(tr, "select id_global, sid, regdt from import_invoices where id = :id", {Variant(ids[0])});
        });
        return r;
    }();
    // Stops the test before the indexing below if the query gave no row.
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].toInt64(), ids[0]);
    EXPECT_FALSE(row[1].isNull());
    EXPECT_FALSE(row[2].isNull());
}

TEST_F(exchange_register, EntryIsWrittenWholeOrNotAtAll)
{
    ImportRegisterEntry e = Entry(Variant::null(), "7");
    ImportRegisterRow r1;
    r1.Values = {{"NAME", "Аспирин"}, {"QUANTITY", 2.5}, {"PRICE", Variant(Currency::fromDouble(12.34))}};
    // One mark of the two is refused, so the sum of isrefused below is 1 while the count is 2.
    r1.Marks = {{"010460000000000121ABC", "0460000000000121ABC", "", false}, {"0104600000000001215XYZ", "", "", true}};
    ImportRegisterRow r2;
    r2.Values = {{"NAME", "Бинт"}};
    e.Rows = {r1, r2};
    const qint64 id = InsertImportInvoice(db(), e);
    EXPECT_EQ(fb::QueryValueDB(db(), "select count(*) from import_invoices_rows where id_import_invoices = :id", {Variant(id)}).toInt(), 2);
    EXPECT_EQ(Count("import_invoices_marks"), 2);
    EXPECT_EQ(fb::QueryValueDB(db(), "select sum(isrefused) from import_invoices_marks", {}).toInt(), 1);

    // A row whose text does not fit its column: nothing of the entry stays.
    ImportRegisterEntry bad = Entry(Variant::null(), "8");
    ImportRegisterRow tooLong;
    // 60 characters for a column of 50. The sound row r2 stands before this one in the entry, so a
    // row written ahead of the failure and left behind would raise the counts at the end.
    tooLong.Values = {{"GTIN", QString(60, QLatin1Char('9'))}};
    bad.Rows = {r2, tooLong};
    EXPECT_TRUE(ThrowsWithText([&] { InsertImportInvoice(db(), bad); }, QStringLiteral("Значение параметра GTIN длиннее 50 символов (60)")));
    // A column the tables do not have is refused before anything is written.
    ImportRegisterEntry unknown = Entry(Variant::null(), "9");
    // Column names become part of the statement's text, so a name is accepted only if it is a
    // known column of the register.
    unknown.Header.push_back({"ID = 1; drop table x", 1});
    EXPECT_TRUE(ThrowsWithText([&] { InsertImportInvoice(db(), unknown); }, QStringLiteral("Неизвестное поле реестра импортированных накладных: ID = 1; drop table x")));
    // One entry and two rows are those of the first, good insert; neither failed entry added
    // anything.
    EXPECT_EQ(Count("import_invoices"), 1);
    EXPECT_EQ(Count("import_invoices_rows"), 2);
}

TEST_F(exchange_register, DeleteCascadesAndLogsEachRow)
{
    ImportRegisterEntry e = Entry(Variant::null(), "5");
    ImportRegisterRow r;
    r.Values = {{"NAME", "Аспирин"}, {"QUANTITY_REFUSED", 1.0}};
    r.Marks = {{"m1", "", "", false}};
    // The same row twice, each with one mark, so two rows and two marks must vanish and be logged.
    e.Rows = {r, r};
    const qint64 id = InsertImportInvoice(db(), e);
    // A journal line about a whole run keeps 0.
    const qint64 line = Insert("insert into import_invoices_save_journal (id_import_invoices, comments) values (0, 'run') returning id");
    Insert("delete from import_invoices where id = :id returning id", {Variant(id)});
    EXPECT_EQ(Count("import_invoices_rows"), 0);
    EXPECT_EQ(Count("import_invoices_marks"), 0);
    CloseAll();
    // A logged deletion has the old values and a null new_id; the conditions on new_id keep log
    // lines of other changes out of the counts. The one-row table rdb$database lets the four
    // subqueries come back as a single record.
    const QString out = testdb::Isql(path(), QStringLiteral(
        "set list on;\n"
        "select (select count(*) from import_invoices_logs where old_id = %1 and new_id is null and old_number_doc = '5') h,\n"
        "       (select count(*) from import_invoices_rows_logs where old_id_import_invoices = %1 and new_id is null) r,\n"
        "       (select count(*) from import_invoices_marks_logs where new_id is null) m,\n"
        "       (select id_import_invoices from import_invoices_save_journal where id = %2) j\n"
        "from rdb$database;\n").arg(id).arg(line));
    // isql pads its list output with blanks and line ends. Folding them gives one line to search:
    // one header, two rows, two marks, and the journal line still at 0.
    const QString flat = out.simplified();
    EXPECT_TRUE(flat.contains("H 1 R 2 M 2 J 0")) << out.toStdString();
}

} // namespace
