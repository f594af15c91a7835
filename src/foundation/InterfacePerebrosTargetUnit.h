#pragma once
// A window capability, found on a window with dynamic_cast. The window owns itself: a pointer
// to the interface lives only as long as the window and is never kept past the calls that got it.
// A document window that takes goods passed on from an incoming invoice (an outgoing invoice, a
// retail receipt): it starts a document, appends one row per lot with the marks still free, and
// finishes (totals, changed mark, shown).
#include "Currency.h"
#include "DateTime.h"
#include "Rational.h"
#include "Variant.h"

#include <QString>
#include <QtGlobal>
#include <vector>

inline constexpr char IID_IInterfacePerebrosTarget[] = "{5E0C6F1B-7A43-4C6E-9C11-2B8F0D7E4A52}";

// A marking code of the lot still free to pass on.
struct TPerebrosMark
{
    QString BARCODE, SGTIN, BOXNUMBER;
};

// One lot passed on: the incoming row (the lot), its goods and card, the sale price rounded to
// kopecks, the sale VAT rate, the wanted quantity, the packaging, and for marked goods
// (Marked) the free marks, at most the wanted quantity of them.
struct TPerebrosRow
{
    qint64 ID = 0, ID_GOODS = 0, ID_CARDS = 0;
    QString Name;
    Currency Price;
    int NDS = 0;
    TRational Quantity{0, 1};
    Variant PlaceCap, PlaceCap1;
    bool Marked = false;
    std::vector<TPerebrosMark> Marks;
};

// The header the passing invoice gives a new document.
struct TPerebrosHeader
{
    DateTime DateDoc = 0;
    qint64 IDStorage = 0, IDDocReason = 0;
    int NumberDoc = 0;
    QString InfoPreq, DocReasonAdv;
};

class IInterfacePerebrosTarget
{
public:
    // NewDocument: a new document with the header (otherwise the open one takes the rows).
    // False when the window's rows are not open afterwards.
    virtual bool PerebrosStart(bool NewDocument, const TPerebrosHeader &Header) = 0;
    virtual void PerebrosAppendRow(const TPerebrosRow &Row) = 0;
    virtual void PerebrosFinish() = 0;

protected:
    ~IInterfacePerebrosTarget() = default;
};
