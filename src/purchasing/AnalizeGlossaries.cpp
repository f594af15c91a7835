/*
 * Builds the SQL texts for analysing one reference book at a time. Three templates hold @@...@
 * macros, and each text function fills a fresh macro set from the book's type and expands its
 * template, so no state is kept between calls. The list statement yields the record ids that the
 * glossary and price-row statements then take as the bound :ID. SpravType turns a list index into
 * a book, and Supported tells whether that book is analysed.
 */
#include "AnalizeGlossaries.h"

#include "SqlText.h"

// OrderBy sorts by column position: 4 is count_prices and 5 is count_glossaries, so a column added
// before them shifts the sort. Both counts are subqueries, so a record without price rows or
// entries still appears, with 0. The name macros carry a cast null after the percent sign for
// books that set no name1 or name2.
const QString TAnalizeGlossaries::SpravSQL = QStringLiteral("select \n"
                                                            "  a.name,\n"
                                                            "  @@name1%cast(null as varchar(100))@ as name1,\n"
                                                            "  @@name2%cast(null as varchar(100))@ as name2,\n"
                                                            "  (select count(*)\n"
                                                            "   from prices_rows B where B.id_@@table_name@=a.ID) as count_prices,\n"
                                                            "  (select count(*)\n"
                                                            "   from @@TABLE_NAME@_GLOSSARY C where C.id_@@table_name@=a.ID) as count_glossaries,\n"
                                                            "  a.id,a.name_norm\n"
                                                            "from  @@TABLE_NAME@ a \n"
                                                            "@@join_table1@\n"
                                                            "@@join_table2@\n"
                                                            "order by @@order_by@");

const QString TAnalizeGlossaries::GlossarySQL = QStringLiteral("select a.*\n"
                                                               "  ,@@name1%cast(null as varchar(100))@ as name1\n"
                                                               "  ,@@name2%cast(null as varchar(100))@ as name2\n"
                                                               "  ,@@name3%cast(null as varchar(100))@ as name3\n"
                                                               "from @@TABLE_NAME@_GLOSSARY A\n"
                                                               "@@join_table1@\n"
                                                               "@@join_table2@\n"
                                                               "@@join_table3@\n"
                                                               "where A.ID_@@TABLE_NAME@ = :ID\n"
                                                               "order by A.NAME");

// Both joins are inner, so a price row is listed only when its header and that header's
// organisation exist.
const QString TAnalizeGlossaries::CodesSQL = QStringLiteral("select a.* ,b.name as name_orgs\n"
                                                            ",@@name2%cast(null as varchar(100))@ as name2\n"
                                                            "from prices_rows a \n"
                                                            "     join prices_headers ph on a.id_prices_headers = ph.id\n"
                                                            "     join ORGS B on ph.id_orgs = b.id\n"
                                                            "     @@join_country%@\n"
                                                            "where A.ID_@@TABLE_NAME@ = :ID\n"
                                                            "order by b.Name");

const QString TAnalizeGlossaries::CheckSQL = QStringLiteral("select * from check_normalizenames for update");
const QString TAnalizeGlossaries::NotImplementedText = QStringLiteral("Анализ данной функции не реализован");
const QString TAnalizeGlossaries::CheckLogCaption = QStringLiteral("Проверка нормализации строк");

namespace {
// The position here is the window's list index, so reordering the array changes which book an
// entry opens.
constexpr TGlossaryTypes kSpravTypes[] = {gtGoods, gtProducer, gtCertif, gtOrg, gtCountry};
} // namespace

// Index -1 or 5 gives gtGoods, while 4 gives gtCountry. The 5 repeats the array length and must
// change with it.
TGlossaryTypes TAnalizeGlossaries::SpravType(int Index) { return kSpravTypes[Index >= 0 && Index < 5 ? Index : 0]; }

// The text functions below do not consult this: for gtOrg, SpravText still builds a statement, so
// the caller has to ask first.
bool TAnalizeGlossaries::Supported(TGlossaryTypes Type) { return Type == gtGoods || Type == gtProducer || Type == gtCountry; }

QString TAnalizeGlossaries::OrderBy(int SortIndex)
{
    switch (SortIndex) {
    case 1: return QStringLiteral("4 desc");
    case 2: return QStringLiteral("5 desc");
    default: return QStringLiteral("1");
    }
}

QString TAnalizeGlossaries::SpravText(TGlossaryTypes Type, int SortIndex)
{
    sqltext::MacroValues m;
    m.Set(QStringLiteral("TABLE_NAME"), GetGlossaryRefTableName(Type));
    m.Set(QStringLiteral("ORDER_BY"), OrderBy(SortIndex));
    // The country of a good comes through its producer, so tb2 joins on tb1 and join_table1 must
    // stand first. Left joins keep goods without a producer, with both names null.
    if (Type == gtGoods) {
        m.Set(QStringLiteral("name1"), QStringLiteral("tb1.name"));
        m.Set(QStringLiteral("join_table1"), QStringLiteral(" left join producers tb1 on a.id_producers = tb1.id"));
        m.Set(QStringLiteral("name2"), QStringLiteral("tb2.name"));
        m.Set(QStringLiteral("join_table2"), QStringLiteral(" left join countries tb2 on tb1.id_countries = tb2.id"));
    } else if (Type == gtProducer) {
        m.Set(QStringLiteral("name1"), QStringLiteral("tb1.name"));
        m.Set(QStringLiteral("join_table1"), QStringLiteral(" left join countries tb1 on a.id_countries = tb1.id"));
    }
    return m.Expand(SpravSQL);
}

// Sets no joins, unlike SpravText: the extra names are read from columns of the glossary table
// itself.
QString TAnalizeGlossaries::GlossaryText(TGlossaryTypes Type)
{
    sqltext::MacroValues m;
    m.Set(QStringLiteral("TABLE_NAME"), GetGlossaryRefTableName(Type));
    if (Type == gtGoods) {
        m.Set(QStringLiteral("name1"), QStringLiteral("name_producer"));
        m.Set(QStringLiteral("name2"), QStringLiteral("name_country"));
    } else if (Type == gtProducer) {
        m.Set(QStringLiteral("name1"), QStringLiteral("name_country"));
    }
    return m.Expand(GlossarySQL);
}

// The table name picks the ID_ column of prices_rows that is compared with :ID; nothing else
// differs between books.
QString TAnalizeGlossaries::CodesText(TGlossaryTypes Type)
{
    sqltext::MacroValues m;
    m.Set(QStringLiteral("TABLE_NAME"), GetGlossaryRefTableName(Type));
    return m.Expand(CodesSQL);
}

// Counts the whole glossary table of the book, with no :ID, whereas count_glossaries counts per
// record.
QString TAnalizeGlossaries::GlossaryCountText(TGlossaryTypes Type)
{
    return QStringLiteral("select count(*) from ") + GetGlossaryRefTableName(Type) + QStringLiteral("_GLOSSARY");
}
