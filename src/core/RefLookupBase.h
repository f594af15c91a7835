#pragma once
// The common ground of the data module's reference lookups: one database attachment (the
// module's main connection, or any other, e.g. a server thread's own) and the database-wide
// settings the lookups read (the module's object, or an instance of its own over the
// attachment). Every lookup is one statement with named parameters, kept prepared for the
// attachment and read as a new read transaction would (fb::ReadKept); writes run in a write
// transaction of their own.
#include "FbOneCall.h"
#include "MyDBIniFile.h"

#include <functional>
#include <memory>

class TRefLookupBase
{
public:
    // ini: the settings object to read; null makes one over db on first use.
    explicit TRefLookupBase(fb::Database *db, TMyDBIniFile *ini = nullptr);
    virtual ~TRefLookupBase();
    TRefLookupBase(const TRefLookupBase &) = delete;
    TRefLookupBase &operator=(const TRefLookupBase &) = delete;

    fb::Database *Database() const { return FDb; }
    TMyDBIniFile &Ini();

    // The first column of the first row (Null when there is no row).
    Variant value(const QString &sql, const fb::VarArr &params = {});
    // The first row (empty when there is none).
    fb::VarArr firstRow(const QString &sql, const fb::VarArr &params = {});
    // The first column of every row.
    fb::VarArr column(const QString &sql, const fb::VarArr &params = {});
    // Every row, all columns.
    std::vector<fb::VarArr> rows(const QString &sql, const fb::VarArr &params = {});
    // A change in a write transaction of its own.
    void exec(const QString &sql, const fb::VarArr &params = {});

    // The table's name as the metadata spells it, or empty when there is no such table.
    QString tableName(const QString &name);
    // The column's name as the metadata spells it, or empty when the table has no such column.
    QString fieldName(const QString &table, const QString &field);
    // The character length of a text column (0 for other types), -1 when there is no such column.
    int fieldLength(const QString &table, const QString &field);

    // Null for an ID of 0, else the ID.
    static Variant idOrNull(qint64 id);
    // The message of an exception (the program's own text for its exceptions).
    static QString errorText(const std::exception &e);

private:
    fb::Database *FDb;
    TMyDBIniFile *FIni;
    std::unique_ptr<TMyDBIniFile> FOwnIni;
};
