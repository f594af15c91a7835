#pragma once
// The page of a tree node that has no page of its own: one borderless panel, nothing to save.
#include "InterfaceParamsSaveUnit.h"

#include <QFrame>

class TEmptyFrame : public QFrame, public IInterfaceParamsSave
{
    Q_OBJECT
public:
    explicit TEmptyFrame(QWidget *Owner);
    void Save() override {}
};
