#include "zvXMLUtils.h"

#include "Codepage.h"
#include "zvStringUtils.h"

#include <algorithm>
#include <string_view>

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {
const char *const TooDeep = "Слишком глубокая вложенность элементов XML (больше %1 уровней)";
const char *const NulChar = "недопустимый символ с кодом 0";
const char *const BadXml = "Ошибка в тексте XML (строка %1, позиция %2): %3";
const char *const EntityDecl = "В XML недопустимы объявления сущностей (DOCTYPE)";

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

namespace {
// What one walk over a document's markup finds.
struct MarkupScan
{
    int depth = 0;        // the greatest element nesting, stopping once it passes the limit
    qsizetype badAt = -1; // where a processing instruction the reader would refuse starts
    QString badWhy;       // and why
    qsizetype doctypeAt = -1; // where the document type declaration starts
};

template <class C> bool isXmlBlank(C c) { return c == C(' ') || c == C('\t') || c == C('\n') || c == C('\r'); }

QString textOf(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString textOf(std::u16string_view s) { return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size())); }

// The reader's error in Russian: its own texts are English.
QString readerErrorText(QXmlStreamReader::Error error, const QString &own)
{
    switch (error) {
    case QXmlStreamReader::NoError: return QString();
    case QXmlStreamReader::NotWellFormedError: return QStringLiteral("текст не является правильно составленным XML");
    case QXmlStreamReader::PrematureEndOfDocumentError: return QStringLiteral("документ XML неожиданно закончился");
    case QXmlStreamReader::UnexpectedElementError: return QStringLiteral("неожиданный элемент XML");
    case QXmlStreamReader::CustomError: break;
    }
    return own;
}

// The reader checks the target of an instruction with data ("<?t data?>") but not of a bare
// one ("<?t?>"), and the DOM writes every instruction with a blank after its target: a bare one
// whose target is no name would load and then make a text that is refused when read back. The
// target is put through the reader in the form the DOM writes it; the reason, or "" when it
// is taken.
QString bareInstructionError(const QString &target)
{
    QXmlStreamReader r(QStringLiteral("<a><?") + target + QStringLiteral(" ?></a>"));
    while (!r.atEnd() && !r.hasError())
        r.readNext();
    return r.hasError() ? readerErrorText(r.error(), r.errorString()) : QString();
}

// One walk over the markup of a text, as UTF-8 bytes or as UTF-16: the markup characters are
// the same in both.
template <class C>
MarkupScan scanMarkup(std::basic_string_view<C> text, int limit, bool checkInstructions)
{
    using View = std::basic_string_view<C>;
    static const C closeTag[] = {C('>')}, closePi[] = {C('?'), C('>')}, closeComment[] = {C('-'), C('-'), C('>')},
                   closeCData[] = {C(']'), C(']'), C('>')}, comment[] = {C('!'), C('-'), C('-')},
                   cdata[] = {C('!'), C('['), C('C'), C('D'), C('A'), C('T'), C('A'), C('[')};
    MarkupScan out;
    const size_t n = text.size();
    size_t i = 0;
    auto skipTo = [&](View end) {
        const size_t at = text.find(end, i);
        i = at == View::npos ? n : at + end.size();
        return at != View::npos;
    };
    auto at = [&](View what) { return text.substr(i, what.size()) == what; };
    int depth = 0;
    while (i < n) {
        const size_t lt = text.find(C('<'), i);
        if (lt == View::npos)
            break;
        i = lt + 1;
        if (i >= n)
            break;
        const C c = text[i];
        if (c == C('/')) {
            skipTo(View(closeTag, 1));
            if (depth > 0)
                --depth;
        } else if (c == C('?')) {
            const size_t from = i + 1;
            const bool closed = skipTo(View(closePi, 2));
            if (checkInstructions && closed && out.badAt < 0 && i - 2 > from) {
                const View target = text.substr(from, i - 2 - from);
                if (std::none_of(target.begin(), target.end(), isXmlBlank<C>)) {
                    QString why = bareInstructionError(textOf(target));
                    if (!why.isEmpty()) {
                        out.badAt = qsizetype(lt);
                        out.badWhy = std::move(why);
                    }
                }
            }
        } else if (c == C('!')) {
            if (at(View(comment, 3)))
                skipTo(View(closeComment, 3));
            else if (at(View(cdata, 8)))
                skipTo(View(closeCData, 3));
            else {
                // a declaration (DOCTYPE): to its closing '>' outside its internal subset. Quoted
                // literals, and the subset's comments and instructions, may hold any bracket.
                if (out.doctypeAt < 0)
                    out.doctypeAt = qsizetype(lt);
                int brackets = 0;
                C quote = 0;
                while (i < n) {
                    const C d = text[i];
                    if (quote) {
                        if (d == quote)
                            quote = 0;
                    } else if (d == C('"') || d == C('\'')) {
                        quote = d;
                    } else if (d == C('<') && brackets > 0) {
                        ++i;
                        if (at(View(comment, 3)))
                            skipTo(View(closeComment, 3));
                        else if (i < n && text[i] == C('?'))
                            skipTo(View(closePi, 2));
                        continue;
                    } else if (d == C('[')) {
                        ++brackets;
                    } else if (d == C(']')) {
                        --brackets;
                    } else if (d == C('>') && brackets <= 0) {
                        break;
                    }
                    ++i;
                }
                if (i < n)
                    ++i;
            }
        } else {
            // a start tag: to its '>' outside quoted values; "/>" opens nothing
            C quote = 0, prev = 0;
            for (; i < n; ++i) {
                const C d = text[i];
                if (quote) {
                    if (d == quote)
                        quote = 0;
                } else if (d == C('"') || d == C('\'')) {
                    quote = d;
                } else if (d == C('>')) {
                    break;
                }
                prev = d;
            }
            if (i < n)
                ++i;
            if (prev != C('/')) {
                out.depth = std::max(out.depth, ++depth);
                if (out.depth > limit)
                    return out;
            }
        }
    }
    return out;
}

std::u16string_view viewOf(const QString &text) { return {reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())}; }

// Loads the document by parse() unless the walk found it too deep or holding an instruction the
// reader would refuse on reading it back.
template <class C, class Parse>
bool loadScanned(QDomDocument &doc, std::basic_string_view<C> text, bool declaresEntities, QString *error, Parse parse)
{
    const MarkupScan scan = scanMarkup(text, XMLMaxDepth, true);
    const qsizetype entitiesAt = declaresEntities ? std::max<qsizetype>(scan.doctypeAt, 0) : -1;
    if (scan.depth > XMLMaxDepth) {
        doc.clear();
        if (error)
            *error = QString::fromUtf8(TooDeep).arg(XMLMaxDepth);
        return false;
    }
    QString msg;
    int line = 0, column = 0;
    // XML has no character 0, but the reader lets some through into what the DOM writes
    const size_t nul = text.find(C(0));
    const qsizetype badAt = nul != std::basic_string_view<C>::npos && (scan.badAt < 0 || qsizetype(nul) < scan.badAt)
                                ? qsizetype(nul)
                                : scan.badAt;
    // Entities would expand past the depth limit and the size the text shows; no format read
    // from outside needs them. A fault before the declaration is told first.
    if (entitiesAt >= 0 && (badAt < 0 || entitiesAt < badAt)) {
        doc.clear();
        if (error)
            *error = QString::fromUtf8(EntityDecl);
        return false;
    }
    if (badAt >= 0) {
        // refused as the reader refuses it, at the place of the fault
        const std::basic_string_view<C> before = text.substr(0, size_t(badAt));
        line = int(std::count(before.begin(), before.end(), C('\n'))) + 1;
        const size_t lastBreak = before.rfind(C('\n'));
        column = int(badAt - (lastBreak == std::basic_string_view<C>::npos ? -1 : qsizetype(lastBreak)));
        msg = badAt == scan.badAt ? scan.badWhy : QString::fromUtf8(NulChar);
    } else if (parse(msg, line, column)) {
        return true;
    } else {
        // the reader's English text told in Russian, by the kind of error the same reader finds
        QXmlStreamReader again(textOf(text));
        while (!again.atEnd() && !again.hasError())
            again.readNext();
        if (again.hasError() && again.error() != QXmlStreamReader::CustomError)
            msg = readerErrorText(again.error(), msg);
    }
    doc.clear();
    if (error)
        *error = QString::fromUtf8(BadXml).arg(line).arg(column).arg(msg);
    return false;
}

// Whether the bytes are well-formed UTF-8 without a NUL character: shortest forms only, no
// surrogates, nothing past U+10FFFF.
bool isCleanUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *const e = p + bytes.size();
    while (p < e) {
        const unsigned char c = *p;
        if (c >= 0x01 && c < 0x80) {
            ++p;
            continue;
        }
        int more;
        unsigned min;
        unsigned v;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, min = 0x80, v = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, min = 0x800, v = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, min = 0x10000, v = c & 0x07;
        } else {
            return false; // NUL, a continuation byte or a lead byte no character has
        }
        if (e - p <= more)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            v = v << 6 | (p[k] & 0x3F);
        }
        if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

// The bytes the reader may take as they are: UTF-8 by the caller's word, the mark or the
// declaration (or no declaration), and clean, so that it reads exactly what decoding them
// first would give. The bytes after a mark; empty when they must be decoded first.
QByteArray plainUtf8(const QByteArray &bytes, XMLEncoding encoding)
{
    if (encoding != XMLEncoding::Auto && encoding != XMLEncoding::UTF8)
        return QByteArray();
    const bool mark = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = mark ? QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3) : bytes;
    const QString declared = declaredEncoding(body);
    if (!declared.isEmpty() && declared != QLatin1String("utf-8") && declared != QLatin1String("utf8"))
        return QByteArray();
    if (encoding == XMLEncoding::Auto && !mark && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")))
        return QByteArray();
    return !body.isEmpty() && isCleanUtf8(body) ? body : QByteArray();
}
} // namespace

int XMLNestingDepth(const QString &text, int limit) { return scanMarkup(viewOf(text), limit, false).depth; }

QString XMLEntityDeclarationsRefused() { return QString::fromUtf8(EntityDecl); }

QString XMLStreamErrorText(const QXmlStreamReader &reader)
{
    if (!reader.hasError())
        return QString();
    return readerErrorText(reader.error(), reader.errorString())
           + QStringLiteral(" (строка %1, позиция %2)").arg(reader.lineNumber()).arg(reader.columnNumber());
}

bool XMLDeclaresEntities(const QXmlStreamReader &reader)
{
    return reader.tokenType() == QXmlStreamReader::DTD
           && (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1String("<!ENTITY")));
}

namespace {
// The reader's own reading of the prolog, up to the first element: the document type
// declaration comes before it or not at all. A text the reader refuses before that is refused
// at the same place when it is read for its content, before any entity could be used.
template <class Input> bool prologDeclaresEntities(const Input &xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::DTD)
            return XMLDeclaresEntities(r);
        if (t == QXmlStreamReader::StartElement)
            return false;
    }
    return false;
}
} // namespace

bool XMLDeclaresEntities(const QByteArray &xml) { return prologDeclaresEntities(xml); }

bool XMLDeclaresEntities(const QString &xml) { return prologDeclaresEntities(xml); }

QXmlStreamReader::TokenType XMLReadNext(QXmlStreamReader &reader)
{
    const QXmlStreamReader::TokenType t = reader.readNext();
    if (XMLDeclaresEntities(reader)) {
        reader.raiseError(XMLEntityDeclarationsRefused());
        return QXmlStreamReader::Invalid;
    }
    return t;
}

bool XMLLoadText(QDomDocument &doc, const QString &text, QString *error)
{
    return loadScanned(doc, viewOf(text), XMLDeclaresEntities(text), error,
                       [&](QString &msg, int &line, int &column) { return doc.setContent(text, false, &msg, &line, &column); });
}

bool XMLLoadBytes(QDomDocument &doc, const QByteArray &bytes, XMLEncoding encoding, QString *error)
{
    // Clean UTF-8 goes to the reader as it is, without a decoded copy the reader would encode
    // again; anything else is decoded here first.
    const QByteArray utf8 = plainUtf8(bytes, encoding);
    if (utf8.isEmpty())
        return XMLLoadText(doc, XMLDecode(bytes, encoding), error);
    return loadScanned(doc, std::string_view(utf8.constData(), size_t(utf8.size())), XMLDeclaresEntities(utf8), error,
                       [&](QString &msg, int &line, int &column) { return doc.setContent(utf8, false, &msg, &line, &column); });
}
