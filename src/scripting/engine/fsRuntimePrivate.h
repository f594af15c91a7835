#pragma once
// What the run-time files share (types and operators in fsRuntime.cpp, expressions and calls in
// fsRuntimeExpressions.cpp, statements in fsRuntimeStatements.cpp).
#include "fsNodes.h"
#include "fsObjects.h"

namespace fs {

namespace runtime_detail {

inline QObject *objectOf(const Variant &v, quint32 &id)
{
    id = quint32(v.isNullOrEmpty() ? 0 : v.toInt64());
    return objectByIdChecked(id);
}

} // namespace runtime_detail

using namespace runtime_detail;

// An integer result as Integer when it fits, else as Int64 (fsRuntime.cpp).
Variant intResult_public(qint64 x);

} // namespace fs
