#pragma once
// The rejected-series menu of both invoice windows ("Забракованные серии по данному коду ",
// "Поиск в браке по выбранной серии", the whole-document scan, the type items with
// "Фильтровать все с браком", placing rows into the report of detected series), the goods
// movement of the row, the price register with the row's barcode and, in the incoming window,
// a mark or barcode typed by hand. The rules sit in InvoiceBadSeries.h; the window gives its
// rows, header and row reload through the host.
#include "InvoiceBadSeries.h"

#include <QObject>
#include <QSet>
#include <functional>

class MemDataSet;
class QAction;
class QMenu;
class QToolBar;
class QWidget;
class TDM;

struct TInvoiceBadSeriesHost
{
    TInvoiceProfile Profile = TInvoiceProfile::Incoming;
    TDM *DM = nullptr;
    MemDataSet *Rows = nullptr;
    std::function<QSet<qint64>()> SelectedRows;   // IDPRIMARY of the selected rows
    std::function<TInvoiceBadSeriesHeader()> Header;
    // Fills the current row from its lot again.
    std::function<void()> Reload;
    // The ticked types changed: the window filters its rows by them.
    std::function<void(const QSet<int> &Types)> TypesChanged;
    // Incoming: a typed code goes where the scanner's codes go.
    std::function<void(const QString &Code)> Scanned;
};

// The host over an invoice document (either kind): its rows, selection, header and the reload
// of a row from its lot; the window adds the reason's text, the filter and, incoming, the scanner.
template <class TDoc>
TInvoiceBadSeriesHost InvoiceBadSeriesHostOf(TInvoiceProfile Profile, TDoc *Doc, std::function<QString()> ReasonText)
{
    TInvoiceBadSeriesHost h;
    h.Profile = Profile;
    h.DM = Doc->DM();
    h.Rows = &Doc->TaThis;
    h.SelectedRows = [Doc] { return Doc->SelectedRows; };
    h.Header = [Doc, ReasonText] {
        TInvoiceBadSeriesHeader r;
        r.IDStorage = Doc->IDStorage;
        r.NumberDoc = Doc->NumberDoc;
        r.DateDoc = Doc->DateDoc;
        r.ReasonText = ReasonText ? ReasonText() : QString();
        return r;
    };
    h.Reload = [Doc] {
        Doc->TaThis.Edit();
        Doc->SetRecord();
        Doc->TaThis.Post();
    };
    return h;
}

class TInvoiceBadSeriesMenu : public QObject
{
    Q_OBJECT
public:
    // The menu goes on the tool bar as "Брак"; the movement and register items into RowsMenu.
    TInvoiceBadSeriesMenu(QWidget *Form, QToolBar *Bar, QMenu *RowsMenu, const TInvoiceBadSeriesHost &Host);

    QMenu *MenuBadSEries = nullptr;
    QAction *ActionBadSEriesToNN = nullptr, *ActionGetBadSeriesToSeria = nullptr, *ActionBadSeriesAll = nullptr,
            *NFilterAll = nullptr, *N32 = nullptr;
    QAction *NDvigNN = nullptr, *NDvigNNKart = nullptr, *NShowRegistry = nullptr;
    QAction *NScan = nullptr;   // incoming only

    void SearchRow(bool WithSeria);
    void ScanDocument();
    void FilterAllClicked();
    void TypeItemClicked(QAction *Item);
    void ReportRows();
    void Movement(bool WithLot);
    void ShowRegistry();
    void TypeCode();

    // The ticked types (from the menu's items).
    QSet<int> TickedTypes() const;

private:
    bool rowsReady(const QString &NotOpen, const QString &Empty) const;
    void typesChanged();

    QWidget *FForm;
    TInvoiceBadSeriesHost FHost;
    TBadSeriesReportParams FReport;
};

// The SERIA cell button of both invoice windows: "Поиск в браке по выбранной серии" of the
// window's bad-series menu when it is built and enabled.
void InvoiceBadSeriesBySeria(TInvoiceBadSeriesMenu *Menu);
