// What the incoming invoice hands to its saver: the window's last values (BeforeSave), then the
// document itself — header fields, AdvInfoValues, TaThis with TaThisDEL, CDSMarks with
// CDSMarksDel — to InInvoiceSaver, whose result it reports.
#include "InInvoiceDocument.h"

#include "InInvoiceSaver.h"
#include "zvShowHintUnit.h"

bool InInvoiceDocument::SaveInvoice()
{
    if (BeforeSave)
        BeforeSave();
    InInvoiceSaver saver(*this);
    const bool ok = saver.Save();
    if (!MSGResult.isEmpty()) {
        if (ok)
            CreateHintW(MSGResult, QStringLiteral("Нефатальная ошибка"));
        else
            CreateHintE(MSGResult, QStringLiteral("Ошибка при сохранении накладной"));
    }
    return ok;
}
