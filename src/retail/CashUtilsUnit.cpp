/*
 * Loads, keeps and calls the user-written scripts that drive the cash register and related steps.
 * Each kind of script has one slot, filled on first use by HoldCashScript and emptied by
 * FreeCashScript; the functions that talk to the register all work on the instance in the Register
 * slot, so variables set by one call are still there for the next until it is unloaded. The card
 * terminal reports use a separate, short-lived script instead. The same functions are offered to
 * other scripts through dispatch and to the documents through the ICashScriptPort service. Slots
 * are filled and emptied on the main thread only.
 */
#include "CashUtilsUnit.h"
#include "CashScriptPort.h"
#include "ServiceRegistry.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DevicePort.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "ScriptDataSets.h"
#include "ScriptRegistry.h"
#include "zvShowHintUnit.h"

#include <QCoreApplication>
#include <QThread>
#include <array>

namespace {

// slot() indexes the array by the kind's value without a range check, so this number has to grow
// with the enumeration; CashScriptSetting needs a case for the new kind too.
constexpr int kKinds = 8;
std::array<TCashScriptHold, kKinds> gScripts;

const QString kNoScript = QStringLiteral("Не указан скрипт для работы с кассой");
const QString kCashScriptError = QStringLiteral("Ошибка исполнения скрипта работы с кассой");

TCashScriptHold &slot(TCashScriptKind kind) { return gScripts[size_t(kind)]; }

// For these kinds HoldCashScript also executes the main block once after compiling; the other
// kinds are only compiled.
bool runsMainBlock(TCashScriptKind kind) { return kind == TCashScriptKind::Register || kind == TCashScriptKind::CreditCard; }

// Expects a trimmed, upper-case type name, as SetCashVariable prepares it: " Integer " arrives as
// "INTEGER".
bool numericType(const QString &upper)
{
    return upper == QLatin1String("INTEGER") || upper == QLatin1String("INT64") || upper == QLatin1String("DOUBLE")
        || upper == QLatin1String("CURRENCY");
}

} // namespace

QString NoCashScriptText()
{
    return kNoScript + QStringLiteral(": укажите его в Установки → Документы → Накладные → Чеки ТЗ → Периферия → "
                                      "\"Кассовый аппарат, скрипт\" либо включите \"Касса автономна\"");
}

// The script slots have no lock, so they are kept to one thread. With no application object there
// is no main thread to compare with, and the check passes.
void CheckCashScriptThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        throw Exception(QStringLiteral("Скрипты кассы выполняются только в основном потоке программы"));
}

QString CashScriptSetting(TCashScriptKind kind)
{
    TAppIniFile *ini = GetAppIniFile();
    switch (kind) {
    case TCashScriptKind::Register:
        return ini->CashScriptName().trimmed();
    case TCashScriptKind::CreditCard:
        return ini->RTLCreditCardScript().trimmed();
    case TCashScriptKind::DiscountCouponsPrint:
        return ini->CashDiscountCouponsPrintScript().trimmed();
    case TCashScriptKind::AfterSelectGoods:
        return ini->RTLAfterSelectGoodScript().trimmed();
    case TCashScriptKind::CashDiscountPercent: {
        // The database setting is kept with a trailing path delimiter, as for a folder; the
        // script is the file it names.
        QString file = DM() && DM()->Ini() ? DM()->Ini()->CashDiscountPercentScript().trimmed() : QString();
        // Several delimiters in a row are removed as well: "disc.pas//" gives "disc.pas". A
        // setting made up only of delimiters ends up empty, which means no script.
        while (file.endsWith(QLatin1Char('/')) || file.endsWith(QLatin1Char('\\')))
            file.chop(1);
        return file;
    }
    case TCashScriptKind::RTLAfterSave:
        return ini->RTLAfterSaveScript().trimmed();
    case TCashScriptKind::EgaisQRPrint:
        return ini->EgaisQRPrintScript().trimmed();
    case TCashScriptKind::RosnScancodeReceiverEvent:
        return ini->RosnScancodeReceiverEvent().trimmed();
    }
    return QString();
}

// Returns the kind's script, loading it if the slot is empty. The caller's copy of the hold keeps
// the instance alive for the length of its work, even if the slot is emptied meanwhile.
TCashScriptHold HoldCashScript(TCashScriptKind kind)
{
    CheckCashScriptThread();
    TCashScriptHold &s = slot(kind);
    // The setting is not read again while the slot is filled, so a changed file name takes effect
    // only after FreeCashScript.
    if (s)
        return s;
    const QString name = CashScriptSetting(kind);
    if (kind == TCashScriptKind::Register && name.isEmpty())
        throw Exception(kNoScript);
    // Kept as the singleton before loading: a failed load or compile leaves it until unloaded.
    TCashScriptHold made(new TMyFastScript());
    // Filling the slot first also matters while the main block runs: a script that calls
    // GetMainCashScript from there gets this same instance instead of starting another load.
    s = made;
    made->LoadFromFile(name);
    if (!made->Compile())
        throw Exception(made->GetErrorString());
    if (runsMainBlock(kind))
        made->Execute();
    // The local hold is returned rather than the slot, because the main block can call
    // FreeMainCashScript and leave the slot empty.
    return made;
}

// Never loads anything: null means the slot is empty. The pointer is borrowed and is good only
// while the slot or some hold keeps the instance.
TMyFastScript *LoadedCashScript(TCashScriptKind kind) { return slot(kind).get(); }

void FreeCashScript(TCashScriptKind kind)
{
    CheckCashScriptThread();
    // A running call holds its own reference: the instance goes when that call returns.
    TCashScriptHold old = std::move(slot(kind));
    // The slot is empty before the old hold is released at the end of the function, so code run by
    // the script's destruction finds no script here.
    slot(kind).reset();
}

// The temporary hold ends with this line; the slot alone keeps the returned script alive, so the
// pointer must not be stored beyond a FreeCashScript.
TMyFastScript *GetMainCashScript() { return HoldCashScript(TCashScriptKind::Register).get(); }

void FreeMainCashScript() { FreeCashScript(TCashScriptKind::Register); }

bool InitCashDevice(QString *Reason)
{
    try {
        if (CashScriptSetting(TCashScriptKind::Register).isEmpty())
            throw Exception(QStringLiteral("Ошибка загрузки драйвера кассы: не указан скрипт"));
        HoldCashScript(TCashScriptKind::Register);
        return true;
    } catch (const Exception &e) {
        // HoldCashScript leaves a script that failed to load or compile in its slot. Emptying it
        // makes the next attempt read the file afresh.
        FreeMainCashScript();
        if (Reason)
            *Reason = e.message();
        CreateHintE(e.message(), QStringLiteral("Ошибка инициализации кассы"));
    }
    return false;
}

void DoneCashDevice()
{
    try {
        FreeMainCashScript();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при освобождении модулей кассового аппарата!"));
    }
}

// Calls the script's check function on every request and then reads VarDevice, so the device is
// the one the script holds after the check. Without a register script or a check function the
// result is an empty Variant; load and script errors are raised to the caller.
Variant GetMainCashDevice()
{
    if (CashScriptSetting(TCashScriptKind::Register).isEmpty())
        return Variant();
    TCashScriptHold s = HoldCashScript(TCashScriptKind::Register);
    if (!s->FindLocal(QStringLiteral("Cash_CheckDevice")))
        return Variant();
    s->Evaluate(QStringLiteral("CASH_CheckDevice"));
    return s->GetVariable(QStringLiteral("VarDevice"));
}

void CashPrintText(const Variant &Strings, bool NeedConnect, int RepeatPrint, bool CutAfter, bool CutLine,
                   const QString &CutLineText, int CutLineLength, int CutLineSleep)
{
    if (CashScriptSetting(TCashScriptKind::Register).isEmpty()) {
        CreateHintW(kNoScript);
        return;
    }
    TCashScriptHold s = HoldCashScript(TCashScriptKind::Register);
    // A missing function only brings up the warning; the call below is still made, and its errors
    // go to the caller, not to a hint.
    if (!s->FindLocal(QStringLiteral("CASH_PrintText")))
        CreateHintW(QStringLiteral("Функция печати текста CASH_PrintText не прописана в скрипте, работающем с кассой"));
    s->CallFunction(QStringLiteral("CASH_PRINTTEXT"),
                    Variant::arrayOf({Strings, Variant(NeedConnect), Variant(RepeatPrint), Variant(CutAfter), Variant(CutLine),
                                      Variant(CutLineText), Variant(CutLineLength), Variant(CutLineSleep)}));
}

// Runs one function of the register script and turns errors into hints, so callers need no
// handler. True means the evaluation ended without an Exception; a missing setting, a failed load
// and a script error all give false.
bool CallCashService(const QString &Name, const std::function<void(TMyFastScript &)> &setVariables)
{
    if (CashScriptSetting(TCashScriptKind::Register).isEmpty()) {
        CreateHintW(kNoScript);
        return false;
    }
    try {
        TCashScriptHold s = HoldCashScript(TCashScriptKind::Register);
        if (!s->FindLocal(Name)) {
            QString text;
            if (Name == QLatin1String("CASH_OpenDrawer"))
                text = QStringLiteral("Функция открытия ящика CASH_OpenDrawer не прописана в скрипте, работающем с кассой");
            else if (Name == QLatin1String("Cash_ShowProperties"))
                text = QStringLiteral("Функция настроек Cash_ShowProperties не прописана в скрипте, работающем с кассой");
            else
                text = QStringLiteral("Функция ") + Name + QStringLiteral(" не прописана в скрипте, работающем с кассой");
            CreateHintW(text);
        }
        // The variables are set after loading, when the script's own declarations can be found,
        // and before the function that reads them.
        if (setVariables)
            setVariables(*s);
        s->Evaluate(Name);
        return true;
    } catch (const Exception &e) {
        CreateHintE(e.message(), kCashScriptError);
    }
    return false;
}

// Builds a new script for each report and does not touch the CreditCard slot, so variables and
// state of a script loaded there are unaffected. With no terminal script set it silently does
// nothing, since a desk may work without one.
void CashCardTerminalReport(bool Z)
{
    const QString name = CashScriptSetting(TCashScriptKind::CreditCard);
    if (name.isEmpty())
        return;
    const QString letter = Z ? QStringLiteral("Z") : QStringLiteral("X");
    try {
        CheckCashScriptThread();
        TMyFastScript s;
        s.LoadFromFile(name);
        if (!s.Compile())
            throw Exception(s.GetErrorString());
        // The main block runs before the variables are set, so its own initial assignments cannot
        // overwrite the user's name and ID given below.
        s.Execute();
        SetCashVariable(s, QStringLiteral("VarDevice"), QStringLiteral("variant"), Variant());
        SetCashVariable(s, QStringLiteral("USER_NAME"), QStringLiteral("string"), UserProgram() ? UserProgram()->UserName() : QString());
        SetCashVariable(s, QStringLiteral("USER_ID"), QStringLiteral("integer"), Variant(UserProgram() ? UserProgram()->ID() : 0));
        // Z false gives RTLCC_XReport, Z true gives RTLCC_ZReport. Unlike in CallCashService, a
        // missing function stops the report with an error.
        const QString fn = QStringLiteral("RTLCC_") + letter + QStringLiteral("Report");
        if (!s.FindLocal(fn))
            throw Exception(QStringLiteral("Не найдена функция ") + fn);
        s.Evaluate(fn);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка исполнения скрипта работы с картой - ") + letter + QStringLiteral("-Отчет"));
    }
}

// ---------------------------------------------------------------- variables

void SetCashVariable(TMyFastScript &s, const QString &Name, const QString &Typ, const Variant &Value)
{
    // A variable already known to the script or its scope is only assigned, and Typ is ignored; so
    // the first call for USER_ID may add it and later calls just change its value.
    if (s.FindLocal(Name) || s.Scope().FindLocal(Name)) {
        s.TfsScript::SetVariable(Name, Value);
        return;
    }
    // A text for a numeric type stays the text ("0001234" would become 1234 or fail).
    if (numericType(Typ.trimmed().toUpper()) && Value.type() == Variant::String) {
        // For example, "0001234" passed as INTEGER is added as a Variant and keeps its leading
        // zeros.
        s.AddVariable(Name, QStringLiteral("Variant"), Value);
        return;
    }
    s.SetVariable(Name, Typ, Value);
}

void SetCashDataSet(TMyFastScript &s, const QString &Name, DataSet *Data, const QString &FilterText)
{
    SetCashVariable(s, Name, QStringLiteral("TDataset"), ScriptDataSetValue(&s, Data, true, FilterText));
}

QString CashVariableText(TMyFastScript &s, const QString &Name)
{
    const Variant v = s.GetVariable(Name);
    // Null and empty values both become an empty text, so callers cannot tell an unset variable
    // from a blank one.
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

int CashVariableInt(TMyFastScript &s, const QString &Name)
{
    bool ok = false;
    // The whole text has to be an integer that fits an int: " 15 " gives 15, while "15.5", "abc"
    // and an empty text give 0, the same as a real zero.
    const int n = CashVariableText(s, Name).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// ---------------------------------------------------------------- the script module

namespace {

// One handler serves all the methods added in cashUtilsModule and tells them apart by name, in
// upper case so that the spelling in a script does not matter. A name with no branch here returns
// an empty Variant without an error, so a new method needs both its declaration and a branch.
Variant dispatch(QObject *, ClassEntry *, const QString &name, CallContext &c)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("GETMAINCASHDEVICE"))
        return GetMainCashDevice();
    if (n == QLatin1String("CASHPRINTTEXT")) {
        // The argument positions follow the declaration in cashUtilsModule; a parameter inserted
        // there shifts the numbers here.
        CashPrintText(c.Arg(0), c.ArgBoolean(1), c.ArgInteger(2), c.ArgBoolean(3), c.ArgBoolean(4), c.ArgString(5),
                      c.ArgInteger(6), c.ArgInteger(7));
        return Variant();
    }
    // The script gets a borrowed object that still belongs to the slot; it must not be used after
    // FreeMainCashScript.
    if (n == QLatin1String("GETMAINCASHSCRIPT"))
        return ScriptResult::Object(GetMainCashScript(), QStringLiteral("TMyFastScript"));
    if (n == QLatin1String("FREEMAINCASHSCRIPT"))
        FreeMainCashScript();
    return Variant(); // CLOSEMAINCASHSCRIPT: nothing
}

void cashUtilsModule(ScriptScope &s)
{
    const QString cat = QStringLiteral("Peloria");
    s.AddMethod(QStringLiteral("function GetMainCashDevice :Variant"), dispatch, cat,
                QStringLiteral("Получить ссылку на проинициализированный драйвер кассы"));
    s.AddMethod(QStringLiteral("procedure CashPrintText(Strings :tStrings; NeedConnect :boolean = true; RepeatPrint :integer =1; "
                               "CutAfter :boolean=false;CutLine :boolean =false;CutLineText :string =''; CutLineLength :integer = 0; "
                               "CutLineSleep :integer = 0)"),
                dispatch, cat, QStringLiteral("Распечатать слип в кассе"));
    s.AddMethod(QStringLiteral("function GetMainCashScript :TMyFastScript"), dispatch, cat,
                QStringLiteral("Получить ссылку на рабочий скрипт драйвера кассы"));
    s.AddMethod(QStringLiteral("procedure CloseMainCashScript(ImmediateFree :boolean = false)"), dispatch, cat,
                QStringLiteral("Закрыть скрипт драйвера кассы (устарело, ничего не делает)"));
    s.AddMethod(QStringLiteral("procedure FreeMainCashScript"), dispatch, cat, QStringLiteral("Выгрузить скрипт драйвера кассы"));
    RegisterDevicePortClass(s);
}

} // namespace

void RegisterCashScripts()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("TcallmethodclassCashUtils"), cashUtilsModule);
}

namespace {

// The register script behind the documents' port, held for each call.
class TMainCashScriptPort : public ICashScriptPort
{
public:
    bool HasScript() override { return !CashScriptSetting(TCashScriptKind::Register).isEmpty(); }
    // Loads the register script if needed and raises an error when none is set, so HasScript has
    // to be asked first.
    bool HasFunction(const QString &Name) override { return GetMainCashScript()->FindLocal(Name); }
    Variant Device() override { return GetMainCashDevice(); }
    void SetVariable(const QString &Name, const QString &Typ, const Variant &Value) override
    {
        // The value lives in the loaded script, not in the port. If the script is unloaded before
        // Evaluate, the next call loads a new instance without it.
        SetCashVariable(*GetMainCashScript(), Name, Typ, Value);
    }
    void SetDataSet(const QString &Name, DataSet *Data) override { SetCashDataSet(*GetMainCashScript(), Name, Data); }
    void Evaluate(const QString &Function) override { GetMainCashScript()->Evaluate(Function); }
    QString VariableText(const QString &Name) override { return CashVariableText(*GetMainCashScript(), Name); }
};

} // namespace

// The port has no state and looks the script up at each call, so it can be registered before any
// register script is set or loaded.
void RegisterCashScriptPort() { ServiceRegistry::instance().Register<ICashScriptPort>(std::make_shared<TMainCashScriptPort>()); }
