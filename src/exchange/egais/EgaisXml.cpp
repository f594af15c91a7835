/*
 * Reads EGAIS documents: finds elements by path or name, converts fixed-position dates and times,
 * and derives archive file names from document addresses. The lookups accept null elements and
 * pass them on, so calls can be chained and the result tested once at the end. The date readers
 * are stricter and raise on malformed text.
 */
#include "EgaisXml.h"

#include "Exceptions.h"
#include "Formatting.h"
#include "zvXMLUtils.h"

#include <QDomNamedNodeMap>

namespace egais {

bool LoadDocument(QDomDocument &doc, const QByteArray &bytes, QString *error)
{
    return XMLLoadBytes(doc, bytes, XMLEncoding::Auto, error);
}

QDomElement Child(const QDomElement &parent, const QString &path)
{
    return XMLFindPath(parent, path, QStringLiteral("/"));
}

// A missing element and an empty one both return an empty string; only found tells them apart.
QString Text(const QDomElement &parent, const QString &path, bool *found)
{
    const QDomElement e = Child(parent, path);
    if (found)
        *found = !e.isNull();
    return e.isNull() ? QString() : e.text();
}

QDomElement FirstChildElement(const QDomElement &e)
{
    return e.isNull() ? QDomElement() : e.firstChildElement();
}

QString LocalName(const QDomElement &e) { return XMLLocalName(e); }

QList<QDomElement> Children(const QDomElement &e, const QString &name)
{
    QList<QDomElement> out;
    // Only the element's own prefix is stripped before comparing, so name must be given without
    // one: "ns:Position" would match nothing.
    const QString wanted = name.toUpper();
    for (QDomElement c = FirstChildElement(e); !c.isNull(); c = c.nextSiblingElement())
        if (wanted.isEmpty() || XMLLocalName(c).toUpper() == wanted)
            out << c;
    return out;
}

DateTime ReadDate(const QString &text)
{
    // "2024-03-15" is cut into 2024, 03 and 15. The separators are not checked, and text that is
    // too short yields an empty part, on which the conversion raises.
    return dt::EncodeDate(StrToInt(text.mid(0, 4)), StrToInt(text.mid(5, 2)), StrToInt(text.mid(8, 2)));
}

DateTime ReadTime(const QString &text)
{
    return dt::EncodeTime(StrToInt(text.mid(0, 2)), StrToInt(text.mid(3, 2)), StrToInt(text.mid(6, 2)), 0);
}

DateTime ReadDateTime(const QString &text)
{
    const int t = text.indexOf(QLatin1Char('T'));
    if (t < 0)
        return ReadDate(text);
    // For "2024-03-15T10:20:30" the T is at index 10, so ReadTime gets "10:20:30". Anything after
    // the seconds, such as a fraction or zone, is ignored.
    return ReadDate(text.left(t)) + ReadTime(text.mid(t + 1));
}

QString SafeFileName(const QString &name)
{
    QString out;
    for (const QChar c : name)
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            out += c;
    // Starts true so that a name with no characters left also becomes "_", just as ".." does.
    bool dotsOnly = true;
    for (const QChar c : out)
        dotsOnly = dotsOnly && c == QLatin1Char('.');
    return dotsOnly ? QStringLiteral("_") : out;
}

QString StoredFileName(const QString &address)
{
    QString s = address;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = s.split(QLatin1Char('\\'));
    // value() returns an empty string for an index out of range, so an address without a folder,
    // such as "125", gives "_125.xml".
    const QString last = parts.value(parts.size() - 1);
    const QString folder = parts.value(parts.size() - 2);
    return SafeFileName(folder + QLatin1Char('_') + last + QStringLiteral(".xml"));
}

QString ReplyId(const QDomElement &listElement)
{
    const QDomNamedNodeMap attrs = listElement.attributes();
    if (attrs.isEmpty())
        return QString();
    // The DOM keeps no order of attributes, so "the first attribute" cannot be told apart: the
    // attribute named replyId is taken wherever it stands (the module writes it alone).
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomNode a = attrs.item(i);
        if (a.nodeName().toUpper() == QLatin1String("REPLYID"))
            return a.nodeValue();
    }
    return QString();
}

} // namespace egais
