#pragma once
// Marking codes taken apart, and the service's codes and states as the Russian texts shown in
// grids and journal queries. The withdrawal, out-of-circulation and destruction tables live
// with the reference books (MDLPCodeTexts.h) and are used from there.
#include "MDLPCodeTexts.h"

#include <QString>

// The GS1 group separator that ends a variable-length element of a data-matrix code.
constexpr char16_t MDLPGroupSeparator = 29;

// Takes a drug pack's data-matrix code apart: GTIN ("01", exactly 14 ASCII digits), serial
// ("21", exactly 13 characters without a group separator), batch ("10") and expiry ("17",
// YYMMDD as written). False for a code that is not one, a short serial included; the parts
// read before the failure stay filled (the GTIN only when it was whole).
bool MDLPDecodeMarkMed(const QString &Mark, QString &GTIN01, QString &SERIAL21, QString &BATCH10,
                       QString &EXPDATE17);
// The 18-character SSCC of a box scan (18 characters; 20 beginning "00"; 23 beginning
// "]C100"), else empty. The digits are not checked.
QString MDLPExtractSSCC(const QString &Mark);
// GTIN + serial, the GTIN, the 13-digit barcode; empty unless the code gave a GTIN and a serial.
QString MDLPMarkToSGTIN(const QString &Mark);
QString MDLPMarkToGTIN(const QString &Mark);
QString MDLPMarkToBarcode(const QString &Mark);

// Emission types (1 to 3, the code read as a whole number); WithCode and unknown codes as the
// other code tables.
QString MDLPEmissionTypeText(const QString &Code, bool WithCode);
// The register's SGTIN status (exact code); an unknown code is returned unchanged.
QString MDLPSGTINStatusText(const QString &Code);
// The register's withdrawal types 1 to 5; any other value as its number.
QString MDLPSGTINWithdrawalTypeText(int Value);
// How a mark was sent (0 to 3); -1 empty, any other value as its number.
QString MDLPSentTypeText(int Value);
// The exchange state of a mark (1 to 8); any other value empty.
QString MDLPIOStatusText(int Value);
// SQL expressions naming the values of a column (program text, pasted as it is) in a query;
// values outside the table show as themselves.
QString MDLPSentTypeDecodeSQL(const QString &Field);
QString MDLPIOStatusDecodeSQL(const QString &Field);

// The tables, for pickers and tests.
extern const TMDLPCodeTable MDLPEmissionTypeNames; // 3 rows
struct TMDLPStatusName
{
    const char *Code;
    const char *Name; // UTF-8
};
extern const TMDLPStatusName MDLPSGTINStatusNames[54];
extern const TMDLPStatusName MDLPNoticeTypeNames[22]; // incoming notices, "601" to "629"
extern const TMDLPStatusName MDLPDocTypeNames[75];    // document types, "210" to "20521"
// The name of a document's scheme: the notice types first, then the document types (exact
// code); empty for an empty or unknown code.
QString MDLPLastDocTypeName(const QString &Code);

// The journals' code tables: the service's document states and processing states (code, short
// name, description) and the names of the upload kinds 0 to 4.
struct TMDLPStatusText
{
    const char *Code;
    const char *Name;        // the short name, UTF-8
    const char *Description; // UTF-8
};
extern const TMDLPStatusText MDLPDocStatusNames[8];
extern const TMDLPStatusText MDLPProcessingStatusNames[5];
extern const char *const MDLPUploadTypeNames[5];
// The name of an exact code in its table; a code missing from the table as itself.
QString MDLPNoticeTypeText(const QString &Code);
QString MDLPDocTypeText(const QString &Code);
QString MDLPDocStatusText(const QString &Code);
QString MDLPProcessingStatusText(const QString &Code);
// An upload kind that reads as 0 to 4: its name (CodeText: the value, " - " and the name); any
// other value (5, letters, empty) as it came.
QString MDLPUploadTypeText(const QString &Value);
QString MDLPUploadTypeCodeText(const QString &Value);
