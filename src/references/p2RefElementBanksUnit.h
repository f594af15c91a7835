#pragma once
// Banks (BANKS): BIK, INN and correspondent account, in a city; organisations' accounts point
// to them.
#include "RefCardValues.h"

class Tp2RefElementBanks : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementBanks(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("BANKS"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditBanksForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefBanksForm"); }
    const TCardFields &CardFields() const override;
};
