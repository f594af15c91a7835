/*
 * Hosts scripts on top of TfsScript. A load tries the file store, the script folders and then the
 * plain path, records the name found and extends IncludePath from it; UnitText later walks that
 * same IncludePath to find included units. Names have two forms, backslashes below "scripts\" for
 * the store and forward slashes for disk, and a leading "/" decides which lookup applies. The
 * second half exposes the host to scripts through three dispatchers, for methods, reads and
 * writes, which pick the action by upper-case name.
 */
#include "MyFastScript.h"
#include "AppDataFolderUnit.h"
#include "DataModule.h"
#include "EngineScriptScope.h"
#include "ScriptRegistry.h"
#include "ScriptStrings.h"
#include "SettingsLinks.h"
#include "fsObjects.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>

namespace {
// Atomic, so hosts created and destroyed on different threads still count correctly.
std::atomic<int> gLiveHosts{0};

const QString kStorePrefix = QStringLiteral("scripts\\");

// Only a leading "/" counts. A name written with backslashes has to pass through toDiskForm first
// to be recognised, as UnitText does.
bool isAbsolute(const QString &name) { return name.startsWith(QLatin1Char('/')); }
QString toStoreForm(QString name) { return name.replace(QLatin1Char('/'), QLatin1Char('\\')); }
QString toDiskForm(QString name) { return name.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// A store name below "scripts\" (the prefix is not doubled, whatever its letter case).
QString storeName(const QString &name)
{
    // Separators are converted before the prefix test, so "scripts/a.pas" is recognised and
    // becomes "scripts\a.pas", while "lib/a.pas" becomes "scripts\lib\a.pas".
    QString n = toStoreForm(name);
    return n.startsWith(kStorePrefix, Qt::CaseInsensitive) ? n : kStorePrefix + n;
}

// A file that cannot be opened raises an error with the path and the system's reason; an empty
// result therefore does not stand for a failed open.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Ошибка чтения файла %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// True for regular files only, so a folder that happens to bear the script's name is passed over
// and the search goes on.
bool isFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// The folder part of a loaded name, with its separator at the end ("" when none).
QString folderOf(const QString &fileName)
{
    // Handles both name forms by taking the later separator: "scripts\a\b.pas" has them at 7 and
    // 9, so the first 10 characters, "scripts\a\", are returned. With no separator both searches
    // give -1.
    int sep = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return sep < 0 ? QString() : fileName.left(sep + 1);
}

// Keeps LoadFromFile from adding a folder to IncludePath twice. The match is on the whole text, so
// the same folder with and without its final separator counts as two.
bool listHas(const StringList &l, const QString &folder)
{
    for (int i = 0; i < l.Count(); ++i) {
        // store folders compare upper-cased; disk folders exactly (case-sensitive file system)
        Qt::CaseSensitivity cs = isAbsolute(folder) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (l[i].compare(folder, cs) == 0)
            return true;
    }
    return false;
}

std::shared_ptr<IDBFilesInterface> store() { return GetDBFilesInterface(); }

QString storeText(IDBFilesInterface &s, const QString &name)
{
    StringList lines;
    s.DBFileToStrings(name, lines);
    QString text = lines.Text();
    // Drops one final line break only, so blank lines that the stored text has at its end are kept
    // apart from that one.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}
} // namespace

// ---------------------------------------------------------------- script folders

void InitScriptsPath()
{
    // cleanPath removes a trailing slash, so the join yields a single separator: "/opt/app/" gives
    // "/opt/app/scripts/".
    SetScriptsPath(QDir::cleanPath(GetProgramDir()) + QStringLiteral("/scripts/"));
}

void DoneScriptsPath() { SetScriptsPath(QString()); }

// Turns the semicolon-separated path into folders to which a file name can be appended directly.
// The order is kept, and it is the search order in LoadFromFile. Blank entries are skipped;
// otherwise an empty one would become "/", the root folder.
QStringList ScriptsPathFolders()
{
    QStringList r;
    for (const QString &f : ScriptsPath().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString d = toDiskForm(f.trimmed());
        if (d.isEmpty())
            continue;
        if (!d.endsWith(QLatin1Char('/')))
            d += QLatin1Char('/');
        r << d;
    }
    return r;
}

QString StripEnclosingQuotes(const QString &text)
{
    // The length check matters for a lone quote, which is both first and last character and would
    // otherwise be taken as a pair. Mixed quotes, as in "a', are left alone, and doubled pairs
    // lose only the outer one.
    if (text.size() >= 2) {
        QChar a = text.front(), b = text.back();
        if (a == b && (a == QLatin1Char('"') || a == QLatin1Char('\'')))
            return text.mid(1, text.size() - 2);
    }
    return text;
}

QString ScriptSyntaxByName(const QString &name)
{
    // Only the last path segment is examined, so a dot in a folder name is not mistaken for an
    // extension: "lib.v2/main" has none and counts as Pascal, while "main.txt" gives an empty
    // string.
    QString base = toDiskForm(name).section(QLatin1Char('/'), -1);
    int dot = base.lastIndexOf(QLatin1Char('.'));
    QString ext = dot < 0 ? QString() : base.mid(dot).toUpper();
    if (ext.isEmpty() || ext == QLatin1String(".PAS"))
        return QStringLiteral("PascalScript");
    if (ext == QLatin1String(".C") || ext == QLatin1String(".CPP"))
        return QStringLiteral("C++Script");
    if (ext == QLatin1String(".VB") || ext == QLatin1String(".VBS") || ext == QLatin1String(".BAS"))
        return QStringLiteral("BasicScript");
    if (ext == QLatin1String(".JS"))
        return QStringLiteral("JScript");
    return QString();
}

// ---------------------------------------------------------------- the host

TMyFastScript::TMyFastScript(QObject *AOwner) : TfsScript(AOwner)
{
    ++gLiveHosts;
    // The cast holds because the handler is installed only on this object, which is a
    // TMyFastScript.
    OnGetUnit = [](TfsScript *s, const QString &unit) { return static_cast<TMyFastScript *>(s)->UnitText(unit); };
    attachModules();
    CheckSelfVariables();
}

TMyFastScript::~TMyFastScript() { --gLiveHosts; }

int TMyFastScript::LiveCount() { return gLiveHosts.load(); }

// Attaches the registered modules to this host. It runs in the constructor and after each Clear;
// the owner object is created once, as a child of the host, and then reused.
void TMyFastScript::attachModules()
{
    // module registrations carry their own owner, so RemoveItems of the script's owners keeps them
    if (!FModulesOwner)
        FModulesOwner = new QObject(this);
    // AddedBy marks who owns the items being added. It is switched for the duration of the attach
    // and put back on both exits; if it stayed changed after an exception, later items would be
    // registered under the modules' owner.
    QObject *saved = AddedBy;
    AddedBy = FModulesOwner;
    try {
        AttachScriptModules(this);
    } catch (...) {
        AddedBy = saved;
        throw;
    }
    AddedBy = saved;
}

// The base call empties the host, so modules and predefined variables have to be set up again
// afterwards. FFileName is untouched, and ScriptFilename therefore gets the same name as before.
void TMyFastScript::Clear()
{
    TfsScript::Clear();
    attachModules();
    CheckSelfVariables();
}

// Safe to repeat: the three-argument SetVariable assigns to a variable that exists and adds it
// only the first time. It has to run after each change of FFileName, since ScriptFilename holds a
// copy.
void TMyFastScript::CheckSelfVariables()
{
    SetVariable(QStringLiteral("SelfScript"), QStringLiteral("TMyFastScript"), fs::objectToVariant(this, QStringLiteral("TMyFastScript")));
    SetVariable(QStringLiteral("ScriptFilename"), QStringLiteral("string"), Variant(FFileName));
}

// Finds and loads the source. For "lib/a.pas" the order is "scripts\lib\a.pas" in the store, then
// "lib/a.pas" below each script folder, then "lib/a.pas" relative to the current directory. An
// absolute name goes straight to the last step. The first hit wins, so a script in the store hides
// one of the same name on disk.
void TMyFastScript::LoadFromFile(const QString &Value)
{
    // Cleared first so that a failed load does not leave the name of the previous script behind.
    FFileName.clear();
    const QString name = StripEnclosingQuotes(Value);
    bool loaded = false;
    if (!name.isEmpty()) {
        // Chosen from the requested name, before it is known where the script lies, so all three
        // lookups share it.
        SyntaxType = ScriptSyntaxByName(name);
        if (!isAbsolute(name)) {
            if (auto s = store()) {
                const QString sn = storeName(name);
                if (s->DBFileExists(sn)) {
                    // Store content arrives as text and is set as lines; disk files arrive as
                    // bytes and go through SetSourceBytes instead.
                    Lines().SetText(storeText(*s, sn));
                    FFileName = sn;
                    loaded = true;
                }
            }
            if (!loaded)
                for (const QString &folder : ScriptsPathFolders()) {
                    const QString path = folder + toDiskForm(name);
                    if (isFile(path)) {
                        SetSourceBytes(readFile(path));
                        // Assigned after the read, so an error while opening the file leaves
                        // FFileName empty.
                        FFileName = path;
                        loaded = true;
                        break;
                    }
                }
        }
        if (!loaded && isFile(toDiskForm(name))) {
            SetSourceBytes(readFile(toDiskForm(name)));
            FFileName = toDiskForm(name);
            loaded = true;
        }
    }
    if (!loaded)
        throw Exception(QStringLiteral("Скрипт ") + Value + QStringLiteral(" не найден."));
    // The script's own folder goes to the front, so its neighbours are found before units of the
    // same name elsewhere; the general script folders go to the end. A script loaded as
    // "scripts\lib\a.pas" puts "scripts\lib\" first. Folders from earlier loads stay in the list,
    // and one already present keeps its place.
    const QString folder = folderOf(FFileName);
    if (!folder.isEmpty() && !listHas(IncludePath, folder))
        IncludePath.Insert(0, folder);
    for (const QString &f : ScriptsPathFolders())
        if (!listHas(IncludePath, f))
            IncludePath.Add(f);
    CheckSelfVariables();
}

// Resolves an included unit to its text: an absolute path first, then the absolute folders in
// IncludePath, then the store. IncludePath is walked twice, once for each kind of folder, so a
// disk copy wins even when a store folder stands earlier in the list.
QString TMyFastScript::UnitText(const QString &UnitName)
{
    const QString disk = toDiskForm(UnitName);
    if (isAbsolute(disk) && isFile(disk))
        return DecodeSource(readFile(disk));
    for (int i = 0; i < IncludePath.Count(); ++i) {
        const QString folder = toDiskForm(IncludePath[i]);
        if (!isAbsolute(folder))
            continue;
        const QString path = folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + disk;
        if (isFile(path))
            return DecodeSource(readFile(path));
    }
    if (!isAbsolute(disk))
        if (auto s = store()) {
            const QString unit = toStoreForm(UnitName);
            for (int i = 0; i < IncludePath.Count(); ++i) {
                if (isAbsolute(toDiskForm(IncludePath[i])))
                    continue;
                QString prefix = storeName(IncludePath[i]);
                if (!prefix.endsWith(QLatin1Char('\\')))
                    prefix += QLatin1Char('\\');
                if (s->DBFileExists(prefix + unit))
                    return storeText(*s, prefix + unit);
            }
            // Last resort, the store's root script folder, which need not be in IncludePath.
            const QString sn = storeName(unit);
            if (s->DBFileExists(sn))
                return storeText(*s, sn);
        }
    throw Exception(QStringLiteral("Модуль ") + UnitName + QStringLiteral(" не найден скриптом!"));
}

void TMyFastScript::SetVariable(const QString &Name, const QString &Typ, const Variant &Value)
{
    // An existing name, in the script or in its scope, only gets the new value; Typ is ignored and
    // the declared type stays.
    if (FindLocal(Name) || Scope().FindLocal(Name)) {
        TfsScript::SetVariable(Name, Value);
        return;
    }
    QString typ = Typ.trimmed();
    if (!fs::builtinType(typ.toUpper())) {
        // A type that is not built in must be a known class, and the class's registered spelling
        // replaces the caller's. Anything else falls back to Variant, so a misspelt type does not
        // raise an error here.
        fs::fsClassEntry *c = Scope().FindClass(typ);
        typ = c ? c->name : QStringLiteral("Variant");
    }
    AddVariable(Name, typ, Value);
}

Variant TMyFastScript::Evaluate(const QString &Expression)
{
    Variant r = TfsScript::Evaluate(Expression);
    // On failure the base call sets this flag and its result carries the error text, which becomes
    // the exception's message instead of passing for a value.
    if (EvaluteRiseError)
        throw Exception(QStringLiteral("Ошибка выполнения функции: ") + r.toString());
    return r;
}

// Builds the one text that the hint, the message and the exception below share, from the fields
// ErrorMsg, ErrorUnit and ErrorPos as they stand at the time of the call.
QString TMyFastScript::GetErrorString() const
{
    return QStringLiteral("Ошибка : ") + ErrorMsg + QStringLiteral(" в модуле ") + ErrorUnit + QStringLiteral(" (") + ErrorPos
        + QStringLiteral(")");
}

void TMyFastScript::HintErrorStr() const { CreateHintE(GetErrorString(), QString()); }
void TMyFastScript::ShowErrorStr() const { zvMessageError(GetErrorString()); }
void TMyFastScript::RaiseErrorStr() const { throw MyScriptCompilerException(GetErrorString()); }

// ---------------------------------------------------------------- the host's script binding

namespace {
// A list of the host handed to scripts as a TStrings object (lent: goes with the host).
Variant listObject(TMyFastScript *h, StringList *list) { return ScriptStringsValue(h, list); }

TMyFastScript *hostOf(QObject *instance) { return CallContext::Cast<TMyFastScript>(instance); }

bool isFsClass(ClassEntry *cls) { return cls && cls->Name() == QLatin1String("TMyFastScript"); }

// Serves the constructor and all methods of the script class. The name has to match a branch in
// upper case; procedures and unmatched names fall through to the empty Variant at the end. CREATE
// is handled before the instance check because no host exists yet at that point.
Variant fsMethod(QObject *instance, ClassEntry *cls, const QString &name, CallContext &c)
{
    if (!isFsClass(cls))
        return Variant();
    if (name == QLatin1String("CREATE"))
        return ScriptResult::Object(new TMyFastScript(c.ArgObject(0)), QStringLiteral("TMyFastScript"));
    TMyFastScript *h = hostOf(instance);
    if (!h)
        return Variant();
    if (name == QLatin1String("LOADFROMFILE"))
        h->LoadFromFile(c.ArgString(0));
    else if (name == QLatin1String("GETERRORSTRING"))
        return ScriptResult::String(h->GetErrorString());
    else if (name == QLatin1String("SHOWERRORSTR"))
        h->ShowErrorStr();
    else if (name == QLatin1String("HINTERRORSTR"))
        h->HintErrorStr();
    else if (name == QLatin1String("RAISEERRORSTR"))
        h->RaiseErrorStr();
    else if (name == QLatin1String("GETVARIABLE"))
        return h->GetVariable(c.ArgString(0));
    else if (name == QLatin1String("SETVARIABLE"))
        h->TfsScript::SetVariable(c.ArgString(0), c.Arg(1));
    else if (name == QLatin1String("ADD") || name == QLatin1String("ADDOBJECT"))
        h->AddObject(c.ArgString(0), c.ArgObject(1));
    else if (name == QLatin1String("ADDCODELINE"))
        h->AddCodeLine(c.ArgString(0), c.ArgString(1));
    else if (name == QLatin1String("REMOVE"))
        h->Remove(c.ArgObject(0));
    else if (name == QLatin1String("REMOVEITEMS"))
        h->RemoveItems(c.ArgObject(0));
    else if (name == QLatin1String("CLEAR"))
        h->Clear();
    else if (name == QLatin1String("CLEARITEMS"))
        h->ClearItems(c.ArgObject(0));
    else if (name == QLatin1String("COUNT"))
        return ScriptResult::Integer(h->Count());
    else if (name == QLatin1String("ADDCONST"))
        h->AddConst(c.ArgString(0), c.ArgString(1), c.Arg(2));
    else if (name == QLatin1String("ADDENUM"))
        h->AddEnum(c.ArgString(0), c.ArgString(1));
    else if (name == QLatin1String("ADDENUMSET"))
        h->AddEnumSet(c.ArgString(0), c.ArgString(1));
    else if (name == QLatin1String("ADDCOMPONENT"))
        h->AddComponent(c.ArgObject(0));
    else if (name == QLatin1String("ADDFORM"))
        h->AddForm(c.ArgObject(0));
    else if (name == QLatin1String("ADDVARIABLE"))
        h->AddVariable(c.ArgString(0), c.ArgString(1), c.Arg(2));
    else if (name == QLatin1String("CALLFUNCTION"))
        return h->CallFunction(c.ArgString(0), c.Arg(1));
    else if (name == QLatin1String("CALLFUNCTION1")) {
        // Params is a var parameter: the call works on a local copy, which is written back to
        // argument 1 afterwards so that the script sees the changes. The result is held in r
        // meanwhile.
        Variant params = c.Arg(1);
        Variant r = h->CallFunction1(c.ArgString(0), params);
        c.SetArg(1, params);
        return r;
    } else if (name == QLatin1String("COMPILE"))
        return ScriptResult::Boolean(h->Compile());
    else if (name == QLatin1String("EXECUTE"))
        h->Execute();
    else if (name == QLatin1String("RUN"))
        return ScriptResult::Boolean(h->Run());
    else if (name == QLatin1String("TERMINATE"))
        h->Terminate();
    else if (name == QLatin1String("EVALUATE"))
        return h->Evaluate(c.ArgString(0));
    return Variant();
}

// Reads a property of the host. A wrong class, a missing instance or an unmatched name gives an
// empty Variant rather than an error.
Variant fsGet(QObject *instance, ClassEntry *cls, const QString &name)
{
    TMyFastScript *h = isFsClass(cls) ? hostOf(instance) : nullptr;
    if (!h)
        return Variant();
    if (name == QLatin1String("FILENAME"))
        return ScriptResult::String(h->FileName());
    if (name == QLatin1String("SCRIPTVARNAME"))
        return ScriptResult::String(h->ScriptVarName);
    if (name == QLatin1String("LINES"))
        return listObject(h, &h->Lines());
    if (name == QLatin1String("SYNTAXTYPE"))
        return ScriptResult::String(h->SyntaxType);
    if (name == QLatin1String("ADDEDBY"))
        return ScriptResult::Object(h->AddedBy);
    if (name == QLatin1String("ERRORMSG"))
        return ScriptResult::String(h->ErrorMsg);
    if (name == QLatin1String("ERRORPOS"))
        return ScriptResult::String(h->ErrorPos);
    if (name == QLatin1String("ERRORUNIT"))
        return ScriptResult::String(h->ErrorUnit);
    if (name == QLatin1String("EXTENDEDCHARSET"))
        return ScriptResult::Boolean(h->ExtendedCharset);
    if (name == QLatin1String("ISRUNNING"))
        return ScriptResult::Boolean(h->IsRunning());
    if (name == QLatin1String("MACROS"))
        return listObject(h, &h->Macros);
    if (name == QLatin1String("MAINPROG"))
        return ScriptResult::Boolean(h->MainProg);
    if (name == QLatin1String("INCLUDEPATH"))
        return listObject(h, &h->IncludePath);
    return Variant();
}

void fsSet(QObject *instance, ClassEntry *cls, const QString &name, const Variant &v)
{
    TMyFastScript *h = isFsClass(cls) ? hostOf(instance) : nullptr;
    if (!h)
        return;
    // Assigning FileName loads the script at once. An empty or null value becomes an empty name,
    // for which LoadFromFile raises its "not found" exception.
    if (name == QLatin1String("FILENAME"))
        h->SetFileName(v.isNullOrEmpty() ? QString() : v.toString());
    else if (name == QLatin1String("SCRIPTVARNAME"))
        h->ScriptVarName = v.isNullOrEmpty() ? QString() : v.toString();
    else if (name == QLatin1String("LINES")) {
        // a list object gives its lines, any other value its text
        QObject *o = v.isOrdinal() ? fs::objectById(quint32(v.toInt64())) : nullptr;
        // For a value that is not ordinal o is null, and dynamic_cast passes null on, so plain
        // text ends up in the else branch.
        if (auto *ref = dynamic_cast<ScriptStrings *>(o))
            h->Lines().SetText(ref->List().Text());
        else
            h->Lines().SetText(v.isNullOrEmpty() ? QString() : v.toString());
    } else if (name == QLatin1String("SYNTAXTYPE"))
        h->SyntaxType = v.isNullOrEmpty() ? QString() : v.toString();
    else if (name == QLatin1String("ADDEDBY"))
        h->AddedBy = ScriptValueToObject(v);
    else if (name == QLatin1String("ERRORMSG"))
        h->ErrorMsg = v.isNullOrEmpty() ? QString() : v.toString();
    else if (name == QLatin1String("ERRORPOS"))
        h->ErrorPos = v.isNullOrEmpty() ? QString() : v.toString();
    else if (name == QLatin1String("ERRORUNIT"))
        h->ErrorUnit = v.isNullOrEmpty() ? QString() : v.toString();
    else if (name == QLatin1String("EXTENDEDCHARSET"))
        h->ExtendedCharset = v.toBool();
    else if (name == QLatin1String("MAINPROG"))
        h->MainProg = v.toBool();
}
} // namespace

void RegisterTcallmethodclassFS()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Library, QStringLiteral("TcallmethodclassFS"), [](ScriptScope &s) {
        ClassEntry *c = s.AddClass(QStringLiteral("TMyFastScript"), QStringLiteral("TComponent"));
        c->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"), fsMethod);
        // Each name declared here needs a branch in fsMethod under its upper-case form; without
        // one, the script's call would do nothing and return an empty Variant.
        for (const char *d : {
                 "procedure LoadFromFile(const Value: string)",
                 "function  GetErrorString :string",
                 "procedure ShowErrorStr",
                 "procedure HintErrorStr",
                 "procedure RaiseErrorStr",
                 "function GetVariable(VariableName :string) :variant",
                 "procedure SetVariable(VariableName :string; VariableValue :variant)",
                 "procedure Add(const Name: String; Item: TObject)",
                 "procedure AddCodeLine(const UnitName, APos: String)",
                 "procedure Remove(Item: TObject)",
                 "procedure RemoveItems(Owner: TObject)",
                 "procedure Clear",
                 "procedure ClearItems(Owner: TObject)",
                 "function Count: Integer",
                 "procedure AddConst(const Name, Typ: String; const Value: Variant)",
                 "procedure AddEnum(const Typ, Names: String)",
                 "procedure AddEnumSet(const Typ, Names: String)",
                 "procedure AddComponent(Form: TComponent)",
                 "procedure AddForm(Form: TComponent)",
                 "procedure AddObject(const Name: String; Obj: TObject)",
                 "procedure AddVariable(const Name, Typ: String; const Value: Variant)",
                 "function CallFunction(const Name: String; const Params: Variant): Variant",
                 "function CallFunction1(const Name: String; var Params: Variant): Variant",
                 "function Compile: Boolean",
                 "procedure Execute",
                 "function Run: Boolean",
                 "procedure Terminate",
                 "function Evaluate(const Expression: String): Variant",
             })
            c->AddMethod(QString::fromLatin1(d), fsMethod);
        struct Prop
        {
            const char *name, *type;
            bool writable;
        };
        const Prop props[] = {
            {"FileName", "string", true},         {"ScriptVarName", "string", true}, {"Lines", "TStrings", true},
            {"SyntaxType", "string", true},       {"AddedBy", "TObject", true},      {"ErrorMSG", "string", true},
            {"ErrorPos", "string", true},         {"ErrorUnit", "string", true},     {"ExtendedCharset", "boolean", true},
            {"IsRunning", "boolean", false},      {"Macros", "TStrings", false},     {"MainProg", "boolean", true},
            {"IncludePath", "TStrings", false},
        };
        // A read-only property gets an empty setter. IsRunning, Macros and IncludePath are such,
        // and fsSet accordingly has no branches for them.
        for (const Prop &p : props)
            c->AddProperty(QString::fromLatin1(p.name), QString::fromLatin1(p.type), fsGet, p.writable ? ScriptSetter(fsSet) : ScriptSetter());
    });
}
