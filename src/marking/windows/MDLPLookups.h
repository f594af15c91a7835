#pragma once
// The look-ups in the service's registers, apart from their windows: the checks of a typed
// code, the list of SGTINs a text names, the memo of the SGTINs the public register did not
// find, and the 210 query ("query_kiz_info") of one SGTIN or SSCC with its ticket read into
// six text columns.
//
// Promises: the typed code reaches the 210 document through XML escaping, so markup typed
// into the input stays text. A ticket that is not understood raises an Exception naming what
// was missing; rows posted before a failure stay. Alerts are shown by TMDLP210Query::Run only.
#include <QString>
#include <QStringList>

class MemDataSet;
class TMyWait;

// Items of a text split at ";" and ",", trimmed; empty items dropped.
QStringList MDLPSplitSGTINs(const QString &Text);
// "Не найдены SGTIN:  " and the codes joined by ", ".
QString MDLPNotFoundText(const QStringList &SGTINs);

// The warning an SSCC input gives, empty when it may be asked. LengthAsTyped: the length test
// counts the input untrimmed (our register's window).
QString MDLPCheckSSCCInput(const QString &Input, bool LengthAsTyped);
// The warning of an empty SGTIN input of the public window, and of the 210 window.
QString MDLPCheckSGTINInput(const QString &Input);
QString MDLPCheck210Input(const QString &Input);

// The 210 document of the input: <sgtin> when the input as typed is longer than 20
// characters, else <sscc_down>; "{SESSION_UI}", "{VERSION}" and "{SYS_ID_ORG}" left for the
// sender; lines joined by CR LF.
QString MDLP210Document(const QString &Input);
// The six-column table (SGTIN, STATUS, GTIN, SSCC, SERIA, SHELF_LIFE), defined anew.
void MDLPDefine210Table(MemDataSet &Table);
// Reads the ticket into the table: false when the ticket says the code was not found.
bool MDLPParse210Ticket(const QString &Ticket, MemDataSet &Table);

// "Открыть" of the 210 window without the window: send, fetch the ticket, read it; every
// outcome shown as its alert ("Отправка документа").
class TMDLP210Query
{
public:
    enum TResult { Done, NotFound, Stopped, Failed };
    TResult Run(const QString &Input, qint64 IdOrg, MemDataSet &Table, TMyWait *Wait);
    QString Answer;      // the ticket's text
    QString DocumentID;  // the service's ID of the query document
};
