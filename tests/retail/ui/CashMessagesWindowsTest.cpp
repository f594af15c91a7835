// The notification prompt, the notification book and the related-goods book offscreen on a real
// database, the receipt window's "Уведомл." and "Допродажи", and the pictures a person looks at
// (VEX_SCREENSHOT_DIR, else the build folder's "screenshots").
#include "LotsSeed.h"
#include "MainWindowFixture.h"
#include "ModalSteps.h"
#include "RightsGate.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CashDesk.h"
#include "CashMessages.h"
#include "CashMessagesBook.h"
#include "CashUnit.h"
#include "EditCashMessageLinkUnit.h"
#include "Field.h"
#include "FormatSettings.h"
#include "GetCashMessagesUnit.h"
#include "GoodsJoinCardsUnit.h"
#include "GoodsJoinCash.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "RefCashMessagesUnit.h"
#include "RegisterRetail.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "QStringPrinter.h"

using namespace Qt::StringLiterals;

namespace {

// Returns the full path for a picture and creates its folder on the way, because QPixmap::save()
// does not make missing directories. An environment variable that is set but empty counts as
// unset.
QString messagesShot(const QString &name)
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Builds a prompt entry in memory, so the prompt can be tested without storing notifications;
// fields other than the id and the text keep their defaults.
TCashMessage messageEntry(qint64 id, const QString &text)
{
    TCashMessage e;
    e.id = id;
    e.msg_text = text;
    return e;
}

} // namespace

// SetUp() seeds one storage with three goods in stock and a non-admin user. A test then opens
// either the main window with a book in it or the cash window, and TearDown() takes down whichever
// exists. Questions and hints go through port, where a test queues answers beforehand and reads
// the hints afterwards.
class retail_messages_window : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        RegisterCashUnit();
        RegisterCashMessages();
        LotsSeed s(db());
        St = s.Org(u"Аптека на Садовой"_s, true);
        // Dropping the fraction leaves a whole date, so the invoice is dated three days back
        // whatever the time of the run.
        const qint64 inv = s.Invoice(St, std::floor(dt::Now()) - 3);
        Aspirin = s.Goods(u"Аспирин 500 мг"_s);
        Bint = s.Goods(u"Бинт стерильный 7x14"_s);
        Vata = s.Goods(u"Вата 100 г"_s);
        for (qint64 g : {Aspirin, Bint, Vata})
            s.NewLot(inv, g, 10, 1, 50, u"A1"_s);
        GetAppIniFile()->SetCurrentStorage(St);
        // Group 12 has no admin flag. The rights test attaches its policy row to the same number,
        // so the two must stay equal.
        exec(u"insert into db_users_groups (id, name, admins) values (12, 'Кассиры', 0)"_s);
        AddProgramUser(db(), u"kassir"_s, AdminPassword, 12);
    }
    // Windows go first, then the process-wide registrations, and the base fixture last, so nothing
    // still open outlives what it was opened on.
    void TearDown() override
    {
        // Tests that never open the cash window leave this pointer null, and deleting null does
        // nothing.
        delete cash;
        if (main) {
            for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
                w->close();
            main.reset();
        }
        // Objects released with deleteLater() wait for an event loop, and none runs here. Sending
        // the deferred deletes by hand destroys them before the base fixture is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The prompt, the known forms and the action handlers are global to the process; clearing
        // them keeps one test's setup out of the next.
        SetCashMessagesPrompt({});
        ClearKnownForms();
        UnregisterActionHandler(u"ActionREfCashMessages"_s);
        UnregisterActionHandler(u"ActionGoodsJoinCash"_s);
        MainWindowTest::TearDown();
    }
    // Gives the hint texts recorded since the last port->Clear(). Tests that compare the whole
    // list clear the port first, others look only at the last entry or search for one.
    QStringList hints()
    {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            r << u.Text;
        return r;
    }
    qint64 count(const QString &sql) { return uib::UIBQueryValueDB(sql, {}, db()).toInt64(); }
    // Connects before the window is built, so the window starts under the given user. Both users
    // share AdminPassword, so the name is enough.
    void openMain(const QString &user)
    {
        connectAs(user, AdminPassword);
        main = std::make_unique<TMainVexlagerForm>(false);
        main->resize(1200, 700);
        main->show();
    }
    // Triggers the menu action and takes the MDI child that became active. The result is null if
    // no child is active or if it holds another class, so callers assert on it first. The widget
    // stays owned by its subwindow.
    template <class T> T *openBook(const char *action)
    {
        main->Action(QString::fromLatin1(action))->trigger();
        QMdiSubWindow *sub = main->MdiArea()->activeSubWindow();
        return sub ? qobject_cast<T *>(sub->widget()) : nullptr;
    }
    // The connection and the ini flag are set before the form is constructed. The fixture keeps
    // the form and TearDown() deletes it, so call this once per test.
    TCashForm *openCash()
    {
        connectAs(u"admin"_s, AdminPassword);
        GetAppIniFile()->WriteBool(u"TCashForm"_s, u"CheckNotKassa"_s, true);
        cash = new TCashForm;
        cash->resize(1200, 640);
        cash->show();
        cash->NewOpen();
        return cash;
    }
    // Handling one event can post another, as a resize leads to a new layout, so several passes
    // are made; the fixed number keeps the wait bounded.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    qint64 St = 0, Aspirin = 0, Bint = 0, Vata = 0;
    std::unique_ptr<TMainVexlagerForm> main;
    // A QPointer turns null when the form is destroyed elsewhere, which keeps TearDown() from
    // deleting it twice.
    QPointer<TCashForm> cash;
};

// Auto is passed to NeedModalResult. It changes the captions, the default button and the result of
// ButtonContinue (1 or 8), while F3 gives 8 and Stop or Escape gives 2 in both modes.
TEST_F(retail_messages_window, PromptButtonsOfBothModes)
{
    struct Case
    {
        bool Auto;
        QString Continue, Stop;
        int ContinueResult;
        bool ContinueIsDefault;
    } cases[] = {
        {true, u"Продолжить сохранение чека\r\n(ENTER) или (F3)"_s, u"Остановиться и добрать товары\r\n(ESC)"_s, 1, true},
        {false, u"Пробить чек\r(F3)"_s, u"Продолжить\r(ENTER) или (ESC)"_s, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Auto ? "automatic" : "on demand");
        // Each call uses a new form, so a result left by one press cannot satisfy the next check.
        // open() does not block, which lets the callback act on the visible form before result()
        // is read.
        auto press = [&](const std::function<void(TGetCashMessagesForm &)> &how) {
            TGetCashMessagesForm f;
            f.NeedModalResult = c.Auto;
            f.SetMessages({messageEntry(1, u"Текст"_s)});
            f.open();
            how(f);
            return f.result();
        };
        EXPECT_EQ(press([&](TGetCashMessagesForm &f) {
                      EXPECT_EQ(f.windowTitle(), u"Обратите внимание:"_s);
                      // The captions contain line breaks and are read from the "caption" property,
                      // not from the button's text().
                      EXPECT_EQ(f.ButtonContinue->property("caption").toString(), c.Continue);
                      EXPECT_EQ(f.ButtonStop->property("caption").toString(), c.Stop);
                      EXPECT_EQ(f.ButtonContinue->isDefault(), c.ContinueIsDefault);
                      // Exactly one button is the default, matching the captions: Enter continues
                      // in the automatic mode and stops in the other.
                      EXPECT_EQ(f.ButtonStop->isDefault(), !c.ContinueIsDefault);
                      EXPECT_EQ(f.ButtonFont->toolTip(), u"Шрифт"_s);
                      f.ButtonContinue->click();
                  }),
                  c.ContinueResult);
        EXPECT_EQ(press([](TGetCashMessagesForm &f) { f.ButtonStop->click(); }), 2);
        EXPECT_EQ(press([](TGetCashMessagesForm &f) { f.findChild<QAction *>(u"ActionF3"_s)->trigger(); }), 8);
        EXPECT_EQ(press([](TGetCashMessagesForm &f) { QTest::keyClick(&f, Qt::Key_Escape); }), 2);
    }
}

TEST_F(retail_messages_window, PromptStacksLabelsAndWidensForALongLine)
{
    TGetCashMessagesForm f;
    f.NeedModalResult = true;
    f.SetMessages({messageEntry(1, u"Первое"_s), messageEntry(2, u"Второе\r\nв две строки"_s), messageEntry(3, u"Третье"_s)});
    ASSERT_EQ(f.Labels.size(), 3);
    // Kept as the width for short lines, to compare with the long message below.
    const int narrow = f.width();
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(f.Labels[i]->x(), f.Label1->x());
        // Labels follow each other with a gap of 10 pixels: one at y 8 that is 16 high puts the
        // next at 34.
        EXPECT_EQ(f.Labels[i]->y(), f.Labels[i - 1]->y() + f.Labels[i - 1]->height() + 10);
        EXPECT_EQ(f.Labels[i]->font(), f.Label1->font());
    }
    EXPECT_GT(f.Labels[1]->height(), f.Labels[0]->height()) << "two lines are taller than one";
    // The top margin is repeated under the last label. With a margin of 8, a last label at 90 that
    // is 16 high and a panel of 50, the form is 50 + 90 + 16 + 8 = 164 high.
    EXPECT_EQ(f.height(), f.PanelBottom->height() + f.Labels[2]->y() + f.Labels[2]->height() + f.Label1->y());
    // The buttons stand 5 pixels to either side of the middle, 10 apart.
    EXPECT_EQ(f.ButtonContinue->x() + f.ButtonContinue->width() + 5, f.width() / 2);
    EXPECT_EQ(f.ButtonStop->x(), f.width() / 2 + 5);

    TGetCashMessagesForm wide;
    wide.SetMessages({messageEntry(1, QString(u"Длинная строка уведомления "_s).repeated(4))});
    EXPECT_GT(wide.width(), narrow);
    // A long line stretches the form to the label's width plus the left margin on both sides.
    EXPECT_EQ(wide.width(), wide.Label1->x() * 2 + wide.Label1->width());
}

TEST_F(retail_messages_window, PromptFontComesFromAndGoesToItsSection)
{
    TAppIniFile *ini = GetAppIniFile();
    const QString section = u"TGetCashMessagesForm"_s;
    ini->WriteString(section, u"FontName"_s, u"DejaVu Serif"_s);
    ini->WriteInteger(section, u"FontSize"_s, 15);
    // The colour is a decimal number with red in the lowest byte, so 255 is pure red, as the
    // palette check below expects.
    ini->WriteString(section, u"FontColor"_s, u"255"_s);
    ini->WriteBool(section, u"FontStyleItalic"_s, true);
    {
        TGetCashMessagesForm f;
        f.SetMessages({messageEntry(1, u"Первое"_s), messageEntry(2, u"Второе"_s)});
        for (QLabel *l : f.Labels) {
            EXPECT_EQ(l->font().family(), u"DejaVu Serif"_s);
            EXPECT_EQ(l->font().pointSize(), 15);
            EXPECT_TRUE(l->font().italic());
            // No bold key was written, so this also checks that a missing style reads as off.
            EXPECT_FALSE(l->font().bold());
            EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        }
        QFont bigger = f.Label1->font();
        bigger.setPointSize(20);
        bigger.setBold(true);
        bigger.setItalic(false);
        // Taken before the font changes: the form must grow, not merely repaint its labels.
        const int before = f.height();
        f.ApplyFont(bigger);
        EXPECT_EQ(f.Labels[1]->font().pointSize(), 20);
        EXPECT_GT(f.height(), before) << "laid out again for the larger font";
    }
    // Read after the form is destroyed, so the values must have outlived it. The defaults passed
    // here differ from the expected values, so a key that was never written fails the check.
    EXPECT_EQ(ini->ReadInteger(section, u"FontSize"_s, 0), 20);
    EXPECT_TRUE(ini->ReadBool(section, u"FontStyleBold"_s, false));
    EXPECT_FALSE(ini->ReadBool(section, u"FontStyleItalic"_s, true));
    EXPECT_FALSE(ini->ReadBool(section, u"FontStyleUnderline"_s, true));
    EXPECT_FALSE(ini->ReadBool(section, u"FontStyleStrikeOut"_s, true));
    // A QFont carries no colour, so applying one must leave the stored colour as it was.
    EXPECT_EQ(ini->ReadString(section, u"FontColor"_s, QString()), u"255"_s);
}

TEST_F(retail_messages_window, AutomaticPromptOverTheCashWindow)
{
    const struct
    {
        // The messages are saved in the order 3, 1, 2, so the expected list below (indexes 1, 2,
        // 0) can come only from sorting by ShowOrder, not from insertion order.
        int Order;
        const char *Text;
    } messages[] = {{3, "Предложите покупателю витамин C"},
                    {1, "Аспирин: спросите о рецепте врача и напомните о приеме после еды"},
                    {2, "Бинты и вата со скидкой 10% по карте"}};
    openCash();
    for (const auto &m : messages) {
        TCashMessageRec r;
        r.MsgText = QString::fromUtf8(m.Text);
        r.HasShowOrder = true;
        r.ShowOrder = m.Order;
        // An id of 0 adds a new record, and the inner call returns the id that the condition is
        // tied to. The name part is in lower case while the goods is "Аспирин 500 мг", so the
        // match has to ignore case.
        SaveCashMessageLink(0, SaveCashMessage(0, r), cmlNamePart, u"аспирин"_s);
    }
    DM()->Ini()->SetCashMessagesAuto(true);
    TCashDesk &d = cash->Desk();
    d.Rows().SetIDGOODS(Aspirin, false);
    ASSERT_EQ(d.Receipt().Table().RecordCount(), 1);
    cash->RefreshView();
    settle();
    // The checks sit inside the modal handler; without this flag the test would pass even if the
    // prompt never appeared.
    bool shown = false;
    // The handler must be in place before ActionNew is triggered, since the prompt is modal and
    // the handler is what closes it.
    OnModal<TGetCashMessagesForm>([&](TGetCashMessagesForm *f) {
        shown = true;
        settle();
        QStringList texts;
        for (QLabel *l : f->Labels)
            texts << l->text();
        EXPECT_EQ(texts, (QStringList{QString::fromUtf8(messages[1].Text), QString::fromUtf8(messages[2].Text),
                                      QString::fromUtf8(messages[0].Text)}));
        // The prompt drawn over the middle of the cash window.
        QPixmap shot = cash->grab();
        const QPixmap prompt = f->grab();
        QPainter p(&shot);
        p.fillRect(shot.rect(), QColor(0, 0, 0, 60));
        p.drawPixmap((shot.width() - prompt.width()) / 2, (shot.height() - prompt.height()) / 2, prompt);
        // Painting has to end before the pixmap is saved.
        p.end();
        EXPECT_TRUE(shot.save(messagesShot(u"retail_cash_messages_prompt.png"_s)));
        f->ButtonStop->click();
    });
    cash->Action(u"ActionNew"_s)->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(d.Receipt().Table().RecordCount(), 1) << "the receipt stays open";
    // The flag is set although the prompt was answered with Stop, so it records that the check
    // took place, not that the receipt went through.
    EXPECT_TRUE(d.Head().FCAshMessagesAutoChecked);
    DM()->Ini()->SetCashMessagesAuto(false);
}

TEST_F(retail_messages_window, CashWindowMemoAndRelatedGoodsActions)
{
    openCash();
    // Two goods point to the same related one, so the memo below must name it once, not twice.
    InsertGoodsJoin(Aspirin, Vata);
    InsertGoodsJoin(Bint, Vata);
    QAction *offer = cash->Action(u"ActionGoodsJoinCash"_s);
    QAction *messages = cash->Action(u"ActionCashMessages"_s);
    ASSERT_TRUE(offer && messages);
    EXPECT_TRUE(offer->isVisible());
    EXPECT_TRUE(messages->isVisible());
    // Cleared so that the comparison sees only the hint from this trigger; the same is done before
    // the next action.
    port->Clear();
    offer->trigger();
    // With an empty receipt the action ends in a hint instead of opening a window.
    EXPECT_EQ(hints(), QStringList{u"Нет товаров в чеке"_s});
    TCashDesk &d = cash->Desk();
    d.Rows().SetIDGOODS(Aspirin, false);
    d.Rows().SetIDGOODS(Bint, false);
    auto *memo = cash->findChild<QPlainTextEdit *>(u"MemoGoodsJoinCodes"_s);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), u"Вата 100 г"_s);
    port->Clear();
    messages->trigger();
    // This test stores no notifications, so even a filled receipt finds none.
    EXPECT_EQ(hints(), QStringList{u"Нет уведомлений по данному набору товаров"_s});
}

TEST_F(retail_messages_window, NotificationBookListsAndEdits)
{
    openMain(u"admin"_s);
    TCashMessageRec r;
    r.MsgText = u"Первая\r\nВторая\r\nТретья"_s;
    const qint64 id = SaveCashMessage(0, r);
    const qint64 cat = uib::UIBExecSQLDB(u"insert into goods_groups_cat (name) values ('Аптечные') returning id"_s, {}, db(), true).toInt64();
    const qint64 group = uib::UIBExecSQLDB(u"insert into goods_groups (code, name, id_goods_groups_cat) values ('01', 'Перевязка', :c) returning id"_s,
                                           {Variant(cat)}, db(), true)
                             .toInt64();
    // The code of a condition is kept as text, here the group's id; the book turns it into
    // "category : group" for display.
    const qint64 link = SaveCashMessageLink(0, id, cmlGoodsGroup, QString::number(group));
    auto *w = openBook<TRefCashMessagesForm>("ActionREfCashMessages");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Messages->RecordCount(), 1);
    // The grid shows a multi-line text on one row, with each line break written as the character
    // codes #13#10.
    EXPECT_EQ(w->Messages->FieldByName(u"MSG_TEXT"_s)->DisplayText(), u"Первая#13#10Вторая#13#10Третья"_s);
    ASSERT_EQ(w->Links->RecordCount(), 1);
    EXPECT_EQ(w->Links->FieldByName(u"NAME"_s)->AsString(), u"Аптечные : Перевязка"_s);
    EXPECT_EQ(w->Links->FieldByName(u"TYPE_LINK_NAME"_s)->AsString(), u"Товарная группа"_s);
    for (QAction *a : {w->ActionInsert, w->ActionEdit, w->ActionDelete})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // The condition editor: another type empties the value; the name part is asked for.
    w->SetOnLinks(true);
    OnModal<TEditCashMessageLinkForm>([&](TEditCashMessageLinkForm *e) {
        EXPECT_EQ(e->TypeLink(), 4);
        EXPECT_EQ(e->EditCodeLink->text(), u"Аптечные : Перевязка"_s);
        // The list counts from zero and the stored types from one: index 2 is saved as type 3,
        // which the query below confirms.
        e->EditTypeLink->setCurrentIndex(2);
        EXPECT_TRUE(e->CodeLink().isEmpty());
        EXPECT_TRUE(e->EditCodeLink->text().isEmpty());
        // Two answers are queued because the blank one is refused with a hint and the question is
        // asked again; the second, "бинт", is accepted.
        port->PushAnswer(UiAnswer{1, 0, 0, u"  "_s});
        port->PushAnswer(UiAnswer{1, 0, 0, u"бинт"_s});
        e->PickValue();
        EXPECT_EQ(e->CodeLink(), u"бинт"_s);
        // The percent signs are for display only; CodeLink() and the database keep the bare text.
        EXPECT_EQ(e->EditCodeLink->text(), u"%бинт%"_s);
        e->BtnOk->click();
    });
    w->ActionEdit->trigger();
    EXPECT_TRUE(hints().contains(u"Укажите часть наименования"_s));
    // Joining both columns with a colon lets one query check the type and the value together.
    EXPECT_EQ(uib::UIBQueryValueDB(u"select type_link || ':' || code_link from cash_messages_links where id = :id"_s, {Variant(link)}, db())
                  .toString(),
              u"3:бинт"_s);
    EXPECT_EQ(w->Links->FieldByName(u"NAME"_s)->AsString(), u"%бинт%"_s);

    // Deleting the notification takes its conditions along.
    w->SetOnLinks(false);
    // The answer must be queued before the action asks for confirmation.
    port->PushAnswer(1);
    w->ActionDelete->trigger();
    EXPECT_EQ(w->Messages->RecordCount(), 0);
    EXPECT_EQ(count(u"select count(*) from cash_messages_links"_s), 0);
}

TEST_F(retail_messages_window, NotificationBookReadsOnlyWithoutTheEditKey)
{
    // A policy row with enabled 0 takes the edit right from the cashier's group. It is inserted
    // before the login, so the window opens with the right already withdrawn.
    exec(u"insert into db_policies (name, id_db_users_groups, enabled) values ('%1', 12, 0)"_s.arg(cash_messages_rights::Edit));
    openMain(u"kassir"_s);
    auto *w = openBook<TRefCashMessagesForm>("ActionREfCashMessages");
    ASSERT_NE(w, nullptr);
    // Losing the edit right must leave rereading the list available.
    EXPECT_TRUE(w->ActionOpen->isEnabled());
    for (QAction *a : {w->ActionInsert, w->ActionEdit, w->ActionDelete})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(retail_messages_window, RelatedGoodsBookRefusesTwinsAndForgetsUnlinkedGoods)
{
    openMain(u"admin"_s);
    InsertGoodsJoin(Aspirin, Vata);
    auto *w = openBook<TGoodsJoinCardsForm>("ActionGoodsJoinCash");
    ASSERT_NE(w, nullptr);
    main->MdiArea()->activeSubWindow()->showMaximized();
    settle();
    // One pixel of tolerance covers the integer division: a width of 1001 halves to 500, while the
    // panel may get 501.
    EXPECT_NEAR(w->PanelRight->width(), w->width() / 2, 1);
    ASSERT_EQ(w->Goods->RecordCount(), 1);
    ASSERT_EQ(w->Join->RecordCount(), 1);

    // The left list takes a goods in memory only.
    w->SetOnJoin(false);
    port->Clear();
    // The result is 0 because no pair was stored. A refused twin also returns 0, so the hint and
    // the record count tell the two cases apart.
    EXPECT_EQ(w->AddFromRefGoods(Bint), 0);
    EXPECT_EQ(hints(), QStringList{u"Добавлен товар: "_s + QString::number(Bint)});
    EXPECT_EQ(w->Goods->RecordCount(), 2);
    EXPECT_EQ(w->Goods->FieldByName(u"NAME"_s)->AsString(), u"Бинт стерильный 7x14"_s);
    EXPECT_EQ(w->AddFromRefGoods(Bint), 0);
    EXPECT_EQ(hints().last(), u"Данный товар уже существует в списке товаров, на которые ссылаются сопутствующие"_s);
    w->ActionOpen->trigger();
    EXPECT_EQ(w->Goods->RecordCount(), 1) << "a goods without related goods is gone after a reread";

    // The right list stores the pair, once.
    w->SetOnJoin(true);
    // The pair is tied to the current row of the left list, so Aspirin has to be selected before
    // anything is added on the right.
    ASSERT_TRUE(w->Goods->Locate(u"ID_GOODS"_s, Variant(Aspirin)));
    // A stored pair returns a value above 0, unlike an entry held in memory.
    EXPECT_GT(w->AddFromRefGoods(Bint), 0);
    EXPECT_EQ(w->Join->RecordCount(), 2);
    EXPECT_EQ(w->AddFromRefGoods(Bint), 0);
    EXPECT_EQ(hints().last(), u"Данный товар уже существует в списке сопутствующих товаров к выбранному"_s);
    // The pair seeded at the start plus the one just added; the refused twin left no row.
    EXPECT_EQ(count(u"select count(*) from goods_join_cash"_s), 2);
    settle();
    EXPECT_TRUE(main->grab().save(messagesShot(u"retail_goods_join_book.png"_s)));

    // Deleting one related goods, then all of a goods.
    port->PushAnswer(1);
    w->ActionDelete->trigger();
    EXPECT_EQ(count(u"select count(*) from goods_join_cash"_s), 1);
    w->SetOnJoin(false);
    port->PushAnswer(1);
    // With the left list active, the same action removes the goods together with its remaining
    // pairs.
    w->ActionDelete->trigger();
    EXPECT_EQ(count(u"select count(*) from goods_join_cash"_s), 0);
    EXPECT_EQ(w->Goods->RecordCount(), 0);
    // Each of the two deleted pairs leaves a log row without a new id, including the one removed
    // through the left list.
    EXPECT_EQ(count(u"select count(*) from goods_join_cash_logs where new_id is null"_s), 2);
}
