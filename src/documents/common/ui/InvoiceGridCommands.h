#pragma once
// The row menu, selection, row order, colours and grid events of an invoice window's rows
// grid, for either window: the window gives its grid, menu, document pieces and per-column
// actions, and the commands install the items (by their object names and keys), the colour
// rules and the grid's handlers. The selection lives in the document (SelectedRows, by
// IDPRIMARY); the grid's TSelectionRowsHelper mirrors it.
#include "InvoiceGridRules.h"
#include "SelectionType.h"

#include <QObject>
#include <QKeySequence>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QWidget;
class MemDataSet;
class TzvDBGrid;
class TSelectionRowsHelper;

// An item of an invoice window's menu; with a key, the shortcut works anywhere in owner.
QAction *InvoiceMenuItem(QMenu *menu, QWidget *owner, const char *name, const QString &caption, const QKeySequence &key = {});

struct TInvoiceGridHost
{
    TInvoiceProfile Profile = TInvoiceProfile::Incoming;
    QWidget *Form = nullptr;
    TzvDBGrid *Grid = nullptr;
    QMenu *Menu = nullptr;   // PopupMenuNaklForm
    MemDataSet *Rows = nullptr;
    QSet<qint64> *Selected = nullptr;
    std::function<int()> SortedIndex;
    std::function<void(int)> SetSortedIndex;
    std::function<void()> DelRecord;
    // The document's totals and the labels under the grid.
    std::function<void()> ShowSummary;
    std::function<bool()> AutoShowSumma;
    std::function<std::vector<QLabel *>()> TotalLabels;
    std::function<DateTime()> DateDoc;
    std::function<bool()> CheckMode;
    // "Повторить" (incoming): the last producer, certifying and analysing body.
    std::function<void(qint64 &producer, qint64 &sertif, qint64 &analize)> LastBodies;
    // The edit button of a column (GridEditButtonClick) by upper-case field name; a double click
    // runs the same on DoubleClickEdits, nothing on DoubleClickNothing, and else toggles the mark.
    std::map<QString, std::function<void()>> EditButtons;
    QSet<QString> DoubleClickEdits, DoubleClickNothing;
    // "Редактировать поле" (the cell editor with no key): false when the column has no prompt,
    // and the grid's own editor opens then.
    std::function<bool()> EditField;
};

// The host's pieces both invoice documents offer under the same names.
template <class Document>
void BindInvoiceDocument(TInvoiceGridHost &h, TInvoiceProfile profile, QWidget *form, TzvDBGrid *grid, QMenu *menu,
                         Document &doc)
{
    h.Profile = profile;
    h.Form = form;
    h.Grid = grid;
    h.Menu = menu;
    h.Rows = &doc.TaThis;
    h.Selected = &doc.SelectedRows;
    h.SortedIndex = [&doc] { return doc.SortedIndex(); };
    h.SetSortedIndex = [&doc](int v) { doc.SetSortedIndex(v); };
    h.AutoShowSumma = [&doc] { return doc.AutoShowSumma(); };
    h.DateDoc = [&doc] { return doc.DateDoc; };
}

class TInvoiceGridCommands : public QObject
{
    Q_OBJECT
public:
    TInvoiceGridCommands(const TInvoiceGridHost &host, QObject *parent);

    TSelectionRowsHelper *Selection() const { return FSelection; }
    TInvoiceCellContext Context;

    // selection
    void SelectAll(TSelectionType type);
    void ToggleSelected();
    void SelectFloatBarcodes();
    void SetRowSelected(qint64 IDPRIMARY, bool value);
    int SelectedCount() const;
    void ClearSelection();
    // "Фильтровать таблицу": toggles the filter to the selection.
    void FilterSelected();
    bool FilterOn() const;
    // The rejected-series types ticked in the window's menu: only their rows show while any is.
    QSet<int> BadSeriesTypes;
    // The rows filter again (selection and types), then the totals.
    void ApplyRowsFilter();
    // rows
    void NextField();
    void DuplicateRow();
    void DeleteRows();
    void Repeat();
    // Rows (re)opened: the filter and marks follow the new rows.
    void RowsOpened();
    // The grid's events.
    void GridEditButtonClick();
    void GridDblClick();
    void AfterScroll();
    // The order's radio items follow the document's value.
    void ShowSortedIndex();
    // The toolbar menu: one check item per enabled toolbar of the form but the excluded ones.
    static void FillToolBarsMenu(QMenu *menu, QWidget *form, const QStringList &excluded);
    // A window cascaded from one at (left, top), cut to its screen.
    static void IncPos(QWidget *window, int left, int top);

    QAction *NSelect = nullptr, *NSelNone = nullptr, *ActionSelAll = nullptr, *NSelInvert = nullptr,
            *NFilterSelected = nullptr, *NSelectAllFloatBarcodes = nullptr, *NEditField = nullptr,
            *NDoubleStr = nullptr, *NRepeat = nullptr, *NAutoFields = nullptr, *ActionDelete = nullptr,
            *NDelRecord = nullptr, *NReplacePrices = nullptr;
    QMenu *NSort = nullptr, *NVatControl = nullptr, *PopupMenuToolBars = nullptr;
    std::vector<QAction *> SortItems, VatItems;

private:
    TInvoiceGridHost H;
    TSelectionRowsHelper *FSelection = nullptr;
    QString column() const;
    void mirror();
    void selectionChanged(bool totals);
    void installColours();
};
