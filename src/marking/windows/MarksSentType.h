#pragma once
// The manual change of a mark's acceptance scheme from the marks lists: empty becomes direct
// (0), direct reverse (1), reverse empty, anything else direct; one statement in a
// transaction of its own, the list's row updated in place, no reload.
#include "MarksListRules.h"

#include <QString>
#include <functional>

class DataSet;

// The log of the window: a line, and a warning or an error alert when asked.
using MarksLogFunc = std::function<void(const QString &text, bool warning, bool error)>;

// On the table's current row. A row without a mark gets the warning "В выбранной строке нет
// марки" and nothing else. True when the scheme changed.
bool MarksSentTypeToggle(MarksListKind kind, DataSet &table, const MarksLogFunc &log);
