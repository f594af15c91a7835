/*
 * Registers script classes for datasets, fields, field collections, field definitions and data
 * sources, with callbacks that work through wrapper objects. A call arrives with a QObject, which
 * is cast to its wrapper; ScriptDataSet then leads to the DataSet, and ScriptField to the Field
 * once the dataset is found to list it still. ScriptDataSet observes its dataset, so wrappers are
 * removed when the dataset drops fields or is destroyed. Changes to records, fields and
 * definitions pass CheckWritable before they reach the dataset. Wrappers are made on demand, by
 * ScriptDataSetValue for a dataset and by FieldValue for a field.
 */
#include "ScriptDataSets.h"
#include "DataSource.h"
#include "ScriptWrappers.h"

#include <QPointer>

namespace {
const char *const ReadOnlyText = "Набор данных доступен только для чтения";

// The platform's field types in the platform's order. Types our datasets lack map to the
// nearest one: ftWord → ftInteger, ftVarBytes → ftBytes, ftFixedChar and ftGuid → ftString,
// ftFixedWideChar → ftWideString, ftGraphic, ftParadoxOle, ftDBaseOle, ftTypedBinary and
// ftOraBlob → ftBlob, ftFmtMemo and ftOraClob → ftMemo, ftTimeStamp → ftDateTime; the
// structured ones (ftCursor, ftADT, ftArray, ftReference, ftDataSet, ftVariant, ftInterface,
// ftIDispatch) → ftUnknown.
struct TypeMap
{
    // Plain Latin-1 text, because fieldTypeMembers and toFieldTypeMember both read it as such.
    const char *name;
    DataType type;
};
// The position of an entry is the ordinal scripts see: fieldTypeMembers declares the enum in this
// order and toDataType indexes the table with the script's number. Inserting or moving an entry
// therefore shifts the meaning of those after it. For example, 3 is ftInteger, 4 is ftWord and 39
// is the last, ftWideMemo.
const TypeMap FieldTypes[] = {
    {"ftUnknown", ftUnknown},     {"ftString", ftString},       {"ftSmallint", ftSmallint},     {"ftInteger", ftInteger},
    {"ftWord", ftInteger},        {"ftBoolean", ftBoolean},     {"ftFloat", ftFloat},           {"ftCurrency", ftCurrency},
    {"ftBCD", ftBCD},             {"ftDate", ftDate},           {"ftTime", ftTime},             {"ftDateTime", ftDateTime},
    {"ftBytes", ftBytes},         {"ftVarBytes", ftBytes},      {"ftAutoInc", ftAutoInc},       {"ftBlob", ftBlob},
    {"ftMemo", ftMemo},           {"ftGraphic", ftBlob},        {"ftFmtMemo", ftMemo},          {"ftParadoxOle", ftBlob},
    {"ftDBaseOle", ftBlob},       {"ftTypedBinary", ftBlob},    {"ftCursor", ftUnknown},        {"ftFixedChar", ftString},
    {"ftWideString", ftWideString}, {"ftLargeint", ftLargeint}, {"ftADT", ftUnknown},           {"ftArray", ftUnknown},
    {"ftReference", ftUnknown},   {"ftDataSet", ftUnknown},     {"ftOraBlob", ftBlob},          {"ftOraClob", ftMemo},
    {"ftVariant", ftUnknown},     {"ftInterface", ftUnknown},   {"ftIDispatch", ftUnknown},     {"ftGuid", ftString},
    {"ftTimeStamp", ftDateTime},  {"ftFMTBcd", ftFMTBcd},       {"ftFixedWideChar", ftWideString}, {"ftWideMemo", ftWideMemo},
};

// Builds the member list of the script enum from the same table that decodes it, so names and
// ordinals can't drift apart.
QString fieldTypeMembers()
{
    QStringList names;
    for (const TypeMap &t : FieldTypes)
        names << QString::fromLatin1(t.name);
    return names.join(QStringLiteral(", "));
}

DataType toDataType(int member)
{
    // The number comes from a script and is used as an array index next, so values outside 0 to 39
    // must raise here.
    if (member < 0 || member >= int(std::size(FieldTypes)))
        throw ERangeError(QStringLiteral("Неизвестный тип поля %1").arg(member));
    return FieldTypes[member].type;
}

// The member of the type's own name (the first one mapping to it otherwise).
int toFieldTypeMember(DataType t)
{
    // Going in and out isn't symmetric: member 4 (ftWord) is stored as ftInteger and reads back as
    // member 3, since the DataType no longer knows which alias was chosen.
    const QString name = DataTypeName(t);
    for (int i = 0; i < int(std::size(FieldTypes)); ++i)
        if (name == QLatin1String(FieldTypes[i].name))
            return i;
    // Reached when the type's own name isn't in the table; the lowest index with that type wins,
    // so table order decides among aliases.
    for (int i = 0; i < int(std::size(FieldTypes)); ++i)
        if (FieldTypes[i].type == t)
            return i;
    // A type found by neither pass is reported as ordinal 0, ftUnknown.
    return 0;
}

ScriptDataSet *dsw(QObject *o) { return CallContext::Cast<ScriptDataSet>(o); }
DataSet &ds(QObject *o) { return dsw(o)->Data(); }
// Goes through ScriptField::Get, so using a field object whose field has been dropped raises
// before the field is touched.
Field &fld(QObject *o) { return CallContext::Cast<ScriptField>(o)->Get(); }

// Being noreturn, it lets ScriptField::Get go on to dereference its pointer on the understanding
// that a failed check doesn't come back.
[[noreturn]] void invalidReference()
{
    throw EInvalidCast(QStringLiteral("Неверная ссылка на объект: поля больше нет в наборе данных"));
}

// The collections of a dataset (Fields, FieldDefs): script objects that reach it through their parent.
class ScriptFields : public QObject
{
public:
    explicit ScriptFields(ScriptDataSet *owner) : QObject(owner), owner(owner) {}
    // The owner is also the QObject parent, so this raw pointer can't outlast the dataset object:
    // the parent deletes its children.
    ScriptDataSet *owner;
};

class ScriptFieldDefs : public QObject
{
public:
    explicit ScriptFieldDefs(ScriptDataSet *owner) : QObject(owner), owner(owner) {}
    ScriptDataSet *owner;
};

// A data source whose dataset is a script dataset: it lets go when that object goes.
class ScriptDataSource : public DataSource
{
public:
    explicit ScriptDataSource(QObject *owner) : DataSource(owner) {}
    // Can be called again to switch datasets, or with null to let go of the current one.
    void Bind(ScriptDataSet *w)
    {
        // The old connection has to go first. Otherwise, after binding A and then B, the end of A
        // would run the lambda and clear the binding to B.
        if (FConn)
            disconnect(FConn);
        FWrapper = w;
        SetDataSet(w ? &w->Data() : nullptr);
        // The destroyed signal comes from the QObject destructor, when the ScriptDataSet part of w
        // is already gone, so the lambda clears pointers and doesn't use w. Passing this as the
        // context makes Qt drop the connection if the data source dies first.
        if (w)
            FConn = connect(w, &QObject::destroyed, this, [this] {
                FWrapper = nullptr;
                SetDataSet(nullptr);
            });
    }
    ScriptDataSet *Wrapper() const { return FWrapper; }

private:
    // Kept beside the dataset held by the base class because a script that reads DataSet must get
    // the script object back, not the DataSet behind it.
    ScriptDataSet *FWrapper = nullptr;
    QMetaObject::Connection FConn;
};

using GetF = std::function<Variant(ScriptDataSet &, DataSet &)>;

// Adapts a short callback to the engine's signature, resolving the wrapper and its dataset at call
// time. fn is captured by value because the registered lambda outlives this call.
void dsMethod(ClassEntry *c, const char *decl, std::function<Variant(ScriptDataSet &, DataSet &, CallContext &)> fn)
{
    c->AddMethod(QString::fromUtf8(decl), [fn](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
        ScriptDataSet *w = dsw(o);
        return fn(*w, w->Data(), ctx);
    });
}

// Property counterpart of dsMethod; without set, an empty setter is registered. There is no
// writability check here, so Active, RecNo and Filtered can be assigned even on a dataset lent
// read-only.
void dsProp(ClassEntry *c, const char *name, const char *type, GetF get,
            std::function<void(ScriptDataSet &, DataSet &, const Variant &)> set = {})
{
    ScriptSetter setter;
    if (set)
        setter = [set](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            ScriptDataSet *w = dsw(o);
            set(*w, w->Data(), v);
        };
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                   [get](QObject *o, ClassEntry *, const QString &) {
                       ScriptDataSet *w = dsw(o);
                       return get(*w, w->Data());
                   },
                   setter);
}

// A field property: reading gives the value, writing checks that the dataset may change.
void fieldProp(ClassEntry *c, const char *name, const char *type, std::function<Variant(Field &)> get,
               std::function<void(Field &, const Variant &)> set = {})
{
    ScriptSetter setter;
    if (set)
        setter = [set](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            // The order matters: Get raises for a dropped field first, then CheckWritable refuses
            // a read-only dataset, and only then may the value go anywhere.
            auto *sf = CallContext::Cast<ScriptField>(o);
            Field &f = sf->Get();
            sf->Owner().CheckWritable();
            // While a key is being edited, the hook takes the value and returns true, and the
            // record must stay untouched. With no hook, or when it returns false, the value goes
            // to the field by the ordinary setter.
            if (sf->Owner().KeyWriter && sf->Owner().KeyWriter(f, v))
                return;
            set(f, v);
        };
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                   [get](QObject *o, ClassEntry *, const QString &) { return get(fld(o)); }, setter);
}

void registerClientDataSet(ScriptScope &scope)
{
    // Ordinals of this enum are indexes into FieldTypes; TField.DataType returns them and
    // TFieldDefs.Add takes them.
    scope.AddEnum(QStringLiteral("TFieldType"), fieldTypeMembers());
    // Locate uses the mask of this set with no translation, so the order of the names has to agree
    // with the bit values of the C++ constants.
    scope.AddEnumSet(QStringLiteral("TLocateOptions"), QStringLiteral("loCaseInsensitive, loPartialKey"));

    ClassEntry *c = scope.AddClass(QStringLiteral("TDataSet"), QStringLiteral("TComponent"));
    // Opening, closing and moving don't call CheckWritable, so a script can browse a dataset lent
    // read-only. Procedures hand back an empty Variant because the callback type demands a result.
    dsMethod(c, "procedure Open", [](ScriptDataSet &, DataSet &d, CallContext &) { d.Open(); return Variant(); });
    dsMethod(c, "procedure Close", [](ScriptDataSet &, DataSet &d, CallContext &) { d.Close(); return Variant(); });
    dsMethod(c, "procedure First", [](ScriptDataSet &, DataSet &d, CallContext &) { d.First(); return Variant(); });
    dsMethod(c, "procedure Next", [](ScriptDataSet &, DataSet &d, CallContext &) { d.Next(); return Variant(); });
    dsMethod(c, "procedure Prior", [](ScriptDataSet &, DataSet &d, CallContext &) { d.Prior(); return Variant(); });
    dsMethod(c, "procedure Last", [](ScriptDataSet &, DataSet &d, CallContext &) { d.Last(); return Variant(); });
    // Inside the lambda c is the CallContext, hiding the ClassEntry of the same name outside.
    // Arguments are counted from 0.
    dsMethod(c, "function MoveBy(Distance: Integer): Integer",
             [](ScriptDataSet &, DataSet &d, CallContext &c) { return Variant(d.MoveBy(c.ArgInteger(0))); });
    dsMethod(c, "function IsEmpty: Boolean", [](ScriptDataSet &, DataSet &d, CallContext &) { return Variant(d.IsEmpty()); });
    dsMethod(c, "function FieldByName(const FieldName: string): TField",
             [](ScriptDataSet &w, DataSet &d, CallContext &c) { return w.FieldValue(d.FieldByName(c.ArgString(0))); });
    // A null from FindField turns into the script's nil in FieldValue, so a script can test the
    // result for a missing field.
    dsMethod(c, "function FindField(const FieldName: string): TField",
             [](ScriptDataSet &w, DataSet &d, CallContext &c) { return w.FieldValue(d.FindField(c.ArgString(0))); });
    // The check comes before the dataset is asked to do anything, so a refused call leaves its
    // state and current record alone. Edit and Post are checked as well as Append, Insert and
    // Delete; Cancel isn't, as it stores nothing.
    dsMethod(c, "procedure Append", [](ScriptDataSet &w, DataSet &d, CallContext &) { w.CheckWritable(); d.Append(); return Variant(); });
    dsMethod(c, "procedure Insert", [](ScriptDataSet &w, DataSet &d, CallContext &) { w.CheckWritable(); d.Insert(); return Variant(); });
    dsMethod(c, "procedure Edit", [](ScriptDataSet &w, DataSet &d, CallContext &) { w.CheckWritable(); d.Edit(); return Variant(); });
    dsMethod(c, "procedure Post", [](ScriptDataSet &w, DataSet &d, CallContext &) { w.CheckWritable(); d.Post(); return Variant(); });
    dsMethod(c, "procedure Cancel", [](ScriptDataSet &, DataSet &d, CallContext &) { d.Cancel(); return Variant(); });
    dsMethod(c, "procedure Delete", [](ScriptDataSet &w, DataSet &d, CallContext &) { w.CheckWritable(); d.Delete(); return Variant(); });
    dsMethod(c, "function Locate(const KeyFields: string; const KeyValues: Variant; Options: TLocateOptions): Boolean",
             [](ScriptDataSet &, DataSet &d, CallContext &c) {
                 // The AND keeps bits other than the two known options from reaching the dataset.
                 return Variant(d.Locate(c.ArgString(0), c.Arg(1), ScriptSetMask(c.Arg(2)) & (loCaseInsensitive | loPartialKey)));
             });
    dsMethod(c, "procedure DisableControls", [](ScriptDataSet &, DataSet &d, CallContext &) { d.DisableControls(); return Variant(); });
    dsMethod(c, "procedure EnableControls", [](ScriptDataSet &, DataSet &d, CallContext &) { d.EnableControls(); return Variant(); });

    dsProp(c, "Active", "Boolean", [](ScriptDataSet &, DataSet &d) { return Variant(d.Active()); },
           [](ScriptDataSet &, DataSet &d, const Variant &v) { d.SetActive(v.toBool()); });
    dsProp(c, "Eof", "Boolean", [](ScriptDataSet &, DataSet &d) { return Variant(d.Eof()); });
    dsProp(c, "Bof", "Boolean", [](ScriptDataSet &, DataSet &d) { return Variant(d.Bof()); });
    dsProp(c, "RecNo", "Integer", [](ScriptDataSet &, DataSet &d) { return Variant(d.RecNo()); },
           [](ScriptDataSet &, DataSet &d, const Variant &v) { d.SetRecNo(v.toInt()); });
    dsProp(c, "RecordCount", "Integer", [](ScriptDataSet &, DataSet &d) { return Variant(d.RecordCount()); });
    dsProp(c, "FieldCount", "Integer", [](ScriptDataSet &, DataSet &d) { return Variant(d.FieldCount()); });
    // The collection is made at the first read and then reused, so repeated reads give the script
    // the same object.
    dsProp(c, "Fields", "TFields", [](ScriptDataSet &w, DataSet &) { return ScriptResult::Object(w.FieldsObject(), QStringLiteral("TFields")); });
    dsProp(c, "FieldDefs", "TFieldDefs",
           [](ScriptDataSet &w, DataSet &) { return ScriptResult::Object(w.FieldDefsObject(), QStringLiteral("TFieldDefs")); });
    dsProp(c, "Filtered", "Boolean", [](ScriptDataSet &, DataSet &d) { return Variant(d.Filtered()); },
           [](ScriptDataSet &, DataSet &d, const Variant &v) { d.SetFiltered(v.toBool()); });
    // Comes from the wrapper, as given when the dataset was handed out, and has no setter;
    // switching Filtered doesn't change this text.
    dsProp(c, "Filter", "string", [](ScriptDataSet &w, DataSet &) { return Variant(w.FilterText()); });
    // One callback serves both directions: a write is recognised by the name ending in ".SET" and
    // brings the field list as argument 0 and the value as argument 1. A read passes the whole
    // string on to the dataset's FieldValues.
    c->AddIndexProperty(QStringLiteral("FieldValues"), QStringLiteral("FieldName: string"), QStringLiteral("Variant"),
        [](QObject *o, ClassEntry *, const QString &name, CallContext &c) -> Variant {
            ScriptDataSet *w = dsw(o);
            if (name.endsWith(QLatin1String(".SET"))) {
                w->CheckWritable();
                // Several fields can be set at once. With "A; B" and the array [1, 2], A gets 1
                // and B gets 2; with the single value 5 both get 5. Empty parts are dropped before
                // counting, so in "A;;B" the second array item still goes to B.
                const QStringList names = c.ArgString(0).split(QLatin1Char(';'), Qt::SkipEmptyParts);
                const Variant &v = c.Arg(1);
                for (int i = 0; i < names.size(); ++i)
                    w->Data().FieldByName(names[i].trimmed())->SetValue(v.isArray() ? v.at(i) : v);
                return Variant();
            }
            return w->Data().FieldValues(c.ArgString(0));
        }, false, true);

    ClassEntry *f = scope.AddClass(QStringLiteral("TField"), QStringLiteral("TObject"));
    fieldProp(f, "FieldName", "string", [](Field &f) { return Variant(f.FieldName()); });
    fieldProp(f, "DisplayLabel", "string", [](Field &f) { return Variant(f.DisplayLabel()); },
              [](Field &f, const Variant &v) { f.SetDisplayLabel(v.toString()); });
    fieldProp(f, "DataType", "TFieldType", [](Field &f) { return Variant(toFieldTypeMember(f.DataType())); });
    fieldProp(f, "Size", "Integer", [](Field &f) { return Variant(f.Size()); });
    // This flag belongs to the single field and is separate from the read-only mark of the
    // wrapper. Since fieldProp checks the latter first, a script can't switch the flag on a
    // dataset lent read-only.
    fieldProp(f, "ReadOnly", "Boolean", [](Field &f) { return Variant(f.ReadOnly); },
              [](Field &f, const Variant &v) { f.ReadOnly = v.toBool(); });
    f->AddProperty(QStringLiteral("DataSet"), QStringLiteral("TDataSet"), [](QObject *o, ClassEntry *, const QString &) {
        auto *sf = CallContext::Cast<ScriptField>(o);
        // Called just for its check: a dropped field raises here too, as with the other
        // properties. fieldProp doesn't fit because the getter needs the wrapper's owner, which a
        // Field can't supply.
        sf->Get();
        return ScriptResult::Object(&sf->Owner());
    });
    fieldProp(f, "Value", "Variant", [](Field &f) { return f.Value(); }, [](Field &f, const Variant &v) { f.SetValue(v); });
    fieldProp(f, "AsVariant", "Variant", [](Field &f) { return f.AsVariant(); }, [](Field &f, const Variant &v) { f.SetAsVariant(v); });
    // On writing, null and empty both become a null QString, so the conversion of a null Variant
    // to text isn't relied on.
    fieldProp(f, "AsString", "string", [](Field &f) { return Variant(f.AsString()); },
              [](Field &f, const Variant &v) { f.SetAsString(v.isNullOrEmpty() ? QString() : v.toString()); });
    fieldProp(f, "AsInteger", "Integer", [](Field &f) { return Variant(f.AsInteger()); },
              [](Field &f, const Variant &v) { f.SetAsInteger(v.toInt()); });
    fieldProp(f, "AsFloat", "Double", [](Field &f) { return Variant(f.AsFloat()); },
              [](Field &f, const Variant &v) { f.SetAsFloat(v.toDouble()); });
    fieldProp(f, "AsCurrency", "Currency", [](Field &f) { return Variant(f.AsCurrency()); },
              [](Field &f, const Variant &v) { f.SetAsCurrency(v.toCurrency()); });
    fieldProp(f, "AsDateTime", "TDateTime", [](Field &f) { return Variant::fromDateTime(f.AsDateTime()); },
              [](Field &f, const Variant &v) { f.SetAsDateTime(v.toDateTime()); });
    fieldProp(f, "AsBoolean", "Boolean", [](Field &f) { return Variant(f.AsBoolean()); },
              [](Field &f, const Variant &v) { f.SetAsBoolean(v.toBool()); });
    fieldProp(f, "IsNull", "Boolean", [](Field &f) { return Variant(f.IsNull()); });

    ClassEntry *fs = scope.AddClass(QStringLiteral("TFields"), QStringLiteral("TObject"));
    // Captured by value in the callbacks below, since they run long after this function has
    // returned.
    auto owner = [](QObject *o) -> ScriptDataSet * { return CallContext::Cast<ScriptFields>(o)->owner; };
    fs->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), [owner](QObject *o, ClassEntry *, const QString &) {
        return Variant(owner(o)->Data().FieldCount());
    });
    fs->AddIndexProperty(QStringLiteral("Fields"), QStringLiteral("Index: Integer"), QStringLiteral("TField"),
        [owner](QObject *o, ClassEntry *, const QString &, CallContext &c) {
            ScriptDataSet *w = owner(o);
            int i = c.ArgInteger(0);
            // With three fields the valid indexes are 0 to 2; 3 and -1 raise here, before
            // Fields(i) is called with them.
            if (i < 0 || i >= w->Data().FieldCount())
                throw ERangeError(QStringLiteral("Индекс поля вне границ (%1)").arg(i));
            // Passing through FieldValue means that Fields[0] and FieldByName for the same field
            // give one and the same script object.
            return w->FieldValue(w->Data().Fields(i));
        }, true, true);
    fs->AddMethod(QStringLiteral("function FieldByName(const FieldName: string): TField"),
                  [owner](QObject *o, ClassEntry *, const QString &, CallContext &c) {
        ScriptDataSet *w = owner(o);
        return w->FieldValue(w->Data().FieldByName(c.ArgString(0)));
    });
    fs->AddMethod(QStringLiteral("function FindField(const FieldName: string): TField"),
                  [owner](QObject *o, ClassEntry *, const QString &, CallContext &c) {
        ScriptDataSet *w = owner(o);
        return w->FieldValue(w->Data().FindField(c.ArgString(0)));
    });

    ClassEntry *fd = scope.AddClass(QStringLiteral("TFieldDefs"), QStringLiteral("TObject"));
    auto defsOwner = [](QObject *o) -> ScriptDataSet * { return CallContext::Cast<ScriptFieldDefs>(o)->owner; };
    // Gate for changing definitions: a read-only dataset is refused first, then one that isn't a
    // MemDataSet. The reference returned is the dataset's own list, so changes take effect there
    // directly.
    auto mutableDefs = [defsOwner](QObject *o) -> FieldDefs & {
        ScriptDataSet *w = defsOwner(o);
        w->CheckWritable();
        MemDataSet *m = w->Mem();
        if (!m)
            throw EDatabaseError(QStringLiteral("Описания полей этого набора данных нельзя менять"));
        return m->GetFieldDefs();
    };
    fd->AddMethod(QStringLiteral("procedure Add(const Name: string; DataType: TFieldType; Size: Integer = 0; Required: Boolean = False)"),
                  [mutableDefs](QObject *o, ClassEntry *, const QString &, CallContext &c) {
        FieldDefs &defs = mutableDefs(o);
        const QString name = c.ArgString(0);
        if (name.trimmed().isEmpty())
            throw EDatabaseError(QStringLiteral("Не указано имя поля"));
        // Names must be unique among the definitions, so a repeated one raises before anything is
        // added.
        if (defs.IndexOf(name) >= 0)
            throw EDatabaseError(QStringLiteral("Поле %1 уже описано").arg(name));
        // toDataType is evaluated before Add is entered, so an unknown type number raises and
        // leaves the list as it was.
        defs.Add(name, toDataType(c.ArgInteger(1)), c.ArgInteger(2), c.ArgBoolean(3));
        return Variant();
    });
    fd->AddMethod(QStringLiteral("procedure Clear"), [mutableDefs](QObject *o, ClassEntry *, const QString &, CallContext &) {
        mutableDefs(o).Clear();
        return Variant();
    });
    // Reads through Data() instead of mutableDefs, so counting also works for read-only datasets
    // and for those that aren't a MemDataSet.
    fd->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), [defsOwner](QObject *o, ClassEntry *, const QString &) {
        return Variant(defsOwner(o)->Data().GetFieldDefs().Count());
    });

    ClassEntry *src = scope.AddClass(QStringLiteral("TDataSource"), QStringLiteral("TComponent"));
    src->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](QObject *, ClassEntry *, const QString &, CallContext &c) {
        return ScriptResult::Object(new ScriptDataSource(c.ArgObject(0)), QStringLiteral("TDataSource"));
    });
    src->AddProperty(QStringLiteral("DataSet"), QStringLiteral("TDataSet"),
        [](QObject *o, ClassEntry *, const QString &) {
            return ScriptResult::Object(CallContext::Cast<ScriptDataSource>(o)->Wrapper());
        },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
            // Bind also takes over the lifetime link, so the source drops the dataset when the
            // script object goes. Setting the base class's dataset directly would skip that link
            // and leave Wrapper() out of date.
            CallContext::Cast<ScriptDataSource>(o)->Bind(CallContext::Cast<ScriptDataSet>(ScriptValueToObject(v)));
        });
    src->AddProperty(QStringLiteral("Enabled"), QStringLiteral("Boolean"),
        [](QObject *o, ClassEntry *, const QString &) { return Variant(CallContext::Cast<ScriptDataSource>(o)->Enabled()); },
        [](QObject *o, ClassEntry *, const QString &, const Variant &v) { CallContext::Cast<ScriptDataSource>(o)->SetEnabled(v.toBool()); });
}
} // namespace

// ---------------------------------------------------------------- ScriptDataSet

ScriptDataSet::ScriptDataSet(DataSet *lent, bool readOnly, const QString &filterText, QObject *parent)
    : QObject(parent), FDataSet(lent), FReadOnly(readOnly), FFilterText(filterText)
{
    // Tells the wrapper registry that the script doesn't own this object; the host does, as its
    // QObject parent.
    ScriptWrappers::MarkBorrowed(this);
    // From here on DataSetEvent reports closing and destruction; without it the wrapper would keep
    // pointers to fields and a dataset that are gone.
    FDataSet->AddObserver(this);
}

// FDataSet is read from FOwned because the parameter has been moved from by then. That relies on
// FOwned being declared before FDataSet in the class. A dataset made this way is writable and has
// an empty filter text.
ScriptDataSet::ScriptDataSet(std::unique_ptr<MemDataSet> owned) : FOwned(std::move(owned)), FDataSet(FOwned.get())
{
    FDataSet->AddObserver(this);
}

ScriptDataSet::~ScriptDataSet()
{
    // field objects go first, while their dataset still exists
    for (ScriptField *f : std::as_const(FFields))
        delete f;
    FFields.clear();
    // Null when the dataset has already announced its own end, and then there is nothing to
    // unsubscribe from. Otherwise it must happen before the reset below, so that an owned dataset
    // doesn't notify this half-destroyed object while it dies.
    if (FDataSet)
        FDataSet->RemoveObserver(this);
    FOwned.reset();
}

void ScriptDataSet::CheckWritable() const
{
    if (FReadOnly)
        throw EDatabaseError(QString::fromUtf8(ReadOnlyText));
}

// Compares addresses and doesn't dereference f, so it can be asked about a pointer whose field is
// already freed. It walks all the fields on each call.
bool ScriptDataSet::HasField(const Field *f) const
{
    if (!FDataSet || !f)
        return false;
    for (int i = 0; i < FDataSet->FieldCount(); ++i)
        if (FDataSet->Fields(i) == f)
            return true;
    return false;
}

Variant ScriptDataSet::FieldValue(Field *f)
{
    if (!f)
        return Variant(0);
    // The hash gives one object per field: value() returns null for an unknown field, and the new
    // object is then stored for later calls.
    ScriptField *w = FFields.value(f);
    if (!w) {
        w = new ScriptField(this, f);
        FFields.insert(f, w);
    }
    return ScriptResult::Object(w, QStringLiteral("TField"));
}

QObject *ScriptDataSet::FieldsObject()
{
    if (!FFieldsObject)
        FFieldsObject = new ScriptFields(this);
    return FFieldsObject;
}

QObject *ScriptDataSet::FieldDefsObject()
{
    if (!FFieldDefsObject)
        FFieldDefsObject = new ScriptFieldDefs(this);
    return FFieldDefsObject;
}

void ScriptDataSet::dropStaleFields()
{
    for (auto it = FFields.begin(); it != FFields.end();) {
        if (HasField(it.key())) {
            ++it;
            continue;
        }
        // The field behind the key may be freed already; the key serves just as an address. erase
        // returns the next entry, which is why the loop header doesn't advance.
        delete it.value();
        it = FFields.erase(it);
    }
}

void ScriptDataSet::DataSetEvent(DataSet &, DataEvent event, const Field *)
{
    if (event == DataEvent::Destroyed) {
        // the dataset is going: so do this object and its fields
        for (ScriptField *f : std::as_const(FFields))
            delete f;
        FFields.clear();
        // Cleared before delete this so that the destructor doesn't call RemoveObserver on a
        // dataset that is being destroyed.
        FDataSet = nullptr;
        if (FOwned) {
            (void)FOwned.release(); // being destroyed by its own deleter already
            return;
        }
        // A lent wrapper has no purpose without its dataset. Members no longer exist after this
        // line, so the function has to return at once.
        delete this;
        return;
    }
    // The set of fields may differ after this event. Objects of fields still listed are kept, so
    // script references to them stay valid.
    if (event == DataEvent::ActiveChange)
        dropStaleFields();
}

Field &ScriptField::Get() const
{
    // Checked on each access, because the object may be held by a script after the dataset has
    // dropped the field.
    if (!FOwner->HasField(FField))
        invalidReference();
    return *FField;
}

// ---------------------------------------------------------------- registration

Variant ScriptDataSetValue(QObject *host, DataSet *dataSet, bool readOnly, const QString &filterText)
{
    if (!dataSet)
        return Variant(0);
    // An existing wrapper is returned as it is, so readOnly and filterText count on the first call
    // for a given host and dataset and are ignored afterwards.
    auto *w = dynamic_cast<ScriptDataSet *>(ScriptWrappers::Find(host, dataSet));
    if (!w) {
        w = new ScriptDataSet(dataSet, readOnly, filterText, host);
        ScriptWrappers::Add(host, dataSet, w);
    }
    return ScriptResult::Object(w, QStringLiteral("TDataSet"));
}

void RegisterScriptDataSetClasses(ScriptScope &scope) { registerClientDataSet(scope); }
