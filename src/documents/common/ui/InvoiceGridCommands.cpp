/*
 * Builds the row menu of an invoice grid and carries out its commands, along with the grid's
 * double click, edit button, scroll and cell colour events. The constructor wires everything from
 * the host, and the row work itself is done by the invoicerows functions. The document's set of
 * marked rows is the shared state: a method that changes it ends in selectionChanged, which brings
 * the grid's helper, the filter and the painting into line. RowsOpened has to run after the rows
 * are reopened. The event handlers capture this object, so it must live as long as the grid and
 * rows call them.
 */
#include "InvoiceGridCommands.h"

#include "AppIniFile.h"
#include "CardsQuery.h"
#include "DMQueries.h"
#include "Field.h"
#include "GetNNKartForm.h"
#include "InvoiceRowCommands.h"
#include "MemDataSet.h"
#include "QtColors.h"
#include "SelectionRowsHelper.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QWidget>

#include <memory>

QAction *InvoiceMenuItem(QMenu *menu, QWidget *owner, const char *name, const QString &caption, const QKeySequence &key)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    // The action is also added to owner because a shortcut has to belong to a widget in the window
    // to work while the menu is closed. The context limits it to focus in owner or its children.
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(a);
    }
    return a;
}

namespace {

QAction *item(QMenu *menu, QWidget *grid, const char *name, const char *caption, const QKeySequence &key = {})
{
    return InvoiceMenuItem(menu, grid, name, QString::fromUtf8(caption), key);
}

} // namespace

TInvoiceGridCommands::TInvoiceGridCommands(const TInvoiceGridHost &host, QObject *parent) : QObject(parent), H(host)
{
    FSelection = new TSelectionRowsHelper(H.Grid, 20);
    InitCellContext(Context, *DM());
    // Shares the document's own set by pointer, so the colour rules see a new mark without any
    // copying; a repaint is enough.
    Context.Selected = H.Selected;
    QMenu *m = H.Menu;
    QWidget *g = H.Grid;
    const bool incoming = H.Profile == TInvoiceProfile::Incoming;

    // Selection and the filter to it.
    NSelect = item(m, g, "NSelect", "Отметить позицию", QKeySequence(Qt::ALT | Qt::Key_S));
    connect(NSelect, &QAction::triggered, this, [this] { ToggleSelected(); });
    NSelNone = item(m, g, "NSelNone", "Снять все отметки");
    connect(NSelNone, &QAction::triggered, this, [this] { SelectAll(TSelectionType::stNone); });
    ActionSelAll = item(m, g, "ActionSelAll", "Выделить все", QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(ActionSelAll, &QAction::triggered, this, [this] { SelectAll(TSelectionType::stAll); });
    NSelInvert = item(m, g, "NSelInvert", "Инвертировать выделение");
    connect(NSelInvert, &QAction::triggered, this, [this] { SelectAll(TSelectionType::stInvert); });
    NFilterSelected = item(m, g, "NFilterSelected", "Фильтровать таблицу", QKeySequence(Qt::CTRL | Qt::Key_S));
    NFilterSelected->setCheckable(true);
    // The click toggles the check itself (FilterSelected): the action does not.
    connect(NFilterSelected, &QAction::triggered, this, [this](bool checked) {
        // Qt has already flipped the check when triggered arrives. Starting from off: Qt sets on,
        // this line restores off, and FilterSelected then sets on if the rows are open. Without it
        // the two flips would cancel out.
        NFilterSelected->setChecked(!checked);
        FilterSelected();
    });
    NSelectAllFloatBarcodes = item(m, g, "NSelectAllFloatBarcodes", "Отметить все весовые товары");
    connect(NSelectAllFloatBarcodes, &QAction::triggered, this, [this] { SelectFloatBarcodes(); });
    m->addSeparator();

    // The lots browser following the row (F12 by goods, Ctrl+F12 by barcode).
    for (const bool byBarcode : {false, true}) {
        QAction *a = item(m, g, byBarcode ? "NCtrlF12" : "NF12",
                          byBarcode ? "Все карточки с данным штрих.кодом" : "Все карточки с данным кодом",
                          byBarcode ? QKeySequence(Qt::CTRL | Qt::Key_F12) : QKeySequence(Qt::Key_F12));
        connect(a, &QAction::triggered, this, [this, byBarcode] {
            if (!H.Rows->Active())
                return;
            TGetNNKartForm *w = ShowNNKartForm();
            // The storage is set before the code or goods; 0 stands when the rows have no
            // ID_STORAGE field.
            w->thID_STORAGE = 0;
            if (Field *s = H.Rows->FindField(QStringLiteral("ID_STORAGE")))
                w->thID_STORAGE = s->AsLargeInt();
            if (byBarcode)
                w->SetBarcode(H.Rows->FieldByName(QStringLiteral("BarCode"))->AsString());
            else
                w->SetID_GOODS(H.Rows->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
        });
    }
    NEditField = item(m, g, "NEditField", "Редактировать поле", QKeySequence(Qt::Key_F2));
    connect(NEditField, &QAction::triggered, this, [this] {
        // F2 is this action's shortcut, so the grid does not get the key by itself. When the
        // column has no prompt, it is handed to the grid explicitly.
        if (H.EditField && H.EditField())
            return;
        int key = Qt::Key_F2;
        H.Grid->KeyDown(key, Qt::NoModifier);
    });
    NDoubleStr = item(m, g, "NDoubleStr", "Продублировать строку", QKeySequence(Qt::CTRL | Qt::Key_Insert));
    connect(NDoubleStr, &QAction::triggered, this, [this] { DuplicateRow(); });
    if (incoming) {
        NRepeat = item(m, g, "NRepeat", "Повторить", QKeySequence(Qt::CTRL | Qt::Key_R));
        connect(NRepeat, &QAction::triggered, this, [this] { Repeat(); });
    }
    NDelRecord = item(m, g, "NDelRecord", "Удалить");
    connect(NDelRecord, &QAction::triggered, this, [this] { H.DelRecord(); });
    // Del acts only on the grid with rows at rest; the menu item deletes directly.
    ActionDelete = new QAction(QStringLiteral("Удалить"), H.Form);
    ActionDelete->setObjectName(QStringLiteral("ActionDelete"));
    ActionDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    ActionDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    H.Form->addAction(ActionDelete);
    connect(ActionDelete, &QAction::triggered, this, [this] { DeleteRows(); });

    // The row order.
    NSort = m->addMenu(QStringLiteral("Сортировка.."));
    NSort->setObjectName(QStringLiteral("NSort"));
    auto *group = new QActionGroup(NSort);
    // The position in this list is the document's sort index and also picks the caption, so the
    // names, SortCaptions and the loop bound must stay in step.
    const char *const sortNames[] = {"NSINotSort", "NSINN", "NSIKart", "NSIName", "NSINDS", "NSINNBOX"};
    for (int i = 0; i < 6; ++i) {
        QAction *a = NSort->addAction(invoicerows::SortCaptions().at(i));
        a->setObjectName(QLatin1String(sortNames[i]));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] {
            // The check is then read back from the document, so the menu shows the order it really
            // holds, even if that differs from the one clicked.
            H.SetSortedIndex(i);
            ShowSortedIndex();
        });
        SortItems.push_back(a);
    }
    SortItems[0]->setChecked(true);

    // The VAT-rate control.
    NVatControl = m->addMenu(QStringLiteral("Визуальный контроль ставки НДС"));
    NVatControl->setObjectName(QStringLiteral("NVatControl"));
    auto *vat = new QActionGroup(NVatControl);
    const std::pair<const char *, int> rates[] = {{"Нет", -1}, {"0%", 0}, {"10%", 10}, {"18%", 18}};
    for (const auto &[caption, rate] : rates) {
        QAction *a = NVatControl->addAction(QString::fromUtf8(caption));
        // The rate makes the object name: 10 gives NVatControl10, while -1, meaning no control,
        // gives NVatControlNone.
        a->setObjectName(QStringLiteral("NVatControl") + (rate < 0 ? QStringLiteral("None") : QString::number(rate)));
        a->setCheckable(true);
        vat->addAction(a);
        connect(a, &QAction::triggered, this, [this, rate] {
            // Only the colour context changes, not the data, so the grid has to be told to
            // repaint.
            Context.VatControl = rate;
            H.Grid->viewport()->update();
        });
        VatItems.push_back(a);
    }
    VatItems[0]->setChecked(true);

    NAutoFields = item(m, g, "NAutoFields", "Автопоиск пропущенных полей");
    NAutoFields->setCheckable(true);
    NAutoFields->setToolTip(QStringLiteral("будет произведен переход на самое левое поле, которое должно быть заполнено, но пропущено"));
    if (incoming) {
        NReplacePrices = item(m, g, "NReplacePrices", "Заменить цены продажи во всех карточках");
        NReplacePrices->setEnabled(false);
    }
    connect(m, &QMenu::aboutToShow, this, [this] {
        // NRepeat is created for the incoming profile only and stays null otherwise. Its state
        // depends on the current column, so it is worked out at each opening of the menu.
        if (NRepeat)
            NRepeat->setEnabled(invoicerows::CanRepeat(column()));
    });

    // The grid's events.
    H.Grid->OnDblClick = [this] { GridDblClick(); };
    H.Grid->OnEditButtonClick = [this](QObject *) { GridEditButtonClick(); };
    // A handler set earlier is kept and runs first; plain assignment would silently drop it.
    auto previous = H.Rows->AfterScroll;
    H.Rows->AfterScroll = [this, previous](DataSet &ds) {
        if (previous)
            previous(ds);
        AfterScroll();
    };
    installColours();

    // The toolbars' menu: every enabled toolbar but the buttons and the header bands.
    PopupMenuToolBars = new QMenu(H.Form);
    PopupMenuToolBars->setObjectName(QStringLiteral("PopupMenuToolBars"));
    // Filled at each opening, so the ticks match the toolbars as they are then.
    connect(PopupMenuToolBars, &QMenu::aboutToShow, this, [this] {
        FillToolBarsMenu(PopupMenuToolBars, H.Form,
                         {QStringLiteral("ToolBarButtons"), QStringLiteral("ToolBarNOMER"), QStringLiteral("ToolBarDATA"),
                          QStringLiteral("ToolBarKto"), QStringLiteral("ToolBarKomu")});
    });
    // Covers the toolbars that exist now; one added to the form later gets no context menu from
    // here.
    for (QToolBar *bar : H.Form->findChildren<QToolBar *>()) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint &p) { PopupMenuToolBars->popup(bar->mapToGlobal(p)); });
    }
}

// Upper case, to match the keys of EditButtons and the double-click sets. Empty when no field is
// selected, which matches no normal column.
QString TInvoiceGridCommands::column() const
{
    Field *f = H.Grid->SelectedField();
    return f ? f->FieldName().toUpper() : QString();
}

// ---------------------------------------------------------------------------------------------
// Selection

void TInvoiceGridCommands::mirror()
{
    // Rebuilt from nothing instead of patched, so marks removed from the document's set vanish
    // from the helper too. Keys go in as decimal text.
    FSelection->Clear();
    for (qint64 k : *H.Selected)
        FSelection->SetSelected(QString::number(k), true);
}

// The common end of each selection change. The filter runs again only when it is on, because only
// then do the marks decide which rows show. With totals false the caller leaves the sums as they
// are.
void TInvoiceGridCommands::selectionChanged(bool totals)
{
    mirror();
    if (FilterOn())
        H.Rows->RefreshFilter();
    H.Grid->viewport()->update();
    if (totals && H.ShowSummary)
        H.ShowSummary();
}

void TInvoiceGridCommands::SelectAll(TSelectionType type)
{
    invoicerows::SelectAll(*H.Rows, *H.Selected, type);
    selectionChanged(true);
}

void TInvoiceGridCommands::ToggleSelected()
{
    invoicerows::ToggleSelected(*H.Rows, *H.Selected);
    // One mark changes the totals only while the filter is on, when it also changes which rows are
    // shown.
    selectionChanged(FilterOn());
}

void TInvoiceGridCommands::SelectFloatBarcodes()
{
    invoicerows::SelectFloatBarcodes(*H.Rows, *H.Selected);
    selectionChanged(true);
}

void TInvoiceGridCommands::SetRowSelected(qint64 IDPRIMARY, bool value)
{
    if (value)
        H.Selected->insert(IDPRIMARY);
    else
        H.Selected->remove(IDPRIMARY);
    selectionChanged(false);
}

int TInvoiceGridCommands::SelectedCount() const { return int(H.Selected->size()); }

void TInvoiceGridCommands::ClearSelection()
{
    H.Selected->clear();
    selectionChanged(false);
}

bool TInvoiceGridCommands::FilterOn() const { return NFilterSelected->isChecked(); }

void TInvoiceGridCommands::FilterSelected()
{
    // Labels go back to black first, so switching the filter off, or finding the rows closed,
    // needs no further step for them.
    const std::vector<QLabel *> labels = H.TotalLabels ? H.TotalLabels() : std::vector<QLabel *>();
    for (QLabel *l : labels)
        l->setStyleSheet(QStringLiteral("color: black"));
    // With the rows closed the filter is forced off instead of toggled.
    if (H.Rows->Active())
        NFilterSelected->setChecked(!NFilterSelected->isChecked());
    else
        NFilterSelected->setChecked(false);
    if (FilterOn()) {
        // The totals visibly belong to the selected rows.
        const QColor c = ColorToQColor(TColor(GetAppIniFile()->ColorSelected()));
        for (QLabel *l : labels)
            l->setStyleSheet(QStringLiteral("color: %1").arg(c.name()));
    }
    ApplyRowsFilter();
}

void TInvoiceGridCommands::ApplyRowsFilter()
{
    invoicerows::SetSelectionFilter(*H.Rows, H.Selected, FilterOn(), BadSeriesTypes);
    // Here the totals follow only if the document's automatic totals are on; selectionChanged does
    // not ask for that.
    if (H.AutoShowSumma && H.AutoShowSumma() && H.ShowSummary)
        H.ShowSummary();
}

void TInvoiceGridCommands::RowsOpened()
{
    // The document's marks may differ after a reopen, so the helper is rebuilt first. The filter
    // needs open rows, but the caches are dropped in either case because they may hold values
    // found for the former rows.
    mirror();
    if (H.Rows->Active())
        invoicerows::SetSelectionFilter(*H.Rows, H.Selected, FilterOn(), BadSeriesTypes);
    Context.ClearCaches();
}

// ---------------------------------------------------------------------------------------------
// Rows

void TInvoiceGridCommands::ShowSortedIndex()
{
    const int v = H.SortedIndex();
    // A value outside the list selects the first item: with six items, both -1 and 6 check item 0.
    SortItems[v >= 0 && v < int(SortItems.size()) ? v : 0]->setChecked(true);
}

void TInvoiceGridCommands::NextField()
{
    if (!H.Rows->Active() || H.Rows->ControlsDisabled())
        return;
    // One pair per grid column, holding the field name and whether it is empty. A column without a
    // field still gets a pair, with no name and "not empty", so that the position returned by
    // invoicerows::NextField is also the grid's column index. A negative result leaves the cursor
    // where it is.
    std::vector<std::pair<QString, bool>> cols;
    TzvDBGridColumns &c = H.Grid->Columns();
    for (int i = 0; i < c.Count(); ++i) {
        Field *f = c[i]->Field();
        cols.emplace_back(f ? f->FieldName() : QString(), f && f->AsString().isEmpty());
    }
    const int at = invoicerows::NextField(H.Profile, cols);
    if (at >= 0)
        H.Grid->SetSelectedIndex(at);
}

void TInvoiceGridCommands::DuplicateRow()
{
    try {
        // False means no row was added, so the totals need no new count.
        if (!invoicerows::DuplicateRow(H.Profile, *H.Rows))
            return;
    } catch (const Exception &e) {
        CreateHintE(e.message());
        return;
    }
    if (H.AutoShowSumma && H.AutoShowSumma() && H.ShowSummary)
        H.ShowSummary();
}

void TInvoiceGridCommands::DeleteRows()
{
    // The shortcut belongs to the whole form, so Del also fires with focus in another of its
    // controls; the focus test keeps it from deleting a row then. An open edit blocks it as well.
    const bool editing = H.Rows->State() == dsEdit || H.Rows->State() == dsInsert;
    if (H.Grid->hasFocus() && H.Rows->Active() && !editing && !H.Grid->ReadOnly())
        H.DelRecord();
}

void TInvoiceGridCommands::Repeat()
{
    if (!H.LastBodies)
        return;
    // The ids stay 0 unless LastBodies fills them. All three are passed on, and the current column
    // tells RepeatLast where the user stands.
    qint64 producer = 0, sertif = 0, analize = 0;
    H.LastBodies(producer, sertif, analize);
    try {
        invoicerows::RepeatLast(*H.Rows, column(), producer, sertif, analize);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TInvoiceGridCommands::GridEditButtonClick()
{
    if (H.Grid->ReadOnly())
        return;
    const auto it = H.EditButtons.find(column());
    // A column may be listed with an empty function, and calling that would throw.
    if (it != H.EditButtons.end() && it->second)
        it->second();
}

void TInvoiceGridCommands::GridDblClick()
{
    if (H.Grid->ReadOnly())
        return;
    const QString c = column();
    // Checked before DoubleClickNothing, so a column in both sets runs its button. On a read-only
    // grid a double click does not even toggle the mark.
    if (H.DoubleClickEdits.contains(c))
        return GridEditButtonClick();
    if (H.DoubleClickNothing.contains(c))
        return;
    ToggleSelected();
}

void TInvoiceGridCommands::AfterScroll()
{
    // Bulk work with controls disabled moves through many rows, and a hidden window has no user to
    // follow, so neither the field search nor the lots browser reacts then.
    if (H.Rows->ControlsDisabled() || !H.Form->isVisible())
        return;
    if (NAutoFields->isChecked())
        NextField();
    // Follows a browser that already exists and does not open one. It keeps the mode the browser
    // is in, barcode or goods, and leaves its storage as F12 set it.
    if (TGetNNKartForm *w = GetNNKartFormInstance()) {
        if (w->CodeType() == ctBarcode)
            w->SetBarcode(H.Rows->FieldByName(QStringLiteral("BarCode"))->AsString());
        else
            w->SetID_GOODS(H.Rows->FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
    }
}

// ---------------------------------------------------------------------------------------------
// Colours

void TInvoiceGridCommands::installColours()
{
    // Registers the named looks with the grid first; the cell handler below applies its steps
    // against these properties, so a rule's name has to be known here.
    for (const TInvoiceColourRule &r : InvoiceColourRules(H.Profile, *GetAppIniFile()))
        H.Grid->SetShowColumnProperty(r.Name, r.Fields, r.Font, r.Background, r.Bold);
    // One row view serves all cells. It is held by shared_ptr because the handler is stored as a
    // copyable function and must keep the view alive.
    auto view = std::make_shared<TInvoiceRowView>(*H.Rows);
    H.Grid->OnGetCellParams = [this, view](QObject *, Field *field, CellFont &font, TColor &background, bool) {
        if (!field)
            return;
        // Taken again for each cell, since the document's date and check mode can change while the
        // window is open. Without the callbacks they are 0 and false.
        Context.DateDoc = H.DateDoc ? H.DateDoc() : 0;
        Context.CheckMode = H.CheckMode && H.CheckMode();
        ApplyCellSteps(CellRules(H.Profile, *view, field->FieldName(), Context), *H.Grid->ShowColumnProperties(), field,
                       font, background);
    };
}

// ---------------------------------------------------------------------------------------------
// Window helpers

void TInvoiceGridCommands::FillToolBarsMenu(QMenu *menu, QWidget *form, const QStringList &excluded)
{
    // The same menu object is reused, so without clearing, each opening would append the items
    // again.
    menu->clear();
    for (QToolBar *bar : form->findChildren<QToolBar *>()) {
        if (!bar->isEnabled() || excluded.contains(bar->objectName()))
            continue;
        // A toolbar with no title is listed by its object name in brackets, as in [ToolBarX].
        const QString caption = bar->windowTitle().isEmpty() ? QLatin1Char('[') + bar->objectName() + QLatin1Char(']')
                                                             : bar->windowTitle();
        QAction *a = menu->addAction(caption);
        a->setCheckable(true);
        a->setChecked(bar->isVisible());
        // The bar is the connection's context object, so the link goes away if the bar is
        // destroyed while the menu still holds the item.
        QObject::connect(a, &QAction::triggered, bar, [bar](bool on) { bar->setVisible(on); });
    }
}

void TInvoiceGridCommands::IncPos(QWidget *window, int left, int top)
{
    // An MDI window moves its frame within the MDI area; another one within its screen.
    QWidget *w = qobject_cast<QMdiSubWindow *>(window->parentWidget()) ? window->parentWidget() : window;
    // The area must be in the same coordinates as w->geometry(): within the parent for a child
    // frame, on the desktop for a separate window. With no screen found, a square of 1 << 20 =
    // 1048576 pixels in effect sets no limit.
    QRect area;
    if (w->parentWidget())
        area = w->parentWidget()->rect();
    else if (const QScreen *screen = w->screen() ? w->screen() : QApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        area = QRect(0, 0, 1 << 20, 1 << 20);
    w->setGeometry(invoicerows::IncPos(w->geometry(), area, left, top));
}
