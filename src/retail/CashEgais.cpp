/*
 * Connects the cash desk to its scripts for alcohol receipts: it asks the register for its
 * numbers, picks the device for the alcohol goods, and prints the slip with the cheque's signature
 * and URL. The number request goes through the shared script port and turns script failures into a
 * hint and a false result. Printing instead holds a separate script, hands it the slip and the
 * chosen device as variables, and lets errors reach the caller.
 */
#include "CashEgais.h"

#include "AppIniFile.h"
#include "CashScriptPort.h"
#include "CashUtilsUnit.h"
#include "DM.h"
#include "MyDBIniFile.h"
#include "Exceptions.h"
#include "MyFastScript.h"
#include "ServiceRegistry.h"
#include "zvShowHintUnit.h"

#include <QRegularExpression>

namespace {

const QString kNoScript = QStringLiteral("Не указан скрипт для работы с кассой");
const QString kNoGetNumbers = QStringLiteral("Функция запроса рег.номера кассы, номера сессии и документа CASH_GetNumbers "
                                             "не прописана в скрипте, работающем с кассой");
const QString kScriptError = QStringLiteral("Ошибка исполнения скрипта работы с кассой");

// Empty parts are kept: "1; 2,,3" gives "1", "2", "" and "3", and an empty list gives one empty
// code, so callers must skip blanks.
QStringList codes(const QString &list)
{
    QStringList r;
    for (const QString &c : list.split(QRegularExpression(QStringLiteral("[;,]"))))
        r << c.trimmed();
    return r;
}

} // namespace

bool GetCashSerialNumberAndSessionForEgais(bool Autonomous, QString &CashSerialNumber, QString &CashSession,
                                           int &CashNumberDoc)
{
    // The outputs are reset before any exit, so a call refused early leaves empty texts and
    // document number 1.
    CashSerialNumber.clear();
    CashSession.clear();
    CashNumberDoc = 1;
    if (Autonomous)
        return false;
    const auto port = GetService<ICashScriptPort>();
    if (!port || !port->HasScript()) {
        CreateHintW(kNoScript, QString(), 10);
        return false;
    }
    try {
        if (!port->HasFunction(QStringLiteral("CASH_GetNumbers"))) {
            CreateHintW(kNoGetNumbers, QString(), 10);
            return false;
        }
        // The function leaves its answers in script variables, so it has to run before they are
        // read.
        port->Evaluate(QStringLiteral("CASH_GetNumbers"));
        CashSerialNumber = port->VariableText(QStringLiteral("ResultSerialNumber"));
        CashSession = port->VariableText(QStringLiteral("ResultSessionNumber"));
        bool ok = false;
        const int n = port->VariableText(QStringLiteral("ResultDocumentNumber")).trimmed().toInt(&ok);
        // Text that is not a whole number gives 0, and the call still succeeds: " 7 " reads as 7,
        // "A7" as 0.
        CashNumberDoc = ok ? n : 0;
        return true;
    } catch (const Exception &e) {
        CreateHintE(e.message(), kScriptError, 10);
        return false;
    }
}

// The first group in configured order that shares a code with the filter wins: filter "5,7"
// against groups "1;2" and "7;9" returns the device of group index 1. No match gives -1.
int GetEgaisDeviceNumber(TAppIniFile &Ini, const QString &EgaisFilterNN)
{
    const QStringList egais = codes(EgaisFilterNN);
    const int groups = Ini.CashDeviceGroupCount();
    for (int n = 0; n < groups; ++n) {
        const QStringList group = codes(Ini.CashCheckDeviceGroup(n));
        for (const QString &code : egais)
            if (!code.isEmpty() && group.contains(code))
                return Ini.CashDeviceGroup(n);
    }
    return -1;
}

void EgaisPrintBarcode(bool Autonomous, const TEgaisSlip &Slip)
{
    TAppIniFile *ini = GetAppIniFile();
    const QString file = ini->EgaisQRPrintScript().trimmed();
    if (Autonomous || file.isEmpty())
        return;
    const Variant device = GetMainCashDevice();
    TCashScriptHold s = HoldCashScript(TCashScriptKind::EgaisQRPrint);
    s->LoadFromFile(file);
    // A script that does not compile raises its own error text before any variable is set.
    if (!s->Compile())
        throw Exception(s->GetErrorString());
    const auto set = [&s](const char *name, const char *typ, const Variant &v) {
        SetCashVariable(*s, QLatin1String(name), QLatin1String(typ), v);
    };
    set("VarDevice", "variant", device);
    set("VARDeviceNumber", "integer", Variant(GetEgaisDeviceNumber(*ini, DM() ? DM()->Ini()->FilterNNEgais() : QString())));
    set("VAREgaisSign", "string", Variant(Slip.Sign));
    set("VarEgaisChequeData", "string", Variant(Slip.ChequeData));
    set("VAREgaisURL", "string", Variant(Slip.URL));
    set("VARID_STorage", "integer", Variant(Slip.IDStorage));
    SetCashDataSet(*s, QStringLiteral("Dataset"), Slip.Rows);
    set("VARCashSerialNumber", "string", Variant(Slip.CashSerialNumber));
    set("VARCashSession", "string", Variant(Slip.CashSession));
    set("VARDateTime", "tdatetime", Variant::fromDateTime(Slip.Time));
    set("VARNumberDoc", "integer", Variant(Slip.NumberDoc));
    s->Execute();
}
