/*
 * Finds or creates the reference element that is a direct child of a control, so binding twice
 * gives the same object.
 */
#include "RefElement.h"

#include "Exceptions.h"

void TzvRefElementBase::SetIDInt(qint64 id) { FID = id; }

TzvRefElementBase *BindRefElement(QObject *Control)
{
    if (TzvRefElementBase *e = GetRefElementBase(Control, false))
        return e;
    return new TzvRefElementBase(Control);
}

TzvRefElementBase *GetRefElementBase(QObject *Component, bool Required)
{
    TzvRefElementBase *e = qobject_cast<TzvRefElementBase *>(Component);
    // Elements of nested controls must not be taken for this control's own, hence direct children
    // only.
    if (!e && Component)
        e = Component->findChild<TzvRefElementBase *>(QString(), Qt::FindDirectChildrenOnly);
    if (!e && Required)
        throw Exception(QStringLiteral("GetElement: искомый объект типа tzvRefElement не найден"));
    return e;
}
