#pragma once
// A commercial offer: a priced list of goods offered to one client for a period, kept in
// COMMERCIAL_OFFERS and its lines in COMMERCIAL_OFFERS_ROWS.
//
// The model holds the open offer's header and lines (TaThis) and the window only binds them.
// Promises:
// - Every line stored in the model passes the register lookup: a line with a barcode or GTIN asks
//   the producer price register (vital flag set, the offer's date) and gets its producer price;
//   only empty descriptive texts are filled from the register, typed text is never overwritten.
// - The quantity text and the fraction follow each other ("1/2" and "0,5" both give one half);
//   a line's amount is the quantity rounded to four decimals (default mode) times the price.
// - SaveDoc writes header, removed lines and changed lines in one unit of work; a line whose
//   stored values equal the window's is not rewritten. A failure rolls everything back and
//   leaves the lines, their given IDs and the change counter as they were, so saving again
//   inserts under the same IDs. An existing offer emptied of lines is deleted (its lines go with
//   it through the foreign key).
// - "Активен" unticked stores today as DATE_DISABLED on the first switch-off; later saves keep
//   the first date.
// Refusals are warning alerts with the texts below; the two hand-over operations throw
// "Таблица не открыта!" to their caller. "Today" and the register lookup are replaceable.
#include "Currency.h"
#include "DateTime.h"
#include "PriceRegisters.h"
#include "Rational.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace fb { class Database; }

// The stored columns of a line, in the order of the line statement.
extern const QStringList kCommercialOfferRowColumns;

struct TOfferLine
{
    qint64 IDPRIMARY = 0;
    qint64 ID = 0; // 0: not saved yet
    QString NAME, FORM, NAME_PRODUCER, NAME_COUNTRY, MNN, ADDRESS_PRODUCER, UNITS, QUANTITY_STRING, BARCODE, GTIN,
        REG_NUMBER;
    TRational Quantity;
    Variant PRICE = Variant::null();       // money or Null
    Variant NDS = Variant::null();         // integer or Null
    Variant PRICE_FIRST = Variant::null(); // the register's producer price (not stored)
    Variant ID_RP = Variant::null();       // the register line found (not stored)
    bool Selected = false;

    // The amount: quantity rounded to four decimals times the price, as money.
    Currency Summary() const;
    // The text typed into "Кол-во": parsed into the fraction.
    void SetQuantityString(const QString &text);
    // The fraction set: the text follows (decimal denominators shown as decimals).
    void SetQuantity(const TRational &value);
    // A stored column's value as the line statement binds it (names of kCommercialOfferRowColumns).
    Variant Column(const QString &name) const;
};

struct TOfferHeader
{
    DateTime DateDoc = 0; // 0: not set
    DateTime DateEnd = 0; // 0: not set
    int DaysEnd = 0;
    qint64 IDStorage = 0, IDOrgs = 0, IDManager = 0;
    QString StorageText; // "От Кого" as shown (keys of the remembered print layout)
    bool Active = true;
};

enum TRepriceScope { rsAll = 0, rsMarked = 1, rsCurrent = 2 };

// The ticked search items of "Реестр" (the producer price register's search lines).
struct TReestrSearchItems
{
    bool ByName = true, ByMNN = false, ByProducer = false, ByRegNumber = false;
};
// The register window's search lines the line fills, as (line number from 1, text): 1 the name,
// 3 the non-proprietary name, 4 the producer, 5 the registration number, each only when ticked
// and not empty (an empty value leaves its line alone).
std::vector<std::pair<int, QString>> ReestrSearchLines(const TOfferLine &Line, const TReestrSearchItems &Items);

class TCommercialOffer
{
public:
    using LookupFunc = std::function<RegistryPriceREC(const QString &Barcode, const QString &GTIN, DateTime Date)>;

    explicit TCommercialOffer(fb::Database *db);

    std::function<DateTime()> Today;
    LookupFunc Lookup; // default: the data module's GetRegistryPrice

    TOfferHeader Header;
    qint64 FActiveID = 0;
    int FDocIschanged = 0;
    Variant FDTDisabled = Variant::null();
    std::vector<TOfferLine> Lines;
    int Current = -1;          // index into Lines, -1 when none
    bool FilterMarked = false; // "Фильтровать таблицу"

    bool IsOpened() const { return FOpened; }
    // Opens offer ID (0 keeps FActiveID; FActiveID 0: a new, empty offer) and makes the line
    // with IDRow current. False when the offer is missing (warning shown, table left empty).
    bool Open(qint64 ID = 0, qint64 IDRow = 0);
    // Asks to save a changed offer unless WithoutSave; false when the offer stays open.
    bool CloseDoc(bool WithoutSave);
    // The four checks, then the save; true when saved (or the emptied offer deleted).
    bool SaveDoc();

    // A new line at the end (current); Store() it after filling.
    TOfferLine &AppendLine();
    // Stores line i: the register lookup runs, the counter rises and the total follows.
    void Store(int i);
    void DeleteLine(int i);
    // A change of the header while open counts as a change.
    void HeaderChanged();

    // The lines the grid shows (all, or the marked ones under the filter).
    std::vector<int> VisibleLines() const;
    // Σ over the visible lines of price × quantity, each rounded to four decimals.
    Currency ShowSummary() const;

    void ToggleMark(int i);
    void MarkAll(bool on);
    void InvertMarks();

    // Repricing by Percent over the scope with a money rounding variant (rounding up); false
    // when refused (no table, no lines, zero percentage).
    bool Reprice(double Percent, int RoundingType, TRepriceScope Scope);
    // Copies into Dest (a new offer): days or date, client, manager and lines; false when refused.
    bool CopyTo(TCommercialOffer &Dest) const;
    bool CanCopy() const;
    // Printing needs an open, saved offer (warnings otherwise).
    bool CanPrint() const;

    void AddRowFromGRLS(const QString &pName, const QString &pForm, bool NewRow, const QString &pNameProducer,
                        const QString &pNameCountry, const QString &pAddressProducer, const QString &pMNN,
                        const QString &pRegNumber);
    void SetRowFromProducerReestr(bool NewRow, const QString &pBarcode);

private:
    fb::Database *FDB;
    bool FOpened = false;
    qint64 FNextPrimary = 1;

    void newTable();
    void lookup(TOfferLine &line) const;
    void writeDoc();
    void deleteDoc();
    void touched();
};
