#include "RefElement.h"

#include "Exceptions.h"

void TzvRefElement::SetIDInt(qint64 id)
{
    if (FID == id)
        return;
    FID = id;
    emit changed();
}

TzvRefElement *BindRefElement(QObject *Control)
{
    if (TzvRefElement *e = GetElement(Control, false))
        return e;
    return new TzvRefElement(Control);
}

TzvRefElement *GetElement(QObject *Component, bool Required)
{
    TzvRefElement *e = qobject_cast<TzvRefElement *>(Component);
    if (!e && Component)
        e = Component->findChild<TzvRefElement *>(QString(), Qt::FindDirectChildrenOnly);
    if (!e && Required)
        throw Exception(QStringLiteral("GetElement: искомый объект типа tzvRefElement не найден"));
    return e;
}
