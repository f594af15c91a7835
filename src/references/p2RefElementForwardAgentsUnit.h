#pragma once
// Forward agents (FORWARD_AGENTS): the forwarders named on waybills; name, comment, code and
// "Активен" (ISDISABLED shown inverted). Rights "REF:FORWARDAGENTS" and ":EDIT".
#include "RefCardValues.h"

class Tp2RefElementForwardAgents : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementForwardAgents(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("FORWARD_AGENTS"); }
    QString SQLText() const override { return QStringLiteral("select a.* from ") + TableName() + QStringLiteral(" a"); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditForwardAgentsForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefForwardAgentsForm"); }
    const TCardFields &CardFields() const override;
};
