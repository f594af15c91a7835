#pragma once
// GoogleTest prints a QString that fails a check as its text in quotes.
#include <QString>
#include <ostream>

#include "QStringPrinter.h"
