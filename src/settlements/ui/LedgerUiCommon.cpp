#include "LedgerUiCommon.h"

#include "GridColumnHelpers.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QToolBar>

QAction *AddLedgerAction(QToolBar *bar, const QString &caption, const QString &hint, const char *name, QKeySequence key)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

void AddLedgerColumns(TzvDBGrid *grid, const TLedgerGridColumn *columns, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        AddGridColumn(grid, QLatin1String(columns[i].field), QString::fromUtf8(columns[i].title), columns[i].width, int(i));
}
