// The XML module (TCallMethodXML): the simple XML classes scripts read and write documents with,
// as wrappers over one QDomDocument per TJclSimpleXML, the string stream over the engine's
// TStream, and the three element searches of zvXMLUtils as global functions.
//
// An element's value is its own text and CDATA children; Items are its child elements (with
// comments and processing instructions); Properties are its attributes. The order of attributes
// is not kept on save: XML gives it no meaning and the document keeps them by name. Every handle
// of a document's items lives under the document's handle and is refused once the document is
// freed. Loading resolves no external entity and refuses nesting deeper than 1,000 levels
// (XMLLoadText); resources of program modules do not exist here, so LoadFromResourceName
// raises. Writing Version of the prolog or SimpleXML of an element has no effect.
#include "FsFuncXML.h"
#include "FsFuncXMLLoad.h"
#include "FsFuncUnit.h"

#include "Codepage.h"
#include "Formatting.h"
#include "zvVariants.h"

#include <QRegularExpression>
#include <QTextStream>

namespace fs_xml {

const char *const CategoryXML = "XML(Drontex)";

// The object that holds the handles of an item's neighbours: the document, or the item made
// on its own.
QObject *holderOf(QObject *w)
{
    for (QObject *o = w; o; o = o->parent())
        if (dynamic_cast<XmlDoc *>(o))
            return o;
    QObject *top = w;
    while (top->parent() && (dynamic_cast<XmlNode *>(top->parent()) || dynamic_cast<XmlElems *>(top->parent())))
        top = top->parent();
    return top;
}

XmlDoc *docOf(QObject *w)
{
    for (QObject *o = w; o; o = o->parent())
        if (auto *d = dynamic_cast<XmlDoc *>(o))
            return d;
    return nullptr;
}

bool caseSensitive(QObject *w)
{
    XmlDoc *d = docOf(w);
    return d && d->caseSensitive();
}

bool sameName(const QString &a, const QString &b, bool cs)
{
    return a.compare(b, cs ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool isItem(const QDomNode &n) { return n.isElement() || n.isComment() || n.isProcessingInstruction(); }

QList<QDomNode> itemsOf(const QDomElement &e)
{
    QList<QDomNode> out;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling())
        if (isItem(n))
            out << n;
    return out;
}

QString classOf(const QDomNode &n)
{
    if (n.isElement())
        return QStringLiteral("TJclSimpleXMLElemClassic");
    if (n.isComment())
        return QStringLiteral("TJclSimpleXMLElemComment");
    if (n.isCDATASection())
        return QStringLiteral("TJclSimpleXMLElemCData");
    if (n.isText())
        return QStringLiteral("TJclSimpleXMLElemText");
    if (n.isProcessingInstruction()) {
        const QString t = n.toProcessingInstruction().target();
        if (t == QLatin1String("xml-stylesheet"))
            return QStringLiteral("TJclSimpleXMLElemSheet");
        if (t == QLatin1String("mso-application"))
            return QStringLiteral("TJclSimpleXMLElemMSOApplication");
        return QStringLiteral("TJclSimpleXMLElemProcessingInstruction");
    }
    if (n.isDocumentType())
        return QStringLiteral("TJclSimpleXMLElemDocType");
    if (n.isAttr())
        return QStringLiteral("TJclSimpleXMLProp");
    return QStringLiteral("TJclSimpleXMLElem");
}

Variant wrap(const QDomNode &n, QObject *near)
{
    if (n.isNull())
        return Variant(0);
    return ScriptResult::Object(new XmlNode(n, holderOf(near)), classOf(n));
}

QDomDocument ownerDoc(const QDomNode &n) { return n.isDocument() ? n.toDocument() : n.ownerDocument(); }

// The node ready to go under parent: a node of another document comes as a deep copy.
QDomNode adopt(const QDomNode &n, const QDomNode &parent)
{
    QDomDocument d = ownerDoc(parent);
    if (ownerDoc(n) == d && n != parent)
        return n;
    return d.importNode(n, true);
}

QDomElement elemOf(QObject *o)
{
    XmlNode *n = self<XmlNode>(o);
    return n->node.toElement();
}

QDomElement elemArg(CallContext &c, int i)
{
    auto *n = c.ArgObjectAs<XmlNode>(i);
    return n ? n->node.toElement() : QDomElement();
}

// The name as the model sees it: an element's or attribute's name without its prefix, the
// target of a processing instruction.
QString nameOf(const QDomNode &n)
{
    if (n.isProcessingInstruction())
        return n.toProcessingInstruction().target();
    if (n.isElement() || n.isAttr())
        return XMLLocalName(n);
    return QString();
}

QString prefixOf(const QDomNode &n)
{
    const QString full = n.nodeName();
    const int colon = full.lastIndexOf(u':');
    return (n.isElement() || n.isAttr()) && colon >= 0 ? full.left(colon) : QString();
}

// An element's value: its own text and CDATA children; other nodes their data.
QString valueOf(const QDomNode &n)
{
    if (n.isAttr())
        return n.toAttr().value();
    if (!n.isElement())
        return n.isProcessingInstruction() ? n.toProcessingInstruction().data() : n.nodeValue();
    QString v;
    for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling())
        if (c.isText() || c.isCDATASection())
            v += c.nodeValue();
    return v;
}

void setValueOf(QDomNode n, const QString &v)
{
    if (n.isAttr()) {
        n.toAttr().setValue(v);
        return;
    }
    if (!n.isElement()) {
        if (n.isProcessingInstruction())
            n.toProcessingInstruction().setData(v);
        else
            n.setNodeValue(v);
        return;
    }
    QList<QDomNode> texts;
    for (QDomNode c = n.firstChild(); !c.isNull(); c = c.nextSibling())
        if (c.isText() || c.isCDATASection())
            texts << c;
    for (QDomNode &t : texts)
        n.removeChild(t);
    if (!v.isEmpty())
        n.insertBefore(ownerDoc(n).createTextNode(v), n.firstChild());
}

void setNameOf(QDomNode n, const QString &name)
{
    const QString prefix = prefixOf(n);
    const QString full = prefix.isEmpty() ? name : prefix + u':' + name;
    if (n.isElement()) {
        n.toElement().setTagName(full);
    } else if (n.isAttr()) {
        // an attribute is renamed by replacing it
        QDomAttr a = n.toAttr();
        QDomElement e = a.ownerElement();
        if (!e.isNull()) {
            const QString v = a.value();
            e.removeAttributeNode(a);
            e.setAttribute(full, v);
        }
    }
}

// The lookups of the Value family: the text of the named item, or nothing.
std::optional<QString> lookup(const QDomElement &parent, const QString &name, bool cs)
{
    for (const QDomNode &n : itemsOf(parent))
        if (n.isElement() && sameName(nameOf(n), name, cs))
            return valueOf(n);
    return std::nullopt;
}

std::optional<QString> lookupProp(const QDomElement &parent, const QString &name, bool cs)
{
    const QDomNamedNodeMap m = parent.attributes();
    for (int i = 0; i < m.count(); ++i)
        if (sameName(nameOf(m.item(i)), name, cs))
            return m.item(i).toAttr().value();
    return std::nullopt;
}

qint64 intOf(const QString &s, qint64 def) { return StrToInt64Def(s.trimmed(), def); }

bool boolOf(const QString &s, bool def)
{
    bool b = def;
    return TryStrToBool(s.trimmed(), b) ? b : def;
}

FormatSettings pointFormat()
{
    FormatSettings fs = GetFormatSettings();
    fs.DecimalSeparator = u'.';
    return fs;
}

double floatOf(const QString &s, double def)
{
    double v = 0;
    if (TryStrToFloat(s.trimmed(), v, pointFormat()) || TryStrToFloat(s.trimmed(), v))
        return v;
    return def;
}

QString floatText(double v) { return FloatToStr(v, pointFormat()); }


QString hexOf(const QByteArray &b) { return QString::fromLatin1(b.toHex().toUpper()); }

// The text of a document to save: the declaration unless the options leave it out, then the
// rest as the DOM writes it.
QString docText(XmlDoc &d, const QString &encodingName)
{
    const int indent = (d.options & sxoAutoIndent) ? int(d.indent.size()) : -1;
    QString body = d.doc.toString(indent);
    if (indent < 0 && body.endsWith(u'\n'))
        body.chop(1);
    if (d.options & sxoDoNotSaveProlog)
        return body;
    QString decl = QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"").arg(d.version, encodingName);
    if (d.standalone)
        decl += QStringLiteral(" standalone=\"yes\"");
    decl += QStringLiteral("?>");
    return decl + (indent < 0 ? QString() : QStringLiteral("\n")) + body;
}

// The encoding a save uses: asked for, or by the prolog's Encoding for seAuto.
XMLEncoding saveEncoding(XmlDoc &d, int asked)
{
    if (asked >= 0 && asked <= 2)
        return XMLEncoding(asked);
    const QString e = d.encoding.toLower();
    if (e == QLatin1String("windows-1251") || e == QLatin1String("cp1251"))
        return XMLEncoding::Ansi;
    if (e.startsWith(QLatin1String("utf-16")))
        return XMLEncoding::UTF16;
    return XMLEncoding::UTF8;
}

QString encodingName(XmlDoc &d, XMLEncoding e, int asked)
{
    if (asked == 3)
        return d.encoding;
    switch (e) {
    case XMLEncoding::Ansi: return QStringLiteral("windows-1251");
    case XMLEncoding::UTF16: return QStringLiteral("UTF-16");
    default: return QStringLiteral("UTF-8");
    }
}

QByteArray encodeText(const QString &text, XMLEncoding e, bool bom)
{
    switch (e) {
    case XMLEncoding::Ansi:
        return Codepage::toAnsi(text);
    case XMLEncoding::UTF16: {
        QByteArray b(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return bom ? QByteArray("\xFF\xFE") + b : b;
    }
    default:
        return bom ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : text.toUtf8();
    }
}

QByteArray docBytes(XmlDoc &d, int asked)
{
    const XMLEncoding e = saveEncoding(d, asked);
    const bool bom = !(d.options & sxoDoNotSaveBOM) && (asked == 1 || e == XMLEncoding::UTF16);
    return encodeText(docText(d, encodingName(d, e, asked)), e, bom);
}

namespace {
// The document just read becomes d's; the declaration's fields go to the prolog.
void takeLoaded(XmlDoc &d, const QDomDocument &fresh)
{
    if (fresh.documentElement().isNull())
        throw EJclSimpleXMLError(QStringLiteral("В документе XML нет корневого элемента"));
    d.doc = fresh;
    d.version = QStringLiteral("1.0");
    d.standalone = false;
    for (QDomNode n = d.doc.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isProcessingInstruction() && n.toProcessingInstruction().target() == QLatin1String("xml")) {
            const QString data = n.toProcessingInstruction().data();
            static const QRegularExpression attr(QStringLiteral("(\\w+)\\s*=\\s*[\"']([^\"']*)[\"']"));
            for (auto it = attr.globalMatch(data); it.hasNext();) {
                const auto m = it.next();
                if (m.captured(1) == QLatin1String("version"))
                    d.version = m.captured(2);
                else if (m.captured(1) == QLatin1String("encoding"))
                    d.encoding = m.captured(2);
                else if (m.captured(1) == QLatin1String("standalone"))
                    d.standalone = m.captured(2) == QLatin1String("yes");
            }
            d.doc.removeChild(n);
            break;
        }
}
} // namespace

void loadDoc(XmlDoc &d, const QString &text)
{
    QDomDocument fresh;
    QString err;
    if (!XMLLoadText(fresh, text, &err))
        throw EJclSimpleXMLError(err);
    takeLoaded(d, fresh);
}

void loadDoc(XmlDoc &d, const QByteArray &bytes, XMLEncoding encoding)
{
    QDomDocument fresh;
    QString err;
    if (!XMLLoadBytes(fresh, bytes, encoding, &err))
        throw EJclSimpleXMLError(err);
    takeLoaded(d, fresh);
}

QDomDocument fragment(const QString &text)
{
    QDomDocument f;
    QString err;
    if (!XMLLoadText(f, text, &err))
        throw EJclSimpleXMLError(err);
    return f;
}

QString nodeXml(const QDomNode &n, int indent)
{
    QString t;
    QTextStream ts(&t);
    n.save(ts, indent);
    return t;
}

// ---------------------------------------------------------------- registration helpers

using M = std::function<Variant(QObject *, CallContext &)>;

void method(ClassEntry *c, const char *decl, M fn)
{
    c->AddMethod(QString::fromUtf8(decl), [fn](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return fn(o, ctx); });
}

void ctor(ClassEntry *c, const char *decl, std::function<Variant(CallContext &)> fn)
{
    c->AddConstructor(QString::fromUtf8(decl), [fn](QObject *, ClassEntry *, const QString &, CallContext &ctx) { return fn(ctx); });
}

void prop(ClassEntry *c, const char *name, const char *type, std::function<Variant(QObject *)> get,
          std::function<void(QObject *, const Variant &)> set)
{
    ScriptSetter setter;
    if (set)
        setter = [set](QObject *o, ClassEntry *, const QString &, const Variant &v) { set(o, v); };
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                   [get](QObject *o, ClassEntry *, const QString &) { return get(o); }, setter);
}

Variant none() { return Variant(); }

// ---------------------------------------------------------------- the module

void registerXml(ScriptScope &s)
{
    s.AddEnum(QStringLiteral("TJclStringEncoding"), QStringLiteral("seAnsi, seUTF8, seUTF16, seAuto"));
    if (!s.Find(QStringLiteral("TSeekOrigin")))
        s.AddEnum(QStringLiteral("TSeekOrigin"), QStringLiteral("soBeginning, soCurrent, soEnd"));
    s.AddEnumSet(QStringLiteral("TJclSimpleXMLOptions"),
                 QStringLiteral("sxoAutoCreate, sxoAutoIndent, sxoAutoEncodeValue,sxoAutoEncodeEntity, sxoDoNotSaveProlog, "
                                "sxoTrimPrecedingTextWhitespace,sxoTrimFollowingTextWhitespace, sxoKeepWhitespace, "
                                "sxoDoNotSaveBOM, sxoCaseSensitive"));
    registerStringStream(s);
    registerItems(s);
    // the element list before the named list: scripts' calls of the members both have (Add_Int,
    // AddComment …) are checked against the first declaration of the name
    registerElems(s);
    registerNamedElems(s);
    registerElem(s);
    registerProlog(s);
    registerDocument(s);

    const QString cat = QString::fromLatin1(CategoryXML);
    s.AddMethod(QStringLiteral("function FindFirstElem(ParentElem :tjclSimpleXMLElem; Name :string) :tjclSimpleXMLElem"),
                [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                    auto *n = c.ArgObjectAs<XmlNode>(0);
                    return n ? wrap(XMLFindChild(n->node.toElement(), c.ArgString(1)), n) : Variant(0);
                },
                cat, QStringLiteral("jclSimpleXML: найти первый элемент с указанным именем"));
    s.AddMethod(QStringLiteral("function FindNextElem(LastElem :TjclSimpleXMLElem) :tjclSimpleXMLElem"),
                [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                    auto *n = c.ArgObjectAs<XmlNode>(0);
                    return n ? wrap(XMLNextSibling(n->node.toElement()), n) : Variant(0);
                },
                cat, QString());
    s.AddMethod(QStringLiteral("function FindFirstElemByPath(ParentElem :TjclSimpleXMLElem; FullPath :string; Separators :string = ';') :TjclSimpleXMLElem"),
                [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                    auto *n = c.ArgObjectAs<XmlNode>(0);
                    return n ? wrap(XMLFindPath(n->node.toElement(), c.ArgString(1), c.ArgString(2)), n) : Variant(0);
                },
                cat, QStringLiteral("jclSimpleXML: найти элемент, с именем, указанным в FullPath ( с указанием всего дерева через точку с запятой)"));
}
} // namespace fs_xml

void RegisterTCallMethodXML(ScriptScope &scope) { fs_xml::registerXml(scope); }

void LoadScriptXMLBytes(QObject *xmlObject, const QByteArray &bytes)
{
    auto *d = dynamic_cast<fs_xml::XmlDoc *>(xmlObject);
    if (!d)
        throw Exception(QStringLiteral("Не задан объект XML"));
    fs_xml::loadDoc(*d, bytes, XMLEncoding::Auto);
}
