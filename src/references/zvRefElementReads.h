// What the reference element's source files share: table names checked before they are spliced
// into statements, and closing a read's cursor whatever happens.
#pragma once

#include "FbStatement.h"
#include "FibHelpers.h"

#include <QString>

namespace refelement {

// A table name of a book: a plain identifier (it is spliced into SQL text).
inline QString checkedTable(const QString &name)
{
    fib::CheckIdentifier(name, QStringLiteral("таблицы"));
    return name;
}

// Frees a statement's cursor when a read is done, whatever happened.
struct CloseCursor
{
    fb::Statement *q;
    ~CloseCursor() { q->Close(fb::EndAction::StayIn); }
};

} // namespace refelement
