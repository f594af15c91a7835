#pragma once
// Sending purchase requests: the request's export script gets the header values, the lines and
// the target address (and, when a print-form variant is named, a PDF of the request); the script
// delivers it however it likes, and the request is then stamped with the time it was sent.
// Without a script anywhere the built-in export (PReqFileExport.h) delivers the request as a
// file into the supplier's folder and by mail to the address.
//
// ExportOnePreq, in order: the named lock "ExportOnePreq" (refused at once with "В данный момент
// уже идет отправка заявок" when held by any workstation; released however the export ends); the
// request ("Заявка не указана", "Заявка с кодом <id>не найдена"); readiness (ExceptionCantUse
// "Заявка <id> отмечена как неоформленная"); the target address, script and print-form variant,
// the price list's before the supplier's (the setting ExportOutPreqFilename stands in for a
// missing script; the supplier's folder counts only for the built-in export); with no address
// (and, for the built-in export, no folder) "Не прописан адрес для экспорта заявки. Укажите
// его: " and the captions of the fields where it is filled in; the script run or the built-in
// delivery; DATE_SENT; then the setting's second script (ExportOutPreqAdvFilename) without
// touching DATE_SENT again. A compile error, an exception inside a script, a failed delivery or
// a failed PDF ends the export with that error; before the first delivery succeeded DATE_SENT
// stays as it was.
//
// The script sees VarExportEMail, VarExportOutPreqOriginalPrices, "VAR" + column for every
// header value that is not Null (values, never script text), Dataset (the lines as the request
// list shows them) and VarExportReport (the PDF's path, empty without a variant).
//
// The PDF ("Заявка <id>.PDF") is written into the program's own folder below the temporary
// folder (PReqPdfFolder), never straight into the shared temporary folder: another user cannot
// place a file or link there under the name the script is going to send. It is written to a
// temporary name and renamed.
//
// ExportAllNotSentOutPreqs sends every ready, unsent request that can go — with a script (its
// own, its supplier's or the setting's) to an address, without one to an address or the
// supplier's folder — in ID order, one lock per request; the first
// failure ends the run (those sent stay sent). It shows "Отправлено N заявок" with the count
// found and returns that count.
#include "Variant.h"

#include <QString>
#include <utility>
#include <vector>

class tp2RefElementPReq;

void ExportOnePreq(tp2RefElementPReq &Element);
int ExportAllNotSentOutPreqs(bool ShowWait = true);

// The "VAR" + column variables of the current header: its values that are not Null.
std::vector<std::pair<QString, Variant>> PReqScriptHeaderVariables(const tp2RefElementPReq &Element);

// The owner-only folder the PDFs go to (created on first use, with a trailing "/"). Raises when
// the name is taken by something that is not this user's private folder.
QString PReqPdfFolder();

// The script module with "procedure ExportAllNotSentOutPreqs(ShowWait :boolean = true)".
void RegisterPReqExportScripts();
