/*
 * Keeps a map from native addresses to script wrappers for a host object, and turns script sets
 * into bit masks. The map lives in a child object of the host, made at the first Add, so it dies
 * with the host. An entry leaves when its wrapper is destroyed, and Find drops one whose wrapper
 * is already gone.
 */
#include "ScriptWrappers.h"

#include <QHash>
#include <QPointer>

namespace {
const char *const BorrowedKey = "vexScriptBorrowed";

class WrapperIndex : public QObject
{
public:
    explicit WrapperIndex(QObject *host) : QObject(host) { setObjectName(QStringLiteral("vexScriptWrapperIndex")); }
    QHash<const void *, QPointer<QObject>> map;
};

WrapperIndex *indexOf(QObject *host, bool create)
{
    for (QObject *c : host->children())
        if (auto *w = dynamic_cast<WrapperIndex *>(c))
            return w;
    return create ? new WrapperIndex(host) : nullptr;
}
} // namespace

namespace ScriptWrappers {
QObject *Find(QObject *host, const void *native)
{
    if (!host || !native)
        return nullptr;
    WrapperIndex *w = indexOf(host, false);
    if (!w)
        return nullptr;
    auto it = w->map.find(native);
    if (it == w->map.end())
        return nullptr;
    if (!*it) {
        w->map.erase(it);
        return nullptr;
    }
    return it->data();
}

void Add(QObject *host, const void *native, QObject *wrapper)
{
    if (!host || !native || !wrapper)
        return;
    WrapperIndex *w = indexOf(host, true);
    w->map.insert(native, QPointer<QObject>(wrapper));
    // With w as the context, the connection ends if the index dies first. The comparison spares an
    // entry that a later Add gave to another wrapper for the same address.
    QObject::connect(wrapper, &QObject::destroyed, w, [w, native, wrapper] {
        auto it = w->map.find(native);
        if (it != w->map.end() && (it->isNull() || it->data() == wrapper))
            w->map.erase(it);
    });
}

void MarkBorrowed(QObject *wrapper)
{
    if (wrapper)
        wrapper->setProperty(BorrowedKey, true);
}

bool IsBorrowed(const QObject *wrapper) { return wrapper && wrapper->property(BorrowedKey).toBool(); }
} // namespace ScriptWrappers

int ScriptSetMask(const Variant &v)
{
    if (v.isNullOrEmpty())
        return 0;
    if (v.isArray()) {
        int mask = 0;
        for (int i = 0; i < v.count(); ++i) {
            int m = v.at(i).toInt();
            // Members 0 and 2 give 1 | 4 = 5. Numbers outside 0..30 are dropped, which keeps the
            // shift clear of the sign bit.
            if (m >= 0 && m < 31)
                mask |= 1 << m;
        }
        return mask;
    }
    return v.toInt();
}
