// The engine's own entries: what the language itself needs.
#include "fsObjects.h"
#include "fsScope.h"
#include "fsScript.h"

namespace fs {
namespace {

// Builds a new array of n elements and copies the part both arrays share: from 5 elements with n =
// 3 the first three survive. Any other value, a two-dimensional array included, passes nothing on,
// so its old contents are gone from the result.
Variant resized(const Variant &a, int n)
{
    Variant r = Variant::array(n);
    if (a.isArray() && a.dimCount() == 1)
        for (int i = 0; i < n && i < a.count(); ++i)
            r.at(i) = a.at(i);
    return r;
}

// Each signature string declares the parameters by position, and the lambda beside it reads them
// by the same index, so the two must be changed together.
void registerIntrinsics(fsScope &s)
{
    s.AddConst(QStringLiteral("True"), QStringLiteral("Boolean"), Variant(true));
    s.AddConst(QStringLiteral("False"), QStringLiteral("Boolean"), Variant(false));
    // Scripts compare the result of VarType with these constants, so the numbers have to agree
    // with what varTypeCode returns.
    const std::pair<const char *, int> vt[] = {{"varEmpty", 0}, {"varNull", 1}, {"varSmallint", 2}, {"varInteger", 3},
                                               {"varDouble", 5}, {"varCurrency", 6}, {"varDate", 7}, {"varOleStr", 8},
                                               {"varBoolean", 11}, {"varVariant", 12}, {"varByte", 17}, {"varWord", 18},
                                               {"varLongWord", 19}, {"varInt64", 20}, {"varString", 256},
                                               {"varUString", 258}, {"varArray", 0x2000}};
    for (auto &v : vt)
        s.AddConst(QString::fromLatin1(v.first), QStringLiteral("Integer"), Variant(v.second));

    const QString ctString = QStringLiteral("ctString"), ctConv = QStringLiteral("ctConv"), ctOther = QStringLiteral("ctOther");
    s.AddDirectMethod(QStringLiteral("function Length(S: Variant): Integer"), [](const Variant *const *a, Variant *const *) {
        const Variant &v = *a[0];
        if (v.isArray())
            return Variant(v.count());
        // Text already held as a string is measured in place; another kind of value is converted
        // first, so the integer 123 has length 3.
        if (const QString *text = v.stringData())
            return Variant(int(text->size()));
        return Variant(int(v.toString().size()));
    }, ctString, QStringLiteral("Длина строки или массива"));
    s.AddMethod(QStringLiteral("procedure SetLength(var S: Variant; NewLength: Integer)"), [](fsCallContext &c) -> Variant {
        int n = c.args[1].toInt();
        // Must come before the unsigned cast below, where -1 would turn into 4294967295.
        if (n < 0)
            throw ERangeError(QStringLiteral("Неверная длина %1").arg(n));
        Variant &v = c.args[0];
        // A Null or Empty variable is taken as an array still to be made, not as text: resized
        // finds nothing to copy in it and returns n new elements. The count is checked first, so a
        // huge length raises an error instead of being allocated.
        if (v.isArray() || v.isNullOrEmpty()) {
            checkArrayElements(unsigned(n));
            v = resized(v, n);
        } else {
            QString str = v.toString();
            // Growing pads with spaces, so 'ab' set to length 4 gains two of them; shrinking cuts
            // the tail.
            str.resize(n, QLatin1Char(' '));
            v = Variant(str);
        }
        return Variant();
    }, ctString, QStringLiteral("Изменяет длину строки или массива"));
    s.AddDirectMethod(QStringLiteral("function Copy(S: String; Index, Count: Integer): String"),
                      [](const Variant *const *a, Variant *const *) {
        // Keeps a converted value alive while text points at it; a value that holds a string is
        // read where it is, without a copy.
        QString buf;
        const QString *text = a[0]->stringData();
        if (!text) {
            buf = a[0]->toString();
            text = &buf;
        }
        const QString &str = *text;
        qint64 i = a[1]->toInt64(), n = a[2]->toInt64();
        // An Index below 1 moves to 1 without shortening Count: Copy('abcdef', -2, 3) gives 'abc'.
        if (i < 1)
            i = 1;
        if (n <= 0 || i > str.size())
            return Variant(QString());
        // Count is capped at the text length so that it fits an int, and mid clips the rest:
        // Copy('abcdef', 5, 10) asks for 6 characters from offset 4 and gets 'ef'.
        return Variant(str.mid(int(i - 1), int(std::min<qint64>(n, str.size()))));
    }, ctString, QStringLiteral("Часть строки"));
    s.AddMethod(QStringLiteral("function Ord(X: Variant): Integer"), [](fsCallContext &c) -> Variant {
        const Variant &v = c.args[0];
        if (v.type() == Variant::String) {
            QString str = v.toString();
            // One character means one UTF-16 unit: 'A' gives 65, while an empty string, or a
            // symbol stored as a surrogate pair, raises the error.
            if (str.size() != 1)
                throw EConvertError(QStringLiteral("Ord ожидает один символ"));
            return Variant(int(str[0].unicode()));
        }
        if (v.type() == Variant::Bool)
            return Variant(v.toBool() ? 1 : 0);
        qint64 x = v.toInt64();
        // A value outside the 32-bit range is returned as Int64 rather than cut down, although the
        // declared result is Integer.
        return x >= INT32_MIN && x <= INT32_MAX ? Variant(int(x)) : Variant(x);
    }, ctConv, QStringLiteral("Порядковый номер значения"));
    s.AddMethod(QStringLiteral("function Chr(X: Integer): Char"), [](fsCallContext &c) -> Variant {
        int x = c.args[0].toInt();
        if (x < 0 || x > 0xFFFF)
            throw ERangeError(QStringLiteral("Неверный код символа %1").arg(x));
        return Variant(QString(QChar(char16_t(x))));
    }, ctConv, QStringLiteral("Символ по коду"));
    // Makes the handler for both Inc and Dec; only the captured sign differs.
    auto step = [](int sign) {
        return [sign](fsCallContext &c) -> Variant {
            Variant n = c.args[1];
            Variant &v = c.args[0];
            // A Null variable stays Null, without an error.
            if (v.isNull())
                return Variant();
            qint64 x = v.toInt64(), d = n.toInt64() * sign, r;
            if (__builtin_add_overflow(x, d, &r))
                throw EIntOverflow(QStringLiteral("Переполнение целого"));
            // An Integer that outgrows 32 bits widens: 2147483647 plus 1 is stored as the Int64
            // 2147483648. A variable that already holds an Int64 stays one even when the result is
            // small.
            v = r >= INT32_MIN && r <= INT32_MAX && v.type() != Variant::Int64 ? Variant(int(r)) : Variant(r);
            return Variant();
        };
    };
    s.AddMethod(QStringLiteral("procedure Inc(var X: Variant; N: Integer = 1)"), step(1), ctOther, QStringLiteral("Увеличивает значение"));
    s.AddMethod(QStringLiteral("procedure Dec(var X: Variant; N: Integer = 1)"), step(-1), ctOther, QStringLiteral("Уменьшает значение"));
    s.AddMethod(QStringLiteral("function Assigned(Obj: Variant): Boolean"), [](fsCallContext &c) -> Variant {
        const Variant &v = c.args[0];
        if (v.isNullOrEmpty())
            return Variant(false);
        // Object references are held as numeric handles, so an ordinal counts as assigned only
        // while objectById finds an object under it. Values of other kinds, such as strings, count
        // as assigned.
        if (v.isOrdinal())
            return Variant(objectById(quint32(v.toInt64())) != nullptr);
        return Variant(true);
    }, ctOther, QStringLiteral("Объект задан"));
    s.AddMethod(QStringLiteral("function VarArrayCreate(const Bounds: array of const; VarType: Integer): Variant"),
                [](fsCallContext &c) -> Variant {
        const Variant &b = c.args[0];
        // Bounds is a flat list of low and high pairs: two numbers make one dimension, four make
        // two.
        if (!b.isArray() || (b.count() != 2 && b.count() != 4))
            throw ERangeError(QStringLiteral("Неверные границы массива"));
        // Arrays index from 0: a lower bound above 0 leaves the elements below it unused.
        auto size = [&](int i) {
            int lo = b.at(i).toInt(), hi = b.at(i + 1).toInt();
            // A high bound one below the low one is allowed, so [0, -1] gives an empty array,
            // while [1, 10] gives 11 elements. The upper limit also keeps hi + 1 within an int.
            if (lo < 0 || hi < lo - 1 || hi > 10000000)
                throw ERangeError(QStringLiteral("Неверные границы массива"));
            return hi + 1;
        };
        if (b.count() == 2)
            return Variant::array(size(0));
        int n1 = size(0), n2 = size(2);
        // Each dimension may pass its own check while the product is far too large, up to about
        // 10^14, so it is formed in the wide type and checked before allocation.
        checkArrayElements(ArrayCount(n1) * unsigned(n2));
        return Variant::array2D(n1, n2);
    }, ctOther, QStringLiteral("Создает массив вариантов"));
    s.AddMethod(QStringLiteral("function VarType(V: Variant): Integer"), [](fsCallContext &c) -> Variant {
        return Variant(varTypeCode(c.args[0]));
    }, ctOther, QStringLiteral("Тип значения"));
    s.AddMethod(QStringLiteral("function Null: Variant"), [](fsCallContext &) -> Variant {
        return Variant::null();
    }, ctOther, QStringLiteral("Пустое значение Null"));

    // ---- classes
    fsClassEntry *obj = s.AddClass(QStringLiteral("TObject"), QString());
    obj->AddConstructor(QStringLiteral("constructor Create"), [](fsCallContext &) -> Variant {
        // The object has no Qt parent that would delete it, so Free is the script's way to do so.
        return objectToVariant(new QObject);
    });
    // Does nothing without an instance, and spares the engine, which is still running this call.
    // Deleting a QObject also deletes its children.
    obj->AddMethod(QStringLiteral("procedure Free"), [](fsCallContext &c) -> Variant {
        // an object the program lent to the script (marked so) stays: its owner frees it
        if (c.instance && c.instance != c.engine && !c.instance->property("vexScriptBorrowed").toBool())
            delete c.instance;
        return Variant();
    });
    obj->AddMethod(QStringLiteral("function ClassName: String"), [](fsCallContext &c) -> Variant {
        if (!c.instance)
            return Variant(c.classEntry ? c.classEntry->name : QString());
        quint32 id = objectId(c.instance);
        // Objects made by scripts are plain QObjects, so the scope is asked for the script class
        // first; the Qt class name is only the fallback.
        fsClassEntry *e = c.engine->Scope().ClassOf(c.instance, id);
        return Variant(e ? e->name : QString::fromLatin1(c.instance->metaObject()->className()));
    });
    s.AddClass(QStringLiteral("TPersistent"), QStringLiteral("TObject"));
    fsClassEntry *comp = s.AddClass(QStringLiteral("TComponent"), QStringLiteral("TPersistent"));
    comp->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](fsCallContext &c) -> Variant {
        // The owner becomes the Qt parent, so deleting it deletes this component too, and Owner,
        // ComponentCount and Components read that same tree.
        QObject *owner = variantToObject(c.args[0]);
        return objectToVariant(new QObject(owner));
    });
    comp->AddProperty(QStringLiteral("Name"), QStringLiteral("String"),
        [](fsCallContext &c) -> Variant { return Variant(c.instance->objectName()); },
        [](fsCallContext &c) -> Variant {
            c.instance->setObjectName(c.value->toString());
            return Variant();
        });
    comp->AddProperty(QStringLiteral("Owner"), QStringLiteral("TComponent"),
        [](fsCallContext &c) -> Variant { return objectToVariant(c.instance->parent()); });
    comp->AddProperty(QStringLiteral("ComponentCount"), QStringLiteral("Integer"),
        [](fsCallContext &c) -> Variant { return Variant(int(c.instance->children().size())); });
    comp->AddIndexProperty(QStringLiteral("Components"), QStringLiteral("Index: Integer"), QStringLiteral("TComponent"),
        [](fsCallContext &c) -> Variant {
            const QObjectList &ch = c.instance->children();
            int i = c.args[0].toInt();
            // Valid indexes run from 0 to ComponentCount - 1, as both properties read children().
            if (i < 0 || i >= ch.size())
                throw ERangeError(QStringLiteral("Индекс компонента %1 вне границ").arg(i));
            return objectToVariant(ch[i]);
        });
    fsClassEntry *exc = s.AddClass(QStringLiteral("Exception"), QStringLiteral("TObject"));
    exc->AddConstructor(QStringLiteral("constructor Create(const MSG: string)"), [](fsCallContext &c) -> Variant {
        auto *o = new QObject;
        // Kept as a dynamic Qt property, because a plain QObject has no such field; the Message
        // property below uses the same key.
        o->setProperty("Message", c.args[0].toString());
        return objectToVariant(o);
    });
    exc->AddProperty(QStringLiteral("Message"), QStringLiteral("String"),
        [](fsCallContext &c) -> Variant { return Variant(c.instance->property("Message").toString()); },
        [](fsCallContext &c) -> Variant {
            c.instance->setProperty("Message", c.value->toString());
            return Variant();
        });
}
} // namespace

fsScope &globalScope()
{
    // Filled once, on the first call, and shared by all callers. It is never deleted, so
    // references to it stay valid until the process ends.
    static fsScope *s = [] {
        auto *scope = new fsScope;
        registerIntrinsics(*scope);
        return scope;
    }();
    return *s;
}

} // namespace fs
