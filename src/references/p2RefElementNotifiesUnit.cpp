/*
 * Builds the select of the notification log, turns the two selectors' indexes into conditions for
 * its macros, and writes the read and closed marks through the element. NotifyListSelect places
 * the macros and ApplyNotifyFilters fills or resets them, so the macro names must agree in both.
 * ToggleNotifyMark and MarkAllNotifies put the element on a row by its ID before they set the
 * value and update.
 */
#include "p2RefElementNotifiesUnit.h"

#include "Field.h"
#include "RefListDataSet.h"
#include "SqlText.h"

#include <algorithm>

namespace {

const QString kStatusMacro = QStringLiteral("filter");
const QString kTypeMacro = QStringLiteral("filtertype");

struct TSelectorItem
{
    const char *Caption;
    const char *Condition;
};

// Caption and condition sit in one entry, so a selector's index always picks a matching pair; new
// entries may go anywhere as long as both stay together.
const TSelectorItem kStatus[] = {
    {"Все сообщения", ""},
    {"Незакрытые сообщения", "regdt_close is null"},
    {"Непрочитанные сообщения", "regdt_read is null"},
};

const TSelectorItem kType[] = {
    {"Все сообщения", ""},
    {"Информация", "notify_log_type=0"},
    {"Сообщения об ошибках", "notify_log_type=1"},
    {"Предупреждения", "notify_log_type=2"},
};

template <size_t N>
QStringList captions(const TSelectorItem (&items)[N])
{
    QStringList out;
    for (const TSelectorItem &i : items)
        out << QString::fromUtf8(i.Caption);
    return out;
}

// An index outside the array, such as -1, gives empty text just as the first item does, so nothing
// is filtered.
template <size_t N>
QString condition(const TSelectorItem (&items)[N], int index)
{
    return index >= 0 && index < int(N) ? QString::fromUtf8(items[index].Condition) : QString();
}

bool isMarkColumn(const QString &Column)
{
    const QString c = Column.toUpper();
    return c == QLatin1String("REGDT_READ") || c == QLatin1String("REGDT_CLOSE");
}

// (a, b) of one axis: the box inside [lo, hi).
std::pair<int, int> boxSpan(int lo, int hi)
{
    // Examples: 0..40 gives (14, 26), the full 12 pixels; 0..16 gives (4, 12), because in a narrow
    // span the quarter margins win.
    const int w = hi - lo;
    return {std::max(lo + w / 2 - 6, lo + w / 4), std::min(hi - w / 4, hi - w / 2 + 6)};
}

} // namespace

QString tp2RefElementNotifies::SQLText() const
{
    return QStringLiteral("select * from ") + TableName() + QStringLiteral(" where @@ShowErrors%1=1@");
}

QString NotifyListSelect(const tp2RefElementNotifies &Element)
{
    // Both macros carry 1=1 as default, so the condition holds for every row until a selector sets
    // one.
    QString select = sqltext::AddWhereCondition(Element.SQLText(), QStringLiteral("(@@filter%1=1@ and @@filtertype%1=1@)"));
    return select + QStringLiteral(" order by regdt_create desc");
}

const QStringList &NotifyStatusItems()
{
    static const QStringList items = captions(kStatus);
    return items;
}

const QStringList &NotifyTypeItems()
{
    static const QStringList items = captions(kType);
    return items;
}

QString NotifyStatusCondition(int Index) { return condition(kStatus, Index); }
QString NotifyTypeCondition(int Index) { return condition(kType, Index); }

void ApplyNotifyFilters(TRefListDataSet &List, int StatusIndex, int TypeIndex)
{
    auto set = [&List](const QString &macro, const QString &cond) {
        if (cond.isEmpty())
            List.ListQuery().ResetMacro(macro);
        else
            List.ListQuery().SetMacro(macro, cond);
    };
    set(kStatusMacro, NotifyStatusCondition(StatusIndex));
    set(kTypeMacro, NotifyTypeCondition(TypeIndex));
}

bool ToggleNotifyMark(tp2RefElementNotifies &Element, qint64 ID, const QString &Column, const DateTime &Now)
{
    if (!isMarkColumn(Column) || ID == 0)
        return false;
    Element.SetIDInt(ID);
    // The row is chosen before this line, since IsNull has to judge that row's own mark.
    Element.SetValue(Column, Element.IsNull(Column) ? Variant::fromDateTime(Now) : Variant::null());
    Element.Update();
    return true;
}

int MarkAllNotifies(TRefListDataSet &List, tp2RefElementNotifies &Element, const QString &Column, const DateTime &Now)
{
    if (!isMarkColumn(Column) || !List.Active())
        return 0;
    List.FetchAll();
    // The IDs are gathered before the first write, so no update happens while the list is being
    // walked.
    QList<qint64> ids;
    for (List.First(); !List.Eof(); List.Next())
        ids << List.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    for (qint64 id : ids) {
        Element.SetIDInt(id);
        Element.SetValue(Column, Variant::fromDateTime(Now));
        Element.Update();
    }
    return int(ids.size());
}

QRect NotifyCheckRect(const QRect &Cell)
{
    const auto [l, r] = boxSpan(Cell.left(), Cell.left() + Cell.width());
    const auto [t, b] = boxSpan(Cell.top(), Cell.top() + Cell.height());
    // QRect takes both corner points as inside the rectangle, so the exclusive right and bottom
    // are reduced by one.
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}
