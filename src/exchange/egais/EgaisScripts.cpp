/*
 * Offers the EGAIS operations to two kinds of caller: user scripts and the hooks of the cash desk
 * and invoice windows. A script call arrives in Dispatch under a method name, and results go back
 * through the out arguments and the return value. A hook call arrives in a lambda that builds its
 * own transport and passes it with the shared data module to the sending function. Registering the
 * script methods and installing the hooks are independent steps.
 */
#include "EgaisScripts.h"

#include "EgaisAnswerAct.h"
#include "EgaisCheque.h"
#include "EgaisHooks.h"
#include "EgaisReturnWayBill.h"
#include "EgaisTransport.h"
#include "EgaisWriteOff.h"
#include "EgaisImport.h"
#include "DMQueries.h"
#include "ScriptRegistry.h"

namespace {

// The name is upper-cased first, so scripts may write it in any case. Argument numbers follow the
// declarations in RegisterModule: ResultString is argument 0 of the import but argument 3 of the
// confirmation, after ID, AnswerType and Comment. Changing a signature there means changing the
// indexes here. An unknown name returns an empty Variant.
Variant Dispatch(QObject *, ClassEntry *, const QString &name, CallContext &c)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("IMPORTEGAISDOCUMENTS")) {
        QString result;
        ImportEgaisDocuments(result);
        c.SetArg(0, Variant(result));
        return Variant();
    }
    if (n == QLatin1String("EXPORTEGAISINVOICECONFIRM")) {
        QString result;
        const bool ok = ExportEGAISInvoiceConfirm(c.ArgInt64(0), c.ArgInteger(1), c.ArgString(2), result);
        c.SetArg(3, Variant(result));
        return Variant(ok);
    }
    return Variant();
}

void RegisterModule(ScriptScope &scope)
{
    const QString cat = QStringLiteral("Peloria");
    scope.AddMethod(QStringLiteral("procedure ImportEgaisDocuments(out ResultString :string )"), Dispatch, cat,
                    QStringLiteral("Импортирует список новых документов(накладные, остатки, отчеты и др.) из транспортного модуля ЕГАИС"));
    scope.AddMethod(QStringLiteral("function ExportEGAISInvoiceConfirm(ID :integer; AnswerType :integer; Comment :string; out "
                                   "ResultString :string) :boolean"),
                    Dispatch, cat,
                    QStringLiteral("Отправляет в ЕГАИС ответ на накладную поставщика из реестра импортированных накладных. "
                                   "AnswerType: 1 - подтверждение, 2 - отказ, 3 - акт расхождений, 4 - запрос на отмену "
                                   "проведения накладной. В ResultString возвращается результат отправки."));
}

} // namespace

void RegisterEgaisScripts()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("EgaisUtils.Tcallmethodclass"),
                                         RegisterModule, true);
}

void InstallEgaisHooks()
{
    // The transport is created inside the call, not captured, so each cheque uses the address set
    // at that moment.
    SetSendEgaisChequeHook([](const TEgaisChequeRequest &r, TEgaisChequeAnswer &a) {
        TEgaisTransport transport;
        return SendEgaisCheque(DM(), transport, r.Rows, r.IsReturn, r.Kassa, a.SentXML, a.Url, a.Sign, a.ChequeXML, a.ResultText,
                               r.Time, r.Number, r.Shift, r.UserID, r.StorageID);
    });
    // The current set is taken out, changed and put back, which keeps members assigned elsewhere,
    // such as the window hook; assigning a new set would drop them.
    TEgaisDocumentHooks hooks = SetEgaisDocumentHooks({});
    hooks.SendWriteOffAct = [](DataSet *Rows, const QString &TypeWriteOff, const QString &Note, DateTime ActDate,
                               const QString &ActNumber, qint64 OutInvoiceID) {
        TEgaisTransport transport;
        return SendEgaisWriteOffAct(DM(), transport, Rows, TypeWriteOff, Note, ActDate, ActNumber, OutInvoiceID);
    };
    hooks.SendReturnWayBill = [](bool IsReturn, qint64 OutInvoiceID) {
        TEgaisTransport transport;
        return SendEgaisReturnWayBill(DM(), transport, IsReturn, OutInvoiceID);
    };
    hooks.SendBarcodeFixAct = [](qint64) {};
    SetEgaisDocumentHooks(std::move(hooks));
}
