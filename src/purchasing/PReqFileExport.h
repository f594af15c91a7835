#pragma once
// The built-in export of a purchase request: what "Отправить" does when no export script is set
// for the request's price list, its supplier or the database (ExportOutPreqFilename).
//
// The request becomes a file "Заявка <ID>.csv" — the program's text table export: a line of
// column titles ("Код", "Наименование", "Производитель", "Страна", "Количество", "Цена",
// "Сумма", "Срок годности", "Комментарий"), then one line per request line as the request list
// shows it, fields separated by ";", UTF-8 with a byte-order mark, CR LF. The name carries the
// request's ID, never its typed number, so no text of the user reaches a path.
//
// Delivery, in this order, each only where its target is set:
// 1. the supplier's folder (ORGS.EXPORT_OUT_PREQ_DIR, created when missing): the file written
//    under a temporary name and renamed, so a file of that name is whole; sending again
//    replaces it;
// 2. the e-mail address (the price list's, else the supplier's): a message through the
//    program's mail sender with the file attached (and the PDF of the print-form variant when
//    one is named), subject "Заявка №<number> от <date>" (the ID when the request has no
//    number). Incomplete mail settings bring up their dialog; cancelled, the send is refused
//    with "Необходимо сначала указать параметры почты" and where they are set.
// A failure raises and leaves the request unsent (the caller stamps DATE_SENT only after
// success); a file already written stays and is replaced by the next send.
#include <QString>

class DataSet;

struct TPReqDelivery
{
    qint64 ID = 0;
    QString Number;      // NUMBER_DOC, may be empty
    QString DateText;    // DATE_DOC as text, may be empty
    QString Info;        // the comment for the supplier
    QString EMail;       // empty: no mail
    QString Folder;      // empty: no file in a folder
    QString Pdf;         // the print form's PDF to attach; empty: none
    // Where the file is made when no folder is given (the program's private folder).
    QString WorkFolder;
};

// The request's file name: "Заявка <ID>.csv".
QString PReqFileName(qint64 id);
// Writes the lines (the request list's line query) as the request's file at path.
void WritePReqFile(const QString &path, DataSet &lines);
// Delivers the request as above.
void DeliverPReq(const TPReqDelivery &d, DataSet &lines);
