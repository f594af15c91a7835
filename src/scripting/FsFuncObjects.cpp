// The objects module (TcallmethodclassObjects): the classes scripts create and use besides
// functions: the exception, the wait cursor and wait window, the client dataset, the ini file
// members, the scripting host (refused here), string streams and the process launcher. The
// validating edits and the data grid are windows: the window library registers them at their
// places (fsfunc::WidgetPart).
#include "FsFuncUnit.h"

#include "Codepage.h"
#include "DBIniFile.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "JvCreateProcess.h"
#include "ScriptClientDataSet.h"
#include "ScriptDataSets.h"
#include "ScriptIniFiles.h"
#include "ScriptStreams.h"
#include "ScriptStrings.h"
#include "ScriptWrappers.h"
#include "zvCursorUnit.h"
#include "zvIniUnit.h"
#include "zvVariants.h"
#include "zvWaitUnit1.h"

#include <QPointer>

namespace fs_objects {

// Teaches the script engine a set of classes by adding their constructors, methods and properties
// to class entries of a scope. Objects reach the handlers as plain QObject pointers; small
// adapters in each register function cast them to the wrapped type, so the bodies deal with typed
// references and arguments by position. Wrong or missing input is mostly reported by throwing
// exceptions with Russian texts. The function objectsModule at the end runs the register functions
// in a fixed order, with the window library's parts in between, and the exported registration
// function simply calls it.
const char *const NoActiveScripts = "Активные скрипты (VBScript, JScript) недоступны в этой системе";
const char *const NoProvider = "Отсутствует поставщик данных или пакет данных";

using H = ScriptHandler;

// Handlers receive the script object as a QObject; this gives them back the type they registered
// it with.
template <class T> T *self(QObject *o) { return CallContext::Cast<T>(o); }

// Registers a property from a getter and an optional setter. Properties declared without a setter,
// such as ChangeCount or ErrorMSG, pass an empty one on. Names and types are read as Latin-1, so
// they have to stay plain ASCII.
void prop(ClassEntry *c, const char *name, const char *type, ScriptGetter g, ScriptSetter s = {})
{
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type), std::move(g), std::move(s));
}

// Registers a method from its full Pascal declaration. The handler must fetch arguments in the
// order that text lists them, because nothing else ties the two together.
void method(ClassEntry *c, const char *decl, H h) { c->AddMethod(QString::fromUtf8(decl), std::move(h)); }

// ---------------------------------------------------------------- Exception, TWaitCursor

void registerException(ScriptScope &s)
{
    // the engine knows the class with its constructor and Message already: those stay
    ClassEntry *e = s.AddClass(QStringLiteral("Exception"), QStringLiteral("TObject"));
    // A script exception is a bare QObject whose Message and HelpContext live in dynamic
    // properties, so no class of its own is needed.
    e->AddConstructor(QStringLiteral("constructor Create(const MSG: string)"), [](QObject *, ClassEntry *, const QString &, CallContext &c) {
        auto *o = new QObject;
        o->setProperty("Message", c.ArgString(0));
        return ScriptResult::Object(o, QStringLiteral("Exception"));
    });
    // An exception whose HelpContext was never set reads as 0, because Qt returns an invalid value
    // for a missing dynamic property and its toInt gives 0.
    prop(e, "HelpContext", "Integer", [](QObject *o, ClassEntry *, const QString &) { return Variant(o->property("HelpContext").toInt()); },
         [](QObject *o, ClassEntry *, const QString &, const Variant &v) { o->setProperty("HelpContext", v.toInt()); });
    // Uses the same property name that the constructor fills; the two spellings have to agree, or
    // the text given to Create could not be read back.
    prop(e, "Message", "string", [](QObject *o, ClassEntry *, const QString &) { return Variant(o->property("Message").toString()); },
         [](QObject *o, ClassEntry *, const QString &, const Variant &v) { o->setProperty("Message", v.toString()); });
}

// The hourglass of a script: shown from Create until Free.
class ScriptWaitCursor : public QObject
{
public:
    // Being a member, the cursor begins when the wrapper is created and ends when the wrapper is
    // destroyed, so the script class needs a constructor and no further methods.
    TWaitCursor cursor;
};

void registerWaitCursor(ScriptScope &s)
{
    ClassEntry *c = s.AddClass(QStringLiteral("TWaitCursor"), QStringLiteral("TObject"));
    c->AddConstructor(QStringLiteral("constructor Create"), [](QObject *, ClassEntry *, const QString &, CallContext &) {
        return ScriptResult::Object(new ScriptWaitCursor, QStringLiteral("TWaitCursor"));
    });
}

// ---------------------------------------------------------------- TMyWait

void registerMyWait(ScriptScope &s)
{
    // The position crosses between script and program as a number, so these names have to stand in
    // the order of the tWaitPosition members.
    s.AddEnum(QStringLiteral("TWaitPosition"), QStringLiteral("wpDefault,wpCenter,wpEdge"));
    ClassEntry *c = s.AddClass(QStringLiteral("TMyWait"), QStringLiteral("TObject"));
    // One handler serves both constructors, Create and Create1, which have the same parameters.
    const H make = [](QObject *, ClassEntry *, const QString &, CallContext &c) {
        // Clamping keeps the cast below within the enumeration: a position of -1 becomes
        // wpDefault, and one past the end becomes wpEdge.
        const int pos = std::clamp(c.ArgInteger(5), int(wpDefault), int(wpEdge));
        auto *w = new TMyWait(c.ArgString(0), c.ArgObject(1), c.ArgObject(2), c.ArgBoolean(3), c.ArgBoolean(4),
                              tWaitPosition(pos), c.ArgBoolean(6), c.ArgBoolean(7), c.ArgBoolean(8));
        return ScriptResult::Object(w, QStringLiteral("TMyWait"));
    };
    // The handler above reads these nine parameters by position, 0 for MSG up to 8 for
    // pActivateForm. Inserting one in the middle shifts the numbers there.
    const char *const params = "(const MSG: string; aOwner :TComponent=nil; AParent :TWinControl=nil; pCanStop :boolean = false; "
                               "pDisableControlsOnParent :boolean = false; WaitPos :tWaitPosition = wpDefault; "
                               "pWaitCursor: boolean = true; pTimerActive :boolean = true; pActivateForm :boolean = false)";
    c->AddConstructor(QStringLiteral("constructor Create") + QString::fromLatin1(params), make);
    c->AddConstructor(QStringLiteral("constructor Create1") + QString::fromLatin1(params), make);

    using W = std::function<Variant(TMyWait &, CallContext &)>;
    // Adapts a function on TMyWait to the engine's handler form. The function is captured by
    // value, because the handler stays in the class entry long after this register function has
    // returned.
    auto m = [c](const char *decl, W fn) {
        method(c, decl, [fn](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return fn(*self<TMyWait>(o), ctx); });
    };
    m("procedure SetProgressBounds(MinValue: integer; MaxValue: integer)", [](TMyWait &w, CallContext &c) {
        w.SetProgressBounds(c.ArgInteger(0), c.ArgInteger(1));
        return Variant();
    });
    m("procedure HIDE", [](TMyWait &w, CallContext &) { w.HIDE(); return Variant(); });
    m("procedure SHOW(pActivate :boolean = false)", [](TMyWait &w, CallContext &c) { w.SHOW(c.ArgBoolean(0)); return Variant(); });
    m("procedure IncProgress", [](TMyWait &w, CallContext &) { w.IncProgress(); return Variant(); });
    m("procedure HIDEProgress", [](TMyWait &w, CallContext &) { w.HideProgress(); return Variant(); });
    m("procedure SHOWProgress", [](TMyWait &w, CallContext &) { w.ShowProgress(); return Variant(); });
    m("procedure SaveText", [](TMyWait &w, CallContext &) { w.SaveText(); return Variant(); });
    m("procedure RestoreText", [](TMyWait &w, CallContext &) { w.RestoreText(); return Variant(); });
    m("function CheckStop: boolean", [](TMyWait &w, CallContext &) { return Variant(w.CheckStop()); });
    m("function CheckStopHint: boolean", [](TMyWait &w, CallContext &) { return Variant(w.CheckStopHint()); });
    m("procedure CheckStopAbort", [](TMyWait &w, CallContext &) { w.CheckStopAbort(); return Variant(); });

    using G = std::function<Variant(TMyWait &)>;
    using S = std::function<void(TMyWait &, const Variant &)>;
    // Does for properties what m does for methods; getter and setter are copied into their
    // handlers for the same reason.
    auto p = [c](const char *name, const char *type, G get, S set) {
        prop(c, name, type, [get](QObject *o, ClassEntry *, const QString &) { return get(*self<TMyWait>(o)); },
             [set](QObject *o, ClassEntry *, const QString &, const Variant &v) { set(*self<TMyWait>(o), v); });
    };
    // positions are taken as 32-bit integers, as the wait window keeps them
    auto int32 = [](const Variant &v) { return int(qint32(v.toInt64())); };
    // This setter and the two after it share the int32 conversion, so a value wider than 32 bits
    // is cut down before it reaches the window.
    p("ProgressBarPos", "Integer", [](TMyWait &w) { return Variant(w.ProgressBarPos()); },
      [int32](TMyWait &w, const Variant &v) { w.SetProgressBarPos(int32(v)); });
    p("ProgressBarMax", "Integer", [](TMyWait &w) { return Variant(w.ProgressBarMax()); },
      [int32](TMyWait &w, const Variant &v) { w.SetProgressBarMax(int32(v)); });
    p("ProgressBarMin", "Integer", [](TMyWait &w) { return Variant(w.ProgressBarMin()); },
      [int32](TMyWait &w, const Variant &v) { w.SetProgressBarMin(int32(v)); });
    p("Text", "string", [](TMyWait &w) { return Variant(w.Text()); }, [](TMyWait &w, const Variant &v) { w.SetText(v.toString()); });
    p("AdvancedText", "string", [](TMyWait &w) { return Variant(w.AdvancedText()); },
      [](TMyWait &w, const Variant &v) { w.SetAdvancedText(v.toString()); });
    p("VisibleProgress", "boolean", [](TMyWait &w) { return Variant(w.VisibleProgress()); },
      [](TMyWait &w, const Variant &v) { w.SetVisibleProgress(v.toBool()); });
    p("CanStop", "boolean", [](TMyWait &w) { return Variant(w.CanStop()); }, [](TMyWait &w, const Variant &v) { w.SetCanStop(v.toBool()); });
    p("Stopped", "boolean", [](TMyWait &w) { return Variant(w.Stopped()); }, [](TMyWait &w, const Variant &v) { w.SetStopped(v.toBool()); });
    // The setter clamps like the constructor does, so neither way can store a number outside
    // wpDefault to wpEdge.
    p("WaitPosition", "TWaitPosition", [](TMyWait &w) { return Variant(int(w.WaitPosition())); },
      [](TMyWait &w, const Variant &v) { w.SetWaitPosition(tWaitPosition(std::clamp(v.toInt(), int(wpDefault), int(wpEdge)))); });
    p("DisableControlsOnParent", "boolean", [](TMyWait &w) { return Variant(w.DisableControlsOnParent()); },
      [](TMyWait &w, const Variant &v) { w.SetDisableControlsOnParent(v.toBool()); });
    // Declared as word, so both directions go through 16 bits: assigning 65563 stores 27, the part
    // that remains after taking off 65536.
    p("StopKey", "word", [](TMyWait &w) { return ScriptResult::Word(quint16(w.StopKey())); },
      [](TMyWait &w, const Variant &v) { w.SetStopKey(int(quint16(v.toInt()))); });
    p("TimerActive", "boolean", [](TMyWait &w) { return Variant(w.TimerActive()); },
      [](TMyWait &w, const Variant &v) { w.SetTimerActive(v.toBool()); });
}

// ---------------------------------------------------------------- TClientDataSet

ClientDataSet &cds(QObject *o)
{
    ScriptDataSet *w = self<ScriptDataSet>(o);
    // The wrapper hands out its data as a general dataset, and the cast finds out whether a client
    // dataset is behind it. Another kind ends in EInvalidCast and not in a call on the wrong type.
    auto *c = dynamic_cast<ClientDataSet *>(&w->Data());
    if (!c)
        throw EInvalidCast(QStringLiteral("Набор данных не является TClientDataSet"));
    return *c;
}

// The packet format of TDataPacketFormat (dfBinary, dfXML, dfXMLUTF8).
PacketFormat packetFormat(int member) { return member == 0 ? PacketFormat::Binary : PacketFormat::Xml; }

// Replaces the contents from a packet in memory; shared by LoadFromStream and by assignments to
// Data and XMLData.
void loadPacket(ClientDataSet &d, const QByteArray &packet)
{
    d.LoadFromBytes(packet);
    // Has to come after the load. The other operations that replace the contents as a whole, such
    // as CreateDataSet, EmptyDataSet and LoadFromFile, end with the same call.
    d.ForgetChanges();
}

// "array of const" arguments: an array gives its elements, a single value itself.
std::vector<Variant> keyValues(CallContext &c, int i)
{
    const Variant &v = c.Arg(i);
    // FindKey([1, 2]) thus searches with two values and FindKey(1) with a list of one, so the
    // dataset functions always get a list.
    if (v.isArray())
        return c.ArgList(i);
    // An empty argument means no key values at all, not one empty value.
    if (v.isEmpty())
        return {};
    return {v};
}

void registerClientDataSet(ScriptScope &s)
{
    s.AddEnum(QStringLiteral("TDataPacketFormat"), QStringLiteral("dfBinary, dfXML, dfXMLUTF8"));
    // The position of a name gives its bit in the set: ixDescending is third and has bit value 4,
    // ixCaseInsensitive is fourth and has 8. AddIndex below tests exactly these, so the order must
    // not change.
    s.AddEnumSet(QStringLiteral("TIndexOptions"),
                 QStringLiteral("ixPrimary, ixUnique, ixDescending, ixCaseInsensitive,ixExpression, ixNonMaintained"));
    ClassEntry *c = s.AddClass(QStringLiteral("TClientDataSet"), QStringLiteral("TDataset"));
    // Creates the dataset and the wrapper that scripts see, and links the two for key editing.
    c->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
        auto data = std::make_unique<ClientDataSet>();
        // The plain pointer is taken before the unique_ptr is moved into the wrapper, since data
        // is empty afterwards. It still points to the same dataset.
        ClientDataSet *d = data.get();
        auto *w = new ScriptDataSet(std::move(data));
        // Called with a field and a value the script assigns. While a key or range end is being
        // edited, the value goes into the key under the field's name and true is returned;
        // otherwise false says that it was not taken as a key value. The lambda uses d, so it must
        // not outlive the dataset.
        w->KeyWriter = [d](Field &f, const Variant &v) {
            if (d->EditingKey() == ClientDataSet::NoKey)
                return false;
            d->SetKeyValue(f.FieldName(), v);
            return true;
        };
        // With an owner, Qt's parent relation deletes the wrapper together with it. Without one
        // the object starts with no parent.
        if (QObject *owner = ctx.ArgObject(0))
            w->setParent(owner);
        return ScriptResult::Object(w, QStringLiteral("TClientDataSet"));
    });

    using M = std::function<Variant(ClientDataSet &, CallContext &)>;
    // Wraps a function on ClientDataSet as a handler. The object goes through cds at each call, so
    // the check of the dataset kind holds for every method added this way.
    auto m = [c](const char *decl, M fn) {
        method(c, decl, [fn](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return fn(cds(o), ctx); });
    };
    // Turns an action without arguments or result into the form m expects, returning the empty
    // value of a procedure.
    auto none = [](std::function<void(ClientDataSet &)> fn) {
        return [fn](ClientDataSet &d, CallContext &) {
            fn(d);
            return Variant();
        };
    };
    // The options arrive as a set mask and are translated to the flags of the dataset; the texts
    // for descending and case-insensitive fields are passed on separately.
    m("procedure AddIndex(const Name, Fields: string; Options: TIndexOptions; const DescFields: string = ''; "
      "const CaseInsFields: string = ''; const GroupingLevel: Integer = 0)",
      [](ClientDataSet &d, CallContext &c) {
          // of the six options only these two change the order here
          const int mask = ScriptSetMask(c.Arg(2)) & 0x3F;
          // The set [ixDescending, ixCaseInsensitive] has the mask 4 + 8 = 12 and sets both flags,
          // whereas [ixUnique] has the mask 2 and sets none.
          const int options = ((mask & 4) ? ixDescending : 0) | ((mask & 8) ? ixCaseInsensitive : 0);
          d.AddIndex(AsString(c.Arg(0)), AsString(c.Arg(1)), options, AsString(c.Arg(3)), AsString(c.Arg(4)));
          return Variant();
      });
    m("procedure ApplyRange", none([](ClientDataSet &d) { d.ApplyRange(); }));
    m("procedure CancelRange", none([](ClientDataSet &d) { d.CancelRange(); }));
    // ForgetChanges follows the creation, so the order is the same as after a load.
    m("procedure CreateDataSet", none([](ClientDataSet &d) {
          d.CreateDataSet();
          d.ForgetChanges();
      }));
    m("procedure CloneCursor(Source: TClientDataSet; Reset: Boolean; KeepSettings: Boolean = False)", [](ClientDataSet &d, CallContext &c) {
        QObject *src = c.ArgObject(0);
        // A missing source is reported before anything is touched; a source that is a dataset of
        // another kind is refused by cds in the call below.
        if (!src)
            throw EDatabaseError(QStringLiteral("Не указан набор данных для копирования курсора"));
        d.CloneCursor(cds(src));
        d.ForgetChanges();
        return Variant();
    });
    m("procedure DeleteIndex(const Name: string)", [](ClientDataSet &d, CallContext &c) {
        d.DeleteIndex(c.ArgString(0));
        return Variant();
    });
    m("procedure EditRangeEnd", none([](ClientDataSet &d) { d.EditRangeEnd(); }));
    m("procedure EditRangeStart", none([](ClientDataSet &d) { d.EditRangeStart(); }));
    m("procedure EmptyDataSet", none([](ClientDataSet &d) {
          d.EmptyDataSet();
          d.ForgetChanges();
      }));
    // a client dataset of a script has no provider to ask
    m("procedure Execute", none([](ClientDataSet &) { throw EDatabaseError(QString::fromUtf8(NoProvider)); }));
    m("procedure RefreshRecord", none([](ClientDataSet &) { throw EDatabaseError(QString::fromUtf8(NoProvider)); }));
    // Gives False when the key is not found, while FindNearest below returns nothing; both take
    // one value or an array through keyValues.
    m("function FindKey(const KeyValues: array of const): Boolean",
      [](ClientDataSet &d, CallContext &c) { return Variant(d.FindKey(keyValues(c, 0))); });
    m("procedure FindNearest(const KeyValues: array of const)", [](ClientDataSet &d, CallContext &c) {
        d.FindNearest(keyValues(c, 0));
        return Variant();
    });
    m("procedure GetIndexNames(List: TStrings)", [](ClientDataSet &d, CallContext &c) {
        if (ScriptStrings *l = ScriptStringsOf(c.Arg(0))) {
            // The list is emptied first, so names from an earlier call do not pile up. An argument
            // that is no string list skips the block without an error.
            l->List().Clear();
            for (const QString &n : d.IndexNames())
                l->List().Add(n);
            // One notification after the loop covers the clearing and all the added names.
            l->Changed();
        }
        return Variant();
    });
    m("function GotoKey: Boolean", [](ClientDataSet &d, CallContext &) { return Variant(d.GotoKey()); });
    m("procedure GotoNearest", none([](ClientDataSet &d) { d.GotoNearest(); }));
    m("procedure LoadFromFile(const FileName: string = '')", [](ClientDataSet &d, CallContext &c) {
        // An explicit name wins over the FileName property, which is the fallback for an omitted
        // or empty argument. SaveToFile follows the same rule.
        const QString name = c.ArgString(0).isEmpty() ? d.FileName : c.ArgString(0);
        // Neither a name nor a FileName: the call fails here, with the current contents still in
        // place.
        if (name.isEmpty())
            throw EDatabaseError(QStringLiteral("Не указано имя файла набора данных"));
        d.LoadFromFile(name);
        d.ForgetChanges();
        return Variant();
    });
    m("procedure LoadFromStream(Stream: TStream)", [](ClientDataSet &d, CallContext &c) {
        ScriptStream *st = c.ArgObjectAs<ScriptStream>(0);
        if (!st)
            throw EStreamError(QStringLiteral("Не указан поток"));
        // Reads from the current position to the end, not the whole stream: at position 40 of 100
        // bytes the packet is the last 60. A script that has just written the stream must move
        // back to the start first.
        loadPacket(d, st->ReadBytes(st->Size() - st->Position()));
        return Variant();
    });
    // Here too ForgetChanges comes last, after the merge has dealt with the log.
    m("procedure MergeChangeLog", none([](ClientDataSet &d) {
          d.MergeChangeLog();
          d.ForgetChanges();
      }));
    m("procedure RevertRecord", none([](ClientDataSet &d) { d.RevertRecord(); }));
    m("procedure SaveToFile(const FileName: string = ''; Format: TDataPacketFormat = dfBinary)", [](ClientDataSet &d, CallContext &c) {
        const QString name = c.ArgString(0).isEmpty() ? d.FileName : c.ArgString(0);
        if (name.isEmpty())
            throw EDatabaseError(QStringLiteral("Не указано имя файла набора данных"));
        // The format member is reduced to two cases: 0, dfBinary, writes a binary packet, while
        // dfXML and dfXMLUTF8 both write the same XML.
        d.SaveToFile(name, packetFormat(c.ArgInteger(1)));
        return Variant();
    });
    m("procedure SaveToStream(Stream: TStream; Format: TDataPacketFormat = dfBinary)", [](ClientDataSet &d, CallContext &c) {
        ScriptStream *st = c.ArgObjectAs<ScriptStream>(0);
        if (!st)
            throw EStreamError(QStringLiteral("Не указан поток"));
        // The packet is built in memory first and then written in one piece, with the same choice
        // of format as SaveToFile.
        st->WriteBytes(d.SaveToBytes(packetFormat(c.ArgInteger(1))));
        return Variant();
    });
    m("procedure SetKey", none([](ClientDataSet &d) { d.SetKey(); }));
    // Start and end values are converted independently, so one may be an array and the other a
    // single value.
    m("procedure SetRange(const StartValues, EndValues: array of const)", [](ClientDataSet &d, CallContext &c) {
        d.SetRange(keyValues(c, 0), keyValues(c, 1));
        return Variant();
    });
    m("procedure SetRangeEnd", none([](ClientDataSet &d) { d.SetRangeEnd(); }));
    m("procedure SetRangeStart", none([](ClientDataSet &d) { d.SetRangeStart(); }));
    m("function UndoLastChange(FollowChange: Boolean): Boolean",
      [](ClientDataSet &d, CallContext &c) { return Variant(d.UndoLastChange(c.ArgBoolean(0))); });

    using G = std::function<Variant(ClientDataSet &)>;
    using S = std::function<void(ClientDataSet &, const Variant &)>;
    // Adapter for the properties, with the setter optional. Getter and setter both go through cds
    // and so refuse datasets of another kind.
    auto p = [c](const char *name, const char *type, G get, S set = {}) {
        ScriptSetter setter;
        // The wrapper lambda is made just when there is something to call. Wrapping an empty
        // function would give a setter that looks present and throws std::bad_function_call on the
        // first assignment.
        if (set)
            setter = [set](QObject *o, ClassEntry *, const QString &, const Variant &v) { set(cds(o), v); };
        prop(c, name, type, [get](QObject *o, ClassEntry *, const QString &) { return get(cds(o)); }, setter);
    };
    p("ChangeCount", "Integer", [](ClientDataSet &d) { return Variant(d.ChangeCount()); });
    // A closed dataset reads as Null. Together with the setter this makes copying symmetrical:
    // assigning the Data of a closed dataset closes the target.
    p("Data", "OleVariant", [](ClientDataSet &d) { return d.Active() ? Variant(d.Data()) : Variant::null(); },
      [](ClientDataSet &d, const Variant &v) {
          // Null or empty means no packet, so the dataset is closed and nothing is parsed.
          if (v.isNullOrEmpty()) {
              d.Close();
              return;
          }
          // Packets may come as a byte value or as a script string holding bytes; the string is
          // turned back into bytes before loading.
          loadPacket(d, v.type() == Variant::Bytes ? v.toBytes() : ScriptBytesOf(v.toString()));
      });
    // The text form of the contents, in UTF-8 in both directions. A closed dataset gives an empty
    // string here, not Null as Data does, because the property is declared as string.
    p("XMLData", "string", [](ClientDataSet &d) { return d.Active() ? Variant(QString::fromUtf8(d.SaveToBytes(PacketFormat::Xml))) : Variant(QString()); },
      [](ClientDataSet &d, const Variant &v) { loadPacket(d, AsString(v).toUtf8()); });
    p("IndexFieldCount", "Integer", [](ClientDataSet &d) { return Variant(int(d.IndexFields().size())); });
    p("KeyExclusive", "Boolean", [](ClientDataSet &d) { return Variant(d.KeyExclusive()); },
      [](ClientDataSet &d, const Variant &v) { d.SetKeyExclusive(v.toBool()); });
    p("KeyFieldCount", "Integer", [](ClientDataSet &d) { return Variant(d.KeyFieldCount()); },
      [](ClientDataSet &d, const Variant &v) { d.SetKeyFieldCount(v.toInt()); });
    // The property is a 16-bit word, so larger sizes stop at 65535. Without the limit a size of
    // 70000 would be cut to 4464.
    p("KeySize", "Word", [](ClientDataSet &d) { return ScriptResult::Word(quint16(std::min(d.KeySize(), 0xFFFF))); });
    p("LogChanges", "Boolean", [](ClientDataSet &d) { return Variant(d.LogChanges()); },
      [](ClientDataSet &d, const Variant &v) { d.SetLogChanges(v.toBool()); });
    // published properties of the platform's class that the key functions need
    p("IndexName", "string", [](ClientDataSet &d) { return Variant(d.IndexName()); },
      [](ClientDataSet &d, const Variant &v) { d.SetIndexName(AsString(v)); });
    p("IndexFieldNames", "string", [](ClientDataSet &d) { return Variant(d.IndexFieldNames()); },
      [](ClientDataSet &d, const Variant &v) { d.SetIndexFieldNames(AsString(v)); });
    // Plain storage for the name that LoadFromFile and SaveToFile fall back on; setting it neither
    // loads nor saves.
    p("FileName", "string", [](ClientDataSet &d) { return Variant(d.FileName); },
      [](ClientDataSet &d, const Variant &v) { d.FileName = AsString(v); });
}

// ---------------------------------------------------------------- TCustomIniFile

CustomIniFile &iniOf(QObject *o) { return self<ScriptIniFile>(o)->Ini(); }

void registerIniFile(ScriptScope &s)
{
    // The class may already be in the scope; then the members below are added to that entry, and a
    // second class of the same name is avoided.
    ClassEntry *c = s.FindClass(QStringLiteral("TCustomIniFile"));
    if (!c)
        c = s.AddClass(QStringLiteral("TCustomIniFile"), QStringLiteral("TObject"));
    // (a constructor of the class itself is kept; TObject's does not count)
    c->AddConstructor(QStringLiteral("constructor Create(const FileName: String)"), [](QObject *, ClassEntry *cls, const QString &, CallContext &ctx) {
            // The result is labelled with the name of the class the constructor was called on, so
            // a class derived from this one is not reported as TCustomIniFile. The plain name
            // serves when no class entry is passed.
            return ScriptResult::Object(new ScriptIniFile(std::make_unique<IniFile>(ctx.ArgString(0))),
                                        cls ? cls->Name() : QStringLiteral("TCustomIniFile"));
        });
    using M = std::function<Variant(CustomIniFile &, CallContext &)>;
    // Uses AddMethodIfNew, unlike the other classes here, so members that the class already has
    // keep their handlers.
    auto m = [c](const char *decl, M fn) {
        c->AddMethodIfNew(QString::fromUtf8(decl), [fn](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
            return fn(iniOf(o), ctx);
        });
    };
    m("procedure WriteString(const Section, Ident, Value: String)", [](CustomIniFile &i, CallContext &c) {
        i.WriteString(c.ArgString(0), c.ArgString(1), c.ArgString(2));
        return Variant();
    });
    m("function ReadString(const Section, Ident, Default: String): String;",
      [](CustomIniFile &i, CallContext &c) { return Variant(i.ReadString(c.ArgString(0), c.ArgString(1), c.ArgString(2))); });
    m("function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
      [](CustomIniFile &i, CallContext &c) { return Variant(i.ReadInteger(c.ArgString(0), c.ArgString(1), c.ArgInteger(2))); });
    m("procedure WriteInteger(const Section, Ident: String; Value: LongInt)", [](CustomIniFile &i, CallContext &c) {
        i.WriteInteger(c.ArgString(0), c.ArgString(1), c.ArgInteger(2));
        return Variant();
    });
    m("function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
      [](CustomIniFile &i, CallContext &c) { return Variant(i.ReadBool(c.ArgString(0), c.ArgString(1), c.ArgBoolean(2))); });
    m("procedure WriteBool(const Section, Ident: String; Value: Boolean)", [](CustomIniFile &i, CallContext &c) {
        i.WriteBool(c.ArgString(0), c.ArgString(1), c.ArgBoolean(2));
        return Variant();
    });
    m("function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime", [](CustomIniFile &i, CallContext &c) {
        // The value is wrapped by fromDateTime so that the script gets a date and not a bare
        // number; the other date and time readers do the same.
        return Variant::fromDateTime(i.ReadDate(c.ArgString(0), c.ArgString(1), c.ArgDateTime(2)));
    });
    m("procedure WriteDate(const Section, Name: String; Value: TDateTime)", [](CustomIniFile &i, CallContext &c) {
        i.WriteDate(c.ArgString(0), c.ArgString(1), c.ArgDateTime(2));
        return Variant();
    });
    m("function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime", [](CustomIniFile &i, CallContext &c) {
        return Variant::fromDateTime(i.ReadDateTime(c.ArgString(0), c.ArgString(1), c.ArgDateTime(2)));
    });
    m("procedure WriteDateTime(const Section, Name: String; Value: TDateTime)", [](CustomIniFile &i, CallContext &c) {
        i.WriteDateTime(c.ArgString(0), c.ArgString(1), c.ArgDateTime(2));
        return Variant();
    });
    m("function ReadFloat(const Section, Name: String; Default: Double): Double",
      [](CustomIniFile &i, CallContext &c) { return Variant(i.ReadFloat(c.ArgString(0), c.ArgString(1), c.ArgDouble(2))); });
    m("procedure WriteFloat(const Section, Name: String; Value: Double)", [](CustomIniFile &i, CallContext &c) {
        i.WriteFloat(c.ArgString(0), c.ArgString(1), c.ArgDouble(2));
        return Variant();
    });
    // 64-bit values: exact on the program's settings file and the settings table, through a
    // double on any other ini
    m("function ReadInt64(const Section, Name: String; Default: Int64): Int64", [](CustomIniFile &i, CallContext &c) {
        const QString sec = c.ArgString(0), name = c.ArgString(1);
        const qint64 def = c.ArgInt64(2);
        // The two kinds with a 64-bit reader of their own are tried before the general way, which
        // passes through a double.
        if (auto *zv = dynamic_cast<TzvIniFile *>(&i))
            return Variant(zv->ReadInt64(sec, name, def));
        if (auto *db = dynamic_cast<TFIBDBIniFile *>(&i))
            return Variant(db->ReadInt64(sec, name, def));
        // A double holds whole numbers exactly up to 2 to the power of 53. Past that neighbours
        // merge: 9007199254740993 comes back as 9007199254740992. The default value takes the same
        // path.
        return Variant(qint64(i.ReadFloat(sec, name, double(def))));
    });
    m("procedure WriteInt64(const Section, Name: String; Value: Int64)", [](CustomIniFile &i, CallContext &c) {
        const QString sec = c.ArgString(0), name = c.ArgString(1);
        const qint64 v = c.ArgInt64(2);
        // Follows the same order of cases as ReadInt64, so a value is read back by the route it
        // was written. A kind added to one has to be added to the other.
        if (auto *zv = dynamic_cast<TzvIniFile *>(&i))
            zv->WriteInt64(sec, name, v);
        else if (auto *db = dynamic_cast<TFIBDBIniFile *>(&i))
            db->WriteInt64(sec, name, v);
        else
            i.WriteFloat(sec, name, double(v));
        return Variant();
    });
    m("function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime", [](CustomIniFile &i, CallContext &c) {
        return Variant::fromDateTime(i.ReadTime(c.ArgString(0), c.ArgString(1), c.ArgDateTime(2)));
    });
    m("procedure WriteTime(const Section, Name: String; Value: TDateTime);", [](CustomIniFile &i, CallContext &c) {
        i.WriteTime(c.ArgString(0), c.ArgString(1), c.ArgDateTime(2));
        return Variant();
    });
    m("function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer", [](CustomIniFile &i, CallContext &c) {
        QByteArray bytes;
        // The data is read into a byte buffer first and then copied to the stream. The count is
        // returned even if the script passed no stream.
        const int n = i.ReadBinaryStream(c.ArgString(0), c.ArgString(1), bytes);
        if (ScriptStream *st = c.ArgObjectAs<ScriptStream>(2))
            st->WriteBytes(bytes);
        return Variant(n);
    });
    m("procedure WriteBinaryStream(const Section, Name: String; Value: TStream)", [](CustomIniFile &i, CallContext &c) {
        QByteArray bytes;
        // Takes the bytes from the stream's current position to its end, as LoadFromStream does.
        // Without a stream the buffer stays empty and an empty value is written.
        if (ScriptStream *st = c.ArgObjectAs<ScriptStream>(2))
            bytes = st->ReadBytes(st->Size() - st->Position());
        i.WriteBinaryStream(c.ArgString(0), c.ArgString(1), bytes);
        return Variant();
    });
    // Differs from ReadSectionValues in what lands in the list: the values alone, without their
    // names.
    m("procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)", [](CustomIniFile &i, CallContext &c) {
        ScriptStrings *target = ScriptStringsOf(c.Arg(1));
        if (!target)
            return Variant();
        StringList lines;
        // Read into a local list, so the target is not cleared until the section has been read.
        i.ReadSectionValues(c.ArgString(0), lines);
        StringList &l = target->List();
        l.Clear();
        for (int k = 0; k < lines.Count(); ++k) {
            const QString line = lines[k];
            // Splits at the first equals sign, so A=b=c gives b=c.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // A line without an equals sign still adds an empty entry, which keeps entry k of the
            // result in step with line k of the section.
            l.Add(eq < 0 ? QString() : line.mid(eq + 1));
        }
        target->Changed();
        return Variant();
    });
    m("function SectionExists(const Section: String): Boolean",
      [](CustomIniFile &i, CallContext &c) { return Variant(i.SectionExists(c.ArgString(0))); });
    m("procedure DeleteKey(const Section, Ident: String)", [](CustomIniFile &i, CallContext &c) {
        i.DeleteKey(c.ArgString(0), c.ArgString(1));
        return Variant();
    });
    m("function ValueExists(const Section, Ident: String): Boolean",
      [](CustomIniFile &i, CallContext &c) { return Variant(i.ValueExists(c.ArgString(0), c.ArgString(1))); });
    // Common frame for methods that fill a script's list. The read goes into a local list first,
    // so an exception during it leaves the script's list as it was. If the argument is no string
    // list, the read is not run at all.
    auto fillList = [](CallContext &c, int arg, const std::function<void(StringList &)> &read) {
        ScriptStrings *target = ScriptStringsOf(c.Arg(arg));
        if (!target)
            return;
        StringList lines;
        read(lines);
        target->List().Clear();
        target->List().AddStrings(lines);
        // Sent once after clearing and filling, so listeners do not see a half-filled list through
        // this call.
        target->Changed();
    };
    // fillList is captured by value, because the handler outlives the register function. The inner
    // lambda may capture by reference, as it runs and ends within the call.
    m("procedure ReadSection(const Section: String; Strings: TStrings)", [fillList](CustomIniFile &i, CallContext &c) {
        fillList(c, 1, [&](StringList &l) { i.ReadSection(c.ArgString(0), l); });
        return Variant();
    });
    m("procedure ReadSections(Strings: TStrings)", [fillList](CustomIniFile &i, CallContext &c) {
        fillList(c, 0, [&](StringList &l) { i.ReadSections(l); });
        return Variant();
    });
    m("procedure ReadSectionValues(const Section: String; Strings: TStrings)", [fillList](CustomIniFile &i, CallContext &c) {
        fillList(c, 1, [&](StringList &l) { i.ReadSectionValues(c.ArgString(0), l); });
        return Variant();
    });
    m("procedure EraseSection(const Section: String)", [](CustomIniFile &i, CallContext &c) {
        i.EraseSection(c.ArgString(0));
        return Variant();
    });
}

// ---------------------------------------------------------------- TActiveScript

void registerActiveScript(ScriptScope &s)
{
    // the scripting host runs VBScript and JScript: not here, so no object of it is ever made
    const H refuse = [](QObject *, ClassEntry *, const QString &, CallContext &) -> Variant {
        // The constructor and the three methods share this handler, so each of them raises the
        // same error text.
        throw Exception(QString::fromUtf8(NoActiveScripts));
    };
    // The class is still declared with its members, so the scope knows the name; the refusal comes
    // when a member is used.
    ClassEntry *c = s.AddClass(QStringLiteral("TActiveScript"), QStringLiteral("TComponent"));
    c->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), refuse);
    const ScriptGetter noValue = [](QObject *, ClassEntry *, const QString &) -> Variant {
        throw Exception(QString::fromUtf8(NoActiveScripts));
    };
    // Reading and writing both raise the error. The two properties below are declared without a
    // setter and refuse on reading.
    prop(c, "UseGlobalException", "Boolean", noValue, [](QObject *, ClassEntry *, const QString &, const Variant &) {
        throw Exception(QString::fromUtf8(NoActiveScripts));
    });
    prop(c, "ErrorMSG", "string", noValue);
    prop(c, "ErrorPOS", "string", noValue);
    method(c, "Procedure ExecScript(ScriptFile: String)", refuse);
    method(c, "Procedure SetVariable(Name: String; Value: Variant)", refuse);
    method(c, "Procedure ShowStatistics", refuse);
}

// ---------------------------------------------------------------- TStringStream

// A memory stream of text in one code page.
class ScriptStringStream : public ScriptMemoryStream
{
public:
    // Takes the number as it is, without a check; the script constructor tests it with Known and
    // replaces 0 by 1251 beforehand.
    explicit ScriptStringStream(int codePage) : CodePage(codePage) {}
    // Turns text into the bytes of the stream's code page. For 1200 these are the raw UTF-16 units
    // in the machine's byte order, two bytes each: on a little-endian system the letter Я, U+042F,
    // becomes 2F 04. Other numbers go through the table that page() picks.
    QByteArray Encode(const QString &s) const
    {
        switch (CodePage) {
        case 65001: return s.toUtf8();
        case 1200: return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
        default: return Codepage::fromUnicode(s, page());
        }
    }
    // The reverse of Encode, with the same three cases; a code page added to one must be added to
    // the other. For 1200 the length is halved, so an odd last byte is dropped: five bytes give
    // two characters.
    QString Decode(const QByteArray &b) const
    {
        switch (CodePage) {
        case 65001: return QString::fromUtf8(b);
        case 1200: return QString(reinterpret_cast<const QChar *>(b.constData()), b.size() / 2);
        default: return Codepage::toUnicode(b, page());
        }
    }
    // Lists the numbers the script constructor accepts. 0 is among them as a way to ask for the
    // default page. This check matters because page() would treat an unlisted number as 1251.
    static bool Known(int cp) { return cp == 0 || cp == 1251 || cp == 866 || cp == 20866 || cp == 65001 || cp == 1200; }
    int CodePage;

private:
    Codepage::Page page() const
    {
        // Just the single-byte pages get here, since Encode and Decode handle 65001 and 1200
        // themselves. What is neither 866 nor 20866 is taken as 1251.
        return CodePage == 866 ? Codepage::Cp866 : CodePage == 20866 ? Codepage::Koi8r : Codepage::Cp1251;
    }
};

void registerStringStream(ScriptScope &s)
{
    // A null result means that the class exists already; the existing entry is then fetched and
    // gets the members below.
    ClassEntry *c = s.AddClassIfNew(QStringLiteral("TStringStream"), QStringLiteral("TMemoryStream"));
    if (!c)
        c = s.FindClass(QStringLiteral("TStringStream"));
    c->AddConstructor(QStringLiteral("constructor Create(AString :string = ''; ACodePage :integer = 1251 {CP_UTF8 = 65001})"),
                      [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
        const int cp = ctx.ArgAsInteger(1);
        // Tested before the stream is created, so a refused code page leaves no object behind.
        if (!ScriptStringStream::Known(cp))
            throw EConvertError(QStringLiteral("Кодовая страница %1 не поддерживается").arg(cp));
        // From here on the stream holds a concrete page number and never 0.
        auto *st = new ScriptStringStream(cp == 0 ? 1251 : cp);
        // The stream encodes the text itself, so its contents match the page that ReadString and
        // DataString decode with later.
        st->SetData(st->Encode(AsString(ctx.Arg(0))));
        return ScriptResult::Object(st, QStringLiteral("TStringStream"));
    });
    method(c, "function ReadString(Count :integer) :string", [](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
        auto *st = self<ScriptStringStream>(o);
        // Count is in bytes, not characters: under 65001 the letter Я needs two, so ReadString(2)
        // yields that one letter. A negative count is treated as 0.
        return Variant(st->Decode(st->ReadBytes(std::max(0, ctx.ArgAsInteger(0)))));
    });
    method(c, "procedure WriteString(const AString :string)", [](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
        auto *st = self<ScriptStringStream>(o);
        // The text is encoded with the stream's own page, so pieces written one after another
        // share one encoding.
        st->WriteBytes(st->Encode(ctx.ArgString(0)));
        return Variant();
    });
    prop(c, "DataString", "string", [](QObject *o, ClassEntry *, const QString &) {
        auto *st = self<ScriptStringStream>(o);
        // Decodes the whole contents whatever the position is, while ReadString takes just the
        // next bytes.
        return Variant(st->Decode(st->Data()));
    });
}

// ---------------------------------------------------------------- TJvCreateProcess

void registerCreateProcess(ScriptScope &s)
{
    // Registered as the parent for the launcher class below, unless another module has brought it
    // already.
    s.AddClassIfNew(QStringLiteral("TJvComponent"), QStringLiteral("TComponent"));
    s.AddEnum(QStringLiteral("TJvCPSState"), QStringLiteral("psReady, psRunning, psWaiting"));
    // One string feeds both the enumeration and the set, so the members and their bits cannot
    // drift apart; the console options below are handled the same way.
    const QString flags = QStringLiteral("cfDefaultErrorMode, cfNewConsole, cfNewProcGroup, cfSeparateWdm, cfSharedWdm, "
                                         "cfSuspended, cfUnicode, cfDetached");
    s.AddEnum(QStringLiteral("TJvCPSFlag"), flags);
    s.AddEnumSet(QStringLiteral("TJvCPSFlags"), flags);
    s.AddEnum(QStringLiteral("TJvProcessPriority"), QStringLiteral("ppIdle, ppNormal, ppHigh, ppRealTime, ppBelowNormal, ppAboveNormal"));
    const QString options = QStringLiteral("coOwnerData, coRedirect, coSeparateError");
    s.AddEnum(QStringLiteral("TJvConsoleOption"), options);
    s.AddEnumSet(QStringLiteral("TJvConsoleOptions"), options);
    s.AddEnum(QStringLiteral("TJvCPSShowWindow"), QStringLiteral("swHide, swMinimize, swMaximize, swNormal"));
    s.AddClass(QStringLiteral("TJvCPSStartupInfo"), QStringLiteral("TPersistent"));

    ClassEntry *c = s.AddClass(QStringLiteral("TJvCreateProcess"), QStringLiteral("TjvComponent"), &TJvCreateProcess::staticMetaObject);
    c->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
        // Argument 0 is the owner, which the launcher's constructor receives directly, whereas the
        // dataset above sets its parent in a separate step.
        return ScriptResult::Object(new TJvCreateProcess(ctx.ArgObject(0)), QStringLiteral("TJvCreateProcess"));
    });
    using M = std::function<Variant(TJvCreateProcess &, CallContext &)>;
    auto m = [c](const char *decl, M fn) {
        // If the object turns out not to be a launcher, the method does nothing and returns an
        // empty value.
        method(c, decl, [fn](QObject *o, ClassEntry *, const QString &, CallContext &ctx) -> Variant {
            auto *p = self<TJvCreateProcess>(o);
            return p ? fn(*p, ctx) : Variant();
        });
    };
    m("function CloseApplication(SendQuit: Boolean = False): Boolean",
      [](TJvCreateProcess &p, CallContext &c) { return Variant(p.CloseApplication(c.ArgBoolean(0))); });
    m("procedure CloseWrite", [](TJvCreateProcess &p, CallContext &) { p.CloseWrite(); return Variant(); });
    m("procedure Run", [](TJvCreateProcess &p, CallContext &) { p.Run(); return Variant(); });
    m("procedure StopWaiting", [](TJvCreateProcess &p, CallContext &) { p.StopWaiting(); return Variant(); });
    m("procedure Terminate", [](TJvCreateProcess &p, CallContext &) { p.Terminate(); return Variant(); });
    m("procedure TerminateTree", [](TJvCreateProcess &p, CallContext &) { p.TerminateTree(); return Variant(); });
    m("function Write(const S: String): Boolean", [](TJvCreateProcess &p, CallContext &c) { return Variant(p.Write(c.ArgString(0))); });
    m("function WriteLn(const S: String): Boolean", [](TJvCreateProcess &p, CallContext &c) { return Variant(p.WriteLn(c.ArgString(0))); });

    // the two sets cross as bit masks
    prop(c, "ConsoleOptions", "TJvConsoleOptions",
         [](QObject *o, ClassEntry *, const QString &) { return Variant(self<TJvCreateProcess>(o)->ConsoleOptions); },
         [](QObject *o, ClassEntry *, const QString &, const Variant &v) { self<TJvCreateProcess>(o)->ConsoleOptions = ScriptSetMask(v) & 7; });
    // Masked to the eight declared flags: cfDetached is the eighth and has the value 128, and
    // higher bits are dropped. ConsoleOptions keeps three bits in the same way.
    prop(c, "CreationFlags", "TJvCPSFlags",
         [](QObject *o, ClassEntry *, const QString &) { return Variant(self<TJvCreateProcess>(o)->CreationFlags); },
         [](QObject *o, ClassEntry *, const QString &, const Variant &v) { self<TJvCreateProcess>(o)->CreationFlags = ScriptSetMask(v) & 0xFF; });
    // Adapter for properties without a setter; assignments to them are not provided for.
    auto ro = [c](const char *name, const char *type, std::function<Variant(TJvCreateProcess &)> get) {
        prop(c, name, type, [get](QObject *o, ClassEntry *, const QString &) { return get(*self<TJvCreateProcess>(o)); });
    };
    // the process information record: this system has process ids and no handles, so the
    // handle of the process is its id and that of its main thread its id as well
    ro("ProcessInfoHProcess", "integer", [](TJvCreateProcess &p) { return Variant(int(p.ProcessId())); });
    ro("ProcessInfoHThread", "integer", [](TJvCreateProcess &p) { return Variant(int(p.ProcessId())); });
    ro("ProcessInfodwProcessId", "integer", [](TJvCreateProcess &p) { return Variant(int(p.ProcessId())); });
    ro("ProcessInfodwThreadId", "integer", [](TJvCreateProcess &p) { return Variant(int(p.ProcessId())); });
    // Passed as a number, so the members of the state type must keep the order of the names
    // declared for TJvCPSState above.
    ro("State", "TJvCPSState", [](TJvCreateProcess &p) { return Variant(int(p.State())); });
    // Shows the launcher's own output list through a string list wrapper. The wrapper is looked up
    // among the children of the launcher and made when none is there, so repeated reads need not
    // create another one each time.
    ro("ConsoleOutput", "TStrings", [](TJvCreateProcess &p) {
        ScriptStrings *lines = nullptr;
        for (QObject *child : p.children())
            if ((lines = dynamic_cast<ScriptStrings *>(child)))
                break;
        // The loop leaves null here when no child is a string list, because each failed cast
        // overwrites the variable.
        if (!lines)
            lines = new ScriptStrings(&p.ConsoleOutput(), &p);
        // The wrapper refers to the launcher's list and not to a snapshot, so the script must not
        // use it after the launcher is gone.
        return ScriptResult::Object(lines, QStringLiteral("TStrings"));
    });
    // the launcher reads the pipes itself: there are no reader objects to hand out
    ro("InputReader", "TObject", [](TJvCreateProcess &) { return Variant(0); });
    // The number 0 stands for nil in an object property, as for InputReader.
    ro("ErrorReader", "TObject", [](TJvCreateProcess &) { return Variant(0); });
}

// Registers everything in a fixed sequence. The window library's two parts run at their own places
// in it, so the edits and the grid are declared between the classes of this module.
void objectsModule(ScriptScope &s)
{
    registerException(s);
    registerWaitCursor(s);
    registerMyWait(s);
    registerClientDataSet(s);
    fsfunc::RunWidgetPart(fsfunc::WidgetPart::ValidateEdits, s);
    registerIniFile(s);
    registerActiveScript(s);
    fsfunc::RunWidgetPart(fsfunc::WidgetPart::DBGrid, s);
    // Clear is added just if an earlier module has declared TField; otherwise this step is left
    // out.
    if (ClassEntry *f = s.FindClass(QStringLiteral("TField")))
        f->AddMethod(QStringLiteral("procedure Clear"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
            auto *sf = self<ScriptField>(o);
            Field &fld = sf->Get();
            // The check stands before Clear, so if it throws, the field still has its value.
            sf->Owner().CheckWritable();
            fld.Clear();
            return Variant();
        });
    registerStringStream(s);
    registerCreateProcess(s);
}
} // namespace fs_objects

// The one function outside the namespace; it keeps the naming of the other modules' registration
// functions.
void RegisterTcallmethodclassObjects(ScriptScope &scope) { fs_objects::objectsModule(scope); }
