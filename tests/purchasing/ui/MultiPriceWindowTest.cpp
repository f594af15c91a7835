// The summary price list window offscreen: opened through the main window's action handler,
// one per process, the order typed into a row and written as a request, the rights of its
// actions, and a picture of the window with an order.
#include "../PriceFixture.h"

#include "AppDataFolderUnit.h"
#include "CheckBranchesUnit.h"
#include "LogFileUnit.h"
#include "GetVal1Form.h"
#include "ValidateEdit.h"
#include "KnownForms.h"
#include "ModalSteps.h"
#include "MultiPriceOrderTotalUnit.h"
#include "MultiPriceUIUnit.h"
#include "PrivateProgramFolder.h"
#include "RegisterPurchasing.h"
#include "RightsGate.h"
#include "zvDBGridControl.h"
#include "GridLayoutList.h"
#include "Formatting.h"
#include "PricesHeadersForm.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>
#include "AppIniFile.h"
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>

namespace {

// Gives the tests a small price database and runs the summary price list window against it. SetUp
// loads two suppliers with one price list each, and both lists hold the same two goods at
// different prices, so a full collection yields four rows. The tests open a window, wait for the
// collection, then drive cells, actions, pages and modal dialogs and read the result from the
// model, the database or the ini file. TearDown removes the window and the registered handler
// before the database fixture closes.
class purchasing_MultiPriceWindow : public PriceTest
{
protected:
    void SetUp() override
    {
        // Runs before the base SetUp, so whatever the fixture reads or writes in the program
        // folder already goes to the private one.
        UsePrivateProgramFolder();
        PriceTest::SetUp();
        // Prices the expected totals are built from: aspirin costs 118.40 here and 121.00 at the
        // second supplier, Nurofen 96.10 and 99.50. The first supplier is the cheaper one for both
        // goods, and changing any of these figures breaks sums and row counts in several tests.
        const qint64 a = Supplier(QStringLiteral("ЗАО Протек"));
        const qint64 b = Supplier(QStringLiteral("ООО Катрен"));
        const qint64 ha = Header(a, QStringLiteral("ОСН"));
        const qint64 hb = Header(b, QStringLiteral("ОСН"));
        auto la = Loader(ha);
        la->LoadFromTXT(File(QStringLiteral("a.csv"), {QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount"),
                                                       QStringLiteral("П1;Аспирин Кардио таб. 100мг №28;Байер;118,40;98,00;10;120"),
                                                       QStringLiteral("П2;Нурофен таб. 200мг №10;Рекитт;96,10;80,00;10;45")}),
                        QStringLiteral(";"));
        auto lb = Loader(hb);
        lb->LoadFromTXT(File(QStringLiteral("b.csv"), {QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount"),
                                                       QStringLiteral("К1;Аспирин Кардио таб. 100мг №28;Байер;121,00;98,00;10;300"),
                                                       QStringLiteral("К2;Нурофен таб. 200мг №10;Рекитт;99,50;80,00;10;10")}),
                        QStringLiteral(";"));
        // Registers the ActionMultiprice handler that the first test looks up; TearDown takes it
        // out again, so the registry does not carry over between tests.
        RegisterPurchasingWindows();
    }
    void TearDown() override
    {
        // Deleting null does nothing, so a test that has already freed its window can still end
        // here. The window goes before the base TearDown because its model works on the fixture's
        // data.
        delete MultiPriceUIForm();
        UnregisterActionHandler(QStringLiteral("ActionMultiprice"));
        ClearKnownForms();
        PriceTest::TearDown();
    }
};

} // namespace

// Follows one order from the main window's action to the written request: open the window, type
// two quantities, filter by them, confirm the totals dialog, then check that the request rows
// exist and the typed order is gone.
TEST_F(purchasing_MultiPriceWindow, MainWindowActionOpensOneWindowAndItsOrderBecomesARequest)
{
    ASSERT_TRUE(IsActionHandlerRegistered(QStringLiteral("ActionMultiprice")));
    FindActionHandler(QStringLiteral("ActionMultiprice"))();
    // Rows are counted only after the collection has finished, so the tests wait here first.
    // ASSERT ends the test when no collection completes, because the later checks would read an
    // incomplete list.
    ASSERT_TRUE(MultiPriceUIForm()->WaitCollected());
    TMultiPriceUIForm *form = MultiPriceUIForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Сводный прайс-лист"));
    FindActionHandler(QStringLiteral("ActionMultiprice"))();
    EXPECT_EQ(MultiPriceUIForm(), form) << "at most one window";
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);
    // With no branches chosen there is exactly one order column, which stands at index 0 before
    // the designed ones. BranchesDialogListsStoragesAndRebuildsTheOrderColumns shows how the
    // number of order columns grows.
    EXPECT_EQ(form->GridMain3->Columns().Count(), 1 + 58) << "one order column and the 58 designed ones";
    // Without MNN values the label is empty and the MNN filter stays off with a warning.
    EXPECT_TRUE(form->LabMNN->text().isEmpty());
    // Triggering a checkable action flips it first, so the window has to switch it back itself;
    // the row count shows that the list was not filtered either.
    form->ActionFilterMNN->trigger();
    EXPECT_FALSE(form->ActionFilterMNN->isChecked());
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);

    // Every action by its name; with the group 0 user all of them are usable.
    for (const char *name : {"ActionCreateNew", "ActionOpen", "ActionShowSummary", "ActionMakePreqs", "ActionDiscount"}) {
        SCOPED_TRACE(name);
        auto *a = form->findChild<QAction *>(QLatin1String(name));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
    }
    EXPECT_FALSE(form->ActionDispatchMail->isVisible());

    // SetCurrentOrder writes to the row under the dataset's cursor, so the moves decide which
    // offer gets the quantity. The sort puts the two aspirin offers first, the cheaper one on top.
    form->Model()->MainDS.First();
    form->SetCurrentOrder(3);
    form->Model()->MainDS.Next();
    form->SetCurrentOrder(2);
    // 3 × 118.40 of the first supplier's offer and 2 × 121.00 of the second's.
    EXPECT_EQ(form->LabSumma->text(), QStringLiteral("Итого: 597,20"));
    form->show();
    form->resize(1300, 330);
    // Lets the pending layout and paint events run, so that the picture shows the window at its
    // new size.
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QStringLiteral("/tmp/purchasing_multiprice.png")));

    // The filter is a toggle: the first trigger narrows the four rows to the two with a quantity,
    // the second brings the four back with the order intact.
    form->ActionFilterPreq->trigger();
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 2) << "only the ordered rows";
    form->ActionFilterPreq->trigger();
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);
    // The typed order is already on disk before any request is made, in a file under the local
    // data folder.
    EXPECT_TRUE(QFile::exists(form->Model()->OrderBufferFile()));
    EXPECT_TRUE(form->Model()->OrderBufferFile().startsWith(GetAppLocalDataFolder()));
    // The step is set before the action is triggered, because the dialog is modal and the trigger
    // returns only after it has closed. The totals hold one row per supplier ordered from, hence
    // two.
    OnModal<TMultiPriceOrderTotalForm>([](TMultiPriceOrderTotalForm *d) {
        EXPECT_EQ(d->Model().CDS.RecordCount(), 2);
        d->findChild<QPushButton *>(QStringLiteral("ButtonOk"))->click();
    });
    form->ActionMakePreqs->trigger();
    // Both quantities arrive in the request rows, 3 + 2 = 5. Writing them also empties the order,
    // so the buffer has no records and the total falls to zero.
    EXPECT_EQ(Value(QStringLiteral("select sum(quantity) from out_preq_rows")).toInt(), 5);
    EXPECT_EQ(form->Model()->cdsMultiPricePreq.RecordCount(), 0);
    EXPECT_EQ(form->LabSumma->text(), QStringLiteral("Итого: 0,00"));
    // Freeing the window must also clear the pointer MultiPriceUIForm() returns, otherwise the
    // delete in TearDown would hit freed memory.
    delete form;
    EXPECT_EQ(MultiPriceUIForm(), nullptr);
}

TEST_F(purchasing_MultiPriceWindow, ActionsFollowTheirRights)
{
    // The group is changed and the cached rights are dropped before the window is built, so that
    // the window is created under the new rights and not those left from group 0.
    UserProgram()->SetUserGroup(5);
    DropPolicyCaches();
    auto *form = new TMultiPriceUIForm;
    EXPECT_FALSE(form->ActionMakePreqs->isEnabled());
    EXPECT_FALSE(form->ActionDiscount->isEnabled());
    EXPECT_FALSE(form->TabSettings->isEnabled());
    delete form;
    // Puts back the group the other tests run under. The checks above are EXPECT and not ASSERT,
    // so a failed one still reaches these lines.
    UserProgram()->SetUserGroup(0);
    DropPolicyCaches();
}

// Runs the totals dialog twice over one order. The first run clears a supplier's tick and cancels,
// the second accepts, which shows that ticks outlive a cancelled dialog and that they select which
// suppliers are written.
TEST_F(purchasing_MultiPriceWindow, TotalsDialogShowsSumsTogglesTicksAndKeepsThemOnCancel)
{
    auto *form = new TMultiPriceUIForm;
    // The window is made directly here and not through the action handler, so the test has to
    // start the collection itself and free the window at the end.
    form->OpenMultiPrice(false, false);
    ASSERT_TRUE(form->WaitCollected());
    form->Model()->MainDS.First();
    form->SetCurrentOrder(3);   // 3 × 118.40 from the first supplier
    form->Model()->MainDS.Next();
    form->SetCurrentOrder(2);   // 2 × 121.00 from the second

    OnModal<TMultiPriceOrderTotalForm>([](TMultiPriceOrderTotalForm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Итого заказов:"));
        EXPECT_EQ(d->LabSumma->text(), QStringLiteral("Итого: 597,20"));
        EXPECT_EQ(d->LabSummaChecked->text(), QStringLiteral("Выбрано: 597,20"));
        EXPECT_EQ(d->GridTop->Columns().Count(), 4);
        EXPECT_EQ(d->Grid->Columns().Count(), 9);
        // Largest sum first: the first supplier's 355.20; a click on its tick clears it.
        d->Model().CDS.First();
        EXPECT_EQ(d->Model().CDS.FieldByName(QStringLiteral("NAME_ORG"))->AsString(), QStringLiteral("ЗАО Протек"));
        EXPECT_EQ(d->Model().CDS.FieldByName(QStringLiteral("CHECKED"))->DisplayText(), QStringLiteral("✔"));
        // Clearing the tick takes 355.20 off the chosen sum, 597.20 - 355.20 = 242.00, while the
        // overall total is not affected by ticks.
        d->ToggleCell(QStringLiteral("CHECKED"));
        EXPECT_EQ(d->LabSummaChecked->text(), QStringLiteral("Выбрано: 242,00"));
        // The selection does not stay on the tick column after a toggle; it moves to the
        // supplier's name.
        EXPECT_EQ(d->Grid->SelectedField()->FieldName(), QStringLiteral("NAME_ORG"));
        d->show();
        QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(QStringLiteral("/tmp/purchasing_order_totals.png")));
        // Esc answers Cancel.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key at once and does not take ownership of the event, so an event
        // on the stack is enough. The dialog has therefore handled the key before the step
        // returns.
        QApplication::sendEvent(d, &esc);
    });
    // MakePreqs shows the dialog and returns the number of requests written: 0 after Cancel, and 1
    // in the second run, where one supplier is still ticked.
    EXPECT_EQ(form->MakePreqs(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_preq")).toInt(), 0);
    // An ASSERT because the next line indexes the vector. Element 0 is the supplier with the
    // larger sum, the one whose tick was cleared.
    ASSERT_EQ(form->Model()->SummCDS.size(), 2u);
    EXPECT_FALSE(form->Model()->SummCDS[0].Checked) << "the untick survives Cancel";

    // Next run: only the second supplier is written; the first keeps its order.
    OnModal<TMultiPriceOrderTotalForm>([](TMultiPriceOrderTotalForm *d) {
        // The dialog opens with the tick still cleared, so the chosen sum starts at 242.00 and not
        // at the full 597.20.
        EXPECT_EQ(d->LabSummaChecked->text(), QStringLiteral("Выбрано: 242,00"));
        d->accept();
    });
    EXPECT_EQ(form->MakePreqs(), 1);
    // Only the 2 pieces of the second supplier reach the database. The 3 × 118.40 = 355.20 of the
    // first stay in the order and can be sent by a later run.
    EXPECT_EQ(Value(QStringLiteral("select sum(quantity) from out_preq_rows")).toInt(), 2);
    EXPECT_EQ(form->LabSumma->text(), QStringLiteral("Итого: 355,20"));
    delete form;
}

// Checks that one comment entered for a branch is copied to the supplier rows below it, and that a
// cancelled entry changes neither level.
TEST_F(purchasing_MultiPriceWindow, CommentDialogGivesTheBranchCommentToItsRows)
{
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    ASSERT_TRUE(form->WaitCollected());
    form->Model()->MainDS.First();
    // One piece from each supplier is enough: the detail set then has two rows to receive the
    // comment, under a single branch total.
    form->SetCurrentOrder(1);
    form->Model()->MainDS.Next();
    form->SetCurrentOrder(1);
    TMultiPriceOrderTotalForm d(form->Model());
    // The totals dialog is used without being shown, so its sums are calculated by hand;
    // EditBranchComment needs a branch row to work on.
    d.CalcTotals();
    OnModal<TGetCommentForm>([](TGetCommentForm *c) {
        EXPECT_EQ(c->windowTitle(), QStringLiteral("Выбор комментария"));
        c->EditComment->setText(QStringLiteral("срочно"));
        c->accept();
    });
    d.EditBranchComment();
    EXPECT_EQ(d.Model().CDSTotal.FieldByName(QStringLiteral("COMMENT"))->AsString(), QStringLiteral("срочно"));
    // The loop walks the supplier rows and moves the cursor of the detail set as it goes. The
    // branch total has its own dataset and is checked separately.
    for (d.Model().CDS.First(); !d.Model().CDS.Eof(); d.Model().CDS.Next())
        EXPECT_EQ(d.Model().CDS.FieldByName(QStringLiteral("COMMENT"))->AsString(), QStringLiteral("срочно"));
    // Cancel leaves it.
    OnModal<TGetCommentForm>([](TGetCommentForm *c) {
        // The text is changed before the rejection on purpose: a dialog that took over the field
        // regardless of its result would fail here.
        c->EditComment->setText(QStringLiteral("другое"));
        c->reject();
    });
    d.EditBranchComment();
    EXPECT_EQ(d.Model().CDSTotal.FieldByName(QStringLiteral("COMMENT"))->AsString(), QStringLiteral("срочно"));
    delete form;
}

// Covers the way from the branch choice to the order columns: the dialog's list, the IDs it
// returns, the new collection with one order column per chosen branch, and the orders that must
// outlive it.
TEST_F(purchasing_MultiPriceWindow, BranchesDialogListsStoragesAndRebuildsTheOrderColumns)
{
    // The two storages differ in whether the short name repeats the name, which decides the text
    // in the list. The third organisation is not a storage and must not be listed.
    const qint64 north = Id(QStringLiteral("insert into orgs (name, smallname, is_storage) values ('Аптека Север', 'Север', 1) returning id"));
    const qint64 south = Id(QStringLiteral("insert into orgs (name, smallname, is_storage) values ('Аптека Юг', 'Аптека Юг', 1) returning id"));
    Id(QStringLiteral("insert into orgs (name, is_storage) values ('Не склад', 0) returning id"));
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    ASSERT_TRUE(form->WaitCollected());
    form->Model()->MainDS.First();
    form->SetCurrentOrder(2);

    // Capturing by reference is fine because the step runs inside EditBranches below, while north
    // and south are still in scope.
    OnModal<TCheckBranchesForm>([&](TCheckBranchesForm *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Список филиалов:"));
        QStringList items;
        for (int i = 0; i < d->CheckList->count(); ++i)
            items << d->CheckList->item(i)->text() + (d->CheckList->item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QString());
        // The short name shows only when it differs from the name.
        EXPECT_EQ(items, (QStringList{QStringLiteral("Не указывается+"), QStringLiteral("Аптека Север (Север)"), QStringLiteral("Аптека Юг")}));
        // Only the first entry, "Не указывается", starts checked. Inverting clears it and checks
        // both storages, so Checked() returns north and south in list order.
        d->ActionInvert->trigger();
        EXPECT_EQ(d->Checked(), (std::vector<qint64>{north, south}));
        // Item 2 is the southern storage and item 0 the entry without a branch, which leaves that
        // entry and the northern storage checked.
        d->CheckList->item(2)->setCheckState(Qt::Unchecked);
        d->CheckList->item(0)->setCheckState(Qt::Checked);
        d->accept();
    });
    ASSERT_TRUE(form->EditBranches());
    ASSERT_TRUE(form->WaitCollected());
    // ID 0 stands for the entry without a branch. It gets the plain caption, while the northern
    // storage's column carries its short name.
    EXPECT_EQ(form->Model()->BranchesList, (std::vector<qint64>{0, north}));
    EXPECT_EQ(form->GridMain3->Columns()[0]->Title().Caption, QStringLiteral("Заказ"));
    EXPECT_EQ(form->GridMain3->Columns()[1]->Title().Caption, QStringLiteral("Заказ Север"));
    // The quantity was typed before the columns were rebuilt and is looked up by the price row's
    // ID, so it does not depend on the row's place in the new list.
    EXPECT_EQ(form->Model()->OrderQuantity(form->Model()->MainDS.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 0), 2)
        << "the order survives the new collection";

    // Cancel changes nothing; unchecking everything leaves the one column "Заказ".
    OnModal<TCheckBranchesForm>([](TCheckBranchesForm *d) {
        // The checks are cleared before the rejection, so the two branches remaining afterwards
        // prove that the dialog's state was thrown away.
        d->ActionUncheckAll->trigger();
        d->reject();
    });
    EXPECT_FALSE(form->EditBranches());
    EXPECT_EQ(form->Model()->BranchesList.size(), 2u);
    OnModal<TCheckBranchesForm>([](TCheckBranchesForm *d) {
        d->ActionUncheckAll->trigger();
        d->accept();
    });
    ASSERT_TRUE(form->EditBranches());
    ASSERT_TRUE(form->WaitCollected());
    // Accepting with nothing checked gives a list with the single ID 0 and not an empty one, so
    // there is still a column to order in.
    EXPECT_EQ(form->Model()->BranchesList, (std::vector<qint64>{0}));
    EXPECT_EQ(form->GridMain3->Columns().Count(), 1 + 58);
    delete form;
}

// Goes through the keys of order entry: Enter, a digit, Down, Esc and Delete. Keys reach the grid
// side through GridKey and the box through sent events, and the model's quantities show which of
// them were taken.
TEST_F(purchasing_MultiPriceWindow, OrderEntryKeysOpenTheQuantityBoxOverTheOrderCell)
{
    auto *form = new TMultiPriceUIForm;
    form->show();
    form->OpenMultiPrice(false, false);
    ASSERT_TRUE(form->WaitCollected());
    MemDataSet &ds = form->Model()->MainDS;
    // Reads the ID at the cursor on each call, so comparing two calls tells whether the grid has
    // moved.
    auto id = [&ds] { return ds.FieldByName(QStringLiteral("ID"))->AsLargeInt(); };
    auto key = [](QWidget *w, int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    ds.First();
    const qint64 first = id();
    form->GridMain3->SetSelectedIndex(1);   // not an order column: Enter still opens the box
    OnModal<TGetVal1Form>([&](TGetVal1Form *box) {
        EXPECT_TRUE(box->EditValue->text().isEmpty());
        box->EditValue->setText(QStringLiteral("4"));
        // Down accepts the box like Enter and also moves the grid to the next row, which allows a
        // column of quantities to be typed without leaving the keyboard.
        key(box->EditValue, Qt::Key_Down);
    });
    // GridKey takes the key by reference and sets it to 0 when it has handled it, hence a variable
    // and not a constant.
    int k = Qt::Key_Return;
    form->GridKey(k);
    EXPECT_EQ(k, 0);
    // The row's ID was saved beforehand because the cursor is already on the next row; the 4 must
    // belong to the row where the box was opened.
    EXPECT_EQ(form->Model()->OrderQuantity(first, 0), 4);
    EXPECT_EQ(form->OldPREQField, QStringLiteral("PREQ_FLD"));
    const qint64 second = id();
    EXPECT_NE(second, first) << "Down moved the grid one row";

    // A digit on the order column starts the box with it, typing goes on.
    form->GridMain3->SetSelectedIndex(0);
    OnModal<TGetVal1Form>([&](TGetVal1Form *box) {
        EXPECT_EQ(box->EditValue->text(), QStringLiteral("7"));
        // The digit is not selected, so the next one typed is appended: 7 followed by 2 would give
        // 72 and not replace the 7.
        EXPECT_FALSE(box->seltext);
        key(box->EditValue, Qt::Key_Return);
    });
    k = Qt::Key_7;
    form->GridKey(k);
    EXPECT_EQ(form->Model()->OrderQuantity(second, 0), 7);
    // Enter in the box, unlike Down, keeps the grid on the same row.
    EXPECT_EQ(id(), second);
    // Enter shows the current quantity selected; Esc changes nothing.
    OnModal<TGetVal1Form>([&](TGetVal1Form *box) {
        EXPECT_EQ(box->EditValue->text(), QStringLiteral("7"));
        EXPECT_TRUE(box->seltext);
        key(box->EditValue, Qt::Key_Escape);
    });
    k = Qt::Key_Return;
    form->GridKey(k);
    EXPECT_EQ(form->Model()->OrderQuantity(second, 0), 7);
    // 473.60 + 847.00 = 1320.60. The thousands are separated by a no-break space, so an ordinary
    // space in the expected text would not match.
    EXPECT_EQ(form->LabSumma->text(), QStringLiteral("Итого: 1\u00a0320,60"));   // 4 × 118.40 + 7 × 121.00
    // The total over the tool bar grows with its text: never cut to "Итого: 1 32".
    EXPECT_GE(form->LabSumma->width(), form->LabSumma->fontMetrics().horizontalAdvance(form->LabSumma->text()));
    // Delete clears the row's order.
    k = Qt::Key_Delete;
    // No modal step is set up here, since Delete clears the quantity directly and opens no box.
    form->GridKey(k);
    EXPECT_EQ(form->Model()->OrderQuantity(second, 0), 0);
    // Without the digit style a digit is left to the grid.
    form->StyleChoicePreq = 0;
    k = Qt::Key_5;
    form->GridKey(k);
    // An unchanged key tells the caller that GridKey did not use it, so the grid may act on it.
    EXPECT_EQ(k, Qt::Key_5);
    delete form;
}

// Shows when a change in the settings takes effect and what is stored. The percent limit waits for
// a collecting page to be left, the sort collects at once, and a second window has to start from
// the stored values.
TEST_F(purchasing_MultiPriceWindow, SettingsTabCollectsAgainWhenLeftAndKeepsItsKeys)
{
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    ASSERT_TRUE(form->WaitCollected());
    ASSERT_EQ(form->Model()->MainDS.RecordCount(), 4);
    form->PageControl->setCurrentWidget(form->TabSettings);
    // 3 % drops the second supplier's Nurofen (3.54 % over the first offer) once a collecting
    // page is left: leaving "Настройки" itself collects nothing.
    form->EditMaxPercent->setValue(3);
    EXPECT_TRUE(form->FCheckedChanged);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);
    // The change is remembered in FCheckedChanged and not lost: the list still has its four old
    // rows and the flag stays set for the next collecting page.
    form->PageControl->setCurrentWidget(form->TabData);
    EXPECT_TRUE(form->FCheckedChanged);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);
    // "Прайс-листы" is a collecting page, so passing through it is enough to apply the waiting
    // percent, even though nothing was changed on it.
    form->PageControl->setCurrentWidget(form->TabOrgs);
    form->PageControl->setCurrentWidget(form->TabData);
    ASSERT_TRUE(form->WaitCollected());
    EXPECT_FALSE(form->FCheckedChanged);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 3);
    // The sort collects at once.
    form->EditDefaultSort->setCurrentIndex(0);
    ASSERT_TRUE(form->WaitCollected());
    EXPECT_EQ(form->Model()->Settings.DefaultSort, 0);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 3);
    form->CheckStyleChoicePREQ->setCurrentIndex(0);
    EXPECT_EQ(form->StyleChoicePreq, 0);
    // The order columns are built at run time, so their width is kept under a key of its own,
    // PREQWIDTH, and not in the grid layout.
    form->GridMain3->Columns()[0]->SetWidth(77);
    delete form;
    const auto ini = GetAppIniFile();
    // The default of -1 tells a missing key from a stored 0, which matters for the two values
    // below that are expected to be 0.
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("MaxPercent"), -1), 3);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("DefaultSort"), -1), 0);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("stylechoicepreq"), -1), 0);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("PREQWIDTH"), -1), 77);
    // The stored grid layout holds the designed columns and never an order column.
    QFile layout(GetLayoutFileName(QStringLiteral("TMultiPriceUIForm"), QStringLiteral("GridMain3"), QString(), false));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly)) << layout.fileName().toStdString();
    const QByteArray saved = layout.readAll();
    // PRICE_DISCOUNT shows that the layout was really written; without it the absence of PREQ_FLD
    // would prove nothing.
    EXPECT_TRUE(saved.contains("PRICE_DISCOUNT"));
    EXPECT_FALSE(saved.contains("PREQ_FLD"));
    // A new window starts from them.
    auto *again = new TMultiPriceUIForm;
    EXPECT_EQ(again->EditMaxPercent->value(), 3);
    EXPECT_EQ(again->EditDefaultSort->currentIndex(), 0);
    again->OpenMultiPrice(false, false);
    ASSERT_TRUE(again->WaitCollected());
    // Checked after the collection, when the order column of the new window has been built and
    // given its stored width.
    EXPECT_EQ(again->GridMain3->Columns()[0]->Width(), 77);
    // Back to the defaults for the other tests of this binary.
    again->EditMaxPercent->setValue(0);
    // With the list open the sort starts a collection, so it has to be waited for before the
    // window is freed.
    again->EditDefaultSort->setCurrentIndex(1);
    ASSERT_TRUE(again->WaitCollected());
    again->CheckStyleChoicePREQ->setCurrentIndex(1);
    delete again;
}

// Unchecks one price list and checks it again, leaving the page each time, and compares both the
// stored IDs and the rows collected.
TEST_F(purchasing_MultiPriceWindow, PriceListsPageChoosesTheCollectedLists)
{
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    ASSERT_TRUE(form->WaitCollected());
    ASSERT_EQ(form->Model()->MainDS.RecordCount(), 4);
    ASSERT_NE(form->TreeOrgHelper, nullptr);
    // The first supplier's list was created first, so it has the smallest ID. Its two rows are the
    // ones that must disappear.
    const qint64 first = Value(QStringLiteral("select min(id) from prices_headers")).toInt64();
    form->PageControl->setCurrentWidget(form->TabOrgs);
    form->SetHeaderChecked(first, false);
    form->PageControl->setCurrentWidget(form->TabData);
    ASSERT_TRUE(form->WaitCollected());
    EXPECT_EQ(form->Model()->Settings.CheckedHeaders.size(), 1u);
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 2) << "only the second supplier's list";
    // Checking it again collects every list, without a list of IDs.
    form->PageControl->setCurrentWidget(form->TabOrgs);
    form->SetHeaderChecked(first, true);
    form->PageControl->setCurrentWidget(form->TabData);
    ASSERT_TRUE(form->WaitCollected());
    // An empty set of IDs means no restriction and not an empty choice: with both lists checked,
    // all four rows return.
    EXPECT_TRUE(form->Model()->Settings.CheckedHeaders.empty());
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 4);
    // Leaving the page unchanged collects nothing.
    form->Model()->MainDS.Close();
    form->PageControl->setCurrentWidget(form->TabOrgs);
    form->PageControl->setCurrentWidget(form->TabData);
    EXPECT_FALSE(form->Model()->MainDS.Active());
    // Drops the messages recorded so far, so that the text found below can only come from the
    // refresh.
    FPort->Clear();
    form->ActionRefreshOrgs->trigger();
    bool shown = false;
    for (const UiRecord &r : FPort->Records())
        shown = shown || r.Text == QStringLiteral("Список обновлен");
    EXPECT_TRUE(shown);
    delete form;
}

// Collects once without the flag file and once with it. Only the second run may leave a file with
// the statement, and that statement must not contain the text typed by the user.
TEST_F(purchasing_MultiPriceWindow, DebugSwitchWritesTheCollectionStatement)
{
    const QString flag = UsePrivateProgramFolder() + QStringLiteral("/DEBUG.flag");
    const QString sqlFile = GetSQLLogFileName(QStringLiteral("TMultiPriceUIForm"));
    // A file left by an earlier run would make the first check fail for the wrong reason.
    QFile::remove(sqlFile);
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    ASSERT_TRUE(form->WaitCollected());
    EXPECT_FALSE(QFile::exists(sqlFile)) << "nothing without the switch";
    QFile f(flag);
    // Opening for writing creates the file, and an empty one is enough: its existence is the
    // switch.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    form->EditSubText->setText(QStringLiteral("аспирин"));
    form->btnFilter1->setChecked(true);
    form->ApplyNameFilter();
    ASSERT_TRUE(form->WaitCollected());
    // Removed only after the collection has finished, since the statement is written in the course
    // of it; from here on nothing more is logged.
    QFile::remove(flag);
    // The lower-case text finds "Аспирин" in both price lists, so the name filter ignores case.
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 2);
    QFile sql(sqlFile);
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
    const QByteArray text = sql.readAll();
    EXPECT_TRUE(text.contains("from prices_rows pr"));
    // The statement refers to the text by a parameter name, so quotes or wildcards typed by a user
    // cannot alter the SQL.
    EXPECT_TRUE(text.contains(":FILTER_NAME")) << "the typed text stays a parameter";
    EXPECT_FALSE(text.contains("%")) << text.constData();
    form->btnFilter2->setChecked(true);
    delete form;
}

// Walks between the pages and checks for each move whether a collection ran. The outcome depends
// on the page being left, on FCheckedChanged and on whether the list is open, so the order of the
// page changes is part of the test.
TEST_F(purchasing_MultiPriceWindow, CollectingPagesCollectOnceWhenLeftAfterAChange)
{
    const qint64 protek = Value(QStringLiteral("select id from orgs where name = 'ЗАО Протек'")).toInt64();
    const qint64 cat = Id(QStringLiteral("insert into goods_groups_cat (name) values ('Аптечные') returning id"));
    const qint64 group = Id(QStringLiteral("insert into goods_groups (name, id_goods_groups_cat) values ('Анальгетики', :c) returning id"), {cat});
    // Aspirin registered as our goods of that group; Nurofen stays unregistered.
    const qint64 aspirin = Id(QStringLiteral("insert into goods (name) values ('Аспирин Кардио таб. 100мг №28') returning id"));
    // Changes no value, yet after this update both aspirin rows carry the new goods ID, as the
    // ASSERT below verifies. It has to come after the goods are inserted, or there would be
    // nothing to match.
    Exec(QStringLiteral("update prices_rows set id = id"));
    Id(QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr) returning id"), {aspirin, group});
    ASSERT_EQ(Value(QStringLiteral("select count(*) from prices_rows where id_goods = :g"), {aspirin}).toInt(), 2);
    auto *form = new TMultiPriceUIForm;
    EXPECT_FALSE(form->FCheckedChanged);
    ASSERT_NE(form->TreeCodeGroupHelper, nullptr);
    QStringList pages;
    for (int i = 0; i < form->PageControl->count(); ++i)
        pages << form->PageControl->tabText(i);
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Данные"), QStringLiteral("Прайс-листы"), QStringLiteral("Товарные группы"),
                                  QStringLiteral("Настройки"), QStringLiteral("Сравнение с эталоном"),
                                  QStringLiteral("Мин.цены по группам"), QStringLiteral("Цвета")}));
    // Every collection forgets the last order field: a mark that tells whether one ran.
    auto collected = [form] {
        // Reads the mark and sets it again, so each call answers for the time since the previous
        // one. A value that is still there means no collection ran in between.
        const bool ran = form->OldPREQField.isEmpty();
        form->OldPREQField = QStringLiteral("PREQ_FLD");
        return ran;
    };

    // With the list closed a change is kept for later and leaving collects nothing.
    form->PageControl->setCurrentWidget(form->TabOrgGroups);
    form->CheckFilterGroupNoPrices->setChecked(true);
    EXPECT_TRUE(form->FCheckedChanged);
    // The mark must be set by hand before its first use, since an empty field in a new window
    // would look like a collection.
    form->OldPREQField = QStringLiteral("PREQ_FLD");
    form->PageControl->setCurrentWidget(form->TabData);
    EXPECT_FALSE(collected());
    EXPECT_FALSE(form->Model()->MainDS.Active());

    form->OpenMultiPrice(false, false);
    ASSERT_TRUE(form->WaitCollected());
    ASSERT_EQ(form->Model()->MainDS.RecordCount(), 4);
    EXPECT_TRUE(form->Model()->Settings.FilterGroupNoPrices) << "every collection takes the controls";
    // Starts the next part from a known state: no pending change, and the mark set again by a call
    // whose answer is not needed.
    form->FCheckedChanged = false;
    collected();

    // A comparison supplier chosen on "Сравнение с эталоном": going straight to "Данные" does
    // not collect.
    form->PageControl->setCurrentWidget(form->TabOneSubscr);
    // Setting the ID also fills the edit with the supplier's name and raises the flag, as a choice
    // made by the user would.
    form->OneSubscrElement->SetIDInt(protek);
    EXPECT_TRUE(form->FCheckedChanged);
    EXPECT_EQ(form->EditOneSubscr->text(), QStringLiteral("ЗАО Протек"));
    form->EditPercentBase->setCurrentIndex(1);
    form->PageControl->setCurrentWidget(form->TabData);
    EXPECT_FALSE(collected());
    // The model still has no comparison supplier: the controls are copied to the settings by a
    // collection, not at the moment they change.
    EXPECT_EQ(form->Model()->Settings.OneSubscr, 0);
    // From "Мин.цены по группам" to "Товарные группы": collected on leaving the first; showing
    // the second clears the flag, so leaving it collects nothing more.
    form->PageControl->setCurrentWidget(form->TabOrgGroups);
    form->PageControl->setCurrentWidget(form->TabCodeGroups);
    ASSERT_TRUE(form->WaitCollected());
    EXPECT_TRUE(collected());
    EXPECT_FALSE(form->FCheckedChanged);
    EXPECT_EQ(form->Model()->Settings.OneSubscr, protek);
    EXPECT_EQ(form->Model()->Settings.PercentBase, 1);
    // The flag was cleared when the page was shown, so one change leads to one collection and not
    // to a second on the way out.
    form->PageControl->setCurrentWidget(form->TabData);
    EXPECT_FALSE(collected());

    // A flag left over when "Товарные группы" is shown is dropped there.
    form->PageControl->setCurrentWidget(form->TabSettings);
    form->EditDoLastPreqPrice->setChecked(true);
    EXPECT_TRUE(form->FCheckedChanged);
    form->PageControl->setCurrentWidget(form->TabCodeGroups);
    // Only the flag is dropped, not the value: the ticked option stays in its control and reaches
    // the settings with the next collection, as DoLastPreqPrice shows further down.
    EXPECT_FALSE(form->FCheckedChanged);
    // A group checked by the user: leaving the page collects with it.
    ASSERT_TRUE(form->SetCodeGroupChecked(cat, group, true));
    EXPECT_TRUE(form->FCheckedChanged);
    form->PageControl->setCurrentWidget(form->TabData);
    ASSERT_TRUE(form->WaitCollected());
    EXPECT_TRUE(collected());
    // Stops the test before GetItem(0) is called on an empty list.
    ASSERT_EQ(form->Model()->Settings.CodeGroups.Count(), 1);
    EXPECT_EQ(form->Model()->Settings.CodeGroups.GetItem(0).Arr, (TInt64DynArray{group}));
    // Nurofen has no goods ID and so belongs to no group; of the four rows only the two aspirin
    // offers remain.
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 2) << "the aspirin of both suppliers";
    EXPECT_TRUE(form->Model()->Settings.DoLastPreqPrice);
    // The price-list page by the user's click as well.
    const qint64 first = Value(QStringLiteral("select min(id) from prices_headers")).toInt64();
    form->PageControl->setCurrentWidget(form->TabOrgs);
    form->SetHeaderChecked(first, false);
    EXPECT_TRUE(form->FCheckedChanged);
    form->PageControl->setCurrentWidget(form->TabOneSubscr);
    ASSERT_TRUE(form->WaitCollected());
    EXPECT_TRUE(collected());
    // The group and the price-list choice apply together: two aspirin offers less the first
    // supplier's leave the one at 121.00.
    EXPECT_EQ(form->Model()->MainDS.RecordCount(), 1) << "the second supplier's aspirin";
    // The test asked for "Сравнение с эталоном", but the end of the collection switches to the
    // data page, so the target of the move is not kept.
    EXPECT_EQ(form->PageControl->currentWidget(), form->TabData) << "a completed collection shows the list";

    // Leave the marks as other tests expect them.
    form->SetCodeGroupChecked(cat, group, false);
    form->SetHeaderChecked(first, true);
    delete form;
    // Erased once the window is gone, so that values it has stored do not become the starting
    // state of another test.
    GetAppIniFile()->EraseSection(QStringLiteral("TMultiPriceUIForm"));
}

// Takes the settings through three windows. The first stores values that differ from the defaults,
// the second loads them and empties some, the third confirms that the emptied ones stay empty. In
// each the controls are also copied to the settings, which shows what the query would get.
TEST_F(purchasing_MultiPriceWindow, SettingsOfTheQueryPagesSurviveClosingAndEmptyBoundsLoseTheirKeys)
{
    const qint64 protek = Value(QStringLiteral("select id from orgs where name = 'ЗАО Протек'")).toInt64();
    const qint64 net = Id(QStringLiteral("insert into orgs_groups (name) values ('Сеть') returning id"));
    const QString section = QStringLiteral("TMultiPriceUIForm");
    const auto ini = GetAppIniFile();
    // Starts without stored keys; otherwise the defaults checked next would be whatever an earlier
    // test left.
    ini->EraseSection(section);

    auto *form = new TMultiPriceUIForm;
    // The defaults.
    EXPECT_EQ(form->CheckStyle->currentIndex(), 1);
    EXPECT_TRUE(form->CheckHideNames->isChecked());
    EXPECT_TRUE(form->CheckHideDiscountPriceIfEqual->isChecked());
    EXPECT_FALSE(form->EditDoLastPreqPrice->isChecked());
    // The two sum fields have a class derived from QLineEdit, and the casts give the list a single
    // element type.
    for (QLineEdit *e : {form->EditFilterGroupMinPercent, form->EditFilterGroupMaxPercent,
                         static_cast<QLineEdit *>(form->EditFilterGroupMinSummary), static_cast<QLineEdit *>(form->EditFilterGroupMaxSummary)})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();

    form->CheckStyle->setCurrentIndex(0);
    form->EditDoLastPreqPrice->setChecked(true);
    form->CheckGetREGDTInColumns->setChecked(true);
    form->CheckHideNames->setChecked(false);
    form->CheckHideDiscountPriceIfEqual->setChecked(false);
    form->OneSubscrElement->SetIDInt(protek);
    form->EditOneSubscrMaxPercent->setValue(-5);
    form->CheckSubstrOneSubscrBadPercent->setChecked(true);
    form->CheckSubstrOneSubscrSelf->setChecked(true);
    form->EditPercentBase->setCurrentIndex(1);
    form->OrgGroupElement->SetIDInt(net);
    EXPECT_EQ(form->EditOrgGroup->text(), QStringLiteral("Сеть"));
    form->EditGroupPercentBase->setCurrentIndex(1);
    form->CheckFilterGroupMinPrices->setChecked(true);
    form->CheckFilterGroupNoID_Goods->setChecked(true);
    form->EditFilterGroupByABS->setChecked(true);
    form->EditFilterGroupMinPercent->setText(QStringLiteral("-3"));
    form->EditFilterGroupMaxPercent->setText(QStringLiteral("15"));
    // FormatFloat writes the number the way the program displays it, so the input does not depend
    // on the decimal separator. The ini file below holds the same value as 12.50, with a point.
    form->EditFilterGroupMinSummary->setText(FormatFloat(QStringLiteral("0.00"), 12.5));
    EXPECT_FALSE(form->Model()->MainDS.Active()) << "the registration times option collects only an open list";

    // What the merged query gets.
    form->SettingsFromControls();
    // A reference into the model, so it may be used only until the window is freed below.
    const TMultiPriceSettings &s = form->Model()->Settings;
    EXPECT_EQ(s.CheckStyle, 0);
    EXPECT_TRUE(s.DoLastPreqPrice);
    EXPECT_EQ(s.OneSubscr, protek);
    EXPECT_EQ(s.OneSubscrMaxPercent, -5);
    EXPECT_TRUE(s.SubstrOneSubscrBadPercent && s.SubstrOneSubscrSelf);
    EXPECT_EQ(s.PercentBase, 1);
    EXPECT_EQ(s.OrgGroup, net);
    EXPECT_EQ(s.GroupPercentBase, 1);
    EXPECT_TRUE(s.FilterGroupMinPrices && s.FilterGroupNoID_Goods && s.FilterGroupByABS);
    EXPECT_FALSE(s.FilterGroupNoPrices);
    EXPECT_EQ(s.FilterGroupMinPercent, std::optional<int>(-3));
    EXPECT_EQ(s.FilterGroupMaxPercent, std::optional<int>(15));
    EXPECT_EQ(s.FilterGroupMinSummary, std::optional<double>(12.5));
    // An empty field becomes an absent value and not 0: a bound of 0 would be a real limit, while
    // an absent one sets none.
    EXPECT_FALSE(s.FilterGroupMaxSummary.has_value());
    delete form;

    struct Key { const char *key; const char *value; };
    const Key keys[] = {
        {"checkstyle", "0"}, {"dolastpreq", "1"}, {"regdtincolumns", "1"}, {"checkhidenames", "0"},
        {"checkhidediscountpriceifequal", "0"}, {"OneSubscrMaxPercent", "-5"}, {"SubstrOneSubscrBadPercent", "1"},
        {"SubstrOneSubscrSelf", "1"}, {"PercentBase", "1"}, {"EditGroupPercentBase", "1"}, {"CheckFilterGroupMinPrices", "1"},
        {"CheckFilterGroupNoPrices", "0"}, {"CheckFilterGroupNoID_Goods", "1"}, {"EditFilterGroupByABS", "1"},
        {"EditFilterGroupMinPercent", "-3"}, {"EditFilterGroupMaxPercent", "15"}, {"EditFilterGroupMinSummary", "12.50"},
    };
    for (const Key &k : keys) {
        SCOPED_TRACE(k.key);
        // The "?" is returned for a missing key and matches none of the expected values. An
        // unchecked box is stored as "0", unlike an empty bound, which has no key.
        EXPECT_EQ(ini->ReadString(section, QLatin1String(k.key), QStringLiteral("?")), QLatin1String(k.value));
    }
    EXPECT_EQ(ini->ReadString(section, QStringLiteral("OneSubscr"), QString()), QString::number(protek));
    EXPECT_EQ(ini->ReadInt64(section, QStringLiteral("orggroup"), 0), net);
    EXPECT_FALSE(ini->ValueExists(section, QStringLiteral("EditFilterGroupMaxSummary")));

    // A new window shows them; 12.50 comes back as 12.50; an emptied bound loses its key.
    auto *again = new TMultiPriceUIForm;
    // Filling the controls from the ini file must not count as a change by the user, or the first
    // page left would collect for nothing.
    EXPECT_FALSE(again->FCheckedChanged);
    EXPECT_EQ(again->CheckStyle->currentIndex(), 0);
    EXPECT_FALSE(again->CheckHideNames->isChecked());
    EXPECT_EQ(again->OneSubscrElement->IDInt(), protek);
    EXPECT_EQ(again->EditOneSubscr->text(), QStringLiteral("ЗАО Протек"));
    EXPECT_EQ(again->EditOneSubscrMaxPercent->value(), -5);
    EXPECT_EQ(again->OrgGroupElement->IDInt(), net);
    EXPECT_EQ(again->EditGroupPercentBase->currentIndex(), 1);
    EXPECT_TRUE(again->EditFilterGroupByABS->isChecked());
    EXPECT_EQ(again->EditFilterGroupMinPercent->text(), QStringLiteral("-3"));
    // Compared as text and as a number, because a wrong separator on loading could leave a
    // plausible text with a different value.
    EXPECT_EQ(again->EditFilterGroupMinSummary->text(), FormatFloat(QStringLiteral("0.00"), 12.5));
    EXPECT_DOUBLE_EQ(again->EditFilterGroupMinSummary->Value(), 12.5);
    EXPECT_TRUE(again->EditFilterGroupMaxSummary->text().isEmpty());
    again->SettingsFromControls();
    EXPECT_EQ(again->Model()->Settings.FilterGroupMinSummary, std::optional<double>(12.5));
    again->EditFilterGroupMinPercent->clear();
    again->EditFilterGroupMinSummary->clear();
    // An empty ID clears the reference, and the third window then reads 0, meaning no comparison
    // supplier.
    again->OneSubscrElement->SetID(QString());
    delete again;
    // Clearing a field has to remove the old key; if it stayed, the next window would bring the
    // deleted bound back. The maximum percent was not touched and keeps its key.
    EXPECT_FALSE(ini->ValueExists(section, QStringLiteral("EditFilterGroupMinPercent")));
    EXPECT_FALSE(ini->ValueExists(section, QStringLiteral("EditFilterGroupMinSummary")));
    EXPECT_TRUE(ini->ValueExists(section, QStringLiteral("EditFilterGroupMaxPercent")));
    auto *third = new TMultiPriceUIForm;
    EXPECT_TRUE(third->EditFilterGroupMinPercent->text().isEmpty());
    EXPECT_TRUE(third->EditFilterGroupMinSummary->text().isEmpty());
    EXPECT_EQ(third->OneSubscrElement->IDInt(), 0);
    third->SettingsFromControls();
    EXPECT_FALSE(third->Model()->Settings.FilterGroupMinPercent.has_value());
    EXPECT_EQ(third->Model()->Settings.FilterGroupMaxPercent, std::optional<int>(15));

    // A picture of the supplier-group page.
    third->PageControl->setCurrentWidget(third->TabOrgGroups);
    third->show();
    third->resize(900, 420);
    QApplication::processEvents();
    EXPECT_TRUE(third->grab().save(QStringLiteral("/tmp/purchasing_multiprice_groups.png")));
    delete third;
    ini->EraseSection(section);
}

// Links two windows: the discounts list opened from the summary window, and the collection that
// follows when it is freed. The collection must run only if a header was changed, and not before
// the list is gone.
TEST_F(purchasing_MultiPriceWindow, DiscountsWindowChangedCollectsTheListAgainWhenFreed)
{
    const qint64 ha = Value(QStringLiteral("select min(id) from prices_headers")).toInt64();
    auto *form = new TMultiPriceUIForm;
    form->OpenMultiPrice(false, false);
    ASSERT_TRUE(form->WaitCollected());
    MemDataSet &ds = form->Model()->MainDS;
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID_PRICES_HEADERS"), Variant(ha)));
    // The discount price equal to the price is hidden unless the option is off.
    Field *discount = ds.FieldByName(QStringLiteral("PRICE_DISCOUNT"));
    // The header has no discount yet, so the discount price equals 118.40 and the cell stays
    // blank. Switching the option off shows the value at once, without collecting.
    EXPECT_TRUE(discount->DisplayText().isEmpty());
    form->CheckHideDiscountPriceIfEqual->setChecked(false);
    EXPECT_EQ(discount->DisplayText(), QStringLiteral("118,40"));
    form->CheckHideDiscountPriceIfEqual->setChecked(true);

    // Shown, looked at and closed without a change: nothing is collected.
    form->ActionDiscount->trigger();
    TPricesHeadersForm *list = PricesHeadersForm();
    ASSERT_NE(list, nullptr);
    form->ActionDiscount->trigger();
    EXPECT_EQ(PricesHeadersForm(), list) << "the open list is shown again";
    // A mark for the collection: a collection empties this field, so the text surviving the delete
    // proves that none ran.
    form->OldPREQField = QStringLiteral("PREQ_FLD");
    delete list;
    EXPECT_EQ(form->OldPREQField, QStringLiteral("PREQ_FLD"));

    // A header's discount changed there: freeing the list collects with the new prices.
    form->ActionDiscount->trigger();
    list = PricesHeadersForm();
    ASSERT_NE(list, nullptr);
    list->AfterConstruction();
    list->Element()->SetIDInt(ha);
    // Only a saved change counts: the value is set on the header's element and written by Update,
    // after which HeaderChanged reports it.
    list->Element()->SetValue(QStringLiteral("DISCOUNT"), -10.0);
    list->Element()->Update();
    EXPECT_TRUE(list->HeaderChanged());
    EXPECT_EQ(form->OldPREQField, QStringLiteral("PREQ_FLD")) << "not before the list is gone";
    delete list;
    // Freeing the list starts the collection but does not wait for it, so the mark and the new
    // prices are read after this line.
    ASSERT_TRUE(form->WaitCollected());
    EXPECT_TRUE(form->OldPREQField.isEmpty());
    // The rows have been collected anew, so the offer is located again and its field is fetched
    // again rather than reused.
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID_PRICES_HEADERS"), Variant(ha)));
    discount = ds.FieldByName(QStringLiteral("PRICE_DISCOUNT"));
    // A negative discount lowers the price: 118.40 less 10 % is 106.56. It now differs from the
    // price, so it is shown although the hiding option is on.
    EXPECT_EQ(discount->DisplayText(), QStringLiteral("106,56"));
    delete form;
}
