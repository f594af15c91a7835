/*
 * Splits a search text into parts, builds a select with named parameters for them, supplies the
 * values and picks the row to show. Prepare has to run first, because SQL, PreparedParts and
 * Values read what it stored. ParamName ties the steps together: BuildSQL writes its names,
 * StatementFits compares them and Values pairs them with the texts. Changing Mode between Prepare
 * and Values would therefore yield names the statement does not contain.
 */
#include "FindCodeQuery.h"

#include "DataSet.h"
#include "FbStatement.h"
#include "Field.h"

namespace {

const QString kSearchSeparators = QStringLiteral(" \t\r\n.,;+=/\\:()*!~`@\"'&$#");
const QString kDroppedVowels = QStringLiteral("АЕЁИОУЫЭЮЯаеёиоуыэюя");

bool findIsLetterOrDigit(QChar c) { return c.isLetterOrNumber(); }

// Goods and producers show the producer's country; goods also the producer.
QString findJoinedColumns(TGlossaryTypes t)
{
    if (t == gtGoods)
        return QStringLiteral(",p.name as name_producer\n,c.name as name_country\n");
    if (t == gtProducer)
        return QStringLiteral(",c.name as name_country\n");
    return QString();
}

// The aliases p and c defined here are used by findJoinedColumns and by the order clause, so they
// must change together. Left joins keep rows that have no producer or country.
QString findJoins(TGlossaryTypes t)
{
    if (t == gtGoods)
        return QStringLiteral(" left join PRODUCERS p on a.id_PRODUCERS = p.id\n left join COUNTRIES c on p.id_countries = c.id\n");
    if (t == gtProducer)
        return QStringLiteral(" left join COUNTRIES c on a.id_countries = c.id\n");
    return QString();
}

// An empty prefix fits anything, even a missing field or a Null; any other prefix needs a value to
// compare.
bool findStartsWithCI(const Field *f, const QString &prefix)
{
    if (prefix.isEmpty())
        return true;
    if (!f || f->IsNull())
        return false;
    return f->AsString().startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

QString NormalizeSearchWord(const QString &Text)
{
    const QString s = Text.trimmed();
    int i = 0;
    while (i < s.size() && kSearchSeparators.contains(s[i]))
        ++i;
    int j = i;
    while (j < s.size() && !kSearchSeparators.contains(s[j]))
        ++j;
    QString w = s.mid(i, j - i);
    if (!w.isEmpty() && !findIsLetterOrDigit(w.front()))
        w.remove(0, 1);
    // Emptiness is tested again because the step above may have removed the only character, and
    // back() needs a non-empty string.
    if (!w.isEmpty() && !findIsLetterOrDigit(w.back()))
        w.chop(1);
    // The length counts after the edge characters are gone: "«Аспирина»" becomes "Аспирина", 8
    // characters, and then "Аспирин". Only one vowel is dropped.
    if (w.size() > 5 && kDroppedVowels.contains(w.back()))
        w.chop(1);
    return w;
}

QStringList TFindCodeSearch::Parts(const QString &Text) const
{
    QStringList parts;
    switch (Mode) {
    // "аспирин-кардио 100%" gives the three parts "аспирин", "кардио" and "100".
    case fmWords: {
        QString t = Text;
        t.replace(QLatin1Char('%'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
        parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        break;
    }
    // The text stays one part, since name_norm is compared from its beginning.
    case fmStarting: {
        QString t = Text;
        t.replace(QLatin1Char('%'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
        parts << t;
        break;
    }
    case fmContaining: {
        QString t = Text;
        // Spaces become wildcards, so "a b" turns into "a%b" and Values binds "%A%B%", which finds
        // both pieces in that order with anything between.
        t.replace(QLatin1Char(' '), QLatin1Char('%'));
        parts << t;
        break;
    }
    }
    // In Qt a null string equals an empty one, so this removes empty parts too; an empty text
    // gives no parts in any mode.
    parts.removeAll(QString());
    return parts;
}

QString TFindCodeSearch::ParamPrefix() const
{
    if (!HasRegister)
        return QStringLiteral("p_name");
    switch (Type) {
    case gtGoods: return QStringLiteral("p_name_goods");
    case gtProducer: return QStringLiteral("p_producer");
    case gtCertif: return QStringLiteral("p_certif");
    case gtOrg: return QStringLiteral("p_org");
    case gtCountry:
    case gtCertifAnalize: return QStringLiteral("p_country");
    }
    return QStringLiteral("p_name");
}

// For registered goods in word mode the names run p_name_goods_wo, p_name_goods1_wo,
// p_name_goods2_wo.
QString TFindCodeSearch::ParamName(int Index) const
{
    QString n = ParamPrefix();
    if (Index > 0)
        n += QString::number(Index);
    n += QLatin1Char('_');
    n += Mode == fmStarting ? QStringLiteral("st") : Mode == fmContaining ? QStringLiteral("cn") : QStringLiteral("wo");
    return n;
}

QString TFindCodeSearch::BuildSQL(int PartCount) const
{
    // A dialog without registration searches goods.
    const TGlossaryTypes t = HasRegister ? Type : gtGoods;
    QString s;
    if (Mode == fmWords && t == gtGoods) {
        s = QStringLiteral("select a.* \n") + findJoinedColumns(gtGoods);
        // Each part gets its own pair of word tables, b and c, and every later b is tied to b0 by
        // the goods ID, so only goods having all the words remain. PartCount must be at least 1,
        // as part 0 supplies the from clause.
        for (int i = 0; i < PartCount; ++i) {
            const QString n = QString::number(i);
            s += (i == 0 ? QStringLiteral("from ") : QStringLiteral(" join ")) + QStringLiteral(" goods_words_ref b") + n;
            if (i > 0)
                s += QStringLiteral(" on b") + n + QStringLiteral(".id_goods=b0.id_goods");
            s += QStringLiteral("\njoin goods_words c") + n + QStringLiteral(" on c") + n + QStringLiteral(".id=b") + n +
                 QStringLiteral(".id_goods_words\n");
        }
        // The constant condition lets each condition below start with "and".
        s += QStringLiteral("left join goods a on a.id=b0.id_goods\n") + findJoins(gtGoods) + QStringLiteral("where  1=1\n");
        // Parameters are written in index order, which StatementFits expects.
        for (int i = 0; i < PartCount; ++i)
            s += QStringLiteral("and c") + QString::number(i) + QStringLiteral(".name starting :") + ParamName(i) + QLatin1Char('\n');
    } else {
        s = QStringLiteral("select a.*\n") + findJoinedColumns(t) + QStringLiteral("from ") + GetGlossaryRefTableName(t) +
            QStringLiteral(" a\n") + findJoins(t) + QStringLiteral("where ") +
            (Mode == fmStarting ? QStringLiteral(" a.name_norm  starting") : QStringLiteral(" upper(a.name) like")) +
            QStringLiteral("\n:") + ParamName(0) + QLatin1Char('\n');
    }
    // The aliases c and p exist only in the joined statements, so sorting by them depends on the
    // type.
    if (t == gtProducer && !OutsideCountry.isEmpty())
        s += QStringLiteral("order by c.name,a.name");
    else if (t == gtGoods && !OutsideProducer.isEmpty())
        s += QStringLiteral("order by p.name,c.name,a.name");
    else
        s += QStringLiteral(" order by a.name");
    return s;
}

bool TFindCodeSearch::StatementFits(const QString &SQL, int PartCount) const
{
    if (SQL.isEmpty())
        return false;
    const QStringList names = fb::ParseNamedParams(SQL).Distinct;
    // Besides detecting a changed number of words, this keeps names[i] below within range.
    if (names.size() != PartCount)
        return false;
    for (int i = 0; i < PartCount; ++i)
        if (names[i].compare(ParamName(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

bool TFindCodeSearch::Prepare(const QString &Text)
{
    // The parts are replaced even if the statement is kept, so Values returns the new texts. In
    // word mode going from two words to three forces a new statement.
    FParts = Parts(Text);
    if (StatementFits(FSQL, int(FParts.size())))
        return false;
    FSQL = BuildSQL(int(FParts.size()));
    return true;
}

std::vector<std::pair<QString, Variant>> TFindCodeSearch::Values(const std::function<QString(const QString &)> &NormalizeGoods) const
{
    std::vector<std::pair<QString, Variant>> v;
    for (int i = 0; i < FParts.size(); ++i) {
        QString value;
        switch (Mode) {
        case fmStarting: value = FParts[i].toUpper(); break;
        case fmContaining: value = QLatin1Char('%') + FParts[i].toUpper() + QLatin1Char('%'); break;
        // Without a normaliser the part is only upper-cased.
        case fmWords: value = (NormalizeGoods ? NormalizeGoods(FParts[i]) : FParts[i]).toUpper(); break;
        }
        v.emplace_back(ParamName(i), Variant(value));
    }
    return v;
}

int TFindCodeSearch::PlaceRow(DataSet &Rows) const
{
    const TGlossaryTypes t = HasRegister ? Type : gtGoods;
    if (!Rows.Active() || (t != gtGoods && t != gtProducer))
        return -1;
    const Field *country = Rows.FindField(QStringLiteral("name_country"));
    const Field *producer = Rows.FindField(QStringLiteral("name_producer"));
    int row = 0;
    // The loop moves the dataset's own cursor: it stands on the row found, or past the last row
    // when nothing fits, so after -1 the caller has to position it.
    for (Rows.First(); !Rows.Eof(); Rows.Next(), ++row) {
        if (t == gtProducer) {
            if (findStartsWithCI(country, OutsideCountry))
                return row;
            continue;
        }
        // An empty outside country demands a row without country, while an empty outside producer
        // accepts any row.
        const bool countryFits = OutsideCountry.isEmpty() ? (!country || country->IsNull()) : findStartsWithCI(country, OutsideCountry);
        if (findStartsWithCI(producer, OutsideProducer) && countryFits)
            return row;
    }
    return -1;
}

// QString::number keeps up to six significant digits and drops trailing zeros: 1500 gives "1.5c."
// and 2000 gives "2c.".
QString TFindCodeSearch::SpeedText(qint64 Ms) { return QString::number(double(Ms) / 1000.0) + QStringLiteral("c."); }
