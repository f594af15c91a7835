#include "OrgsListFilters.h"

#include "FibHelpers.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A chosen record or typed text of a reference filter field.
void refFilter(TRefListQuery &q, const QString &macro, qint64 id, const QString &text, const QString &idCondition,
               const QString &textCondition, const QString &param)
{
    if (id != 0) {
        q.SetWhereMacro(macro, idCondition + QString::number(id) + QLatin1Char(')'));
        q.RemoveParam(param);
    } else if (!text.isEmpty()) {
        q.SetWhereMacro(macro, textCondition);
        q.SetParam(param, Variant(text));
    } else {
        q.SetWhereMacro(macro, QString());
        q.RemoveParam(param);
    }
}

} // namespace

void ApplyOrgsListFilters(TRefListQuery &Query, const TOrgsListFilter &Filter)
{
    refFilter(Query, QStringLiteral("parent_org_filter"), Filter.ParentID, Filter.ParentText, QStringLiteral("(a.id_parent_org = "),
              QStringLiteral(" exists(select id from orgs where id =a.id_parent_org and name containing :nm_parent)"),
              QStringLiteral("nm_parent"));
    refFilter(Query, QStringLiteral("org_groups_filter"), Filter.GroupID, Filter.GroupText, QStringLiteral("(a.id_orgs_groups = "),
              QStringLiteral(" exists(select id from orgs_groups where id = a.id_orgs_groups and name containing :nm_org_group)"),
              QStringLiteral("nm_org_group"));
    const QString inn = Filter.INN.trimmed();
    if (!inn.isEmpty()) {
        Query.SetWhereMacro(QStringLiteral("inn_filter"), QStringLiteral("a.inn containing :inn_f"));
        Query.SetParam(QStringLiteral("INN_F"), Variant(inn));
    } else {
        Query.SetWhereMacro(QStringLiteral("inn_filter"), QString());
        Query.RemoveParam(QStringLiteral("INN_F"));
    }
}

QString OrgsFilterString(const QString &SearchText, const TOrgsListFilter &Filter)
{
    return QStringList{SearchText,
                       QString::number(Filter.ParentID),
                       QString::number(Filter.GroupID),
                       Filter.ParentText,
                       Filter.GroupText,
                       Filter.INN.trimmed()}
        .join(CrLf);
}

TOrgsListFilter OrgsFilterFromString(const QString &Value, QString *SearchText)
{
    const QStringList lines = Value.split(CrLf);
    auto line = [&](int n) { return lines.value(n - 1); };
    TOrgsListFilter f;
    if (SearchText)
        *SearchText = line(1);
    f.ParentID = line(2).trimmed().toLongLong();
    if (f.ParentID == 0)
        f.ParentText = line(4);
    f.GroupID = line(3).trimmed().toLongLong();
    if (f.GroupID == 0)
        f.GroupText = line(5);
    f.INN = line(6);
    return f;
}

QStringList OrgsTBoolColumns(fb::Database *db)
{
    fib::TableFieldARR fields;
    fib::GetTableFields(db, QStringLiteral("ORGS"), fields);
    QStringList names;
    for (const fib::TableFieldREC &f : fields)
        if (f.Source.trimmed().compare(QStringLiteral("TBOOL"), Qt::CaseInsensitive) == 0)
            names << f.FieldName.trimmed().toUpper();
    return names;
}
