// The incoming window's rows grid offscreen: the row menu's selection and filter items, the
// painted colours, the cell editor's prompts and moves, the pickers' key gate, the quantity
// dialog, and a screenshot of a coloured invoice.
#include "InInvoiceWindowFixture.h"

#include "DocDialogs.h"
#include "InvoicePromptTyping.h"
#include "InvoiceCellEditor.h"
#include "InvoiceGridCommands.h"
#include "SelectionRowsHelper.h"
#include "p2RefGoodsUnit.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include "QtColors.h"

#include <QAction>
#include <QCheckBox>
#include <QToolBar>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class incoming_GridWindow : public InInvoiceWindowTest
{
protected:
    // A document of n rows of G1 at 100.00, quantities 1..n; the window showing it.
    TInInvoiceForm *Open(int n)
    {
        const qint64 inv = Invoice();
        for (int i = 1; i <= n; ++i)
            Row(inv, G1, i, 100, 10);
        Exec("update in_invoices_rows set price_out = 120, nds_out = 10 where id_in_invoices = :i", {inv});
        TInInvoiceForm *f = NewForm();
        f->resize(1200, 800);
        f->Open(inv, 0);
        EXPECT_TRUE(f->Document().IsOpened());
        return f;
    }
    static TzvDBGrid *GridOf(TInInvoiceForm *f) { return f->findChild<TzvDBGrid *>(QStringLiteral("Grid")); }
    static QAction *Item(TInInvoiceForm *f, const char *n) { return f->findChild<QAction *>(QLatin1String(n)); }
    static void Column(TzvDBGrid *g, const char *field)
    {
        for (int i = 0; i < g->Columns().Count(); ++i)
            if (g->Columns()[i]->FieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return g->SetSelectedIndex(i);
        FAIL() << field;
    }
};

} // namespace

TEST_F(incoming_GridWindow, SelectionItemsFilterAndTotals)
{
    TInInvoiceForm *f = Open(4);
    InInvoiceDocument &d = f->Document();
    TInvoiceGridCommands *c = f->GridCommands();
    for (const char *n : {"NSelect", "NSelNone", "ActionSelAll", "NSelInvert", "NFilterSelected", "NSelectAllFloatBarcodes",
                          "NEditField", "NDoubleStr", "NRepeat", "NAutoFields", "NDelRecord", "ActionDelete", "NF12",
                          "NCtrlF12", "NReplacePrices"})
        EXPECT_NE(Item(f, n), nullptr) << n;
    EXPECT_FALSE(Item(f, "NReplacePrices")->isEnabled());

    Item(f, "ActionSelAll")->trigger();
    EXPECT_EQ(c->SelectedCount(), 4);
    EXPECT_EQ(c->Selection()->SelectionCount(), 4);   // the grid's helper mirrors the document
    Item(f, "NSelNone")->trigger();
    EXPECT_EQ(c->SelectedCount(), 0);
    // Ctrl+S with nothing selected: an empty grid, totals 0, the labels in ColorSelected.
    Item(f, "NFilterSelected")->trigger();
    EXPECT_TRUE(Item(f, "NFilterSelected")->isChecked());
    EXPECT_EQ(d.TaThis.RecordCount(), 0);
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabSummaKol"))->text(), QStringLiteral("0"));
    EXPECT_TRUE(f->findChild<QLabel *>(QStringLiteral("LabSumma"))->styleSheet().contains(
        ColorToQColor(TColor(GetAppIniFile()->ColorSelected())).name()));
    Item(f, "NFilterSelected")->trigger();
    EXPECT_EQ(d.TaThis.RecordCount(), 4);
    // Three selected (Alt+S on three rows): the filter shows them and the totals cover them.
    for (int i = 0; i < 3; ++i) {
        d.TaThis.SetRecNo(i + 1);
        Item(f, "NSelect")->trigger();
    }
    Item(f, "NFilterSelected")->trigger();
    EXPECT_EQ(d.TaThis.RecordCount(), 3);
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabSummaKol"))->text(), QStringLiteral("6"));
    Item(f, "NFilterSelected")->trigger();
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("LabSumma"))->styleSheet(), QStringLiteral("color: black"));

    // The order's items and the document's value.
    f->findChild<QAction *>(QStringLiteral("NSIName"))->trigger();
    EXPECT_EQ(d.SortedIndex(), 3);
    // A double click on a price does nothing, elsewhere it marks the row.
    TzvDBGrid *g = GridOf(f);
    Column(g, "PRICE");
    g->OnDblClick();
    EXPECT_EQ(c->SelectedCount(), 3);
    Column(g, "NAME");
    d.TaThis.Locate(QStringLiteral("QUANTITY"), Variant(4));
    g->OnDblClick();
    EXPECT_EQ(c->SelectedCount(), 4);
}

TEST_F(incoming_GridWindow, ShippingBoxAndToolbarsMenu)
{
    TInInvoiceForm *f = Open(1);
    InInvoiceDocument &d = f->Document();
    auto *box = f->findChild<QCheckBox *>(QStringLiteral("CheckShipping"));
    d.SetInvoiceDateShipping(0);
    box->setChecked(false);
    box->click();
    EXPECT_EQ(d.DateShipping, d.DateDoc);
    box->click();
    EXPECT_EQ(d.DateShipping, 0);

    // One check item per enabled toolbar but the buttons and header bands; a click hides it.
    auto *extra = new QToolBar(f);
    extra->setObjectName(QStringLiteral("ToolBarExtra"));
    auto *buttons = new QToolBar(f);
    buttons->setObjectName(QStringLiteral("ToolBarButtons"));
    extra->show();
    QMenu *menu = f->GridCommands()->PopupMenuToolBars;
    TInvoiceGridCommands::FillToolBarsMenu(menu, f, {QStringLiteral("ToolBarButtons")});
    QAction *item = nullptr;
    for (QAction *a : menu->actions()) {
        EXPECT_NE(a->text(), QStringLiteral("[ToolBarButtons]"));
        if (a->text() == QStringLiteral("[ToolBarExtra]"))
            item = a;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(extra->isVisible());
}

TEST_F(incoming_GridWindow, PaintedCellsTakeTheRulesColours)
{
    GetAppIniFile()->SetColorBlankStr(0x00123456u);
    TInInvoiceForm *f = Open(2);
    InInvoiceDocument &d = f->Document();
    d.TaThis.First();
    d.TaThis.Edit();
    d.TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("0"));
    d.TaThis.Post();
    TzvDBGrid *g = GridOf(f);
    CellFont font;
    TColor bg = clWhite;
    g->OnGetCellParams(g, d.TaThis.FieldByName(QStringLiteral("PRICE")), font, bg, false);
    EXPECT_EQ(font.Color, TColor(0x00123456));
    // The VAT control paints rate 10 white on red (on the row of quantity 2: a blank row's
    // colour comes later and wins).
    d.TaThis.Next();
    f->findChild<QAction *>(QStringLiteral("NVatControl10"))->trigger();
    font = CellFont();
    bg = clWhite;
    g->OnGetCellParams(g, d.TaThis.FieldByName(QStringLiteral("NAME")), font, bg, false);
    EXPECT_EQ(font.Color, clWhite);
    EXPECT_EQ(bg, TColor(255));
}

TEST_F(incoming_GridWindow, CellEditorPromptsAndMoves)
{
    TInInvoiceForm *f = Open(3);
    InInvoiceDocument &d = f->Document();
    TInvoiceCellEditor *e = f->CellEditor();
    TzvDBGrid *g = GridOf(f);
    QList<celledit::TCellPlan> asked;
    TCellPromptResult answer;
    bool confirm = true;
    int seenVariant = -1;
    e->Prompt = [&](const celledit::TCellPlan &plan, TCellPromptResult &r) {
        asked << plan;
        seenVariant = r.Variant;
        r.Text = answer.Text.isEmpty() ? plan.Initial : answer.Text;
        r.LastKey = answer.LastKey;
        return confirm;
    };
    const QString section = QStringLiteral("TInInvoiceForm");
    GetAppIniFile()->EraseSection(section);
    d.TaThis.First();
    Column(g, "PERCENT");
    // A letter opens nothing.
    QChar key = QLatin1Char('a');
    e->EditGridField(key);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(key, QLatin1Char('a'));
    // Escape: nothing written, no rounding kept.
    confirm = false;
    key = QLatin1Char('5');
    e->EditGridField(key);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(key.isNull());
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency(), Currency::fromInt(120));
    EXPECT_FALSE(GetAppIniFile()->ValueExists(section, QStringLiteral("GetValEditRovnPERCENT")));
    // "5", "Без округления", Enter: 105.00 posted, the row stays.
    confirm = true;
    answer.LastKey = 13;
    key = QLatin1Char('5');
    e->EditGridField(key);
    EXPECT_EQ(asked.last().Initial, QStringLiteral("5"));
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency(), Currency::fromInt(105));
    EXPECT_EQ(d.TaThis.State(), dsBrowse);
    EXPECT_EQ(d.TaThis.RecNo(), 1);
    EXPECT_TRUE(GetAppIniFile()->ValueExists(section, QStringLiteral("GetValEditRovnPERCENT")));
    // Down confirms and moves on, where a digit opens the prompt again.
    answer.LastKey = 40;
    key = QLatin1Char('5');
    e->EditGridField(key);
    EXPECT_EQ(d.TaThis.RecNo(), 2);
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency(), Currency::fromInt(120));
    answer.LastKey = 13;
    key = QLatin1Char('1');
    e->EditGridField(key);
    EXPECT_EQ(asked.size(), 4);
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency(), Currency::fromInt(101));
    EXPECT_EQ(d.TaThis.RecNo(), 2);
    // The remembered rounding comes back with the prompt.
    GetAppIniFile()->WriteInteger(section, QStringLiteral("GetValEditRovnPERCENT"), 2);
    key = QLatin1Char('1');
    e->EditGridField(key);
    EXPECT_EQ(asked.size(), 5);
    EXPECT_EQ(seenVariant, 2);
    // Sum on a row of quantity 0 opens nothing; F2 opens the quantity prompt empty.
    d.TaThis.Edit();
    d.TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("0"));
    d.TaThis.Post();
    Column(g, "SUMMARY");
    key = QLatin1Char('1');
    e->EditGridField(key);
    EXPECT_EQ(asked.size(), 5);
    Column(g, "QUANTITY_STRING");
    answer.Text = QStringLiteral("3/2");
    Item(f, "NEditField")->trigger();
    ASSERT_EQ(asked.size(), 6);
    EXPECT_EQ(asked.last().Initial, QString());
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 3);
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger(), 2);
    d.TaThis.Post();
}

// The expiry cell takes a date as the date box does: its digits alone (day, month, year of four
// or two digits) or with its dots; a text that is no date leaves the cell as it was.
TEST_F(incoming_GridWindow, ExpiryCellTakesTheDateAsTheDateBoxDoes)
{
    TInInvoiceForm *f = Open(1);
    TzvDBGrid *g = GridOf(f);
    DataSet &rows = f->Document().TaThis;
    rows.First();
    Column(g, "SHELF_LIFE");
    const struct
    {
        const char *typed;
        QDate expected;
    } cases[] = {
        {"01122028", QDate(2028, 12, 1)},
        {"150327", QDate(2027, 3, 15)},
        {"02.11.2029", QDate(2029, 11, 2)},
        {"99999999", QDate(2029, 11, 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QModelIndex at = g->currentIndex();
        static_cast<QAbstractItemView *>(g)->edit(at);
        auto *editor = qobject_cast<QLineEdit *>(g->indexWidget(at));
        ASSERT_NE(editor, nullptr);
        editor->setText(QLatin1String(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(g->indexWidget(at), nullptr) << "the cell editor closes";
        EXPECT_EQ(rows.FieldByName(QStringLiteral("SHELF_LIFE"))->AsDateTime(), dt::FromQDate(c.expected));
    }
    rows.CheckBrowseMode();
}

// "25" typed into a cell through its real prompt: the key that opens the prompt is its first
// character, so the prompt holds "25" and every column's entry is read back in the row (25, or
// what the column's rule makes of it). The goods columns' prompts are cancelled after typing
// (they would look the goods up) and leave the row as it was.
TEST_F(incoming_GridWindow, TypedDigitsAllReachThePrompt)
{
    TInInvoiceForm *f = Open(1);
    gridtyping::TypeIntoEachPrompt(f->CellEditor(), GridOf(f), f->Document().TaThis,
                                   {
                                       {"PERCENT_IN", true, "PRICE_FIRST", 72.73},   // 100 without 10 % VAT, less 25 %
                                       {"PERCENT_FIRST", true, "PERCENT_FIRST", 25},
                                       {"PERCENT", true, "PERCENT", 25},
                                       {"PERCENT_RP", true, "PRICE_OUT", 0},   // no register price: the base is 0
                                       {"PRICE_WITHOUT_NDS", true, "PRICE_WITHOUT_NDS", 25},
                                       {"PRICE_OUT_WITHOUT_NDS", true, "PRICE_OUT_WITHOUT_NDS", 25},
                                       {"SUMMARY_WITHOUT_NDS", true, "SUMMARY_WITHOUT_NDS", 25},
                                       {"SUMMARY", true, "SUMMARY", 25},
                                       {"PRICE_FIRST_WITH_NDS", true, "PRICE_FIRST", 22.73},   // 25 without 10 % VAT
                                       {"PRICE_OUT_DNMR", true, "PRICE_OUT_DNMR", 25},
                                       {"BARCODE", true, "BARCODE", -1},
                                       {"GTIN", true, "GTIN", -1},
                                       {"QUANTITY_STRING", true, "QUANTITY_STRING", -1},
                                       {"CODE_GOODS", false, nullptr, 0},
                                       {"ID_GOODS", false, nullptr, 0},
                                   });
}

// The goods book opened from the invoice (F6): its "Вернуться" and its F6 make the invoice the
// active window of the main window again.
TEST_F(incoming_GridWindow, ReturnFromTheGoodsBookActivatesTheInvoice)
{
    TInInvoiceForm *f = Open(1);
    FMain->activateWindow();
    QApplication::processEvents();
    auto *invoiceSub = qobject_cast<QMdiSubWindow *>(f->parentWidget());
    ASSERT_NE(invoiceSub, nullptr);
    Item(f, "ActionSpTovar")->trigger();
    QApplication::processEvents();
    tP2RefGoodsForm *book = nullptr;
    for (QMdiSubWindow *s : FArea->subWindowList())
        if (auto *b = qobject_cast<tP2RefGoodsForm *>(s->widget()))
            book = b;
    ASSERT_NE(book, nullptr);
    auto *bookSub = qobject_cast<QMdiSubWindow *>(book->parentWidget());
    auto front = [this] { return FArea->currentSubWindow(); };
    const struct
    {
        const char *how;
        bool key;
    } ways[] = {{"Вернуться", false}, {"F6", true}};
    for (const auto &w : ways) {
        SCOPED_TRACE(w.how);
        FArea->setActiveSubWindow(bookSub);
        QApplication::processEvents();
        ASSERT_EQ(front(), bookSub);
        book->UpdateDestinationActions();
        QAction *back = book->findChild<QAction *>(QStringLiteral("ActionReturn"));
        ASSERT_TRUE(back->isVisible() && back->isEnabled());
        if (w.key) {
            QWidget *grid = book->findChild<TzvDBGrid *>();
            ASSERT_NE(grid, nullptr);
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_F6);
        } else {
            back->trigger();
        }
        QApplication::processEvents();
        EXPECT_EQ(front(), invoiceSub);
        EXPECT_FALSE(invoiceSub->isMinimized());
    }
}

TEST_F(incoming_GridWindow, KeysOpenNothingWhileAPickerIsOpen)
{
    TInInvoiceForm *f = Open(1);
    TInvoiceCellEditor *e = f->CellEditor();
    TzvDBGrid *g = GridOf(f);
    int prompts = 0;
    e->Prompt = [&](const celledit::TCellPlan &, TCellPromptResult &) {
        ++prompts;
        return false;
    };
    const qint64 producer = Id("insert into producers (name) values ('Завод') returning id");
    QStringList searches;
    f->PickReference = [&](const QString &kind, const std::map<int, QString> &filter) {
        searches << kind + QLatin1Char(':') + filter.at(1);
        // Keys reaching the grid meanwhile are swallowed.
        Column(g, "PERCENT");
        QChar key = QLatin1Char('7');
        e->EditGridField(key);
        EXPECT_TRUE(key.isNull());
        return QString::number(producer);
    };
    Column(g, "NAME_PRODUCERS");
    QChar key(0x0417);   // "З"
    e->EditGridField(key);
    EXPECT_EQ(searches, QStringList{QStringLiteral("producers:З")});
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(e->IsInKeyPress, 0);
    EXPECT_EQ(f->Document().TaThis.FieldByName(QStringLiteral("ID_PRODUCERS"))->AsLargeInt(), producer);
    // After the picker the gate is open again.
    Column(g, "PERCENT");
    key = QLatin1Char('7');
    e->EditGridField(key);
    EXPECT_EQ(prompts, 1);
}

TEST_F(incoming_GridWindow, QuantityDialog)
{
    const struct
    {
        const char *entry;
        TRational max;
        bool canZero;
        bool accepted;
        const char *alert;
    } cases[] = {
        {"0", RationalInit(0), false, false, "Необходимо выбрать положительное значение"},
        {"0", RationalInit(0), true, true, ""},
        {"6", RationalInit(5), false, false, "Максимально возможное количество для выбора здесь: 5"},
        {"5", RationalInit(5), false, true, ""},
        {"1000", RationalInit(0), false, true, ""},
        {"1 1/2", RationalInit(2), false, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        FPort->Clear();
        TGetQuantityRationalForm d(RationalInit(1), c.max, c.canZero);
        EXPECT_EQ(d.EditQNT->text(), QStringLiteral("1"));
        d.EditQNT->setText(QString::fromUtf8(c.entry));
        d.findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        const QStringList alerts = Alerts(mtWarning);
        EXPECT_EQ(alerts.isEmpty() ? QString() : alerts.first().section(QLatin1Char('|'), 1), QString::fromUtf8(c.alert));
    }
    // Cancel gives 0.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    EXPECT_EQ(GetQuantityRational(RationalInit(3), RationalInit(0), false), RationalInit(0));
}

TEST_F(incoming_GridWindow, ScreenshotOfAColouredInvoice)
{
    // The workstation's defaults draw DIFF_NDS text in its background colour and leave marked
    // rows unmarked on screen; a person looking at the picture gets readable ones.
    GetAppIniFile()->SetColorNDSDiffer(0x00FFFFFFu);
    GetAppIniFile()->SetColorSelectedBG(0x0080FFFFu);
    FMain->resize(1500, 1000);
    TInInvoiceForm *f = Open(30);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(f->parentWidget()))
        sub->showMaximized();
    InInvoiceDocument &d = f->Document();
    // Several rules: no goods, zero quantity, a price over the sale price, a vital drug, VAT 20.
    int n = 0;
    for (d.TaThis.First(); !d.TaThis.Eof(); d.TaThis.Next()) {
        ++n;
        d.TaThis.Edit();
        auto F = [&d](const char *name) { return d.TaThis.FieldByName(QLatin1String(name)); };
        if (n % 7 == 0)
            F("QUANTITY_STRING")->SetAsString(QStringLiteral("0"));
        if (n % 5 == 0)
            F("PRICE_OUT")->SetAsCurrency(Currency::fromInt(90));
        if (n % 6 == 0)
            F("ISLIVENEED")->SetAsInteger(1);
        if (n % 4 == 0)
            F("NDS")->SetAsInteger(20);
        if (n % 3 == 0)
            F("ANALIZE")->SetAsString(QStringLiteral("Анализ ") + QString::number(n));
        d.TaThis.Post();
    }
    for (int r : {2, 5, 9}) {
        d.TaThis.SetRecNo(r);
        Item(f, "NSelect")->trigger();
    }
    Item(f, "NFilterSelected")->trigger();
    Item(f, "NFilterSelected")->trigger();   // both states painted: the last shows every row
    d.TaThis.First();
    QApplication::processEvents();
    // Where the pictures go: VEX_SCREENSHOT_DIR, else the temporary folder.
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    EXPECT_TRUE(f->grab().save(dir + QStringLiteral("/d7-incoming-grid.png")));
    Item(f, "NFilterSelected")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(d.TaThis.RecordCount(), 3);
    EXPECT_TRUE(f->grab().save(dir + QStringLiteral("/d7-incoming-grid-filtered.png")));
}

TEST_F(incoming_GridWindow, MarkedRowIsWrittenInTheLinkColourWithDefaultSettings)
{
    // the workstation's defaults: marked rows in the hyperlink system colour, no background
    EXPECT_EQ(GetAppIniFile()->ColorSelected(), 0xFF00001Au);
    EXPECT_EQ(GetAppIniFile()->ColorSelectedBG(), 0x1FFFFFFFu);
    TInInvoiceForm *f = Open(4);
    InInvoiceDocument &d = f->Document();
    d.TaThis.SetRecNo(2);
    Item(f, "NSelect")->trigger();
    d.TaThis.SetRecNo(4); // the current row keeps the grid's highlight: rows 2 and 3 are plain
    f->show();
    QApplication::processEvents();
    TzvDBGrid *g = GridOf(f);
    ASSERT_NE(g, nullptr);
    const QImage shot = g->viewport()->grab().toImage();
    const QColor link = QApplication::palette().color(QPalette::Link);
    ASSERT_NE(link, QApplication::palette().color(QPalette::Text));
    auto linkPixels = [&](int row) {
        int n = 0;
        for (int c = 0; c < g->model()->columnCount(); ++c) {
            const QRect r = g->visualRect(g->model()->index(row, c));
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    if (x >= 0 && y >= 0 && x < shot.width() && y < shot.height() && shot.pixelColor(x, y) == link)
                        ++n;
        }
        return n;
    };
    EXPECT_GT(linkPixels(1), 20) << "the marked row's text";
    EXPECT_EQ(linkPixels(2), 0) << "an unmarked row";
}

TEST_F(incoming_GridWindow, VitalGoodsKeepTheirTextWithDefaultAndFormerColours)
{
    // the defaults (blue text, no background) and a settings file of earlier versions (blue on blue)
    for (const bool former : {false, true}) {
        SCOPED_TRACE(former ? "former" : "defaults");
        if (former)
            GetAppIniFile()->SetColorIsliveNeedbg(0x00FF0000u);
        TInInvoiceForm *f = Open(2);
        InInvoiceDocument &d = f->Document();
        d.TaThis.First();
        d.TaThis.Edit();
        d.TaThis.FieldByName(QStringLiteral("ISLIVENEED"))->SetAsInteger(1);
        d.TaThis.Post();
        TzvDBGrid *g = GridOf(f);
        Field *name = d.TaThis.FindField(QStringLiteral("CODE_GOODS"));
        ASSERT_NE(name, nullptr);
        CellFont font;
        font.Color = clWindowText;
        TColor bg = clWhite;
        g->OnGetCellParams(g, name, font, bg, false);
        EXPECT_EQ(font.Color, former ? clWindowText : clBlue);
        EXPECT_EQ(bg, former ? clBlue : clWhite);
        EXPECT_NE(font.Color, bg);
    }
}
