// The goods card offscreen on a real database: the lists it fills when created, the typing
// helpers, the scanner, and a stored item shown and saved again through the goods element.
#include "../GoodsFixture.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "TreeViewHelperRef.h"
#include "PrivateProgramFolder.h"
#include "ScannerReceiver.h"
#include "TovarInfoUnit.h"
#include "p2RefGoodsGroupsUnit.h"
#include "p2RefProducersUnit.h"
#include "p2EditProducersUnit.h"
#include "RefFormRegistry.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"
#include "p2EditGoodsUnit.h"
#include "p2RefElementGoodsUnit.h"
#include "zvComboEdit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QActionGroup>
#include <QToolButton>
#include <QTabBar>
#include <QTest>

namespace {

// Returns the entries in the order the combo box shows them. Comparing the whole list lets a test
// catch a wrong order, a duplicate or a missing blank entry, which a count would let through.
QStringList items(QComboBox *c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

// The real dialog host whose "person" notes the picker and chooses the row with ID Pick.
class PickRowHost : public TRefDialogHostQt
{
public:
    // Set by the test before the picker opens, because ShowModal reads it during the click that
    // opens the picker.
    qint64 Pick = 0;
    // Object name of the filter action that was checked when the list opened, or empty if none
    // was. A test reads it after the click to see which filter the caller asked for.
    QString Ticked;
    // Runs in place of a blocking dialog: it makes the choice at once and returns. False means
    // nothing was chosen, either because the form is not a Tp2RefForm or because no row has the ID
    // in Pick.
    bool ShowModal(QObject *Form) override
    {
        auto *f = qobject_cast<Tp2RefForm *>(Form);
        if (!f)
            return false;
        // Noted before the refresh, so it is the filter the caller opened the list with.
        Ticked = f->FilterGroup->checkedAction() ? f->FilterGroup->checkedAction()->objectName() : QString();
        f->ActionRefreshExecute();
        // All rows are fetched first so that the search by ID covers the whole list and not just
        // the rows loaded so far.
        f->Table->FetchAll();
        if (!f->Table->LocateID(Pick))
            return false;
        // Selects the current row, so it must come after LocateID has moved to the wanted one.
        f->ActionSelectExecute();
        return true;
    }
};

// Installs a picking host for the scope.
struct PickerScope
{
    // Shared ownership lets the test go on setting Pick and reading Ticked while the same object
    // is installed as the dialog host.
    std::shared_ptr<PickRowHost> Host = std::make_shared<PickRowHost>();
    std::shared_ptr<IRefDialogHost> Previous;
    PickerScope()
    {
        // Both registrations come before the swap, so the picking host is the last one set and
        // Previous holds whatever host was in place after them.
        RegisterRefDialogHost();
        RegisterOrgsBooks();
        Previous = SetRefDialogHost(Host);
    }
    // Puts the earlier host back even when an ASSERT leaves the test early, so later tests do not
    // get the picking host.
    ~PickerScope() { SetRefDialogHost(Previous); }
};

} // namespace

// Adds nothing to the base fixture; it gives the card tests a suite name of their own.
class goods_card : public goods
{
};

// A fresh database lists the rate 0 in its enumeration too: the card offers it once.
TEST_F(goods_card, TheVatRateZeroIsOfferedOnce)
{
    // The rows must be in the table before the form is constructed, since the lists are filled at
    // creation. NDS names 0 itself and must still give 0, 10, 20. MAXPERCENT is stored as 5;0 and
    // must give 0, 5, so the zero comes first wherever the row has it.
    Exec(QStringLiteral("insert into enums (name, fvalues) values ('NDS', '0;10;20')"));
    Exec(QStringLiteral("insert into enums (name, fvalues) values ('MAXPERCENT', '5;0')"));
    TEditGoodsForm form;
    EXPECT_EQ(items(form.EditNDS), (QStringList{QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20")}));
    EXPECT_EQ(items(form.EditMaxProcent), (QStringList{QStringLiteral("0"), QStringLiteral("5")}));
}

TEST_F(goods_card, CreationFillsTheListsAndShowsTheItemsGroups)
{
    // УП is inserted twice on purpose: the unit list must show it once.
    for (const char *u : {"УП", "ШТ", "УП"})
        Exec(QStringLiteral("insert into units (smallname_ru) values (:n)"), {QString::fromUtf8(u)});
    // This unit has a name but no smallname_ru, so the list has to fall back to the name.
    Exec(QStringLiteral("insert into units (name) values ('флакон')"));
    Exec(QStringLiteral("insert into enums (name, fvalues) values ('NDS', '10;20')"));
    const qint64 cat = Category();
    // Two groups in one category are needed to show that checking one unchecks the other. The
    // group with code 12 made next gets no category and must stay out of the tree.
    const qint64 g1 = Group(QString(), cat), g2 = Group(QString(), cat);
    Group(QStringLiteral("12"));
    const qint64 item = NewGoods(QStringLiteral("Аспирин"));
    // The item is linked to g2 and not to g1, so a card that simply checked the first group would
    // fail below.
    Exec(QStringLiteral("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr)"), {item, g2});

    TEditGoodsForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Товар"));
    EXPECT_EQ(items(form.EditED), (QStringList{QString(), QStringLiteral("УП"), QStringLiteral("ШТ"), QStringLiteral("флакон")}));
    EXPECT_EQ(items(form.EditNNBox_Type), (QStringList{QString(), QStringLiteral("Открытая"), QStringLiteral("Закрытая")}));
    // The enumeration here holds 10;20, so the leading 0 is added by the card itself.
    EXPECT_EQ(items(form.EditNDS), (QStringList{QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20")}));
    EXPECT_EQ(form.findChild<QLineEdit *>(QStringLiteral("EditBox"))->maxLength(), 50);
    EXPECT_EQ(form.PageControl->count(), 9);
    EXPECT_EQ(form.PageControl->tabText(0), QStringLiteral("Основные"));
    // Only categories, no code-group section; each starts with its "[Не указано]" choice.
    ASSERT_NE(form.GoodsGroups, nullptr);
    EXPECT_TRUE(form.GoodsGroups->UseNull);
    EXPECT_TRUE(form.GoodsGroups->RadioCheck);
    TTreeNode *root = form.GoodsGroups->Model()->Root();
    ASSERT_EQ(root->ChildCount(), 1);
    TTreeNode *cat0 = root->Child(0);
    EXPECT_EQ(cat0->Data.ID, cat);
    // Three children: the "[Не указано]" choice, then g1 and g2.
    ASSERT_EQ(cat0->ChildCount(), 3);
    EXPECT_EQ(cat0->Child(0)->Data.ID, 0);
    // The "[Не указано]" node has ID 0, yet this lookup by ID does not return it. That is why the
    // test reaches it as Child(0).
    EXPECT_EQ(form.GoodsGroups->FindNode(0, true), nullptr);
    for (int i = 0; i < cat0->ChildCount(); ++i)
        EXPECT_EQ(cat0->Child(i)->CheckType, TCheckType::ctRadioButton);

    Tp2RefElementGoods e;
    // The ID has to be set first: OnGetValues fills the form from the item the element points at.
    e.SetIDInt(item);
    e.OnGetValues(&form);
    for (int i = 0; i < cat0->ChildCount(); ++i) {
        const qint64 id = cat0->Child(i)->Data.ID;
        // The loop also visits "[Не указано]", whose ID 0 differs from g2, so it must be unchecked
        // while the item has a group.
        EXPECT_EQ(IsCheckedState(cat0->Child(i)->CheckState), id == g2) << id;
    }
    // One group per category: checking the other unchecks the first.
    form.GoodsGroups->Model()->UserSetCheck(form.GoodsGroups->FindNode(g1, false), true);
    // The checked groups are read back as text. With g1 checked the value is its ID alone, which
    // shows that g2 was dropped.
    EXPECT_EQ(form.ReadGoodsCard().value(QStringLiteral("ListGoodsGroups")).toString(), QString::number(g1));
    // "[Не указано]" leaves the category without a group.
    form.GoodsGroups->Model()->UserSetCheck(cat0->Child(0), true);
    // The choice with ID 0 adds nothing to the list: the result is an empty string, not "0".
    EXPECT_EQ(form.ReadGoodsCard().value(QStringLiteral("ListGoodsGroups")).toString(), QString());
    // An item without groups shows "[Не указано]" chosen.
    e.SetIDInt(NewGoods(QStringLiteral("Анальгин")));
    // The same form is filled a second time, so the tree has to show the new item's state and keep
    // nothing of the previous one.
    e.OnGetValues(&form);
    EXPECT_TRUE(IsCheckedState(cat0->Child(0)->CheckState));
    EXPECT_FALSE(IsCheckedState(form.GoodsGroups->FindNode(g2, false)->CheckState));
}

// The producer and the barcode are one click away: their page follows the first one, its tab
// whole in sight on the card as it opens; the other pages keep their order.
TEST_F(goods_card, ProducerAndBarcodeAreOneClickAway)
{
    TEditGoodsForm form;
    // The form has to be shown: tab rectangles need a finished layout, and isVisible() is false
    // for children of a hidden window.
    form.show();
    QTabBar *bar = form.PageControl->tabBar();
    QStringList order;
    for (int i = 0; i < bar->count(); ++i)
        order << form.PageControl->widget(i)->objectName();
    // Pages are compared by object name, so the order is checked independently of the captions.
    EXPECT_EQ(order, (QStringList{"TabMain", "TabProducer", "TabAttributes", "TabGroups", "TabInfo", "TabPharma",
                                  "TabAlcohol", "TabScales", "TabNames"}));
    const int producer = form.PageControl->indexOf(form.findChild<QWidget *>(QStringLiteral("TabProducer")));
    // An assertion that stops the test, because the tab rectangle and the click below rely on this
    // index.
    ASSERT_EQ(producer, 1);
    EXPECT_TRUE(bar->rect().contains(bar->tabRect(producer)));
    // The tab must be at least as wide as its caption, otherwise the text would be cut short even
    // with the tab inside the bar.
    EXPECT_GE(bar->tabRect(producer).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(producer)));
    // A real click in the middle of the tab rather than setCurrentIndex, so the test also proves
    // the tab can be hit.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(producer).center());
    EXPECT_EQ(form.PageControl->currentIndex(), producer);
    // Widgets on a page that is not current report themselves invisible, so these two checks
    // confirm that the page really opened.
    EXPECT_TRUE(form.EditProducer->isVisible());
    EXPECT_TRUE(form.EditBarcode->isVisible());
}

TEST_F(goods_card, TypingHelpers)
{
    // The codes are prefixes of one another, so the code "12345" below matches all three groups
    // and the choice between them is tested.
    for (qint64 id : {1, 12, 123})
        Exec(QStringLiteral("insert into goods_groups (id, code, name) values (:id, :c, 'g')"), {id, QString::number(id)});
    TEditGoodsForm form;
    // One row of the table: name is typed into EditName, act runs, then target must hold expected.
    // The target is EditName itself for conversions and another field for copies.
    struct Case
    {
        const char *what;
        QString name;
        std::function<void()> act;
        QLineEdit *target;
        QString expected;
    };
    // "lower" keeps the first letter capital: АСПИРИН ТАБ. becomes Аспирин таб. "cyrillic" turns
    // Latin letters into Cyrillic ones, so H, e, l, l, o become Н, е, л, л, о.
    const Case cases[] = {
        {"upper", QStringLiteral("Аспирин таб."), [&] { form.BtnToUpper->click(); }, form.EditName, QStringLiteral("АСПИРИН ТАБ.")},
        {"lower", QStringLiteral("АСПИРИН ТАБ."), [&] { form.BtnToLower->click(); }, form.EditName, QStringLiteral("Аспирин таб.")},
        {"cyrillic", QStringLiteral("Hello"), [&] { form.SpeedButton11->click(); }, form.EditName, QStringLiteral("Нелло")},
        {"mnn button", QStringLiteral("Аспирин"), [&] { form.SpButtonDoRegister->click(); }, form.EditMNN, QStringLiteral("Аспирин")},
        {"mnn double click", QStringLiteral("Цитрамон"), [&] { form.EditMNNDblClick(); }, form.EditMNN, QStringLiteral("Цитрамон")},
        {"short name", QStringLiteral("Анальгин"), [&] { form.SpeedButton4->click(); }, form.EditName_SMALL, QStringLiteral("Анальгин")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The name is set anew for each row, so no row depends on what the previous one left in
        // the shared form.
        form.EditName->setText(c.name);
        c.act();
        EXPECT_EQ(c.target->text(), c.expected);
    }

    // The next code of the code group of "12345" (group 123); an empty code asks the empty group.
    form.EditCODE->setText(QStringLiteral("12345"));
    form.SpeedButton1->click();
    // 12345 begins with 1, 12 and 123; the longest match wins and 1 is appended to it, giving
    // 1231. Group 12 would have given 121.
    EXPECT_EQ(form.EditCODE->text(), QStringLiteral("1231"));
    form.EditCODE->setText(QString());
    form.SpeedButton1->click();
    // The expected text comes from the element's own method, so the check is that the button
    // passes an empty code on and shows the answer, whatever that answer is.
    Tp2RefElementGoods direct;
    EXPECT_EQ(form.EditCODE->text(), direct.getNextCODEFromGroup(QString()));

    // A scanned code while the card is the active window.
    form.show();
    QApplication::setActiveWindow(&form);
    form.activateWindow();
    QApplication::processEvents();
    // Whether a window becomes active depends on the platform Qt runs on, so the scanner part runs
    // just where activation took effect.
    if (form.isActiveWindow()) {
        EXPECT_TRUE(InjectScannedCode(QStringLiteral("4601234567890")));
        EXPECT_EQ(form.EditBarcode->text(), QStringLiteral("4601234567890"));
        // The scan also brings up the page with the barcode field, so the user sees where the code
        // went.
        EXPECT_EQ(form.PageControl->tabText(form.PageControl->currentIndex()), QStringLiteral("Производитель"));
    }
}

TEST_F(goods_card, StoredItemShownAndSavedAgain)
{
    const qint64 producer = Id(QStringLiteral("insert into producers (name) values ('Фармстандарт') returning id"));
    // formpos is a position counted from 1 in the name: in "Аспирин таб. 500мг" the word "500мг"
    // starts at character 14.
    const qint64 item = Id(QStringLiteral("insert into goods (name, formpos, maxdiscount, nds, id_producers, dnmr, units) "
                                          "values ('Аспирин таб. 500мг', 14, -15, 10, :p, 10, 'УП') returning id"),
                           {producer});
    TEditGoodsForm form;
    Tp2RefElementGoods e;
    e.SetIDInt(item);
    e.OnGetValues(&form);
    form.show();
    QApplication::processEvents();
    // The slider works in pixels of the name's font, so reading 14 back after layout shows that
    // the character position survived the conversion.
    EXPECT_EQ(form.FormPos(), 14);
    EXPECT_EQ(form.findChild<QLineEdit *>(QStringLiteral("EditMaxDiscount"))->text(), QStringLiteral("-15"));
    EXPECT_EQ(form.EditNDS->currentText(), QStringLiteral("10"));
    EXPECT_EQ(form.EditED->currentText(), QStringLiteral("УП"));
    // Saving takes two steps: OnSetValues takes the values from the form, then Update writes them.
    // Nothing was edited in between, so the row must come out as it was inserted.
    e.OnSetValues(&form);
    e.Update();
    // Read straight from the table, so a value kept in the element but not written would be
    // noticed.
    const fb::VarArr row = uib::UIBQueryValuesDB(
        QStringLiteral("select formpos, maxdiscount, nds, id_producers, dnmr, units from goods where id = :id"), {item}, db());
    EXPECT_EQ(row[0].toInt(), 14);
    EXPECT_EQ(row[1].toInt(), -15);
    EXPECT_EQ(row[2].toInt(), 10);
    EXPECT_EQ(row[3].toInt64(), producer);
    EXPECT_EQ(row[4].toInt(), 10);
    EXPECT_EQ(row[5].toString(), QStringLiteral("УП"));

    // The mark moved by the user snaps to the start of a word; past the end it stays.
    form.EditFormPos->setMaximum(10000);
    // Turns a piece of the name into the slider value at its right edge, measured in the font of
    // EditName.
    const auto width = [&](const QString &t) { return form.EditName->fontMetrics().horizontalAdvance(t); };
    // "Аспирин та" ends inside the word "таб.", so the mark must go back to that word's first
    // letter, character 9.
    form.EditFormPos->setValue(width(QStringLiteral("Аспирин та")));
    // Emits actionTriggered without moving the slider. Together with the sliderReleased sent by
    // hand it stands for a user's drag, since setValue alone sends neither signal.
    form.EditFormPos->triggerAction(QAbstractSlider::SliderNoAction);
    emit form.EditFormPos->sliderReleased();
    EXPECT_EQ(form.FormPos(), 9);
    form.EditFormPos->setValue(width(QStringLiteral("Аспирин таб. 500мг")) + 50);
    emit form.EditFormPos->sliderReleased();
    // The name has 18 characters, so a mark beyond the text reads as 19, one past the last
    // character, and is not pulled back to a word.
    EXPECT_EQ(form.FormPos(), 19);
}

class goods_books : public goods
{
protected:
    // The private folder is chosen before the base set-up so that settings are kept there from the
    // start. The groups list remembers its category, so its section is erased; otherwise a choice
    // left by an earlier run would change the first list the test sees.
    void SetUp() override
    {
        UsePrivateProgramFolder();
        goods::SetUp();
        GetAppIniFile()->EraseSection(QStringLiteral("tP2RefGoodsGroupsForm"));
    }
    // Collects one field over the whole list, in list order. With display set it takes the text
    // shown in the grid instead of the stored value, such as V for 1. It leaves the table past its
    // last row.
    static QStringList column(Tp2RefForm &f, const char *field, bool display = false)
    {
        QStringList out;
        f.Table->FetchAll();
        for (f.Table->First(); !f.Table->Eof(); f.Table->Next()) {
            const Field *x = f.Table->FieldByName(QString::fromLatin1(field));
            out << (display ? x->DisplayText() : x->AsString()).trimmed();
        }
        return out;
    }
};

TEST_F(goods_books, GroupsListByCategoryAndProducersList)
{
    const qint64 cat = Id(QStringLiteral("insert into goods_groups_cat (name) values ('Формы') returning id"));
    // This group has a code and no category, so it belongs under "Кодовые группы"; the next one is
    // the other way round and must appear under its category.
    Exec(QStringLiteral("insert into goods_groups (name, code) values ('Кодовая', '5')"));
    Exec(QStringLiteral("insert into goods_groups (name, id_goods_groups_cat, isdisabled) values ('Таблетки', :c, 1)"), {cat});
    {
        // The inner scope destroys this form before the next is created, so the second one can
        // know the category only from what was saved.
        std::unique_ptr<tP2RefGoodsGroupsForm> f(CreateRefForm<tP2RefGoodsGroupsForm>(nullptr));
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Справочник групп товаров"));
        EXPECT_EQ(f->EditGoodsGroupsCat->itemText(0), QStringLiteral("Кодовые группы"));
        EXPECT_EQ(column(*f, "NAME"), QStringList{QStringLiteral("Кодовая")});
        f->EditGoodsGroupsCat->setCurrentIndex(1);
        // Changing the category must reload the list by itself; the test calls no refresh.
        EXPECT_EQ(column(*f, "NAME"), QStringList{QStringLiteral("Таблетки")});
        EXPECT_EQ(column(*f, "ISDISABLED", true), QStringList{QStringLiteral("V")});
    }
    // The choice is kept for the next list.
    std::unique_ptr<tP2RefGoodsGroupsForm> again(CreateRefForm<tP2RefGoodsGroupsForm>(nullptr));
    EXPECT_EQ(again->EditGoodsGroupsCat->currentIndex(), 1);

    Exec(QStringLiteral("insert into producers (name, isparent) values ('Концерн', 1)"));
    Exec(QStringLiteral("insert into producers (name) values ('Завод')"));
    std::unique_ptr<tP2RefProducersForm> p(CreateRefForm<tP2RefProducersForm>(nullptr));
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Справочник производителей товаров"));
    // Two passes over the same list, so marks and names share their indexes and the checks do not
    // depend on which producer comes first.
    QStringList marks = column(*p, "ISPARENT", true), names = column(*p, "NAME");
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(marks[names.indexOf(QStringLiteral("Концерн"))], QStringLiteral("V"));
    // A producer without the flag shows empty text rather than 0.
    EXPECT_EQ(marks[names.indexOf(QStringLiteral("Завод"))], QString());
}

TEST_F(goods_books, AnnotationWindow)
{
    const qint64 a = Id(QStringLiteral("insert into goods (name, info) values ('A', 'про A') returning id"));
    const qint64 b = Id(QStringLiteral("insert into goods (name, info) values ('B', 'про B') returning id"));
    ShowTovarInfo(a);
    // A QPointer turns null when its window is destroyed, which is what the closing check further
    // down relies on.
    QPointer<TTovarInfoForm> f = TovarInfoForm();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("О товаре.."));
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f->Memo->toPlainText(), QStringLiteral("про A"));
    EXPECT_FALSE(f->SpeedButtonSave->isEnabled());
    f->Memo->setPlainText(QStringLiteral("правка"));
    EXPECT_TRUE(f->SpeedButtonSave->isEnabled());
    FollowTovarInfo(a); // the same item keeps the edit
    EXPECT_EQ(f->Memo->toPlainText(), QStringLiteral("правка"));
    f->SpeedButtonSave->click();
    EXPECT_EQ(Value(QStringLiteral("select info from goods where id = :id"), {a}).toString(), QStringLiteral("правка"));
    EXPECT_FALSE(f->SpeedButtonSave->isEnabled());

    FollowTovarInfo(b); // another item: its text, no save panel
    EXPECT_EQ(f->Memo->toPlainText(), QStringLiteral("про B"));
    // isVisibleTo asks whether the panel itself is hidden, regardless of whether the window is on
    // screen.
    EXPECT_FALSE(f->Panel->isVisibleTo(f));

    // Deleted meanwhile by another attachment: the alert and no new row.
    f->Memo->setPlainText(QStringLiteral("потеряно"));
    Exec(QStringLiteral("delete from goods where id = :id"), {b});
    // Counted after the delete, so a save that inserted the item again would raise the number.
    const qint64 rows = Value(QStringLiteral("select count(*) from goods")).toInt64();
    f->SpeedButtonSave->click();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods")).toInt64(), rows);
    bool alerted = false;
    // Searches all recorded messages, since the alert need not be the first or last one.
    for (const UiRecord &r : FPort->Records())
        alerted = alerted || r.Text == QStringLiteral("Указанный ID = ") + QString::number(b) + QStringLiteral(" не существует");
    EXPECT_TRUE(alerted);

    // Item 0 writes nothing; closing frees the window and the next call makes a new one.
    FollowTovarInfo(0);
    f->Memo->setPlainText(QStringLiteral("ничего"));
    f->SpeedButtonSave->click();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from goods where info = 'ничего'")).toInt(), 0);
    f->close();
    // No event loop runs here, so the deferred deletion posted on closing has to be delivered by
    // hand before the pointer can be checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f);
    EXPECT_EQ(TovarInfoForm(), nullptr);
    ShowTovarInfo(a);
    ASSERT_NE(TovarInfoForm(), nullptr);
    // The new window reads the text saved earlier from the database, not the "ничего" typed into
    // the closed one.
    EXPECT_EQ(TovarInfoForm()->Memo->toPlainText(), QStringLiteral("правка"));
    // Deleted by hand because no scope owns the window; otherwise it would stay open into the next
    // test.
    delete TovarInfoForm();
}

TEST_F(goods_card, ScreenshotOfARealisticCard)
{
    const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
    // The country hangs on the producer, not on the item, so the card has to follow id_producers
    // and then id_countries to show it.
    const qint64 producer = Id(QStringLiteral("insert into producers (name, id_countries) values ('Фармстандарт', :c) returning id"), {country});
    Exec(QStringLiteral("insert into goods_groups (id, code, name) values (101, '101', 'Анальгетики')"));
    Exec(QStringLiteral("insert into units (smallname_ru) values ('УП')"));
    const QString name = QStringLiteral("Парацетамол таб. 500мг №20");
    const qint64 item = Id(QStringLiteral("insert into goods (name, code, formpos, nds, id_producers, units, dnmr, barcode, mnn) "
                                          "values (:n, '1010001', 13, 10, :p, 'УП', 2, '4601234567890', 'Парацетамол') returning id"),
                           {name, producer});
    TEditGoodsForm form;
    Tp2RefElementGoods e;
    e.SetIDInt(item);
    e.OnGetValues(&form);
    form.show();
    QApplication::processEvents();
    // "Парацетамол" takes 11 characters and the space is the 12th, so "таб." starts at 13.
    EXPECT_EQ(form.FormPos(), 13);
    EXPECT_EQ(form.EditCountry->text(), QStringLiteral("Россия"));
    const QString dir = vex::test::BinaryDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    // The picture is for a person to look at; the test itself checks just that it could be
    // written.
    EXPECT_TRUE(form.grab().save(dir + QStringLiteral("/goods_card.png")));
}

TEST_F(goods_card, ProducerChosenThroughThePickerFillsProducerAndCountry)
{
    UsePrivateProgramFolder();
    const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
    // A second producer, without a country, so that taking an arbitrary row instead of the one
    // with the wanted ID would show.
    Id(QStringLiteral("insert into producers (name) values ('Байер') returning id"));
    const qint64 producer =
        Id(QStringLiteral("insert into producers (name, id_countries) values ('Фармстандарт', :c) returning id"), {country});
    PickerScope picker;
    // Must be set before the click: DoClick goes through the host's ShowModal and has the result
    // when it returns.
    picker.Host->Pick = producer;
    TEditGoodsForm form;
    form.EditProducer->DoClick();
    EXPECT_EQ(BoundID(form.EditProducer), producer);
    EXPECT_EQ(form.EditProducer->text(), QStringLiteral("Фармстандарт"));
    EXPECT_EQ(form.EditCountry->text(), QStringLiteral("Россия"));
    // The card hands over the producer's ID, not the name displayed in the field.
    EXPECT_EQ(form.ReadGoodsCard().value(QStringLiteral("EditProducer")).toInt64(), producer);
}

TEST_F(goods_card, ProducersParentPickerOpensWithOnlyParentsTicked)
{
    UsePrivateProgramFolder();
    const qint64 head = Id(QStringLiteral("insert into producers (name, isparent) values ('Холдинг', 1) returning id"));
    // A producer that is not a parent, so the list holds a row the filter is meant to leave out.
    Id(QStringLiteral("insert into producers (name) values ('Фабрика') returning id"));
    PickerScope picker;
    picker.Host->Pick = head;
    TEditProducersForm form;
    auto *parent = form.findChild<TzvComboEdit *>(QStringLiteral("EditParent"));
    ASSERT_NE(parent, nullptr);
    parent->DoClick();
    // Shows that the parent field opened the list with this filter already on; the host itself
    // ticks nothing.
    EXPECT_EQ(picker.Host->Ticked, QStringLiteral("FilterOnlyIsParent"));
    EXPECT_EQ(BoundID(parent), head);
}
