#pragma once
// Letters of rejected series (BAD_S_LETTERS, each owning its BAD_SERIES rows) and the excluded
// outside goods names (GOODS_MISS), with the organ-type helpers the rejected-series windows use.
//
// Deleting a letter removes its rejected-series rows and the letter in one unit of work: a
// failure never leaves a letter emptied of its rows; letters deleted before a failure stay
// deleted.
#include "RefCardValues.h"

// The name of organ type 1..4; any other value gives an empty string.
QString GetLabLetterOrganTypeName(int OrganType);
// An SQL expression naming the organ type held by FieldExpr (a column written by the program):
// "case <expr> when 1 then '…' … else null end".
QString GetLabLetterOrganTypeSQL(const QString &FieldExpr);

class tp2RefElementLabLetters : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit tp2RefElementLabLetters(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("BAD_S_LETTERS"); }
    QString TableNameDetail() const override { return QStringLiteral("BAD_SERIES"); }
    QString SQLText() const override;
    QString GetEditFormClass() const override { return QStringLiteral("TEditLabLettersForm"); }
    QString GetSelectFormClass() const override { return QStringLiteral("tP2RefLabLettersForm"); }
    const TCardFields &CardFields() const override;
    // The card plus the organ list (item index = ORGAN_TYPE - 1; none chosen: ORGAN_TYPE 0).
    void OnGetValues(QObject *Form) override;
    void OnSetValues(QObject *Form) override;

    // The letter ID with its rejected-series rows, in one unit of work.
    void DeleteWithSeries(const QString &LetterID);
    // Marks the letter allowed for distribution; false (nothing written) when it already is.
    bool AllowLetter(const QString &LetterID);
};

class Tp2RefElementGoodsMiss : public TRefCardElement
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit Tp2RefElementGoodsMiss(QObject *AOwner = nullptr) : TRefCardElement(AOwner) {}
    QString TableName() const override { return QStringLiteral("GOODS_MISS"); }
    QString GetEditFormClass() const override { return QStringLiteral("TEditGoodsMissForm"); }
    const TCardFields &CardFields() const override;
};
