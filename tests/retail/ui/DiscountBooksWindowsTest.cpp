// The rule books' windows offscreen on a real database: the menu items and the ":EDIT" rights,
// the fixed-discount list with its selection and delete, the fixed-price editor refusing a
// duplicate and keeping itself open, the gift editor's zero-price question; and pictures of the
// fixed-discount list and its editor for a person to look at (VEX_SCREENSHOT_DIR).
#include "LotsSeed.h"
#include "TestDirs.h"
#include "MainWindowFixture.h"
#include "ModalSteps.h"

#include "CashDiscountsByBarcodesUnit.h"
#include "AppIniFile.h"
#include "CashDesk.h"
#include "DM.h"
#include "DiscountBarcodesBook.h"
#include "MyDBIniFile.h"
#include "StockService.h"
#include "DateTime.h"
#include "zvShowHintUnit.h"
#include "CheckTreeView.h"
#include "DiscountBooks.h"
#include "DiscountCouponTypesUnit.h"
#include "EditDiscountsByBarcodesUnit.h"
#include "EditFixedDiscountsUnit.h"
#include "EditFixedPricesUnit.h"
#include "EditGoodsGiftsUnit.h"
#include "Field.h"
#include "FixedDiscountsBook.h"
#include "FixedDiscountsUnit.h"
#include "FixedPricesUnit.h"
#include "FormatSettings.h"
#include "GoodsGiftsUnit.h"
#include "MainVexlagerUnit.h"
#include "MemDataSet.h"
#include "RefCardForm.h"
#include "RegisterGoods.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"
#include "RegisterRetail.h"
#include "SelectionRowsHelper.h"
#include "TreeViewHelperRef.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QPointer>
#include <QTimeEdit>
#include <QTimer>

// Texts in failure messages as text.
#include "QStringPrinter.h"

namespace {
// An editor still open a while after its last step was shown again (a failed save): closed, so
// that the test fails instead of waiting for a person.
void booksFailIfShownAgain(QDialog *d)
{
    // The timer fires inside the event loop of the open dialog. After a successful save the dialog
    // is hidden, or destroyed and the QPointer null, and nothing happens; rejecting a visible one
    // lets the blocked trigger() return.
    QTimer::singleShot(3000, [p = QPointer<QDialog>(d)] {
        if (p && p->isVisible()) {
            ADD_FAILURE() << "the editor was shown again";
            p->reject();
        }
    });
}
} // namespace

// Shared ground for the tests of the rule books: three storages, two goods, three goods groups and
// a cashier in a group without admin rights. A test either logs in itself and creates a list form
// directly, or calls openMain and reaches the form through the menu. Questions and hints go
// through port, where answers are queued beforehand and texts are read afterwards.
class retail_books_window : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        RegisterRefDialogHost();
        RegisterOrgsBooks();
        RegisterGoodsBooks();
        RegisterDiscountBooks();
        LotsSeed s(db());
        // S is filled from 1, so that S[2] is the storage named with number 2; S[0] stays 0 and is
        // not a storage.
        for (int i = 1; i <= 3; ++i)
            S[i] = s.Org(QStringLiteral("Аптека №%1").arg(i), true);
        G = s.Goods(QStringLiteral("Аспирин 500 мг"));
        Gift = s.Goods(QStringLiteral("Витамин C 50 мг"));
        const char *groups[] = {"Витамины", "Антибиотики", "Перевязка"};
        for (int i = 0; i < 3; ++i)
            Gr[i] = uib::UIBExecSQLDB(QStringLiteral("insert into goods_groups (code, name) values (:c, :n) returning id"),
                                      {QStringLiteral("0%1").arg(i + 1), QString::fromUtf8(groups[i])}, db(), true)
                        .toInt64();
        // Group 12 has admins = 0 and is the group that deny() writes its policies for, so the
        // denied keys concern the user kassir created below.
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (12, 'Кассиры', 0)"));
        AddProgramUser(db(), QStringLiteral("kassir"), AdminPassword, 12);
    }
    void TearDown() override
    {
        if (main) {
            for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
                w->close();
            main.reset();
        }
        // Stands outside the check of main because several tests open a list without a main form.
        // It has to come before the base TearDown, so that no window is deleted after the
        // fixture's connection has been taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowTest::TearDown();
    }
    // Switches one right off for the cashiers' group by a policy row with enabled = 0. The rights
    // test calls it before openMain, so the rows exist when the user logs in and the menu is
    // built.
    void deny(const QString &key)
    {
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 12, 0)").arg(key));
    }
    QStringList hints()
    {
        // Collects the hints recorded so far in their order, which makes last() the newest one;
        // the list grows during a test and is not reset here.
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            r << u.Text;
        return r;
    }
    qint64 count(const QString &sql) { return uib::UIBQueryValueDB(sql, {}, db()).toInt64(); }
    // A dozen rules: groups per storage, goods with hours over midnight, one per reason of sale.
    QList<qint64> dozenRules()
    {
        // The position in the list matters to the tests: 0 to 8 are the group rules, 9 the night
        // rule, 10 the markup for the gift goods, 11 the barcode rule.
        QList<qint64> ids;
        TFixedDiscountRule r;
        r.Discount = -5;
        // One row is made per pair of storage and group, 3 x 3 = 9 ids.
        ids << InsertNewFixedDiscounts(r, {S[1], S[2], S[3]}, {Gr[0], Gr[1], Gr[2]});
        TFixedDiscountRule night;
        night.IDGoods = G;
        night.Discount = -10;
        night.TimeStartOn = night.TimeEndOn = true;
        night.TimeStart = dt::EncodeTime(22, 0, 0, 0);
        night.TimeEnd = dt::EncodeTime(6, 0, 0, 0);
        night.DisabledWithMarks = true;
        // The goods are set in the rule itself, so the group list is empty; an empty list still
        // gives one row, not none.
        ids << InsertNewFixedDiscounts(night, {S[1]}, {});
        TFixedDiscountRule markup;
        markup.IDGoods = Gift;
        markup.DiscountSummary = 15;
        markup.Section = 2;
        markup.FirstDate = dt::EncodeDate(2026, 1, 1);
        markup.LastDate = dt::EncodeDate(2026, 12, 31);
        markup.DrDscOff = true;
        // With both lists empty the rule is a single row tied to no storage.
        ids << InsertNewFixedDiscounts(markup, {}, {});
        TFixedDiscountRule bar;
        bar.IDGoodsGroups = Gr[2];
        bar.Barcode = QStringLiteral("4600000000017");
        bar.Discount = 3;
        bar.DisabledInCashform = true;
        ids << InsertNewFixedDiscounts(bar, {}, {});
        return ids;
    }
    void openMain(const QString &user)
    {
        // The login comes first, since the main form is built for the connected user. The fixture
        // owns the form, and TearDown closes its child windows.
        connectAs(user, AdminPassword);
        main = std::make_unique<TMainVexlagerForm>(false);
        main->resize(1200, 700);
        main->show();
    }
    qint64 S[4] = {};
    qint64 G = 0, Gift = 0;
    qint64 Gr[3] = {};
    std::unique_ptr<TMainVexlagerForm> main;
};

TEST_F(retail_books_window, MenuItemsFollowTheKeysAndEditFollowsEditKeys)
{
    struct Book
    {
        const char *action;
        QString key, editKey;
    };
    namespace r = discount_books_rights;
    const Book books[] = {{"ActionFixedPrices", r::FixedPrices, r::FixedPricesEdit},
                          {"ActionFixedDiscounts", r::FixedDiscounts, r::FixedDiscountsEdit},
                          {"ActionDiscountCouponTypes", r::CouponTypes, r::CouponTypesEdit},
                          {"ActionCashDiscountsByBarcodes", r::Barcodes, r::BarcodesEdit},
                          {"ActionGoodsGifts", r::Gifts, r::GiftsEdit}};
    // The cashier: no ":EDIT" key anywhere, and no key at all for the gifts.
    for (const Book &b : books)
        deny(b.editKey);
    // Denying the book's own key hides the menu item, while a denied edit key leaves the item
    // visible and only disables the changing actions in the list.
    deny(r::Gifts);
    openMain(QStringLiteral("kassir"));
    for (const Book &b : books) {
        SCOPED_TRACE(b.action);
        QAction *a = main->Action(QString::fromLatin1(b.action));
        ASSERT_NE(a, nullptr);
        if (b.key == r::Gifts) {
            EXPECT_FALSE(a->isVisible());
            continue;
        }
        EXPECT_TRUE(a->isVisible());
        a->trigger();
        // The window just opened is the active one. Each pass closes its window at the end, so the
        // next pass does not pick up an earlier book.
        QMdiSubWindow *sub = main->MdiArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        auto *w = qobject_cast<TDiscountBookListForm *>(sub->widget());
        ASSERT_NE(w, nullptr);
        // Reading stays allowed without the edit right; only insert, edit and delete must be off.
        EXPECT_TRUE(w->ActionOpen->isEnabled());
        for (QAction *e : {w->ActionInsert, w->ActionEdit, w->ActionDelete})
            EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        sub->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(retail_books_window, FixedDiscountsDeleteTheSelectionOrTheCurrentRow)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    const QList<qint64> ids = dozenRules();
    auto *w = new TFixedDiscountsForm;
    w->show();
    ASSERT_EQ(w->Table->RecordCount(), 12);
    EXPECT_TRUE(w->ActionDelete->isEnabled());

    // Nothing selected: the current row only.
    ASSERT_TRUE(w->Table->Locate(QStringLiteral("ID"), Variant(ids[4])));
    // The question is asked inside trigger(), which returns only after the deletion, so the answer
    // has to be queued before it. Answer 1 confirms.
    port->PushAnswer(1);
    w->ActionDelete->trigger();
    EXPECT_EQ(port->Records(UiRecord::Confirm).last().Text, QStringLiteral("Удалить запись?"));
    EXPECT_EQ(w->Table->RecordCount(), 11);
    // Asks the database as well, because the row count above only shows that the row left the
    // list's own table.
    EXPECT_EQ(count(QStringLiteral("select count(*) from goods_discounts where id = %1").arg(ids[4])), 0);

    // Two rows selected (Ctrl+S toggles), the cursor elsewhere: exactly those two.
    for (qint64 id : {ids[0], ids[10]}) {
        ASSERT_TRUE(w->Table->Locate(QStringLiteral("ID"), Variant(id)));
        w->ActionSelect->trigger();
    }
    // Moves the cursor to a third, unselected row: if the delete also took the current row,
    // ids[11] would be gone and the count would be 8 instead of 11 - 2 = 9.
    ASSERT_TRUE(w->Table->Locate(QStringLiteral("ID"), Variant(ids[11])));
    EXPECT_EQ(w->Selection->SelectionCount(), 2);
    port->PushAnswer(1);
    w->ActionDelete->trigger();
    EXPECT_EQ(port->Records(UiRecord::Confirm).last().Text, QStringLiteral("Удалить все выделенные записи?"));
    EXPECT_EQ(w->Table->RecordCount(), 9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from goods_discounts")), 9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from goods_discounts where id = %1").arg(ids[11])), 1);
    // The deleted rows must leave the selection too, otherwise the next delete would still take
    // the branch for selected rows.
    EXPECT_EQ(w->Selection->SelectionCount(), 0);

    // The storage filter tree limits a full reread.
    w->StoragesFilter->SetChecked(S[2], csCheckedNormal);
    // Of the nine rules left, ids[4] is the middle of the 3 x 3 block and so was the second
    // storage's, which leaves 3 - 1 = 2. The night rule belongs to the first storage and the
    // barcode rule to none, so neither is counted.
    w->Open(0);
    EXPECT_EQ(w->Table->RecordCount(), 2) << "the second storage's three group rules less the one deleted";
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(retail_books_window, FixedDiscountEditorAddsOneRowPerStorageAndGroup)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    auto *w = new TFixedDiscountsForm;
    w->show();
    int step = 0;
    // The handler is registered before the insert action is triggered, because the action blocks
    // in the modal editor until the handler has closed it.
    OnModal<TEditFixedDiscountsForm>([&](TEditFixedDiscountsForm *d) {
        EXPECT_EQ(d->PageTrees->currentIndex(), 0);
        EXPECT_EQ(d->EditTimeStart->time(), QTime(0, 0));
        d->EditTimeEnd->setTime(QTime(6, 0));
        EXPECT_TRUE(d->CheckTimeEnd->isChecked()) << "a time other than 00:00 ticks its box";
        // As a mouse click does: the focus leaves the fields (an empty reference field with the
        // focus would open its selection instead).
        d->BtnOk->setFocus();
        d->BtnOk->click(); // nothing linked
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(hints().last().startsWith(QStringLiteral("Необходимо указать, как минимум")));
        d->Storages->Helper()->SetChecked(S[1], csCheckedNormal);
        d->Storages->Helper()->SetChecked(S[3], csCheckedNormal);
        d->Groups->SetChecked(Gr[0], csCheckedNormal);
        d->Groups->SetChecked(Gr[1], csCheckedNormal);
        d->EditDiscount->setValue(-7);
        ++step;
        // Armed just before the click that should succeed; the earlier refused click is expected
        // to leave the editor visible.
        booksFailIfShownAgain(d);
        d->BtnOk->click();
    });
    w->ActionInsert->trigger();
    // Proves that the handler ran to its end; without it, an editor that never opened would show
    // up only as a wrong row count.
    EXPECT_EQ(step, 1);
    // Two storages and two groups give 2 x 2 = 4 rows. The start time is null because its box was
    // never ticked, although the field shows 00:00.
    EXPECT_EQ(count(QStringLiteral("select count(*) from goods_discounts where discount = -7 and time_end = '06:00' and time_start is null")), 4);
    EXPECT_EQ(w->Table->RecordCount(), 4);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(retail_books_window, FixedPriceEditorRefusesADuplicateAndStaysOpen)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    // The price for the second storage exists beforehand, so of the three storages ticked later
    // only this one collides.
    SaveFixedPrice(0, S[2], G, 0, Currency::fromInt(10));
    auto *w = new TFixedPricesForm;
    w->show();
    ASSERT_EQ(w->Table->RecordCount(), 1);
    int shown = 0;
    // A std::function and not auto, because the handler registers itself again by name; it is
    // captured by reference and must outlive the trigger below.
    std::function<void(TEditFixedPricesForm *)> step = [&](TEditFixedPricesForm *d) {
        ++shown;
        if (shown == 1) {
            d->BtnOk->click(); // neither goods nor group
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(hints().last(), QStringLiteral("необходимо выбрать товар или группу"));
            SetBoundID(d->EditGoods, G);
            for (int i = 1; i <= 3; ++i)
                d->Storages->Helper()->SetChecked(S[i], csCheckedNormal);
            d->EditPrice->setValue(25);
            // Has to be registered before the click: the refused save brings the editor up again,
            // and without a waiting handler nobody would close it.
            OnModal<TEditFixedPricesForm>(step); // shown again after the duplicate
            d->BtnOk->click();
        } else {
            // The second showing is cancelled, since another OK with the same values would be
            // refused in the same way.
            d->BtnCancel->click();
        }
    };
    OnModal<TEditFixedPricesForm>(step);
    w->ActionInsert->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(hints().last().startsWith(QStringLiteral("Данная связка уже существует:\r\n(склад: Аптека №2, ")));
    // Still only the price made at the start: the free storages 1 and 3 got no row either, so one
    // duplicate stops the whole save.
    EXPECT_EQ(count(QStringLiteral("select count(*) from goods_fixed_prices")), 1);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(retail_books_window, GiftEditorAsksAboutAZeroPrice)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    auto *w = new TGoodsGiftsForm;
    w->show();
    OnModal<TEditGoodsGiftsForm>([&](TEditGoodsGiftsForm *d) {
        SetBoundID(d->EditGoods, G);
        SetBoundID(d->EditGift, Gift);
        d->EditQuantity->setText(QStringLiteral("1/2"));
        // The price is left untouched at zero, so OK asks first. Answer 2 cancels and answer 1
        // further down accepts; each is queued right before its click.
        port->PushAnswer(2);
        d->BtnOk->click();
        EXPECT_TRUE(d->isVisible()) << "Cancel keeps the editor";
        port->PushAnswer(1);
        booksFailIfShownAgain(d);
        d->BtnOk->click();
    });
    w->ActionInsert->trigger();
    // One question per click on OK, so the second click asks again and does not remember the first
    // answer.
    EXPECT_EQ(port->Records(UiRecord::Confirm).size(), 2);
    ASSERT_EQ(w->Table->RecordCount(), 1);
    // The text 1/2 is kept as a fraction, and 2 is its denominator.
    EXPECT_EQ(w->Table->FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsInteger(), 2);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "Фиксированные надбавки/скидки" with a dozen rules and two selected, then its editor over the
// night rule, for a person to look at.
TEST_F(retail_books_window, PicturesOfTheFixedDiscounts)
{
    const QString dir = vex::test::PictureDir();
    openMain(QStringLiteral("admin"));
    // The lowest byte is red: FF red, F0 green and B0 blue make the yellow. It is set before the
    // list opens, so the first painting already uses it.
    GetAppIniFile()->SetColorSelectedBG(0x00B0F0FF); // a light yellow behind the selected rows
    const QList<qint64> ids = dozenRules();
    main->Action(QStringLiteral("ActionFixedDiscounts"))->trigger();
    QMdiSubWindow *sub = main->MdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto *w = qobject_cast<TFixedDiscountsForm *>(sub->widget());
    ASSERT_NE(w, nullptr);
    sub->showMaximized();
    for (qint64 id : {ids[1], ids[4]}) {
        ASSERT_TRUE(w->Table->Locate(QStringLiteral("ID"), Variant(id)));
        w->ActionSelect->trigger();
    }
    // The night rule becomes the current row. Neither selected row is hidden under the cursor, and
    // the edit action below opens this rule.
    ASSERT_TRUE(w->Table->Locate(QStringLiteral("ID"), Variant(ids[9])));
    // Gives layout and painting several rounds to settle, since no event loop runs in the test and
    // grab() would otherwise catch a half-built window.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    // Saving a picture does not create folders, so a missing one would make both saves fail.
    QDir().mkpath(dir);
    EXPECT_TRUE(main->grab().save(dir + QStringLiteral("/fixed_discounts_list.png")));
    OnModal<TEditFixedDiscountsForm>([&](TEditFixedDiscountsForm *d) {
        d->resize(980, 600);
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(dir + QStringLiteral("/fixed_discounts_editor.png")));
        // Closes the editor without a save, which lets the edit action return.
        d->BtnCancel->click();
    });
    w->ActionEdit->trigger();
}

TEST_F(retail_books_window, BarcodeDiscountEditorShowsPercentsWithTheDecimalComma)
{
    // The editor is used alone, without being shown or logged in: SetValue fills the fields and
    // Value reads them back. The fourth percent is left unset on purpose, to check the empty case.
    TEditRosnDiscountsByBarcodesForm d;
    TDiscountByBarcode v;
    v.Barcode = QStringLiteral("2000000000015");
    v.Percent = 5;
    v.PercentIsLiveNeed = -2.5;
    v.PercentMg = 12.345;
    d.SetValue(v);
    const struct
    {
        QLineEdit *Edit;
        const char *Shown;
        // What Value() must give back. It follows the shown text and not the number put in: 12.345
        // is shown as 12,35 and comes back as 12.35.
        std::optional<double> Read;
    } cases[] = {{d.EditPercent, "5,00", 5}, {d.EditPercentLive, "-2,50", -2.5}, {d.EditPercentMg, "12,35", 12.35},
                 {d.EditPercentMgLive, "", std::nullopt}};
    const TDiscountByBarcode back = d.Value();
    // The order must match cases, as both are walked with one index. An empty field has to come
    // back as no value, which differs from 0.
    const std::optional<double> read[] = {back.Percent, back.PercentIsLiveNeed, back.PercentMg, back.PercentMgIsLiveNeed};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Edit->objectName().toStdString());
        EXPECT_EQ(cases[i].Edit->text(), QString::fromUtf8(cases[i].Shown));
        EXPECT_EQ(read[i], cases[i].Read);
    }
}

// A rule book whose rules need a switch or a setting elsewhere says so in its window, naming the
// switch and its page, and says nothing once it is set; the fixed discount then reaches the desk.
TEST_F(retail_books_window, BooksNameTheSwitchTheirRulesNeed)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    SetProcessFormatSettings(RussianFormatSettings());
    LotsSeed s(db());
    exec(QStringLiteral("update goods set barcode = '4600000000017' where id = %1").arg(G));
    s.NewLot(s.Invoice(S[1], std::floor(dt::Now()) - 3), G, 5, 1, 100, QStringLiteral("S1"), QStringLiteral("4600000000017"), 60);
    ASSERT_TRUE(dm->Stock().SetGoodsBalances(0, false));
    TFixedDiscountRule rule;
    rule.IDGoods = G;
    rule.Discount = -10;
    InsertNewFixedDiscounts(rule, {S[1]}, {});
    TMyDBIniFile *ini = dm->Ini();
    ini->SetCheckFixedDiscounts(false);
    GetAppIniFile()->SetCashDiscountCouponsPrintScript(QString());
    // The script name is kept in the application's settings, not in the test database, so it would
    // stay set for later tests. The destructor clears it even when an ASSERT leaves the test
    // early.
    struct Restore
    {
        ~Restore() { GetAppIniFile()->SetCashDiscountCouponsPrintScript(QString()); }
    } restore;

    auto fixed = std::make_unique<TFixedDiscountsForm>();
    auto coupons = std::make_unique<TDiscountCouponTypesForm>();
    struct Case
    {
        const char *Name;
        TDiscountBookListForm *Form;
        // Hides the difference between the two switches, a flag and a script name. For the coupons
        // any non-empty name counts as set, and nothing is printed here.
        std::function<void(bool)> Set;
        QStringList Said;
    } cases[] = {
        {"fixed discounts", fixed.get(), [&](bool on) { ini->SetCheckFixedDiscounts(on); },
         {QStringLiteral("Фиксированные скидки не действуют"), QStringLiteral("Активизировать фиксированные скидки"),
          QStringLiteral("Установки → Документы → Накладные → Чеки ТЗ → Скидки")}},
        {"coupon types", coupons.get(),
         [&](bool on) { GetAppIniFile()->SetCashDiscountCouponsPrintScript(on ? QStringLiteral("coupon.pas") : QString()); },
         {QStringLiteral("Купоны не выдаются"), QStringLiteral("Скрипт печати скидочного купона"),
          QStringLiteral("Установки → Документы → Накладные → Чеки ТЗ → Периферия")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A label inside a hidden window is never visible, so without this the first check would
        // fail and the last one would pass for nothing.
        c.Form->show();
        c.Set(false);
        // The list is reread after each change of the switch, and the label is checked only after
        // that.
        c.Form->ActionOpen->trigger();
        ASSERT_TRUE(c.Form->LabelNeeds->isVisible());
        for (const QString &t : c.Said)
            EXPECT_TRUE(c.Form->LabelNeeds->text().contains(t)) << c.Form->LabelNeeds->text().toStdString();
        c.Set(true);
        c.Form->ActionOpen->trigger();
        EXPECT_FALSE(c.Form->LabelNeeds->isVisible()) << c.Form->LabelNeeds->text().toStdString();
    }

    // The switch on: the desk of the storage sells the goods at the rule's discount; off, at its price.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Set before the desk is created, and every pass has its own desk, so the receipt starts
        // empty and one scan gives exactly one row.
        ini->SetCheckFixedDiscounts(on);
        TCashDesk desk;
        desk.Receipt().SetCurrStorage(S[1]);
        desk.OpenNaklad();
        desk.Rows().SetBarCode(QStringLiteral("4600000000017"));
        ASSERT_EQ(desk.Receipt().Table().RecordCount(), 1) << hints().join(u'\n').toStdString();
        // The lot costs 100 and the rule takes 10 percent: 100 - 10 = 90 with the switch on, the
        // plain 100 with it off.
        EXPECT_EQ(desk.Receipt().Table().FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromInt(on ? 90 : 100));
    }
}

// A barcode discount without a storage acts in no receipt: the editor says so and keeps it open.
TEST_F(retail_books_window, BarcodeDiscountEditorRequiresTheStorage)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    int shown = 0;
    std::function<void(TEditRosnDiscountsByBarcodesForm *)> step = [&](TEditRosnDiscountsByBarcodesForm *d) {
        ++shown;
        if (shown == 1) {
            // Barcode and percent are filled in, so the missing storage is the only reason left
            // for a refusal.
            d->EditBarcode->setText(QStringLiteral("2000000000015"));
            d->EditPercent->setText(QStringLiteral("-5"));
            // Waits for the editor to come up again after the refusal; that second showing is
            // cancelled in the other branch.
            OnModal<TEditRosnDiscountsByBarcodesForm>(step);
            d->BtnOk->click();
        } else {
            d->BtnCancel->click();
        }
    };
    OnModal<TEditRosnDiscountsByBarcodesForm>(step);
    // The call returns only when the editor has been closed for good; 0 stands for nothing saved.
    EXPECT_EQ(SaveDiscountByBarcodeDialog(0, nullptr), 0);
    EXPECT_EQ(shown, 2);
    // last() needs a non-empty list, so the test stops here if no hint was given.
    ASSERT_FALSE(hints().isEmpty());
    EXPECT_TRUE(hints().last().startsWith(QStringLiteral("Не указан склад"))) << hints().last().toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from discount_barcode")), 0);
}
