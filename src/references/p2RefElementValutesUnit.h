#pragma once
// Currencies (VALUTA) with the history of their rates (VALUTA_RATE, detail rows by
// ID_VALUTA): the currency's name (as typed), short name, comment and code (empty: Null);
// a rate is a floating-point number with the date it was registered.
#include "RefCardValues.h"

class tp2RefElementValutes : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementValutes(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("VALUTA"); }
    QString TableNameDetail() const override { return QStringLiteral("valuta_rate"); }
    QString SQLTextDetail() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditValuteForm"); }
    QString GetEditFormClassDetail() const override { return QStringLiteral("TEditValuteRateForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefValutesForm"); }
    const TCardFields &CardFields() const override;
    void OnGetValuesDetail(QObject *Form) override;
    void OnSetValuesDetail(QObject *Form) override;
};

// The rate grid's width as stored (below 20 opens 20 wide).
int ValuteRateGridWidth(int Stored);
