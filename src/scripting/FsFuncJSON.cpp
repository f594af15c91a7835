// The JSON module (TCallMethodJSon): the JSON classes scripts build and read, over the ordered
// tree of the foundation (OrderedJson), and ParseJSONValue.
//
// Ownership: an item made by a constructor, by ParseJSONValue or taken out by RemovePair belongs
// to the script, which frees it. An item added to an object, an array or a pair belongs to that
// container and goes with it: the handles of everything inside a freed item are refused
// afterwards ("Неверная ссылка на объект") instead of reaching freed memory. Freeing the handle of
// an item that still sits inside a container only lets the handle go; the container keeps the
// item. An item added a second time, while some container holds it already, is added as a copy.
#include "FsFuncUnit.h"

#include "Exceptions.h"
#include "Formatting.h"
#include "OrderedJson.h"
#include "zvVariants.h"

namespace fs_json {

using ojson::Kind;
using ojson::Node;

// The script's handle of one JSON item. A root owns its tree; the handle of an inner item is a
// child object of the handle of the item that holds it, so it goes when that one goes.
class JsonItem : public QObject
{
public:
    JsonItem(std::unique_ptr<Node> owned) : own(std::move(owned)), node(own.get()) {}
    JsonItem(Node *inner, JsonItem *holder) : QObject(holder), node(inner) {}

    std::unique_ptr<Node> own;
    Node *node;
};

QString classOf(Kind k)
{
    switch (k) {
    case Kind::Object: return QStringLiteral("TJSONObject");
    case Kind::Array: return QStringLiteral("TJSONArray");
    case Kind::String: return QStringLiteral("TJSONString");
    case Kind::Number: return QStringLiteral("TJSONNumber");
    case Kind::True: return QStringLiteral("TJSONTrue");
    case Kind::False: return QStringLiteral("TJSONFalse");
    case Kind::Pair: return QStringLiteral("TJSONPair");
    case Kind::Null: break;
    }
    return QStringLiteral("TJSONValue");
}

Variant rootValue(std::unique_ptr<Node> n)
{
    if (!n)
        return Variant(0);
    const QString cls = classOf(n->kind);
    return ScriptResult::Object(new JsonItem(std::move(n)), cls);
}

// The handle of an inner node of holder (the one made before, when there is one).
Variant innerValue(JsonItem *holder, Node *inner)
{
    if (!inner)
        return Variant(0);
    for (QObject *c : holder->children())
        if (auto *j = dynamic_cast<JsonItem *>(c); j && j->node == inner)
            return ScriptResult::Object(j, classOf(inner->kind));
    return ScriptResult::Object(new JsonItem(inner, holder), classOf(inner->kind));
}

JsonItem *item(QObject *o)
{
    auto *j = CallContext::Cast<JsonItem>(o);
    if (!j)
        throw Exception(QStringLiteral("Обращение к пустому объекту JSON (nil)"));
    return j;
}

// The node of a JSON item handed over to a container held by holder: the script's own item
// moves in (its handle now lives inside the container), one held elsewhere comes as a copy; nil
// gives the JSON null.
std::unique_ptr<Node> take(JsonItem *given, JsonItem *holder)
{
    if (!given)
        return std::make_unique<Node>(Kind::Null);
    if (!given->own)
        return ojson::Clone(*given->node);
    // the handle must not become a child of something it holds itself
    for (QObject *p = holder; p; p = p->parent())
        if (p == given)
            return ojson::Clone(*given->node);
    std::unique_ptr<Node> n = std::move(given->own);
    given->setParent(holder);
    return n;
}

std::unique_ptr<Node> takeArg(CallContext &c, int i, JsonItem *holder) { return take(c.ArgObjectAs<JsonItem>(i), holder); }

// A name item as a string node (another kind gives its text).
std::unique_ptr<Node> asName(std::unique_ptr<Node> n)
{
    return n->kind == Kind::String ? std::move(n) : ojson::MakeString(ojson::ValueText(*n));
}

// Whether n is root or lies inside it.
bool within(const Node *root, const Node *n)
{
    if (root == n)
        return true;
    for (const auto &i : root->items)
        if (within(i.get(), n))
            return true;
    return false;
}

// Drops the handles of an inner node (and of what lies inside it) that leaves holder for good.
void dropInner(JsonItem *holder, Node *inner)
{
    const QObjectList kids = holder->children();
    for (QObject *c : kids)
        if (auto *j = dynamic_cast<JsonItem *>(c); j && within(inner, j->node))
            delete j;
}

Node &kindCheck(JsonItem *j, Kind k)
{
    if (j->node->kind != k)
        throw EInvalidCast(QStringLiteral("Неверное приведение объекта JSON"));
    return *j->node;
}

void ctor(ClassEntry *c, const char *decl, std::function<std::unique_ptr<Node>(CallContext &)> make)
{
    c->AddConstructor(QString::fromLatin1(decl), [make](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
        return rootValue(make(ctx));
    });
}

void method(ClassEntry *c, const char *decl, std::function<Variant(JsonItem *, CallContext &)> fn)
{
    c->AddMethodIfNew(QString::fromLatin1(decl),
                      [fn](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return fn(item(o), ctx); });
}

// Appends a pair to the object and gives the object back (the AddPair family).
Variant appendPair(JsonItem *obj, std::unique_ptr<Node> pair)
{
    kindCheck(obj, Kind::Object).items.push_back(std::move(pair));
    return ScriptResult::Object(obj, QStringLiteral("TJSONObject"));
}

Variant appendElement(JsonItem *arr, std::unique_ptr<Node> v)
{
    kindCheck(arr, Kind::Array).items.push_back(std::move(v));
    return ScriptResult::Object(arr, QStringLiteral("TJSONArray"));
}

Variant itemAt(JsonItem *j, CallContext &c)
{
    const int i = c.ArgAsInteger(0, 0);
    if (i < 0 || i >= int(j->node->items.size()))
        return Variant(0);
    return innerValue(j, j->node->items[size_t(i)].get());
}

void registerJson(ScriptScope &s)
{
    ClassEntry *anc = s.AddClassIfNew(QStringLiteral("TJSONAncestor"), QStringLiteral("TObject"));
    ClassEntry *val = s.AddClassIfNew(QStringLiteral("TJSONValue"), QStringLiteral("TJSONAncestor"));
    ClassEntry *str = s.AddClassIfNew(QStringLiteral("TJSONString"), QStringLiteral("TJSONValue"));
    ClassEntry *tru = s.AddClassIfNew(QStringLiteral("TJSONTrue"), QStringLiteral("TJSONValue"));
    ClassEntry *fal = s.AddClassIfNew(QStringLiteral("TJSONFalse"), QStringLiteral("TJSONValue"));
    ClassEntry *num = s.AddClassIfNew(QStringLiteral("TJSONNumber"), QStringLiteral("TJSONstring"));
    ClassEntry *pair = s.AddClassIfNew(QStringLiteral("TJSONPair"), QStringLiteral("TJSONAncestor"));
    ClassEntry *obj = s.AddClassIfNew(QStringLiteral("TJSONObject"), QStringLiteral("TJSONValue"));
    ClassEntry *arr = s.AddClassIfNew(QStringLiteral("TJSONArray"), QStringLiteral("TJSONValue"));

    // ---- TJSONAncestor
    method(anc, "function Value :string", [](JsonItem *j, CallContext &) { return Variant(ojson::ValueText(*j->node)); });
    anc->AddPropertyIfNew(QStringLiteral("Null"), QStringLiteral("boolean"),
                          [](QObject *o, ClassEntry *, const QString &) { return Variant(item(o)->node->kind == Kind::Null); });
    // the bare constructor makes an empty item of the class named in the call
    ctor(anc, "constructor Create", [](CallContext &) { return std::make_unique<Node>(Kind::Null); });
    ctor(val, "constructor Create", [](CallContext &) { return std::make_unique<Node>(Kind::Null); });
    ctor(tru, "constructor Create", [](CallContext &) { return ojson::MakeBool(true); });
    ctor(fal, "constructor Create", [](CallContext &) { return ojson::MakeBool(false); });

    // ---- TJSONString, TJSONNumber
    ctor(str, "constructor Create", [](CallContext &) { return ojson::MakeString(QString()); });
    ctor(str, "constructor Create1(const Value: string)", [](CallContext &c) { return ojson::MakeString(c.ArgString(0)); });
    ctor(num, "constructor Create", [](CallContext &) { return std::make_unique<Node>(Kind::Number); });
    ctor(num, "constructor Create1(const Value: Double)", [](CallContext &c) { return ojson::MakeNumber(c.ArgAsFloat(0, 0)); });
    ctor(num, "constructor Create2(const Value: Integer)",
         [](CallContext &c) { return ojson::MakeNumber(qint64(c.ArgAsInteger(0, 0))); });
    num->AddPropertyIfNew(QStringLiteral("AsInt"), QStringLiteral("integer"), [](QObject *o, ClassEntry *, const QString &) {
        return Variant(StrToInt(kindCheck(item(o), Kind::Number).text));
    });
    num->AddPropertyIfNew(QStringLiteral("AsDouble"), QStringLiteral("double"), [](QObject *o, ClassEntry *, const QString &) {
        FormatSettings fs = GetFormatSettings();
        fs.DecimalSeparator = u'.';
        return Variant(StrToFloat(kindCheck(item(o), Kind::Number).text, fs));
    });

    // ---- TJSONPair
    ctor(pair, "constructor Create", [](CallContext &) { return ojson::MakePair(nullptr, nullptr); });
    // a pair of a name and a value item, made before either moves in
    auto pairOf = [](CallContext &c, std::unique_ptr<Node> name) {
        auto *holder = new JsonItem(ojson::MakePair(nullptr, nullptr));
        try {
            holder->node->items[1] = takeArg(c, 1, holder);
            holder->node->items[0] = name ? std::move(name) : asName(takeArg(c, 0, holder));
        } catch (...) {
            delete holder;
            throw;
        }
        return ScriptResult::Object(holder, QStringLiteral("TJSONPair"));
    };
    pair->AddConstructor(QStringLiteral("constructor Create1(const Str: TJSONString; const Value: TJSONValue)"),
                         [pairOf](QObject *, ClassEntry *, const QString &, CallContext &c) { return pairOf(c, nullptr); });
    pair->AddConstructor(QStringLiteral("constructor Create2(const Str: String; const Value: TJSONValue)"),
                         [pairOf](QObject *, ClassEntry *, const QString &, CallContext &c) {
                             return pairOf(c, ojson::MakeString(c.ArgString(0)));
                         });
    ctor(pair, "constructor Create3(const Str: String; const Value: string)",
         [](CallContext &c) { return ojson::MakePair(ojson::MakeString(c.ArgString(0)), ojson::MakeString(c.ArgString(1))); });
    auto pairPart = [pair](const char *name, const char *type, size_t index) {
        pair->AddPropertyIfNew(
            QString::fromLatin1(name), QString::fromLatin1(type),
            [index](QObject *o, ClassEntry *, const QString &) {
                JsonItem *j = item(o);
                return innerValue(j, kindCheck(j, Kind::Pair).items[index].get());
            },
            [index](QObject *o, ClassEntry *, const QString &, const Variant &v) {
                JsonItem *j = item(o);
                Node &p = kindCheck(j, Kind::Pair);
                auto *given = CallContext::Cast<JsonItem>(ScriptValueToObject(v));
                if (given && given->node == p.items[index].get())
                    return;
                std::unique_ptr<Node> n = take(given, j);
                dropInner(j, p.items[index].get());
                p.items[index] = index == 0 ? asName(std::move(n)) : std::move(n);
            });
    };
    pairPart("JSONString", "TJSONString", 0);
    pairPart("JSONValue", "TJSONValue", 1);

    // ---- TJSONObject
    method(obj, "function Get(const I :integer) :TJSonPair", [](JsonItem *j, CallContext &c) {
        kindCheck(j, Kind::Object);
        return itemAt(j, c);
    });
    method(obj, "function GetByName(const PairName :string) :TJSonPair", [](JsonItem *j, CallContext &c) {
        return innerValue(j, ojson::FindPair(kindCheck(j, Kind::Object), AsString(c.Arg(0))));
    });
    method(obj, "function Size :integer", [](JsonItem *j, CallContext &) { return Variant(int(kindCheck(j, Kind::Object).items.size())); });
    method(obj, "function RemovePair(const PairName: String): TJSONPair", [](JsonItem *j, CallContext &c) -> Variant {
        std::unique_ptr<Node> p = ojson::RemovePair(kindCheck(j, Kind::Object), AsString(c.Arg(0)));
        if (!p)
            return Variant(0);
        // a handle the script has of the pair now owns it, and the handles of what lies inside
        // the pair go with it
        JsonItem *h = nullptr;
        for (QObject *ch : j->children())
            if (auto *c = dynamic_cast<JsonItem *>(ch); c && c->node == p.get())
                h = c;
        if (h) {
            h->setParent(nullptr);
            h->own = std::move(p);
        } else {
            h = new JsonItem(std::move(p));
        }
        const QObjectList kids = j->children();
        for (QObject *ch : kids)
            if (auto *c = dynamic_cast<JsonItem *>(ch); c && c != h && within(h->node, c->node))
                c->setParent(h);
        return ScriptResult::Object(h, QStringLiteral("TJSONPair"));
    });
    method(obj, "function AddPair(const Str: String; const Val: String): TJSONObject", [](JsonItem *j, CallContext &c) {
        return appendPair(j, ojson::MakePair(ojson::MakeString(AsString(c.Arg(0))), ojson::MakeString(AsString(c.Arg(1)))));
    });
    method(obj, "function AddPair1(const Pair: TJSONPair): TJSONObject", [](JsonItem *j, CallContext &c) {
        kindCheck(j, Kind::Object);
        auto *given = c.ArgObjectAs<JsonItem>(0);
        if (given && given->node->kind != Kind::Pair)
            throw EInvalidCast(QStringLiteral("Неверное приведение объекта JSON"));
        return appendPair(j, given ? takeArg(c, 0, j) : ojson::MakePair(nullptr, nullptr));
    });
    method(obj, "function AddPair2(const Str: TJSONString; const Val: TJSONValue): TJSONObject", [](JsonItem *j, CallContext &c) {
        kindCheck(j, Kind::Object);
        std::unique_ptr<Node> name = asName(takeArg(c, 0, j));
        return appendPair(j, ojson::MakePair(std::move(name), takeArg(c, 1, j)));
    });
    method(obj, "function AddPair3(const Str: String; const Val: TJSONValue): TJSONObject", [](JsonItem *j, CallContext &c) {
        kindCheck(j, Kind::Object);
        return appendPair(j, ojson::MakePair(ojson::MakeString(AsString(c.Arg(0))), takeArg(c, 1, j)));
    });
    method(obj, "function Parse(const Data: string; const Pos: Integer=0; const Count :integer =0): Integer",
           [](JsonItem *j, CallContext &c) {
               // the text is read as UTF-8, and Pos and Count count its bytes
               const QByteArray data = c.ArgString(0).toUtf8();
               const int count = c.ArgInteger(2) == 0 ? int(data.size()) : c.ArgInteger(2);
               return Variant(ojson::ParseObjectInto(kindCheck(j, Kind::Object), data, c.ArgInteger(1), count));
           });
    ctor(obj, "constructor Create", [](CallContext &) { return std::make_unique<Node>(Kind::Object); });
    obj->AddConstructor(QStringLiteral("constructor Create1(const Pair: TJSONPair)"),
                        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                            auto *holder = new JsonItem(std::make_unique<Node>(Kind::Object));
                            if (c.ArgObjectAs<JsonItem>(0))
                                holder->node->items.push_back(takeArg(c, 0, holder));
                            return ScriptResult::Object(holder, QStringLiteral("TJSONObject"));
                        });

    // ---- TJSONArray
    method(arr, "function Size :integer", [](JsonItem *j, CallContext &) { return Variant(int(kindCheck(j, Kind::Array).items.size())); });
    method(arr, "function Get(const I :integer) :TJSonValue", [](JsonItem *j, CallContext &c) {
        kindCheck(j, Kind::Array);
        return itemAt(j, c);
    });
    ctor(arr, "constructor Create", [](CallContext &) { return std::make_unique<Node>(Kind::Array); });
    const auto addItem = [](JsonItem *j, CallContext &c) {
        kindCheck(j, Kind::Array);
        return appendElement(j, takeArg(c, 0, j));
    };
    method(arr, "procedure AddElement(const Element: TJSONValue)", [addItem](JsonItem *j, CallContext &c) {
        addItem(j, c);
        return Variant();
    });
    method(arr, "function AddOBJ(const Element: TJSONObject): TJSONArray", addItem);
    method(arr, "function AddARRAY(const Element: TJSONArray): TJSONArray", addItem);
    method(arr, "function AddSTRING(const Element: String): TJSONArray",
           [](JsonItem *j, CallContext &c) { return appendElement(j, ojson::MakeString(c.ArgString(0))); });
    method(arr, "function AddInteger(const Element: integer): TJSONArray",
           [](JsonItem *j, CallContext &c) { return appendElement(j, ojson::MakeNumber(qint64(c.ArgAsInteger(0, 0)))); });
    method(arr, "function AddDouble(const Element: Double): TJSONArray",
           [](JsonItem *j, CallContext &c) { return appendElement(j, ojson::MakeNumber(c.ArgAsFloat(0, 0))); });
    method(arr, "function AddBoolean(const Element: Boolean): TJSONArray",
           [](JsonItem *j, CallContext &c) { return appendElement(j, ojson::MakeBool(c.ArgAsBoolean(0, false))); });

    s.AddMethod(QStringLiteral("function ParseJSONValue(const Data: String): TJSONValue"),
                [](QObject *, ClassEntry *, const QString &, CallContext &c) { return rootValue(ojson::Parse(c.ArgString(0).toUtf8())); },
                QStringLiteral("CommonUtils(Drontex)"), QStringLiteral("Распарсить строку и вернуть ссылку на JSON-объект"));
}
} // namespace fs_json

void RegisterTCallMethodJSon(ScriptScope &scope) { fs_json::registerJson(scope); }
