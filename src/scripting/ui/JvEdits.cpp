/*
 * Converts the text of a line edit to integers, floats or currency and back, with DisplayFormat
 * deciding how the text is read. The reading methods start from numberText and share base, and
 * currency is read through AsFloat. No parsed value is cached, so every read works on the current
 * text.
 */
#include "JvEdits.h"

#include "Formatting.h"
#include "FormatSettings.h"

#include <algorithm>
#include <cmath>

TJvEdit::TJvEdit(QWidget *parent) : QLineEdit(parent) { resize(121, 21); }

TJvValidateEdit::TJvValidateEdit(QWidget *parent) : QLineEdit(parent) { resize(121, 21); }

int TJvValidateEdit::base() const
{
    switch (DisplayFormat) {
    case jvedfBinary: return 2;
    case jvedfOctal: return 8;
    case jvedfHex: return 16;
    default: return 10;
    }
}

// The text without blanks and a trailing percent sign.
QString TJvValidateEdit::numberText() const
{
    QString t = text().trimmed();
    if (DisplayFormat == jvedfPercent && t.endsWith(QLatin1Char('%')))
        t.chop(1);
    return t.trimmed();
}

bool TJvValidateEdit::IsValid() const
{
    const QString t = numberText();
    switch (DisplayFormat) {
    case jvedfAlphabetic:
        // An empty text passes here, since all_of holds over no characters, whereas toLongLong
        // below rejects it.
        return std::all_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); });
    case jvedfAlphaNumeric:
        return std::all_of(t.begin(), t.end(), [](QChar c) { return c.isLetterOrNumber(); });
    case jvedfBinary: case jvedfOctal: case jvedfHex: case jvedfInteger: case jvedfYear: {
        bool ok = false;
        t.toLongLong(&ok, base());
        return ok;
    }
    case jvedfCurrency: case jvedfFloat: case jvedfFloatGeneral: case jvedfPercent: case jvedfScientific: case jvedfDecimal: {
        double d = 0;
        return TryStrToFloat(t, d);
    }
    default:
        return true;
    }
}

qint64 TJvValidateEdit::AsInteger() const
{
    bool ok = false;
    const qint64 v = numberText().toLongLong(&ok, base());
    if (ok)
        return v;
    // Reached when the text is no whole number: twelve and a half gives 12, as the cast drops the
    // fraction. The bound keeps the cast within qint64; larger values give 0.
    double d = 0;
    return TryStrToFloat(numberText(), d) && std::fabs(d) < 9.2e18 ? qint64(d) : 0;
}

void TJvValidateEdit::SetAsInteger(qint64 v) { setText(QString::number(v, base()).toUpper()); }

double TJvValidateEdit::AsFloat() const
{
    // Binary, octal and hexadecimal texts must use the integer reader, so that FF in hex becomes
    // 255.
    if (base() != 10)
        return double(AsInteger());
    double d = 0;
    if (TryStrToFloat(numberText(), d))
        return d;
    return double(AsInteger());
}

void TJvValidateEdit::SetAsFloat(double v)
{
    // Two places build the pattern 0.00; zero or fewer leaves the length to FloatToStr.
    setText(DecimalPlaces > 0 ? FormatFloat(QStringLiteral("0.") + QString(DecimalPlaces, QLatin1Char('0')), v) : FloatToStr(v));
}

Currency TJvValidateEdit::AsCurrency() const { return Currency::fromDouble(AsFloat()); }

void TJvValidateEdit::SetAsCurrency(Currency v) { setText(CurrToStr(v)); }
