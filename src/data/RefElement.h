#pragma once
// What the filter trees need of a reference element bound to an edit control: its current ID
// as a number. The reference-book framework derives the full element (TzvRefElement) from this
// base; its accessors then run the full element's ID setter with its reads and notifications.
// An element is a child object of the control it is bound to.
#include <QObject>

class TzvRefElementBase : public QObject
{
    Q_OBJECT
public:
    explicit TzvRefElementBase(QObject *parent = nullptr) : QObject(parent) {}
    // 0 when the element has no ID; writing 0 clears it.
    virtual qint64 IDInt() const { return FID; }
    virtual void SetIDInt(qint64 id);

private:
    qint64 FID = 0;
};

// Binds a new base element to the control (the control owns it) and returns it; an element
// already bound is returned as it is.
TzvRefElementBase *BindRefElement(QObject *Control);
// The first element owned by the control (the control itself when it is an element); nullptr
// when none, or "GetElement: искомый объект типа tzvRefElement не найден" when Required.
TzvRefElementBase *GetRefElementBase(QObject *Component, bool Required);
