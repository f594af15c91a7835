#pragma once
// The reference element bound to an edit control, as far as the filter trees use it: the
// element's current ID. The reference-book framework gives the full element; until then an
// element is a child object of the control it is bound to.
#include <QObject>

class TzvRefElement : public QObject
{
    Q_OBJECT
public:
    explicit TzvRefElement(QObject *parent = nullptr) : QObject(parent) {}
    // 0 when the element has no ID; writing 0 clears it.
    qint64 IDInt() const { return FID; }
    void SetIDInt(qint64 id);

signals:
    void changed();

private:
    qint64 FID = 0;
};

// Binds a new element to the control (the control owns it) and returns it.
TzvRefElement *BindRefElement(QObject *Control);
// The element bound to the control (the control itself when it is an element); nullptr when
// none, or "GetElement: искомый объект типа tzvRefElement не найден" when Required.
TzvRefElement *GetElement(QObject *Component, bool Required);
