#pragma once
// The pieces the XML module's files share: the script's objects over one QDomDocument per
// TJclSimpleXML, the helpers that read and change the tree as the simple XML model sees it, and
// the registration of each group of classes. Used only by FsFuncXML*.cpp (others load bytes
// into a script's XML object through FsFuncXMLLoad.h).
#include "Exceptions.h"
#include "ScriptStreams.h"
#include "ScriptWrappers.h"
#include "zvVariants.h"
#include "zvXMLUtils.h"

#include <QDomDocument>
#include <QPointer>

#include <functional>
#include <optional>

namespace fs_xml {

VEX_DECLARE_EXCEPTION(EJclSimpleXMLError, Exception)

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
inline QDomElement newElement(QDomDocument &doc, const QString &name)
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
QObject *holderOf(QObject *w);
XmlDoc *docOf(QObject *w);
bool caseSensitive(QObject *w);
bool sameName(const QString &a, const QString &b, bool cs);
// The items of an element: its child elements, comments and processing instructions.
QList<QDomNode> itemsOf(const QDomElement &e);
// The script's object for the node, held near the given one; nil for a null node.
Variant wrap(const QDomNode &n, QObject *near);
QDomDocument ownerDoc(const QDomNode &n);
// The node ready to go under parent: a node of another document comes as a deep copy.
QDomNode adopt(const QDomNode &n, const QDomNode &parent);
QDomElement elemOf(QObject *o);
QDomElement elemArg(CallContext &c, int i);
// The name as the model sees it: an element's or attribute's name without its prefix, the
// target of a processing instruction.
QString nameOf(const QDomNode &n);
QString prefixOf(const QDomNode &n);
// An element's value: its own text and CDATA children; other nodes their data.
QString valueOf(const QDomNode &n);
void setValueOf(QDomNode n, const QString &v);
void setNameOf(QDomNode n, const QString &name);
// The lookups of the Value family: the text of the named item, or nothing.
std::optional<QString> lookup(const QDomElement &parent, const QString &name, bool cs);
std::optional<QString> lookupProp(const QDomElement &parent, const QString &name, bool cs);
qint64 intOf(const QString &s, qint64 def);
bool boolOf(const QString &s, bool def);
double floatOf(const QString &s, double def);
QString floatText(double v);
QString hexOf(const QByteArray &b);
QString nodeXml(const QDomNode &n, int indent);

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

// The document's text and bytes as saved, and loading it.
QString docText(XmlDoc &d, const QString &encodingName);
XMLEncoding saveEncoding(XmlDoc &d, int asked);
QString encodingName(XmlDoc &d, XMLEncoding e, int asked);
QByteArray encodeText(const QString &text, XMLEncoding e, bool bom);
QByteArray docBytes(XmlDoc &d, int asked);
// Loads the document from text; the declaration's fields go to the prolog.
void loadDoc(XmlDoc &d, const QString &text);
// Loads the document from bytes in the encoding (seAuto: the mark, then the declaration).
void loadDoc(XmlDoc &d, const QByteArray &bytes, XMLEncoding encoding);
// A document read from a piece of text (raises the loader's error).
QDomDocument fragment(const QString &text);

// The string stream's reading and writing.
bool readChar(XmlStringStream &s, QString &out);
void writeText(XmlStringStream &s, const QString &text);
QString readAllText(XmlStringStream &s);

// ---------------------------------------------------------------- registration helpers

using M = std::function<Variant(QObject *, CallContext &)>;
void method(ClassEntry *c, const char *decl, M fn);
void ctor(ClassEntry *c, const char *decl, std::function<Variant(CallContext &)> fn);
void prop(ClassEntry *c, const char *name, const char *type, std::function<Variant(QObject *)> get,
          std::function<void(QObject *, const Variant &)> set = {});
Variant none();

// The classes of each group.
void registerElems(ScriptScope &s);      // TJclSimpleXMLElems
void registerNamedElems(ScriptScope &s); // TJclSimpleXMLNamedElems
void registerProps(ScriptScope &s);      // TJclSimpleXMLProps
void registerItems(ScriptScope &s);      // TJclSimpleItem, TJclSimpleData, TJclSimpleXMLData
void registerElem(ScriptScope &s);       // TJclSimpleXMLProp, the element kinds
void registerProlog(ScriptScope &s);     // TJclSimpleXMLElemsProlog
void registerDocument(ScriptScope &s);   // TJclSimpleXML
void registerStringStream(ScriptScope &s); // TJclStringStream

} // namespace fs_xml
