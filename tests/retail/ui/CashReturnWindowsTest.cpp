// The windows of returns and takings from the main window and the cash window: "Чек возврата
// товара" opens a new return, rows handed over by the sales journal's interface are stored;
// "Выручка торгового зала" totals a week of receipts by dates and users. Pictures of both. The
// document lists of the orders and of the receipt read in the background; the settings page
// offers the amount-in-words options.
#include "LotsSeed.h"
#include "StockService.h"
#include "MainWindowFixture.h"
#include "TestDirs.h"

#include "CashReturnUnit.h"
#include "CashUnit.h"
#include "DBThread.h"
#include "GetDocUnit.h"
#include "LoadCashDocFromInInvoiceUnit.h"
#include "ParamsFrameMainFormatsUnit.h"
#include "PrihOrd.h"
#include "RegisterRetail.h"
#include "FormatSettings.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MemDataSet.h"
#include "PrihOrdUnit.h"
#include "RightsGate.h"
#include "ShowRosnSummaryUnit.h"
#include "DateEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QComboBox>

#include <cmath>

#include "QStringPrinter.h"

using namespace Qt::StringLiterals;

// Seeds a storage with three lots and a week of receipts, then opens the real main window and
// works it through its actions as a user would. Tests call openMain after any setting the window
// must find at its start, trigger an action and pick up the resulting window with forms. What was
// stored is checked by queries against the database, and what was said to the user by the records
// of the message port. TearDown closes the child windows before the main one and takes the action
// handlers out again.
class retail_return_window : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        RegisterCashUnit();
        RegisterCashReturnUnit();
        RegisterKnownForm<TShowRosnSummaryForm>();
        LotsSeed s(db());
        St = s.Org(u"Аптека на Садовой"_s, true);
        // Ten days back, so the invoice is older than the first receipt, which is dated six days
        // back, and still inside the 30 days the invoice search asks for.
        Inv = s.Invoice(St, Today - 10);
        const qint64 inv = Inv;
        const char *names[] = {"Аспирин 500 мг", "Бинт стерильный 7x14", "Витамин C 50 мг"};
        const double prices[] = {100, 35.5, 48};
        for (int i = 0; i < 3; ++i) {
            G[i] = s.Goods(QString::fromUtf8(names[i]));
            // The last argument is 70 percent of the price: 500 × (70 + 24.85 + 33.6) = 64 225,
            // the sum quoted as an example in the document list test. G and L share the index, so
            // L[i] is the lot of G[i].
            L[i] = s.NewLot(inv, G[i], 500, 1, prices[i], u"S%1"_s.arg(i), QString(), prices[i] * 0.7).Row;
        }
        // The IDs are fixed because other code here names them: the receipts below are written
        // with 501, and openMain makes 502 the default reason of a return.
        exec(u"insert into doc_reasons (id, name, is_cash_reason, invoice_type) values (501, 'Розница нал', 1, 1)"_s);
        exec(u"insert into doc_reasons (id, name, is_cash_reason, invoice_type) values (502, 'Возврат розницы', 1, 2)"_s);
        exec(u"insert into db_users (id, name) values (101, 'Иванова')"_s);
        exec(u"insert into db_users (id, name) values (102, 'Петрова')"_s);
        // A week of receipts: each day four receipts by two cashiers, one to three rows each.
        for (int day = 0; day < 7; ++day)
            for (int r = 0; r < 4; ++r) {
                // The hours come out as 9, 12, 15 and 18. The cashier alternates with r, so both
                // have receipts on each day, which the takings test relies on for its row count.
                const qint64 doc = uib::UIBExecSQLDB(
                                       u"insert into out_invoices (date_doc, time_doc, id_storage, id_doc_reasons, id_db_users_create) "
                                       "values (:d, :t, :s, 501, :u) returning id"_s,
                                       {Variant::fromDateTime(Today - 6 + day), u"%1:15"_s.arg(9 + r * 3), St, r % 2 ? 102 : 101}, db(), true)
                                       .toInt64();
                // The row count is (r + day) % 3 + 1: the first receipt has one row, the third of
                // day 0 has three, and the last one of the week, r = 3 on day 6, has one. Each row
                // sells a single pack, so the lots of 500 never run out.
                for (int k = 0; k <= (r + day) % 3; ++k)
                    Sale = uib::UIBExecSQLDB(u"insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                             "quantity_dnmr, price, nds) values (:i, :l, :g, 1, 1, :p, 10) returning id"_s,
                                             {doc, L[k], G[k], prices[k]}, db(), true)
                               .toInt64();
            }
        GetAppIniFile()->SetCurrentStorage(St);
        exec(u"insert into db_users_groups (id, name, admins) values (12, 'Кассиры', 0)"_s);
        AddProgramUser(db(), u"kassir"_s, AdminPassword, 12);
    }
    void TearDown() override
    {
        // A test that stopped before openMain made the window has nothing to close.
        if (main) {
            for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
                w->close();
            // No event loop runs between tests, so the windows' deferred deletes are delivered
            // here, while the main window that holds them still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            main.reset();
        }
        // Handlers are registered by name outside the fixture, so they would still be there for
        // the next test in the same process.
        UnregisterActionHandler(u"ActionCashReturn"_s);
        UnregisterActionHandler(u"ActionRosnOper"_s);
        UnregisterActionHandler(u"SetupSummText"_s);
        MainWindowTest::TearDown();
    }
    // The connection comes first because the settings and stock calls go through dm. The default
    // return reason and the balances must be in place before the window is made. The helper
    // returns void because ASSERT_TRUE can only be used in such a function.
    void openMain(const QString &user)
    {
        connectAs(user, AdminPassword);
        dm->Ini()->SetDefaultOsnovReturn(u"Default"_s, 502);
        ASSERT_TRUE(dm->Stock().SetGoodsBalances(0, false));
        main = std::make_unique<TMainVexlagerForm>(false);
        main->resize(1300, 760);
        main->show();
    }
    // Finds child windows by the type of the widget inside them. Qt lists subwindows in creation
    // order by default, so first() is the one opened earliest. The list is empty when no such
    // window is open.
    template <class T> QList<T *> forms()
    {
        QList<T *> r;
        for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
            if (auto *f = qobject_cast<T *>(w->widget()))
                r << f;
        return r;
    }
    // Gives the path of a picture, in the directory named by the environment variable or else
    // under the build directory. The directory is made on demand, since saving a picture does not
    // create it.
    static QString Shot(const QString &name)
    {
        QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = vex::test::BinaryDir(u"/screenshots");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }

    // A date counts in days, so floor cuts the time off and Today - 6 is six days ago. It is taken
    // once, when the fixture object is made, so all seeded dates agree with each other.
    const DateTime Today = std::floor(dt::Now());
    qint64 St = 0, Sale = 0, Inv = 0;
    qint64 G[3] = {}, L[3] = {};
    std::unique_ptr<TMainVexlagerForm> main;
};

TEST_F(retail_return_window, MainWindowOpensANewReturnThatStoresTheHandedRows)
{
    openMain(u"admin"_s);
    QAction *a = main->Action(u"ActionCashReturn"_s);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isVisible());
    a->trigger();
    QList<TCashReturnForm *> f = forms<TCashReturnForm>();
    ASSERT_EQ(f.size(), 1);
    TCashReturnForm *w = f.first();
    ASSERT_TRUE(w->IsOpened());
    // The storage name comes from the current storage that SetUp wrote to the settings.
    EXPECT_TRUE(w->windowTitle().endsWith(u", Склад: Аптека на Садовой"_s)) << w->windowTitle().toStdString();
    // Three sold rows of the last receipt, as the sales journal hands them over.
    const Variant rows = uib::UIBQueryValues2DDB(u"select first 3 id from out_invoices_rows order by id desc"_s, {}, db());
    // The cast checks that the window really offers the interface, which is all that a journal
    // handing over rows needs to know of it.
    auto *dest = dynamic_cast<IInterfaceOutJournalGoodsRowDestination *>(w);
    ASSERT_NE(dest, nullptr);
    // The second dimension of the result is the rows and the first the columns, so at(0, i) is the
    // ID in row i. One pack of each sold row is returned.
    for (int i = 0; i < rows.count(2); ++i)
        dest->SetRowFromOutJournalGoods(MakeRational(1, 1), rows.at(0, i).toInt64());
    EXPECT_EQ(w->Model().TableMain.RecordCount(), 3);
    EXPECT_FALSE(w->PanelSumma->text().isEmpty());
    // The events are processed after maximizing, so that the layout has settled before the picture
    // is taken.
    main->MdiArea()->subWindowList().first()->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(Shot(u"retail_return_window.png"_s)));

    // Marks the return as made without the register, so that saving does not depend on a register
    // script.
    w->CheckNotKassa->setChecked(true);
    w->ActionSave->trigger();
    // A successful save leaves the new document's ID behind and empties the table for the next
    // return.
    EXPECT_NE(w->Model().LastSavedID(), 0);
    EXPECT_TRUE(w->Model().TableMain.IsEmpty());
    // One join row for each returned row; the seed writes none itself.
    EXPECT_EQ(uib::UIBQueryValueDB(u"select count(*) from in_invoices_rows_join"_s, {}, db()).toInt64(), 3);
}

// With no register script named the return starts without the register, as a sale does, and
// the tool button "Сохранить" stores it; switched on without a script, the register refuses the
// return with where the script is set, and nothing is stored.
TEST_F(retail_return_window, ToolButtonSavesWithoutARegisterAndARegisterWithoutAScriptIsRefused)
{
    // Has to come before the window opens, because the state of the "without register" box is
    // checked as the window sets it at the start.
    GetAppIniFile()->SetCashScriptName(QString());
    openMain(u"admin"_s);
    main->Action(u"ActionCashReturn"_s)->trigger();
    ASSERT_EQ(forms<TCashReturnForm>().size(), 1);
    TCashReturnForm *w = forms<TCashReturnForm>().first();
    EXPECT_TRUE(w->CheckNotKassa->isChecked());
    auto *bar = w->findChild<QToolBar *>(u"ToolBar"_s);
    ASSERT_NE(bar, nullptr);
    // Going through the toolbar's own button tests what the user clicks; widgetForAction gives
    // null if the action is not on the bar.
    auto *save = qobject_cast<QToolButton *>(bar->widgetForAction(w->ActionSave));
    ASSERT_NE(save, nullptr);
    const qint64 sold = uib::UIBQueryValueDB(u"select max(id) from out_invoices_rows"_s, {}, db()).toInt64();
    // Runs the query anew at each call. The seeded incoming invoice is in the same table, so the
    // checks compare with the count taken before and not with zero.
    const auto stored = [&] { return uib::UIBQueryValueDB(u"select count(*) from in_invoices"_s, {}, db()).toInt64(); };
    const qint64 before = stored();

    w->SpButtonDoCash->click(); // the register switched on
    EXPECT_FALSE(w->CheckNotKassa->isChecked());
    w->SetRowFromOutJournalGoods(MakeRational(1, 1), sold);
    // Drops the messages of opening and switching, so that those collected below come from the
    // save.
    port->Clear();
    save->click();
    EXPECT_EQ(stored(), before);
    QStringList shown;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        shown << r.Text;
    EXPECT_TRUE(shown.contains(u"Не указан скрипт для работы с кассой: укажите его в Установки → Документы → Накладные → "
                               "Чеки ТЗ → Периферия → \"Кассовый аппарат, скрипт\" либо включите \"Касса автономна\""_s))
        << shown.join(u'\n').toStdString();
    // The refused return keeps its row, and the second save below stores that same row without
    // handing it over again.
    EXPECT_EQ(w->Model().TableMain.RecordCount(), 1);

    w->SpButtonDoCash->click(); // autonomous again
    save->click();
    EXPECT_EQ(stored(), before + 1);
    // 502 is the default reason set in openMain, so the document took its reason from the
    // settings.
    EXPECT_EQ(uib::UIBQueryValueDB(u"select id_doc_reasons from in_invoices where id = :i"_s, {w->Model().LastSavedID()}, db()).toInt64(), 502);
    EXPECT_TRUE(w->Model().TableMain.IsEmpty());
}

TEST_F(retail_return_window, TakingsOfAWeekByDatesAndUsers)
{
    openMain(u"admin"_s);
    QAction *a = main->Action(u"ActionCashSummary"_s);
    ASSERT_NE(a, nullptr);
    a->trigger();
    QList<TShowRosnSummaryForm *> f = forms<TShowRosnSummaryForm>();
    ASSERT_EQ(f.size(), 1);
    TShowRosnSummaryForm *w = f.first();
    // Both ends count: Today - 6 to Today is exactly the seven seeded days.
    w->EditMinDate->SetDate(Today - 6);
    w->EditMaxDate->SetDate(Today);
    w->Details[rdDates]->setChecked(true);
    w->Details[rdUsers]->setChecked(true);
    w->CheckCallSummPM->setChecked(true);
    w->Open(true);
    MemDataSet *ds = w->ResultDataSet();
    ASSERT_TRUE(ds && ds->Active());
    // Seven dates times two cashiers; the two receipts of one cashier on one day fall into one
    // row.
    EXPECT_EQ(ds->RecordCount(), 14);
    // The seed does not write summary_price, so the window's totals are held against what the
    // database itself keeps for the rows.
    const Currency total = uib::UIBQueryValueDB(u"select sum(summary_price) from out_invoices_rows"_s, {}, db()).toCurrency();
    EXPECT_EQ(RosnSummaryTotals(*ds).Summary, total);
    EXPECT_FALSE(w->LabSumma->text().isEmpty());
    main->MdiArea()->subWindowList().first()->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(Shot(u"retail_summary_window.png"_s)));
    // The date column is as wide as a whole date and the cell's margins.
    TzvColumn *date = FindGridColumn(w->Grid, u"DATE_DOC"_s);
    ASSERT_NE(date, nullptr);
    EXPECT_GE(date->Width(), w->Grid->fontMetrics().horizontalAdvance(u"28.12.2026"_s) + 8);

    // "Приходник": an order on the current row's sum, its texts kept under the summary's section.
    GetAppIniFile()->WriteString(u"TShowRosnSummaryForm"_s, u"kcn"_s, u"77"_s);
    // The order takes its sum from the current row, so the cursor is put on a known one first.
    ds->First();
    // The field is read as a floating number and turned into Currency, so that the later
    // comparisons are between exact decimal sums.
    const Currency rowSum = Currency::fromDouble(ds->FieldByName(u"SUMMARY"_s)->AsFloat());
    w->BtnPrihOrd->trigger();
    // The order window is a child of the summary window and not a window of its own in the main
    // window's area, so forms would not find it.
    auto *order = w->findChild<TPrihOrdForm *>();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Model().Section, u"TShowRosnSummaryForm"_s);
    EXPECT_EQ(order->EditSumma->text(), rowSum.toPlainString());
    // This 77 was written to the settings under the summary's section before the order opened, so
    // finding it here shows which section was read.
    EXPECT_EQ(order->EditKCN->text(), u"77"_s);
    EXPECT_FALSE(order->LabSumStr->text().isEmpty());
    port->Clear();
    order->BtnSave->trigger();
    EXPECT_NE(order->Model().FThisID, 0);
    QStringList saidAfterSave;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        saidAfterSave << r.Header + u'|' + r.Text;
    // The whole list is compared, so a second message or a different one also fails the test.
    EXPECT_EQ(saidAfterSave, QStringList{u"Приходный кассовый ордер|Приходный кассовый ордер сохранен"_s});
    EXPECT_EQ(uib::UIBQueryValueDB(u"select summary from in_payments where type_doc = 1"_s, {}, db()).toCurrency(), rowSum);
}

TEST_F(retail_return_window, CashWindowActionsOpenTheirWindows)
{
    openMain(u"admin"_s);
    main->Action(u"ActionRosnOper"_s)->trigger();
    QList<TCashForm *> cash = forms<TCashForm>();
    ASSERT_EQ(cash.size(), 1);
    // The trace names the action in the failure message, as the checks are the same for all three.
    for (const char *name : {"Actionvoz", "ActionCashSummary", "ActionLoadFromInInvoice"}) {
        SCOPED_TRACE(name);
        QAction *act = cash.first()->Action(QString::fromLatin1(name));
        ASSERT_NE(act, nullptr);
        EXPECT_TRUE(act->isVisible());
        EXPECT_TRUE(act->isEnabled());
    }
    cash.first()->Action(u"Actionvoz"_s)->trigger();
    ASSERT_EQ(forms<TCashReturnForm>().size(), 1);
    // The return opened from the cash window works on the same storage as the one set in the
    // settings.
    EXPECT_EQ(forms<TCashReturnForm>().first()->Model().CurrStorage, St);
    cash.first()->Action(u"ActionCashSummary"_s)->trigger();
    ASSERT_EQ(forms<TShowRosnSummaryForm>().size(), 1);
    EXPECT_EQ(forms<TShowRosnSummaryForm>().first()->EditMinDate->Date(), Today);
}

TEST_F(retail_return_window, DocumentListsReadInTheBackground)
{
    openMain(u"admin"_s);
    // A second storage with one receipt of today makes the two filters give different results: 4
    // for the first storage, 5 for all.
    const qint64 other = LotsSeed(db()).Org(u"Аптека на Лесной"_s, true);
    uib::UIBExecSQLDB(u"insert into out_invoices (date_doc, id_storage, id_doc_reasons) values (:d, :s, 501)"_s,
                      {Variant::fromDateTime(Today), other}, db(), true);
    // The text is added to the end of the query, so an empty one counts the receipts of all
    // storages.
    auto count = [&](const QString &where) {
        return int(
            uib::UIBQueryValueDB(u"select count(*) from out_invoices where date_doc = :d "_s + where, {Variant::fromDateTime(Today)}, db())
                .toInt64());
    };
    // The outgoing invoices of today: the storage's, then all of them; the list is not picked
    // from while it is read.
    TGetDocForm docs;
    docs.Storage = St;
    docs.Open();
    // Checked straight after Open, before any event is processed: the reading is under way and no
    // document can be picked.
    EXPECT_TRUE(docs.IsRunning());
    EXPECT_EQ(docs.CurrentID(), 0);
    // Waits as long as the function gives true. Events are processed meanwhile, so that the end of
    // the background reading can reach the form.
    WaitProcessingEvents([&] { return docs.IsRunning(); });
    EXPECT_EQ(docs.List.RecordCount(), count(u"and id_storage = %1"_s.arg(St)));
    EXPECT_NE(docs.CurrentID(), 0);
    // Changing the filter starts a new reading by itself; Open is not called again.
    docs.RGFilter->setCurrentIndex(1);
    EXPECT_TRUE(docs.IsRunning());
    WaitProcessingEvents([&] { return docs.IsRunning(); });
    EXPECT_EQ(docs.List.RecordCount(), count(QString()));
    // The plain number guards against both counts being wrong together: four receipts of the last
    // seeded day and the one of the other storage.
    EXPECT_EQ(docs.List.RecordCount(), 5);
    docs.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(docs.grab().save(Shot(u"retail_doc_list.png"_s)));

    // The incoming invoice found by its order text, its rows and balance read when it is shown.
    exec(u"update in_invoices set info_preq = 'ЗАКАЗ-5' where id = %1"_s.arg(Inv));
    TLoadCashDocFromInInvoiceForm find;
    // The storage, the period and the text are all set before Open, which searches by them.
    find.SetID_STORAGE(St);
    find.EditDayCount->setValue(30);
    // Typed in small letters while the stored text is in capitals, so the search must ignore case
    // in Cyrillic too.
    find.EditSearchText->setText(u"заказ-5"_s);
    find.Open();
    EXPECT_TRUE(find.IsRunning());
    // Nothing can be taken over while the list is still being read.
    EXPECT_FALSE(find.BtnEnter->isEnabled());
    WaitProcessingEvents([&] { return find.IsRunning(); });
    ASSERT_EQ(find.CDSMain.RecordCount(), 1);
    EXPECT_EQ(find.CDSMain.FieldByName(u"ID"_s)->AsLargeInt(), Inv);
    // One detail row for each of the three seeded lots.
    EXPECT_EQ(find.FibDSDetail.RecordCount(), 3);
    // The sums are shown as money: "64 225,00", not "64225".
    for (const char *f : {"SUMMARY", "SUMMARY_OUT", "SUMMARY_BALANCE", "SUMMARY_BALANCE_OUT"})
        EXPECT_TRUE(QRegularExpression(u"^\\d{1,3}(\u00A0\\d{3})*,\\d\\d$"_s).match(find.CDSMain.FieldByName(QLatin1String(f))->DisplayText()).hasMatch())
            << f << " " << find.CDSMain.FieldByName(QLatin1String(f))->DisplayText().toStdString();
    EXPECT_TRUE(find.BtnEnter->isEnabled());
    find.resize(1000, 600);
    find.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(find.grab().save(Shot(u"retail_invoice_search.png"_s)));
    find.EditSearchText->setText(u"заказ-6"_s);
    // With true the result is checked at once, with no waiting in between. The text matches no
    // invoice, so the list is empty and there is nothing to enter.
    find.Open(true);
    EXPECT_TRUE(find.CDSMain.IsEmpty());
    EXPECT_FALSE(find.BtnEnter->isEnabled());
}

TEST_F(retail_return_window, SettingsPageOpensTheAmountInWordsOptions)
{
    openMain(u"admin"_s);
    // Comes before the page is built, because the page's button is checked as it stands after
    // construction.
    RegisterRetail();
    TParamsFrameMainFormats page(nullptr);
    auto *button = page.findChild<QPushButton *>(u"Button4"_s);
    ASSERT_NE(button, nullptr);
    // isHidden and not isVisible: the page itself is never shown, so its button would not count as
    // visible in any case.
    EXPECT_FALSE(button->isHidden());
    const TSummTextOptions before = TSummTextOptions::Read(GetAppIniFile());
    // The dialog comes up over the page; "Обязательно выводить копейки" ticked and accepted.
    bool seen = false;
    // The click below does not return until the dialog is closed, so the step is queued beforehand
    // and runs inside the dialog's own event loop. If no dialog comes up, the step has not run
    // when seen is checked, and the test fails there instead of hanging.
    QTimer::singleShot(0, [&] {
        QWidget *d = QApplication::activeModalWidget();
        if (!d || d->objectName() != u"SetupSummTextForm"_s)
            return;
        seen = true;
        // The opposite of the stored value, so that accepting the dialog must change something
        // whatever the setting was.
        d->findChild<QCheckBox *>(u"EditNullKop"_s)->setChecked(!before.NullKop);
        d->findChild<QPushButton *>(u"BtnOk"_s)->click();
    });
    button->click();
    EXPECT_TRUE(seen);
    const TSummTextOptions after = TSummTextOptions::Read(GetAppIniFile());
    EXPECT_EQ(after.NullKop, !before.NullKop);
    // The options that were not touched must come back from the dialog as they were.
    EXPECT_EQ(after.Punct, before.Punct);
    EXPECT_EQ(after.Digits, before.Digits);
}
