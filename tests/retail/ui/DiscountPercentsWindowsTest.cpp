// The cumulative-discount windows offscreen on a real database: the ":EDIT" right, the refusal
// to edit an invoice row of the sales, the client search dialog and "Ди1" asking for a client;
// and a picture of "Анализ накопительных скидок" for a person to look at (VEX_SCREENSHOT_DIR).
#include "LotsSeed.h"
#include "TestDirs.h"
#include "MainWindowFixture.h"

#include "CashDesk.h"
#include "DM.h"
#include "DiscountPercentsEngineUnit.h"
#include "DiscountPercentsUnit.h"
#include "Field.h"
#include "FormatSettings.h"
#include "MyDBIniFile.h"
#include "NaklNacRosnUnit.h"
#include "SelectOrgUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include "QStringPrinter.h"

using namespace Qt::StringLiterals;

// Drives the cumulative-discount form, the client search dialog, the cash desk's client-discount
// mode and the mark-up dialog through their own fields and actions, over a database that SetUp
// seeds before each test. SetUp keeps the storage id in St and the client ids in Clients in
// creation order, so Clients[0] is the one client with an invoice beside its discount_sum row. A
// test logs in with connectAs before it builds its window, then checks the window's data sets and
// fields, the recorded hints or the desk's percents.
class retail_cumulative_window : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The seeding below goes through db(), so the base fixture is set up first.
        MainWindowTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        RegisterDiscountPercentsRights();
        LotsSeed s(db());
        St = s.Org(u"Аптека №1"_s, true);
        // Client i gets one sum of 1000 * i + 500 dated i days back: 500 for client 0, 10500 for
        // client 10, 20500 for client 20. The sums thus spread over the three bounds seeded below
        // (0, 10000, 20000).
        for (int i = 0; i < 30; ++i) {
            const QString name = i == 0 ? u"ИВАНОВ ИВАН ИВАНОВИЧ"_s : u"Покупатель %1"_s.arg(i, 2, 10, QLatin1Char('0'));
            const qint64 c = s.Org(name, false);
            exec(u"update orgs set is_cash_client = 1, barcode = '2000000%1' where id = %2"_s.arg(i, 6, 10, QLatin1Char('0')).arg(c));
            Clients << c;
            exec(u"insert into discount_sum (id_orgs, id_storage, summ, date_doc, number_doc, comments) values "
                 "(%1, %2, %3, current_date - %4, %5, 'Продажи другой аптеки')"_s.arg(c).arg(St).arg(1000 * i + 500).arg(i).arg(100 + i));
            // Clients 0, 3, 6 and so on up to 27 get a percent row. Client 0 has to be among them:
            // ClientDialogAndTheCumulativeMode updates its row and does not insert one.
            if (i % 3 == 0)
                exec(u"insert into orgs_cash_discounts (id_orgs, discount_percent, mg_discount_percent, cash_summary) values "
                     "(%1, 3, 0, 0)"_s.arg(c));
        }
        // Gives client 0 a second sales row, a real invoice, which the editing actions must
        // refuse.
        exec(u"insert into out_invoices (date_doc, id_storage, id_orgs, number_doc, summary_price) values "
             "(current_date - 2, %1, %2, 7, 1250)"_s.arg(St).arg(Clients[0]));
        exec(u"insert into orgs_discount_bound (maxground, percent, percent_mg) values (0, 3, 0)"_s);
        exec(u"insert into orgs_discount_bound (maxground, percent, percent_mg) values (10000, 5, 0)"_s);
        exec(u"insert into orgs_discount_bound (maxground, percent, percent_mg) values (20000, 7, 0)"_s);
        exec(u"insert into db_users_groups (id, name, admins) values (12, 'Кассиры', 0)"_s);
        AddProgramUser(db(), u"kassir"_s, AdminPassword, 12);
        // enabled = 0 denies the edit right to group 12, the group kassir was just put in.
        exec(u"insert into db_policies (name, id_db_users_groups, enabled) values ('OPER:DISCOUNTPERCENTS:EDIT', 12, 0)"_s);
    }
    QStringList hints()
    {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            r << u.Text;
        return r;
    }
    qint64 St = 0;
    QList<qint64> Clients;
};

TEST_F(retail_cumulative_window, EditRightAndInvoiceRowsOfTheSales)
{
    for (const char *user : {"kassir", "admin"}) {
        SCOPED_TRACE(user);
        const bool edit = QLatin1String(user) == QLatin1String("admin");
        dm.reset(); // the data module of the previous user goes first
        connectAs(QString::fromLatin1(user), AdminPassword);
        auto *w = new TDiscountPercentsForm;
        w->show();
        EXPECT_TRUE(w->SpButtonRefresh->isEnabled());
        for (QAction *a : {w->ActionBoundAdd, w->ActionBoundEdit, w->ActionBoundDelete, w->ActionSumAdd, w->ActionSumEdit,
                           w->ActionSumDelete, w->SpButtonNewCena})
            EXPECT_EQ(a->isEnabled(), edit) << a->objectName().toStdString();
        EXPECT_EQ(w->CDSBND.RecordCount(), 3);
        w->SpButtonRefresh->trigger();
        // The 30 seeded clients; the storage, though also a row of orgs, is not counted.
        ASSERT_EQ(w->CDS1.RecordCount(), 30);
        // The first client by name has the invoice on top of its sales.
        ASSERT_TRUE(w->CDS1.Locate(u"ID"_s, Variant(Clients[0])));
        // RecNo counts from 1 and model rows from 0, hence the - 1. CDS2 is expected to follow
        // this row: one discount_sum record and one invoice.
        w->Grid1->setCurrentIndex(w->Grid1->model()->index(w->CDS1.RecNo() - 1, 0));
        ASSERT_EQ(w->CDS2.RecordCount(), 2);
        ASSERT_TRUE(w->CDS2.Locate(u"DOC_TYPE"_s, Variant(1)));
        // For kassir both actions are disabled, and triggering a disabled QAction does nothing, so
        // there would be no hints to compare.
        if (edit) {
            // Drops hints recorded earlier, because the comparison below wants exactly these two,
            // in the order of the triggers.
            port->Clear();
            w->ActionSumEdit->trigger();
            w->ActionSumDelete->trigger();
            EXPECT_EQ(hints(), (QStringList{u"Нельзя редактировать здесь эту запись, это реальная накладная"_s,
                                            u"Нельзя удалить эту запись, это реальная накладная"_s}));
        }
        w->close();
        // Runs the deletions still pending after close(), so that a form deleted that way is gone
        // before the next pass resets the data module.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(retail_cumulative_window, ClientDialogAndTheCumulativeMode)
{
    connectAs(u"admin"_s, AdminPassword);
    // The dialog: "иван" typed into the name finds the client in capitals; chosen from the grid.
    auto choose = [](const QString &text) {
        TSelectDiscountOrgForm f;
        f.SetOnlyDiscount(true);
        f.show();
        f.EditName->setText(text);
        f.EditName->setFocus();
        // The same action does two jobs, chosen by focus: from the name field it searches, from
        // the grid it takes the current client. Each call therefore needs its setFocus first.
        f.ActionENTERExecute();
        // Anything but a single match comes back as minus the count: 0 for no match, -2 for two,
        // so a wrong search cannot pass for a client id.
        if (f.Query.RecordCount() != 1)
            return qint64(-f.Query.RecordCount());
        f.Grid->setFocus();
        f.ActionENTERExecute();
        return f.SelectedID;
    };
    EXPECT_EQ(choose(u"иван"_s), Clients[0]);
    EXPECT_EQ(choose(u"нет такого"_s), 0);

    // "Ди1" without a client asks for one; the chosen client's percents check the mode.
    DM()->Ini()->SetDefaultOsnov(u"Diskont1"_s, QString(), 13);
    // 6 and 20 differ from the seeded 3 and 0 and from the bounds' percents, so the desk can only
    // have read them from this client's row.
    exec(u"update orgs_cash_discounts set discount_percent = 6, mg_discount_percent = 20 where id_orgs = %1"_s.arg(Clients[0]));
    int asked = 0;
    // The callback stands in for the user at the dialog and captures asked and choose by
    // reference.
    TCashDiscounts::SetDiscountOrgDialog([&] {
        ++asked;
        return choose(u"иван"_s);
    });
    TCashDesk desk;
    desk.Receipt().SetCurrStorage(St);
    desk.SaleModes().ActionDiskontExecute(smDiskont1);
    // The callback is static and would outlive the locals it refers to, so it is cleared before
    // the test ends, ahead of the checks.
    TCashDiscounts::SetDiscountOrgDialog({});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(desk.Head().ClientID, Clients[0]);
    EXPECT_TRUE(desk.SaleModes().Checked(smDiskont1));
    // A discount is held as a negative mark-up: the client's 6 percent becomes -6.
    EXPECT_EQ(desk.Percents().ActiveNakladNacenka, -6);
    EXPECT_EQ(desk.Percents().ActiveNakladNacenkaMG, -20);
}

TEST_F(retail_cumulative_window, PictureOfTheAnalysis)
{
    const QString dir = vex::test::PictureDir();
    connectAs(u"admin"_s, AdminPassword);
    auto *w = new TDiscountPercentsForm;
    w->resize(1100, 720);
    w->show();
    w->SpButtonRefresh->trigger();
    ASSERT_TRUE(w->CDS1.Locate(u"ID"_s, Variant(Clients[0])));
    w->Grid1->setCurrentIndex(w->Grid1->model()->index(w->CDS1.RecNo() - 1, 2));
    w->Grid1->resizeColumnsToContents();
    w->Grid2->resizeColumnsToContents();
    w->Splitter->setSizes({480, 200});
    // Lets the new sizes and pending repaints take effect before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(dir + u"/cumulative_discounts_analysis.png"_s));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(retail_cumulative_window, MarkUpDialogTakesADiscountAndKeepsItsChoices)
{
    connectAs(u"admin"_s, AdminPassword);
    {
        TNaklNacRosnForm f;
        ASSERT_EQ(f.EditRovn->count(), 14);
        EXPECT_EQ(f.EditRovn->itemText(0), u"Без округления"_s);
        // The mark-up goes in as -10 and is shown as 10: the field holds the size of the discount
        // without its sign.
        f.SetParams(-10, 2, true, 3, false, true, false);
        EXPECT_EQ(f.EditNacen->value(), 10);
        f.EditNacen->setValue(-7.5); // typed negative: its absolute value
        EXPECT_EQ(f.EditNacen->value(), 7.5);
        double nacen = 0;
        int rovn = 0, rovnL = 0;
        // Each variable starts at a value other than the expected one, so an output that GetParams
        // left untouched would fail its check.
        bool up = false, upL = true, maxCena = false, maxCenaL = true;
        f.GetParams(nacen, rovn, up, rovnL, upL, maxCena, maxCenaL);
        EXPECT_EQ(nacen, 7.5);
        EXPECT_EQ(rovn, 2);
        EXPECT_TRUE(up);
        EXPECT_EQ(rovnL, 3);
        EXPECT_FALSE(upL);
        EXPECT_TRUE(maxCena);
        EXPECT_FALSE(maxCenaL);
    }
    // The maximum-price boxes come back from the local settings.
    TNaklNacRosnForm again;
    // This form gets no SetParams, and f is already destroyed, so these ticks do not come from
    // arguments.
    EXPECT_TRUE(again.CheckmaxCena->isChecked());
    EXPECT_TRUE(again.EditRovnUp->isChecked());
    EXPECT_FALSE(again.CheckMaxCenaIsLiveneed->isChecked());
}

// The percent typed key by key as the cashier types it: the text stays as typed (sign, comma
// or point), and the receipt takes the number as its discount.
TEST_F(retail_cumulative_window, MarkUpDialogKeepsWhatIsTyped)
{
    connectAs(u"admin"_s, AdminPassword);
    struct Case
    {
        const char *typed;
        double nacen; // the dialog's number after Enter
    };
    const Case cases[] = {{"-10", 10}, {"10", 10}, {"7,5", 7.5}, {"7.5", 7.5}, {"-2,25", 2.25}, {"0,5", 0.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TNaklNacRosnForm f;
        f.SetParams(0, 0, false, 0, false, false, false);
        f.show();
        f.activateWindow();
        f.EditNacen->setFocus();
        QApplication::processEvents();
        // Typing replaces the selected text; otherwise the keys would be added to the zero set by
        // SetParams.
        f.EditNacen->selectAll();
        QTest::keyClicks(f.EditNacen, QString::fromLatin1(c.typed));
        // Checked while the field still has focus, before leaving it can reformat the text.
        EXPECT_EQ(f.EditNacen->text(), QString::fromLatin1(c.typed));
        // Tab moves the focus away and so ends the editing before the number is read.
        QTest::keyClick(f.EditNacen, Qt::Key_Tab);
        double nacen = -1;
        int rovn = 0, rovnL = 0;
        bool up = false, upL = false, maxCena = false, maxCenaL = false;
        f.GetParams(nacen, rovn, up, rovnL, upL, maxCena, maxCenaL);
        EXPECT_DOUBLE_EQ(nacen, c.nacen);
    }
}
