// The transfer threads for scripts: a script creates a TzvFTPThread or TzvCopyFilesThread, sets
// its published properties, hooks OnTerminate or names an OnTerminateScript, and starts it;
// zvFTPGetCount and zvCFGetCount tell how many runs are in progress.
#include "ChannelScriptModules.h"

#include "CommandRunner.h"
#include "ScriptRegistry.h"
#include "ScriptStrings.h"
#include "ServiceRegistry.h"
#include "fsObjects.h"
#include "zvCopyFilesThread.h"
#include "zvFTPThread.h"

#include <QMetaProperty>

namespace {

const QString kCategory = QStringLiteral("CommonUtils(Drontex)");

template <class T> T *as(QObject *o) { return CallContext::Cast<T>(o); }

// The published properties of the class and its transfer-thread ancestors.
void publish(ClassEntry *c, const QMetaObject &meta)
{
    // A meta-object's property count includes the inherited ones, so starting at QThread's count
    // skips the properties of QThread and QObject and begins with the first one declared below
    // them.
    for (int i = QThread::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        // An own copy of the name, captured by value, because the getter and setter are called
        // long after this loop has ended.
        const QByteArray name = p.name();
        // A property of a type outside the four cases below, a double for example, is declared to
        // scripts as Variant.
        QString type = QStringLiteral("Variant");
        switch (p.metaType().id()) {
        case QMetaType::Bool: type = QStringLiteral("Boolean"); break;
        case QMetaType::Int: type = QStringLiteral("Integer"); break;
        case QMetaType::LongLong: type = QStringLiteral("Int64"); break;
        case QMetaType::QString: type = QStringLiteral("String"); break;
        default: break;
        }
        // Stays empty for a property that cannot be written, and is passed on in that state.
        ScriptSetter setter;
        if (p.isWritable())
            setter = [name](QObject *o, ClassEntry *, const QString &, const Variant &v) {
                if (o)
                    o->setProperty(name.constData(), v.toQVariant());
            };
        c->AddPropertyIfNew(QString::fromLatin1(name), type,
                            [name](QObject *o, ClassEntry *, const QString &) {
                                // Reads through the meta-object by name, so one lambda serves
                                // properties of all types; without an object the script gets an
                                // empty Variant.
                                return o ? Variant::fromQVariant(o->property(name.constData())) : Variant();
                            },
                            setter);
    }
}

// What both thread classes offer besides their properties: ExceptionMessage, OnTerminate, Start.
void threadMembers(ClassEntry *c, const QString &className)
{
    c->AddMethod(QStringLiteral("function ExceptionMessage :string"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
        return Variant(as<TzvTransferThread>(o)->ExceptionMessage());
    });
    // The className parameter lets one implementation serve both thread classes: the handler's
    // Sender carries the concrete script class, such as TzvFTPThread, so a script can use its
    // members.
    c->AddEvent(QStringLiteral("OnTerminate"), [className](QObject *o, ScriptEventHandler h) {
        auto *t = as<TzvTransferThread>(o);
        // An empty handler unhooks the event. Wrapping it instead would leave a callable
        // OnTerminate that fails when the thread ends.
        if (!h) {
            t->OnTerminate = nullptr;
            return;
        }
        // The script handler is captured by value, so it lives as long as the thread's OnTerminate
        // holds it.
        t->OnTerminate = [h, className](TzvTransferThread *sender) {
            std::vector<Variant> args{ScriptResult::Object(sender, className)};
            h(args);
        };
    });
    // Adds Start only if the class entry has no member of that name yet, so an existing one is not
    // declared twice.
    if (!c->HasMember(QStringLiteral("START")))
        c->AddMethod(QStringLiteral("procedure Start"), [](QObject *o, ClassEntry *, const QString &, CallContext &) {
            as<TzvTransferThread>(o)->Start();
            return Variant();
        });
}

// Both modules call this, in either order, so each enumeration is looked up before it is added. It
// has to run before the class is declared, as the FTP constructor names TFTPEngine.
void addEnums(ScriptScope &scope, bool withEngine)
{
    if (!scope.Find(QStringLiteral("TWorkMode")))
        scope.AddEnum(QStringLiteral("TWorkMode"), QStringLiteral("wmRead, wmWrite"));
    if (!scope.Find(QStringLiteral("TLockingErrorType")))
        scope.AddEnum(QStringLiteral("TLockingErrorType"), QStringLiteral("letNoErrors,letWarning,letException"));
    // The constructor casts the script's number straight to the C++ TFTPEngine, so the order of
    // these names must match that enumeration.
    if (withEngine && !scope.Find(QStringLiteral("TFTPEngine")))
        scope.AddEnum(QStringLiteral("TFTPEngine"), QStringLiteral("ftpEnIndy,ftpEnSynapse,ftpEnICS"));
}

using FtpCall = std::function<Variant(TzvFTPThread &, CallContext &)>;

// Spares the FTP methods below the casting of the script object: each of them receives the thread
// by reference and the call's arguments.
void ftpMethod(ClassEntry *c, const char *declaration, FtpCall call)
{
    c->AddMethod(QString::fromUtf8(declaration), [call](QObject *o, ClassEntry *, const QString &, CallContext &ctx) {
        return call(*as<TzvFTPThread>(o), ctx);
    });
}

// Returns the list inside the script's own object, not a copy, so what the thread puts into it is
// what the script sees. An argument that is no string list raises an exception before any FTP
// command is sent.
StringList *listArg(CallContext &c, int i)
{
    ScriptStrings *s = ScriptStringsOf(c.Arg(i));
    if (!s)
        throw Exception(QStringLiteral("Список не задан"));
    return &s->List();
}

// Enumerations come first, then the class with its published properties, constructor and shared
// members, and last the FTP commands. Default arguments are applied in the lambdas by testing
// Count, so a default in a declaration and the one in its lambda have to be changed together.
void ftpModule(ScriptScope &scope)
{
    addEnums(scope, true);
    const QString cls = QStringLiteral("TzvFTPThread");
    ClassEntry *c = scope.AddClass(cls, QStringLiteral("TObject"));
    publish(c, TzvFTPThread::staticMetaObject);
    c->AddConstructor(QStringLiteral("constructor Create(pEngine :TFTPEngine = ftpEnIndy)"),
                      [cls](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
                          // With no argument the engine is 0, the first name of the enumeration,
                          // which agrees with the declared default ftpEnIndy.
                          const int engine = ctx.Count() > 0 ? ctx.ArgInteger(0) : 0;
                          return ScriptResult::Object(new TzvFTPThread(TFTPEngine(engine)), cls);
                      });
    threadMembers(c, cls);
    ftpMethod(c, "function Connect :boolean", [](TzvFTPThread &t, CallContext &) { return Variant(t.Connect()); });
    // The size goes back as Int64, since a file over 2 GB does not fit a 32-bit integer.
    ftpMethod(c, "function Size(Filename :string) :int64", [](TzvFTPThread &t, CallContext &a) {
        return ScriptResult::Int64(t.Size(a.ArgString(0)));
    });
    ftpMethod(c, "function DirSize(const DirName :string; const ASpecifier: string = ''; Recurse :boolean = true) :int64",
              [](TzvFTPThread &t, CallContext &a) {
                  // DirSize('/in') therefore runs with an empty specifier and with recursion, as
                  // the declaration promises.
                  return ScriptResult::Int64(t.DirSize(a.ArgString(0), a.Count() > 1 ? a.ArgString(1) : QString(),
                                                       a.Count() > 2 ? a.ArgBoolean(2) : true));
              });
    ftpMethod(c, "procedure Delete(Filename :string)", [](TzvFTPThread &t, CallContext &a) {
        t.Delete(a.ArgString(0));
        return Variant();
    });
    ftpMethod(c, "procedure List(ADest: TStrings; const ASpecifier: string = ''; ADetails: Boolean = True)",
              [](TzvFTPThread &t, CallContext &a) {
                  // The list argument is checked while the call is prepared; a missing third
                  // argument asks for details.
                  t.List(listArg(a, 0), a.Count() > 1 ? a.ArgString(1) : QString(), a.Count() > 2 ? a.ArgBoolean(2) : true);
                  return Variant();
              });
    ftpMethod(c, "procedure GetFileList(ADest :tstrings; const ASpecifier :string = '')", [](TzvFTPThread &t, CallContext &a) {
        t.GetFileList(listArg(a, 0), a.Count() > 1 ? a.ArgString(1) : QString());
        return Variant();
    });
    ftpMethod(c, "procedure GetDirList(ADest :tStrings; const ASpecifier :string = '')", [](TzvFTPThread &t, CallContext &a) {
        t.GetDirList(listArg(a, 0), a.Count() > 1 ? a.ArgString(1) : QString());
        return Variant();
    });
    ftpMethod(c, "function  FileDate(const AFileName : String; const AsGMT : Boolean = False): TDateTime",
              [](TzvFTPThread &t, CallContext &a) {
                  // The count is tested first, so a missing AsGMT gives false without reading an
                  // argument that is not there.
                  return ScriptResult::DateTime(t.FileDate(a.ArgString(0), a.Count() > 1 && a.ArgBoolean(1)));
              });
    ftpMethod(c, "procedure MakeDir(const ADirName: string)", [](TzvFTPThread &t, CallContext &a) {
        t.MakeDir(a.ArgString(0));
        return Variant();
    });
    ftpMethod(c, "procedure ForceDir(const ADirName :string)", [](TzvFTPThread &t, CallContext &a) {
        t.ForceDir(a.ArgString(0));
        return Variant();
    });
    ftpMethod(c, "function DirExists(const ADirName :string) :boolean", [](TzvFTPThread &t, CallContext &a) {
        return Variant(t.DirExists(a.ArgString(0)));
    });
    ftpMethod(c, "procedure RemoveDir(const ADirName: string)", [](TzvFTPThread &t, CallContext &a) {
        t.RemoveDir(a.ArgString(0));
        return Variant();
    });
    ftpMethod(c, "procedure Rename(const ASourceFile, ADestFile: string)", [](TzvFTPThread &t, CallContext &a) {
        t.Rename(a.ArgString(0), a.ArgString(1));
        return Variant();
    });
    ftpMethod(c, "procedure ChangeDir(const ADirName: string)", [](TzvFTPThread &t, CallContext &a) {
        t.ChangeDir(a.ArgString(0));
        return Variant();
    });
    ftpMethod(c, "procedure ChangeDirUp", [](TzvFTPThread &t, CallContext &) {
        t.ChangeDirUp();
        return Variant();
    });
    ftpMethod(c, "procedure Noop", [](TzvFTPThread &t, CallContext &) {
        t.Noop();
        return Variant();
    });
    ftpMethod(c, "procedure Abort", [](TzvFTPThread &t, CallContext &) {
        t.Abort();
        return Variant();
    });
    ftpMethod(c, "function Terminated :boolean", [](TzvFTPThread &t, CallContext &) { return Variant(t.Terminated()); });
    ftpMethod(c, "function GetCurrHost: string", [](TzvFTPThread &t, CallContext &) { return Variant(t.GetCurrHost()); });
    ftpMethod(c, "function GetCurrPassive: boolean", [](TzvFTPThread &t, CallContext &) { return Variant(t.GetCurrPassive()); });
    ftpMethod(c, "function GetCurrPassword: string", [](TzvFTPThread &t, CallContext &) { return Variant(t.GetCurrPassword()); });
    // The port is text for scripts in both directions; SetCurrPort takes a string as well.
    ftpMethod(c, "function GetCurrPort: string", [](TzvFTPThread &t, CallContext &) { return Variant(t.GetCurrPort()); });
    ftpMethod(c, "function GetCurrUsername: string", [](TzvFTPThread &t, CallContext &) { return Variant(t.GetCurrUsername()); });
    ftpMethod(c, "procedure SetCurrHost(const Value: string)", [](TzvFTPThread &t, CallContext &a) {
        t.SetCurrHost(a.ArgString(0));
        return Variant();
    });
    ftpMethod(c, "procedure SetCurrPassive(const Value: boolean)", [](TzvFTPThread &t, CallContext &a) {
        t.SetCurrPassive(a.ArgBoolean(0));
        return Variant();
    });
    ftpMethod(c, "procedure SetCurrPassword(const Value: string)", [](TzvFTPThread &t, CallContext &a) {
        t.SetCurrPassword(a.ArgString(0));
        return Variant();
    });
    ftpMethod(c, "procedure SetCurrPort(const Value: string)", [](TzvFTPThread &t, CallContext &a) {
        t.SetCurrPort(a.ArgString(0));
        return Variant();
    });
    ftpMethod(c, "procedure SetCurrUsername(const Value: string)", [](TzvFTPThread &t, CallContext &a) {
        t.SetCurrUsername(a.ArgString(0));
        return Variant();
    });
    // Read and written as a plain member of the common thread class rather than through the
    // meta-object. It is added after publish, and AddPropertyIfNew allows for the name being there
    // already.
    c->AddPropertyIfNew(QStringLiteral("FreeOnTerminate"), QStringLiteral("boolean"),
                        [](QObject *o, ClassEntry *, const QString &) { return Variant(as<TzvTransferThread>(o)->FreeOnTerminate); },
                        [](QObject *o, ClassEntry *, const QString &, const Variant &v) {
                            as<TzvTransferThread>(o)->FreeOnTerminate = v.toBool();
                        });
    scope.AddMethod(QStringLiteral("function zvFTPGetCount :integer"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &) { return Variant(zvFTPGetCount()); }, kCategory,
                    QStringLiteral("Возвращает количество выполняемых в данный момент задач объектами класса TzvFTPThread"));
}

// Follows ftpModule without the engine enumeration and without commands of its own: a script sets
// the published properties and calls Start.
void copyModule(ScriptScope &scope)
{
    addEnums(scope, false);
    const QString cls = QStringLiteral("TzvCopyFilesThread");
    ClassEntry *c = scope.AddClass(cls, QStringLiteral("TObject"));
    publish(c, TzvCopyFilesThread::staticMetaObject);
    c->AddConstructor(QStringLiteral("constructor Create"), [cls](QObject *, ClassEntry *, const QString &, CallContext &) {
        return ScriptResult::Object(new TzvCopyFilesThread, cls);
    });
    threadMembers(c, cls);
    scope.AddMethod(QStringLiteral("function zvCFGetCount :integer"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &) { return ScriptResult::Int64(zvCFGetCount()); },
                    kCategory,
                    QStringLiteral("Возвращает количество выполняемых в данный момент задач объектами класса TzvCopyFilesThread"));
}

// The end script of a thread: a script file or a stored script run by the command runner with
// the thread as "SelfThread" and "Sender".
void runEndScript(const QString &script, QObject *thread, const QString &className)
{
    // The runner is looked up at each run, so it may be installed after the modules are
    // registered. Without one the end script fails with a message instead of being skipped
    // silently.
    auto runner = GetService<ICommandRunner>();
    if (!runner)
        throw Exception(QStringLiteral("Исполнитель сценариев не установлен"));
    // One wrapped reference to the thread serves both parameters, so SelfThread and Sender are the
    // same object in the script.
    const Variant self = fs::objectToVariant(thread, className);
    // Names and values are paired by position, and each name carries its script type after a
    // colon, for example "SelfThread:TzvFTPThread".
    runner->ExecuteCommandEx(script, 3, {QStringLiteral("SelfThread:") + className, QStringLiteral("Sender:") + className},
                             {self, self}, true);
}

} // namespace

void RegisterTransferScriptModules()
{
    // AddOnce makes a repeated call harmless to the list. The functions themselves are handed
    // over, and the classes are built when one is called with a scope.
    ScriptModuleList &list = ScriptModuleList::instance();
    list.AddOnce(ScriptModuleSlot::Library, QStringLiteral("TCallMethodZVFTPThread"), ftpModule);
    list.AddOnce(ScriptModuleSlot::Library, QStringLiteral("TCallMethodCopyFilesThread"), copyModule);
    // The threads get the runner as a callback, which keeps the command runner and the script
    // wrappers out of the thread code.
    SetTransferScriptRunner(runEndScript);
}
