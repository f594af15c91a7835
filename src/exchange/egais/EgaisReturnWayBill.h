#pragma once
// An outgoing invoice sent to EGAIS as a waybill (WayBill_v4) to the supplier whose imported
// EGAIS waybill its goods came from: a return ("WBReturnFromMe") or a plain shipment
// ("WBInvoiceFromMe").
//
// Each outgoing row must lead to the supplier's waybill: outgoing row → incoming row → import
// row → register entry, whose stored waybill ("WayBill_v*.xml;WayBill.xml" in its PACKDATA) is
// read once per entry. The header's parties come from the first row's entry: we are the
// consignee of the supplier's waybill, the supplier its shipper (looked up under WayBill_v4,
// _v3, _v2, the shipper also under WayBill); each row's product, unit type, producer and FA
// registration come from the supplier position whose InformF2/F2RegID is the import row's
// EGAIS_BREGID. Every value is XML-escaped, numbers are written in fixed notation with "."
// (zvFloatToStr), elements one per line with CR LF. The product's short name follows
// pref:FullName; the producer is pref:Producer holding the organisation element named like the
// supplier's (oref:ClientRegId, INN, KPP, FullName, ShortName, address) after pref:UnitType.
//
// Everything is checked and built before the request: a missing link or element raises its
// Russian text and nothing is posted. The module's answer is read as for write-off acts; once
// accepted, one EXPORT_DOCS_EGAIS row ("НАКЛАДНАЯ", the invoice's date and number, PACKDATA
// with "WayBill.xml" and "WayBillAnswer.xml") is written and committed.
#include <QString>

class TDM;
class TEgaisTransport;

// The waybill's text for the outgoing invoice (raises as above; no request, nothing written).
QString BuildEgaisReturnWayBill(TDM *dm, bool IsReturn, qint64 OutInvoiceID);

// Sends it; returns the new EXPORT_DOCS_EGAIS row's ID.
qint64 SendEgaisReturnWayBill(TDM *dm, TEgaisTransport &transport, bool IsReturn, qint64 OutInvoiceID);
