#pragma once
// The notification log (NOTIFY_LOGS): the messages of the system to its users, read and
// closed in the window "Уведомления:". The element is the window's own: notifications are not
// edited through a card; marking a row goes through SetID, SetValue and Update.
//
// Rules kept here, apart from the window:
// - the list select: every column of NOTIFY_LOGS, newest first, under the element's own
//   condition and the two selectors' macros "filter" and "filtertype";
// - the selectors' conditions (state: all, open "regdt_close is null", unread "regdt_read is
//   null"; kind: all, "notify_log_type=0", "=1", "=2");
// - toggling a mark: only in the columns REGDT_READ and REGDT_CLOSE; a Null mark becomes now,
//   a set one Null;
// - marking all: every row of the list gets now, set before or not, one row after another
//   (rows marked before a failing one stay marked);
// - the geometry of the check box drawn in a mark cell.
#include "zvRefElementUnit.h"

#include <QRect>

class TRefListDataSet;

class tp2RefElementNotifies : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementNotifies(QObject *AOwner = nullptr) : TzvRefElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("NOTIFY_LOGS"); }
    QString SQLText() const override;
    QString GetSelectFormClass() const override { return QStringLiteral("Tp2RefNotifiesForm"); }
    void OnGetValues(QObject *) override {}
    void OnSetValues(QObject *) override {}
};

// The list select of the window over the element's select.
QString NotifyListSelect(const tp2RefElementNotifies &Element);
// The state selector's items and the condition of each (empty: the macro's default, no
// filter); the same for the kind selector.
const QStringList &NotifyStatusItems();
const QStringList &NotifyTypeItems();
QString NotifyStatusCondition(int Index);
QString NotifyTypeCondition(int Index);
// Sets the list's two macros for the selectors.
void ApplyNotifyFilters(TRefListDataSet &List, int StatusIndex, int TypeIndex);

// Toggles the mark of a column of the row ID: only REGDT_READ and REGDT_CLOSE (in any case);
// false when nothing was done.
bool ToggleNotifyMark(tp2RefElementNotifies &Element, qint64 ID, const QString &Column, const DateTime &Now);
// Marks every row of the list (fetching all) in the column; the number marked.
int MarkAllNotifies(TRefListDataSet &List, tp2RefElementNotifies &Element, const QString &Column, const DateTime &Now);

// The check box of a mark cell: at most 12 by 12 pixels, centred (integer halves and
// quarters): from max(left + w/2 - 6, left + w/4) to min(right - w/4, right - w/2 + 6), the
// same vertically. Right and bottom are exclusive (left + width).
QRect NotifyCheckRect(const QRect &Cell);
