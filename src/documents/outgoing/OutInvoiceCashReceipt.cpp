/*
 * Rings up an outgoing invoice by handing its figures and rows to the cash desk's script and
 * reading the fiscal numbers back. PrintOutInvoiceCash checks the sum, the script port and the
 * function CASH_Execute, sets the variables and the dataset, and runs the function last. The
 * payment kind and the department both come from matchReason, which looks the invoice's reason up
 * among the configured default reasons, so they agree with each other. A refusal, a failed check
 * or a script error gives an empty result.
 */
#include "OutInvoiceCashReceipt.h"

#include "AppIniFile.h"
#include "CashScriptPort.h"
#include "DMQueries.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "MyDBIniFile.h"
#include "ServiceRegistry.h"
#include "UibHelpers.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <cmath>

namespace {

// The order counts in both arrays: matchReason returns the first match, and the index in Suffixes
// is itself the payment kind passed to the script.
const char *const Kinds[] = {"Default", "Diskont", "Diskont1", "Pension", "VIP", "Insurance", "Preq"};
const char *const Suffixes[] = {"", "BN", "BN1", "Sert"};

// The settings key pair of a kind and a suffix: the kind Default with a suffix is the suffix alone.
QPair<QString, QString> keyOf(const char *kind, const char *suffix)
{
    // Examples: Default with "BN" gives ("BN", ""), VIP with "BN" gives ("VIP", "BN"), and Default
    // with no suffix gives ("Default", "").
    const QString k = QString::fromLatin1(kind), s = QString::fromLatin1(suffix);
    if (k == QLatin1String("Default") && !s.isEmpty())
        return {s, QString()};
    return {k, s};
}

// The first default reason (suffix order, then kind order) that is the reason: its index of
// suffix and its key; -1 when none.
int matchReason(TMyDBIniFile &ini, qint64 reason, QPair<QString, QString> &key)
{
    // An invoice without a reason must not match a setting that reads as 0.
    if (reason == 0)
        return -1;
    // Suffixes form the outer loop, so a reason configured both for Pension without a suffix and
    // for Default with "BN" is found as Pension, index 0. The bound 4 is the length of Suffixes.
    for (int s = 0; s < 4; ++s)
        for (const char *k : Kinds) {
            const auto kk = keyOf(k, Suffixes[s]);
            if (ini.DefaultOsnov(kk.first, kk.second) == reason) {
                key = kk;
                return s;
            }
        }
    return -1;
}

QString reasonValue(const char *column, qint64 id)
{
    // The column name becomes part of the statement, as it cannot be a parameter; the callers pass
    // the literals "code" and "name". Without a database module or a reason the text is empty.
    if (!DM() || id == 0)
        return QString();
    return uib::UIBQueryValueDB(QStringLiteral("select ") + QString::fromLatin1(column) + QStringLiteral(" from doc_reasons where id = :ID"),
                                {id}, DMDB())
        .toString();
}

} // namespace

int GetCloseTypeByReason(TMyDBIniFile &DBIni, qint64 ReasonID)
{
    QPair<QString, QString> key;
    const int s = matchReason(DBIni, ReasonID, key);
    // A reason that is not configured counts as kind 0.
    return s < 0 ? 0 : s;
}

int GetCashSectionByReason(TMyDBIniFile &DBIni, TAppIniFile &AppIni, qint64 ReasonID, double DiscountPercent)
{
    const qint64 byDefault = AppIni.OtdelValue(QStringLiteral("Default"), QString());
    // The default department stands unless something more specific is found: the department of the
    // matched reason if it is not 0, or, when no reason matched, that of defaultSk if the discount
    // equals DefaultSk. The sign of the discount is ignored, so -5 and 5 are alike.
    qint64 r = byDefault;
    QPair<QString, QString> key;
    if (matchReason(DBIni, ReasonID, key) >= 0) {
        const qint64 v = AppIni.OtdelValue(key.first, key.second);
        r = v != 0 ? v : byDefault;
    } else if (DiscountPercent != 0 && std::fabs(DiscountPercent) == DBIni.ProcentByKey(QStringLiteral("DefaultSk"), QString())
               && AppIni.OtdelValue(QStringLiteral("defaultSk"), QString()) >= 1) {
        r = AppIni.OtdelValue(QStringLiteral("defaultSk"), QString());
    }
    if (r < -32768 || r > 32767)
        throw Exception(QStringLiteral("Номер отдела вне допустимого диапазона: ") + QString::number(r));
    return r == 0 ? 1 : int(r);
}

std::optional<TOutCashNumbers> PrintOutInvoiceCash(const TOutCashReceipt &R, bool WithDialog)
{
    // Asked before the wait window is created; a refusal returns without any message.
    if (WithDialog && GetConfirm(QStringLiteral("Распечатать кассовый чек?")) != 1)
        return std::nullopt;
    TMyWait wait(QStringLiteral("Идет сохранение чека"));
    if (R.Summary <= Currency()) {
        // The wait window is taken away before the hint appears.
        wait.HIDE();
        CreateHintW(QStringLiteral("Попытка сохранить пустой чек с нулевой суммой. Операция невозможна."), QString(), 10);
        return std::nullopt;
    }
    const std::shared_ptr<ICashScriptPort> port = ServiceRegistry::instance().Get<ICashScriptPort>();
    if (!port || !port->HasScript()) {
        CreateHintW(QStringLiteral("Не указан скрипт для работы с кассой"), QString(), 10);
        return std::nullopt;
    }
    try {
        // The port is questioned inside the try, so an error raised while the script is examined
        // is reported like one from its run.
        if (!port->HasFunction(QStringLiteral("CASH_Execute"))) {
            CreateHintW(QStringLiteral("Функция пробития чека CASH_Execute не прописана в скрипте, работающем с кассой"), QString(), 10);
            return std::nullopt;
        }
        TMyDBIniFile &db = *DMIni();
        TAppIniFile &app = *GetAppIniFile();
        QPair<QString, QString> key;
        const int matched = matchReason(db, R.ReasonID, key);
        // True just for a key without a second part: a reason found as ("VIP", "BN") sets none of
        // the four flags that use this test, while DOC_TYPE_CLOSE is still 1.
        auto is = [&](const char *first) { return matched >= 0 && key == QPair<QString, QString>(QString::fromLatin1(first), QString()); };
        const QString reason = QString::number(R.ReasonID);
        const struct
        {
            const char *name, *type;
            Variant value;
        } vars[] = {
            {"VarDevice", "variant", port->Device()},
            {"IsInvoice", "boolean", Variant(true)},
            {"Summary", "currency", Variant(R.Summary)},
            {"Discount", "double", Variant(R.DiscountPercent)},
            {"DiscountSummary", "double", Variant((R.SummaryBeforeDiscount - R.Summary).toDouble())},
            {"ClientName", "string", Variant(R.ClientName)},
            {"ClientID", "integer", Variant(R.ClientID)},
            {"ADDINFO", "string", Variant(R.AddInfo)},
            {"EMAIL", "string", Variant(R.Email.trimmed())},
            {"ID_DOC_REASONS", "string", Variant(reason)},
            {"ID_DOC_REASONS_FILTERED", "string", Variant(reason)},
            {"CODE_DOC_REASONS", "string", Variant(reasonValue("code", R.ReasonID))},
            {"CODE_DOC_REASONS_FILTERED", "string", Variant(reasonValue("code", R.ReasonID))},
            {"NAME_DOC_REASONS", "string", Variant(reasonValue("name", R.ReasonID))},
            {"NAME_DOC_REASONS_FILTERED", "string", Variant(reasonValue("name", R.ReasonID))},
            {"TAXTYPE", "integer", Variant(app.CashTaxTypeDefault())},
            {"USER_NAME", "string", Variant(UserProgram()->UserName())},
            {"USER_ID", "integer", Variant(UserProgram()->ID())},
            {"NUMBER_DOC", "integer", Variant(0)},
            {"DOC_TYPE_CLOSE", "integer", Variant(matched < 0 ? 0 : matched)},
            {"IsReturn", "boolean", Variant(false)},
            {"CurrentSection", "integer", Variant(GetCashSectionByReason(db, app, R.ReasonID, R.DiscountPercent))},
            {"VarActionNal", "boolean", Variant(is("Default"))},
            {"VarActionBN", "boolean", Variant(is("BN"))},
            {"VarActionKredit", "boolean", Variant(is("BN1"))},
            {"VarActionSert", "boolean", Variant(is("Sert"))},
        };
        for (const auto &v : vars)
            port->SetVariable(QString::fromLatin1(v.name), QString::fromLatin1(v.type), v.value);
        // These are set to false explicitly, so the script finds them defined and keeps nothing
        // from a receipt before.
        for (const char *flag : {"VarActionDiskont", "VarActionDiskont1", "VarActionPension", "VarActionVIP", "VarActionInsurance", "VarActionPreq"})
            port->SetVariable(QString::fromLatin1(flag), QStringLiteral("boolean"), Variant(false));
        port->SetDataSet(QStringLiteral("Dataset"), R.Rows);
        port->Evaluate(QStringLiteral("CASH_Execute"));
        // The numbers are variables left behind by the script, so they can be read just after
        // Evaluate has returned.
        return TOutCashNumbers{port->VariableText(QStringLiteral("ResultSerialNumber")), port->VariableText(QStringLiteral("ResultSessionNumber")),
                               port->VariableText(QStringLiteral("ResultDocumentNumber"))};
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка исполнения скрипта работы с кассой"), 10);
        return std::nullopt;
    }
}
