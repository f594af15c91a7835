#pragma once
// Producers of goods (PRODUCERS): the goods card and the documents pick them; a producer may
// belong to a head company (ID_PARENT), marked by ISPARENT.
#include "RefCardValues.h"

class tp2RefElementProducers : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementProducers(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("PRODUCERS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditProducersForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefProducersForm"); }
    const TCardFields &CardFields() const override;
};

// The producer selection: the producers book as a chooser, starting at ID (0: none); true with
// the chosen producer in ID.
bool SelectProducer(qint64 &ID);
