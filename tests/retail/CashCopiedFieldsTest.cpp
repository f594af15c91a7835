// The receipt's row fields that copy stored columns of the lot, its receipt, its goods and the
// rejected-series look-up are as long as those columns, and a lot whose every such column holds
// its longest value fills a row with each value whole.
#include "CopiedColumns.h"
#include "RetailFixture.h"

#include <gtest/gtest.h>

namespace {

struct Copy
{
    const char *Field;
    const char *Relation;
    const char *Column;
};

// What SetRecord copies, field by field.
const Copy kCopies[] = {
    {"NAME_ORGS", "ORGS", "NAME"},
    {"NAME_ORGS_IN", "ORGS", "NAME"},
    {"CODE_DOC_REASONS_IN", "DOC_REASONS", "CODE"},
    {"info_preq", "IN_INVOICES", "INFO_PREQ"},
    {"SERIA", "CARDS", "SERIA"},
    {"ACTION_LAB", "CARDS", "ACTION_LAB"},
    {"BARCODE", "CARDS", "BARCODE"},
    {"GTIN", "CARDS", "GTIN"},
    {"NAME_PRODUCER", "PRODUCERS", "NAME"},
    {"NAME_COUNTRY", "COUNTRIES", "NAME"},
    {"NAME", "GOODS", "NAME"},
    {"MNN", "GOODS", "MNN"},
    {"CODE", "GOODS", "CODE"},
    {"ARTICLE", "GOODS", "CODE"},
    {"UNITS", "GOODS", "UNITS"},
    {"BARCODE", "GOODS", "BARCODE"},
    {"SERIA_BS", "FIND_IN_BAD_SERIES", "RESULT_SERIA"},
    {"PARAM_BS", "FIND_IN_BAD_SERIES", "RESULT_PARAM"},
    {"NAME_BSL", "FIND_IN_BAD_SERIES", "RESULT_NAME_LETTER"},
    {"TYPENAME_BS", "FIND_IN_BAD_SERIES", "RESULT_TYPENAME"},
};

TEST_F(retail, RowFieldsAreAsLongAsTheColumnsTheyCopyAndTakeTheLongestValues)
{
    for (const Copy &c : kCopies) {
        SCOPED_TRACE(c.Field);
        const int length = copied::ColumnLength(db(), QString::fromLatin1(c.Relation), QString::fromLatin1(c.Column));
        ASSERT_GT(length, 0) << c.Relation << "." << c.Column;
        EXPECT_GE(desk->Receipt().Table().FieldByName(QString::fromLatin1(c.Field))->Size(), length);
    }

    // The lot with a supplier, a receipt reason, a producer of a country and every copied column full.
    const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Страна') returning id"));
    const qint64 producer = Id(QStringLiteral("insert into producers (name, id_countries) values ('Завод', :c) returning id"), {country});
    const qint64 supplier = s->Org(QStringLiteral("Поставщик"), false);
    const qint64 reason = Id(QStringLiteral("insert into doc_reasons (code, name, is_in) values ('ПРХ', 'Приход', 1) returning id"));
    Exec(QStringLiteral("update in_invoices set id_orgs = :o, id_doc_reasons = :r where id = :i"), {supplier, reason, Inv});
    Exec(QStringLiteral("update cards set id_producers = :p where id_goods = :g"), {producer, G});
    std::vector<copied::TextColumn> columns;
    for (const Copy &c : kCopies)
        if (QLatin1String(c.Relation) != QLatin1String("FIND_IN_BAD_SERIES"))
            columns.push_back({QString(), QString::fromLatin1(c.Relation), QString::fromLatin1(c.Column),
                               copied::ColumnLength(db(), QString::fromLatin1(c.Relation), QString::fromLatin1(c.Column))});
    copied::FillLongest(db(), columns);

    DataSet &t = desk->Receipt().Table();
    t.Append();
    t.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(L);
    ASSERT_NO_THROW(desk->Rows().SetRecord());
    const qint64 card = Id(QStringLiteral("select id_cards from in_invoices_rows where id = :l"), {L});
    const std::map<QString, qint64> keys = {{QStringLiteral("ORGS"), supplier},     {QStringLiteral("DOC_REASONS"), reason},
                                            {QStringLiteral("IN_INVOICES"), Inv},   {QStringLiteral("CARDS"), card},
                                            {QStringLiteral("PRODUCERS"), producer}, {QStringLiteral("COUNTRIES"), country},
                                            {QStringLiteral("GOODS"), G}};
    for (const Copy &c : kCopies) {
        const QString relation = QString::fromLatin1(c.Relation);
        // The goods' barcode stands in only for a lot without one; the rejected series have no entry.
        if (!keys.count(relation) || (relation == QLatin1String("GOODS") && QLatin1String(c.Column) == QLatin1String("BARCODE")))
            continue;
        SCOPED_TRACE(c.Field);
        const QString stored = uib::UIBQueryValueDB(QStringLiteral("select %1 from %2 where id = :id").arg(QLatin1String(c.Column), relation),
                                                    {Variant(keys.at(relation))}, db())
                                   .toString();
        EXPECT_EQ(stored.size(), copied::ColumnLength(db(), relation, QString::fromLatin1(c.Column)));
        EXPECT_EQ(t.FieldByName(QString::fromLatin1(c.Field))->AsString(), stored);
    }
    t.Post();
}

} // namespace
