#pragma once
// The organisation's answer to a registered supplier waybill: an acceptance, a refusal, an act
// of differences or a repeal request, built from fixed templates, posted to the EGAIS transport
// module and recorded on the import-register entry.
//
// Answer types: 1 acceptance, 2 refusal, 4 repeal request, 3 and any other value an act of
// differences with one position per row (the real quantity and the refused stamps). Every value
// put into a template is XML-escaped, and placeholders are replaced in one pass over the
// template, so a value can never bring in another placeholder. Only when the module answers
// with "url" are the answer columns, the transport ID and the two archive files (the sent act
// and the module's answer) written, in one transaction. An unknown entry returns false with
// "Не найден документ с ID = " + ID; nothing raises to the caller.
#include <QByteArray>
#include <QString>

class TDM;
class TEgaisTransport;

// The act's text for the entry (exposed for tests and the sending below). Version: the stored
// waybill's version ("4", "3", "2" or empty).
struct TEgaisAct
{
    QString Version;
    QString DocumentName; // "RequestRepealWB" or "WayBillAct_v" + version
    QString Text;
};
// Raises when the entry does not exist.
TEgaisAct BuildEgaisAnswerAct(TDM *dm, qint64 ID, int AnswerType, const QString &Comment);

bool ExportEGAISInvoiceConfirm(TDM *dm, TEgaisTransport &transport, qint64 ID, int AnswerType, const QString &Comment,
                               QString &ResultString);
// Over the data module and the module's address of the local settings.
bool ExportEGAISInvoiceConfirm(qint64 ID, int AnswerType, const QString &Comment, QString &ResultString);
