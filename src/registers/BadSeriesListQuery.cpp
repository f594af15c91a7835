/*
 * Turns a filter into Firebird SQL text with named placeholders plus their values, and runs the
 * statements behind the counters and the repeal mark. The list statement is only built here and
 * handed back to the caller, while the counters are built one by one and executed through TDM.
 * Both builders start from a where clause that is already true, so each filter simply adds its own
 * and-condition. A value is pushed in the same step as its placeholder, and that pairing keeps
 * text and parameters aligned.
 */
#include "BadSeriesListQuery.h"

#include "DM.h"
#include "p2RefElementLabLettersUnit.h"

#include <cmath>

namespace {

// Sort captions and their order clauses, index = the sort choice.
const char *const SortNames[] = {"Без сортировки", "Письма по датам", "Письма по датам (по убыванию)",
                                 "Письма по номерам", "Товар", "Производитель", "REGDT", "REGDT (по убыванию)", "Серия"};
// Entries pair with SortNames by position, so a choice is added or moved in both arrays together.
// The leading space matters because the clause is glued straight onto the where conditions.
const char *const SortClauses[] = {"",
                                   " order by l.date_doc,bs.name",
                                   " order by l.date_doc desc,bs.name",
                                   " order by l.name,bs.name",
                                   " order by bs.Name,bs.form,g.name,l.date_doc",
                                   " order by bs.name_producers,p.name,l.date_doc",
                                   " order by bs.regdt",
                                   " order by bs.regdt desc",
                                   " order by bs.seria"};

// The counters' extra conditions (the registration join comes with them).
const char *const CounterExtra[] = {"", " and (reg.id_GOODS is null or reg.id_Producers is null)",
                                    " and (reg.id_GOODS is null)",
                                    " and (reg.id_producers is null  and name_producers is not null)"};

// The name of the last ":name" in the text.
QString LastParamName(const QString &sql)
{
    // The scan stops at the first character that is not a letter, digit or underscore, so ":seria
    // " gives "seria" and ":p_min_Regdt)" gives "p_min_Regdt".
    const int colon = sql.lastIndexOf(QLatin1Char(':'));
    int end = colon + 1;
    while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_')))
        ++end;
    return sql.mid(colon + 1, end - colon - 1);
}

} // namespace

QStringList BadSeriesSortNames()
{
    QStringList l;
    for (const char *n : SortNames)
        l << QString::fromUtf8(n);
    return l;
}

QString BadSeriesSortClause(int Sort)
{
    // The bound is the array size, 9: choice 8 gives the order by series, while 0, 9 or a negative
    // value gives an empty string and leaves the list unordered.
    return Sort > 0 && Sort < int(std::size(SortClauses)) ? QString::fromLatin1(SortClauses[Sort]) : QString();
}

// The upper case matches the upper(...) that the list statement puts around the column. For
// example, "ab5%" becomes "%AB5%%%".
QString BadSeriesLikePattern(const QString &Text)
{
    QString t = Text.toUpper();
    t.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

// Where a filter has both an ID and a text, a non-zero ID wins and the text is ignored. Goods and
// producer IDs are compared with the registration, but their texts with the wording stored in the
// series row, so the two can find different rows.
TBadSeriesListStatement BuildBadSeriesListSQL(const TBadSeriesListFilter &f)
{
    TBadSeriesListStatement st;
    QString &s = st.SQL;
    // Must be called right after its condition is appended, because the name is taken from the
    // last colon in the text at that moment. A condition that repeats its parameter still binds
    // one value.
    auto bind = [&st](const Variant &v) {
        st.Params.push_back(v);
        st.Names << LastParamName(st.SQL);
    };
    // Only the series is inner-joined to its letter. The left joins keep a series that has no
    // registration, repeal letter or check, with nulls in those columns.
    s = QStringLiteral("select bs.*, l.name as letter_name, l.code as letter_code, l.date_doc as letter_date_doc, "
                       "l.date_reg as letter_date_reg, l.descr as letter_descr, l.organ_type as letter_organ_type, ") +
        GetLabLetterOrganTypeSQL(QStringLiteral("l.organ_type")) +
        QStringLiteral(" as letter_organ_type_name, l.regdt as letter_Regdt, lr.name as letter_repeal_name, "
                       "lr.date_doc as letter_repeal_date_doc, ") +
        GetLabLetterOrganTypeSQL(QStringLiteral("lr.organ_type")) +
        QStringLiteral(" as letter_repeal_organ_type_name, rc.regdt as letter_repeal_checked, "
                       "g.name as curr_name_goods, p.name as curr_name_producer, c.name as curr_name_country, "
                       "reg.id_goods as reg_id_goods, reg.id_producers as reg_id_producers"
                       " from bad_s_letters l"
                       " inner join bad_series bs on bs.id_bad_s_letters = l.id"
                       " left join bad_s_letters lr on lr.id = bs.id_bad_s_letters_repeal"
                       " left join bad_series_reg reg on reg.id_bad_series = bs.id"
                       " left join GOODS g on g.id = reg.id_goods"
                       " left join producers p on p.id = reg.id_producers"
                       " left join countries c on c.id = reg.id_countries"
                       " left join bad_series_repeal_check rc on rc.id = bs.id"
                       " where 1=1");
    if (f.RegStatus == 1)
        s += QStringLiteral(" and reg.id is not null");
    else if (f.RegStatus == 2)
        s += QStringLiteral(" and reg.id is null");
    if (f.LetterFrom != 0) {
        s += QStringLiteral(" and l.date_doc>=:p_min_date_doc");
        bind(Variant::fromDateTime(f.LetterFrom));
    }
    if (f.LetterTo != 0) {
        s += QStringLiteral(" and l.date_doc<=:p_max_date_doc");
        bind(Variant::fromDateTime(f.LetterTo));
    }
    if (f.EntryFrom != 0) {
        s += QStringLiteral(" and (cast(bs.regdt as date)>=:p_min_regdt or cast(l.regdt as date) >= :p_min_Regdt)");
        bind(Variant::fromDateTime(f.EntryFrom));
    }
    if (f.EntryTo != 0) {
        // Casting to date drops the time of day, so a record entered at 15:00 on the last day
        // still passes.
        s += QStringLiteral(" and (cast(bs.regdt as date)<=:p_max_regdt or cast(l.regdt as date) <= :p_max_regdt)");
        bind(Variant::fromDateTime(f.EntryTo));
    }
    if (f.IDLetter != 0) {
        s += QStringLiteral(" and bs.id_bad_s_letters=:id_letter");
        bind(Variant(f.IDLetter));
    } else if (!f.LetterText.isEmpty()) {
        s += QStringLiteral(" and upper(l.name) like :letter_name");
        bind(Variant(BadSeriesLikePattern(f.LetterText)));
    }
    if (f.IDLetterRepeal != 0) {
        s += QStringLiteral(" and bs.id_bad_s_letters_repeal=:id_letter_repeal");
        bind(Variant(f.IDLetterRepeal));
    } else if (!f.LetterRepealText.isEmpty()) {
        // A like on a null name is not true, so this condition also drops series without a repeal
        // letter.
        s += QStringLiteral(" and upper(lr.name) like :letter_name1");
        bind(Variant(BadSeriesLikePattern(f.LetterRepealText)));
    }
    if (f.IDGoods != 0) {
        s += QStringLiteral(" and reg.id_GOODS =:id_GOODS");
        bind(Variant(f.IDGoods));
    } else if (!f.GoodsText.isEmpty()) {
        // The coalesce keeps series without a form searchable, since concatenating a null would
        // make the whole text null. Name and form are joined by two spaces, so a text spanning
        // both needs them as well.
        s += QStringLiteral(" and upper(bs.NAME ||'  '||coalesce(bs.form,'')) like :id_goods_text");
        bind(Variant(BadSeriesLikePattern(f.GoodsText)));
    }
    if (f.IDProducer != 0) {
        s += QStringLiteral(" and reg.id_producers =:id_producer");
        bind(Variant(f.IDProducer));
    } else if (!f.ProducerText.isEmpty()) {
        s += QStringLiteral(" and upper(bs.name_producers) like :producer_text");
        bind(Variant(BadSeriesLikePattern(f.ProducerText)));
    }
    if (!f.Seria.isEmpty()) {
        s += f.SeriaLike ? QStringLiteral(" and upper(bs.seria) like :seria ") : QStringLiteral(" and upper(bs.seria)= :seria");
        bind(Variant(f.SeriaLike ? BadSeriesLikePattern(f.Seria) : f.Seria.toUpper()));
    }
    if (!f.Barcode.isEmpty()) {
        s += f.BarcodeLike ? QStringLiteral(" and bs.barcode like :barcode ") : QStringLiteral(" and bs.barcode = :barcode");
        bind(Variant(f.BarcodeLike ? QLatin1Char('%') + f.Barcode + QLatin1Char('%') : f.Barcode));
    }
    // The order clause has to follow the last condition.
    s += BadSeriesSortClause(f.Sort);
    return st;
}

double TBadSeriesCounters::Percent() const
{
    // Scaling by 1000 before rounding and dividing by 10 after it keeps one decimal: 2 of 3 gives
    // 666.67, then 667, then 66.7.
    return Total == 0 ? 0.0 : std::round(double(Unregistered) / double(Total) * 1000.0) / 10.0;
}

// Only SQL and Params are filled here; Names stays empty. The aliases are a and b instead of bs
// and l, so conditions can't be copied over from the list statement unchanged.
TBadSeriesListStatement BuildBadSeriesCounterSQL(const TBadSeriesListFilter &f, int Extra)
{
    TBadSeriesListStatement st;
    QString &s = st.SQL;
    s = QStringLiteral("select count(*) from bad_series a");
    // The letters are joined just for their dates; both letter IDs are columns of bad_series
    // itself.
    if (f.LetterFrom != 0 || f.LetterTo != 0)
        s += QStringLiteral("  inner join BAD_S_LETTERS b on a.id_BAD_S_LETTERS=b.id");
    if (Extra > 0)
        s += QStringLiteral(" left join bad_series_reg reg on reg.id_bad_series = a.id");
    s += QStringLiteral(" where 1=1");
    if (f.LetterFrom != 0) {
        s += QStringLiteral(" and b.date_doc>=:p_min_date_doc");
        st.Params.push_back(Variant::fromDateTime(f.LetterFrom));
    }
    if (f.LetterTo != 0) {
        s += QStringLiteral(" and b.date_doc<=:p_max_date_doc");
        st.Params.push_back(Variant::fromDateTime(f.LetterTo));
    }
    if (f.IDLetter != 0) {
        s += QStringLiteral(" and a.id_BAD_S_LETTERS=:id_letter");
        st.Params.push_back(Variant(f.IDLetter));
    }
    if (f.IDLetterRepeal != 0) {
        s += QStringLiteral(" and a.id_BAD_S_LETTERS_repeal=:id_letter_repeal");
        st.Params.push_back(Variant(f.IDLetterRepeal));
    }
    if (Extra > 0 && Extra < int(std::size(CounterExtra)))
        s += QString::fromLatin1(CounterExtra[Extra]);
    return st;
}

TBadSeriesCounters ReadBadSeriesCounters(TDM *dm, const TBadSeriesListFilter &f)
{
    qint64 v[4] = {};
    for (int i = 0; i < 4; ++i) {
        const TBadSeriesListStatement st = BuildBadSeriesCounterSQL(f, i);
        v[i] = dm->QueryValue(st.SQL, st.Params).toInt64();
    }
    // The braces fill the members in declaration order, so the Extra numbers and the order of the
    // fields must stay in step.
    return {v[0], v[1], v[2], v[3]};
}

void SetBadSeriesRepealChecked(TDM *dm, qint64 IDSeries, bool Set)
{
    // The mark is the presence of a row, not a flag in one: the list left-joins this table by the
    // series id. Clearing a series that has no row deletes nothing.
    dm->ExecSQL(Set ? QStringLiteral("insert into bad_series_repeal_check (id) values (:id)")
                    : QStringLiteral("delete from bad_series_repeal_check where id = :id"),
                {Variant(IDSeries)});
}
