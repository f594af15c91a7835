// The invoice tables' records: every column a record lists is a column of its table in the
// schema, and a record writes exactly the columns its caller set, Null included, in the order of
// the table's list.
#include "InInvoiceWriter.h"
#include "OutInvoiceWriter.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QSet>

namespace {

template <class Record>
QStringList namesOf()
{
    QStringList names;
    for (const docsave::Column<Record> &c : Record::List())
        names << QString::fromLatin1(c.Name);
    return names;
}

class core_InvoiceWriters : public DbTest
{
};

} // namespace

TEST_F(core_InvoiceWriters, EveryColumnOfARecordIsAColumnOfItsTable)
{
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("IN_INVOICES"), namesOf<TInInvoiceHeader>()},
        {QStringLiteral("IN_INVOICES_ROWS"), namesOf<TInInvoiceRow>()},
        {QStringLiteral("IN_INVOICES_MARKS"), namesOf<TInInvoiceMark>()},
        {QStringLiteral("OUT_INVOICES"), namesOf<TOutInvoiceHeader>()},
        {QStringLiteral("OUT_INVOICES_ROWS"), namesOf<TOutInvoiceRow>()},
        {QStringLiteral("OUT_INVOICES_MARKS"), namesOf<TOutInvoiceMark>()},
    };
    for (const auto &[table, columns] : cases) {
        SCOPED_TRACE(table.toStdString());
        QSet<QString> present;
        for (const Variant &v : uib::UIBQueryValuesRowsDB(
                 QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = :t"), {table}, db()))
            present.insert(v.toString().toLower());
        ASSERT_FALSE(present.isEmpty());
        QSet<QString> seen;
        for (const QString &c : columns) {
            EXPECT_TRUE(present.contains(c)) << c.toStdString() << " is not a column of the table";
            EXPECT_FALSE(seen.contains(c)) << c.toStdString() << " is listed twice";
            seen.insert(c);
        }
    }
}

TEST_F(core_InvoiceWriters, ARecordWritesTheColumnsItsCallerSetInTheTablesOrder)
{
    TOutInvoiceMark m;
    EXPECT_TRUE(docsave::ColumnsOf(m).empty());
    // Set out of the list's order; one of them to Null, which is written as NULL.
    m.sent_type = Variant(1);
    m.id_out_invoices_rows = Variant(qint64(42));
    m.sgtin = Variant::null();
    const docsave::Columns c = docsave::ColumnsOf(m);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_STREQ(c[0].first, "id_out_invoices_rows");
    EXPECT_EQ(c[0].second.toInt64(), 42);
    EXPECT_STREQ(c[1].first, "sgtin");
    EXPECT_TRUE(c[1].second.isNull());
    EXPECT_STREQ(c[2].first, "sent_type");
    EXPECT_EQ(c[2].second.toInt(), 1);
    // By name, in any case; a name the table lacks has no member.
    TInInvoiceHeader h;
    ASSERT_NE(docsave::ColumnByName(h, QStringLiteral("NUMBER_DOC_ORGS")), nullptr);
    *docsave::ColumnByName(h, QStringLiteral("NUMBER_DOC_ORGS")) = Variant(QStringLiteral("17"));
    EXPECT_EQ(h.number_doc_orgs.Get().toString(), QStringLiteral("17"));
    EXPECT_EQ(docsave::ColumnByName(h, QStringLiteral("CAN_EXPORT")), nullptr);
}
