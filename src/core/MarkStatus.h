#pragma once
// The state of one marked package in one incoming row (a lot): received but the incoming
// invoice not yet shipped in, free, partly sold (a package sold in parts), sold out, blocked,
// or unknown in that row.
//
// A code is looked for as the kind says: a full scanned code (mtMark) by its normalised form
// (group separators removed, upper-cased) through the marks' BARCODE_HASH, or by the SGTIN its
// drug data-matrix gives (GTIN followed by serial, when a decoder is set); an SGTIN (mtSGTIN);
// a box code (mtSSCC). The first mark of the row that matches gives ID_MARK and IO_STATUS;
// then, in this order: an invoice without shipping date → mrsNotShipped; a receipt reason
// switched off for this database, or a blocked row → mrsDisabled; otherwise the outgoing marks
// of the same code shipped from the lot are summed (a mark row of quantity 0 counts as a
// whole package): 0 → mrsReady, 1 or more → mrsIsOut, between → mrsReadyPartial. No mark →
// mrsNotFound. Every value reaches SQL as a parameter; database errors pass to the caller.
#include "Rational.h"

#include <QString>
#include <functional>
#include <vector>

class Variant;
namespace fb {
class Database;
using VarArr = std::vector<Variant>;
}

enum TMarkType : int { mtMark = 0, mtSGTIN = 1, mtSSCC = 2 };

enum TMarkStatusType : int {
    mrsReady = 0,        // received, nothing taken out
    mrsReadyPartial = 1, // part of the package taken out
    mrsNotShipped = 2,   // the incoming invoice has no shipping date yet
    mrsIsOut = 3,        // taken out completely
    mrsNotFound = 4,
    mrsDisabled = 5,     // the receipt reason is switched off, or the row is blocked
};

struct TMarkStatus
{
    qint64 ID_MARK = 0; // the IN_INVOICES_MARKS row
    qint64 ID_ROW = 0;  // the incoming row
    qint16 IO_STATUS = 0;
    TRational QUANTITY_OUT = {0, 1};
    TMarkStatusType Status = mrsNotFound;
};

// Where the local answer reads from: every row of a statement, the switched-off receipt
// reasons and the row blocks.
struct TMarkStatusSource
{
    std::function<std::vector<fb::VarArr>(const QString &SQL, const fb::VarArr &Params)> Rows;
    std::function<bool(const QString &CODE_DOC_REASON)> DocReasonIsDisabled;
    std::function<bool(qint64 ID_ROW)> BlockIsEnabled;
};

// The local answer (the mark tables of the source's database). ID_ROW 0 or an empty code give
// a fresh result without a query.
TMarkStatus MarkStatusLocal(const TMarkStatusSource &Source, qint64 ID_ROW, const QString &MARK_BARCODE,
                            TMarkType MarkType);

// The local answer on an attachment of the caller's (a request of the HTTP JSON service), in a
// read transaction of its own.
TMarkStatus MarkStatusOnAttachment(fb::Database *Attachment, qint64 ID_ROW, const QString &MARK_BARCODE,
                                   TMarkType MarkType);

// The forms of a scanned code the statements compare: a full code without group separators
// (upper-cased when asked) and the SGTIN its data-matrix gives; an SGTIN; a box code.
struct TMarkCodeForms
{
    QString bc, sgtin, sscc;
};
TMarkCodeForms MarkCodeForms(const QString &Code, TMarkType MarkType, bool UpperCase);
// The condition of the kind on the mark table "a" (a line of its own), its values appended to
// Params in the order of their names.
QString MarkKindCondition(const TMarkCodeForms &Forms, TMarkType MarkType, fb::VarArr &Params);

// The SGTIN of a drug data-matrix code (GTIN followed by serial; empty when the code gives not
// both). The marking client sets it at start-up; until then a full code is found by its text
// alone.
using TMarkSGTINDecoder = std::function<QString(const QString &Code)>;
void SetMarkSGTINDecoder(TMarkSGTINDecoder Decoder);

// The code without group separators (character 29), upper-cased.
QString NormalizedMarkCode(const QString &Code);
