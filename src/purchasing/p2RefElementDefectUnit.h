#pragma once
// The shortage reference "defect": goods wanted from suppliers, with the edit form
// "Дефектура" (TEditDefectForm). Writing a card: the goods (Null when none), the name typed or,
// when none is typed, the goods' name (Null when that is empty too), the quantity and the price;
// the date is today's for a new record only.
#include "RefCardValues.h"

#include "DateTime.h"

#include <functional>

class tp2RefElementDefect : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementDefect(QObject *AOwner = nullptr);
    QString TableName() const override { return QStringLiteral("defect"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditDefectForm"); }
    const TCardFields &CardFields() const override;
    void OnSetValues(QObject *Form) override;

    std::function<DateTime()> Today;
    // The card's values into the element by the rules above; goodsText is the goods field's text.
    void StoreDefectCard(const TCardValues &Values, const QString &goodsText);
};
