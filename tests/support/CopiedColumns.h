#pragma once
// Row fields that copy stored columns, checked against the columns: a document reads a lot, a
// goods item or a receipt header by a statement and copies each text column into the row field
// of the same name. A field shorter than its column refuses the longest value the column holds
// ("Значение поля … длиннее … символов"), so each such field must be as long as its column.
//
// StoredTextColumns prepares the statement and lists its text columns that come straight from a
// table (relation and field known); FillLongest writes into every such column of every row of
// its table the longest value it holds, in Cyrillic letters after the row's ID, so that unique
// columns stay unique and each value is its row's own (computed columns and views are left).
#include "DataSet.h"
#include "FbClient.h"
#include "FbStatement.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QString>
#include <QStringList>
#include <set>
#include <vector>

namespace copied {

struct TextColumn
{
    QString Alias;    // the column's name in the result, upper case
    QString Relation; // the table
    QString Name;     // the table's column
    int Length = 0;   // characters
};

inline std::vector<TextColumn> StoredTextColumns(fb::Database *db, const QString &sql)
{
    std::vector<TextColumn> r;
    fb::WorkScope work(db, false);
    fb::Statement q(nullptr, work.transaction());
    q.SetSQL(sql);
    q.Prepare();
    for (int i = 0; i < q.FieldCount(); ++i) {
        const fb::Column &c = q.Field(i);
        // 448 VARYING, 452 TEXT (the null flag bit cleared)
        const int type = c.SqlType & ~1;
        if ((type != 448 && type != 452) || c.Relation.isEmpty() || c.Name.isEmpty())
            continue;
        r.push_back({c.Alias.toUpper(), c.Relation.trimmed().toUpper(), c.Name.trimmed().toUpper(), c.CharLength});
    }
    return r;
}

// The dataset field a column is copied into: its alias, or the alias without one of the
// suffixes a column list appends ("_CARDS" of "SERIA_CARDS").
inline Field *TargetField(const DataSet &rows, const QString &alias, const QStringList &suffixes = {})
{
    if (Field *f = rows.FindField(alias))
        return f;
    for (const QString &s : suffixes)
        if (alias.endsWith(s, Qt::CaseInsensitive))
            if (Field *f = rows.FindField(alias.left(alias.size() - s.size())))
                return f;
    return nullptr;
}

// "FIELD 10 < GOODS.CODE 50" for each text field shorter than the stored column it copies.
inline QStringList ShortFields(const DataSet &rows, const std::vector<TextColumn> &columns, const QStringList &suffixes = {})
{
    QStringList r;
    for (const TextColumn &c : columns) {
        Field *f = TargetField(rows, c.Alias, suffixes);
        if (f && f->IsStringField() && f->Size() < c.Length)
            r << QStringLiteral("%1 %2 < %3.%4 %5").arg(f->FieldName()).arg(f->Size()).arg(c.Relation, c.Name).arg(c.Length);
    }
    return r;
}

// The length in characters of a table's column or a procedure's output, 0 when there is none.
inline int ColumnLength(fb::Database *db, const QString &relation, const QString &column)
{
    const Variant n = uib::UIBQueryValueDB(
        QStringLiteral("select coalesce((select f.rdb$character_length from rdb$relation_fields r join rdb$fields f "
                       "on f.rdb$field_name = r.rdb$field_source where r.rdb$relation_name = :t and r.rdb$field_name = :c), "
                       "(select f.rdb$character_length from rdb$procedure_parameters p join rdb$fields f "
                       "on f.rdb$field_name = p.rdb$field_source where p.rdb$procedure_name = :t and "
                       "p.rdb$parameter_name = :c and p.rdb$parameter_type = 1), 0) from rdb$database"),
        {Variant(relation.toUpper()), Variant(column.toUpper())}, db);
    return n.isNullOrEmpty() ? 0 : n.toInt();
}

inline void FillLongest(fb::Database *db, const std::vector<TextColumn> &columns)
{
    std::set<std::pair<QString, QString>> done;
    fb::WorkScope work(db, true);
    for (const TextColumn &c : columns) {
        if (!done.insert({c.Relation, c.Name}).second)
            continue;
        // Only stored columns of tables: computed ones and views take no value.
        const Variant stored = uib::UIBQueryValue(
            QStringLiteral("select 1 from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
                           "join rdb$relations t on t.rdb$relation_name = r.rdb$relation_name where r.rdb$relation_name = :t "
                           "and r.rdb$field_name = :c and f.rdb$computed_source is null and t.rdb$view_blr is null"),
            {Variant(c.Relation), Variant(c.Name)}, work.transaction());
        if (stored.isNullOrEmpty())
            continue;
        // Names checked as identifiers: they come from the metadata of our own statement.
        uib::UIBExecSQLTr(QStringLiteral("update %1 set %2 = rpad(cast(id as varchar(20)) || 'Ж', %3, 'Ж')")
                              .arg(c.Relation, c.Name)
                              .arg(c.Length),
                          {}, work.transaction());
    }
    work.Commit();
}

} // namespace copied
