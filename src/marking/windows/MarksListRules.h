#pragma once
// What the marks lists decide per row and per scanned code, free of widgets: the named
// colouring rules of a cell, the route of a scanned code, the SSCC rows still waiting for a
// disaggregation.
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <functional>

class DataSet;

enum class MarksListKind { Incoming, Outgoing };

// A row's value by column name (Null for an absent one).
using MarksRowValue = std::function<Variant(const QString &column)>;

struct MarksCellAnswer
{
    QStringList Rules;   // named rules in the order they are applied
    bool RedFont = false; // the SGTIN cell's font
};

// The rules of one cell. The outgoing list applies "COLORBADORGS" (limited to the four
// identifier columns) when the sender and receiver identifiers meet; a derived list may pass
// its own test of that instead.
MarksCellAnswer MarksCellRules(MarksListKind kind, const MarksRowValue &row, const QString &column, bool selected,
                               const std::function<bool(const MarksRowValue &)> &badOrgs = {});
// The default test of "COLORBADORGS": equal SENDER_ID and RECEIVER_ID (both empty included),
// else equal SENDER_STORAGE_ID and RECEIVER_STORAGE_ID.
bool MarksBadOrgs(const MarksRowValue &row);
// The test of a move between our places: SENDER_ID differs from RECEIVER_ID, or else the two
// storage IDs are equal (a move stays inside one organisation and goes to another place).
bool MarksTransferBadOrgs(const MarksRowValue &row);
extern const char *const MarksIdentifierColumns[4]; // SENDER_STORAGE_ID, SENDER_ID, RECEIVER_STORAGE_ID, RECEIVER_ID

// A scanned code on a page of the list.
enum class MarksScanPage { General, Data, Colours };
struct MarksScanAnswer
{
    enum Kind { Nothing, FillSGTIN, FillSSCC, Located, NotFound, TableClosed } What = Nothing;
    QString Text;          // the SGTIN or SSCC to fill
    bool Consumed = false; // the code goes no further
    QString Message() const; // the alert the window shows ("" for none)
};
// On "Данные" the table (closed: TableClosed) is searched for the exact barcode and, when found,
// left on that row.
MarksScanAnswer MarksScannerRoute(MarksScanPage page, const QString &code, DataSet *table);

// The keys (column ID) of the rows with an SSCC, no SGTIN, a last document other than 912 and a
// state other than 7: "Выделить все SSCC, еще не отправленные на разукомплектацию". The current
// row is kept.
QStringList MarksSSCCToUnpack(DataSet &table);

// The scheme name of the last document as the list shows it (50 characters at most).
QString MarksLastDocTypeName(const QString &code);
