#pragma once
// The base schema scripts and the creation of a fresh database from them.
#include <QString>
#include <vector>

namespace schema {

struct Script
{
    QString Name; // file name, e.g. "001_base.sql"
    QString Text;
};

// The base scripts in file order.
std::vector<Script> BaseScripts();

// Creates the database file (page size 16384, UTF8, dialect 3, account SYSDBA) and runs the
// base scripts on it. The file must not exist. Throws on failure, leaving no partial file.
void CreateDatabase(const QString &path);

} // namespace schema
