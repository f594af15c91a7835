// The script class TPriceLoader: its properties, constructor and methods as scripts see them,
// dispatched by upper-case name, and FindPrice, the header lookup only scripts use.
#include "p2PriceLoaderUnit.h"

#include "DM.h"
#include "MemDataSet.h"
#include "ScriptDataSets.h"
#include "ScriptRegistry.h"
#include "ScriptStrings.h"
#include "SqlText.h"
#include "StringList.h"

#include <iterator>

namespace {

// Shared text mappings: script name (upper case) and member.
struct TextMember
{
    // Must be upper case: the lookups convert the script's name with toUpper and then compare
    // exactly, so a mixed-case entry would never match.
    const char *name;
    // A pointer to the data member, so one table serves reading and writing, and a new plain text
    // property needs just a row here and one in kProperties.
    QString TPriceLoader::*member;
};
// A row here gives a property its access but does not make it visible; scripts see only what
// kProperties registers.
const TextMember kTextMembers[] = {
    {"FIELD_NAME_GOODS", &TPriceLoader::Field_Name_Goods},
    {"FIELD_FORM_GOODS", &TPriceLoader::Field_Form_Goods},
    {"FIELD_NAME_PRODUCER", &TPriceLoader::Field_Name_producer},
    {"FIELD_NAME_COUNTRY", &TPriceLoader::Field_Name_country},
    {"FIELD_PRICE_WITHOUT_NDS", &TPriceLoader::Field_price_without_nds},
    {"FIELD_PRICE_FIRST", &TPriceLoader::Field_Price_first},
    {"FIELD_PRICE_FIRST_WITH_NDS", &TPriceLoader::Field_price_first_with_nds},
    {"FIELD_SHELF_LIFE", &TPriceLoader::Field_SHELF_LIFE},
    {"FIELD_CODE", &TPriceLoader::Field_Code},
    {"FIELD_CODE_GOODS", &TPriceLoader::Field_Code_Goods},
    {"FIELD_CODE_PRODUCER", &TPriceLoader::Field_Code_Producer},
    {"FIELD_CODE_COUNTRY", &TPriceLoader::Field_Code_country},
    {"FIELD_PLACE_CAP", &TPriceLoader::Field_PLACE_CAP},
    {"FIELD_ISLIVENEED", &TPriceLoader::Field_IsLiveneed},
    {"FIELD_ISMARKING", &TPriceLoader::Field_IsMarking},
    {"FIELD_GTIN", &TPriceLoader::Field_GTIN},
    {"FIELD_COMMENTS", &TPriceLoader::Field_COMMENTS},
    {"FIELD_PRICE_REGISTRY", &TPriceLoader::Field_Price_Registry},
    {"FIELD_BARCODE", &TPriceLoader::Field_Barcode},
    {"FIELD_SERIA", &TPriceLoader::Field_Seria},
    {"FIELD_MNN", &TPriceLoader::Field_MNN},
    {"FIELD_NDS", &TPriceLoader::Field_NDS},
    {"FIELD_EX_RATE", &TPriceLoader::Field_Ex_Rate},
    {"FIELD_ID_VALUTA", &TPriceLoader::Field_ID_VAluta},
    {"FIELD_MIN_AMOUNT", &TPriceLoader::Field_MIN_AMOUNT},
    {"FIELD_UNITS", &TPriceLoader::Field_Units},
    {"FIELD_ID_GOODS_QT", &TPriceLoader::field_id_goods_qt},
    {"FIELD_ID_PRODUCERS_QT", &TPriceLoader::Field_id_producers_qt},
    {"FIELD_ID_COUNTRIES_QT", &TPriceLoader::field_id_countries_qt},
    {"WAITTEXT", &TPriceLoader::WaitText},
};

// Per-list text mappings of the current list.
struct ListMember
{
    // Upper case, as in TextMember.
    const char *name;
    // These go through methods instead of a data member, because the value belongs to whichever
    // list is current. A script that fills several lists has to set CurrentPrice before touching
    // them.
    QString (TPriceLoader::*get)() const;
    void (TPriceLoader::*set)(const QString &);
};
// The same five names mean a different mapping after each change of CurrentPrice, so the order of
// assignments in a script matters for them and not for kTextMembers.
const ListMember kListMembers[] = {
    {"FIELD_PRICE", &TPriceLoader::Field_Price, &TPriceLoader::SetField_Price},
    {"FIELD_PRICE_RTL", &TPriceLoader::Field_Price_RTL, &TPriceLoader::SetField_Price_RTL},
    {"FIELD_QUANTITY", &TPriceLoader::Field_Quantity, &TPriceLoader::SetField_Quantity},
    {"FIELD_QUANTITY_NMR", &TPriceLoader::Field_Quantity_NMR, &TPriceLoader::SetField_Quantity_NMR},
    {"FIELD_QUANTITY_DNMR", &TPriceLoader::Field_Quantity_DNMR, &TPriceLoader::SetField_Quantity_DNMR},
};

// Plain flags, reached through member pointers like the texts but converted with toBool on
// writing.
struct BoolMember
{
    const char *name;
    bool TPriceLoader::*member;
};
const BoolMember kBoolMembers[] = {
    {"GOODS_JOIN_WITH_PRODUCER", &TPriceLoader::Goods_join_with_PRoducer},
    {"SHOWWAIT", &TPriceLoader::ShowWait},
    {"REFRESHCACHES", &TPriceLoader::RefreshCaches},
};

// The properties in registration order: name and registered type; the access comes from the
// setter (read-only ones have none).
struct PropertyDecl
{
    // Registered in the spelling shown to scripts. Access compares in upper case, so the spelling
    // here need not match the other tables in letter case.
    const char *name;
    const char *type;
    // False leaves the setter empty on registration. It only governs registration: a name marked
    // true still needs a branch in setProperty for a write to have an effect.
    bool writable;
};
// Each name is resolved later by getProperty and setProperty, either through one of the three
// member tables or through a comparison of its own. The read-only entries at the end are the
// import set and the results of a load.
const PropertyDecl kProperties[] = {
    {"ID_Price", "double", true}, {"DT_UPDATE", "tdatetime", true}, {"Field_Name_GOODS", "string", true},
    {"Field_Form_GOODS", "string", true}, {"Field_Name_Producer", "string", true}, {"Field_Name_Country", "string", true},
    {"Field_Price", "string", true}, {"Field_Price_without_nds", "string", true}, {"Field_Price_first", "string", true},
    {"Field_Price_first_with_nds", "string", true}, {"Field_Price_nds", "string", true}, {"Field_shelf_life", "string", true},
    {"Field_Code", "string", true}, {"Field_Code_GOODS", "string", true}, {"Field_Code_Producer", "string", true},
    {"Field_Code_Country", "string", true}, {"Field_Place_cap", "string", true}, {"Field_IsLiveneed", "string", true},
    {"Field_IsMarking", "string", true}, {"Field_GTIN", "string", true}, {"Field_COMMENTS", "string", true},
    {"Field_Price_Registry", "string", true}, {"Field_Barcode", "string", true}, {"Field_Seria", "string", true},
    {"Field_MNN", "string", true}, {"Field_Quantity", "string", true}, {"Field_Quantity_NMR", "string", true},
    {"Field_Quantity_DNMR", "string", true}, {"ExternalFilePath", "string", true}, {"Field_NDS", "string", true},
    {"Field_ex_rate", "string", true}, {"Field_id_valuta", "string", true}, {"Field_min_amount", "string", true},
    {"Field_Price_rtl", "string", true}, {"Field_Units", "string", true}, {"Field_ID_GOODS_QT", "string", true},
    {"Field_ID_PRODUCERS_QT", "string", true}, {"Field_ID_COUNTRIES_QT", "string", true},
    {"Goods_Join_With_Producer", "boolean", true}, {"ShowWait", "boolean", true}, {"WaitText", "string", true},
    {"RefreshCaches", "boolean", true}, {"PricesCount", "integer", true}, {"CurrentPrice", "integer", true},
    {"ImportCDS", "TClientDataset", false}, {"ResultString", "string", false}, {"ResultCnt", "integer", false},
    {"ResultCntAdd", "integer", false}, {"ResultCntDel", "integer", false}, {"ResultCntPrices", "integer", false},
    {"ResultCntBalances", "integer", false},
};

// The first entry must stay the constructor, because priceLoaderModule registers index 0 as such
// and the rest as methods. Parameter order is a contract with callMethod, which reads arguments by
// position: in LoadFromTXT, Delimiter is argument 1, Conversion 4, MissRows 8 and MissRowsToString
// 9. Inserting a parameter shifts the indexes after it.
const char *const kDeclarations[] = {
    "constructor Create(AOwner :TComponent)",
    "procedure LoadFromDataset(SourceDataSet: TDataSet)",
    "function QuerySourceFileName :string",
    "procedure LoadFromTXT(const SourceFileName: string;const Delimiter: string = #09;const FieldNames: boolean = True;const "
    "MissStrings: string = '';const Conversion: ConversionTypes = ctNone;const NullF: Boolean = false;const NullFNum: Integer = "
    "1;const NoCSVAlgoritm: boolean = False;const MissRows :integer = 0;const MissRowsToString :string = '')",
    "procedure LoadFromStrings(const SourceData: TStrings;const Delimiter: string = #09;const FieldNames: boolean = True;const "
    "MissStrings: string = '';const Conversion: ConversionTypes = ctNone;const NullF: Boolean = false;const NullFNum: Integer = "
    "1;const NoCSVAlgoritm: boolean = false;const MissRows :integer = 0;const MissRowsToString :string = '')",
    "procedure LoadFromMapFile(Filename :string; MappingsFile :string)",
    "procedure LoadFromScript(ScriptName :string = ''; SourceFileName: string = '')",
    "procedure LoadFromPriceSettings(SourceFileName: string = '')",
    "procedure LoadFromXML(SourceFileName: string)",
    "procedure LoadFromXLS(const SourceFileName: string; UseOle :boolean = false; UseFirstRowsAsFieldNames :boolean = true; "
    "Missrows :integer = 0; UseOldMethodForOle :boolean = false; MissRowsToString :string = '')",
    "function FindPrice(FieldNames :array of string; FieldValues :Array of Variant ) :double",
    "procedure ClearFields",
    "procedure InitFieldsToDefault",
    "procedure InitImportCDS",
};

// Turns the script's object into the loader, or raises a readable error when the object is missing
// or of another class. Property access and the instance methods pass through it first, so they may
// use the reference without a check.
TPriceLoader &loaderOf(QObject *o)
{
    auto *l = CallContext::Cast<TPriceLoader>(o);
    if (!l)
        throw Exception(QStringLiteral("Объект TPriceLoader не создан"));
    return *l;
}

// Tries the three tables first, then the properties that need their own call or conversion. The
// host is passed in only for ImportCDS, whose data set must be wrapped for the script.
Variant getProperty(QObject *host, QObject *o, const QString &name)
{
    TPriceLoader &l = loaderOf(o);
    const QString n = name.toUpper();
    // A linear search is enough for tables this short, and the first match returns, so a name must
    // not stand in two tables.
    for (const TextMember &m : kTextMembers)
        if (n == QLatin1String(m.name))
            return Variant(l.*m.member);
    for (const ListMember &m : kListMembers)
        if (n == QLatin1String(m.name))
            return Variant((l.*m.get)());
    for (const BoolMember &m : kBoolMembers)
        if (n == QLatin1String(m.name))
            return Variant(l.*m.member);
    if (n == QLatin1String("ID_PRICE"))
        return Variant(l.ID_Price());
    // Converted explicitly, so the script receives a date and not a bare number.
    if (n == QLatin1String("DT_UPDATE"))
        return Variant::fromDateTime(l.DT_UPDATE);
    if (n == QLatin1String("EXTERNALFILEPATH"))
        return Variant(l.ExternalFilePath());
    if (n == QLatin1String("PRICESCOUNT"))
        return Variant(l.PricesCount());
    if (n == QLatin1String("CURRENTPRICE"))
        return Variant(l.CurrentPrice());
    // Before there is an import set the script gets a null object instead of a wrapper around
    // nothing, which it can test for.
    if (n == QLatin1String("IMPORTCDS"))
        return l.ImportCDS() ? ScriptDataSetValue(host, l.ImportCDS()) : ScriptResult::Object(nullptr);
    if (n == QLatin1String("RESULTSTRING"))
        return Variant(l.ResultString());
    if (n == QLatin1String("RESULTCNT"))
        return Variant(l.ResultCnt());
    if (n == QLatin1String("RESULTCNTADD"))
        return Variant(l.ResultCntAdd());
    if (n == QLatin1String("RESULTCNTDEL"))
        return Variant(l.ResultCntDel());
    if (n == QLatin1String("RESULTCNTPRICES"))
        return Variant(l.ResultCntPrices());
    if (n == QLatin1String("RESULTCNTBALANCES"))
        return Variant(l.ResultCntBalances());
    // FIELD_PRICE_NDS is declared and stands for no member: it reads empty.
    return Variant();
}

// The mirror of getProperty, with the same tables in the same order. Read-only properties have no
// branch here, since no setter is registered for them.
void setProperty(QObject *o, const QString &name, const Variant &v)
{
    TPriceLoader &l = loaderOf(o);
    const QString n = name.toUpper();
    for (const TextMember &m : kTextMembers)
        if (n == QLatin1String(m.name)) {
            l.*m.member = v.toString();
            return;
        }
    // Goes through the setter so that the text lands in the current list.
    for (const ListMember &m : kListMembers)
        if (n == QLatin1String(m.name)) {
            (l.*m.set)(v.toString());
            return;
        }
    for (const BoolMember &m : kBoolMembers)
        if (n == QLatin1String(m.name)) {
            l.*m.member = v.toBool();
            return;
        }
    // Null or empty means "no price list" and is stored as 0 rather than converted; DT_UPDATE
    // treats an empty value in the same way.
    if (n == QLatin1String("ID_PRICE"))
        l.SetID_Price(v.isNullOrEmpty() ? 0 : v.toInt64());
    else if (n == QLatin1String("DT_UPDATE"))
        l.DT_UPDATE = v.isNullOrEmpty() ? 0 : v.toDateTime();
    else if (n == QLatin1String("EXTERNALFILEPATH"))
        l.SetExternalFilePath(v.toString());
    else if (n == QLatin1String("PRICESCOUNT"))
        l.SetPricesCount(int(v.toInt64()));
    else if (n == QLatin1String("CURRENTPRICE"))
        l.SetCurrentPrice(int(v.toInt64()));
    // FIELD_PRICE_NDS: writing changes nothing.
}

// Unwraps a data set argument. A missing argument object and one that is no data set both fail the
// cast and raise the same error. The returned pointer belongs to the script's object, so the
// caller must not delete it.
DataSet *dataSetArg(CallContext &c, int i)
{
    auto *sds = dynamic_cast<ScriptDataSet *>(c.ArgObject(i));
    if (!sds)
        throw Exception(QStringLiteral("Не указан набор данных"));
    return &sds->Data();
}

// One entry point for the constructor and the methods, told apart by name. Arguments are read by
// their position in the matching entry of kDeclarations.
Variant callMethod(QObject *o, const QString &name, CallContext &c)
{
    const QString n = name.toUpper();
    // Handled before loaderOf, because no loader exists yet when the constructor runs. Argument 0
    // becomes the owner of the new object.
    if (n == QLatin1String("CREATE"))
        return ScriptResult::Object(new TPriceLoader(c.ArgObject(0)), QStringLiteral("TPriceLoader"));
    // Also answered before loaderOf: the lookup uses only its arguments and the database, not the
    // state of a loader.
    if (n == QLatin1String("FINDPRICE")) {
        QStringList names;
        // The names arrive as an open array of variants and are turned into texts; the values stay
        // variants so that they are bound with their own types.
        for (const Variant &v : c.ArgList(0))
            names << v.toString();
        // Declared as double for scripts, so the 64-bit ID is converted; a double holds whole
        // numbers exactly up to 2^53.
        return Variant(double(FindPriceHeader(names, c.ArgList(1))));
    }
    // From here on a living loader is required.
    TPriceLoader &l = loaderOf(o);
    if (n == QLatin1String("LOADFROMDATASET")) {
        l.LoadFromDataset(dataSetArg(c, 0));
    } else if (n == QLatin1String("QUERYSOURCEFILENAME")) {
        return Variant(l.QuerySourceFileName());
    } else if (n == QLatin1String("LOADFROMTXT")) {
        // The script's enumeration value arrives as an integer and is cast by its ordinal, so the
        // order of the script's ConversionTypes has to match the C++ one.
        l.LoadFromTXT(c.ArgString(0), c.ArgString(1), c.ArgBoolean(2), c.ArgString(3), ConversionTypes(c.ArgInteger(4)),
                      c.ArgBoolean(5), c.ArgInteger(6), c.ArgBoolean(7), c.ArgInteger(8), c.ArgString(9));
    } else if (n == QLatin1String("LOADFROMSTRINGS")) {
        // A missing strings object is not an error here, unlike a missing data set: the load runs
        // on an empty list.
        ScriptStrings *s = ScriptStringsOf(c.Arg(0));
        // A named list, because it has to outlive the call that receives it.
        StringList empty;
        l.LoadFromStrings(s ? s->List() : empty, c.ArgString(1), c.ArgBoolean(2), c.ArgString(3), ConversionTypes(c.ArgInteger(4)),
                          c.ArgBoolean(5), c.ArgInteger(6), c.ArgBoolean(7), c.ArgInteger(8), c.ArgString(9));
    } else if (n == QLatin1String("LOADFROMMAPFILE")) {
        l.LoadFromMapFile(c.ArgString(0), c.ArgString(1));
    } else if (n == QLatin1String("LOADFROMSCRIPT")) {
        l.LoadFromScript(c.ArgString(0), c.ArgString(1));
    } else if (n == QLatin1String("LOADFROMPRICESETTINGS")) {
        l.LoadFromPriceSettings(c.ArgString(0));
    } else if (n == QLatin1String("LOADFROMXML")) {
        l.LoadFromXML(c.ArgString(0));
    } else if (n == QLatin1String("LOADFROMXLS")) {
        // The index order follows the declaration: UseOle is 1, UseFirstRowsAsFieldNames 2,
        // Missrows 3, UseOldMethodForOle 4 and MissRowsToString 5.
        l.LoadFromXLS(c.ArgString(0), c.ArgBoolean(1), c.ArgBoolean(2), c.ArgInteger(3), c.ArgBoolean(4), c.ArgString(5));
    } else if (n == QLatin1String("CLEARFIELDS")) {
        l.ClearFields();
    } else if (n == QLatin1String("INITFIELDSTODEFAULT")) {
        l.InitFieldsToDefault();
    } else if (n == QLatin1String("INITIMPORTCDS")) {
        l.InitImportCDS();
    }
    // Procedures end here with an empty result; the functions have returned their value above.
    return Variant();
}

// Builds the class in a scope: properties first, then the constructor and the methods. Everything
// registered leads back to the three functions getProperty, setProperty and callMethod, which pick
// the action by the name they are given.
void priceLoaderModule(ScriptScope &s)
{
    // Fetched once and captured as a pointer by each getter, so the host has to outlive the
    // registered class.
    QObject *host = s.Host();
    ClassEntry *c = s.AddClass(QStringLiteral("TPriceLoader"), QStringLiteral("TComponent"));
    for (const PropertyDecl &p : kProperties) {
        ScriptGetter get = [host](QObject *o, ClassEntry *, const QString &name) { return getProperty(host, o, name); };
        // Stays an empty function for a read-only property, which is how the registration learns
        // that there is no write access.
        ScriptSetter set;
        if (p.writable)
            set = [](QObject *o, ClassEntry *, const QString &name, const Variant &v) { setProperty(o, name, v); };
        c->AddProperty(QString::fromLatin1(p.name), QString::fromLatin1(p.type), get, set);
    }
    // One handler is shared by all declarations. It needs no captures, since the object, the name
    // and the arguments come with each call.
    const ScriptHandler dispatch = [](QObject *o, ClassEntry *, const QString &name, CallContext &ctx) {
        return callMethod(o, name, ctx);
    };
    c->AddConstructor(QString::fromUtf8(kDeclarations[0]), dispatch);
    // Starts at 1 because entry 0 has just been registered as the constructor.
    for (size_t i = 1; i < std::size(kDeclarations); ++i)
        c->AddMethod(QString::fromUtf8(kDeclarations[i]), dispatch);
}

// Firebird pads names in its system tables with blanks, so without trim the comparison with a
// script's field name would fail. The table name is in upper case because unquoted identifiers are
// stored that way.
const QString kColumnsSQL = QStringLiteral(
    "select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = 'PRICES_HEADERS'");

} // namespace

// Finds the ID of a price list header by equal values in given columns, or 0 when there is none.
// For the columns A and B the condition reads "A = :p_0 and B = :p_1", with the values bound in
// the same order. A null value finds nothing, since "=" is never true for null in SQL.
qint64 FindPriceHeader(const QStringList &FieldNames, const std::vector<Variant> &FieldValues)
{
    // Only complete pairs count: three names with two values compare the first two columns, and
    // the surplus name is not even checked.
    const int n = int(std::min<size_t>(size_t(FieldNames.size()), FieldValues.size()));
    // Without a pair the where clause would be empty and the statement invalid.
    if (n == 0)
        return 0;
    // Field names come from scripts: each must be a column of the header table.
    QStringList columns;
    // Read from the database on each call, so a newly added column is accepted without a change
    // here.
    for (const Variant &v : DM()->QueryValuesRows(kColumnsSQL))
        columns << v.toString().toUpper();
    QString condition;
    fb::VarArr values;
    for (int i = 0; i < n; ++i) {
        // Blanks and letter case are evened out to match the upper-case column list; the error
        // below shows the name as the script wrote it.
        const QString name = FieldNames.at(i).trimmed().toUpper();
        // A column name cannot be a bound parameter and goes into the text itself, so a name
        // outside the list stops the call before a statement is built from it.
        if (!columns.contains(name))
            throw Exception(QStringLiteral("Неизвестное поле прайс-листа: ") + FieldNames.at(i));
        if (i > 0)
            condition += QStringLiteral(" and ");
        // The number in the parameter name is the pair's index, which keeps names unique even when
        // a script gives the same column twice.
        condition += name + QStringLiteral(" = :p_") + QString::number(i);
        values.push_back(FieldValues[size_t(i)]);
    }
    // The statement sets no order, so a script that wants one particular header has to pass enough
    // fields to single it out.
    const Variant v = DM()->QueryValue(QStringLiteral("select id from prices_headers where ") + condition, values);
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

// AddOnce registers the module under its key a single time, so repeated calls do no harm; the
// class itself is built by priceLoaderModule.
void RegisterPriceLoaderScripts()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("p2PriceLoaderUnit.Tcallmethodclass"),
                                         priceLoaderModule, true);
}
