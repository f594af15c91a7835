#pragma once
// The XML description of a host's function set, as the script editor shows it: sections
// "Functions" (a Category per category in registration order with each function's declaration
// and description), "Classes" (each class as "Name = Parent" with its members), "Types" and
// "Variables" (names and types, never values).
#include <QString>

class TfsScript;

QString DescribeFunctionSet(TfsScript &host);
// The description of a fresh host's function set.
QString DescribeFunctionSet();
