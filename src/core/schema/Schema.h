#pragma once
// The base schema scripts and the creation of a fresh database from them.
#include <QString>
#include <vector>

namespace fb {
class Database;
}

namespace schema {

struct Script
{
    QString Name; // file name, e.g. "001_base.sql"
    QString Text;
};

// The base scripts in file order.
std::vector<Script> BaseScripts();
// The first-use scripts in file order: the rows a database made for use starts with (VAT rates,
// units, the reasons of a first receipt and sale, the home country). They run once, after the
// base scripts, when a database for use is created; the tests' bare schema leaves them out.
std::vector<Script> FirstUseScripts();

enum class Contents { BareSchema, ForUse };
// The scripts that create a database, in the order they run.
std::vector<Script> CreationScripts(Contents contents);

// Runs the scripts on db, just created with ForcedWrites = 0, then detaches and attaches once more
// to turn forced writes on for good, and detaches. Throws on failure.
void FillCreated(fb::Database &db, const std::vector<Script> &scripts);

// Creates the database file (page size 16384, UTF8, dialect 3, account SYSDBA) and runs the
// base scripts on it, then for ForUse the first-use scripts. The file must not exist. Throws on
// failure, leaving no partial file.
void CreateDatabase(const QString &path, Contents contents = Contents::BareSchema);

} // namespace schema
