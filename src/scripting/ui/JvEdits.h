#pragma once
// The edits of the controls pack that scripts place on their dialog forms, over QLineEdit.
// TJvValidateEdit reads its text by its display format (numbered as
// TJvValidateEditDisplayFormat): whole numbers in decimal, hexadecimal, octal or binary,
// fractions, money and percentages with the program's decimal separator, letters, letters and
// digits; IsValid says whether the text is one. The other four are plain text fields here
// (their buttons open nothing).
#include "Currency.h"

#include <QLineEdit>

class TJvEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    explicit TJvEdit(QWidget *parent = nullptr);
};

class TJvValidateEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(int DisplayFormat MEMBER DisplayFormat)
    Q_PROPERTY(int DecimalPlaces MEMBER DecimalPlaces)
public:
    enum Format {
        jvedfAlphabetic, jvedfAlphaNumeric, jvedfBinary, jvedfCheckChars, jvedfCurrency, jvedfCustom, jvedfFloat,
        jvedfFloatGeneral, jvedfHex, jvedfInteger, jvedfNonCheckChars, jvedfNone, jvedfOctal, jvedfPercent,
        jvedfScientific, jvedfYear, jvedfDecimal
    };
    explicit TJvValidateEdit(QWidget *parent = nullptr);

    bool IsValid() const;
    // A text that is no number of the format reads 0.
    qint64 AsInteger() const;
    void SetAsInteger(qint64 v);
    double AsFloat() const;
    void SetAsFloat(double v);
    Currency AsCurrency() const;
    void SetAsCurrency(Currency v);

    int DisplayFormat = jvedfInteger;
    int DecimalPlaces = 0;

private:
    int base() const;
    QString numberText() const;
};
