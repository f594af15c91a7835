#pragma once
// Registered names of one script module, as lines a fixture can hold:
//   functions  "<declaration>\t<category>\t<description>"
//   constants  "const <Name>: <Type>", variables "var <Name>: <Type>"
//   types      "type <Name> = (<members>)", sets "set <Name> = (<members>)"
//   classes    "<Name> = <Parent>", then one line per member, indented by a tab
// in registration order (members of a class by name). The module runs alone into a bare engine,
// so its share is exactly what it registers.
#include <QString>
#include <QStringList>

QStringList ScriptModuleShare(const QString &moduleName);

// Compares the lines with the fixture file (tests/scripting/names/<name>.tsv); an empty result
// means equal, else a readable difference. With VEX_UPDATE_NAMES=1 in the environment the
// fixture is written from the lines instead.
QString CompareWithNamesFixture(const QStringList &lines, const QString &fixtureName);
