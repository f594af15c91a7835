#pragma once
// The organisation's act writing alcohol off its EGAIS balance (ActWriteOff_v3), posted to the
// transport module and kept, once accepted, in the journal of outgoing EGAIS documents.
//
// The rows dataset is read from the first row: QUANTITY, SUMMARY (optional: "<awr:SumSale>"
// with two decimals only above 0), BREGID (the F2 registration of the stock) and CODE. The new
// document's ID is the journal generator's next value times DB_VARS.CNT_STORAGES plus
// DB_VARS.STID (a Null count read as 1, a Null STID as 0); it is the act's Identity and, when no
// act number is given, its number too. Every value placed in the act is XML-escaped.
//
// Raises with a Russian text: "Не указана таблица" (no dataset), "Таблица не открыта или пуста",
// the module unreachable or refusing (egais::PostOutDocument's texts), or the database's error.
// Nothing is written before the module accepted the act; then the header (PACKDATA holding
// "ActWriteOff.xml" and "ActWriteOffAnswer.xml") and one row per dataset row go in one unit of
// work (QUANTITY 0 and empty CODE or BREGID stored as Null).
#include "DateTime.h"

#include <QString>

class DataSet;
class TDM;
class TEgaisTransport;

struct TEgaisWriteOffAct
{
    qint64 ID = 0;
    QString Text;
};

// The act's text (no request, no database write); ID is the new document's ID.
TEgaisWriteOffAct BuildEgaisWriteOffAct(DataSet *Rows, const QString &FSRAR_ID, qint64 ID, const QString &TypeWriteOff,
                                        const QString &Note, DateTime ActDate, const QString &ActNumber);

// Sends the act; returns the new document's ID. ActDate 0: today; OutInvoiceID 0: none.
qint64 SendEgaisWriteOffAct(TDM *dm, TEgaisTransport &transport, DataSet *Rows, const QString &TypeWriteOff,
                            const QString &Note, DateTime ActDate, const QString &ActNumber, qint64 OutInvoiceID);
