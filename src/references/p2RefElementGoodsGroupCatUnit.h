/*
 * Names the table and the two window classes for categories of goods groups and leaves the edited
 * columns to CardFields; SQLText is not overridden, so the select is the inherited one.
 */
#pragma once
// Categories of goods groups (GOODS_GROUPS_CAT): a name and a code.
#include "RefCardValues.h"

class Tp2RefElementGoodsGroupCat : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementGoodsGroupCat(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("GOODS_GROUPS_CAT"); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditGoodsGroupsCatForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefGoodsGroupsCatForm"); }
    const TCardFields &CardFields() const override;
};
