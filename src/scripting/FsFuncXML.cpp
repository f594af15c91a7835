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
#include "FsFuncUnit.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "ScriptStreams.h"
#include "ScriptWrappers.h"
#include "zvVariants.h"
#include "zvXMLUtils.h"

#include <QDomDocument>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <optional>

namespace fs_xml {

VEX_DECLARE_EXCEPTION(EJclSimpleXMLError, Exception)

const char *const NoResources = "Ресурсы DLL-модулей недоступны в этой системе";
const char *const CategoryXML = "XML(Drontex)";

enum Option {
    sxoAutoCreate = 1,
    sxoAutoIndent = 2,
    sxoAutoEncodeValue = 4,
    sxoAutoEncodeEntity = 8,
    sxoDoNotSaveProlog = 16,
    sxoTrimPrecedingTextWhitespace = 32,
    sxoTrimFollowingTextWhitespace = 64,
    sxoKeepWhitespace = 128,
    sxoDoNotSaveBOM = 256,
    sxoCaseSensitive = 512,
};

// ---------------------------------------------------------------- the script's objects

// An element of the document; the DOM makes none without a name, so an unnamed one is "root"
// until the script names it.
QDomElement newElement(QDomDocument &doc, const QString &name)
{
    return doc.createElement(name.isEmpty() ? QStringLiteral("root") : name);
}

// A document: the DOM, the declaration's fields and the options.
class XmlDoc : public QObject
{
public:
    XmlDoc() { Clear(); }
    void Clear()
    {
        doc = QDomDocument();
        doc.appendChild(newElement(doc, QString()));
    }
    QDomDocument doc;
    QString version = QStringLiteral("1.0");
    QString encoding = QStringLiteral("UTF-8");
    bool standalone = false;
    int options = sxoAutoIndent | sxoAutoEncodeValue | sxoAutoEncodeEntity;
    QString indent = QStringLiteral("  ");
    QString baseIndent;
    bool caseSensitive() const { return options & sxoCaseSensitive; }
};

// An element (of any kind) or an attribute.
class XmlNode : public QObject
{
public:
    XmlNode(const QDomNode &n, QObject *owner) : QObject(owner), node(n) {}
    QDomNode node;
    // the document of an item made on its own (TJclSimpleData.Create)
    QDomDocument own;
};

class XmlElems : public QObject
{
public:
    XmlElems(const QDomElement &p, QObject *owner) : QObject(owner), parent(p) {}
    QDomElement parent;
};

class XmlNamedElems : public QObject
{
public:
    XmlNamedElems(const QDomElement &p, const QString &n, QObject *owner) : QObject(owner), parent(p), name(n) {}
    QDomElement parent;
    QString name;
};

class XmlProps : public QObject
{
public:
    XmlProps(const QDomElement &p, QObject *owner) : QObject(owner), parent(p) {}
    QDomElement parent;
};

class XmlProlog : public QObject
{
public:
    explicit XmlProlog(XmlDoc *d) : QObject(d), doc(d) {}
    QPointer<XmlDoc> doc;
};

// The text reader and writer over a stream of the engine.
class XmlStringStream : public QObject
{
public:
    QPointer<ScriptStream> stream;
    bool owns = false;
    XMLEncoding encoding = XMLEncoding::UTF8;
    int bufferSize = 4096;
};

// ---------------------------------------------------------------- helpers

template <class T> T *self(QObject *o)
{
    T *t = CallContext::Cast<T>(o);
    if (!t)
        throw Exception(QStringLiteral("Обращение к пустому объекту XML (nil)"));
    return t;
}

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

// The typed lookup of the Value family: argument 0 the name, argument 1 the default.
template <class Get>
Variant valueLookup(CallContext &c, Get get, int kind)
{
    const std::optional<QString> found = get(AsString(c.Arg(0)));
    const Variant &def = c.Arg(1);
    switch (kind) {
    case 0:
        return Variant(found ? *found : (def.isNullOrEmpty() ? QString() : def.toString()));
    case 1: {
        const qint64 d = def.isNull() ? 0 : (def.isEmpty() ? -1 : def.toInt64());
        return Variant(found ? intOf(*found, d) : d);
    }
    case 2: {
        const double d = def.isNullOrEmpty() ? 0 : def.toDouble();
        return Variant(found ? floatOf(*found, d) : d);
    }
    default: {
        const bool d = def.isNull() ? false : (def.isEmpty() ? true : def.toBool());
        return Variant(found ? boolOf(*found, d) : d);
    }
    }
}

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

// Loads the document from text; the declaration's fields go to the prolog.
void loadDoc(XmlDoc &d, const QString &text)
{
    QDomDocument fresh;
    QString err;
    if (!XMLLoadText(fresh, text, &err))
        throw EJclSimpleXMLError(err);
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

QDomDocument fragment(const QString &text)
{
    QDomDocument f;
    QString err;
    if (!XMLLoadText(f, text, &err))
        throw EJclSimpleXMLError(err);
    return f;
}

// ---------------------------------------------------------------- the string stream

QByteArray readRaw(XmlStringStream &s, qint64 n)
{
    if (!s.stream)
        throw EStreamError(QStringLiteral("Поток строк не связан с потоком"));
    return s.stream->ReadBytes(n);
}

// Reads one character; false at the end.
bool readChar(XmlStringStream &s, QString &out)
{
    out.clear();
    if (s.encoding == XMLEncoding::UTF16) {
        const QByteArray b = readRaw(s, 2);
        if (b.size() < 2)
            return false;
        out = QString(QChar(char16_t(quint8(b[0]) | (quint8(b[1]) << 8))));
        return true;
    }
    if (s.encoding == XMLEncoding::Ansi) {
        const QByteArray b = readRaw(s, 1);
        if (b.isEmpty())
            return false;
        out = Codepage::fromAnsi(b);
        return true;
    }
    QByteArray b = readRaw(s, 1);
    if (b.isEmpty())
        return false;
    const quint8 lead = quint8(b[0]);
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more)
        b += readRaw(s, more);
    out = QString::fromUtf8(b);
    return true;
}

void writeText(XmlStringStream &s, const QString &text)
{
    if (!s.stream)
        throw EStreamError(QStringLiteral("Поток строк не связан с потоком"));
    s.stream->WriteBytes(encodeText(text, s.encoding, false));
}

QString readAllText(XmlStringStream &s)
{
    if (!s.stream)
        throw EStreamError(QStringLiteral("Поток строк не связан с потоком"));
    const QByteArray b = s.stream->ReadBytes(s.stream->Size() - s.stream->Position());
    return s.encoding == XMLEncoding::UTF8 ? XMLDecode(b, XMLEncoding::Auto) : XMLDecode(b, s.encoding);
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
          std::function<void(QObject *, const Variant &)> set = {})
{
    ScriptSetter setter;
    if (set)
        setter = [set](QObject *o, ClassEntry *, const QString &, const Variant &v) { set(o, v); };
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                   [get](QObject *o, ClassEntry *, const QString &) { return get(o); }, setter);
}

Variant none() { return Variant(); }

// ---------------------------------------------------------------- element lists

// The operations an element list and a named list share, over the parent and a filter name.
struct ElemList
{
    mutable QDomElement parent; // a handle: changing the element through it is no change of the list's value
    QString name; // empty: every item
    bool cs;
    QObject *near;

    QList<QDomNode> items() const
    {
        QList<QDomNode> all = itemsOf(parent);
        if (name.isEmpty())
            return all;
        QList<QDomNode> out;
        for (const QDomNode &n : all)
            if (n.isElement() && sameName(nameOf(n), name, cs))
                out << n;
        return out;
    }
    QDomNode at(int i) const
    {
        const QList<QDomNode> l = items();
        if (i < 0 || i >= l.size())
            throw EJclSimpleXMLError(QStringLiteral("Индекс списка вне границ (%1)").arg(i));
        return l[i];
    }
    // Inserts before the item at index (appends when index is past the end).
    QDomNode insert(const QDomNode &n, int index) const
    {
        const QList<QDomNode> l = itemsOf(parent);
        QDomNode node = adopt(n, parent);
        if (index >= 0 && index < l.size())
            return parent.insertBefore(node, l[index]);
        return parent.appendChild(node);
    }
    QDomNode append(const QDomNode &n) const { return insert(n, -1); }
    QDomNode prepend(const QDomNode &n) const { return insert(n, 0); }
    QDomElement element(const QString &elemName, const std::optional<QString> &value = std::nullopt) const
    {
        QDomDocument d = ownerDoc(parent);
        QDomElement e = newElement(d, elemName);
        if (value)
            setValueOf(e, *value);
        return e;
    }
    void remove(const QDomNode &n) const { parent.removeChild(n); }
    int indexOf(const QDomNode &n) const { return int(items().indexOf(n)); }
    void move(int from, int to) const
    {
        QList<QDomNode> l = items();
        if (from < 0 || from >= l.size() || to < 0 || to >= l.size())
            throw EJclSimpleXMLError(QStringLiteral("Индекс списка вне границ (%1)").arg(from < 0 || from >= l.size() ? from : to));
        if (from == to)
            return;
        QDomNode n = l[from];
        parent.removeChild(n);
        l.removeAt(from);
        if (to < l.size())
            parent.insertBefore(n, l[to]);
        else
            parent.insertAfter(n, l.last());
    }
};

ElemList listOf(QObject *o)
{
    if (auto *e = dynamic_cast<XmlElems *>(o))
        return ElemList{e->parent, QString(), caseSensitive(o), o};
    auto *n = self<XmlNamedElems>(o);
    return ElemList{n->parent, n->name, caseSensitive(o), o};
}

Variant streamHexValue(CallContext &c, int i)
{
    auto *st = c.ArgObjectAs<ScriptStream>(i);
    return Variant(st ? hexOf(st->ReadBytes(st->Size() - st->Position())) : QString());
}

void registerElemListMembers(ClassEntry *c, bool named)
{
    // named lists add under their own name and take no name argument
    const int v = named ? 0 : 1; // index of the value argument
    auto nameArg = [named](QObject *o, CallContext &c) { return named ? self<XmlNamedElems>(o)->name : c.ArgString(0); };
    auto added = [](const ElemList &l, const QDomNode &n) { return wrap(n, l.near); };
    if (named) {
        method(c, "function Add: TJclSimpleXMLElemClassic", [=](QObject *o, CallContext &ctx) {
            ElemList l = listOf(o);
            return added(l, l.append(l.element(nameArg(o, ctx))));
        });
    } else {
        method(c, "function Add(const Name: string): TJclSimpleXMLElemClassic", [=](QObject *o, CallContext &ctx) {
            ElemList l = listOf(o);
            return added(l, l.append(l.element(nameArg(o, ctx))));
        });
    }
    const char *const adds[][2] = {
        {"function Add_str(const Value: string): TJclSimpleXMLElemClassic", "function Add_Str(const Name, Value: string): TJclSimpleXMLElemClassic"},
        {"function Add_int(const Value: Int64): TJclSimpleXMLElemClassic", "function Add_Int(const Name: string; const Value: Int64): TJclSimpleXMLElemClassic"},
        {"function Add_bool(const Value: Boolean): TJclSimpleXMLElemClassic", "function Add_Bool(const Name: string; const Value: Boolean): TJclSimpleXMLElemClassic"},
        {"function Add_stream(Value: TStream): TJclSimpleXMLElemClassic", "function Add_Stream(const Name: string; Value: TStream; BufferSize: Integer = 0): TJclSimpleXMLElemClassic"},
    };
    for (int k = 0; k < 4; ++k)
        method(c, adds[k][named ? 0 : 1], [=](QObject *o, CallContext &ctx) {
            ElemList l = listOf(o);
            QString value;
            switch (k) {
            case 0: value = ctx.ArgString(v); break;
            case 1: value = QString::number(ctx.ArgInt64(v)); break;
            case 2: value = BoolToStr(ctx.ArgBoolean(v)); break;
            default: value = streamHexValue(ctx, v).toString(); break;
            }
            return added(l, l.append(l.element(nameArg(o, ctx), value)));
        });
    if (named) {
        method(c, "function AddFirst: TJclSimpleXMLElemClassic", [=](QObject *o, CallContext &ctx) {
            ElemList l = listOf(o);
            return added(l, l.prepend(l.element(nameArg(o, ctx))));
        });
    } else {
        method(c, "function AddFirst(const Name: string): TJclSimpleXMLElemClassic", [=](QObject *o, CallContext &ctx) {
            ElemList l = listOf(o);
            return added(l, l.prepend(l.element(nameArg(o, ctx))));
        });
    }
    const char *const special[][2] = {
        {"function AddComment(const Value: string): TJclSimpleXMLElemComment", "function AddComment(const Name: string; const Value: string): TJclSimpleXMLElemComment"},
        {"function AddCData(const Value: string): TJclSimpleXMLElemCData", "function AddCData(const Name: string; const Value: string): TJclSimpleXMLElemCData"},
        {"function AddText(const Value: string): TJclSimpleXMLElemText", "function AddText(const Name: string; const Value: string): TJclSimpleXMLElemText"},
    };
    for (int k = 0; k < 3; ++k)
        method(c, special[k][named ? 0 : 1], [=](QObject *o, CallContext &ctx) {
            ElemList l = listOf(o);
            QDomDocument d = ownerDoc(l.parent);
            const QString value = ctx.ArgString(v);
            QDomNode n = k == 0 ? QDomNode(d.createComment(value)) : k == 1 ? QDomNode(d.createCDATASection(value)) : QDomNode(d.createTextNode(value));
            return wrap(l.parent.appendChild(n), o);
        });
    method(c, "procedure Clear", [](QObject *o, CallContext &) {
        ElemList l = listOf(o);
        for (const QDomNode &n : l.items())
            l.remove(n);
        return none();
    });
    method(c, "procedure Delete(const Index: Integer)", [](QObject *o, CallContext &ctx) {
        ElemList l = listOf(o);
        l.remove(l.at(ctx.ArgAsInteger(0, 0)));
        return none();
    });
    method(c, "procedure Move(const CurIndex, NewIndex: Integer)", [](QObject *o, CallContext &ctx) {
        listOf(o).move(ctx.ArgInteger(0), ctx.ArgInteger(1));
        return none();
    });
    method(c, named ? "function IndexOf(const Value: string): Integer" : "function IndexOf(const Name: string): Integer",
           [named](QObject *o, CallContext &ctx) {
               ElemList l = listOf(o);
               const QList<QDomNode> items = l.items();
               const QString wanted = ctx.ArgString(0);
               for (int i = 0; i < items.size(); ++i)
                   if (named ? valueOf(items[i]) == wanted : (items[i].isElement() && sameName(nameOf(items[i]), wanted, l.cs)))
                       return Variant(i);
               return Variant(-1);
           });
    method(c, "function IndexOf_XML(const Value: TJclSimpleXMLElem): Integer", [](QObject *o, CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        return Variant(n ? listOf(o).indexOf(n->node) : -1);
    });
    c->AddIndexProperty(QStringLiteral("Item"), QStringLiteral("Index: Integer"), QStringLiteral("TJclSimpleXMLElem"),
                        [](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return wrap(listOf(o).at(ctx.ArgInteger(0)), o); },
                        true, true);
    prop(c, "Count", "integer", [](QObject *o) { return Variant(int(listOf(o).items().size())); });
}

void registerElems(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TJclSimpleXMLElems"), QStringLiteral("TObject"));
    ctor(c, "constructor Create(AParent: TJclSimpleXMLElem)", [](CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        if (!n || !n->node.isElement())
            throw EJclSimpleXMLError(QStringLiteral("Не указан элемент-владелец списка"));
        return ScriptResult::Object(new XmlElems(n->node.toElement(), holderOf(n)), QStringLiteral("TJclSimpleXMLElems"));
    });
    registerElemListMembers(c, false);
    method(c, "function Add_XML(Value: TJclSimpleXMLElem): TJclSimpleXMLElem", [](QObject *o, CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        return n ? wrap(listOf(o).append(n->node), o) : Variant(0);
    });
    method(c, "function AddFirst_XML(Value: TJclSimpleXMLElem): TJclSimpleXMLElem", [](QObject *o, CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        return n ? wrap(listOf(o).prepend(n->node), o) : Variant(0);
    });
    method(c, "function Insert(const Name: string; Index: Integer): TJclSimpleXMLElemClassic", [](QObject *o, CallContext &ctx) {
        ElemList l = listOf(o);
        return wrap(l.insert(l.element(ctx.ArgString(0)), ctx.ArgInteger(1)), o);
    });
    method(c, "function Insert_XML(Value: TJclSimpleXMLElem; Index: Integer): TJclSimpleXMLElem", [](QObject *o, CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        return n ? wrap(listOf(o).insert(n->node, ctx.ArgInteger(1)), o) : Variant(0);
    });
    method(c, "procedure Delete_name(const Name: string)", [](QObject *o, CallContext &ctx) {
        ElemList l = listOf(o);
        const QString name = AsString(ctx.Arg(0));
        for (const QDomNode &n : l.items())
            if (n.isElement() && sameName(nameOf(n), name, l.cs)) {
                l.remove(n);
                break;
            }
        return none();
    });
    method(c, "function Remove(Value: TJclSimpleXMLElem): Integer", [](QObject *o, CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        ElemList l = listOf(o);
        const int i = n ? l.indexOf(n->node) : -1;
        if (i >= 0)
            l.remove(n->node);
        return Variant(i);
    });
    const char *const values[] = {"function Value(const Name: string; const Default: string = ''): string",
                                  "function IntValue(const Name: string; const Default: Int64 = -1): Int64",
                                  "function FloatValue(const Name: string; const Default: Extended = 0): Extended",
                                  "function BoolValue(const Name: string; Default: Boolean = True): Boolean"};
    for (int k = 0; k < 4; ++k)
        method(c, values[k], [k](QObject *o, CallContext &ctx) {
            ElemList l = listOf(o);
            return valueLookup(ctx, [&](const QString &name) { return lookup(l.parent, name, l.cs); }, k);
        });
    method(c, "procedure BinaryValue(const Name: string; Stream: TStream)", [](QObject *o, CallContext &ctx) {
        ElemList l = listOf(o);
        auto *st = ctx.ArgObjectAs<ScriptStream>(1);
        if (const auto v = lookup(l.parent, ctx.ArgString(0), l.cs); v && st)
            st->WriteBytes(QByteArray::fromHex(v->toLatin1()));
        return none();
    });
    method(c, "procedure LoadFromStringStream(StringStream: TJclStringStream)", [](QObject *o, CallContext &ctx) {
        ElemList l = listOf(o);
        // the stream holds a sequence of items: read them under a wrapper element
        const QDomDocument f = fragment(QStringLiteral("<x>") + readAllText(*self<XmlStringStream>(ctx.ArgObject(0))) + QStringLiteral("</x>"));
        for (const QDomNode &n : itemsOf(f.documentElement()))
            l.append(n);
        return none();
    });
    method(c, "procedure SaveToStringStream(StringStream: TJclStringStream; const Level: string = '')", [](QObject *o, CallContext &ctx) {
        ElemList l = listOf(o);
        QString text;
        for (const QDomNode &n : l.items()) {
            QString one;
            QTextStream ts(&one);
            n.save(ts, -1);
            text += ctx.ArgString(1) + one;
        }
        writeText(*self<XmlStringStream>(ctx.ArgObject(0)), text);
        return none();
    });
    method(c, "procedure Sort", [](QObject *o, CallContext &) {
        ElemList l = listOf(o);
        QList<QDomNode> items = l.items();
        std::stable_sort(items.begin(), items.end(),
                         [](const QDomNode &a, const QDomNode &b) { return nameOf(a).compare(nameOf(b), Qt::CaseInsensitive) < 0; });
        for (const QDomNode &n : items)
            l.parent.appendChild(n);
        return none();
    });
    prop(c, "Parent", "TJclSimpleXMLElem", [](QObject *o) { return wrap(self<XmlElems>(o)->parent, o); });
    c->AddIndexProperty(QStringLiteral("ItemNamed"), QStringLiteral("Name: string"), QStringLiteral("TJclSimpleXMLElem"),
                        [](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
                            ElemList l = listOf(o);
                            const QString name = ctx.ArgString(0);
                            for (const QDomNode &n : l.items())
                                if (n.isElement() && sameName(nameOf(n), name, l.cs))
                                    return wrap(n, o);
                            XmlDoc *d = docOf(o);
                            if (d && (d->options & sxoAutoCreate))
                                return wrap(l.append(l.element(name)), o);
                            return Variant(0);
                        },
                        true);
    c->AddIndexProperty(QStringLiteral("NamedElems"), QStringLiteral("Name: string"), QStringLiteral("TJclSimpleXMLNamedElems"),
                        [](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
                            return ScriptResult::Object(new XmlNamedElems(self<XmlElems>(o)->parent, ctx.ArgString(0), holderOf(o)),
                                                        QStringLiteral("TJclSimpleXMLNamedElems"));
                        },
                        true);
}

void registerNamedElems(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TJclSimpleXMLNamedElems"), QStringLiteral("TJclSimpleItem"));
    ctor(c, "constructor Create(AElems: TJclSimpleXMLElems; const AName: string)", [](CallContext &ctx) {
        auto *e = ctx.ArgObjectAs<XmlElems>(0);
        if (!e)
            throw EJclSimpleXMLError(QStringLiteral("Не указан список элементов"));
        return ScriptResult::Object(new XmlNamedElems(e->parent, ctx.ArgString(1), holderOf(e)), QStringLiteral("TJclSimpleXMLNamedElems"));
    });
    registerElemListMembers(c, true);
    prop(c, "Elems", "TJclSimpleXMLElems", [](QObject *o) {
        return ScriptResult::Object(new XmlElems(self<XmlNamedElems>(o)->parent, holderOf(o)), QStringLiteral("TJclSimpleXMLElems"));
    });
}

// ---------------------------------------------------------------- attributes

void registerProps(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TJclSimpleXMLProps"), QStringLiteral("TObject"));
    auto parentOf = [](QObject *o) { return self<XmlProps>(o)->parent; };
    auto attrAt = [parentOf](QObject *o, int i) {
        const QDomNamedNodeMap m = parentOf(o).attributes();
        if (i < 0 || i >= m.count())
            throw EJclSimpleXMLError(QStringLiteral("Индекс списка вне границ (%1)").arg(i));
        return m.item(i);
    };
    auto setAttr = [parentOf](QObject *o, const QString &name, const QString &value) {
        QDomElement e = parentOf(o);
        e.setAttribute(name, value);
        return wrap(e.attributeNode(name), o);
    };
    ctor(c, "constructor Create(AParent: TJclSimpleXMLElem)", [](CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        if (!n || !n->node.isElement())
            throw EJclSimpleXMLError(QStringLiteral("Не указан элемент-владелец списка"));
        return ScriptResult::Object(new XmlProps(n->node.toElement(), holderOf(n)), QStringLiteral("TJclSimpleXMLProps"));
    });
    // attributes have no order in a document: sorting them changes nothing of what is saved
    method(c, "procedure SortProperties(const Order: array of string)", [](QObject *, CallContext &) { return none(); });
    method(c, "function Add(const Name, Value: string): TJclSimpleXMLProp",
           [setAttr](QObject *o, CallContext &ctx) { return setAttr(o, ctx.ArgString(0), ctx.ArgString(1)); });
    method(c, "function Add_int(const Name: string; const Value: Int64): TJclSimpleXMLProp",
           [setAttr](QObject *o, CallContext &ctx) { return setAttr(o, ctx.ArgString(0), QString::number(ctx.ArgInt64(1))); });
    method(c, "function Add_bool(const Name: string; const Value: Boolean): TJclSimpleXMLProp",
           [setAttr](QObject *o, CallContext &ctx) { return setAttr(o, ctx.ArgString(0), BoolToStr(ctx.ArgBoolean(1))); });
    method(c, "function Insert(const Index: Integer; const Name, Value: string): TJclSimpleXMLProp",
           [setAttr](QObject *o, CallContext &ctx) { return setAttr(o, ctx.ArgString(1), ctx.ArgString(2)); });
    method(c, "function Insert_int(const Index: Integer; const Name: string; const Value: Int64): TJclSimpleXMLProp",
           [setAttr](QObject *o, CallContext &ctx) { return setAttr(o, ctx.ArgString(1), QString::number(ctx.ArgInt64(2))); });
    method(c, "function Insert_bool(const Index: Integer; const Name: string; const Value: Boolean): TJclSimpleXMLProp",
           [setAttr](QObject *o, CallContext &ctx) { return setAttr(o, ctx.ArgString(1), BoolToStr(ctx.ArgBoolean(2))); });
    method(c, "procedure Clear", [parentOf](QObject *o, CallContext &) {
        QDomElement e = parentOf(o);
        while (e.attributes().count() > 0)
            e.removeAttributeNode(e.attributes().item(0).toAttr());
        return none();
    });
    method(c, "procedure Delete(const Index: Integer)", [parentOf, attrAt](QObject *o, CallContext &ctx) {
        parentOf(o).removeAttributeNode(attrAt(o, ctx.ArgAsInteger(0, 0)).toAttr());
        return none();
    });
    method(c, "procedure Delete_name(const Name: string)", [parentOf](QObject *o, CallContext &ctx) {
        QDomElement e = parentOf(o);
        const QString name = AsString(ctx.Arg(0));
        const QDomNamedNodeMap m = e.attributes();
        for (int i = 0; i < m.count(); ++i)
            if (sameName(nameOf(m.item(i)), name, caseSensitive(o))) {
                e.removeAttributeNode(m.item(i).toAttr());
                break;
            }
        return none();
    });
    const char *const values[] = {"function Value(const Name: string; const Default: string = ''): string",
                                  "function IntValue(const Name: string; const Default: Int64 = -1): Int64",
                                  "function FloatValue(const Name: string; const Default: Extended = 0): Extended",
                                  "function BoolValue(const Name: string; Default: Boolean = True): Boolean"};
    for (int k = 0; k < 4; ++k)
        method(c, values[k], [k, parentOf](QObject *o, CallContext &ctx) {
            return valueLookup(ctx, [&](const QString &name) { return lookupProp(parentOf(o), name, caseSensitive(o)); }, k);
        });
    method(c, "procedure LoadFromStringStream(StringStream: TJclStringStream)", [parentOf](QObject *o, CallContext &ctx) {
        const QDomDocument f = fragment(QStringLiteral("<x ") + readAllText(*self<XmlStringStream>(ctx.ArgObject(0))) + QStringLiteral("/>"));
        const QDomNamedNodeMap m = f.documentElement().attributes();
        QDomElement e = parentOf(o);
        for (int i = 0; i < m.count(); ++i)
            e.setAttribute(m.item(i).nodeName(), m.item(i).nodeValue());
        return none();
    });
    method(c, "procedure SaveToStringStream(StringStream: TJclStringStream)", [parentOf](QObject *o, CallContext &ctx) {
        QString text;
        const QDomNamedNodeMap m = parentOf(o).attributes();
        for (int i = 0; i < m.count(); ++i)
            text += QStringLiteral(" %1=\"%2\"").arg(m.item(i).nodeName(), m.item(i).nodeValue().toHtmlEscaped());
        writeText(*self<XmlStringStream>(ctx.ArgObject(0)), text);
        return none();
    });
    c->AddIndexProperty(QStringLiteral("Item"), QStringLiteral("Index: Integer"), QStringLiteral("TJclSimpleXMLProp"),
                        [attrAt](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return wrap(attrAt(o, ctx.ArgInteger(0)), o); },
                        true, true);
    c->AddIndexProperty(QStringLiteral("ItemNamed"), QStringLiteral("Name: string"), QStringLiteral("TJclSimpleXMLProp"),
                        [parentOf](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
                            const QDomNamedNodeMap m = parentOf(o).attributes();
                            for (int i = 0; i < m.count(); ++i)
                                if (sameName(nameOf(m.item(i)), ctx.ArgString(0), caseSensitive(o)))
                                    return wrap(m.item(i), o);
                            return Variant(0);
                        },
                        true);
    prop(c, "Count", "Integer", [parentOf](QObject *o) { return Variant(int(parentOf(o).attributes().count())); });
    prop(c, "Parent", "TJclSimpleXMLElem", [parentOf](QObject *o) { return wrap(parentOf(o), o); });
}

// ---------------------------------------------------------------- items, data, elements

void registerItems(ScriptScope &s)
{
    ClassEntry *item = s.AddClass(QStringLiteral("TJclSimpleItem"), QStringLiteral("TObject"));
    prop(item, "Name", "string",
         [](QObject *o) {
             if (auto *n = dynamic_cast<XmlNamedElems *>(o))
                 return Variant(n->name);
             return Variant(nameOf(self<XmlNode>(o)->node));
         },
         [](QObject *o, const Variant &v) {
             if (auto *n = dynamic_cast<XmlNamedElems *>(o)) {
                 n->name = v.toString();
                 return;
             }
             setNameOf(self<XmlNode>(o)->node, v.toString());
         });

    ClassEntry *data = s.AddClass(QStringLiteral("TJclSimpleData"), QStringLiteral("TJclSimpleItem"));
    ctor(data, "constructor Create(const AName :string = ''; const AValue :string = '')", [](CallContext &ctx) {
        auto *n = new XmlNode(QDomNode(), nullptr);
        n->node = newElement(n->own, ctx.ArgString(0));
        n->own.appendChild(n->node);
        setValueOf(n->node, ctx.ArgString(1));
        return ScriptResult::Object(n, QStringLiteral("TJclSimpleData"));
    });
    auto node = [](QObject *o) { return self<XmlNode>(o)->node; };
    prop(data, "Value", "string", [node](QObject *o) { return Variant(valueOf(node(o))); },
         [node](QObject *o, const Variant &v) { setValueOf(node(o), v.toString()); });
    prop(data, "IntValue", "int64", [node](QObject *o) { return Variant(intOf(valueOf(node(o)), -1)); },
         [node](QObject *o, const Variant &v) { setValueOf(node(o), QString::number(v.toInt64())); });
    prop(data, "BoolValue", "boolean", [node](QObject *o) { return Variant(boolOf(valueOf(node(o)), false)); },
         [node](QObject *o, const Variant &v) { setValueOf(node(o), BoolToStr(v.toBool())); });
    prop(data, "FloatValue", "Extended", [node](QObject *o) { return Variant(floatOf(valueOf(node(o)), 0)); },
         [node](QObject *o, const Variant &v) { setValueOf(node(o), floatText(v.toDouble())); });

    ClassEntry *xdata = s.AddClass(QStringLiteral("TJclSimpleXMLData"), QStringLiteral("TJclSimpleData"));
    method(xdata, "function FullName:string", [node](QObject *o, CallContext &) {
        const QDomNode n = node(o);
        return Variant(n.isElement() || n.isAttr() ? n.nodeName() : nameOf(n));
    });
    prop(xdata, "NameSpace", "string", [node](QObject *o) { return Variant(prefixOf(node(o))); },
         [node](QObject *o, const Variant &v) {
             QDomNode n = node(o);
             const QString local = nameOf(n), ns = v.toString();
             const QString full = ns.isEmpty() ? local : ns + u':' + local;
             if (n.isElement())
                 n.toElement().setTagName(full);
             else if (n.isAttr()) {
                 QDomAttr a = n.toAttr();
                 QDomElement e = a.ownerElement();
                 const QString value = a.value();
                 e.removeAttributeNode(a);
                 e.setAttribute(full, value);
             }
         });
}

QString nodeXml(const QDomNode &n, int indent)
{
    QString t;
    QTextStream ts(&t);
    n.save(ts, indent);
    return t;
}

void registerElem(ScriptScope &s)
{
    ClassEntry *p = s.AddClass(QStringLiteral("TJclSimpleXMLProp"), QStringLiteral("TJclSimpleXMLData"));
    ctor(p, "constructor Create(AParent: TJclSimpleXMLElem; const AName, AValue: string)", [](CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        if (!n || !n->node.isElement())
            throw EJclSimpleXMLError(QStringLiteral("Не указан элемент-владелец свойства"));
        QDomElement e = n->node.toElement();
        e.setAttribute(ctx.ArgString(1), ctx.ArgString(2));
        return wrap(e.attributeNode(ctx.ArgString(1)), n);
    });
    method(p, "procedure SaveToStringStream(StringStream: TJclStringStream)", [](QObject *o, CallContext &ctx) {
        const QDomAttr a = self<XmlNode>(o)->node.toAttr();
        writeText(*self<XmlStringStream>(ctx.ArgObject(0)), QStringLiteral(" %1=\"%2\"").arg(a.name(), a.value().toHtmlEscaped()));
        return none();
    });
    prop(p, "Parent", "TJclSimpleXMLElem", [](QObject *o) { return wrap(self<XmlNode>(o)->node.toAttr().ownerElement(), o); });
    prop(p, "SimpleXML", "TJclSimpleXML", [](QObject *o) { return ScriptResult::Object(docOf(o), QStringLiteral("TJclSimpleXML")); });

    registerProps(s);

    ClassEntry *e = s.AddClass(QStringLiteral("TJclSimpleXMLElem"), QStringLiteral("TJclSimpleXMLData"));
    ctor(e, "constructor Create(ASimpleXML: TJclSimpleXML)", [](CallContext &ctx) {
        auto *d = ctx.ArgObjectAs<XmlDoc>(0);
        if (!d) {
            auto *n = new XmlNode(QDomNode(), nullptr);
            n->node = newElement(n->own, QString());
            n->own.appendChild(n->node);
            return ScriptResult::Object(n, QStringLiteral("TJclSimpleXMLElemClassic"));
        }
        return wrap(newElement(d->doc, QString()), d);
    });
    method(e, "procedure Assign(Value: TJclSimpleXMLElem)", [](QObject *o, CallContext &ctx) {
        QDomElement me = elemOf(o);
        const QDomElement from = elemArg(ctx, 0);
        if (from.isNull() || from == me)
            return none();
        const QDomNode copy = ownerDoc(me).importNode(from, true);
        while (me.attributes().count() > 0)
            me.removeAttributeNode(me.attributes().item(0).toAttr());
        while (me.hasChildNodes())
            me.removeChild(me.firstChild());
        me.setTagName(copy.nodeName());
        const QDomNamedNodeMap m = copy.attributes();
        for (int i = 0; i < m.count(); ++i)
            me.setAttribute(m.item(i).nodeName(), m.item(i).nodeValue());
        while (copy.hasChildNodes())
            me.appendChild(copy.firstChild());
        return none();
    });
    method(e, "procedure Clear", [](QObject *o, CallContext &) {
        QDomElement me = elemOf(o);
        while (me.attributes().count() > 0)
            me.removeAttributeNode(me.attributes().item(0).toAttr());
        while (me.hasChildNodes())
            me.removeChild(me.firstChild());
        return none();
    });
    // replaces the element by the one the text holds: name, attributes and content
    auto loadInto = [](QObject *o, const QString &text) {
        QDomElement me = elemOf(o);
        const QDomDocument f = fragment(text);
        const QDomNode copy = ownerDoc(me).importNode(f.documentElement(), true);
        while (me.attributes().count() > 0)
            me.removeAttributeNode(me.attributes().item(0).toAttr());
        while (me.hasChildNodes())
            me.removeChild(me.firstChild());
        me.setTagName(copy.nodeName());
        const QDomNamedNodeMap m = copy.attributes();
        for (int i = 0; i < m.count(); ++i)
            me.setAttribute(m.item(i).nodeName(), m.item(i).nodeValue());
        while (copy.hasChildNodes())
            me.appendChild(copy.firstChild());
    };
    method(e, "procedure LoadFromStringStream(StringStream: TJclStringStream)", [loadInto](QObject *o, CallContext &ctx) {
        loadInto(o, readAllText(*self<XmlStringStream>(ctx.ArgObject(0))));
        return none();
    });
    method(e, "procedure SaveToStringStream(StringStream: TJclStringStream; const Level: string = '')", [](QObject *o, CallContext &ctx) {
        writeText(*self<XmlStringStream>(ctx.ArgObject(0)), ctx.ArgString(1) + nodeXml(self<XmlNode>(o)->node, -1));
        return none();
    });
    method(e, "procedure LoadFromString(const Value: string)", [loadInto](QObject *o, CallContext &ctx) {
        loadInto(o, ctx.ArgString(0));
        return none();
    });
    method(e, "function SaveToString: string", [](QObject *o, CallContext &) { return Variant(nodeXml(self<XmlNode>(o)->node, -1)); });
    method(e, "procedure GetBinaryValue(Stream: TStream; BufferSize: Integer = 0)", [](QObject *o, CallContext &ctx) {
        if (auto *st = ctx.ArgObjectAs<ScriptStream>(0))
            st->WriteBytes(QByteArray::fromHex(valueOf(self<XmlNode>(o)->node).toLatin1()));
        return none();
    });
    method(e, "function GetChildIndex(const AChild: TJclSimpleXMLElem): Integer", [](QObject *o, CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        return Variant(n ? int(itemsOf(elemOf(o)).indexOf(n->node)) : -1);
    });
    method(e, "function GetNamedIndex(const AChild: TJclSimpleXMLElem): Integer", [](QObject *o, CallContext &ctx) {
        auto *n = ctx.ArgObjectAs<XmlNode>(0);
        if (!n)
            return Variant(-1);
        int i = 0;
        for (const QDomNode &c : itemsOf(elemOf(o))) {
            if (c == n->node)
                return Variant(i);
            if (c.isElement() && sameName(nameOf(c), nameOf(n->node), caseSensitive(o)))
                ++i;
        }
        return Variant(-1);
    });
    // registered writable, but an element stays in the document it was made in
    prop(e, "SimpleXML", "TJclSimpleXML", [](QObject *o) { return ScriptResult::Object(docOf(o), QStringLiteral("TJclSimpleXML")); },
         [](QObject *, const Variant &) {});

    // the published properties through which scripts walk the tree
    prop(e, "Parent", "TJclSimpleXMLElem", [](QObject *o) {
        const QDomNode p = self<XmlNode>(o)->node.parentNode();
        return p.isElement() ? wrap(p, o) : Variant(0);
    });
    auto count = [](QObject *o) { return int(itemsOf(self<XmlNode>(o)->node.toElement()).size()); };
    auto props = [](QObject *o) { return int(self<XmlNode>(o)->node.toElement().attributes().count()); };
    prop(e, "ChildsCount", "Integer", [count](QObject *o) { return Variant(count(o)); });
    prop(e, "ItemCount", "Integer", [count](QObject *o) { return Variant(count(o)); });
    prop(e, "HasItems", "Boolean", [count](QObject *o) { return Variant(count(o) > 0); });
    prop(e, "PropertyCount", "Integer", [props](QObject *o) { return Variant(props(o)); });
    prop(e, "HasProperties", "Boolean", [props](QObject *o) { return Variant(props(o) > 0); });
    prop(e, "Items", "TJclSimpleXMLElems", [](QObject *o) {
        return ScriptResult::Object(new XmlElems(self<XmlNode>(o)->node.toElement(), holderOf(o)), QStringLiteral("TJclSimpleXMLElems"));
    });
    prop(e, "Properties", "TJclSimpleXMLProps", [](QObject *o) {
        return ScriptResult::Object(new XmlProps(self<XmlNode>(o)->node.toElement(), holderOf(o)), QStringLiteral("TJclSimpleXMLProps"));
    });

    auto streamMembers = [](ClassEntry *k) {
        method(k, "procedure LoadFromStringStream(StringStream: TJclStringStream)", [](QObject *o, CallContext &ctx) {
            setValueOf(self<XmlNode>(o)->node, readAllText(*self<XmlStringStream>(ctx.ArgObject(0))));
            return none();
        });
        method(k, "procedure SaveToStringStream(StringStream: TJclStringStream; const Level: string = '')", [](QObject *o, CallContext &ctx) {
            writeText(*self<XmlStringStream>(ctx.ArgObject(0)), ctx.ArgString(1) + nodeXml(self<XmlNode>(o)->node, -1));
            return none();
        });
    };
    for (const char *kind : {"TJclSimpleXMLElemComment", "TJclSimpleXMLElemDocType", "TJclSimpleXMLElemProcessingInstruction"})
        streamMembers(s.AddClass(QString::fromLatin1(kind), QStringLiteral("TJclSimpleXMLElem")));
    s.AddClass(QStringLiteral("TJclSimpleXMLElemSheet"), QStringLiteral("TJclSimpleXMLElemProcessingInstruction"));
    s.AddClass(QStringLiteral("TJclSimpleXMLElemMSOApplication"), QStringLiteral("TJclSimpleXMLElemProcessingInstruction"));
    ClassEntry *classic = s.AddClass(QStringLiteral("TJclSimpleXMLElemClassic"), QStringLiteral("TJclSimpleXMLElem"));
    method(classic, "procedure LoadFromStringStream(StringStream: TJclStringStream)", [loadInto](QObject *o, CallContext &ctx) {
        loadInto(o, readAllText(*self<XmlStringStream>(ctx.ArgObject(0))));
        return none();
    });
    method(classic, "procedure SaveToStringStream(StringStream: TJclStringStream; const Level: string = '')", [](QObject *o, CallContext &ctx) {
        writeText(*self<XmlStringStream>(ctx.ArgObject(0)), ctx.ArgString(1) + nodeXml(self<XmlNode>(o)->node, -1));
        return none();
    });
    // the kinds AddCData and AddText give back
    s.AddClassIfNew(QStringLiteral("TJclSimpleXMLElemCData"), QStringLiteral("TJclSimpleXMLElem"));
    s.AddClassIfNew(QStringLiteral("TJclSimpleXMLElemText"), QStringLiteral("TJclSimpleXMLElem"));
}

// ---------------------------------------------------------------- prolog and document

QList<QDomNode> prologItems(XmlDoc &d)
{
    QList<QDomNode> out;
    for (QDomNode n = d.doc.firstChild(); !n.isNull() && !n.isElement(); n = n.nextSibling())
        out << n;
    return out;
}

QDomNode addToProlog(XmlDoc &d, const QDomNode &n)
{
    const QDomElement root = d.doc.documentElement();
    return root.isNull() ? d.doc.appendChild(n) : d.doc.insertBefore(n, root);
}

void registerProlog(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TJclSimpleXMLElemsProlog"), QStringLiteral("TObject"));
    auto docOfProlog = [](QObject *o) -> XmlDoc & {
        XmlProlog *p = self<XmlProlog>(o);
        if (!p->doc)
            throw EJclSimpleXMLError(QStringLiteral("Пролог не связан с документом"));
        return *p->doc;
    };
    ctor(c, "constructor Create(ASimpleXML: TJclSimpleXML)", [](CallContext &ctx) {
        auto *d = ctx.ArgObjectAs<XmlDoc>(0);
        if (!d)
            throw EJclSimpleXMLError(QStringLiteral("Не указан документ пролога"));
        return ScriptResult::Object(new XmlProlog(d), QStringLiteral("TJclSimpleXMLElemsProlog"));
    });
    method(c, "function AddComment(const AValue: string): TJclSimpleXMLElemComment", [docOfProlog](QObject *o, CallContext &ctx) {
        XmlDoc &d = docOfProlog(o);
        return wrap(addToProlog(d, d.doc.createComment(ctx.ArgString(0))), &d);
    });
    method(c, "function AddDocType(const AValue: string): TJclSimpleXMLElemDocType", [docOfProlog](QObject *o, CallContext &ctx) {
        XmlDoc &d = docOfProlog(o);
        // the DOM makes a document type only by reading one: the document is read anew with it,
        // the other prolog items coming over in their order
        QDomDocument f = fragment(QStringLiteral("<!DOCTYPE %1>").arg(ctx.ArgString(0)) + nodeXml(d.doc.documentElement(), -1));
        for (const QDomNode &n : prologItems(d))
            if (!n.isDocumentType())
                f.insertBefore(f.importNode(n, true), f.documentElement());
        d.doc = f;
        return wrap(d.doc.doctype(), &d);
    });
    method(c, "procedure Clear", [docOfProlog](QObject *o, CallContext &) {
        XmlDoc &d = docOfProlog(o);
        for (QDomNode &n : prologItems(d))
            if (!n.isDocumentType())
                d.doc.removeChild(n);
        return none();
    });
    method(c, "function AddStyleSheet(const AType, AHRef: string): TJclSimpleXMLElemSheet", [docOfProlog](QObject *o, CallContext &ctx) {
        XmlDoc &d = docOfProlog(o);
        const QString data = QStringLiteral("type=\"%1\" href=\"%2\"").arg(ctx.ArgString(0).toHtmlEscaped(), ctx.ArgString(1).toHtmlEscaped());
        return wrap(addToProlog(d, d.doc.createProcessingInstruction(QStringLiteral("xml-stylesheet"), data)), &d);
    });
    method(c, "function AddMSOApplication(const AProgId : string): TJclSimpleXMLElemMSOApplication", [docOfProlog](QObject *o, CallContext &ctx) {
        XmlDoc &d = docOfProlog(o);
        const QString data = QStringLiteral("progid=\"%1\"").arg(ctx.ArgString(0).toHtmlEscaped());
        return wrap(addToProlog(d, d.doc.createProcessingInstruction(QStringLiteral("mso-application"), data)), &d);
    });
    method(c, "procedure LoadFromStringStream(StringStream: TJclStringStream)", [docOfProlog](QObject *o, CallContext &ctx) {
        XmlDoc &d = docOfProlog(o);
        const QString text = readAllText(*self<XmlStringStream>(ctx.ArgObject(0)));
        XmlDoc probe;
        loadDoc(probe, text + QStringLiteral("<x/>"));
        d.version = probe.version;
        d.encoding = probe.encoding;
        d.standalone = probe.standalone;
        for (const QDomNode &n : prologItems(probe))
            if (!n.isDocumentType())
                addToProlog(d, d.doc.importNode(n, true));
        return none();
    });
    method(c, "procedure SaveToStringStream(StringStream: TJclStringStream)", [docOfProlog](QObject *o, CallContext &ctx) {
        XmlDoc &d = docOfProlog(o);
        QString text = QStringLiteral("<?xml version=\"%1\" encoding=\"%2\"%3?>").arg(d.version, d.encoding, d.standalone ? QStringLiteral(" standalone=\"yes\"") : QString());
        for (const QDomNode &n : prologItems(d))
            text += nodeXml(n, -1);
        writeText(*self<XmlStringStream>(ctx.ArgObject(0)), text);
        return none();
    });
    // the declaration counts as the first item
    prop(c, "Count", "Integer", [docOfProlog](QObject *o) { return Variant(1 + int(prologItems(docOfProlog(o)).size())); });
    prop(c, "Encoding", "string", [docOfProlog](QObject *o) { return Variant(docOfProlog(o).encoding); },
         [docOfProlog](QObject *o, const Variant &v) { docOfProlog(o).encoding = v.toString(); });
    prop(c, "SimpleXML", "TJclSimpleXML", [docOfProlog](QObject *o) { return ScriptResult::Object(&docOfProlog(o), QStringLiteral("TJclSimpleXML")); });
    prop(c, "Standalone", "Boolean", [docOfProlog](QObject *o) { return Variant(docOfProlog(o).standalone); },
         [docOfProlog](QObject *o, const Variant &v) { docOfProlog(o).standalone = v.toBool(); });
    // registered writable, the version stays what the document declares
    prop(c, "Version", "string", [docOfProlog](QObject *o) { return Variant(docOfProlog(o).version); }, [](QObject *, const Variant &) {});
}

// The encoding argument: seAnsi 0, seUTF8 1, seUTF16 2, seAuto 3.
int encodingArg(CallContext &c, int i) { return c.Arg(i).isNullOrEmpty() ? 3 : std::clamp(c.ArgInteger(i), 0, 3); }

void registerDocument(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TJclSimpleXML"), QStringLiteral("TObject"));
    auto doc = [](QObject *o) -> XmlDoc & { return *self<XmlDoc>(o); };
    ctor(c, "constructor Create", [](CallContext &) { return ScriptResult::Object(new XmlDoc, QStringLiteral("TJclSimpleXML")); });
    method(c, "procedure LoadFromString(const Value: string)", [doc](QObject *o, CallContext &ctx) {
        loadDoc(doc(o), ctx.ArgString(0));
        return none();
    });
    method(c, "procedure LoadFromFile(const FileName: string; Encoding: TJclStringEncoding = seAuto; CodePage: Word = 0)",
           [doc](QObject *o, CallContext &ctx) {
               QFile f(ctx.ArgString(0));
               if (!f.open(QIODevice::ReadOnly))
                   throw EFOpenError(QStringLiteral("Не удается открыть файл \"%1\". %2").arg(ctx.ArgString(0), f.errorString()));
               loadDoc(doc(o), XMLDecode(f.readAll(), XMLEncoding(encodingArg(ctx, 1))));
               return none();
           });
    method(c, "procedure LoadFromStream(Stream: TStream; Encoding: TJclStringEncoding = seAuto; CodePage: Word = 0)",
           [doc](QObject *o, CallContext &ctx) {
               auto *st = ctx.ArgObjectAs<ScriptStream>(0);
               if (!st)
                   throw EStreamError(QStringLiteral("Не указан поток"));
               loadDoc(doc(o), XMLDecode(st->ReadBytes(st->Size() - st->Position()), XMLEncoding(encodingArg(ctx, 1))));
               return none();
           });
    method(c, "procedure LoadFromStringStream(StringStream: TJclStringStream)", [doc](QObject *o, CallContext &ctx) {
        loadDoc(doc(o), readAllText(*self<XmlStringStream>(ctx.ArgObject(0))));
        return none();
    });
    method(c, "procedure LoadFromResourceName(Instance: integer; const ResName: string; Encoding: TJclStringEncoding = seAuto; CodePage: Word = 0)",
           [](QObject *, CallContext &) -> Variant { throw EJclSimpleXMLError(QString::fromUtf8(NoResources)); });
    method(c, "procedure SaveToFile(const FileName: string; Encoding: TJclStringEncoding = seAuto; CodePage: Word = 0)",
           [doc](QObject *o, CallContext &ctx) {
               QSaveFile f(ctx.ArgString(0));
               if (!f.open(QIODevice::WriteOnly))
                   throw EFCreateError(QStringLiteral("Не удается создать файл \"%1\". %2").arg(ctx.ArgString(0), f.errorString()));
               f.write(docBytes(doc(o), encodingArg(ctx, 1)));
               if (!f.commit())
                   throw EFCreateError(QStringLiteral("Не удается записать файл \"%1\". %2").arg(ctx.ArgString(0), f.errorString()));
               return none();
           });
    method(c, "procedure SaveToStream(Stream: TStream; Encoding: TJclStringEncoding = seAuto; CodePage: Word = 0)",
           [doc](QObject *o, CallContext &ctx) {
               auto *st = ctx.ArgObjectAs<ScriptStream>(0);
               if (!st)
                   throw EStreamError(QStringLiteral("Не указан поток"));
               st->WriteBytes(docBytes(doc(o), encodingArg(ctx, 1)));
               return none();
           });
    method(c, "procedure SaveToStringStream(StringStream: TJclStringStream)", [doc](QObject *o, CallContext &ctx) {
        XmlStringStream &ss = *self<XmlStringStream>(ctx.ArgObject(0));
        XmlDoc &d = doc(o);
        writeText(ss, docText(d, encodingName(d, ss.encoding, int(ss.encoding))));
        return none();
    });
    method(c, "function SaveToString: string", [doc](QObject *o, CallContext &) { return Variant(docText(doc(o), doc(o).encoding)); });
    method(c, "function SaveToStringEncoding(Encoding: TJclStringEncoding; CodePage: Word = 0): string", [doc](QObject *o, CallContext &ctx) {
        XmlDoc &d = doc(o);
        const int asked = encodingArg(ctx, 0);
        return Variant(docText(d, encodingName(d, saveEncoding(d, asked), asked)));
    });
    prop(c, "CodePage", "Word", [doc](QObject *o) {
        const XMLEncoding e = saveEncoding(doc(o), 3);
        return ScriptResult::Word(e == XMLEncoding::Ansi ? 1251 : e == XMLEncoding::UTF16 ? 1200 : 65001);
    });
    prop(c, "Prolog", "TJclSimpleXMLElemsProlog",
         [](QObject *o) { return ScriptResult::Object(new XmlProlog(self<XmlDoc>(o)), QStringLiteral("TJclSimpleXMLElemsProlog")); },
         [doc](QObject *o, const Variant &v) {
             // the prolog of another document: its declaration and items come over
             auto *p = CallContext::Cast<XmlProlog>(ScriptValueToObject(v));
             if (!p || !p->doc || p->doc == o)
                 return;
             XmlDoc &d = doc(o);
             d.version = p->doc->version;
             d.encoding = p->doc->encoding;
             d.standalone = p->doc->standalone;
             for (QDomNode &n : prologItems(d))
                 if (!n.isDocumentType())
                     d.doc.removeChild(n);
             for (const QDomNode &n : prologItems(*p->doc))
                 if (!n.isDocumentType())
                     addToProlog(d, d.doc.importNode(n, true));
         });
    prop(c, "Root", "TJclSimpleXMLElemClassic", [doc](QObject *o) { return wrap(doc(o).doc.documentElement(), o); },
         [doc](QObject *o, const Variant &v) {
             auto *n = CallContext::Cast<XmlNode>(ScriptValueToObject(v));
             if (!n || !n->node.isElement())
                 return;
             XmlDoc &d = doc(o);
             const QDomElement old = d.doc.documentElement();
             if (n->node == old)
                 return;
             QDomNode root = adopt(n->node, d.doc);
             if (!root.parentNode().isNull())
                 root.parentNode().removeChild(root);
             if (old.isNull())
                 d.doc.appendChild(root);
             else
                 d.doc.replaceChild(root, old);
         });
    prop(c, "XMLData", "string", [doc](QObject *o) { return Variant(docText(doc(o), doc(o).encoding)); },
         [doc](QObject *o, const Variant &v) { loadDoc(doc(o), v.toString()); });
    prop(c, "BaseIndentString", "string", [doc](QObject *o) { return Variant(doc(o).baseIndent); },
         [doc](QObject *o, const Variant &v) { doc(o).baseIndent = v.toString(); });
    prop(c, "IndentString", "string", [doc](QObject *o) { return Variant(doc(o).indent); },
         [doc](QObject *o, const Variant &v) { doc(o).indent = v.toString(); });
    prop(c, "Options", "TJclSimpleXMLOptions", [doc](QObject *o) { return Variant(doc(o).options); },
         [doc](QObject *o, const Variant &v) { doc(o).options = ScriptSetMask(v) & 0x3FF; });
}

// ---------------------------------------------------------------- TJclStringStream

void registerStringStream(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TJclStringStream"), QStringLiteral("TObject"));
    auto ss = [](QObject *o) -> XmlStringStream & { return *self<XmlStringStream>(o); };
    ctor(c, "constructor Create(AStream: TStream; AOwnsStream: Boolean = False)", [](CallContext &ctx) {
        auto *st = ctx.ArgObjectAs<ScriptStream>(0);
        auto *w = new XmlStringStream;
        w->stream = st;
        w->owns = ctx.ArgBoolean(1);
        if (st && w->owns)
            st->setParent(w);
        return ScriptResult::Object(w, QStringLiteral("TJclStringStream"));
    });
    method(c, "procedure Flush", [](QObject *, CallContext &) { return none(); });
    method(c, "function ReadString(var Buffer: string; Start, Count: Longint): Longint", [ss](QObject *o, CallContext &ctx) {
        QString buffer = ctx.ArgString(0), read, ch;
        const int start = std::max(1, ctx.ArgInteger(1)), count = ctx.ArgInteger(2);
        while (read.size() < count && readChar(ss(o), ch))
            read += ch;
        if (buffer.size() < start - 1 + read.size())
            buffer.resize(start - 1 + read.size(), u' ');
        buffer.replace(start - 1, read.size(), read);
        ctx.SetArg(0, Variant(buffer));
        return Variant(int(read.size()));
    });
    method(c, "function Seek(const Offset: Int64; Origin: TSeekOrigin): Int64", [ss](QObject *o, CallContext &ctx) {
        XmlStringStream &st = ss(o);
        if (!st.stream)
            throw EStreamError(QStringLiteral("Поток строк не связан с потоком"));
        return Variant(st.stream->Seek(ctx.ArgInt64(0), ctx.ArgInteger(1)));
    });
    method(c, "function WriteString(const Buffer: string; Start, Count: Longint): Longint", [ss](QObject *o, CallContext &ctx) {
        const QString part = ctx.ArgString(0).mid(std::max(0, ctx.ArgInteger(1) - 1), std::max(0, ctx.ArgInteger(2)));
        writeText(ss(o), part);
        return Variant(int(part.size()));
    });
    method(c, "function PeekChar(var Buffer: Char): Boolean", [ss](QObject *o, CallContext &ctx) {
        XmlStringStream &st = ss(o);
        if (!st.stream)
            throw EStreamError(QStringLiteral("Поток строк не связан с потоком"));
        const qint64 at = st.stream->Position();
        QString ch;
        const bool got = readChar(st, ch);
        st.stream->SetPosition(at);
        if (got)
            ctx.SetArg(0, Variant(ch));
        return Variant(got);
    });
    method(c, "function ReadChar(var Buffer: Char): Boolean", [ss](QObject *o, CallContext &ctx) {
        QString ch;
        const bool got = readChar(ss(o), ch);
        if (got)
            ctx.SetArg(0, Variant(ch));
        return Variant(got);
    });
    method(c, "function WriteChar(Value: Char): Boolean", [ss](QObject *o, CallContext &ctx) {
        const QString v = ctx.Arg(0).isNullOrEmpty() ? QString() : ctx.Arg(0).toString();
        if (v.isEmpty())
            throw ERangeError(QStringLiteral("Ошибка проверки диапазона"));
        writeText(ss(o), v.left(1));
        return Variant(true);
    });
    method(c, "function SkipBOM: LongInt", [ss](QObject *o, CallContext &) {
        XmlStringStream &st = ss(o);
        if (!st.stream)
            throw EStreamError(QStringLiteral("Поток строк не связан с потоком"));
        const qint64 at = st.stream->Position();
        const QByteArray head = st.stream->ReadBytes(3);
        if (head.startsWith("\xEF\xBB\xBF")) {
            st.encoding = XMLEncoding::UTF8;
            st.stream->SetPosition(at + 3);
            return Variant(3);
        }
        if (head.startsWith("\xFF\xFE")) {
            st.encoding = XMLEncoding::UTF16;
            st.stream->SetPosition(at + 2);
            return Variant(2);
        }
        st.stream->SetPosition(at);
        return Variant(0);
    });
    method(c, "function WriteBOM: Longint", [ss](QObject *o, CallContext &) {
        XmlStringStream &st = ss(o);
        if (!st.stream)
            throw EStreamError(QStringLiteral("Поток строк не связан с потоком"));
        const QByteArray bom = st.encoding == XMLEncoding::UTF16 ? QByteArray("\xFF\xFE")
                               : st.encoding == XMLEncoding::UTF8 ? QByteArray("\xEF\xBB\xBF")
                                                                  : QByteArray();
        st.stream->WriteBytes(bom);
        return Variant(int(bom.size()));
    });
    prop(c, "BufferSize", "Longint", [ss](QObject *o) { return Variant(ss(o).bufferSize); },
         [ss](QObject *o, const Variant &v) { ss(o).bufferSize = std::max(1, v.toInt()); });
    auto position = [ss](QObject *o) { return Variant(ss(o).stream ? ss(o).stream->Position() : qint64(0)); };
    prop(c, "PeekPosition", "Int64", position);
    prop(c, "Position", "Int64", position);
    prop(c, "Stream", "TStream", [ss](QObject *o) { return ScriptResult::Object(ss(o).stream.data()); });
    prop(c, "OwnStream", "boolean", [ss](QObject *o) { return Variant(ss(o).owns); });
}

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
