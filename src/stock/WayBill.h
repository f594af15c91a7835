#pragma once
// One route sheet ("Путевой лист") without widgets: the header (date, number, forwarding agent,
// comment, standard route, user) and the in-memory row table of its stops — outgoing and
// incoming invoices, additional jobs and blank stops — in trip order ("ROW_ORDER;IDPRIMARY").
//
// Promises:
//  - SaveDoc writes the header and every row in one unit of work: a failure writes nothing
//    and leaves the sheet open and changed; the IDs the database returns reach the rows only
//    after the commit. Zero IDs, numbers, sums and counts and empty texts are stored as Null.
//    A stored sheet left without rows is deleted (its rows go with it) and SaveDoc returns 0.
//  - AddRow copies a document's values into a new row and counts its places and the sums of
//    the three goods groups as the database-wide WayBills… settings say; a failing AddRow
//    cancels the row it was appending. A row without capacity (place_cap 0 or empty) counts
//    no places instead of failing the whole count.
//  - Every ID reaches SQL as a parameter; table names are chosen from fixed texts.
// Messages go through the user-interface port; refusals of the hand-over from the journals
// raise ExceptionWarning. Database errors reach the caller.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"
#include "Variant.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class TDM;
namespace fb { class Database; class Statement; class Transaction; }

// The totals under the grid: all rows and the three groups.
struct WayBillTotals
{
    Currency Summ, Summ1, Summ2, Summ3;
    qint64 Cnt = 0, Cnt1 = 0, Cnt2 = 0, Cnt3 = 0;
    bool operator==(const WayBillTotals &o) const
    {
        return Summ == o.Summ && Summ1 == o.Summ1 && Summ2 == o.Summ2 && Summ3 == o.Summ3 && Cnt == o.Cnt && Cnt1 == o.Cnt1 &&
               Cnt2 == o.Cnt2 && Cnt3 == o.Cnt3;
    }
};

class TWayBill : public QObject
{
    Q_OBJECT
public:
    // Kinds of a row's document (the argument InvoiceType and the row field INVOICE_TYPE).
    enum Kind : int { kindJob = -1, kindIn = 0, kindOut = 1 };

    // The row table's fields, in order: name, type, size.
    struct RowField { const char *name; DataType type; int size; };
    static const std::vector<RowField> &RowFields();
    // The stored columns of WAYBILL_ROWS the save writes (each also a row-table field).
    static const QStringList &StoredColumns();

    explicit TWayBill(TDM *dm, QObject *parent = nullptr);
    ~TWayBill() override;

    // ---- seams
    std::function<DateTime()> Today;       // default: the date of dt::Now()
    std::function<qint64()> CurrentUser;   // default: the logged-in user
    // Called when the totals were recomputed, and when the changed flag or the open state moved.
    std::function<void()> OnSummary;
    std::function<void()> OnStateChanged;

    // ---- header (the window moves its fields in and out)
    DateTime DateDoc = 0;
    int NumberDoc = 0;
    qint64 IDForwardAgent = 0;
    QString Comments;
    qint64 ID_StdWaybill = 0;
    qint64 ID_DB_USER = 0;
    bool NextDay = false;   // the "+1" box: a new sheet takes tomorrow's date

    MemDataSet Table;

    fb::Database *DB() const;
    TDM *DM() const { return FDM; }
    bool IsOpened() const { return Table.Active(); }
    qint64 CurrentID() const { return FCurrentID; }
    bool DocIsChanged() const { return FChanged && IsOpened(); }
    void SetDocIsChanged(bool value);
    const WayBillTotals &Totals() const { return FTotals; }

    // Opens the sheet ID (0: a new one); an open sheet is closed without saving first. Raises
    // "Документ <ID> не найден" for an unknown ID.
    void OpenDoc(qint64 ID);
    // Writes the open sheet (see above); the sheet's ID, 0 when deleted or nothing written.
    qint64 SaveDoc();
    // Closes the open sheet, saving first when asked; "Документ не открыт" when none is.
    void CloseDoc(bool Save);
    int getmaxdocnumber();
    // The sheet found by date and number, 0 when none.
    qint64 FindByDateNumber(DateTime date, int number);
    // Deletes a stored sheet in a committed transaction of its own; its rows go with it.
    static void DeleteWayBill(fb::Database *db, qint64 ID);

    // Whether a row holds the document (kind 1 outgoing, 0 incoming, -1 job).
    bool RowExists(int InvoiceType, qint64 ID) const;
    // Adds the document as a new row (nothing when no sheet is open).
    void AddRow(int InvoiceType, bool WithoutShowSummary, qint64 ID);
    // The journals' hand-over: refusals raise ExceptionWarning, in the order "Не указан ID
    // добавляемого документа", "Путевой лист не открыт", "Данный документ уже выбран в путевой лист".
    void HandOver(int InvoiceType, qint64 ID);
    // A scanned or typed invoice barcode (nothing when no sheet is open).
    void GetCode(const QString &Scancode);
    // The organisation a blank stop defaults to: the current row's counterparty of an outgoing
    // invoice, its storage of an incoming one, else 0.
    qint64 BlankRowDefaultOrg() const;
    // Appends a blank stop; it neither marks the sheet changed nor recomputes the totals.
    void InsertBlankRow(qint64 IDOrg, const QString &Text);

    // The derived fields of the current row (names, barcode, reason, consignee, kind, order).
    void FillRowInfo();
    void NextRowOrder();
    void MoveRowToOrder(int NewOrder);
    // The current row one stop up or down; nothing for the first up or the last down.
    void MoveUp();
    void MoveDown();
    // Removes the current row after "Удалить строку?"; true when removed.
    bool DeleteCurrentRow();
    // Recomputes the totals (and calls OnSummary).
    void ShowSummary();

    // The outgoing invoices of the sheet in display order.
    QList<qint64> OutInvoiceIDs() const;
    // The invoices of the sheet in display order (jobs and blank stops left out): kind, ID.
    QList<QPair<int, qint64>> InvoiceRows() const;
    // The current row's invoice of the kind, 0 when none or no sheet is open.
    qint64 CurrentInvoice(int InvoiceType) const;

private:
    TDM *FDM = nullptr;
    qint64 FCurrentID = 0;
    bool FChanged = false;
    WayBillTotals FTotals;
    // A second cursor over the rows for look-ups that must not disturb the current row or
    // post a row being appended.
    mutable MemDataSet FScan;
    // The look-ups of adding rows, prepared once and run in the read transaction of the call.
    QHash<QString, fb::Statement *> FStatements;
    fb::Transaction *FReadTr = nullptr;
    std::vector<Variant> query(const QString &sql, const std::vector<Variant> &params);

    void createTable();
    void clearHeader();
    void loadRows(qint64 ID);
    void fillDocument(int InvoiceType, qint64 ID, const QList<Variant> &head);
    int placesFromField(const QString &x, qint64 ID, const QString &fieldName);
    void fillRowInfo();
    void autoOrder(bool blank);
    void stateChanged();
};
