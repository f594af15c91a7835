/*
 * Runs single SQL statements for lookups and hands the result back as plain values. The four
 * reading methods differ just in the lambda given to fb::ReadKept, which copies what is wanted out
 * of the statement into a local, so no caller holds a statement or transaction. tableName builds
 * on value, while the two column methods read a table's field list and search it. The database
 * pointer and a settings object passed in are borrowed and must outlive the object.
 */
#include "RefLookupBase.h"

#include "Exceptions.h"
#include "FibHelpers.h"
#include "KeptReads.h"

TRefLookupBase::TRefLookupBase(fb::Database *db, TMyDBIniFile *ini) : FDb(db), FIni(ini) {}

TRefLookupBase::~TRefLookupBase() = default;

TMyDBIniFile &TRefLookupBase::Ini()
{
    // FIni is the one pointer readers use; FOwnIni only holds ownership of an object made here, so
    // one passed in is never deleted.
    if (!FIni) {
        FOwnIni = std::make_unique<TMyDBIniFile>(FDb);
        FIni = FOwnIni.get();
    }
    return *FIni;
}

Variant TRefLookupBase::value(const QString &sql, const fb::VarArr &params)
{
    Variant out = Variant::null();
    fb::ReadKept(FDb, sql, params, [&](fb::Statement &q) { out = fb::RowValue(q, false); });
    return out;
}

fb::VarArr TRefLookupBase::firstRow(const QString &sql, const fb::VarArr &params)
{
    fb::VarArr out;
    fb::ReadKept(FDb, sql, params, [&](fb::Statement &q) { out = fb::FirstRow(q); });
    return out;
}

fb::VarArr TRefLookupBase::column(const QString &sql, const fb::VarArr &params)
{
    fb::VarArr out;
    fb::ReadKept(FDb, sql, params, [&](fb::Statement &q) { out = fb::FirstColumn(q); });
    return out;
}

std::vector<fb::VarArr> TRefLookupBase::rows(const QString &sql, const fb::VarArr &params)
{
    std::vector<fb::VarArr> out;
    fb::ReadKept(FDb, sql, params, [&](fb::Statement &q) {
        // The statement may already stand on its first row, so HasRow is tested before the first
        // Next; calling Next first would skip that row.
        for (bool row = q.HasRow(); row; row = q.Next())
            out.push_back(q.Row());
    });
    return out;
}

void TRefLookupBase::exec(const QString &sql, const fb::VarArr &params)
{
    fb::RunOnDatabase(FDb, true, [&](fb::Transaction *tr) { fb::RunOneCall(tr, sql, params, [](fb::Statement &) {}); });
}

QString TRefLookupBase::tableName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QString();
    // Only the argument is upper-cased, so "goods" finds GOODS, while a table created with a
    // quoted lower-case name is not found. The trim removes the blanks that pad metadata names.
    const Variant v = value(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                           "where rdb$relation_name = upper(:name)"),
                            {Variant(n)});
    return v.isNull() ? QString() : v.toString();
}

QString TRefLookupBase::fieldName(const QString &table, const QString &field)
{
    const QString f = field.trimmed();
    if (f.isEmpty())
        return QString();
    fib::TableFieldARR fields;
    fib::GetTableFields(FDb, table, fields);
    return fib::FindTableField(fields, f).FieldName;
}

int TRefLookupBase::fieldLength(const QString &table, const QString &field)
{
    const QString f = field.trimmed();
    if (f.isEmpty())
        return -1;
    fib::TableFieldARR fields;
    fib::GetTableFields(FDb, table, fields);
    const fib::TableFieldREC rec = fib::FindTableField(fields, f);
    if (rec.FieldName.isEmpty())
        return -1;
    // A varchar(40) column gives 40 and an integer column 0, so 0 means "no length applies" and
    // must not be taken for a missing column.
    return rec.DataType == ftString || rec.DataType == ftWideString ? rec.CharacterLength : 0;
}

Variant TRefLookupBase::idOrNull(qint64 id) { return id == 0 ? Variant::null() : Variant(id); }

QString TRefLookupBase::errorText(const std::exception &e)
{
    if (const auto *x = dynamic_cast<const Exception *>(&e))
        return x->message();
    return QString::fromUtf8(e.what());
}
