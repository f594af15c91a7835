#pragma once
// A list of invoices exported one by one through one export model whose settings the user set
// once (the export window of the packet or of the 1C table):
//   - a selection of a list (Selected) exports without the model's own dialling (NeedConnect
//     off) and dials the workstation's entry (SMTPConnectName) when SMTPConnectRAS is on: for
//     the packet only when it goes by mail, for the 1C table whatever the delivery; a failed
//     dial is the export's error and nothing is exported;
//   - a wait window "Идет экспорт накладных" shows the progress over the invoices;
//   - the packet stops at the first error ("Ошибка при экспорте: " + its text) and tells
//     "Процедура экспорта завершена" once all went out; the 1C table tells the outcome of every
//     invoice, goes on after an error and ends with "Операция завершена.";
//   - the dial-up is hung up in every case.
#include "ExchangeHooks.h"

#include <QList>

class TExportNaklToPel;

void ExportInvoicesBatch(TExportNaklToPel &Model, TInvoiceExportDialog Kind, bool IsInputDoc, const QList<qint64> &IDs,
                         bool Selected);
