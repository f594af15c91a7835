#pragma once
// The cash desk's scripts: the register script, the card-terminal script and the small
// singletons of the cash desk, each loaded once from the file its setting names, compiled and
// kept until it is unloaded, and the helpers that set and read the variables of the contract.
//
// Scripts run on the main thread only: a call from another thread raises. An instance unloaded
// while a call into it runs (for example the register script calling FreeMainCashScript from
// its own CASH_Execute) lives on until the outermost call returns: every caller holds the
// instance it calls for the length of the call.
#include "Currency.h"
#include "Variant.h"

#include <QList>
#include <QPair>

#include <QString>
#include <functional>
#include <memory>

class TMyFastScript;
class DataSet;

enum class TCashScriptKind {
    Register,               // cashscriptname; main block run once
    CreditCard,             // [Retail] CreditCardScript; main block run once
    DiscountCouponsPrint,   // DiscountCouponsPrintScript
    AfterSelectGoods,       // [Retail] AfterSelectGoodScript
    CashDiscountPercent,    // database [cashform] CashDiscountPercentScript
    RTLAfterSave,           // [Retail] AfterSaveScript
    EgaisQRPrint,           // [egais] EgaisQRPrintScript
    RosnScancodeReceiverEvent, // RosnScancodeReceiverEvent
};
using TCashScriptHold = std::shared_ptr<TMyFastScript>;

// The file the setting of the kind names (may be empty).
QString CashScriptSetting(TCashScriptKind kind);
// The instance of the kind, loaded on first use; held by the caller for the length of its calls.
TCashScriptHold HoldCashScript(TCashScriptKind kind);
// The instance when loaded, else nullptr (nothing is loaded).
TMyFastScript *LoadedCashScript(TCashScriptKind kind);
// Unloads the kind; a running call keeps its instance until it returns.
void FreeCashScript(TCashScriptKind kind);
// Raises unless on the main thread.
void CheckCashScriptThread();

// ---- the register script
// The refusal of a receipt or return to be printed while the register is switched on and no
// script is named: what is missing and where it is set.
QString NoCashScriptText();
// Raises "Не указан скрипт для работы с кассой" for an empty cashscriptname; a compile failure
// raises the host's error text (the instance stays until unloaded).
TMyFastScript *GetMainCashScript();
void FreeMainCashScript();
// The register switched on: loads the script; errors under "Ошибка инициализации кассы", their
// text also in Reason when given. A script that fails to load, compile or run its main block is
// unloaded again, so that the next switch loads the file afresh.
bool InitCashDevice(QString *Reason = nullptr);
// The register switched off: unloads it; errors under "Ошибка при освобождении модулей кассового аппарата!".
void DoneCashDevice();
// The script's device (its VarDevice after CASH_CheckDevice); empty without that function.
Variant GetMainCashDevice();
// Calls the script's CASH_PrintText with the eight values.
void CashPrintText(const Variant &Strings, bool NeedConnect = true, int RepeatPrint = 1, bool CutAfter = false,
                   bool CutLine = false, const QString &CutLineText = QString(), int CutLineLength = 0,
                   int CutLineSleep = 0);
// A register service function (CASH_OpenDrawer, CASH_CancelCheck …): the variables set by
// setVariables, then evaluated; every failure is shown. True when it ran without an error.
bool CallCashService(const QString &Name, const std::function<void(TMyFastScript &)> &setVariables = {});

// ---- the other singletons
inline TMyFastScript *CreditCardScript() { return HoldCashScript(TCashScriptKind::CreditCard).get(); }
inline TMyFastScript *DiscountCouponsPrintScript() { return HoldCashScript(TCashScriptKind::DiscountCouponsPrint).get(); }
inline TMyFastScript *AfterSelectGoodsScript() { return HoldCashScript(TCashScriptKind::AfterSelectGoods).get(); }
inline TMyFastScript *CashDiscountPercentScript() { return HoldCashScript(TCashScriptKind::CashDiscountPercent).get(); }
inline TMyFastScript *RTLAfterSaveScript() { return HoldCashScript(TCashScriptKind::RTLAfterSave).get(); }
inline TMyFastScript *EgaisQRPrintScript() { return HoldCashScript(TCashScriptKind::EgaisQRPrint).get(); }
inline TMyFastScript *RosnScancodeReceiverEventScript() { return HoldCashScript(TCashScriptKind::RosnScancodeReceiverEvent).get(); }
inline void FreeCreditCardScript() { FreeCashScript(TCashScriptKind::CreditCard); }
inline void FreeDiscountCouponsPrintScript() { FreeCashScript(TCashScriptKind::DiscountCouponsPrint); }
inline void FreeAfterSelectGoodsScript() { FreeCashScript(TCashScriptKind::AfterSelectGoods); }
inline void FreeCashDiscountPercentScript() { FreeCashScript(TCashScriptKind::CashDiscountPercent); }
inline void FreeRTLAfterSaveScript() { FreeCashScript(TCashScriptKind::RTLAfterSave); }
inline void FreeEgaisQRPrintScript() { FreeCashScript(TCashScriptKind::EgaisQRPrint); }
inline void FreeRosnScancodeReceiverEventScript() { FreeCashScript(TCashScriptKind::RosnScancodeReceiverEvent); }

// The terminal report after the register's X (Z false) or Z report: a fresh instance of the
// card-terminal script; errors shown under "Ошибка исполнения скрипта работы с картой - X-Отчет".
void CashCardTerminalReport(bool Z);

// ---- register service functions (the receipt window's "Касса-доп." and the service window)
// Each runs one function of the register script through CallCashService.
void CashOpenDrawer();
void CashSectionReport();
void CashUsersReport();
void CashCancelCheck();
void CashRepeatCheck();
void CashShowProperties();
// The money dialog of deposits and withdrawals: caption in, the amount out; false when cancelled.
// The window library installs the dialog; without one nothing is asked and nothing is done.
using TGetMoneyDialog = std::function<bool(const QString &Caption, Currency &Value)>;
void SetGetMoneyDialog(TGetMoneyDialog dialog);
// Deposit (In) or withdrawal: the amount asked, then Cash_DoSummaryIn / Cash_DoSummaryOut with
// Summary; a cancelled dialog or 0 does nothing.
void CashDoSummary(bool In);
// CASH_XReport, then the terminal's X report.
void CashXReport();
// Confirmed: CASH_ZReport, then the terminal's Z report.
void CashZReport();
// The register counters (Cash_RegistersReport): name and value rows, as many as the shorter of
// the two lists; errors are shown and give no rows.
QList<QPair<QString, QString>> CashRegistersReport();

// The user scripts of the F11 menu: "cash_adv_scripts.ini" in the user data folder.
QString CashAdvScriptsFileName();
inline constexpr char CashAdvScriptsSection[] = "cash_adv_scripts";
// Runs one item's script on a fresh host: DATASET (the receipt) before compiling, then VarDevice,
// USER_NAME and USER_ID, then the main block. The file name resolves like price scripts (no
// absolute path, no ".."); a compile or run failure raises.
void RunCashAdvScript(const QString &FileName, const QString &Caption, DataSet *Receipt);

// ---- variables of the contract
// Sets a variable by the contract's type names ("variant", "currency", "double", "string",
// "integer", "int64", "boolean", "TDataset", "TStrings", "tdatetime", "date"). A name the
// script declares keeps its declared type; a new name gets the given type, except that a text
// given for a numeric type stays that text.
void SetCashVariable(TMyFastScript &s, const QString &Name, const QString &Typ, const Variant &Value);
// A dataset lent read-only to the script, with the filter text its Filter reads.
void SetCashDataSet(TMyFastScript &s, const QString &Name, DataSet *Data, const QString &FilterText = QString());
// A variable as text ("" for a name the script never declared, Null or Empty).
QString CashVariableText(TMyFastScript &s, const QString &Name);
// As an integer, 0 when not a number.
int CashVariableInt(TMyFastScript &s, const QString &Name);

// The script module of the register functions (category "Peloria") and the class TDevicePort;
// called at start-up before the first script host is made.
void RegisterCashScripts();

// Registers the register script as the documents' ICashScriptPort (RegisterCashUnit).
void RegisterCashScriptPort();
