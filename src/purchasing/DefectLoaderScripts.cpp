// The script class TDefectLoader: its properties, constructor and methods as scripts see them,
// dispatched by upper-case name.
#include "DefectLoaderUnit.h"

#include "MemDataSet.h"
#include "ScriptDataSets.h"
#include "ScriptRegistry.h"
#include "ScriptStrings.h"
#include "StringList.h"

#include <iterator>

namespace {

struct DefectTextMember
{
    const char *name;
    QString TDefectLoader::*member;
};
const DefectTextMember kDefectTexts[] = {
    {"FIELD_NAME_GOODS", &TDefectLoader::Field_Name_GOODS},       {"FIELD_CODE_GOODS", &TDefectLoader::Field_Code_GOODS},
    {"FIELD_NAME_PRODUCER", &TDefectLoader::Field_Name_Producer}, {"FIELD_CODE_PRODUCER", &TDefectLoader::Field_Code_Producer},
    {"FIELD_NAME_COUNTRY", &TDefectLoader::Field_NAME_COUNTRY},   {"FIELD_CODE_COUNTRY", &TDefectLoader::Field_Code_COUNTRY},
    {"FIELD_BALANCE", &TDefectLoader::Field_Balance},             {"FIELD_DEMAND", &TDefectLoader::Field_Demand},
    {"FIELD_SALES_RATE", &TDefectLoader::Field_Sales_Rate},       {"FIELD_AVG_PRICE", &TDefectLoader::Field_Avg_Price},
    {"FIELD_MIN_BALANCE", &TDefectLoader::Field_Min_Balance},     {"WAITTEXT", &TDefectLoader::WaitText},
};
struct DefectBoolMember
{
    const char *name;
    bool TDefectLoader::*member;
};
const DefectBoolMember kDefectBools[] = {
    {"GOODS_JOIN_WITH_PRODUCER", &TDefectLoader::Goods_Join_With_Producer}, {"SHOWWAIT", &TDefectLoader::ShowWait},
    {"REFRESHCACHES", &TDefectLoader::RefreshCaches}, {"WITHDELETE", &TDefectLoader::WithDelete},
    {"CLEARBEFORELOAD", &TDefectLoader::ClearBeforeLoad},
};

struct DefectPropertyDecl
{
    const char *name;
    const char *type;
    bool writable;
};
const DefectPropertyDecl kDefectProperties[] = {
    {"Field_Name_GOODS", "string", true},      {"Field_Code_GOODS", "string", true},
    {"Field_Name_Producer", "string", true},   {"Field_Code_Producer", "string", true},
    {"Field_NAME_COUNTRY", "string", true},    {"Field_Code_COUNTRY", "string", true},
    {"Field_Balance", "string", true},         {"Field_Demand", "string", true},
    {"Field_Sales_Rate", "string", true},      {"Field_Avg_Price", "string", true},
    {"Field_Min_Balance", "string", true},     {"Goods_Join_With_Producer", "boolean", true},
    {"ShowWait", "boolean", true},             {"WaitText", "string", true},
    {"RefreshCaches", "boolean", true},        {"WithDelete", "boolean", true},
    {"ClearBeforeLoad", "boolean", true},      {"Field_Date_doc", "string", true},
    {"RecordsDeleted", "integer", false},      {"RecordsInserted", "integer", false},
    {"RecordsUpdated", "integer", false},
};

const char *const kDefectDeclarations[] = {
    "constructor Create",
    "procedure LoadFromDataset(SourceDataSet: TDataSet)",
    "procedure LoadFromTXT(const SourceFileName: string;const Delimiter: string = #09;const FieldNames: boolean = True;const "
    "MissStrings: string = '';const Conversion: ConversionTypes = ctNone;const NullF: Boolean = false;const NullFNum: Integer = "
    "1;const NoCSVAlgoritm: boolean = False)",
    "procedure LoadFromStrings(const SourceData: TStrings;const Delimiter: string = #09;const FieldNames: boolean = True;const "
    "MissStrings: string = '';const Conversion: ConversionTypes = ctNone;const NullF: Boolean = false;const NullFNum: Integer = "
    "1;const NoCSVAlgoritm: boolean = false)",
    "procedure LoadFromXLS(const SourceFileName: string)",
    "procedure LoadFromXML(SourceFileName: string)",
    "procedure LoadFromDialog",
};

TDefectLoader &defectLoaderOf(QObject *o)
{
    auto *l = CallContext::Cast<TDefectLoader>(o);
    if (!l)
        throw Exception(QStringLiteral("Объект TDefectLoader не создан"));
    return *l;
}

Variant getDefectProperty(QObject *o, const QString &name)
{
    TDefectLoader &l = defectLoaderOf(o);
    const QString n = name.toUpper();
    for (const DefectTextMember &m : kDefectTexts)
        if (n == QLatin1String(m.name))
            return Variant(l.*m.member);
    for (const DefectBoolMember &m : kDefectBools)
        if (n == QLatin1String(m.name))
            return Variant(l.*m.member);
    if (n == QLatin1String("RECORDSDELETED"))
        return Variant(l.RecordsDeleted());
    if (n == QLatin1String("RECORDSINSERTED"))
        return Variant(l.RecordsInserted());
    if (n == QLatin1String("RECORDSUPDATED"))
        return Variant(l.RecordsUpdated());
    // FIELD_DATE_DOC is declared and stands for nothing: it reads empty.
    return Variant();
}

void setDefectProperty(QObject *o, const QString &name, const Variant &v)
{
    TDefectLoader &l = defectLoaderOf(o);
    const QString n = name.toUpper();
    for (const DefectTextMember &m : kDefectTexts)
        if (n == QLatin1String(m.name)) {
            l.*m.member = v.toString();
            return;
        }
    for (const DefectBoolMember &m : kDefectBools)
        if (n == QLatin1String(m.name)) {
            l.*m.member = v.toBool();
            return;
        }
    // FIELD_DATE_DOC: writing changes nothing.
}

Variant callDefectMethod(QObject *o, const QString &name, CallContext &c)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("CREATE"))
        return ScriptResult::Object(new TDefectLoader(), QStringLiteral("TDefectLoader"));
    TDefectLoader &l = defectLoaderOf(o);
    if (n == QLatin1String("LOADFROMDATASET")) {
        auto *sds = dynamic_cast<ScriptDataSet *>(c.ArgObject(0));
        if (!sds)
            throw Exception(QStringLiteral("Не указан набор данных"));
        l.LoadFromDataset(&sds->Data());
    } else if (n == QLatin1String("LOADFROMTXT")) {
        l.LoadFromTXT(c.ArgString(0), c.ArgString(1), c.ArgBoolean(2), c.ArgString(3), ConversionTypes(c.ArgInteger(4)),
                      c.ArgBoolean(5), c.ArgInteger(6), c.ArgBoolean(7));
    } else if (n == QLatin1String("LOADFROMSTRINGS")) {
        ScriptStrings *s = ScriptStringsOf(c.Arg(0));
        StringList empty;
        l.LoadFromStrings(s ? s->List() : empty, c.ArgString(1), c.ArgBoolean(2), c.ArgString(3),
                          ConversionTypes(c.ArgInteger(4)), c.ArgBoolean(5), c.ArgInteger(6), c.ArgBoolean(7));
    } else if (n == QLatin1String("LOADFROMXLS")) {
        l.LoadFromXLS(c.ArgString(0));
    } else if (n == QLatin1String("LOADFROMXML")) {
        l.LoadFromXML(c.ArgString(0));
    } else if (n == QLatin1String("LOADFROMDIALOG")) {
        l.LoadFromDialog();
    }
    return Variant();
}

void defectLoaderModule(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TDefectLoader"), QStringLiteral("TObject"));
    for (const DefectPropertyDecl &p : kDefectProperties) {
        ScriptGetter get = [](QObject *o, ClassEntry *, const QString &name) { return getDefectProperty(o, name); };
        ScriptSetter set;
        if (p.writable)
            set = [](QObject *o, ClassEntry *, const QString &name, const Variant &v) { setDefectProperty(o, name, v); };
        c->AddProperty(QString::fromLatin1(p.name), QString::fromLatin1(p.type), get, set);
    }
    const ScriptHandler dispatch = [](QObject *o, ClassEntry *, const QString &name, CallContext &ctx) {
        return callDefectMethod(o, name, ctx);
    };
    c->AddConstructor(QString::fromUtf8(kDefectDeclarations[0]), dispatch);
    for (size_t i = 1; i < std::size(kDefectDeclarations); ++i)
        c->AddMethod(QString::fromUtf8(kDefectDeclarations[i]), dispatch);
}

} // namespace

void RegisterDefectLoaderScripts()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("DefectLoaderUnit.Tcallmethodclass"),
                                         defectLoaderModule, true);
}
