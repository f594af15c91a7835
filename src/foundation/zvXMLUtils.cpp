#include "zvXMLUtils.h"

#include "Codepage.h"
#include "zvStringUtils.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {
const char *const TooDeep = "Слишком глубокая вложенность элементов XML (больше %1 уровней)";
const char *const BadXml = "Ошибка в тексте XML (строка %1, позиция %2): %3";

bool nameMatches(const QDomElement &e, const QString &upperName)
{
    return XMLLocalName(e).toUpper() == upperName || (upperName.contains(u':') && e.tagName().toUpper() == upperName);
}

// The encoding the declaration names ("" when there is none).
QString declaredEncoding(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(200);
    if (!head.startsWith("<?xml"))
        return QString();
    const int end = head.indexOf("?>");
    static const QRegularExpression enc(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const QRegularExpressionMatch m = enc.match(QString::fromLatin1(end > 0 ? head.left(end) : head));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString decodeNamed(const QByteArray &bytes, const QString &name)
{
    if (name == QLatin1String("windows-1251") || name == QLatin1String("cp1251"))
        return Codepage::toUnicode(bytes, Codepage::Cp1251);
    if (name == QLatin1String("cp866") || name == QLatin1String("ibm866"))
        return Codepage::toUnicode(bytes, Codepage::Cp866);
    if (name == QLatin1String("koi8-r"))
        return Codepage::toUnicode(bytes, Codepage::Koi8r);
    if (name.startsWith(QLatin1String("utf-16")))
        return QStringDecoder(QStringDecoder::Utf16)(bytes);
    return QString::fromUtf8(bytes);
}
} // namespace

QString XMLLocalName(const QDomNode &node)
{
    const QString name = node.nodeName();
    const int colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

QDomElement XMLFindChild(const QDomElement &parent, const QString &name)
{
    if (parent.isNull())
        return QDomElement();
    const QString wanted = name.toUpper();
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (nameMatches(c, wanted))
            return c;
    return QDomElement();
}

QDomElement XMLNextSibling(const QDomElement &elem)
{
    if (elem.isNull() || !elem.parentNode().isElement())
        return QDomElement();
    const QString wanted = XMLLocalName(elem).toUpper();
    for (QDomElement c = elem.nextSiblingElement(); !c.isNull(); c = c.nextSiblingElement())
        if (XMLLocalName(c).toUpper() == wanted)
            return c;
    return QDomElement();
}

QDomElement XMLFindPath(const QDomElement &parent, const QString &path, const QString &separators)
{
    if (parent.isNull() || path.isEmpty())
        return QDomElement();
    const QStringList names = StringToArray(path, separators.isEmpty() ? QStringLiteral(";") : separators);
    if (names.isEmpty())
        return QDomElement();
    QDomElement e = parent;
    for (const QString &n : names) {
        e = XMLFindChild(e, n);
        if (e.isNull())
            return e;
    }
    return e;
}

QString XMLDecode(const QByteArray &bytes, XMLEncoding encoding)
{
    switch (encoding) {
    case XMLEncoding::Ansi:
        return Codepage::fromAnsi(bytes);
    case XMLEncoding::UTF8:
        return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    case XMLEncoding::UTF16:
        return QStringDecoder(QStringDecoder::Utf16)(bytes);
    case XMLEncoding::Auto:
        break;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16)(bytes);
    return decodeNamed(bytes, declaredEncoding(bytes));
}

int XMLNestingDepth(const QString &text, int limit)
{
    const QChar *p = text.constData();
    const QChar *const e = p + text.size();
    auto skipTo = [&](const char *end) {
        const QString pat = QString::fromLatin1(end);
        const int at = text.indexOf(pat, int(p - text.constData()));
        p = at < 0 ? e : text.constData() + at + pat.size();
    };
    int depth = 0, most = 0;
    while (p < e) {
        if (*p != u'<') {
            ++p;
            continue;
        }
        ++p;
        if (p >= e)
            break;
        if (*p == u'/') {
            skipTo(">");
            if (depth > 0)
                --depth;
        } else if (*p == u'?') {
            skipTo("?>");
        } else if (*p == u'!') {
            if (text.mid(int(p - text.constData()), 3) == QLatin1String("!--"))
                skipTo("-->");
            else if (text.mid(int(p - text.constData()), 8) == QLatin1String("![CDATA["))
                skipTo("]]>");
            else {
                // a declaration (DOCTYPE with an internal subset): to its closing '>' outside brackets
                int brackets = 0;
                for (; p < e; ++p) {
                    if (*p == u'[')
                        ++brackets;
                    else if (*p == u']')
                        --brackets;
                    else if (*p == u'>' && brackets <= 0)
                        break;
                }
                if (p < e)
                    ++p;
            }
        } else {
            // a start tag: to its '>' outside quoted values; "/>" opens nothing
            QChar quote;
            QChar prev;
            for (; p < e; ++p) {
                if (!quote.isNull()) {
                    if (*p == quote)
                        quote = QChar();
                } else if (*p == u'"' || *p == u'\'') {
                    quote = *p;
                } else if (*p == u'>') {
                    break;
                }
                prev = *p;
            }
            if (p < e)
                ++p;
            if (prev != u'/') {
                most = std::max(most, ++depth);
                if (most > limit)
                    return most;
            }
        }
    }
    return most;
}

bool XMLLoadText(QDomDocument &doc, const QString &text, QString *error)
{
    if (XMLNestingDepth(text) > XMLMaxDepth) {
        doc.clear();
        if (error)
            *error = QString::fromUtf8(TooDeep).arg(XMLMaxDepth);
        return false;
    }
    QString msg;
    int line = 0, column = 0;
    if (!doc.setContent(text, false, &msg, &line, &column)) {
        doc.clear();
        if (error)
            *error = QString::fromUtf8(BadXml).arg(line).arg(column).arg(msg);
        return false;
    }
    return true;
}

bool XMLLoadBytes(QDomDocument &doc, const QByteArray &bytes, XMLEncoding encoding, QString *error)
{
    return XMLLoadText(doc, XMLDecode(bytes, encoding), error);
}
