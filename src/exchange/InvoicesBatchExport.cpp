/*
 * Pushes the listed invoices one after another through a single shared export model, under two
 * nested error handlers. The inner one deals with a failure of one invoice, the outer one with a
 * failure while the wait window and the dial-up are being prepared. EAbort passes the inner
 * handler and ends silently in the outer one, so the hang-up below both is still reached.
 */
#include "InvoicesBatchExport.h"

#include "AppIniFile.h"
#include "ExportNaklToPel.h"
#include "zvRAS.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <memory>

namespace {
const QString kDone = QStringLiteral("Процедура экспорта завершена");
const QString kFailed = QStringLiteral("Ошибка при экспорте: ");
} // namespace

void ExportInvoicesBatch(TExportNaklToPel &Model, TInvoiceExportDialog Kind, bool IsInputDoc, const QList<qint64> &IDs,
                         bool Selected)
{
    const bool oneC = Kind == TInvoiceExportDialog::OneC;
    try {
        std::unique_ptr<TMyWait> wait;
        if (Selected) {
            Model.NeedConnect = false;
            wait = std::make_unique<TMyWait>(QStringLiteral("Идет экспорт накладных"));
            wait->SetProgressBounds(0, int(IDs.size()));
            wait->ShowProgress();
            TAppIniFile *ini = GetAppIniFile();
            if (ini->SMTPConnectRAS() && (oneC || Model.OutputVariant == eoMail))
                RASConnect(ini->SMTPConnectName(), 0);
        }
        bool stopped = false;
        for (int i = 0; i < IDs.size() && !stopped; ++i) {
            if (wait)
                wait->SetProgressBarPos(i + 1);
            try {
                Model.SetCurrentInvoice(IsInputDoc, IDs[i]);
                Model.DoExport();
                if (oneC)
                    CreateHint(kDone, QString(), -1, mtCustom);
            } catch (const EAbort &) {
                // Must come before the general handler, or a cancellation would be reported as an
                // export error; it also ends the loop for the 1C table.
                throw;
            } catch (const Exception &e) {
                CreateHintE(kFailed + e.message());
                stopped = !oneC;
            }
        }
        // An empty list also gets this message for the packet, since nothing set the stop flag.
        if (!oneC && !stopped)
            CreateHint(kDone, QString(), -1, mtCustom);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        CreateHintE(kFailed + e.message());
    }
    RASDisconnect();
    if (oneC)
        CreateHint(QStringLiteral("Операция завершена."), QString(), -1, mtInformation);
}
