/*
 * Gives scripts their message box, button dialog and text prompt, and registers the graphics
 * classes in the same scope. A handler converts the script's arguments, passes them to zvMessage
 * or the user-interface port and turns the answer into a Variant. A window library's module waits
 * in one shared record until the dialogs are in the module list, so it lands behind them in the
 * slot.
 */
#include "EngineDialogs.h"
#include "ScriptGraphics.h"
#include "ScriptRegistry.h"
#include "ScriptWrappers.h"
#include "UiPort.h"
#include "zvMessageUnit.h"

const char *const EngineDialogsModuleName = "EngineDialogs";

namespace {
void engineDialogs(ScriptScope &s)
{
    const QString cat = QStringLiteral("ctOther");
    s.AddMethod(QStringLiteral("procedure ShowMessage(Msg: Variant)"),
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            const Variant &v = c.Arg(0);
            zvMessage(v.isNullOrEmpty() ? QString() : v.toString());
            return Variant();
        },
        cat, QStringLiteral("Показывает сообщение"));
    s.AddMethod(QStringLiteral("function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Integer): Integer"),
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            int type = c.ArgInteger(1);
            // The number comes from the script, so anything outside mtWarning..mtCustom becomes
            // mtCustom before the cast to the enum.
            if (type < mtWarning || type > mtCustom)
                type = mtCustom;
            // Bits at or above MsgDlgBtnCount name no button and are dropped; a count of 3 would
            // keep mask 7.
            const int buttons = ScriptSetMask(c.Arg(2)) & ((1 << MsgDlgBtnCount) - 1);
            return Variant(UiPort().MessageDlg(TMsgDlgType(type), c.ArgString(0), buttons));
        },
        cat, QStringLiteral("Показывает окно сообщения с кнопками и возвращает результат нажатой кнопки"));
    s.AddMethod(QStringLiteral("function InputQuery(const Caption, Prompt: string; var Value: string): Boolean"),
        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
            QuerySpec q;
            q.Kind = TQueryKind::String;
            q.Caption = c.ArgString(0);
            q.Label = c.ArgString(1);
            q.Text = c.ArgString(2);
            // On refusal the script's variable keeps its old text; only an accepted prompt writes
            // it.
            if (!UiPort().Query(q))
                return Variant(false);
            c.SetArg(2, Variant(q.Text));
            return Variant(true);
        },
        cat, QStringLiteral("Запрашивает строку у пользователя"));
    RegisterScriptGraphicsClasses(s);
}
struct WindowsModule
{
    QString name;
    ScriptModuleFactory factory;
};

// A function-local static is built on first use, so the setter may run before this unit's other
// globals are ready.
WindowsModule &windowsModule()
{
    static WindowsModule m;
    return m;
}

void addWindowsModule()
{
    const WindowsModule &m = windowsModule();
    // Without a factory no window library has set its module, and nothing is added.
    if (m.factory)
        ScriptModuleList::instance().AddOnce(ScriptModuleSlot::EngineLibrary, m.name, m.factory);
}
} // namespace

void RegisterEngineDialogFunctions()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::EngineLibrary, QString::fromLatin1(EngineDialogsModuleName), engineDialogs);
    addWindowsModule();
}

void SetEngineWindowsModule(const QString &name, ScriptModuleFactory factory)
{
    windowsModule() = WindowsModule{name, std::move(factory)};
    // Before the dialogs are listed the record is only stored; RegisterEngineDialogFunctions adds
    // it later.
    if (ScriptModuleList::instance().Contains(QString::fromLatin1(EngineDialogsModuleName)))
        addWindowsModule();
}
