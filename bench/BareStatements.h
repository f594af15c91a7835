#pragma once
// The bare side of a benchmark: statements on one transaction of the data layer, each made
// once, run with values by position and read as QueryValue reads them.
#include "FbOneCall.h"
#include "FbStatement.h"

#include <memory>

inline std::unique_ptr<fb::Statement> bareStatement(fb::Transaction *tr, const char *sql)
{
    auto s = std::make_unique<fb::Statement>(nullptr, tr);
    s->SetSQL(QString::fromUtf8(sql));
    return s;
}

inline Variant bareRun(fb::Statement &q, const fb::VarArr &p)
{
    fb::SetParamValues(q, p);
    q.Execute();
    const Variant v = fb::RowValue(q, false);
    q.closeCursor();
    return v;
}
