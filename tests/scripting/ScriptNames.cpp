/*
 * Turns what a script module registers into plain text lines and compares such lines with a stored
 * list, so that a changed name, type or signature shows up as a difference. ScriptModuleShare runs
 * the module's factory on an engine of its own and writes a line for each routine, value,
 * enumeration and class it finds in the scope, with class members indented below.
 * CompareWithNamesFixture takes the lines and returns an empty string when they match the fixture
 * file, otherwise a readable list of differences. With VEX_UPDATE_NAMES set to 1 it rewrites the
 * fixture instead.
 */
#include "ScriptNames.h"
#include "TestDirs.h"
#include "EngineScriptScope.h"
#include "ScriptRegistry.h"
#include "fsScript.h"

#include <QFile>

namespace {
QString paramsText(const fs::fsHeader &h)
{
    QStringList parts;
    for (const fs::fsParam &p : h.params)
        parts << p.name + QStringLiteral(": ") + p.typeName;
    return parts.join(QStringLiteral("; "));
}

// Methods keep the declaration they were registered with, while properties are put together here;
// a property without a setter is marked read-only, so losing or gaining one changes the line.
QString memberLine(const fs::fsMember &m)
{
    switch (m.kind) {
    case fs::fsMember::Constructor:
    case fs::fsMember::Method:
        return m.declaration.trimmed();
    case fs::fsMember::Property:
        return QStringLiteral("property %1: %2%3").arg(m.name, m.typeName, m.setter ? QString() : QStringLiteral(" (read-only)"));
    case fs::fsMember::IndexProperty:
        return QStringLiteral("property %1[%2]: %3%4").arg(m.name, paramsText(m.header), m.typeName,
                                                          m.setter ? QString() : QStringLiteral(" (read-only)"));
    case fs::fsMember::Event:
        return QStringLiteral("event %1").arg(m.name);
    }
    return m.name;
}
} // namespace

// Modules of the given name that have no factory are passed over, and an unknown name gives an
// empty list.
QStringList ScriptModuleShare(const QString &moduleName)
{
    QStringList out;
    for (const ScriptModule &m : ScriptModuleList::instance().Modules()) {
        if (m.name != moduleName || !m.factory)
            continue;
        // A new engine for each module keeps the items of one out of the next one's list.
        TfsScript engine;
        EngineScriptScope scope(&engine, m.needsDataModule);
        m.factory(scope);
        for (const fs::ItemP &i : engine.Scope().Items()) {
            // The kind decides which type the item is cast to; the casts are unchecked, so a kind
            // must stay with the type it is registered as.
            switch (i->kind) {
            case fs::ItemKind::Routine: {
                auto *r = static_cast<fs::fsRoutineItem *>(i.get());
                out << r->declaration + QLatin1Char('\t') + r->category + QLatin1Char('\t') + r->description;
                break;
            }
            case fs::ItemKind::Const:
            case fs::ItemKind::Variable:
            case fs::ItemKind::Object: {
                auto *v = static_cast<fs::fsValueItem *>(i.get());
                out << (i->kind == fs::ItemKind::Const ? QStringLiteral("const ") : QStringLiteral("var ")) + v->name
                           + QStringLiteral(": ") + v->typeName;
                break;
            }
            case fs::ItemKind::Enum:
            case fs::ItemKind::EnumSet: {
                auto *e = static_cast<fs::fsEnumItem *>(i.get());
                out << (i->kind == fs::ItemKind::Enum ? QStringLiteral("type ") : QStringLiteral("set ")) + e->name
                           + QStringLiteral(" = (") + e->members.join(QStringLiteral(", ")) + QLatin1Char(')');
                break;
            }
            case fs::ItemKind::Class: {
                auto *c = static_cast<fs::fsClassEntry *>(i.get());
                out << c->name + QStringLiteral(" = ") + c->parentName;
                for (const auto &mem : c->Members())
                    out << QLatin1Char('\t') + memberLine(mem.second);
                break;
            }
            }
        }
    }
    return out;
}

QString CompareWithNamesFixture(const QStringList &lines, const QString &fixtureName)
{
    const QString file = vex::test::SourceDir(u"/tests/scripting/names/") + fixtureName + QStringLiteral(".tsv");
    // Update mode compares nothing and reports success once the file is written.
    if (qEnvironmentVariableIntValue("VEX_UPDATE_NAMES") == 1) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write ") + file;
        f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return QString();
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("no fixture ") + file;
    QStringList expected = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The file ends with a line break, which split turns into an empty last entry; it must not
    // count as an expected line.
    while (!expected.isEmpty() && expected.last().isEmpty())
        expected.removeLast();
    QString diff;
    const int n = int(std::max(lines.size(), expected.size()));
    for (int i = 0; i < n; ++i) {
        const QString got = i < lines.size() ? lines[i] : QStringLiteral("<none>");
        const QString want = i < expected.size() ? expected[i] : QStringLiteral("<none>");
        if (got != want) {
            // Both texts go in with one call, so a "%3" inside the expected line is not taken for
            // a placeholder.
            diff += QStringLiteral("line %1:\n  expected: %2\n  got:      %3\n").arg(i + 1).arg(want, got);
            // One shifted line can make all later ones differ, so the report stops after the entry
            // that passes 4000 characters.
            if (diff.size() > 4000)
                break;
        }
    }
    return diff;
}
