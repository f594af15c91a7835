/*
 * Turns the entries known to a script host into one XML text. The engine's global items and the
 * host's own are joined into a single list, which is then walked again for each section, picking
 * entries by kind. The kind also decides the static_cast to the concrete item type, so the two
 * must always agree. paramsText and memberText build the Pascal-like wording for class members.
 * The host is only read.
 */
#include "FunctionSetDescription.h"
#include "MyFastScript.h"

#include <QXmlStreamWriter>
#include <vector>

namespace {
// Rebuilds a parameter list from its parts: a var parameter S of type string and an N of type
// Integer with default 5 give "var S: string; N: Integer = 5". A value parameter gets no prefix.
QString paramsText(const fs::fsHeader &h)
{
    QStringList parts;
    for (const fs::fsParam &p : h.params) {
        QString s;
        if (p.mode == fs::fsParam::Var)
            s = QStringLiteral("var ");
        else if (p.mode == fs::fsParam::Const)
            s = QStringLiteral("const ");
        else if (p.mode == fs::fsParam::Out)
            s = QStringLiteral("out ");
        s += p.name;
        // The "array of" mark depends on the type name: an untyped parameter shows as its bare
        // name even when it is an open array.
        if (!p.typeName.isEmpty())
            s += QStringLiteral(": ") + (p.openArray ? QStringLiteral("array of ") : QString()) + p.typeName;
        if (p.hasDefault)
            s += QStringLiteral(" = ") + p.defaultText;
        parts << s;
    }
    return parts.join(QStringLiteral("; "));
}

// Methods bring their own declaration; other kinds are composed here, for example "index property
// Items(Index: Integer): Variant".
QString memberText(const fs::fsMember &m)
{
    switch (m.kind) {
    case fs::fsMember::Constructor:
    case fs::fsMember::Method:
        return m.declaration.trimmed();
    case fs::fsMember::Property:
        return QStringLiteral("property %1: %2").arg(m.name, m.typeName);
    case fs::fsMember::IndexProperty:
        return QStringLiteral("index property %1(%2): %3").arg(m.name, paramsText(m.header), m.typeName);
    case fs::fsMember::Event:
        return QStringLiteral("event %1").arg(m.name);
    }
    // Reached only by a kind the switch does not list. Without a default label the compiler can
    // warn when a kind is added.
    return m.name;
}
} // namespace

QString DescribeFunctionSet(TfsScript &host)
{
    // the engine's own entries first, then the host's modules
    std::vector<fs::ItemP> items = fs::globalScope().Items();
    // The list is a copy, so appending leaves the global scope unchanged. Nothing removes doubles:
    // a name present in both scopes appears twice.
    for (const fs::ItemP &i : host.Scope().Items())
        items.push_back(i);

    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("FunctionSet"));

    w.writeStartElement(QStringLiteral("Functions"));
    // Categories are collected first because functions of one category may lie apart. Routines in
    // categories A, B, A give A with two functions, then B.
    QStringList categories;
    for (const fs::ItemP &i : items)
        if (i->kind == fs::ItemKind::Routine) {
            const QString c = static_cast<fs::fsRoutineItem *>(i.get())->category;
            if (!categories.contains(c))
                categories << c;
        }
    for (const QString &c : categories) {
        w.writeStartElement(QStringLiteral("Category"));
        w.writeAttribute(QStringLiteral("name"), c);
        for (const fs::ItemP &i : items) {
            if (i->kind != fs::ItemKind::Routine)
                continue;
            auto *r = static_cast<fs::fsRoutineItem *>(i.get());
            if (r->category != c)
                continue;
            w.writeStartElement(QStringLiteral("Function"));
            // writeAttribute escapes markup characters, so declarations go in as they are.
            w.writeAttribute(QStringLiteral("text"), r->declaration);
            w.writeAttribute(QStringLiteral("description"), r->description);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Classes"));
    for (const fs::ItemP &i : items) {
        if (i->kind != fs::ItemKind::Class)
            continue;
        auto *c = static_cast<fs::fsClassEntry *>(i.get());
        w.writeStartElement(QStringLiteral("Class"));
        w.writeAttribute(QStringLiteral("text"), c->name + QStringLiteral(" = ") + c->parentName);
        for (const auto &m : c->Members()) {
            w.writeStartElement(QStringLiteral("Member"));
            w.writeAttribute(QStringLiteral("text"), memberText(m.second));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Types"));
    for (const fs::ItemP &i : items) {
        // Both kinds are read through fsEnumItem and look the same in the output.
        if (i->kind != fs::ItemKind::Enum && i->kind != fs::ItemKind::EnumSet)
            continue;
        auto *e = static_cast<fs::fsEnumItem *>(i.get());
        w.writeStartElement(QStringLiteral("Type"));
        w.writeAttribute(QStringLiteral("text"), e->name + QStringLiteral(": (") + e->members.join(QStringLiteral(", ")) + QLatin1Char(')'));
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Variables"));
    for (const fs::ItemP &i : items) {
        if (i->kind != fs::ItemKind::Variable && i->kind != fs::ItemKind::Object)
            continue;
        auto *v = static_cast<fs::fsValueItem *>(i.get());
        w.writeStartElement(QStringLiteral("Variable"));
        w.writeAttribute(QStringLiteral("text"), v->name + QStringLiteral(": ") + v->typeName);
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QString DescribeFunctionSet()
{
    // The temporary host can go when this returns, since the result is a string of its own.
    TMyFastScript host;
    return DescribeFunctionSet(host);
}
