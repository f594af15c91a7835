#pragma once
// The list "Экспедиторы"; adding, changing and deleting only with the right "REF:FORWARDAGENTS:EDIT".
#include "p2RefElementForwardAgentsUnit.h"
#include "p2RefUnit.h"

class tP2RefForwardAgentsForm : public Tp2RefForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tP2RefForwardAgentsForm(QObject *aOwner = nullptr);
    TzvRefElementClass GetElementClass() const override { return RefElementClass<Tp2RefElementForwardAgents>(); }
};
