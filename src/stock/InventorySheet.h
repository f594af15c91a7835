#pragma once
// One inventory sheet ("Инвентарная ведомость") of a storage or sales point, without widgets:
// creating a sheet with its rows, listing the sheets, deleting one, loading one into the two
// in-memory tables the window shows, and moving it through its states.
//
// A sheet is in state 0 (or Null) while it is being created, 1 when closed and 2 while it is
// edited again after it was closed; only states 0 and 2 let counted balances change
// (CheckStatus). The status box of the window offers DOC_STATUS + 1 ("", "Создание",
// "Закрыто", "Редактирование ранее сохраненной") and ChooseStatusItem applies its rules.
//
// Create writes the header and generates its rows (GENERATE_INVENTORY_ROWS: one row per lot
// of the storage with a balance, at DATE_BALANCES when given, none for an empty sheet) in one
// unit of work: a failing generation leaves no header. Every ID and the storage filter reach
// SQL as parameters. Messages go through the user-interface port with the header
// "Инвентарная ведомость"; database errors reach the caller.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "Variant.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class TDM;
namespace fb { class Database; }

// What the creation dialog gives: 0 and empty texts for fields left empty.
struct InventoryParams
{
    qint64 IDStorage = 0;
    DateTime DateDoc = 0;        // 0: today
    QString Name;
    QString Comments;
    qint64 IDSourceOfFinance = 0;
    bool CreateEmpty = false;
    DateTime DateBalances = 0;   // 0: the current balances
};

// A quantity typed or read from a file: whole numbers, decimals ("." or ","), "n/d" and
// "whole n/d". False for anything else (empty text included).
bool ReadInventoryQuantity(const QString &text, TRational &out);
// Numerator and denominator ready for a nullable pair of columns: numerator Null when 0,
// denominator Null when 0 or 1.
Variant InventoryNumerator(const TRational &q);
Variant InventoryDenominator(const TRational &q);
// The same for a counted balance (BALANCE_REAL): a lot found empty keeps its 0 with a Null
// denominator, so that Null stays "not counted yet".
Variant InventoryCountNumerator(const TRational &q);
Variant InventoryCountDenominator(const TRational &q);

// A row's values as the calculated fields read them; an uncounted row has Counted false.
struct InventoryRowValues
{
    TRational QuantityIn, Balance, BalanceReal;
    bool Counted = false;
    Variant PriceOut, PriceSup;   // money or Null
    int Dnmr = 0;                 // parts per package; 0 counts as 1
    int BoxType = 0;
};
// The calculated fields of a row (never a stored one). Texts are RationalToString's with
// decimal denominators as decimals; a surplus reads "Изл." and the excess.
struct InventoryRowCalc
{
    QString QuantityInString, QuantityOutString, AdvString, BoxTypeName;
    Currency QuantityInSummaryOut, QuantityInSummarySup, BalanceSummaryOut, BalanceSummarySup;
    Currency BalanceRealSummaryOut, BalanceRealSummarySup;
    double PriceOutDnmr = 0;
};
InventoryRowCalc CalcRowFields(const InventoryRowValues &row);
// Reads the row values from the current record of the rows table.
InventoryRowValues InventoryRowValuesOf(const DataSet &table);

// The three filter boxes; a row is hidden by RowHidden (an uncounted row counts as 0).
struct InventoryFilters
{
    bool Surplus = false;     // "Отфильтровать излишки"
    bool Expense = false;     // "Отфильтровать только с расходом"
    bool NonZeroReal = false; // "Отфильтровать с ненулевым реальным остатком"
    bool Any() const { return Surplus || Expense || NonZeroReal; }
};
bool RowHidden(const InventoryFilters &filters, const TRational &book, const TRational &counted);

// The totals panel: sale and purchase values of the book, counted, shortage and surplus
// quantities. Valid is false without a sheet (the panel shows "-").
struct InventoryTotals
{
    bool Valid = false;
    double BookOut = 0, BookSup = 0, RealOut = 0, RealSup = 0;
    double MinusOut = 0, MinusSup = 0, PlusOut = 0, PlusSup = 0;
};

class TInventorySheet : public QObject
{
    Q_OBJECT
public:
    // The status box items, in order; item = DOC_STATUS + 1.
    static const QStringList &StatusItems();
    // The header of every message of the sheet.
    static QString Caption();
    // The warning while no sheet is open; it names the window's button that opens one.
    static QString NotOpenedWarning();

    explicit TInventorySheet(TDM *dm, QObject *parent = nullptr);
    ~TInventorySheet() override;

    // ---- seams
    std::function<DateTime()> Today;   // default: the date of dt::Now()

    // ---- the sheet's two tables: its rows, and the marks of its rows.
    MemDataSet Table;
    MemDataSet TableMarks;

    qint64 ID() const { return FID; }
    TDM *DataModule() const { return FDM; }
    bool IsOpened() const { return Table.Active(); }
    fb::Database *DB() const;

    // The refusal of the creation dialog's values, empty when they may be written.
    static QString CheckParams(const InventoryParams &params);
    // Writes the header and its rows in one unit of work, under the wait text; the new ID
    // becomes the current sheet (not yet loaded) and is returned.
    qint64 Create(const InventoryParams &params);

    // The sheets list (all columns of INVENTORIES plus NAME_STORAGE, CODE_STORAGE,
    // NAME_SOURCE_OF_FINANCE, CODE_SOURCE_OF_FINANCE, NAME_DB_USER and DOC_STATUS_NAME),
    // newest date first; with a storage only its sheets. The statement and its parameters
    // are given apart so that a background query can run them on its own attachment.
    static QString ListSQL(qint64 storage);
    static std::vector<Variant> ListParams(qint64 storage);
    void List(MemDataSet &dest, qint64 storage);
    // The report variables of a print of the current sheet: "VarID" (the sheet's ID) and, for
    // every column of its line in the sheets list (NAME, DATE_DOC, NAME_STORAGE …), "Var"
    // followed by the column's name, Null columns as empty texts. No sheet: "VarID" only.
    std::vector<std::pair<QString, Variant>> PrintVariables();

    // Deletes a sheet; its rows and marks go with it through the foreign keys.
    void Delete(qint64 id);

    // True when a sheet of that ID exists.
    bool Exists(qint64 id);
    // Reads the sheet's rows and marks into the two tables, the first row current, and its
    // status. A sheet that no longer exists loads nothing: the tables are closed, the ID is 0
    // and the warning "Не найдена инвентарная ведомость с ID = " + ID is shown; false then.
    bool Load(qint64 id);
    // The statement that reads a sheet's rows (parameter ID), without the marks counted
    // (MARKSCOUNT, MARKSINBALANCECOUNT and REALMARKSINBALANCECOUNT 0) or, with countMarks,
    // counting them itself, as RowSQL does for one row. Load reads the same rows and values in
    // two statements: the rows without their goods' columns, which it takes from a read of each
    // goods item of the sheet once, and fills the counts from the marks it reads.
    QString RowsSQL(bool countMarks = false) const;
    // Closes both tables; no sheet is current.
    void Close();

    // The stored status (read again), Null when there is no sheet or no status.
    Variant ReadStatus();
    // DOC_STATUS as the model last read it.
    Variant DocStatus() const { return FDocStatus; }
    // The status box item of the stored status: DOC_STATUS + 1, 0 for Null or no sheet.
    int StatusItem();
    // Applies a choice of the status box and returns the item the box shows afterwards.
    int ChooseStatusItem(int item);
    // True while a sheet is open in state 0 or 2; otherwise false with the warning when asked.
    bool CheckStatus(bool ShowWarning);
    // The storage of the current sheet, read each time (0 without a sheet).
    qint64 ID_Storage();

    // ---- the window's view of the rows
    // The sort box items and the index fields of each.
    static const QStringList &SortItems();
    static QString SortIndexFields(int sortIndex);
    int SortIndex() const { return FSortIndex; }
    // Sets the rows table's index (when open); the current row stays current.
    void SetSort(int sortIndex);
    InventoryFilters Filters() const { return FFilters; }
    // Attaches the record filter while a box is ticked, detaches it otherwise.
    void SetFilters(const InventoryFilters &filters);

    // The statement of the totals (parameter ID) and the totals of the current sheet, all
    // rows regardless of the filters.
    static QString TotalsSQL();
    InventoryTotals Totals();

    // Re-reads one row (0: the current one) and all its marks into the two tables: a row gone
    // from the database leaves them, a new one is appended. The current row stays current.
    void RefreshRow(qint64 id);
    // Moves the rows table to the row of that ID; false when it is not there.
    bool LocateRow(qint64 id);
    // The statement that reads one row (parameter ID).
    QString RowSQL() const;

private:
    TDM *FDM = nullptr;
    qint64 FID = 0;
    Variant FDocStatus;
    int FSortIndex = 0;
    InventoryFilters FFilters;
    void installRows(MemDataSet &read);
    void applyView();
    void setStatus(int status);
    void readSheet(qint64 id, MemDataSet &rows, MemDataSet &marks);
    QString goodsGroupsColumn() const;
    QString sheetGoodsSQL() const;
    QString loadRowsSQL() const;
    void installMarks(MemDataSet &read);
    bool onRow(qint64 id) const;
    // Each row's place by ID, its position in the table when last seen and its bookmark (see
    // goToRow).
    struct Place
    {
        Bookmark Mark;
        int RecNo = 0;
    };
    QHash<qint64, Place> FPlaces;
    void notePlace(qint64 id);
    // The number of marks the marks table holds of each row, so that a refresh of a row without
    // marks does not search every mark; noted again from the table when its record count is no
    // longer the one noted (marks written to it from elsewhere).
    QHash<qint64, int> FMarkCounts;
    int FMarksNoted = -1;
    void noteMarks();
    int marksHeld(qint64 id);
    // RowSQL's text, built once.
    mutable QString FRowSQL;
    void notePlaces();
    bool goToRow(qint64 id);
};
