/*
 * Keeps the names a script can use: scopes map capitalised names to routines, values, enums and
 * classes, and class entries map them to members. Declaration texts are parsed into headers when
 * an item is registered, and a name that is already taken keeps its first item. Look-ups climb
 * from a scope to its parent, or from a class to its parent class, which is itself found by name
 * through the owning scope. Changes bump two process-wide counters, and the per-thread memos of
 * class and default-property look-ups are dropped when the counters have moved.
 */
#include "fsScope.h"

#include <atomic>
#include "fsLexer.h"
#include "fsObjects.h"

#include <QMetaObject>
#include <QMutex>

namespace fs {

namespace {
// Bumped by every change of any scope's items or chain: class look-ups remembered per thread
// are good while it stays the same.
std::atomic<quint64> scopesChanged{0};
// Bumped by every member added to any class (and every default property named).
std::atomic<quint64> membersChanged{0};
} // namespace

// Both counters only go up, so their sum differs after a change to either one and a memo needs to
// compare a single number.
quint64 scopesGeneration()
{
    return scopesChanged.load(std::memory_order_relaxed) + membersChanged.load(std::memory_order_relaxed);
}

// Counts up to the last parameter without a default, so a default placed before a required
// parameter cannot be left out: (a; b = 1; c) gives 3, while (a; b = 1) gives 1.
int fsHeader::requiredCount() const
{
    int n = 0;
    for (size_t i = 0; i < params.size(); ++i)
        if (!params[i].hasDefault)
            n = int(i) + 1;
    return n;
}

namespace {
// Turns a token back into source text. String tokens carry their bare content, so quotes are
// restored and doubled inside, and characters below 32 are written as #n outside the quotes: A,
// code 10, B becomes 'A'#10'B'.
QString tokenText(const Token &t)
{
    switch (t.t) {
    case T::Str: {
        QString r;
        bool open = false;
        for (QChar c : t.text) {
            if (c.unicode() < 32) {
                if (open)
                    r += QLatin1Char('\'');
                open = false;
                r += QLatin1Char('#') + QString::number(c.unicode());
            } else {
                if (!open)
                    r += QLatin1Char('\'');
                open = true;
                r += c == QLatin1Char('\'') ? QStringLiteral("''") : QString(c);
            }
        }
        if (open)
            r += QLatin1Char('\'');
        // Without characters the loop writes nothing; the bare quotes keep an empty string default
        // from being rejected as a missing one.
        if (r.isEmpty())
            r = QStringLiteral("''");
        return r;
    }
    default: return t.text;
    }
}
} // namespace

static fsHeader parseHeaderText(const QString &declaration);

// Headers are cached by the exact declaration text and returned as copies. The lock is not held
// while parsing, so two threads may parse the same text at once and store equal results. A bad
// declaration throws before the insert and is therefore parsed again next time.
fsHeader parseHeader(const QString &declaration)
{
    static QMutex lock;
    static QHash<QString, fsHeader> cache;
    {
        QMutexLocker l(&lock);
        auto it = cache.constFind(declaration);
        if (it != cache.constEnd())
            return *it;
    }
    fsHeader h = parseHeaderText(declaration);
    QMutexLocker l(&lock);
    cache.insert(declaration, h);
    return h;
}

// Reads the keyword, the name, an optional parameter list and an optional result type by moving p
// over the tokens. Anything left over at the end is an error, so a declaration is either
// understood whole or refused with an exception.
static fsHeader parseHeaderText(const QString &declaration)
{
    LexEnv env;
    env.directives = false;
    std::vector<Token> tk;
    tokenize(declaration, 0, env, tk);
    size_t p = 0;
    auto bad = [&](const QString &why) -> Exception {
        return Exception(QStringLiteral("Неверное объявление \"%1\": %2").arg(declaration, why));
    };
    auto peek = [&]() -> const Token * { return p < tk.size() ? &tk[p] : nullptr; };
    fsHeader h;
    const Token *k = peek();
    if (!k || k->t != T::Ident)
        throw bad(QStringLiteral("нет слова function/procedure"));
    if (k->up == QLatin1String("FUNCTION"))
        h.kind = fsHeader::Function;
    else if (k->up == QLatin1String("PROCEDURE"))
        h.kind = fsHeader::Procedure;
    else if (k->up == QLatin1String("CONSTRUCTOR"))
        h.kind = fsHeader::Constructor;
    else
        throw bad(QStringLiteral("нет слова function/procedure"));
    ++p;
    if (!peek() || peek()->t != T::Ident)
        throw bad(QStringLiteral("нет имени"));
    h.name = tk[p++].text;
    if (peek() && peek()->is("(")) {
        ++p;
        while (peek() && !peek()->is(")")) {
            fsParam::Mode mode = fsParam::Value;
            if (peek()->t == T::Ident) {
                if (peek()->up == QLatin1String("VAR"))
                    mode = fsParam::Var, ++p;
                else if (peek()->up == QLatin1String("CONST"))
                    mode = fsParam::Const, ++p;
                else if (peek()->up == QLatin1String("OUT"))
                    mode = fsParam::Out, ++p;
            }
            // Names in one group share mode, type and default: "var A, B: Integer" yields two Var
            // parameters of type Integer.
            std::vector<QString> names;
            while (peek() && peek()->t == T::Ident) {
                names.push_back(tk[p++].text);
                if (peek() && peek()->is(","))
                    ++p;
                else
                    break;
            }
            if (names.empty())
                throw bad(QStringLiteral("нет имени параметра"));
            QString type;
            bool open = false;
            if (peek() && peek()->is(":")) {
                ++p;
                if (peek() && peek()->up == QLatin1String("ARRAY")) {
                    ++p;
                    if (!peek() || peek()->up != QLatin1String("OF"))
                        throw bad(QStringLiteral("нет OF"));
                    ++p;
                    open = true;
                }
                if (!peek() || peek()->t != T::Ident)
                    throw bad(QStringLiteral("нет типа параметра"));
                type = tk[p++].text;
                // "array of const" is kept as an open array with an empty type name.
                if (open && type.compare(QLatin1String("const"), Qt::CaseInsensitive) == 0)
                    type.clear();
            }
            QString def;
            bool hasDef = false;
            if (peek() && peek()->is("=")) {
                ++p;
                hasDef = true;
                int depth = 0;
                // The default runs to the first ";" or ")" outside nested parentheses, so in "=
                // F(1))" the inner ")" belongs to the value and the outer one closes the list.
                // Since a ")" at depth 0 stops the loop, depth never drops below zero.
                while (peek() && !(depth == 0 && (peek()->is(";") || peek()->is(")")))) {
                    if (peek()->is("("))
                        ++depth;
                    if (peek()->is(")"))
                        --depth;
                    if (!def.isEmpty())
                        def += QLatin1Char(' ');
                    def += tokenText(tk[p++]);
                }
                if (def.isEmpty())
                    throw bad(QStringLiteral("пустое значение по умолчанию"));
            }
            for (const QString &n : names) {
                fsParam prm;
                prm.name = n;
                prm.mode = mode;
                prm.typeName = type;
                prm.openArray = open;
                prm.hasDefault = hasDef;
                prm.defaultText = def;
                h.params.push_back(prm);
            }
            if (peek() && peek()->is(";"))
                ++p;
        }
        if (!peek())
            throw bad(QStringLiteral("нет закрывающей скобки"));
        ++p;
    }
    // A stray ")" after a brace comment in the list is tolerated.
    while (peek() && peek()->is(")"))
        ++p;
    if (peek() && peek()->is(":")) {
        ++p;
        if (!peek() || peek()->t != T::Ident)
            throw bad(QStringLiteral("нет типа результата"));
        h.resultType = tk[p++].text;
    }
    while (peek() && peek()->is(";"))
        ++p;
    if (peek())
        throw bad(QStringLiteral("лишний текст \"%1\"").arg(peek()->text));
    // A function declared without a result type yields a Variant; procedures and constructors keep
    // the type empty.
    if (h.kind == fsHeader::Function && h.resultType.isEmpty())
        h.resultType = QStringLiteral("Variant");
    return h;
}

// ---- class entries

fsMember *fsClassEntry::add(fsMember m)
{
    QString key = m.name.toUpper();
    m.upName = key;
    // The first registration of a name wins: a repeat returns the existing member untouched, drops
    // the new one and does not bump the counter.
    auto it = FMembers.find(key);
    if (it != FMembers.end())
        return &it->second;
    ++membersChanged;
    return &FMembers.emplace(key, std::move(m)).first->second;
}

fsMember *fsClassEntry::AddConstructor(const QString &declaration, fsNativeFn fn)
{
    fsMember m;
    m.kind = fsMember::Constructor;
    m.declaration = declaration;
    m.header = parseHeader(declaration);
    m.name = m.header.name;
    m.call = std::move(fn);
    return add(std::move(m));
}

fsMember *fsClassEntry::AddMethod(const QString &declaration, fsNativeFn fn)
{
    fsMember m;
    m.kind = fsMember::Method;
    m.declaration = declaration;
    m.header = parseHeader(declaration);
    m.name = m.header.name;
    m.call = std::move(fn);
    return add(std::move(m));
}

fsMember *fsClassEntry::AddProperty(const QString &name, const QString &typeName, fsNativeFn getter, fsNativeFn setter)
{
    fsMember m;
    m.kind = fsMember::Property;
    m.name = name;
    m.typeName = typeName;
    m.call = std::move(getter);
    m.setter = std::move(setter);
    return add(std::move(m));
}

fsMember *fsClassEntry::AddIndexProperty(const QString &name, const QString &params, const QString &typeName,
                                         fsNativeFn getter, fsNativeFn setter, bool isDefault)
{
    fsMember m;
    m.kind = fsMember::IndexProperty;
    m.name = name;
    // Wrapping the index parameters in a function declaration lets the ordinary header parser read
    // them: name Items with params "Index: Integer" and no type becomes "function Items(Index:
    // Integer): Variant". The member's own typeName stays empty in that case.
    m.header = parseHeader(QStringLiteral("function %1(%2): %3").arg(name, params, typeName.isEmpty() ? QStringLiteral("Variant") : typeName));
    m.typeName = typeName;
    m.call = std::move(getter);
    m.setter = std::move(setter);
    fsMember *r = add(std::move(m));
    // The first default property named for the class stays; later ones are added as plain index
    // properties.
    if (isDefault && FDefault.isEmpty()) {
        FDefault = name.toUpper();
        // FDefault is set after add, and add bumps nothing for a repeated name, so memos of
        // DefaultProperty need this separate bump.
        ++membersChanged;
    }
    return r;
}

fsMember *fsClassEntry::AddEvent(const QString &name, fsNativeFn getter, fsNativeFn setter)
{
    fsMember m;
    m.kind = fsMember::Event;
    m.name = name;
    m.typeName = QStringLiteral("Variant");
    m.call = std::move(getter);
    m.setter = std::move(setter);
    return add(std::move(m));
}

// The parent is looked up by name on each call, so it may be registered after its child. A class
// naming itself as parent ends the chain here.
fsClassEntry *fsClassEntry::Parent()
{
    if (parentName.isEmpty() || parentName.compare(name, Qt::CaseInsensitive) == 0)
        return nullptr;
    return FScope ? FScope->FindClass(parentName) : nullptr;
}

fsMember *fsClassEntry::FindMember(const QString &n, fsClassEntry **foundIn)
{
    return FindMemberUpper(n.toUpper(), foundIn);
}

// The key must already be in capitals. The nearest class wins, so a derived member hides an
// inherited one of the same name. The limit of 64 classes stops a circular chain such as A, B, A.
// When nothing is found, foundIn is left as it was.
fsMember *fsClassEntry::FindMemberUpper(const QString &key, fsClassEntry **foundIn)
{
    fsClassEntry *c = this;
    for (int guard = 0; c && guard < 64; ++guard, c = c->Parent()) {
        auto it = c->FMembers.find(key);
        if (it != c->FMembers.end()) {
            if (foundIn)
                *foundIn = c;
            return &it->second;
        }
    }
    return nullptr;
}

namespace {
// The default properties a thread found last, by class: good while no scope and no class changed.
struct DefaultMemo
{
    // Starts at the highest value so that an unused slot does not look current.
    quint64 generation = ~quint64(0);
    const fsClassEntry *cls = nullptr;
    fsMember *member = nullptr;
    fsClassEntry *foundIn = nullptr;
};
constexpr size_t kDefaultSlots = 8;
thread_local DefaultMemo defaultMemo[kDefaultSlots];
} // namespace

fsMember *fsClassEntry::DefaultProperty(fsClassEntry **foundIn)
{
    // The shift drops low address bits that alignment tends to make equal: address 0x1230 gives
    // 0x123, slot 3. Two classes sharing a slot only push each other out, because cls is compared
    // as well.
    DefaultMemo &m = defaultMemo[(quintptr(this) >> 4) % kDefaultSlots];
    const quint64 generation = scopesGeneration();
    if (m.cls != this || m.generation != generation) {
        fsClassEntry *in = nullptr;
        fsMember *member = findDefaultProperty(&in);
        // A miss is stored too, so a class without a default property does not walk its chain on
        // each call.
        m = DefaultMemo{generation, this, member, in};
    }
    if (foundIn && m.member)
        *foundIn = m.foundIn;
    return m.member;
}

// The nearest class that names a default decides, and the member is then searched from that class
// upwards.
fsMember *fsClassEntry::findDefaultProperty(fsClassEntry **foundIn)
{
    fsClassEntry *c = this;
    for (int guard = 0; c && guard < 64; ++guard, c = c->Parent())
        if (!c->FDefault.isEmpty())
            return c->FindMemberUpper(c->FDefault, foundIn); // kept in capitals
    return nullptr;
}

// The class itself counts as its own ancestor. Only classes that Parent can resolve are compared,
// so a parent name that is not registered does not match.
bool fsClassEntry::InheritsFrom(const QString &className)
{
    fsClassEntry *c = this;
    for (int guard = 0; c && guard < 64; ++guard, c = c->Parent())
        if (c->name.compare(className, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---- scopes

namespace {
struct ClassCache
{
    quint64 generation = ~quint64(0);
    // Keyed by the scope asked and the name as spelled, so the same class asked for in different
    // letter case takes separate entries.
    QHash<std::pair<const fsScope *, QString>, fsClassEntry *> entries;
};
thread_local ClassCache classCache;
} // namespace

fsScope::~fsScope()
{
    // Memos hold raw pointers to this scope and its classes, and a new scope could get the same
    // address, so they must go stale now.
    ++scopesChanged;
}

void fsScope::SetParent(fsScope *p)
{
    FParent = p;
    // A new parent can change what any scope below this one finds.
    ++scopesChanged;
}

// Stores the item under its capitalised name, in FItems for look-up and in FOrder for the order of
// adding. If the name is taken, the new item is dropped and the existing one returned, or null
// when that one is of another type. Only newly stored items are stamped with the current addedBy,
// which RemoveAddedBy later goes by.
template<class T> T *fsScope::put(std::shared_ptr<T> item)
{
    QString key = item->name.toUpper();
    auto it = FItems.constFind(key);
    if (it != FItems.constEnd())
        return dynamic_cast<T *>(it->get());
    item->addedBy = addedBy;
    FItems.insert(key, item);
    ++scopesChanged;
    FOrder.push_back(item);
    return item.get();
}

fsRoutineItem *fsScope::AddMethod(const QString &declaration, fsNativeFn fn, const QString &category,
                                  const QString &description)
{
    auto r = std::make_shared<fsRoutineItem>(parseHeader(declaration));
    r->fn = std::move(fn);
    r->declaration = declaration;
    r->category = category;
    r->description = description;
    return put(r);
}

fsRoutineItem *fsScope::AddDirectMethod(const QString &declaration, fsDirectFn direct, const QString &category,
                                        const QString &description)
{
    auto r = std::make_shared<fsRoutineItem>(parseHeader(declaration));
    // Has to come before nativeOf, which cuts the count at MaxDirectArgs and would pass on fewer
    // parameters than declared.
    if (r->header.params.size() > MaxDirectArgs)
        throw Exception(QStringLiteral("Слишком много параметров у %1").arg(r->name));
    r->fn = nativeOf(direct, r->header);
    r->direct = direct;
    r->declaration = declaration;
    r->category = category;
    r->description = description;
    return put(r);
}

// Wraps a direct function in the general calling form. Only the count and a bit mask are captured,
// so the header need not outlive the call: with two parameters, the second by reference, n is 2
// and byRef is binary 10, so vars[0] stays null and vars[1] points at the second argument.
fsNativeFn nativeOf(fsDirectFn direct, const fsHeader &h)
{
    const size_t n = std::min(h.params.size(), MaxDirectArgs);
    unsigned byRef = 0;
    for (size_t i = 0; i < n; ++i)
        if (h.params[i].byRef())
            byRef |= 1u << i;
    return [direct, n, byRef](fsCallContext &c) -> Variant {
        // Missing arguments become default Variants. The resize must precede the loop below, since
        // it may move the storage whose addresses are taken there.
        if (c.args.size() < n)
            c.args.resize(n);
        const Variant *args[MaxDirectArgs];
        Variant *vars[MaxDirectArgs] = {};
        for (size_t i = 0; i < n; ++i) {
            args[i] = &c.args[i];
            if (byRef & (1u << i))
                vars[i] = &c.args[i];
        }
        return direct(args, vars);
    };
}

fsValueItem *fsScope::AddConst(const QString &name, const QString &typeName, const Variant &value)
{
    return put(std::make_shared<fsValueItem>(ItemKind::Const, name, typeName, value));
}

fsValueItem *fsScope::AddVariable(const QString &name, const QString &typeName, const Variant &value)
{
    return put(std::make_shared<fsValueItem>(ItemKind::Variable, name, typeName, value));
}

fsValueItem *fsScope::AddObject(const QString &name, QObject *obj)
{
    // A null object is registered under class TObject, as there is no meta-object to ask.
    QString cls = obj ? QString::fromLatin1(obj->metaObject()->className()) : QStringLiteral("TObject");
    return put(std::make_shared<fsValueItem>(ItemKind::Object, name, cls, objectToVariant(obj)));
}

// Registers the type and then each member as a constant holding its position: "A, B, C" gives A =
// 0, B = 1, C = 2. Sets get the same positions, not bit masks. A member whose name is already
// taken in the scope leaves the earlier item in place.
static fsEnumItem *addEnum(fsScope *s, ItemKind k, const QString &typeName, const QString &names,
                           std::function<fsEnumItem *(std::shared_ptr<fsEnumItem>)> put)
{
    QStringList members;
    for (const QString &m : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        members << m.trimmed();
    fsEnumItem *e = put(std::make_shared<fsEnumItem>(k, typeName, members));
    for (int i = 0; i < members.size(); ++i)
        s->AddConst(members[i], typeName, Variant(i));
    return e;
}

fsEnumItem *fsScope::AddEnum(const QString &typeName, const QString &names)
{
    return addEnum(this, ItemKind::Enum, typeName, names, [this](auto i) { return put(i); });
}

fsEnumItem *fsScope::AddEnumSet(const QString &typeName, const QString &names)
{
    return addEnum(this, ItemKind::EnumSet, typeName, names, [this](auto i) { return put(i); });
}

fsClassEntry *fsScope::AddClass(const QString &name, const QString &parentName)
{
    return put(std::make_shared<fsClassEntry>(this, name, parentName));
}

// Looks in this scope alone and does not climb to the parents.
fsItem *fsScope::FindLocal(const QString &name) const
{
    auto it = FItems.constFind(name.toUpper());
    return it == FItems.constEnd() ? nullptr : it->get();
}

// The nearest scope wins, whatever kind of item it holds. The shared pointer keeps the item alive
// for the caller even if it is removed from the scope meanwhile.
ItemP fsScope::FindShared(const QString &name) const
{
    QString key = name.toUpper();
    for (const fsScope *s = this; s; s = s->FParent) {
        auto it = s->FItems.constFind(key);
        if (it != s->FItems.constEnd())
            return *it;
    }
    return nullptr;
}

// Gives up the shared ownership, so the result is good only while something else, normally the
// scope, still holds the item.
fsItem *fsScope::Find(const QString &name) const
{
    return FindShared(name).get();
}

// Unlike FindShared, this passes over items of the same name that are not classes and goes on to
// the outer scopes: a local variable does not hide an outer class.
fsClassEntry *fsScope::FindClass(const QString &name) const
{
    ClassCache &cache = classCache;
    // New members do not change which class a name leads to, so only the scope counter matters
    // here.
    const quint64 generation = scopesChanged.load(std::memory_order_relaxed);
    if (cache.generation != generation) {
        cache.entries.clear();
        cache.generation = generation;
    }
    const auto cacheKey = std::make_pair(this, name);
    auto known = cache.entries.constFind(cacheKey);
    if (known != cache.entries.constEnd())
        return *known;
    fsClassEntry *found = nullptr;
    QString key = name.toUpper();
    for (const fsScope *s = this; s && !found; s = s->FParent) {
        auto it = s->FItems.constFind(key);
        if (it != s->FItems.constEnd() && (*it)->kind == ItemKind::Class)
            found = static_cast<fsClassEntry *>(it->get());
    }
    // Keeps the cache bounded when many different names are asked for; dropping it costs only new
    // searches.
    if (cache.entries.size() > 4096)
        cache.entries.clear();
    // Failed look-ups are stored as null as well; adding the class later bumps the counter and so
    // discards them.
    cache.entries.insert(cacheKey, found);
    return found;
}

namespace {
// The classes a thread found for objects last: good while neither the scopes nor the object table
// changed since.
struct ClassOfMemo
{
    quint64 scopes = ~quint64(0), objects = ~quint64(0);
    const fsScope *scope = nullptr;
    const QObject *obj = nullptr;
    quint32 id = 0;
    fsClassEntry *cls = nullptr;
};
constexpr quint32 kClassOfSlots = 8;
thread_local ClassOfMemo classOfMemo[kClassOfSlots];
} // namespace

// Remembers the answer in a slot chosen by id: 10 and 18 both fall in slot 2, so scope, object and
// id are all compared along with both generations before it is reused. A null object has no class.
fsClassEntry *fsScope::ClassOf(QObject *o, quint32 id) const
{
    if (!o)
        return nullptr;
    ClassOfMemo &m = classOfMemo[id % kClassOfSlots];
    const quint64 scopes = scopesGeneration();
    const quint64 objects = objectTableGeneration();
    if (m.scope == this && m.obj == o && m.id == id && m.scopes == scopes && m.objects == objects)
        return m.cls;
    fsClassEntry *c = findClassOf(o, id);
    m = ClassOfMemo{scopes, objects, this, o, id, c};
    return c;
}

// A class name recorded for the id comes first, if this scope can resolve it. Otherwise the Qt
// meta-object chain is climbed from the most derived class, and the first registered one is taken.
// TObject is the last resort, and the result is null if that is not registered either.
fsClassEntry *fsScope::findClassOf(QObject *o, quint32 id) const
{
    QString rec = objectClassName(id);
    if (!rec.isEmpty())
        if (fsClassEntry *c = FindClass(rec))
            return c;
    for (const QMetaObject *m = o->metaObject(); m; m = m->superClass()) {
        QString n = QString::fromLatin1(m->className());
        int colon = n.lastIndexOf(QLatin1Char(':'));
        // Registered names carry no namespace: for "fs::TItem" the last colon is at 3, so the text
        // from 4 on, "TItem", is looked up.
        if (colon >= 0)
            n = n.mid(colon + 1);
        if (fsClassEntry *c = FindClass(n))
            return c;
    }
    return FindClass(QStringLiteral("TObject"));
}

bool fsScope::Remove(const QString &name)
{
    QString key = name.toUpper();
    auto it = FItems.find(key);
    if (it == FItems.end())
        return false;
    // The copy keeps the item alive and comparable after the erase, which invalidates the
    // iterator; FOrder is then searched for the same pointer.
    ItemP item = *it;
    FItems.erase(it);
    FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), item), FOrder.end());
    ++FGeneration;
    ++scopesChanged;
    return true;
}

// Removes the items stamped with this owner and keeps the rest in their order. A null owner
// matches items added while addedBy was null. The counters move even if nothing matched, which
// costs only fresh look-ups.
void fsScope::RemoveAddedBy(QObject *owner)
{
    std::vector<ItemP> keep;
    for (auto &i : FOrder) {
        if (i->addedBy == owner)
            FItems.remove(i->name.toUpper());
        else
            keep.push_back(i);
    }
    FOrder.swap(keep);
    ++FGeneration;
    ++scopesChanged;
}

// Drops the items but leaves the link to the parent, so names from outer scopes can still be
// found.
void fsScope::Clear()
{
    FItems.clear();
    FOrder.clear();
    ++FGeneration;
    ++scopesChanged;
}

} // namespace fs
