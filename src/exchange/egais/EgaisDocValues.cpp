/*
 * Turns the element text of transport module documents into numbers, dates and organisation
 * values. The optional readers report an absent element in their result, while required raises an
 * Exception that names the field.
 */
#include "EgaisDocValues.h"

#include "EgaisXml.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "Variant.h"

namespace egais::doc {

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

double number(QString text)
{
    FormatSettings fs = GetFormatSettings();
    // Both separators are brought to a dot, so "12,5" and "12.5" give 12.5 whatever the program's
    // own settings use.
    fs.DecimalSeparator = QLatin1Char('.');
    text = text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return StrToFloat(text, fs);
}

Variant numberOrNull(const QDomElement &parent, const QString &path)
{
    bool found = false;
    const QString t = egais::Text(parent, path, &found);
    return found ? Variant(number(t)) : Variant::null();
}

Org orgOf(const QDomElement &holder)
{
    Org o;
    // Without a child element the result stays blank, with HasCode false.
    const QDomElement e = egais::FirstChildElement(holder);
    if (e.isNull())
        return o;
    o.Name = egais::Text(e, QStringLiteral("ShortName"));
    o.Code = egais::Text(e, QStringLiteral("ClientRegID"), &o.HasCode);
    o.Inn = egais::Text(e, QStringLiteral("INN"));
    o.Kpp = egais::Text(e, QStringLiteral("KPP"));
    return o;
}

DateRead readHeaderDate(const QDomElement &header, const QString &name)
{
    DateRead r;
    const QString t = egais::Text(header, name, &r.Present);
    if (!r.Present)
        return r;
    if (t.size() != 10) {
        r.BadLength = true;
        return r;
    }
    try {
        r.Value = egais::ReadDate(t);
    } catch (const Exception &e) {
        // An empty message becomes "?", because callers take a non-empty Error as the sign that
        // reading failed.
        r.Error = e.message().isEmpty() ? QStringLiteral("?") : e.message();
    }
    return r;
}

QString required(const QDomElement &parent, const char *path, const char *shown)
{
    bool found = false;
    const QString v = egais::Text(parent, QString::fromLatin1(path), &found);
    if (!found)
        throw Exception(kContentMissing + QString::fromUtf8(shown));
    return v;
}

} // namespace egais::doc
