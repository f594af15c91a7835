#pragma once
// The marking codes of one invoice row as the marks editor shows them, without widgets: the
// list CDS of the row's marks (taken from the invoice's marks dataset, with the stored state of
// each saved mark), the checks a scanned or typed code passes before it joins the list, and the
// save of the list back into the invoice's marks and the row's MARKS_COUNT.
//
// A code is refused (list unchanged, a warning or a refused question) when it has 14
// characters or fewer, when an outgoing row's lot does not hold it or the user declines its
// state, when the list would hold more marks than the row has units and the user declines,
// when the row's list or another row of the invoice already holds it (compared on one key: the
// box code, else the SGTIN, else the code), when its goods barcode or GTIN differs from the
// row's and the user declines, and for a tobacco code that does not read as one and is
// declined. An SGTIN of the wrong length (26 for dairy, 27 for the rest) is kept with a warning.
//
// The editor never writes the database; Save puts the list into the invoice's marks dataset
// (deleted saved marks go to the invoice's list of deleted marks) and the count into the row;
// the invoice's save stores them. A mark that came from the scanner buffer keeps its buffer
// row. Selection keys: the mark's ID, or "*" and the list record's own number while it has none.
#include "InvoiceGridRules.h"
#include "MarkStatus.h"
#include "MemDataSet.h"
#include "Rational.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class TDM;



// The invoice row whose marks are edited.
struct TMarksEditorRow
{
    qint64 IDPrimary = 0;
    qint64 ID_GOODS = 0;
    bool IsMarking = false;
    QString Barcode, GTIN;
    TRational Quantity{0, 1};
};

// The texts of the lower panel.
struct TMarksEditorLabels
{
    QString LabDoc, LabBarcode, LabIsMarking, LabOurGroups, LabNameGoods;
};

class TMarksListEditor
{
public:
    // Rows and Marks: the invoice's rows dataset and marks dataset (with the deleted-marks hook).
    TMarksListEditor(TDM *dm, TInvoiceProfile Kind, MemDataSet &Rows, MemDataSet &Marks);

    // ---- seams (defaults: the data module, the program's sounds and rights)
    std::function<TMarkStatus(qint64 IdRow, const QString &Code, TMarkType Kind)> MarkStatus;
    std::function<void(const QString &EventName)> PlaySound;
    std::function<bool(const QString &Key)> CheckPolicy;
    std::function<qint64()> DocReason;     // the reason chosen in the header
    std::function<bool()> CheckMode;       // incoming: "Сверка" is on
    std::function<void()> InvoiceChanged;  // the invoice is changed (and shows its totals)
    std::function<void()> OnCounters;      // IsDataChanged was written

    MemDataSet CDS;

    // Fills the list from the invoice's marks of the row and reads the stored states.
    void Open(const TMarksEditorRow &Row);
    // A scanned or typed code; true when it joined the list (the code is emptied then).
    bool ScannerEvent(QString &Code);
    // "Добавить": the right and the cash-reason check, then the code asked for.
    bool ManualEntry();
    // Re-reads the stored states of the saved marks; the current record is kept.
    void Refresh();
    // Deletes the current record (no selection) or the selected ones after the question.
    bool Delete(const QSet<QString> &Selected);
    // The selection keys of the marks in the current mark's box (empty without a box).
    QStringList SameSSCCKeys();
    // Writes the list into the invoice; true when the editor may close (also when unchanged).
    bool Save();
    // Asks about unsaved changes: true when the editor may close.
    bool CheckSaveAndClose();
    void CheckDisabledReasonsOut();
    TMarksEditorLabels CheckLab();

    // The selection key of the current record.
    QString Key() const;
    bool IsDataChanged() const { return FChanged; }
    void SetIsDataChanged(bool value);
    double Units() const { return FUnits; }
    int MarksCount() const { return CDS.Active() ? CDS.RecordCount() : 0; }
    // The counters are drawn red.
    bool CountersDiffer() const;
    const TMarksEditorRow &Row() const { return FRow; }
    TInvoiceProfile Kind() const { return FKind; }
    QString MarksTable() const;

private:
    bool refuse(const char *sound, const QString &text, const QString &header = QString(), int sec = -1);
    bool confirm(const char *sound, const QString &text);
    bool findIn(DataSet &ds, const QString &field, const QString &value) const;
    qint64 lotRow();
    void append(const QString &barcode, const QString &sgtin, const QString &box);
    void sound(const char *name);

    TDM *FDM;
    TInvoiceProfile FKind;
    MemDataSet &FRows, &FMarks;
    TMarksEditorRow FRow;
    struct TKnownCodes
    {
        QString Barcode, GTIN; // shown: the lot's, else the goods card's barcode
        QStringList Barcodes;  // the goods card's and the producers' register's
    };
    TKnownCodes knownCodes();
    bool confirmCodeOfGoods(const QString &barcode, const QString &gtin);
    double FUnits = 0;
    bool FChanged = false;
    int FNextKey = 0;
};
