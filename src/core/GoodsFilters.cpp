/*
 * Decides whether goods belong to a category that is described by a text list of code patterns and
 * group numbers. The same list can be tested for one goods ID, reading the database only as far as
 * needed, or turned into an SQL condition for use in a larger query. The category methods are
 * generated by a macro and differ only in the setting that supplies their list. Two further
 * questions build on this: whether goods fall outside the other marking categories, and which cash
 * device group of the workstation they match.
 */
#include "GoodsFilters.h"

#include "AppIniFile.h"
#include "zvStringUtils.h"

namespace {

const QString kListSeparators = QStringLiteral(";,");

// Decides how an item is read: with a wildcard it is a pattern for the goods code, without one it
// can only be a group number.
bool IsPatternItem(const QString &item) { return item.contains(QLatin1Char('*')) || item.contains(QLatin1Char('%')); }

// A group item: the trimmed whole number, 0 when it is none.
qint64 GroupOf(const QString &item)
{
    bool ok = false;
    const qint64 id = item.trimmed().toLongLong(&ok);
    // Text, a blank item and a number too large for 64 bits all end as 0, and both callers skip
    // such an item.
    return ok ? id : 0;
}

// A list whose items are all blank counts as no filter at all.
bool HasItems(const QStringList &items)
{
    for (const QString &item : items)
        if (!item.trimmed().isEmpty())
            return true;
    return false;
}

// An SQL string literal of a LIKE pattern in which "_" and "\" stand for themselves.
QString LikeLiteral(const QString &pattern)
{
    // The escape clause is added only when needed. "AB%" stays a plain literal, while "AB_1%"
    // becomes "AB\_1%" with the clause; the percent sign remains a wildcard in both.
    if (!pattern.contains(QLatin1Char('_')) && !pattern.contains(QLatin1Char('\\')))
        return QuoteString(pattern);
    QString escaped;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QuoteString(escaped) + QStringLiteral(" escape '\\'");
}

} // namespace

// Compares case-sensitively, so callers bring both sides to one case first. Example: text "ABCD"
// and pattern "A*D". After "A" the star is noted at text position 1, "D" fails against "B" and
// "C", each failure lets the star swallow one more character, and "D" then matches at position 3.
bool TGoodsFilters::PatternMatches(const QString &text, const QString &pattern)
{
    // Iterative wildcard match: the last "any run" position is remembered for backtracking.
    int t = 0, p = 0, starP = -1, starT = 0;
    auto isAny = [&](int i) { return pattern[i] == QLatin1Char('*') || pattern[i] == QLatin1Char('%'); };
    while (t < text.size()) {
        if (p < pattern.size() && isAny(p)) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            // Only the latest star needs retrying: the text before it is already matched, and a
            // longer run for an earlier star could not open a new way to succeed.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may only be wildcards, each standing for
    // an empty run.
    while (p < pattern.size() && isAny(p))
        ++p;
    return p == pattern.size();
}

bool TGoodsFilters::IDGOODSInFilter(qint64 ID_GOODS, const QString &GrList)
{
    return IDGOODSInFilter(ID_GOODS, GrList,
                           [&] { return value(QStringLiteral("select code from goods where id = :ID"), {Variant(ID_GOODS)}); });
}

// ReadCode lets a caller that already has the code supply it without a query. It is called at most
// once, and only when a pattern item is reached.
bool TGoodsFilters::IDGOODSInFilter(qint64 ID_GOODS, const QString &GrList, const std::function<Variant()> &ReadCode)
{
    const QStringList items = StringToArray(GrList.toUpper(), kListSeparators);
    if (ID_GOODS == 0 || !HasItems(items))
        return false;
    bool codeRead = false, groupsRead = false;
    QString code;
    QList<qint64> groups;
    for (const QString &item : items) {
        if (IsPatternItem(item)) {
            if (!codeRead) {
                const Variant v = ReadCode();
                // A missing code becomes empty text, which matches only a pattern made of nothing
                // but wildcards.
                code = v.isNull() ? QString() : v.toString().toUpper();
                codeRead = true;
            }
            if (PatternMatches(code, item))
                return true;
        } else if (const qint64 group = GroupOf(item); group != 0) {
            // The group links are read at the first group item and reused for the rest. A match on
            // an earlier item avoids the query altogether.
            if (!groupsRead) {
                for (const Variant &g : column(QStringLiteral("select id_goods_groups from goods_groups_ref where id_goods=:ID"),
                                               {Variant(ID_GOODS)}))
                    groups << g.toInt64();
                groupsRead = true;
            }
            if (groups.contains(group))
                return true;
        }
    }
    return false;
}

// For the list "AB*;15" the result tests for a code like 'AB%' in goods or a link to group 15 in
// goods_groups_ref, joined by "or". ID_GOODS_FIELD goes into the text unchanged, so it must be an
// expression valid in the surrounding query.
QString TGoodsFilters::IDGOODSInFilterSQL(const QString &ID_GOODS_FIELD, const QString &GrList, bool NotEmptyResult)
{
    QStringList patterns, ids;
    const QStringList items = StringToArray(GrList.toUpper(), kListSeparators);
    if (HasItems(items)) {
        for (QString item : items) {
            item.replace(QLatin1Char('*'), QLatin1Char('%'));
            if (item.contains(QLatin1Char('%')))
                patterns << QStringLiteral("code like ") + LikeLiteral(item);
            else if (const qint64 group = GroupOf(item); group != 0)
                ids << QString::number(group);
        }
    }
    QStringList parts;
    if (!patterns.isEmpty())
        parts << QStringLiteral("exists(select id from goods where id = ") + ID_GOODS_FIELD + QStringLiteral(" and (") +
                     patterns.join(QStringLiteral(" or ")) + QStringLiteral("))");
    if (!ids.isEmpty())
        parts << QStringLiteral("exists(select id from goods_groups_ref where id_goods = ") + ID_GOODS_FIELD +
                     QStringLiteral(" and id_goods_groups in (") + ids.join(QLatin1Char(',')) + QStringLiteral("))");
    // A list without a usable item gives an empty string, which the caller must leave out of its
    // query. With NotEmptyResult it gives "(true)", which can be joined with "and"
    // unconditionally.
    if (parts.isEmpty() && !NotEmptyResult)
        return QString();
    return QLatin1Char('(') + (parts.isEmpty() ? QStringLiteral("true") : parts.join(QStringLiteral(" or "))) +
           QLatin1Char(')');
}

// Each category gets a check and an SQL form, which read the setting at every call. The unnamed
// list parameter of the SQL form is ignored.
#define VEX_GOODS_FILTER(Name, Setting)                                                                              \
    bool TGoodsFilters::IDGOODSInFilter##Name(qint64 ID_GOODS) { return IDGOODSInFilter(ID_GOODS, Ini().Setting()); } \
    QString TGoodsFilters::IDGOODSInFilter##Name##SQL(const QString &ID_GOODS_FIELD, const QString &,                 \
                                                      bool NotEmptyResult)                                            \
    {                                                                                                                 \
        return IDGOODSInFilterSQL(ID_GOODS_FIELD, Ini().Setting(), NotEmptyResult);                                   \
    }
VEX_GOODS_FILTER_CATEGORIES(VEX_GOODS_FILTER)
#undef VEX_GOODS_FILTER

QString TGoodsFilters::otherMarksList()
{
    // Empty settings merely leave blank items between the semicolons, and these are skipped later.
    // FilterNNMed is not in the list because both callers treat it separately.
    TMyDBIniFile &ini = Ini();
    return QStringList{ini.FilterNNEgais(), ini.FilterNNEgaisBeer(), ini.FilterNNTobacco(), ini.FilterNNMilk(),
                       ini.FilterNNWater(), ini.FilterNNBad(),       ini.FilterNNMIZD(),    ini.FilterNNASEPT()}
        .join(QLatin1Char(';'));
}

bool TGoodsFilters::IDGoodsIsNotOtherMarks(qint64 ID_GOODS)
{
    // This check takes precedence: goods in the MED filter give true even if one of the other
    // lists contains them too.
    if (IDGOODSInFilterMED(ID_GOODS))
        return true;
    return !IDGOODSInFilter(ID_GOODS, otherMarksList());
}

QString TGoodsFilters::IDGOODSIsNotOtherMarksSQL(const QString &ID_GOODS_FIELD, bool NotEmptyResult)
{
    // Both parts are requested with false so that an unset filter comes back empty. As "(true)"
    // the second one would turn into "not (true)" and shut out all goods.
    const QString m = IDGOODSInFilterSQL(ID_GOODS_FIELD, Ini().FilterNNMed(), false);
    const QString o = IDGOODSInFilterSQL(ID_GOODS_FIELD, otherMarksList(), false);
    if (m.isEmpty() && o.isEmpty() && !NotEmptyResult)
        return QString();
    QString body = m;
    if (!o.isEmpty())
        body += (m.isEmpty() ? QString() : QStringLiteral(" or ")) + QStringLiteral(" not ") + o;
    if (body.isEmpty())
        body = QStringLiteral("true");
    return QLatin1Char('(') + body + QLatin1Char(')');
}

int TGoodsFilters::FindGOODSInDeviceGroups(qint64 ID_GOODS, const QString &NDS, bool HASMARKS)
{
    // No device group set on this workstation: no goods is in one, and nothing is read.
    TAppIniFile *appIni = AppIni ? AppIni : GetAppIniFile();
    const int count = appIni ? appIni->CashDeviceGroupCount() : 0;
    if (count <= 0)
        return -1;
    const fb::VarArr goods = firstRow(QStringLiteral("select code,nds from goods goods where id=:id"), {Variant(ID_GOODS)});
    if (goods.empty())
        return -1;
    const QString code = goods[0].isNull() ? QString() : goods[0].toString();
    // A rate passed by the caller replaces the stored one; the database value is used only when
    // the argument is empty.
    const QString nds = NDS.isEmpty() ? (goods[1].isNull() ? QString() : goods[1].toString()) : NDS;
    QStringList groupItems;
    // The prefix gives the links the form used in the settings, so group 15 is compared as
    // "ID:15".
    for (const Variant &g : column(QStringLiteral("select id_goods_groups from goods_groups_ref where id_goods = :id"),
                                   {Variant(ID_GOODS)}))
        groupItems << QStringLiteral("ID:") + QString::number(g.toInt64());

    int found = -1;
    // The inner break leaves only the current group's items, and the search goes on with the next
    // group. If several groups match, the one with the highest index is returned.
    for (int k = 0; k < count; ++k) {
        for (const QString &item : StringToArray(appIni->CashCheckDeviceGroup(k), QStringLiteral(";, "))) {
            // Needed because any code that is not empty starts with an empty string, so a blank
            // item would match nearly all goods.
            if (item.isEmpty())
                continue;
            // An item matches as a prefix of the goods code, as a rate in either of two spellings
            // ("NDS:20" or ":N20" for rate "20"), as a marking flag when HASMARKS is set, or as a
            // linked group.
            const bool matches = code.startsWith(item) ||
                                 (!nds.isEmpty() && (item == QStringLiteral("NDS:") + nds || item == QStringLiteral(":N") + nds)) ||
                                 (HASMARKS && (item == QStringLiteral(":MARK") || item == QStringLiteral(":MARKS"))) ||
                                 groupItems.contains(item);
            if (matches) {
                found = k;
                break;
            }
        }
    }
    return found;
}
