#include "p2GlossaryUtils.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "FbClient.h"
#include "ServiceRegistry.h"
#include "FbStatement.h"
#include "FibHelpers.h"
#include "SqlText.h"
#include "UibHelpers.h"
#include "p2RefElementCountriesUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementProducersUnit.h"
#include "p2RefElementSertifUnit.h"
#include "zvRefElementUnit.h"

namespace {

struct TGlossaryTypeRow
{
    const char *Table;
    const char *ElementClass;
};

// In the order of TGlossaryTypes.
constexpr TGlossaryTypeRow kGlossaryTypes[] = {
    {"GOODS", "Tp2RefElementGoods"},     {"PRODUCERS", "tp2RefElementProducers"}, {"CERTIFIERS", "Tp2RefElementSertif"},
    {"CERTIFIERS", "Tp2RefElementSertif"}, {"ORGS", "tp2RefElementOrgs"},          {"COUNTRIES", "Tp2RefElementCountries"},
};

// The books of this library register their own element classes on the first look-up.
void registerOwnClasses()
{
    static const bool done = [] {
        RegisterRefElementClass<tp2RefElementProducers>();
        RegisterRefElementClass<Tp2RefElementSertif>();
        RegisterRefElementClass<tp2RefElementOrgs>();
        RegisterRefElementClass<Tp2RefElementCountries>();
        return true;
    }();
    Q_UNUSED(done);
}

const TGlossaryTypeRow &glossaryRow(TGlossaryTypes t)
{
    const int i = int(t);
    return kGlossaryTypes[i >= 0 && i <= 5 ? i : 0];
}

} // namespace

TGlossaryTypes IntToGlossaryType(int Value) { return Value >= 0 && Value <= 5 ? TGlossaryTypes(Value) : gtGoods; }

QString GetGlossaryRefTableName(TGlossaryTypes Type)
{
    if (int(Type) >= 5)
        return QStringLiteral("COUNTRIES");
    return QString::fromLatin1(glossaryRow(Type).Table);
}

QString GetGlossaryTableName(TGlossaryTypes Type) { return GetGlossaryRefTableName(Type) + QStringLiteral("_glossary"); }

QString GetGlossaryIDFieldName(TGlossaryTypes Type) { return QStringLiteral("id_") + GetGlossaryRefTableName(Type); }

QString GetGlossaryElementClassName(TGlossaryTypes Type) { return QString::fromLatin1(glossaryRow(Type).ElementClass); }

TzvRefElementClass GetGlossaryElementClass(TGlossaryTypes Type)
{
    registerOwnClasses();
    return FindRefElementClass(GetGlossaryElementClassName(Type));
}

IDMFibInterface *GlossaryMainDM()
{
    std::shared_ptr<IDMFibInterface> dm = GetService<IDMFibInterface>();
    if (!dm)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    return dm.get();
}

IDMInterface *GlossarySecondDM()
{
    std::shared_ptr<IDMInterface> dm = GetService<IDMInterface>();
    if (!dm)
        throw EDatabaseError(QStringLiteral("Нет соединения с базой данных"));
    return dm.get();
}

// ---- TGlossaryQuery

const QString TGlossaryQuery::ListSQL = QStringLiteral("select a.*,@@ID_Name@ as id \n"
                                                       ",@@name2%cast(null as varchar(300))@ as name2\n"
                                                       ",@@name3%cast(null as varchar(300))@ as name3\n"
                                                       "from @@TABLENAME@ a\n"
                                                       "where @@ID_NAME@ =  :ID\n"
                                                       "order by a.Name");

QString TGlossaryQuery::ListText() const
{
    sqltext::MacroValues m;
    m.Set(QStringLiteral("ID_NAME"), GetGlossaryIDFieldName(FType));
    m.Set(QStringLiteral("TABLENAME"), GetGlossaryTableName(FType));
    if (FType == gtGoods) {
        m.Set(QStringLiteral("name2"), QStringLiteral("a.name_producer"));
        m.Set(QStringLiteral("name3"), QStringLiteral("a.name_country"));
    } else if (FType == gtProducer) {
        m.Set(QStringLiteral("name2"), QStringLiteral("a.name_country"));
    }
    return m.Expand(ListSQL);
}

Variant TGlossaryQuery::IDParam(const QString &ID)
{
    bool ok = false;
    const qint64 v = ID.trimmed().toLongLong(&ok);
    return ok ? Variant(v) : Variant::null();
}

QString TGlossaryQuery::RecordName(fb::Database *DB, const QString &ID) const
{
    const Variant id = IDParam(ID);
    if (id.isNull())
        return QString();
    const Variant v = uib::UIBQueryValueDB(QStringLiteral(" select name from ") + GetGlossaryRefTableName(FType) +
                                               QStringLiteral(" where id = :id"),
                                           {id}, DB);
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

QString TGlossaryQuery::Caption(const QString &ID, const QString &Name)
{
    return QStringLiteral("Глоссарий: ") + ID + QStringLiteral(": ") + Name;
}

void TGlossaryQuery::DeleteName(fb::Database *DB, const Variant &Name) const
{
    fb::Transaction tr(nullptr, DB);
    fib::SetFibTransactionParams(&tr, true, false);
    tr.AutoStart = false;
    tr.DefaultAction = fb::EndAction::Rollback;
    fb::Statement q(nullptr, &tr);
    q.SetSQL(QStringLiteral("delete from ") + GetGlossaryTableName(FType) + QStringLiteral(" where name = :name"));
    tr.StartTransaction();
    try {
        q.SetParam(QStringLiteral("name"), Name);
        q.Execute();
        q.Close();
        tr.Commit();
    } catch (...) {
        if (tr.Active())
            tr.Rollback();
        throw;
    }
}
