/*
 * Adds one checkable menu item per bad-series type and reads or sets their check marks. Items are
 * found again by object name, a common prefix plus the type number, so no list of them is kept.
 * Only the menu's own actions are searched, not its submenus.
 */
#include "BadSeriaMenu.h"

#include "BadSeriesUnit.h"
#include "Exceptions.h"

#include <QAction>
#include <QMenu>

namespace {

const QString kItemPrefix = QStringLiteral("BadSeriaItem");

QAction *FindItem(QMenu *menu, int BadSeriaType)
{
    const QString name = kItemPrefix + QString::number(BadSeriaType);
    for (QAction *a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

bool IsItem(const QAction *a) { return a->objectName().startsWith(kItemPrefix); }

} // namespace

void AddBadSeriaMenuItems(QMenu *menu, int position, const TBadSeriaItemHandler &handler)
{
    const int count = GetBadSeriesTypeCount();
    for (int n = 1; n <= count; ++n) {
        auto *a = new QAction(GetBadSeriesTypeName(n), menu);
        a->setObjectName(kItemPrefix + QString::number(n));
        a->setCheckable(true);
        // Connected to triggered, which setChecked does not emit, so SetBadSeriaItemChecked does
        // not call the handler.
        if (handler)
            QObject::connect(a, &QAction::triggered, menu, [handler, a] { handler(a); });
        const QList<QAction *> items = menu->actions();
        // The action list is read again on each pass because it grows: with 5 actions and position
        // 2, the items land at 3, 4 and so on. An index outside the list appends.
        const int index = position + n;
        if (index >= 0 && index < items.size())
            menu->insertAction(items.at(index), a);
        else
            menu->addAction(a);
    }
}

bool IsBadSeriaItemChecked(QMenu *menu, int BadSeriaType)
{
    if (BadSeriaType != 0) {
        const QAction *a = FindItem(menu, BadSeriaType);
        // A missing item counts as unchecked here, whereas setting one raises an Exception.
        return a && a->isChecked();
    }
    for (const QAction *a : menu->actions())
        if (IsItem(a) && a->isChecked())
            return true;
    return false;
}

void SetBadSeriaItemChecked(QMenu *menu, int BadSeriaType, bool value)
{
    if (BadSeriaType != 0) {
        QAction *a = FindItem(menu, BadSeriaType);
        if (!a)
            throw Exception(QStringLiteral("Не найден пункт меню для типа забраковок: ") + QString::number(BadSeriaType));
        a->setChecked(value);
        return;
    }
    for (QAction *a : menu->actions())
        if (IsItem(a))
            a->setChecked(value);
}
