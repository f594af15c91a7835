/*
 * Translates the filter settings of the banks and producers lists into WHERE macros with bound
 * parameters, and packs the same settings into one string and back. The query object outlives a
 * single call, so the apply functions also clear the macros and parameters that are not wanted
 * now; otherwise an earlier filter would linger. The string functions identify values by line
 * position alone, so the writer and reader of a list must be changed together.
 */
#include "BanksProducersFilters.h"

#include "MoneyText.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

// One text field filtered exactly or by a part: the macro of the mode in force gets its
// condition and bound value, the other one its default.
void exactOrLike(TRefListQuery &q, const QString &text, bool like, const QString &exactMacro, const QString &exactCondition,
                 const QString &likeMacro, const QString &likeCondition)
{
    // Text made only of blanks counts as empty and so clears both modes.
    const QString t = text.trimmed();
    const QString exactParam = exactMacro + QStringLiteral("_value");
    const QString likeParam = likeMacro + QStringLiteral("_value");
    // A macro and its parameter go together, so no value is left for a name the statement no
    // longer contains.
    if (t.isEmpty() || like) {
        q.SetWhereMacro(exactMacro, QString());
        q.RemoveParam(exactParam);
    }
    if (t.isEmpty() || !like) {
        q.SetWhereMacro(likeMacro, QString());
        q.RemoveParam(likeParam);
    }
    if (t.isEmpty())
        return;
    if (like) {
        q.SetWhereMacro(likeMacro, likeCondition);
        // "044" is bound as "%044%"; a % or _ typed in the text keeps its wildcard meaning.
        q.SetParam(likeParam, Variant((QLatin1Char('%') + t + QLatin1Char('%')).trimmed()));
    } else {
        q.SetWhereMacro(exactMacro, exactCondition);
        q.SetParam(exactParam, Variant(t));
    }
}

} // namespace

void ApplyBanksListFilters(TRefListQuery &Query, const TBanksListFilter &Filter)
{
    exactOrLike(Query, Filter.BIK, Filter.BIKLike, QStringLiteral("bik_filter"), QStringLiteral("(a.bik = :bik_filter_value)"),
                QStringLiteral("bik1_filter"), QStringLiteral("(a.bik like :bik1_filter_value)"));
    exactOrLike(Query, Filter.Corr, Filter.CorrLike, QStringLiteral("Corr_filter"),
                QStringLiteral("(a.Corr_account = :Corr_filter_value)"), QStringLiteral("Corr1_filter"),
                QStringLiteral("(a.Corr_account like :Corr1_filter_value)"));
}

QString BanksFilterString(const QString &SearchText, const TBanksListFilter &Filter)
{
    return QStringList{SearchText, Filter.BIK, Filter.Corr}.join(CrLf);
}

TBanksListFilter BanksFilterFromString(const QString &Value, QString *SearchText)
{
    const QStringList lines = Value.split(CrLf);
    if (SearchText)
        *SearchText = lines.value(0);
    // Both Like flags keep their default false, so a caller that needs them must set them itself.
    TBanksListFilter f;
    f.BIK = lines.value(1);
    f.Corr = lines.value(2);
    return f;
}

void ApplyProducersListFilters(TRefListQuery &Query, const TProducersListFilter &Filter)
{
    Query.SetWhereMacro(QStringLiteral("OnlyIsParent"), Filter.OnlyIsParent ? QStringLiteral("(a.IsParent=1)") : QString());
    const QString text = Filter.CountryText.trimmed();
    // At most one of byId and byName holds. With text present, ID 7 filters by ID and ID 0 by
    // name; with blank text even ID 7 is ignored.
    const bool byId = !text.isEmpty() && Filter.CountryID != 0;
    const bool byName = !text.isEmpty() && Filter.CountryID == 0;
    Query.SetWhereMacro(QStringLiteral("country_filter"), byId ? QStringLiteral("(a.id_countries = :country_filter_value)") : QString());
    if (byId)
        Query.SetParam(QStringLiteral("country_filter_value"), Variant(Filter.CountryID));
    else
        Query.RemoveParam(QStringLiteral("country_filter_value"));
    // Firebird's containing ignores case, so the text is bound as typed.
    Query.SetWhereMacro(QStringLiteral("country1_filter"),
                        byName ? QStringLiteral("(a.id_countries in (select id from countries where name containing "
                                                ":country1_filter_value))")
                               : QString());
    if (byName)
        Query.SetParam(QStringLiteral("country1_filter_value"), Variant(text));
    else
        Query.RemoveParam(QStringLiteral("country1_filter_value"));
}

QString ProducersFilterString(const QString &SearchText, const TProducersListFilter &Filter)
{
    // Search text "abc", the box set, country 7 and text "X" give the lines "abc", "-1", "7", "X".
    return QStringList{SearchText, Filter.OnlyIsParent ? QStringLiteral("-1") : QStringLiteral("0"),
                       QString::number(Filter.CountryID), Filter.CountryText}
        .join(CrLf);
}

TProducersListFilter ProducersFilterFromString(const QString &Value, QString *SearchText)
{
    const QStringList lines = Value.split(CrLf);
    if (SearchText)
        *SearchText = lines.value(0);
    TProducersListFilter f;
    f.OnlyIsParent = StrToBoolProtected(lines.value(1));
    // toLongLong gives 0 for a missing or non-numeric line, which ApplyProducersListFilters treats
    // as no chosen country and then filters by the country text.
    f.CountryID = lines.value(2).trimmed().toLongLong();
    f.CountryText = lines.value(3);
    return f;
}
