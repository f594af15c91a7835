/*
 * Builds the rejected-series menu and the extra row commands of an invoice window, and carries
 * them out on the rows the host supplies. Each action leads to one public method; results go back
 * through the host's callbacks or out through BadSeriesPort, whose functions may be unset and are
 * tested before use. The ticks in the menu are the only record of the chosen types, so they are
 * changed first and the window is told afterwards. The scan and the report post a pending edit,
 * work with the rows' controls disabled, and enable them again on both the normal and the error
 * exit.
 */
#include "InvoiceBadSeriesMenu.h"
#include "InvoiceGridCommands.h"

#include "CompHelpersUi.h"
#include "DM.h"
#include "DocInterfaces.h"
#include "Exceptions.h"
#include "Field.h"
#include "InterfaceIDCardsUnit.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceOpenUnit.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "QueryDialogs.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

const char kProducerRegisterForm[] = "tP2RefProducerReestrForm";

} // namespace

TInvoiceBadSeriesMenu::TInvoiceBadSeriesMenu(QWidget *Form, QToolBar *Bar, QMenu *RowsMenu, const TInvoiceBadSeriesHost &Host)
    : QObject(Form), FForm(Form), FHost(Host)
{
    setObjectName(QStringLiteral("InvoiceBadSeriesMenu"));
    // The report parameters start at the current row (see ReportRows); later choices are
    // remembered for as long as this object lives.
    FReport.Scope = 1;
    MenuBadSEries = new QMenu(Form);
    MenuBadSEries->setObjectName(QStringLiteral("MenuBadSEries"));
    ActionBadSEriesToNN = InvoiceMenuItem(MenuBadSEries, Form, "ActionBadSEriesToNN", QStringLiteral("Забракованные серии по данному коду "),
                                   QKeySequence(Qt::ALT | Qt::Key_F3));
    connect(ActionBadSEriesToNN, &QAction::triggered, this, [this] { SearchRow(false); });
    ActionGetBadSeriesToSeria = InvoiceMenuItem(MenuBadSEries, Form, "ActionGetBadSeriesToSeria",
                                         QStringLiteral("Поиск в браке по выбранной серии"), QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(ActionGetBadSeriesToSeria, &QAction::triggered, this, [this] { SearchRow(true); });
    ActionBadSeriesAll = InvoiceMenuItem(MenuBadSEries, Form, "ActionBadSeriesAll", QStringLiteral("Забракованные серии по всему документу"),
                                  QKeySequence(Qt::ALT | Qt::Key_F1));
    connect(ActionBadSeriesAll, &QAction::triggered, this, [this] { ScanDocument(); });
    MenuBadSEries->addSeparator();
    NFilterAll = InvoiceMenuItem(MenuBadSEries, Form, "NFilterAll", QStringLiteral("Фильтровать все с браком"));
    NFilterAll->setCheckable(true);
    // Connected to triggered, not toggled: setChecked does not emit triggered, so ScanDocument and
    // TypeItemClicked can clear this tick without running FilterAllClicked.
    connect(NFilterAll, &QAction::triggered, this, [this] { FilterAllClicked(); });
    const TBadSeriesPort &port = BadSeriesPort();
    // The position passed is the present number of actions, which puts the type items at the end
    // of the menu built so far, below NFilterAll.
    if (port.AddMenuItems)
        port.AddMenuItems(MenuBadSEries, int(MenuBadSEries->actions().size()), [this](QAction *a) { TypeItemClicked(a); });
    MenuBadSEries->addSeparator();
    N32 = InvoiceMenuItem(MenuBadSEries, Form, "N32", QStringLiteral("Разместить в отчете по выявленным забракованным сериям (ручной набор)"));
    // Decided once, here: both port functions must be set before the window is built for the item
    // to be visible.
    N32->setVisible(bool(port.AskReportParams) && bool(port.AddToReport));
    connect(N32, &QAction::triggered, this, [this] { ReportRows(); });

    auto *button = new QToolButton(Bar);
    button->setObjectName(QStringLiteral("BtnBadSeries"));
    button->setText(QStringLiteral("Брак"));
    button->setToolTip(QStringLiteral("Забракованные серии"));
    button->setMenu(MenuBadSEries);
    button->setPopupMode(QToolButton::InstantPopup);
    Bar->addWidget(button);

    // Without a rows menu the movement and register actions stay null, so code using these public
    // pointers has to test them.
    if (RowsMenu) {
        RowsMenu->addSeparator();
        NDvigNN = InvoiceMenuItem(RowsMenu, Form, "NDvigNN", QStringLiteral("Движение по коду"));
        connect(NDvigNN, &QAction::triggered, this, [this] { Movement(false); });
        NDvigNNKart = InvoiceMenuItem(RowsMenu, Form, "NDvigNNKart", QStringLiteral("Движение по коду с учетом карточки"));
        connect(NDvigNNKart, &QAction::triggered, this, [this] { Movement(true); });
        NShowRegistry = InvoiceMenuItem(RowsMenu, Form, "NShowRegistry", QStringLiteral("Показать реестр цен с данным штрихкодом"),
                                 QKeySequence(Qt::Key_F4));
        connect(NShowRegistry, &QAction::triggered, this, [this] { ShowRegistry(); });
    }
    // NScan stays null for outgoing invoices, and also for incoming ones when the host gives no
    // Scanned callback.
    if (RowsMenu && Host.Profile == TInvoiceProfile::Incoming && Host.Scanned) {
        NScan = InvoiceMenuItem(RowsMenu, Form, "NScan", QStringLiteral("Ввести марку или штрихкод вручную"));
        connect(NScan, &QAction::triggered, this, [this] { TypeCode(); });
    }
}

// Tells closed rows from empty ones with the caller's own wording. Movement and ShowRegistry use
// it; SearchRow and ReportRows return without a message instead.
bool TInvoiceBadSeriesMenu::rowsReady(const QString &NotOpen, const QString &Empty) const
{
    MemDataSet &rows = *FHost.Rows;
    if (!rows.Active()) {
        CreateHintW(NotOpen);
        return false;
    }
    if (rows.IsEmpty()) {
        CreateHintW(Empty);
        return false;
    }
    return true;
}

void TInvoiceBadSeriesMenu::SearchRow(bool WithSeria)
{
    MemDataSet &rows = *FHost.Rows;
    if (!rows.Active() || rows.IsEmpty())
        return;
    // The series is passed only when asked for; the goods code of the current row goes into the
    // search either way.
    const QString seria = WithSeria ? rows.FieldByName(QStringLiteral("SERIA"))->AsString() : QString();
    SearchInBadSeries(true, true, seria, 0, rows.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt());
}

QSet<int> TInvoiceBadSeriesMenu::TickedTypes() const
{
    QSet<int> out;
    const TBadSeriesPort &port = BadSeriesPort();
    if (!port.IsItemChecked || !port.TypeCount)
        return out;
    const int n = port.TypeCount();
    // Types are numbered from 1; 0 is the number used together with NFilterAll and is left out.
    // With three types and the first and third ticked the result is {1, 3}.
    for (int t = 1; t <= n; ++t)
        if (port.IsItemChecked(MenuBadSEries, t))
            out.insert(t);
    return out;
}

void TInvoiceBadSeriesMenu::typesChanged()
{
    // While the rows are closed the window receives an empty set, whatever is ticked.
    if (FHost.TypesChanged)
        FHost.TypesChanged(FHost.Rows->Active() ? TickedTypes() : QSet<int>());
}

void TInvoiceBadSeriesMenu::FilterAllClicked()
{
    const TBadSeriesPort &port = BadSeriesPort();
    // The port is called before typesChanged, because TickedTypes reads the state back from the
    // menu items.
    if (port.SetItemChecked)
        port.SetItemChecked(MenuBadSEries, 0, NFilterAll->isChecked());
    typesChanged();
}

void TInvoiceBadSeriesMenu::TypeItemClicked(QAction *Item)
{
    // Unticking one type means that not all are chosen any more, so NFilterAll loses its tick.
    // Ticking types one by one does not set it again.
    if (Item && !Item->isChecked())
        NFilterAll->setChecked(false);
    typesChanged();
}

void TInvoiceBadSeriesMenu::ScanDocument()
{
    // The ticks are cleared and the window is told first, so that its filter by type is not still
    // on when the whole document is scanned. This happens even if the rows then prove to be
    // closed.
    NFilterAll->setChecked(false);
    if (BadSeriesPort().SetItemChecked)
        BadSeriesPort().SetItemChecked(MenuBadSEries, 0, false);
    typesChanged();
    MemDataSet &rows = *FHost.Rows;
    if (!rows.Active()) {
        zvMessageWarning(QStringLiteral("Необходимо сначала открыть данные, по которым будет проходить запрос"));
        return;
    }
    // An unfinished edit is posted before the scan starts to move through the rows.
    if (rows.State() != dsBrowse)
        rows.Post();
    const int recNo = rows.RecNo();
    rows.DisableControls();
    TMyWait wait(QStringLiteral("Идет сканирование накладной на забракованные серии"), FForm, FForm, true);
    wait.SetProgressBarMax(rows.RecordCount());
    wait.ShowProgress();
    TBadSeriesScanResult r;
    try {
        TBadSeriesScan scan(FHost.DM->GetDB());
        scan.Columns = InvoiceBadSeriesColumns();
        scan.EveryRow = true;
        scan.Reload = FHost.Reload;
        // This lambda and the next hold wait by reference; that works because scan is destroyed at
        // the end of the try block, before wait.
        scan.Stopped = [&wait] { return wait.CheckStop(); };
        scan.Progress = [&wait](int row, const TBadSeriesScanResult &soFar) {
            wait.SetProgressBarPos(row);
            if (soFar.Added + soFar.Changed + soFar.Deleted > 0)
                wait.SetAdvancedText(soFar.CountsLine());
        };
        r = scan.Run(rows);
    } catch (const Exception &e) {
        // The return below skips the normal ending, so the controls must be enabled here as well
        // or the grid would stay frozen.
        rows.EnableControls();
        wait.HIDE();
        CreateHintE(e.message(), QStringLiteral("Ошибка при сканировании забракованных серий"));
        return;
    }
    // The old position is restored only if it still exists: with position 40 and 35 rows left
    // after the scan, the current row stays where it is.
    if (recNo > 0 && recNo <= rows.RecordCount())
        rows.SetRecNo(recNo);
    rows.EnableControls();
    wait.HIDE();
    // An interrupted scan reports nothing, since hits from part of the rows would read as the
    // result for the whole document.
    if (r.Stopped)
        return;
    const QString hits = InvoiceBadSeriesHits(r, [](int type) {
        // Without a name function in the port the type's number is shown, so type 2 appears as
        // "2".
        return BadSeriesPort().TypeName ? BadSeriesPort().TypeName(type) : QString::number(type);
    });
    if (hits.isEmpty())
        zvMessage(QStringLiteral("Забракованных серий не найдено"));
    else
        zvMessageWarning(hits);
}

void TInvoiceBadSeriesMenu::ReportRows()
{
    const TBadSeriesPort &port = BadSeriesPort();
    MemDataSet &rows = *FHost.Rows;
    if (!port.AskReportParams || !port.AddToReport || !rows.Active() || rows.IsEmpty())
        return;
    // The dialog works on a copy, so a cancelled one leaves the remembered parameters as they
    // were.
    TBadSeriesReportParams p = FReport;
    if (!port.AskReportParams(p))
        return;
    FReport = p;
    if (rows.State() != dsBrowse)
        rows.Post();
    // The header and the selection are taken once, before the loop, so that all rows of one run
    // are reported with the same values.
    const TInvoiceBadSeriesHeader header = FHost.Header();
    const QSet<qint64> selected = FHost.SelectedRows ? FHost.SelectedRows() : QSet<qint64>();
    TMyWait wait(QStringLiteral("Идет сохранение данных"), FForm, FForm);
    rows.DisableControls();
    const int recNo = rows.RecNo();
    try {
        // Scope 1 reports the current row, 3 reports all rows, and any other value the selected
        // ones. With rows 11, 12 and 13 and a selection of 11 and 13, scope 2 adds two rows and
        // scope 3 adds three.
        if (p.Scope == 1) {
            port.AddToReport(InvoiceBadSeriesReportRow(FHost.Profile, rows, header, p));
        } else {
            for (rows.First(); !rows.Eof(); rows.Next())
                if (p.Scope == 3 || selected.contains(rows.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt()))
                    port.AddToReport(InvoiceBadSeriesReportRow(FHost.Profile, rows, header, p));
            // The loop ends past the last row, so the user's row is made current again.
            rows.SetRecNo(recNo);
        }
    } catch (const Exception &e) {
        rows.EnableControls();
        wait.HIDE();
        CreateHintE(e.message());
        return;
    }
    rows.EnableControls();
    wait.HIDE();
    CreateHintI(QStringLiteral("Операция завершена"));
}

void TInvoiceBadSeriesMenu::Movement(bool WithLot)
{
    if (!rowsReady(QStringLiteral("Таблица не активна"), QStringLiteral("Таблица пуста")))
        return;
    MemDataSet &rows = *FHost.Rows;
    const qint64 goods = rows.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt();
    if (goods == 0) {
        CreateHintW(QStringLiteral("Код товара не указан"));
        return;
    }
    // Checked before creation so that an unregistered form gets its own message; a failed creation
    // further down ends silently.
    if (FindKnownForm(QStringLiteral("TDvigNNForm")).isEmpty()) {
        CreateHintW(QStringLiteral("Неизвестная форма TDvigNNForm\r\nОбратитесь в техподдержку!"));
        return;
    }
    if (rows.State() != dsBrowse)
        rows.Post();
    QWidget *f = CreateKnownForm(QStringLiteral("TDvigNNForm"));
    if (!f)
        return;
    // Storage, goods and, if asked for, the lot are handed over before Open, so that the window
    // has them when it opens. Each interface is optional, and a missing one is skipped.
    if (IInterfaceIDStorage *s = GetIInterfaceIDStorage(f))
        s->SetIDStorage(FHost.Header().IDStorage);
    if (IInterfaceIDGoods *g = GetIInterfaceIDGoods(f))
        g->SetIDGoods(goods);
    if (WithLot)
        if (IInterfaceIDCards *c = GetInterfaceIDCards(f))
            c->SetIDCards(rows.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt());
    // The incoming window opens the movement only when it is not open yet; the outgoing one
    // opens it every time.
    if (IInterfaceOpen *o = GetIInterfaceOpen(f))
        if (FHost.Profile == TInvoiceProfile::Outgoing || !o->IsOpened())
            o->Open(rows.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 0);
}

void TInvoiceBadSeriesMenu::ShowRegistry()
{
    if (!rowsReady(QStringLiteral("Таблица не открыта"), QStringLiteral("Таблица пуста")))
        return;
    const QString barcode = FHost.Rows->FieldByName(QStringLiteral("BarCode"))->AsString();
    if (barcode.isEmpty()) {
        CreateHintW(QStringLiteral("Не указан штрихкод в таблице"));
        return;
    }
    QWidget *f = nullptr;
    // An open register window is reused, the frontmost one if there are several. It is matched by
    // class name, so the constant must equal the form's class name exactly.
    for (QWidget *w : OpenFormsFrontToBack())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String(kProducerRegisterForm)) {
            f = w;
            break;
        }
    if (!f)
        f = CreateKnownForm(QLatin1String(kProducerRegisterForm));
    if (!f)
        return;
    f->show();
    f->raise();
    // The field is found by its object name; renaming it in the register form would leave the
    // barcode unset without any error. setText emits textChanged but not textEdited.
    if (auto *edit = f->findChild<QLineEdit *>(QStringLiteral("EditBarCode")))
        edit->setText(barcode);
}

void TInvoiceBadSeriesMenu::TypeCode()
{
    QString code;
    // A cancelled query passes nothing on. Scanned is tested again although NScan exists only with
    // it, because this method is public and can be called without the menu item.
    if (QueryString(code, QStringLiteral("Ввести марку или штрихкод вручную")) && FHost.Scanned)
        FHost.Scanned(code);
}

void InvoiceBadSeriesBySeria(TInvoiceBadSeriesMenu *Menu)
{
    // Goes through the action instead of calling SearchRow directly, so disabling the menu item
    // disables the cell button too.
    if (Menu && Menu->ActionGetBadSeriesToSeria && Menu->ActionGetBadSeriesToSeria->isEnabled())
        Menu->ActionGetBadSeriesToSeria->trigger();
}
