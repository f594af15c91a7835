#include "ClubBooksFilters.h"

#include "FibHelpers.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "RefListQuery.h"

#include <QStringList>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// The client list's conditions.
const QString kManagerName = QStringLiteral("exists(select id from orgs where id = a.id_manager and name containing :name_man )");
const QString kMinDate = QStringLiteral("cast(regdt_created as date)>=:min_dt_cc");
const QString kMaxDate = QStringLiteral("cast(regdt_created as date)<=:max_dt_cc");

// The services list's conditions.
const QString kTypeName = QStringLiteral("exists(select id from service_job_types where id = a.id_service_job_types and name containing :name_type )");

// The advanced search's fragments.
const QString kNameContaining = QStringLiteral(" and name containing :where_subname");
const QString kNameStarting = QStringLiteral(" and name_norm starting :where_subname");
QString StrippedColumn(const char *column)
{
    return QStringLiteral("replace(replace(replace(%1,'+',''),'-',''),' ','') containing :where_telephone").arg(QString::fromLatin1(column));
}

QString DateLine(DateTime d) { return d == 0 ? QString() : DateToStr(d); }

QStringList Lines(const QString &Value, int n)
{
    QStringList l = Value.split(kCRLF);
    while (l.size() < n)
        l << QString();
    return l;
}

} // namespace

std::vector<TListMacro> TClubMansFilter::Macros() const
{
    std::vector<TListMacro> m;
    m.push_back({QStringLiteral("ManagerFilter"), ManagerID ? QStringLiteral("a.id_manager = ") + QString::number(ManagerID) : QString(), {}, {}});
    const bool byName = !ManagerID && !ManagerText.isEmpty();
    m.push_back({QStringLiteral("ManagerNameFilter"), byName ? kManagerName : QString(), byName ? QStringLiteral("name_man") : QString(),
                 Variant(ManagerText)});
    m.push_back({QStringLiteral("HasBarcodeFilter"),
                 BarcodeIndex == 1   ? QStringLiteral("a.barcode is not null")
                 : BarcodeIndex == 2 ? QStringLiteral("a.barcode is null")
                                     : QString(),
                 {}, {}});
    m.push_back({QStringLiteral("MinDateCC"), MinDate != 0 ? kMinDate : QString(), MinDate != 0 ? QStringLiteral("min_dt_cc") : QString(),
                 Variant::fromDateTime(MinDate)});
    m.push_back({QStringLiteral("MaxDateCC"), MaxDate != 0 ? kMaxDate : QString(), MaxDate != 0 ? QStringLiteral("max_dt_cc") : QString(),
                 Variant::fromDateTime(MaxDate)});
    return m;
}

QString TClubMansFilter::FilterString() const
{
    return QStringList{SearchText, ManagerID ? QString::number(ManagerID) : QString(), ManagerText, QString::number(BarcodeIndex),
                       DateLine(MinDate), DateLine(MaxDate)}
        .join(kCRLF);
}

TClubMansFilterLines TClubMansFilterLines::Parse(const QString &Value)
{
    const QStringList l = Lines(Value, 6);
    return {l[0], l[1], l[2], l[3], l[4], l[5]};
}

bool ClubMansBarcodeIndex(const QString &Line, int &Index)
{
    bool ok = false;
    const int n = Line.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 2)
        return false;
    Index = n;
    return true;
}

QString ClubMansBadBarcodeText(int CurrentIndex) { return QStringLiteral("Неверный вариант фильтра по картам: ") + QString::number(CurrentIndex); }

std::vector<TListMacro> TServiceJobsFilter::Macros() const
{
    std::vector<TListMacro> m;
    m.push_back({QStringLiteral("JobTypeFilter"), TypeID ? QStringLiteral("a.id_service_job_types = ") + QString::number(TypeID) : QString(), {}, {}});
    const bool byName = !TypeID && !TypeText.isEmpty();
    m.push_back({QStringLiteral("JobTypeNameFilter"), byName ? kTypeName : QString(), byName ? QStringLiteral("name_type") : QString(), Variant(TypeText)});
    m.push_back({QStringLiteral("IsPersonalFilter"),
                 Personal == 1   ? QStringLiteral("a.Is_Personal=1")
                 : Personal == 0 ? QStringLiteral("a.is_personal=0")
                                 : QString(),
                 {}, {}});
    return m;
}

QString TServiceJobsFilter::FilterString() const
{
    return QStringList{SearchText, TypeID ? QString::number(TypeID) : QString(), QString::number(Personal), TypeText}.join(kCRLF);
}

TServiceJobsFilter TServiceJobsFilter::Parse(const QString &Value)
{
    const QStringList l = Lines(Value, 4);
    TServiceJobsFilter f;
    f.SearchText = l[0];
    f.TypeID = l[1].trimmed().toLongLong();
    if (!f.TypeID)
        f.TypeText = l[3];
    f.Personal = l[2] == QLatin1String("1") ? 1 : l[2] == QLatin1String("0") ? 0 : 2;
    return f;
}

QString TAdvFindClubMan::StripTelephone(const QString &Text)
{
    QString t = Text;
    t.remove(QLatin1Char('+')).remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    return t;
}

QString TAdvFindClubMan::SQL() const
{
    fib::CheckIdentifier(Table, QStringLiteral("таблицы"));
    QString s = QStringLiteral("select * from ") + Table + QStringLiteral(" a where 1=1");
    s += Containing ? kNameContaining : kNameStarting;
    if (!Telephone.isEmpty())
        s += QStringLiteral(" and (") + StrippedColumn("telephone") + QStringLiteral(" or ") + StrippedColumn("telephone_home")
             + QStringLiteral(" or ") + StrippedColumn("telephone_mobile") + QStringLiteral(")");
    return s;
}

std::vector<std::pair<QString, Variant>> TAdvFindClubMan::Params() const
{
    std::vector<std::pair<QString, Variant>> p{{QStringLiteral("where_subname"), Variant(Name.toUpper())}};
    if (!Telephone.isEmpty())
        p.push_back({QStringLiteral("where_telephone"), Variant(StripTelephone(Telephone))});
    return p;
}

bool ApplyListMacros(TRefListQuery &Query, const std::vector<TListMacro> &Macros)
{
    bool changed = false;
    for (const TListMacro &m : Macros) {
        sqltext::MacroValues &values = Query.Macros();
        const QString current = values.IsSet(m.Macro) ? values.Expand(QStringLiteral("@@") + m.Macro + QStringLiteral("@")) : QString();
        if (m.Text.isEmpty()) {
            if (values.IsSet(m.Macro)) {
                Query.ResetMacro(m.Macro);
                changed = true;
            }
        } else if (!values.IsSet(m.Macro) || current != m.Text) {
            Query.SetMacro(m.Macro, m.Text);
            changed = true;
        }
        if (!m.Param.isEmpty())
            Query.SetParam(m.Param, m.Value);
    }
    return changed;
}
