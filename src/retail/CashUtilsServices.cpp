// The register's service functions: drawer, deposits and withdrawals, the X and Z reports with
// the terminal's reports, the counters report and the user scripts of the F11 menu.
#include "CashUtilsUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "MyFastScript.h"
#include "PriceScripts.h"
#include "ScriptDataSets.h"
#include "ScriptStrings.h"
#include "StringList.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

namespace {

// Created on first use, so SetGetMoneyDialog may run at any point of the program's start.
TGetMoneyDialog &MoneyDialog()
{
    static TGetMoneyDialog dialog;
    return dialog;
}

void SetUserVariables(TMyFastScript &s)
{
    TFBUserProgram *u = UserProgram();
    SetCashVariable(s, QStringLiteral("USER_NAME"), QStringLiteral("string"), Variant(u ? u->UserName() : QString()));
    SetCashVariable(s, QStringLiteral("USER_ID"), QStringLiteral("integer"), Variant(u ? u->ID() : qint64(0)));
}

} // namespace

// CallCashService compares this name and Cash_ShowProperties letter by letter, case included, to
// pick their own warning texts; respelling either here brings up the general text instead.
void CashOpenDrawer() { CallCashService(QStringLiteral("CASH_OpenDrawer")); }
void CashSectionReport() { CallCashService(QStringLiteral("CASH_SectionReport")); }
void CashUsersReport() { CallCashService(QStringLiteral("CASH_UsersReport")); }
void CashCancelCheck() { CallCashService(QStringLiteral("CASH_CancelCheck")); }
void CashRepeatCheck() { CallCashService(QStringLiteral("CASH_RepeatCheck")); }
void CashShowProperties() { CallCashService(QStringLiteral("Cash_ShowProperties")); }

void SetGetMoneyDialog(TGetMoneyDialog dialog) { MoneyDialog() = std::move(dialog); }

void CashDoSummary(bool In)
{
    const TGetMoneyDialog &dialog = MoneyDialog();
    // Until SetGetMoneyDialog has supplied a dialog, deposits and withdrawals do nothing and show
    // nothing.
    if (!dialog)
        return;
    Currency value;
    if (!dialog(In ? QStringLiteral("Внесение суммы в кассу") : QStringLiteral("Изъятие суммы из кассы"), value))
        return;
    // A confirmed zero amount is treated like a cancelled dialog, so the register is not called
    // for it.
    if (value == Currency())
        return;
    CallCashService(In ? QStringLiteral("Cash_DoSummaryIn") : QStringLiteral("Cash_DoSummaryOut"), [value](TMyFastScript &s) {
        SetCashVariable(s, QStringLiteral("Summary"), QStringLiteral("currency"), Variant(value));
    });
}

// The terminal's report runs even if the register's was refused or failed, because CallCashService
// shows its errors and returns instead of raising them.
void CashXReport()
{
    CallCashService(QStringLiteral("CASH_XReport"));
    CashCardTerminalReport(false);
}

void CashZReport()
{
    if (GetConfirm(QStringLiteral("Вы хотите выполнить отчет с гашением  (Z-отчет)?")) != 1)
        return;
    CallCashService(QStringLiteral("CASH_ZReport"));
    CashCardTerminalReport(true);
}

QList<QPair<QString, QString>> CashRegistersReport()
{
    QList<QPair<QString, QString>> rows;
    StringList names, values;
    // The lists are lent to the script for the one call; CallCashService warns about a missing
    // function and still calls it.
    TMyFastScript *script = nullptr;
    // The pointer stays null when the setter was not reached, for example because no script is set
    // or it failed to load; then there is nothing to clear below.
    const bool ok = CallCashService(QStringLiteral("Cash_RegistersReport"), [&](TMyFastScript &s) {
        script = &s;
        SetCashVariable(s, QStringLiteral("ResultRegisterListNames"), QStringLiteral("TStrings"), ScriptStringsValue(&s, &names));
        SetCashVariable(s, QStringLiteral("ResultRegisterListValues"), QStringLiteral("TSTrings"), ScriptStringsValue(&s, &values));
    });
    // The script keeps no reference to the lists past the call.
    if (script && LoadedCashScript(TCashScriptKind::Register) == script) {
        // The script may have been unloaded during the call, so its address is only compared with
        // the loaded one, and it is used only when they match. Clearing matters because both lists
        // are locals of this function, while the loaded script lives on.
        script->TfsScript::SetVariable(QStringLiteral("ResultRegisterListNames"), Variant());
        script->TfsScript::SetVariable(QStringLiteral("ResultRegisterListValues"), Variant());
    }
    if (!ok)
        return rows;
    // The script fills the two lists separately, so they may differ in length; three names with
    // two values give two rows.
    for (int i = 0; i < std::min(names.Count(), values.Count()); ++i)
        rows.append({names[i], values[i]});
    return rows;
}

// The name is appended directly, so the folder has to come with its trailing delimiter.
QString CashAdvScriptsFileName() { return GetAppLocalDataFolder() + QStringLiteral("cash_adv_scripts.ini"); }

// Runs the file in a script object of its own that ends with the call, so nothing carries over to
// the next run. Errors in the name, loading or compiling are raised to the caller, unlike those in
// CallCashService.
void RunCashAdvScript(const QString &FileName, const QString &Caption, DataSet *Receipt)
{
    const QString name = PriceScriptNameFromSetting(FileName);
    CheckPriceScriptName(name);
    const Variant device = GetMainCashDevice();
    // GetMainCashDevice returns before any thread check when no register script is set, so the
    // check is needed here as well.
    CheckCashScriptThread();
    TMyFastScript s;
    s.LoadFromFile(name);
    s.setObjectName(Caption);
    // The receipt is set before compiling so that the script's text can refer to DATASET without
    // declaring it.
    SetCashVariable(s, QStringLiteral("DATASET"), QStringLiteral("TDataset"), ScriptDataSetValue(&s, Receipt));
    if (!s.Compile())
        throw Exception(s.GetErrorString());
    SetCashVariable(s, QStringLiteral("VarDevice"), QStringLiteral("variant"), device);
    SetUserVariables(s);
    s.Execute();
}
