#pragma once
// The cell editor of an invoice window's rows grid: a key typed in a cell (or "Редактировать
// поле") opens the column's prompt over the cell, and a confirmed value goes into the row
// (InvoiceCellEdit.h); Up and Down confirm and move on. The percent prompt's rounding is kept
// per window class and column ("GetValEditRovn"/"GetValEditRovnUp" + field), written on
// confirmation only. While IsInKeyPress is above 0 keys reaching the grid open nothing.
#include "InvoiceCellEdit.h"

#include <QObject>
#include <functional>

class MemDataSet;
class QWidget;
class TzvDBGrid;

// What a prompt gave back: the text (or number as text), the closing key, the rounding.
struct TCellPromptResult
{
    QString Text;
    int LastKey = 0;
    int Variant = 0;
    bool Up = false;
};

struct TInvoiceCellEditorHost
{
    TInvoiceProfile Profile = TInvoiceProfile::Incoming;
    QWidget *Form = nullptr;
    TzvDBGrid *Grid = nullptr;
    MemDataSet *Rows = nullptr;
    std::function<celledit::TCellEditSettings()> Settings;
    std::function<void(const QString &code)> SetCODEGoods;
    std::function<void(qint64 id)> SetIDGoods;
    std::function<void(const QString &text)> SetNameLike, AddRowByLotNumber;
    // The incoming window's registered-price look-up after a barcode or goods.
    std::function<void()> LookupRegisteredPrice;
    // The incoming pickers by column (NAME_PRODUCERS ...) with the typed search text.
    std::function<void(const QString &column, const QString &search)> Pick;
    // The ellipsis buttons of the text prompt: the barcode editor and the goods list.
    std::function<void(QString &text)> BarcodeButton, GoodsButton;
    std::function<void()> NextField;
    std::function<void()> AfterChange;   // the totals
};

// The host's first pieces for a window over its document's rows.
inline TInvoiceCellEditorHost CellEditorHost(TInvoiceProfile profile, QWidget *form, TzvDBGrid *grid, MemDataSet &rows)
{
    TInvoiceCellEditorHost e;
    e.Profile = profile;
    e.Form = form;
    e.Grid = grid;
    e.Rows = &rows;
    return e;
}

class TInvoiceCellEditor : public QObject
{
    Q_OBJECT
public:
    TInvoiceCellEditor(const TInvoiceCellEditorHost &host, QObject *parent);

    int IsInKeyPress = 0;
    // The prompt (default: the in-place dialogs over the current cell); false when cancelled.
    std::function<bool(const celledit::TCellPlan &plan, TCellPromptResult &result)> Prompt;
    // The key handling of the grid; may clear Key. True when a branch of the column took the
    // key (or the gate swallowed it).
    bool EditGridField(QChar &Key);
    // Raises IsInKeyPress around a picker, lowered however it ends.
    void Guarded(const std::function<void()> &run);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TInvoiceCellEditorHost H;
    bool showPrompt(const celledit::TCellPlan &plan, TCellPromptResult &result);
    void apply(const celledit::TCellPlan &plan, const TCellPromptResult &r);
    QString section() const;
};
