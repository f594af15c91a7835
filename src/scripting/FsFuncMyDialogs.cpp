// The dialog module of scripts: desktop alerts (returned to the script as their handles),
// modal messages and confirmations, folder choosers and the date, period, text and password
// prompts. Prompts write their var parameters back whatever the answer.
#include "Exceptions.h"
#include "FsFuncUnit.h"
#include "QueryDialogs.h"
#include "UiPort.h"
#include "zvConfirmUnit.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"

#include <QDir>

using fsfunc::Entry;

namespace {

// Lets scripts talk to the user by mapping declared dialog functions onto the alert, message,
// confirmation and query units. As in the other function tables, declarations stand in one array
// and handlers under upper-case names in another, and arguments are fetched by position. Alerts
// come back as numeric handles, message boxes return nothing, and prompts return whether the user
// accepted. Date and text prompts copy the var parameter into a local, let the dialog edit it and
// store it again, while the folder choosers go through a QuerySpec and the UI port and store just
// an accepted answer.
const Entry kDialogEntries[] = {
    {Entry::Function, R"~(function PrepareHint(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; HintType: TMsgDlgType = mtCustom; CommandLine :string =''  ) :variant)~", "Dialogs(Drontex)", R"~(Подготовить сообщение)~"},
    {Entry::Function, R"~(function RefreshHint(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; HintType: TMsgDlgType = mtCustom; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Обновить сообщение)~"},
    {Entry::Function, R"~(function CreateHint(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; HintType: TMsgDlgType = mtCustom; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Показать сообщение)~"},
    {Entry::Function, R"~(function PrepareHintW(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Подготовить сообщение-предупреждение)~"},
    {Entry::Function, R"~(function CreateHintW(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Показать сообщение-предупреждение)~"},
    {Entry::Function, R"~(function PrepareHintE(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Подготовить сообщение-ошибку)~"},
    {Entry::Function, R"~(function CreateHintE(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Показать сообщение-ошибку)~"},
    {Entry::Function, R"~(function PrepareHintI(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Подготовить сообщение-информацию)~"},
    {Entry::Function, R"~(function CreateHintI(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Показать сообщение-информацию)~"},
    {Entry::Function, R"~(function PrepareHintC(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Подготовить сообщение-простое)~"},
    {Entry::Function, R"~(function CreateHintC(Const Msg: String; Const Header: String = ''; Const Sec: Integer = -1; CommandLine :string ='' ) :variant)~", "Dialogs(Drontex)", R"~(Показать сообщение-простое)~"},
    {Entry::Function, R"~(procedure zvMessageError(Mess: string))~", "Dialogs(Drontex)", R"~(Сообщение об ошибке)~"},
    {Entry::Function, R"~(procedure zvMessage(Mess: string; CapString: string = '!'))~", "Dialogs(Drontex)", R"~(Сообщение)~"},
    {Entry::Function, R"~(procedure zvMessageWarning(Mess: string; CapString: string = '!'))~", "Dialogs(Drontex)", R"~(Предупреждение)~"},
    {Entry::Function, R"~(function GetConfirm(Text: string; VarIgnoreText: string = ''; VarOkText: string = ''; VarCancelText: string =  ''; VarCaption: string = ''): integer)~", "Dialogs(Drontex)", R"~(Запрос)~"},
    {Entry::Function, R"~(function SelectDirectory(const Caption: string; const Root: String; var Directory: string): Boolean;)~", "Dialogs(Drontex)", R"~(Предоставляет пользователю выбор каталога)~"},
    {Entry::Function, R"~(function SelectDirectory1(var Directory: string; AllowCreate :boolean; PerformCreate :boolean; Prompt :boolean) :boolean)~", "Dialogs(Drontex)", R"~(Предоставляет пользователю выбор каталога)~"},
    {Entry::Function, R"~(function GetPasswordDialog :string)~", "Dialogs(Drontex)", R"~(Получить пароль от пользователя с помощью диалога)~"},
    {Entry::Function, R"~(function QueryDate(var pDate: TDateTime; pCaption: string = '?'; pLabCap: string = '?'): boolean)~", "Dialogs(Drontex)", R"~(Вызвать диалоговое окно с запросом даты)~"},
    {Entry::Function, R"~(function QueryDateTime(var pDateTime: TDateTime; pCaption: string = '?'; pLabCap: string = '?'): boolean)~", "Dialogs(Drontex)", R"~(Вызвать диалоговое окно с запросом даты и времени)~"},
    {Entry::Function, R"~(function QueryDateInterval(var MinDate, MaxDate: TDateTime; pCaption: string = '?'; pLabCap: string = '?'): boolean)~", "Dialogs(Drontex)", R"~(Вызвать диалоговое окно с запросом интервала дат)~"},
    {Entry::Function, R"~(function QueryString(var pValue :string; const pCaption :string = ''; pCheckNotEmptyValue :boolean = false) :boolean;)~", "Dialogs(Drontex)", R"~(Вызвать диалоговое окно с запросом строки)~"},
};

// Scripts have no handle type, so the alert's handle is widened to a 64-bit integer and handed
// over as a plain number.
Variant handle(HintHandle h) { return Variant(qint64(h)); }

// Turns a script's number into an alert type. It relies on mtWarning being the lowest and mtCustom
// the highest member of the enumeration, so a new member has to be placed between them to be
// accepted.
TMsgDlgType hintType(CallContext &c, int i)
{
    const int t = c.ArgInteger(i);
    // A number outside the enumeration falls back to mtCustom, the default of the script
    // declaration too, so the cast never produces a value beyond the two ends.
    return t >= mtWarning && t <= mtCustom ? TMsgDlgType(t) : mtCustom;
}

// The chooser's answer is written back into the var parameter at index i.
bool chooseDirectory(CallContext &c, int i, QuerySpec &spec)
{
    // The kind is set here for both choosers; callers fill in just what differs between them, such
    // as the caption and root or AllowCreate.
    spec.Kind = TQueryKind::Directory;
    // Text works in both directions: it carries the script's current directory into the dialog and
    // the chosen one out of it.
    spec.Text = c.ArgString(i);
    const bool ok = UiPort().Query(spec);
    // After a cancel the script's variable keeps its old value, unlike the date and text prompts,
    // which write back in either case.
    if (ok)
        c.SetArg(i, Variant(spec.Text));
    return ok;
}

// Lets the user choose a folder and, if the script asks for it, creates a missing one. Arguments 1
// to 3 are AllowCreate, PerformCreate and Prompt. False means a cancel, a declined confirmation or
// a failed creation; the directory variable already holds the choice in the last two cases.
Variant selectDirectory1(CallContext &c)
{
    QuerySpec spec;
    spec.AllowCreate = c.ArgBoolean(1);
    // From here on the var parameter has been written, so the steps below decide the return value
    // and the folder on disk, not what the script's variable contains.
    if (!chooseDirectory(c, 0, spec))
        return Variant(false);
    const QString dir = spec.Text;
    // Without PerformCreate a missing folder is no failure: the function returns True and the
    // script has to create it. An existing folder skips the block, so no question is asked about
    // it.
    if (!QDir(dir).exists() && c.ArgBoolean(2)) {
        // The question is put just when Prompt is set; otherwise the folder is created silently.
        // An answer other than mrConfirmOk counts as a refusal.
        if (c.ArgBoolean(3)
            && GetConfirm(QStringLiteral("Каталог \"%1\" не существует. Создать?").arg(dir)) != mrConfirmOk)
            return Variant(false);
        // mkpath creates missing parent folders as well, so choosing a\b\c works when just a
        // exists.
        if (!QDir().mkpath(dir))
            return Variant(false);
    }
    return Variant(true);
}

// Shared by QueryDate and QueryDateTime, which differ in the dialog they open. The query is passed
// as a callable that takes the date by reference and two texts, the caption and the label, and
// returns whether the user accepted.
template <class Q> Variant queryDate(CallContext &c, Q query)
{
    // The dialog edits this local, not the script's variable, so the variable changes at the
    // write-back below and not before.
    DateTime d = c.ArgDateTime(0);
    const bool ok = query(d, c.ArgString(1), c.ArgString(2));
    // Written without looking at ok: whatever the dialog left in d reaches the script, which must
    // test the result to know whether it was accepted.
    c.SetArg(0, ScriptResult::DateTime(d));
    return Variant(ok);
}

// Builds a row from a name and a body. Commas in the body have to sit inside parentheses, or the
// preprocessor takes them for further arguments; the interval row therefore declares its two dates
// in two statements.
#define F(name, body) {name, [](CallContext &c) -> Variant { body; }}
// Fetches a text argument by position; like F it is undefined after the table.
#define S(i) c.ArgString(i)

const fsfunc::Named kDialogHandlers[] = {
    F("PREPAREHINT", return handle(PrepareHint(S(0), S(1), c.ArgInteger(2), hintType(c, 3), S(4)))),
    F("REFRESHHINT", return handle(RefreshHint(S(0), S(1), c.ArgInteger(2), hintType(c, 3), S(4)))),
    F("CREATEHINT", return handle(CreateHint(S(0), S(1), c.ArgInteger(2), hintType(c, 3), S(4)))),
    F("PREPAREHINTW", return handle(PrepareHintW(S(0), S(1), c.ArgInteger(2), S(3)))),
    F("CREATEHINTW", return handle(CreateHintW(S(0), S(1), c.ArgInteger(2), S(3)))),
    F("PREPAREHINTE", return handle(PrepareHintE(S(0), S(1), c.ArgInteger(2), S(3)))),
    F("CREATEHINTE", return handle(CreateHintE(S(0), S(1), c.ArgInteger(2), S(3)))),
    F("PREPAREHINTI", return handle(PrepareHintI(S(0), S(1), c.ArgInteger(2), S(3)))),
    F("CREATEHINTI", return handle(CreateHintI(S(0), S(1), c.ArgInteger(2), S(3)))),
    F("PREPAREHINTC", return handle(PrepareHintC(S(0), S(1), c.ArgInteger(2), S(3)))),
    F("CREATEHINTC", return handle(CreateHintC(S(0), S(1), c.ArgInteger(2), S(3)))),
    F("ZVMESSAGEERROR", zvMessageError(S(0)); return Variant()),
    F("ZVMESSAGE", zvMessage(S(0), S(1)); return Variant()),
    F("ZVMESSAGEWARNING", zvMessageWarning(S(0), S(1)); return Variant()),
    F("GETCONFIRM", return Variant(GetConfirm(S(0), S(1), S(2), S(3), S(4)))),
    F("SELECTDIRECTORY",
      QuerySpec spec; spec.Caption = S(0); spec.Root = S(1); return Variant(chooseDirectory(c, 2, spec))),
    F("SELECTDIRECTORY1", return selectDirectory1(c)),
    F("GETPASSWORDDIALOG", return Variant(GetPasswordDialog())),
    F("QUERYDATE", return queryDate(c, [](DateTime &d, const QString &a, const QString &b) { return QueryDate(d, a, b); })),
    F("QUERYDATETIME",
      return queryDate(c, [](DateTime &d, const QString &a, const QString &b) { return QueryDateTime(d, a, b); })),
    F("QUERYDATEINTERVAL",
      DateTime a = c.ArgDateTime(0); DateTime b = c.ArgDateTime(1);
      const bool ok = QueryDateInterval(a, b, S(2), S(3));
      c.SetArg(0, ScriptResult::DateTime(a)); c.SetArg(1, ScriptResult::DateTime(b)); return Variant(ok)),
    F("QUERYSTRING",
      QString v = S(0); const bool ok = QueryString(v, S(1), c.ArgBoolean(2)); c.SetArg(0, Variant(v));
      return Variant(ok)),
};

#undef F
#undef S

} // namespace

// Entry point of the module: after this call the scope knows the dialog functions.
void RegisterTcallmethodclassMyDialogs(ScriptScope &scope)
{
    // Both tables must be changed together when a function is added, since one holds the script's
    // view of it and the other the code; the sizes follow by themselves.
    fsfunc::RegisterTable(scope, kDialogEntries, std::size(kDialogEntries), kDialogHandlers, std::size(kDialogHandlers));
}
