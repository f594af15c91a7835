#pragma once
// A new database of the program's schema for a benchmark, as schema::CreateDatabase makes it
// (bare schema, forced writes on), copied from the schema template that test and benchmark
// processes share (SchemaTemplate.h): the scripts run once, not in every benchmark's start-up.
#include "SchemaTemplate.h"

inline void CreateBenchDatabase(const QString &path)
{
    if (QFileInfo::exists(path))
        throw EInOutError(QStringLiteral("Файл уже существует: ") + path);
    testdb::CopyDatabase(testdb::SchemaTemplate(), path);
    // The template has forced writes off; the benchmarks measure with them on, as a database
    // made for use has them.
    testdb::SetForcedWrites(path, true);
}
