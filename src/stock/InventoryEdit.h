#pragma once
// Corrections of an inventory sheet by hand, without widgets: typed counted balances, the
// seven parameters of a row, clearing or restoring every counted balance (marks too), the
// recount of the book balances and the deletion of rows. Each single-row change is one
// statement committed at once, followed by RefreshRow; the clearing and the recount run in
// one transaction each, so a failure leaves the sheet as it was. Refusals are alerts through
// the user-interface port.
#include "DateTime.h"
#include "Rational.h"

#include <QString>
#include <functional>

class TInventorySheet;
struct InventorySounds;

// The columns "Редактировать параметр" serves, by the rows table's field.
enum class InventoryParam { None, Price, PriceIn, Seria, ShelfLife, Barcode, PricePart, Producer };
InventoryParam InventoryParamOfField(const QString &field);

class TInventoryEditor
{
public:
    explicit TInventoryEditor(TInventorySheet *sheet);

    std::function<void()> OnChanged;   // the totals follow when automatic
    std::function<void()> Refusal;     // the sound of a refused surplus (InventarIndex 0 and 1)
    int InventarIndex = 0;

    // The typed entry of "Остаток по факту" (additional: "… дополнительно", added to the counted
    // balance) for the current row; 0 is stored as a counted 0 (the lot was found empty), never
    // as "not counted". A value above the book balance is a surplus: stored when the database
    // setting [Inventar] CanTypeSurplus allows it, else refused with the sound of the settings
    // (InventarIndex 0 and 1) and always a warning naming the setting and its page. False when
    // refused (surplus, marked goods) or not editable.
    bool TypeCount(const TRational &entry, bool additional);
    // Whether "Редактировать параметр" is enabled for a column of the current row.
    bool CanEditParam(const QString &field) const;
    // The parameter writes for the current row; the row is refreshed.
    void SetText(InventoryParam param, const QString &text);   // Seria, Barcode (trimmed)
    void SetPrice(InventoryParam param, double value);         // Price, PriceIn, PricePart (× DNMR)
    void SetShelfLife(DateTime date);
    void SetProducer(qint64 producer);

    // Clearing (restore false: counted balances and parts Null) or restoring (to the book
    // values), for rows of DATE_DOC within the dates when given (0: no bound), in one
    // transaction.
    void ClearCounts(bool restore, DateTime after = 0, DateTime before = 0);
    // The recount of the book balances (RECOUNT_INVENTORY_BALANCES) in one transaction.
    void Recount();
    // Deletes the stored row (marks by cascade) and removes it from the tables.
    void DeleteRow(qint64 rowId);

private:
    TInventorySheet *FSheet;
    qint64 currentId() const;
    void writeRow(const QString &sql, const Variant &value);
};
