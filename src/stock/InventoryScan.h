#pragma once
// Counting by scanning on an open inventory sheet, without widgets. A code of up to 13
// characters is a goods or lot barcode and adds one unit to the counted balance of a matching
// row; a longer one is a marking code (an SGTIN of 27 characters, an SSCC of 18, or a whole
// data-matrix code) and marks its pack as counted. Codes that match nothing may, by the
// database settings [Inventar], be looked up among the storage's lots (CanAddBarcode) or in
// the producers' barcode register (CanAddBarcodeFromRef) and added as rows.
//
// A barcode finds the sheet's rows as the cash desk finds lots: by the row's own barcode, by its
// lot card's barcode or GTIN, and by the goods item's codes (the goods card's barcode, the
// producers' register); with none, by the lot number the program's own barcode carries. Among
// the rows of one goods item the unit goes to the first row with room (counted <= book - 1),
// rows carrying the code themselves first; with no room anywhere to the last such row (a
// surplus). Only rows of several goods items sharing exactly the barcode open the alternatives
// dialog. A lot already on the sheet never gets a second row from a scan: its row is counted.
// A code of the storage's lots that is not on the sheet is added at once (CanAddBarcode) or
// after the question; a code of a known goods item without such a lot is refused with the
// reason, a code unknown everywhere with "Штрих-код … не найден!".
//
// Every change is one statement or one short write transaction, committed at once, followed
// by RefreshRow of the sheet and OnChanged (the window recomputes its totals when automatic).
// Refusals are alerts through the user-interface port; database errors reach the caller and
// leave the stored values as they were. Every code, hash and ID is a bound parameter.
#include "Rational.h"

#include <QString>
#include <functional>
#include <memory>

class DataSet;
class MemDataSet;
class TDM;
class TInventorySheet;
class TLotPicker;
namespace fb {
class Statement;
class Transaction;
}

// A code of up to 13 characters is a barcode, a longer one a marking code.
enum class InventoryCodeKind { Barcode, MarkingCode };
InventoryCodeKind ClassifyCode(const QString &code);

// The lot number a barcode carries: a code shorter than 12 characters as a whole; of 12 or 13
// characters the characters after the prefix up to the 12th when it starts with a non-empty
// prefix, else the first 12. 0 when the text is no 32-bit integer.
qint64 LotNumberFromBarcode(const QString &code, const QString &prefix);

// A weight barcode: exactly 12 characters starting with the predicate (non-empty) while the
// goods code length is above 0. Code is the goods code without leading zeros, Quantity the
// rest with a decimal point before its last three digits (when it is longer than three).
struct InventoryWeightCode
{
    bool IsWeight = false;
    QString Code;
    TRational Quantity;
};
InventoryWeightCode WeightBarcode(const QString &code, int codeLength, const QString &predicate);

// The sound settings of the window (local section "Sounds").
struct InventorySounds
{
    int Index = 0;        // 0 speaker, 1 Windows sound, 2 none
    int SpeakerHz = 1000;
    int SpeakerMs = 250;
    int WindowsN = 0;
};

class TInventoryScanner
{
public:
    TInventoryScanner(TDM *dm, TInventorySheet *sheet);
    ~TInventoryScanner();

    InventorySounds Sounds;

    // ---- seams the window fills
    // The alternatives dialog over the listed rows: true on OK (the current record chosen,
    // BALANCE_REAL and BALANCE_REAL_DNMR as entered).
    std::function<bool(MemDataSet &alternatives)> ChooseAlternative;
    // The lot picker shown modally; default: ShowLotPicker.
    std::function<bool(TLotPicker &picker)> ShowPicker;
    // The producer selection starting at a producer; 0 when declined.
    std::function<qint64(qint64 start)> SelectProducer;
    // After every change of the sheet (the totals follow when automatic).
    std::function<void()> OnChanged;
    // After a row added from the barcode register: the grid goes to "Остаток по факту".
    std::function<void()> OnRowAddedForEntry;

    // Handles one code when the sheet is editable; the code is cleared afterwards.
    void ScanerScannerEvent(QString &ScanCode);
    void ScanBarcode(const QString &code);
    void ScanMarkingCode(const QString &code);

    // Adds rows for the storage's lots that carry the code; true when something was added.
    bool AddBarCode(const QString &code);
    // Adds or updates rows for lots of one goods item chosen in the lot picker.
    void SetID_GOODS(qint64 idGoods);
    // Inserts one row for the picker's current lot with the counted quantity, committed in
    // its own transaction; returns the new row's ID.
    qint64 InsertLotRow(const DataSet &lot, const TRational &counted);

    // The alternatives dialog's rows: the sheet's rows with their goods and marks, for the
    // values given (empty ones add no condition).
    void LoadAlternatives(MemDataSet &dest, const QString &barcode, const QString &sscc, const QString &sgtin,
                          const QString &mark);
    // "Ост.Реально" as posted in the dialog: false (after the warning "Неверно введено
    // количество") when the text is no quantity.
    static bool PostAlternativeText(DataSet &alternatives, const QString &text);
    // OK of the dialog: every listed row whose counted balance differs from the sheet's is
    // stored with the dialog's value.
    void ApplyAlternatives(MemDataSet &alternatives);

    // One unit more on the row (get_rational_diff with 1/1), committed at once.
    void AddOneUnit(qint64 rowId);
    // Plays the refusal sound of the settings.
    void PlayRefusalSound();

private:
    TDM *FDM;
    TInventorySheet *FSheet;
    // The statement adding one unit, prepared once, and the write transaction it is committed on
    // after each unit.
    std::unique_ptr<fb::Transaction> FAddTr;
    std::unique_ptr<fb::Statement> FAddUnit;
    void changed(qint64 rowId);
    // The storage's lots of a code in the picker (a weight code by its goods code).
    InventoryWeightCode searchLots(TLotPicker &picker, const QString &code);
    // Rows for the picker's lots, each counted on the lot's row when the sheet has one.
    bool addFromLots(TLotPicker &picker, const InventoryWeightCode &weight);
    // Asks whether to add the storage's lots of a code that is not on the sheet; false when the
    // storage has none (nothing asked).
    bool offerLots(const QString &code);
    // The quantity on the row of the lot (the first with room, else the last), or a new row.
    qint64 countLot(const DataSet &lot, const TRational &q);
    void addQuantity(qint64 rowId, const TRational &q);
    bool addFromRegister(const QString &code);
    qint64 insertLotRow(const DataSet &lot, const TRational &balance, const TRational &counted, qint64 producer,
                        bool withProducer, qint64 rowId);
};
