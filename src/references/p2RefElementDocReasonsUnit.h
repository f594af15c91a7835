#pragma once
// The book of document reasons (DOC_REASONS): why an incoming or outgoing document was made.
#include "zvRefElementUnit.h"

class tp2RefElementDocReasons : public TzvRefElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementDocReasons(QObject *AOwner = nullptr);
    QString TableName() const override { return QStringLiteral("DOC_REASONS"); }
    QString GetSelectFormClass() const override { return QStringLiteral("TP2DocReasonsRefForm"); }
};
