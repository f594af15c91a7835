/*
 * Turns the filled-in search criteria into one select over rejected series, adding a condition and
 * its bound value for each criterion in use. RunSearchInBadSeries first reads the synonym group of
 * a chosen goods, then calls BuildSearchInBadSeriesSQL and loads the result into the destination
 * data set. The builder itself does not touch the database, so its output depends on its arguments
 * alone.
 */
#include "SearchInBadSeriesQuery.h"

#include "DM.h"
#include "MemDataSet.h"
#include "p2RefElementBadSeriesUnit.h"

namespace {

QString Pattern(const QString &text) { return QLatin1Char('%') + text + QLatin1Char('%'); }

} // namespace

TSearchInBadSeriesStatement BuildSearchInBadSeriesSQL(const TSearchInBadSeriesCriteria &c, qint64 GoodsGroup)
{
    TSearchInBadSeriesStatement st;
    QString &s = st.SQL;
    // Values are matched to names by order, so each bind must follow the text that introduces its
    // name. With DateFrom and IDLetter = 12 set, Params holds the date and then 12.
    auto bind = [&st](const Variant &v) { st.Params.push_back(v); };
    // The left joins keep series that have no registrations, with empty goods and producer
    // columns; a series with three registrations comes out as three rows. The trailing "where 1=1"
    // lets each condition below begin with " and".
    s = QStringLiteral("select a.*,") + BadSeriesLetterColumns(QStringLiteral("b"), QStringLiteral("c")) +
        QStringLiteral(",d.name as curr_name_GOODS"
                       ",d.id as curr_GOODS_id"
                       ",e.name as curr_name_producers"
                       ",(select cn.name from countries cn where cn.id = e.id_countries ) as curr_name_countries"
                       " from bad_series a inner join BAD_S_LETTERS b on a.id_BAD_S_LETTERS=b.id"
                       " left join BAD_S_LETTERS c on a.id_BAD_S_LETTERS_repeal = c.id"
                       " left join bad_series_reg reg on reg.id_bad_series = a.id"
                       " left join GOODS d on reg.id_GOODS = d.id"
                       " left join producers e on reg.id_producers = e.id"
                       " where 1=1 ");
    // A date of 0 means no limit. Both limits apply to the letter's document date and include the
    // given moment itself.
    if (c.DateFrom != 0) {
        s += QStringLiteral(" and b.date_doc>=:p_min_date_doc");
        bind(Variant::fromDateTime(c.DateFrom));
    }
    if (c.DateTo != 0) {
        s += QStringLiteral(" and b.date_doc<=:p_max_date_doc");
        bind(Variant::fromDateTime(c.DateTo));
    }
    if (c.IDLetter != 0) {
        s += QStringLiteral(" and a.id_BAD_S_LETTERS=:id_letter");
        bind(Variant(c.IDLetter));
    }
    if (c.IDLetterRepeal != 0) {
        s += QStringLiteral(" and a.id_BAD_S_LETTERS_repeal=:id_letter_repeal");
        bind(Variant(c.IDLetterRepeal));
    }
    // The typed series, normalised on the server as the stored ones are; "%" around it
    // unless the match must be exact.
    if (!c.Seria.trimmed().isEmpty()) {
        s += c.SeriaEqual ? QStringLiteral(" and (serianorm like (select result from get_normalize_series(:seria)))")
                          : QStringLiteral(" and (serianorm like '%' || (select result from get_normalize_series(:seria)) "
                                           "|| '%')");
        bind(Variant(c.Seria));
    }
    // A chosen goods is looked up through registrations, so series without any drop out. The group
    // replaces the goods' own ID: for goods 15 in group 4 the bound value is 4, and 15 is not
    // bound.
    if (c.IDGoods != 0) {
        if (GoodsGroup != 0) {
            s += QStringLiteral(" and reg.id_GOODS in (select id from GOODS where id_group_bad_series=:goods_group)");
            bind(Variant(GoodsGroup));
        } else {
            s += QStringLiteral(" and reg.id_GOODS = :id_GOODS");
            bind(Variant(c.IDGoods));
        }
    } else if (!c.GoodsText.isEmpty()) {
        // Typed text matches either the series' own name or the name of a registered goods, so
        // unregistered series can be found too. "and" binds tighter than "or", which ties the null
        // test to the "in" part. :goods_text occurs twice but is one name and gets one value.
        s += QStringLiteral(" and ( upper(a.name) like upper(:goods_text)"
                            " or (not reg.id_GOODS is NULL ) and reg.id_GOODS in ("
                            "     select id from GOODS where upper(name) like upper(:goods_text)))");
        bind(Variant(Pattern(c.GoodsText)));
    }
    // Producers follow the same rule as goods, without groups: a chosen ID looks at registrations,
    // and typed text also at the series' own producer name.
    if (c.IDProducer != 0) {
        s += QStringLiteral(" and reg.id_producers = :id_producer");
        bind(Variant(c.IDProducer));
    } else if (!c.ProducerText.isEmpty()) {
        s += QStringLiteral(" and (upper(name_producers) like upper(:producer_text)"
                            " or (not reg.id_producers is NULL) and  reg.id_producers in (select id from producers where "
                            "upper(name) like upper(:producer_text)))");
        bind(Variant(Pattern(c.ProducerText)));
    }
    if (!c.Packer.isEmpty()) {
        s += QStringLiteral(" and (upper(name_Packer) like upper(:packer))");
        bind(Variant(Pattern(c.Packer)));
    }
    if (!c.Reason.isEmpty()) {
        s += QStringLiteral(" and upper(param) like upper(:reason)");
        bind(Variant(Pattern(c.Reason)));
    }
    s += QStringLiteral(" order by a.name");
    return st;
}

void RunSearchInBadSeries(TDM *dm, const TSearchInBadSeriesCriteria &c, MemDataSet *Destination)
{
    qint64 group = 0;
    // The group matters just for a chosen goods, so the query is skipped otherwise. An empty
    // answer becomes 0, which makes the builder compare the goods' own ID.
    if (c.IDGoods != 0) {
        const Variant g = dm->QueryValue(QStringLiteral("select id_group_bad_series from GOODS where id = :id_GOODS"),
                                         {Variant(c.IDGoods)});
        group = g.isNullOrEmpty() ? 0 : g.toInt64();
    }
    const TSearchInBadSeriesStatement st = BuildSearchInBadSeriesSQL(c, group);
    dm->ReadQuery(Destination, st.SQL, st.Params);
}
