// The receipt window's grid: its columns over the model's table, the cell edit box that typing
// opens, the row memos and the colour rules of the rows.
#include "CashUnit.h"

#include "AppIniFile.h"
#include "CashRowColours.h"
#include "DM.h"
#include "StockService.h"
#include "RefLookups.h"
#include "ScanKeysEdit.h"
#include "DMConnectionRestore.h"
#include "DataSource.h"
#include "DesktopAlert.h"
#include "Exceptions.h"
#include "Field.h"
#include "NNKartQuery.h"
#include "WinColors.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The grid's columns: field and title ("|" separates the bands of a title).
const char *const kColumns[][2] = {
    {"RECN", "№ п.п."},
    {"CODE", "Код"},
    {"NAME", "Наименование"},
    {"QUANTITY_STRING", "Кол-во"},
    {"PRICE", "Цена"},
    {"SUMMA", "На сумму"},
    {"PRICE_OUT", "Цена без скидки"},
    {"DISCOUNTPERCENT", "% Скидки"},
    {"PRICE_DNMR", "Цена расфас."},
    {"BALANCE_STRING", "Остаток|По коду"},
    {"BALANCE_CARD_STRING", "Остаток|Партия"},
    {"BALANCE_FUTURE_STRING", "Будет|По коду"},
    {"BALANCE_FUTURE_CARD_STRING", "Будет|Партия"},
    {"SERIA", "Серия"},
    {"SHELF_LIFE", "Срок годности"},
    {"NAME_PRODUCER", "Производитель"},
    {"BARCODE", "Штрихкод"},
    {"MNN", "МНН"},
    {"ID_CARDS", "№ Карточки"},
    {"ID_GOODS", "ID товара"},
    {"CODE_DOC_REASONS", "Осн."},
    {"COMMENTS", "Комментарий"},
};

TColor cashColour(quint32 v) { return TColor(v); }

} // namespace

// The desk is made here, ahead of the build methods, because they take the address of its receipt
// table and set hooks on its parts. The widget pointers stay null until the build methods run.
TCashFormGrid::TCashFormGrid(QWidget *parent) : QWidget(parent), FDesk(std::make_unique<TCashDesk>()) {}

// The window is the action's parent and so deletes it; addAction only makes the action's shortcut
// work in the window and passes no ownership.
QAction *TCashFormGrid::newAction(const char *Name, const char *Caption)
{
    auto *a = new QAction(QString::fromUtf8(Caption), this);
    a->setObjectName(QLatin1String(Name));
    addAction(a);
    return a;
}

void TCashFormGrid::buildGrid()
{
    // The source gets the address of the model's own table, so the grid and the model share one
    // cursor and one set of rows.
    FSource = new DataSource(this, &FDesk->Receipt().Table());
    FGrid = new TzvDBGrid(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    // The order of kColumns is the order in which the columns are added. Other code finds a column
    // by its field name, so entries may be moved, but a renamed field breaks those searches.
    for (const auto &c : kColumns) {
        TzvColumn *col = FGrid->Columns().Add();
        col->SetFieldName(QLatin1String(c[0]));
        col->SetTitleCaption(QString::fromUtf8(c[1]));
        if (qstrcmp(c[0], "NAME") == 0)
            col->SetWidth(260);
    }
    FGrid->SetDataSource(FSource);
    // The grid never edits a cell itself: typed text goes into the box of GridTypeIn, and
    // AcceptCellEdit hands it to the desk, which may refuse it.
    FGrid->SetReadOnly(true);
    FGrid->installEventFilter(this);
}

void TCashFormGrid::buildMemos()
{
    MemoInfo = new QPlainTextEdit(this);
    MemoInfo->setObjectName(QStringLiteral("MemoInfo"));
    MemoInfo->setReadOnly(true);
    MemoGoodsJoinCodes = new QPlainTextEdit(this);
    MemoGoodsJoinCodes->setObjectName(QStringLiteral("MemoGoodsJoinCodes"));
    MemoGoodsJoinCodes->setReadOnly(true);
}

// Takes over the widgets of buildGrid and buildMemos, so both must have run; the splitters become
// their parents in place of the window.
void TCashFormGrid::layOutGrid(QVBoxLayout *layout)
{
    // The grid, and the bottom panel with the row memo and the related-goods memo.
    SplitterBottom = new QSplitter(Qt::Vertical, this);
    SplitterBottom->setObjectName(QStringLiteral("thsplitter2"));
    FGrid->setParent(SplitterBottom);
    SplitterBottom->addWidget(FGrid);
    SplitterMemo = new QSplitter(Qt::Horizontal, SplitterBottom);
    SplitterMemo->setObjectName(QStringLiteral("splitter_gjc"));
    SplitterMemo->addWidget(MemoInfo);
    SplitterMemo->addWidget(MemoGoodsJoinCodes);
    SplitterBottom->addWidget(SplitterMemo);
    // Only the grid has a stretch factor, so extra height goes to it first. The sizes below count
    // as proportions: 400 and 80 share the height 5 to 1.
    SplitterBottom->setStretchFactor(0, 1);
    SplitterBottom->setSizes({400, 80});
    layout->addWidget(SplitterBottom, 1);
}

void TCashFormGrid::buildBalancesTimer()
{
    TimerBalances = new QTimer(this);
    TimerBalances->setObjectName(QStringLiteral("TimerBalances"));
    TimerBalances->setInterval(10000);
    // The turn bypasses run on purpose: run begins with closeCellEdit, which would throw away a
    // half-typed cell every ten seconds.
    connect(TimerBalances, &QTimer::timeout, this, [this] {
        // The database is away: the turn waits for the restore, after which the window reads
        // again by itself (TCashForm's constructor).
        if (ConnectionRestorePending(DM()))
            return;
        FDesk->TimerBalancesTimer();
        Form().RefreshView();
    });
    TimerBalances->start();
}

void TCashFormGrid::bindGrid()
{
    // showRow writes to MemoInfo without checking it, so the memos must exist before the table's
    // cursor first moves.
    FDesk->Receipt().Table().AfterScroll = [this](DataSet &) { showRow(); };
    FDesk->Discounts().FocusGrid = [this] { FGrid->setFocus(); };
    // The dispatch selects the quantity after a code.
    FDesk->Links().SelectColumn = [this](const QString &column) {
        // Fields are compared without regard to case; a name that no column carries leaves the
        // selection where it was.
        for (int i = 0; i < FGrid->Columns().Count(); ++i)
            if (FGrid->Columns()[i]->FieldName().compare(column, Qt::CaseInsensitive) == 0)
                FGrid->SetSelectedIndex(i);
    };
    FDesk->Links().GoodsJoinInfoChanged = [this] { MemoGoodsJoinCodes->setPlainText(FDesk->Links().GoodsJoinInfo().join(QLatin1Char('\n'))); };
}

void TCashFormGrid::defineColourRules()
{
    TAppIniFile *a = GetAppIniFile();
    // Without settings the method ends before OnGetCellParams is set too, so the grid keeps its
    // plain colours.
    if (!a)
        return;
    // A rule is registered under its name, with the fields it concerns and its colours;
    // OnGetCellParams later asks for it by that same name, so the names here must match those
    // CashRowColourRules returns.
    const QString names = QStringLiteral("CODE;ID_COODE;NAME;ID_CARDS");
    FGrid->SetShowColumnProperty(QStringLiteral("BALANCE_NEGATIVE"), QString(), cashColour(a->ColorNegativeBalance()),
                                 cashColour(a->ColorNegativeBalanceBG()), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("QUANTITY_BAD"), QString(), cashColour(0xFF0000), cashColour(0x1FFFFFFF), zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("SHELF_LIFE"), QStringLiteral("SHELF_LIFE"), cashColour(a->ColorShelfLife()),
                                 cashColour(a->ColorShelfLifeBG()), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("SHELF_LIFE_DAYS"), QStringLiteral("SHELF_LIFE"), cashColour(a->ColorShelfLifeDAys()),
                                 cashColour(a->ColorShelfLifeDaysBG()), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("RECEPTED"), names, cashColour(a->ColorRecepted()), cashColour(a->ColorReceptedBG()), zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("FIXEDDISCOUNTS"), names + QStringLiteral(";ISPARTIALDISCOUNT;DISCOUNTPERCENT;PERCENT"),
                                 cashColour(a->ColorFixedDiscounts()), cashColour(a->ColorFixedDiscountsBG()), zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("MAXPERCENT"), QString(), cashColour(a->ColorMaxPercent()), cashColour(0x1FFFFFFF), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("MAXPERCENT_REG"), QString(), cashColour(a->ColorMaxPercentRegistry()), cashColour(0x1FFFFFFF), zvBold);
    FGrid->SetShowColumnProperty(QStringLiteral("DISABLED_DOC_REASONS_IN"), QString(), cashColour(a->ColorDisabledPrOsnov()),
                                 cashColour(a->ColorDisabledPrOsnovBg()), zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("ACTION_LAB"), QString(), cashColour(a->ColorAction_Lab()), cashColour(a->ColorAction_LabBg()),
                                 zvUnassigned);
    FGrid->SetShowColumnProperty(QStringLiteral("NEEDMARK"), QString(), cashColour(a->ColorNeedMark()), cashColour(a->ColorNeedMarkBG()), zvUnassigned);

    // Layers the colours of one cell: the named rules first, then the rejected-series colours,
    // then maroon. Each step may overwrite the one before, so a cell with a rule's font colour and
    // PriceMaroon set ends with maroon text on the rule's background.
    FGrid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        DataSet &t = FDesk->Receipt().Table();
        if (!f || !t.Active() || t.IsEmpty())
            return;
        // These settings are fetched anew on each call, while the colours registered above are
        // those read when defineColourRules ran.
        TAppIniFile *app = GetAppIniFile();
        TCashRowColourSettings s;
        s.ShelfLifeDaysC = app ? app->ColorShelfLifeDaysC() : 30;
        // Without a data module both checks answer false, so the cell is coloured as if no fixed
        // discounts were active and no reason disabled.
        s.FixedDiscountsActive = DM() && DM()->Stock().FixedDiscountsActivatedNow();
        s.DocReasonIsDisabled = [](const QString &code) { return DM() && DM()->RefLookups().Reasons.DocReasonIsDisabled(code); };
        const QString column = f->FieldName();
        const TCashCellColours r = CashRowColourRules(t, column, dt::Now(), s);
        for (const QString &rule : r.Rules)
            FGrid->GetShowColumnProperty(rule, f, font, bg);
        // rejected series
        static const QStringList seriesColumns{QStringLiteral("SERIA"), QStringLiteral("CODE"), QStringLiteral("NAME"),
                                               QStringLiteral("ID_PRODUCERS"), QStringLiteral("NAME_PRODUCER"),
                                               QStringLiteral("TYPENAME_BS")};
        quint32 fg = 0, back = 0;
        bool hasFg = false, hasBg = false, boldSeria = false;
        // The cheap tests stand first: NNKartBadSeriesColours is called only when the setting is
        // on and the column is one of the list. hasFg and hasBg tell whether a colour was really
        // given, since the initial 0 could pass for one.
        if (app && app->AutoShowBadSeriesRosn() && seriesColumns.contains(column, Qt::CaseInsensitive)
            && NNKartBadSeriesColours(t, fg, back, hasFg, hasBg, boldSeria)) {
            if (hasFg)
                font.Color = fg;
            if (hasBg)
                bg = back;
            if (boldSeria && column == QLatin1String("SERIA"))
                font.Font.setBold(true);
        }
        if (r.PriceMaroon)
            font.Color = clMaroon;
    };
}

// The common path of the window's commands. An open cell box is closed first and its text dropped,
// not accepted. The refresh also follows a failed command, which may have changed part of the
// model before it threw. Only Exception is caught; anything else leaves this method without the
// refresh.
void TCashFormGrid::run(const std::function<void()> &f)
{
    closeCellEdit();
    try {
        f();
    } catch (const Exception &e) {
        showError(e);
    }
    Form().RefreshView();
}

void TCashFormGrid::showError(const Exception &e)
{
    // The database away is no fault of the command: the data module's alert has told of the
    // outage, and the receipt stays in the window for the command to be repeated after it.
    if (ConnectionAwayError(DM(), e))
        return;
    CreateHintE(e.message(), QString(), 10);
}

// The status label is updated before the test for an empty table, so it also follows the last
// row's removal; the memo is then cleared lest it keep that row's information.
void TCashFormGrid::showRow()
{
    DataSet &t = FDesk->Receipt().Table();
    Form().updateStatusLabel();
    if (!t.Active() || t.IsEmpty()) {
        MemoInfo->clear();
        return;
    }
    MemoInfo->setPlainText(t.FieldByName(QStringLiteral("INFO"))->AsString());
}

void TCashFormGrid::showRowName()
{
    DataSet &t = FDesk->Receipt().Table();
    if (!t.Active() || t.IsEmpty())
        return;
    const QModelIndex current = FGrid->currentIndex();
    // RecNo counts from 1 and grid rows from 0: without a current index, record 3 is row 2.
    const int row = current.isValid() ? current.row() : t.RecNo() - 1;
    for (int i = 0; i < FGrid->Columns().Count(); ++i)
        if (FGrid->Columns()[i]->FieldName().compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0) {
            if (!FGrid->Columns()[i]->Visible() || FGrid->isColumnHidden(i))
                return;
            // The grid from its first columns on, the row's name among them; again once the
            // grid has followed its cursor to a column on the right (which it does after the
            // events of the scan).
            const auto show = [grid = QPointer<TzvDBGrid>(FGrid), i, row] {
                // The second call comes from the event loop, when the grid may be gone or have
                // fewer rows. Row 4 of a table cut to 4 rows fails the rowCount test and nothing
                // scrolls.
                if (!grid || !grid->model() || row < 0 || row >= grid->model()->rowCount())
                    return;
                // Going to the far left first keeps the leading columns in view; scrollTo then
                // moves right only as far as the name needs.
                grid->horizontalScrollBar()->setValue(0);
                grid->scrollTo(grid->model()->index(row, i));
            };
            show();
            QTimer::singleShot(0, FGrid, show);
            return;
        }
}

void TCashFormGrid::appendRow()
{
    if (!FDesk->Receipt().ReceiptOpen())
        return;
    run([this] { FDesk->Rows().ActionGetBarCodeExecute(); });
}

// Compares the exact spelling, and returns a position in the grid's columns, which GridTypeIn uses
// for the box's place as well as its field.
int TCashFormGrid::barcodeColumn() const
{
    for (int i = 0; i < FGrid->Columns().Count(); ++i)
        if (FGrid->Columns()[i]->FieldName() == QLatin1String("BARCODE"))
            return i;
    return -1;
}

// The box starts with Text and not with the cell's present value, so typing replaces the value.
// Backspace passes an empty string and opens a blank box; AcceptCellEdit passes refused text back
// in.
void TCashFormGrid::GridTypeIn(const QString &Text)
{
    if (!FDesk->Receipt().ReceiptOpen())
        return;
    int index = FGrid->SelectedIndex();
    ::Field *f = FGrid->SelectedField();
    QRect cell = FGrid->SelectedCoord();
    if (cell.isEmpty()) {
        // An empty receipt has no current cell: what is typed there is its first barcode, in a
        // box over the barcode column's first row.
        index = barcodeColumn();
        // Without a barcode column the index is -1 and the field null, so the method returns below
        // before the geometry is used.
        f = index >= 0 ? FGrid->Columns()[index]->Field() : nullptr;
        const int rowHeight = FGrid->verticalHeader()->defaultSectionSize();
        cell = QRect(FGrid->columnViewportPosition(index), 0, FGrid->columnWidth(index), rowHeight);
    }
    if (!f)
        return;
    // One box at a time: FCellEdit holds a single pointer, and an earlier box would otherwise stay
    // on the grid with nothing to close it.
    closeCellEdit();
    // The column is remembered by name and index because the grid's selection may move before the
    // text is accepted.
    FCellColumn = f->FieldName();
    FCellIndex = index;
    FCellEdit = new QLineEdit(FGrid->viewport());
    FCellEdit->setObjectName(QStringLiteral("CellEdit"));
    // setText leaves the cursor at the end, so the next keys append: "5" opens the box and "0"
    // makes it "50".
    FCellEdit->setText(Text);
    FCellEdit->setGeometry(cell);
    FCellEdit->installEventFilter(this);
    // A code typed by a keyboard scanner keeps its group separators.
    InstallScanKeys(FCellEdit);
    FCellEdit->show();
    FCellEdit->setFocus();
    KeepAlertsClearOf(FCellEdit);
}

void TCashFormGrid::AcceptCellEdit()
{
    if (!FCellEdit)
        return;
    // Both are copied before closeCellEdit, which sets FCellEdit to null.
    const QString column = FCellColumn, text = FCellEdit->text();
    closeCellEdit();
    // Starts as true so that an exception counts as finished: the error is shown and the box stays
    // closed. Only a plain false from the desk reopens it.
    bool accepted = true;
    try {
        accepted = FDesk->GridTypeIn(column, text);
    } catch (const Exception &e) {
        showError(e);
    }
    Form().RefreshView();
    // The cell stays selected (the table's refresh moves the grid's column).
    FGrid->SetSelectedIndex(FCellIndex);
    if (!accepted) {
        // This sets FCellEdit again, and the window's event filter reads that as a refusal: Up or
        // Down then does not leave the row.
        GridTypeIn(text); // the box opens again with what was typed
    } else {
        FGrid->setFocus();
        // A code typed in (by hand or by a keyboard scanner) shows what it added.
        if (column.compare(QLatin1String("BARCODE"), Qt::CaseInsensitive) == 0)
            showRowName();
    }
}

// Drops the box without accepting its text; a caller that wants the text must copy it first.
void TCashFormGrid::closeCellEdit()
{
    if (!FCellEdit)
        return;
    QLineEdit *e = FCellEdit;
    // Cleared before the box is hidden, so that events caused by hiding it find no open box.
    FCellEdit = nullptr;
    e->removeEventFilter(this);
    e->hide();
    // The call can come from the box's own key press, as with Escape or Enter, so deletion waits
    // for the event loop; a direct delete would destroy the object still handling the event.
    e->deleteLater();
}
