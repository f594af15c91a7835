// What the program registers at start-up: windows by class name, reference book forms, action
// handlers, rights keys and script modules, compared with tests/app/registrations.txt, so a
// regrouping of the start-up loses nothing and adds nothing unnoticed.
//
// The table of StartupLines.h runs the registration lines of src/app/main.cpp in their order; the second
// test holds the table to main.cpp, so the two cannot drift apart. When the start-up changes on
// purpose, the listing the first test saw is written to <build>/bin/registrations.actual.txt.
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "PrivateProgramFolder.h"
#include "RefFormRegistry.h"
#include "RightsGate.h"
#include "ScriptRegistry.h"
#include "StartupLines.h"
#include "TestDirs.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void section(QStringList &out, const char *title, QStringList lines)
{
    lines.sort();
    out << QStringLiteral("[%1] %2").arg(QLatin1String(title)).arg(lines.size());
    out << lines;
}

// The registries as text, each section sorted; windows keep their duplicates (the first one
// registered wins), script modules are listed by slot.
QStringList listing()
{
    QStringList out;
    section(out, "windows", KnownFormNames());
    section(out, "reference edit forms", RefEditFormNames());
    section(out, "reference list forms", RefListFormNames());
    section(out, "action handlers", ActionHandlerNames());

    // A line break inside a text is listed as \n (a lone carriage return as \r), so each right stays one line of the fixture.
    const auto oneLine = [](QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r")); };
    QStringList rights;
    for (const TPolicyRecord &r : PolicyRegistry())
        rights << QStringLiteral("%1 | %2 | %3 | %4 %5 %6")
                      .arg(r.name, oneLine(r.MSG), oneLine(r.HINT))
                      .arg(r.checking)
                      .arg(r.DefaultValue)
                      .arg(r.indexvalue);
    section(out, "rights", rights);

    // A host runs the modules slot by slot; within a slot the modules of different subsystems
    // declare different names, so their order there is left out (sorted by name).
    QStringList modules;
    for (const ScriptModule &m : ScriptModuleList::instance().Modules())
        modules << QStringLiteral("%1 %2%3")
                       .arg(int(m.slot), 2, 10, QLatin1Char('0'))
                       .arg(m.name, m.needsDataModule ? QStringLiteral(" (data)") : QString());
    section(out, "script modules", modules);
    return out;
}

} // namespace

TEST(app, StartupRegistersWhatTheFixtureLists)
{
    UsePrivateProgramFolder();
    for (const StartupLine &line : kStartup)
        line.call();

    const QStringList actual = listing();
    QStringList expected;
    for (const QString &l : readText(vex::test::SourceDir(u"/tests/app/registrations.txt")).split(QLatin1Char('\n')))
        if (!l.isEmpty() && !l.startsWith(QLatin1Char('#')))
            expected << l;
    if (actual != expected) {
        QFile f(vex::test::BinaryDir(u"/bin/registrations.actual.txt"));
        if (f.open(QIODevice::WriteOnly))
            f.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    ASSERT_FALSE(expected.isEmpty()) << "tests/app/registrations.txt is missing or empty";
    for (const QString &l : expected)
        EXPECT_TRUE(actual.contains(l)) << "no longer registered: " << l.toStdString();
    for (const QString &l : actual)
        EXPECT_TRUE(expected.contains(l)) << "registered but not in the fixture: " << l.toStdString();
    EXPECT_EQ(actual, expected) << "the order differs; the listing is in <build>/bin/registrations.actual.txt";
}

TEST(app, TheTableRunsTheRegistrationLinesOfMain)
{
    const QString main = readText(vex::test::SourceDir(u"/src/app/main.cpp"));
    ASSERT_FALSE(main.isEmpty());
    QStringList inMain;
    static const QRegularExpression call(QStringLiteral("^    ((?:Register|Init)\\w*)\\(\\);$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = call.globalMatch(main); it.hasNext();)
        inMain << it.next().captured(1);
    QStringList inTable;
    for (const StartupLine &line : kStartup)
        inTable << QLatin1String(line.name);
    EXPECT_EQ(inTable, inMain);
}
