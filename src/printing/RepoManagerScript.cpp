/*
 * Makes the report manager usable from scripts by registering the class TRepoManager, two
 * enumerations and two functions into a script scope. RepoManagerScriptModule does the
 * registering, and RegisterRepoManagerScriptModule hands it to the module list. A callback that
 * works on a manager receives a bare QObject and passes it through managerOf, which either yields
 * the manager or raises an exception. Plain fields and events go through pointer-to-member
 * helpers, while data sets travel as their DataSource objects, kept as properties on the manager.
 */
#include "RepoManagerScript.h"

#include "DataSource.h"
#include "Exceptions.h"
#include "RepoManager.h"
#include "ScriptRegistry.h"

#include <QPointer>

namespace {

// Callers use the returned reference without a check of their own, because a failed cast raises
// here and never reaches them.
TRepoManager &managerOf(QObject *instance)
{
    TRepoManager *m = CallContext::Cast<TRepoManager>(instance);
    if (!m)
        throw Exception(QStringLiteral("Объект TRepoManager не создан"));
    return *m;
}

// A data set reaches scripts as its data source; the manager keeps the source it was given.
const char *sourceProperty(bool master) { return master ? "scriptDataSource" : "scriptSubDataSource"; }

// Reads back the object that dataSetSetter stored under the same property name. Only that property
// is consulted, not the manager's data set, and with nothing stored the script gets a null object.
ScriptGetter dataSetGetter(bool master)
{
    return [master](QObject *instance, ClassEntry *, const QString &) {
        QObject *src = managerOf(instance).property(sourceProperty(master)).value<QObject *>();
        return ScriptResult::Object(src);
    };
}

ScriptSetter dataSetSetter(bool master)
{
    // The source and the data set are set together, so that what a script reads back agrees with
    // what the manager prints.
    return [master](QObject *instance, ClassEntry *, const QString &, const Variant &value) {
        TRepoManager &m = managerOf(instance);
        // A value that does not cast to a DataSource leaves src null, which then clears both the
        // stored source and the manager's data set.
        auto *src = CallContext::Cast<DataSource>(ScriptValueToObject(value));
        // The manager's setters take a DataSet, from which the getter could not tell which source
        // the script had assigned, so the source is kept beside it.
        m.setProperty(sourceProperty(master), QVariant::fromValue<QObject *>(src));
        ::DataSet *ds = src ? src->DataSet() : nullptr;
        // The data set is taken from the source once, at the moment of assignment.
        master ? m.SetDataSet(ds) : m.SetSubDataSet(ds);
    };
}

using StringField = QString TRepoManager::*;

// One pair of lambdas serves any QString field, since the member pointer is captured by value. The
// field is written directly, so a property whose change must trigger more work needs a pair of its
// own.
void addStringProperty(ClassEntry *c, const QString &name, StringField field)
{
    c->AddProperty(
        name, QStringLiteral("string"),
        [field](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::String(managerOf(instance).*field); },
        [field](QObject *instance, ClassEntry *, const QString &, const Variant &v) { managerOf(instance).*field = v.toString(); });
}

using EventField = TReportNotifyEvent TRepoManager::*;

// Bridges a script handler to a C++ event field. The handler is copied into the stored function,
// and the sender reaches the script as its single argument.
void addEvent(ClassEntry *c, const QString &name, EventField field)
{
    c->AddEvent(name, [field](QObject *instance, ScriptEventHandler handler) {
        TRepoManager &m = managerOf(instance);
        // An empty handler has to empty the field itself: wrapped in the lambda below it would
        // make the event look assigned and then be called with nothing behind it.
        if (!handler) {
            m.*field = nullptr;
            return;
        }
        m.*field = [handler](QObject *sender) {
            std::vector<Variant> args{ScriptResult::Object(sender)};
            handler(args);
        };
    });
}

} // namespace

void ShowPreviewForm(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // The extension runs from the last dot and is compared in upper case: "a.b.fp3" gives ".FP3".
    // A name without a dot gives an empty extension and ends in the unknown-type exception.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : fileName.mid(dot).toUpper();
    if (ext == QLatin1String(".FP3") || ext == QLatin1String(".FRP") || ext == QLatin1String(".QRP"))
        throw Exception(QStringLiteral("Не поддерживается в этой версии: ") + ext);
    throw Exception(QStringLiteral("Неизвестный тип отчета"));
}

void RepoManagerScriptModule(ScriptScope &s)
{
    // Each enumeration is added only if the scope does not have the name yet, so another module
    // may have declared it first.
    if (!s.Find(QStringLiteral("TFormStyle")))
        s.AddEnum(QStringLiteral("TFormStyle"), QStringLiteral("fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"));
    // The order of the names has to follow the C++ enumerators, because values cross between
    // script and manager as plain integers.
    if (!s.Find(QStringLiteral("TReportTypes")))
        s.AddEnum(QStringLiteral("TReportTypes"), QStringLiteral("rtNone,rtQR,rtFR,rtXLS"));

    ClassEntry *c = s.AddClassIfNew(QStringLiteral("TRepoManager"), QStringLiteral("TComponent"));
    c->AddConstructor(QStringLiteral("Constructor Create(AOwner: TComponent)"),
                      [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
                          // With an owner given, the manager is its child and is deleted along
                          // with it.
                          return ScriptResult::Object(new TRepoManager(ctx.ArgObject(0)), QStringLiteral("TRepoManager"));
                      });
    c->AddMethod(QStringLiteral("Procedure Execute( pRepoButton: integer = 0 {0 - диалог,1-печать,2-на экран,3-редактор,4-Отмена,5-Экспорт в ExportFilename} )"),
                 [](QObject *instance, ClassEntry *, const QString &, CallContext &ctx) {
                     // The code is passed on as it is, without the clamping that the enumeration
                     // values get below.
                     managerOf(instance).Execute(ctx.ArgInteger(0));
                     return Variant();
                 });
    c->AddMethod(QStringLiteral("procedure SetVariable(pName :string; pValue :Variant)"),
                 [](QObject *instance, ClassEntry *, const QString &, CallContext &ctx) {
                     managerOf(instance).SetVariable(ctx.ArgString(0), ctx.Arg(1));
                     return Variant();
                 });
    c->AddMethod(QStringLiteral("Function ManagerForm: TForm"), [](QObject *instance, ClassEntry *, const QString &, CallContext &) {
        // The form is cast across to QObject at run time; a null form stays null and reaches the
        // script as a null object.
        return ScriptResult::Object(dynamic_cast<QObject *>(managerOf(instance).ManagerForm()));
    });
    c->AddMethod(QStringLiteral("function GetReportFileName(ReportType :TREportTypes;const CurrName :string=''; WithPaths :boolean = true; DBFile :boolean = false) :string"),
                 [](QObject *instance, ClassEntry *, const QString &, CallContext &ctx) {
                     // An ordinal outside the enumeration is pulled to its nearer end before the
                     // cast, so a number above rtXLS becomes rtXLS.
                     return ScriptResult::String(managerOf(instance).GetReportFileName(
                         TReportTypes(std::clamp(ctx.ArgEnum(0), int(rtNone), int(rtXLS))), ctx.ArgString(1),
                         ctx.ArgBoolean(2), ctx.ArgBoolean(3)));
                 });
    addStringProperty(c, QStringLiteral("AdvancedName"), &TRepoManager::AdvancedName);
    addStringProperty(c, QStringLiteral("ExportFileName"), &TRepoManager::ExportFileName);
    addStringProperty(c, QStringLiteral("GroupName"), &TRepoManager::GroupName);
    addStringProperty(c, QStringLiteral("CurrentReportName"), &TRepoManager::CurrentReportName);
    c->AddProperty(
        QStringLiteral("CurrentReportType"), QStringLiteral("TReportTypes"),
        [](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::Integer(int(managerOf(instance).CurrentReportType)); },
        [](QObject *instance, ClassEntry *, const QString &, const Variant &v) {
            managerOf(instance).CurrentReportType = TReportTypes(std::clamp(v.toInt(), int(rtNone), int(rtXLS)));
        });
    c->AddProperty(
        QStringLiteral("PreviewFormStyle"), QStringLiteral("TFormStyle"),
        [](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::Integer(int(managerOf(instance).PreviewFormStyle)); },
        [](QObject *instance, ClassEntry *, const QString &, const Variant &v) {
            managerOf(instance).PreviewFormStyle = TFormStyle(std::clamp(v.toInt(), int(fsNormal), int(fsStayOnTop)));
        });
    // Scripts see the type TDataset, but the object that passes in both directions is the
    // DataSource.
    c->AddProperty(QStringLiteral("DataSet"), QStringLiteral("TDataset"), dataSetGetter(true), dataSetSetter(true));
    c->AddProperty(QStringLiteral("SubDataSet"), QStringLiteral("TDataset"), dataSetGetter(false), dataSetSetter(false));
    // The variables as their lines' text; writing replaces the lines (Assign of the lines).
    c->AddProperty(
        QStringLiteral("VarList"), QStringLiteral("TStrings"),
        [](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::String(managerOf(instance).VarList().Text()); },
        [](QObject *instance, ClassEntry *, const QString &, const Variant &v) {
            // Text carries lines only. The new list has no TVarListObject attached to its lines,
            // so each value is the text after the equals sign.
            StringList l;
            l.SetText(v.toString());
            managerOf(instance).SetVarList(l);
        });
    // Declared as a variant for scripts, yet stored and returned as text.
    c->AddProperty(
        QStringLiteral("QRFormClass"), QStringLiteral("variant"),
        [](QObject *instance, ClassEntry *, const QString &) { return ScriptResult::String(managerOf(instance).QRFormClass); },
        [](QObject *instance, ClassEntry *, const QString &, const Variant &v) { managerOf(instance).QRFormClass = v.toString(); });
    addEvent(c, QStringLiteral("OnNeedData"), &TRepoManager::OnNeedData);
    addEvent(c, QStringLiteral("AfterReport"), &TRepoManager::AfterReport);
    addEvent(c, QStringLiteral("AfterPrint"), &TRepoManager::AfterPrint);

    const QString category = QStringLiteral("Reports(Drontex)");
    s.AddMethod(QStringLiteral("procedure ShowPreviewForm(FileName :string)"),
                [](QObject *, ClassEntry *, const QString &, CallContext &ctx) {
                    ShowPreviewForm(ctx.ArgString(0));
                    return Variant();
                },
                category, QStringLiteral("Показать предварительный просмотр готовой печ.формы"));
    // The name stays registered although the call can only raise, so the exception comes when a
    // script actually runs the call.
    s.AddMethod(QStringLiteral("function SaveFRXReport(const Report :TfrxReport; const FileName :string='' ) :string"),
                [](QObject *, ClassEntry *, const QString &, CallContext &) -> Variant {
                    // Prepared FastReport reports do not exist in this version.
                    throw Exception(QStringLiteral("Не поддерживается в этой версии: отчеты FastReport (.FR3)"));
                },
                category, QStringLiteral("Сохранить готовый отчет в файле fp3"));
}

// Only the function is handed over here; the registrations happen when it is called with a scope.
void RegisterRepoManagerScriptModule()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::ReportManager, QStringLiteral("TCallMethodRepoManager"),
                                         RepoManagerScriptModule);
}
