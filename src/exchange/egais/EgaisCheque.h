#pragma once
// A cash-desk receipt with alcohol reported to EGAIS as a retail cheque.
//
// Only rows whose goods are in the EGAIS filter (TGoodsFilters::IDGOODSInFilterEGAIS) make the cheque.
// Checks, in this order, each answering false with its ResultText: no storage; the first
// alcohol row with a price (CENA, or PRICE as the cash desk names it) not above 0, an empty 2D code (MARKS_BARCODES) or an empty goods
// barcode; no alcohol row; the storage's organisation row missing or without INN, KPP,
// address or name. The cheque: the declaration, a blank, "<Cheque" with inn, datetime
// ("DDMMYYHHNN"), kpp, kassa, address, name, number, shift (every value XML-escaped), then per
// bottle CR LF "<Bottle" with barcode (MARK_BARCODE, or the 2D code when the dataset has no
// such field), ean (BarcodeAdd13), price (two decimals, negated for a return) and volume (four
// decimals), and CR LF "</Cheque>". It is posted to "/xml" as "@Cheque.xml"; with the database
// setting EgaisRTLLogs the cheque and the answer are kept under "Logs/EgaisCheque/yyyy_mm_dd/".
// True only when the module answered with "url" and "sign". Never raises.
#include "DateTime.h"

#include <QString>

class DataSet;
class TDM;
class TEgaisTransport;

// The cheque's text from the alcohol rows of the dataset; the shop's values as read from orgs.
struct TEgaisShop
{
    QString Inn, Kpp, Address, Name;
};
QString BuildEgaisCheque(TDM *dm, DataSet *Rows, bool IsReturn, const QString &Kassa, const TEgaisShop &Shop,
                         DateTime Time, int Number, const QString &Shift);

bool SendEgaisCheque(TDM *dm, TEgaisTransport &transport, DataSet *Rows, bool IsReturn, const QString &Kassa,
                     QString &SentXML, QString &Url, QString &Sign, QString &ChequeXML, QString &ResultText,
                     DateTime Time, int Number, const QString &Shift, qint64 UserID, qint64 StorageID);
