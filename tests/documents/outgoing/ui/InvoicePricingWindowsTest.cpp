// The pricing windows: the mark-up dialog's texts and remembered base, the "Расценка" menu's
// default item, the contract's goods list window with its row dialog, and a picture of an
// outgoing invoice priced by that goods list with the menu open.
#include "../OutInvoiceFixture.h"
#include "StockService.h"
#include "TestDirs.h"

#include "EditOrgsSpecUnit.h"
#include "InvoicePricingMenu.h"
#include "NaklNacUnit.h"
#include "OrgsSpecGoodsUnit.h"
#include "OutInvoiceUnit.h"
#include "p2RefElementProducersUnit.h"
#include "zvControls.h"
#include "zvRefElementUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

// Drives the pricing windows of an outgoing invoice through their actions, then checks widgets,
// settings, alerts and database rows. ExecDialog hooks fill in the modal dialogs and answers
// queued on FPort settle the questions, so no user is needed. The settings file links the windows:
// one writes a choice and the next one built reads it back, which is why SetUp erases sections
// first. The contract's goods list loads while events are processed, so a test calls WaitSpec
// after an open, a stored insert or an edit before it reads rows. The last test saves a picture of
// the priced invoice with its menu.
class outgoing_PricingWindows : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        GetAppIniFile()->EraseSection(QStringLiteral("TNaklNacForm"));
        GetAppIniFile()->EraseSection(QStringLiteral("TInInvoiceForm"));
        FMain = new QMainWindow;
        FArea = new QMdiArea(FMain);
        FMain->setCentralWidget(FArea);
        FMain->show();
        SetMainForm(FMain);
        RegisterRefElementClass<tp2RefElementProducers>();
    }
    // The main form is unset before it is deleted, so nobody can reach the dead window through it.
    // Deferred deletions run here, before the base fixture tears down what the windows may still
    // use.
    void TearDown() override
    {
        SetMainForm(nullptr);
        delete FMain;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OutInvoiceTest::TearDown();
    }
    // The first 20 ms are waited out even when IsRunning is false, which gives a load that is only
    // queued time to start. After 20 seconds it returns without failing, so the checks that follow
    // have to notice.
    static void WaitSpec(TOrgsSpecGOODSForm *f)
    {
        QElapsedTimer t;
        t.start();
        while ((f->IsRunning() || !t.hasExpired(20)) && !t.hasExpired(20000))
            QCoreApplication::processEvents();
    }
    QMainWindow *FMain = nullptr;
    QMdiArea *FArea = nullptr;
};

TEST_F(outgoing_PricingWindows, MarkupDialogTextsAndRememberedBase)
{
    const QString section = QStringLiteral("TNaklNacForm");
    {
        TNaklNacForm d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Наценка на товар"));
        EXPECT_EQ(d.LabelNac->text(), QStringLiteral("Наценка (%):"));
        EXPECT_FALSE(d.CheckPartialDiscount->isEnabled());
        // The fourth argument is the base, and -1 asks for the remembered one; with nothing
        // stored, this dialog falls back to index 1. The second argument goes to EditRovn, where
        // -1 leaves nothing chosen.
        d.SetParams(false, -1, 0, -1, false, 2, false, 5);
        EXPECT_EQ(d.EditCenaIndex->currentIndex(), 1);
        EXPECT_EQ(d.EditRovn->currentIndex(), -1);
        EXPECT_EQ(d.GetParams().RovnIsLiveneed, 2);
        d.SetIsPrihod(false);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Надбавка(+) или скидка(-) на товар"));
        EXPECT_EQ(d.LabelNac->text(), QStringLiteral("Надбавка, скидка (%):"));
        EXPECT_TRUE(d.CheckPartialDiscount->isEnabled());
        d.SetOnlyMinus(true);
        EXPECT_EQ(d.LabelNac->text(), QStringLiteral("Скидка %"));
        // In discount-only mode the sign is dropped on the way out: -7 in the field is reported as
        // 7.
        d.EditNacen->setValue(-7);
        EXPECT_DOUBLE_EQ(d.GetParams().Nacen, 7);
        d.SetParams(false, 4, 0, -1, false, 0, true, 3);
        EXPECT_EQ(d.EditCenaIndex->currentIndex(), 0);
        d.reject();
    }
    // A cancelled dialog writes neither base.
    EXPECT_EQ(GetAppIniFile()->ReadInteger(section, QStringLiteral("EditCenaIndex0"), 99), 99);
    EXPECT_EQ(GetAppIniFile()->ReadInteger(section, QStringLiteral("EditCenaIndex1"), 99), 99);
    // Unlike the base, this value is kept although the dialog was rejected: it is the 4 passed to
    // the last SetParams.
    EXPECT_EQ(GetAppIniFile()->ReadInteger(section, QStringLiteral("rovn"), 99), 4);
    {
        TNaklNacForm d;
        d.SetIsPrihod(false);
        // A base of 2 is taken as given, and accept stores it under the key ending in 1, the one
        // used after SetIsPrihod(false). The next dialog passes -1 and therefore starts on 2.
        d.SetParams(false, 0, 0, 2, false, 0, false, 0);
        d.accept();
    }
    EXPECT_EQ(GetAppIniFile()->ReadInteger(section, QStringLiteral("EditCenaIndex1"), 99), 2);
    TNaklNacForm again;
    again.SetIsPrihod(false);
    again.SetParams(false, 0, 0, -1, false, 0, false, 0);
    EXPECT_EQ(again.EditCenaIndex->currentIndex(), 2);
}

TEST_F(outgoing_PricingWindows, MenuDefaultItemSurvivesTheWindow)
{
    // A remembered index past the end of the menu leaves the standard dialog.
    GetAppIniFile()->WriteInteger(QStringLiteral("TOutInvoiceForm"), QStringLiteral("defaultPMPricesIndex1"), 9);
    auto *f = new TOutInvoiceForm;
    TInvoicePricingMenu *m = f->Pricing;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->PMPrices->defaultAction(), m->NStdNac);
    EXPECT_NE(m->NNacFromSpec, nullptr);
    EXPECT_EQ(m->NacenkaZakupButton, nullptr);
    f->Document().NoDialog = true;
    f->Document().IDStorage = S1;
    ASSERT_TRUE(f->Document().NewInvoice());
    // Choosing this item sets the document's flag and also stores the item's menu index, 2, for
    // the next window.
    m->NNacAltGr1->trigger();
    EXPECT_EQ(m->PMPrices->defaultAction(), m->NNacAltGr1);
    EXPECT_TRUE(f->Document().NacAltGrChecked);
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *g = new TOutInvoiceForm;
    EXPECT_EQ(g->Pricing->PMPrices->defaultAction(), g->Pricing->NNacAltGr1);
    // The button repeats the default; the standard dialog answers through the hook.
    g->Document().NoDialog = true;
    g->Document().IDStorage = S1;
    ASSERT_TRUE(g->Document().NewInvoice());
    g->Document().AddRow(L1, RationalInit(1));
    int shown = 0;
    // Replaces showing the dialog: returning true counts as OK. The cast to a reference throws
    // std::bad_cast if another kind of dialog arrives, and the counter reveals a hook that ran
    // twice or not at all.
    g->Pricing->ExecDialog = [&](QDialog &d) {
        ++shown;
        auto &n = dynamic_cast<TNaklNacForm &>(d);
        EXPECT_EQ(n.windowTitle(), QStringLiteral("Надбавка(+) или скидка(-) на товар"));
        n.EditNacen->setValue(50);
        n.EditCenaIndex->setCurrentIndex(0);
        n.EditRovn->setCurrentIndex(0);
        return true;
    };
    g->Pricing->NStdNac->trigger();
    EXPECT_EQ(shown, 1);
    // A 50 percent mark-up on a base of 12 gives 12 x 1.5 = 18.
    EXPECT_EQ(g->Document().TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromDouble(18));
    // The standard dialog becomes the default without being remembered.
    EXPECT_EQ(g->Pricing->PMPrices->defaultAction(), g->Pricing->NStdNac);
    EXPECT_EQ(GetAppIniFile()->ReadInteger(QStringLiteral("TOutInvoiceForm"), QStringLiteral("defaultPMPricesIndex1"), -5), 2);
    g->close();
}

TEST_F(outgoing_PricingWindows, SpecificationWindowEditsTheContractsRows)
{
    const qint64 P1 = Id("insert into producers (name) values ('Производитель 1') returning id");
    // Nothing loaded yet.
    auto *lone = new TOrgsSpecGOODSForm;
    lone->ActionEdit->trigger();
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Таблица не открыта")));
    lone->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TOrgsSpecGOODSForm *f = ShowOrgsSpecGoods(false, K12);
    ASSERT_EQ(TOrgsSpecGOODSForm::Instance(), f);
    EXPECT_EQ(ShowOrgsSpecGoods(false, K12), f);
    WaitSpec(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Спецификация: Покупатель 1 (покупатель)"));
    ASSERT_TRUE(f->Data.Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();

    // No keys: the warning and the dialog again; then a row on producer and barcode.
    int round = 0;
    // Refused input brings the dialog back, so the hook must change its answer or it would be
    // called over and over. Round 1 confirms with none of the three keys, round 2 supplies two of
    // them.
    f->ExecDialog = [&](TEditOrgsSpecForm &d) {
        ++round;
        if (round == 1)
            return true;
        d.SetID_PRODUCERS(P1);
        d.EditBarcode->setText(QStringLiteral("4600"));
        d.EditPrice->setValue(77.5);
        d.EditQuantity->setText(QStringLiteral("1/2"));
        return true;
    };
    f->ActionInsert->trigger();
    EXPECT_EQ(round, 2);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Необходимо указывать хотя бы один из параметров (код товара, производитель, штрихкод)")));
    WaitSpec(f);
    const qint64 row = f->Data.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    ASSERT_NE(row, 0);
    EXPECT_EQ(f->Data.RecordCount(), 1);
    EXPECT_EQ(f->Data.FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString().isEmpty(), false);
    // Goods 0 stands for no goods code, so the match has to come from the producer and the
    // barcode.
    const TOrgsSpecPrice found = GetPriceFromSpecByContract(false, K12, 0, P1, QStringLiteral("4600"));
    EXPECT_EQ(found.ID, row);
    EXPECT_EQ(found.Price, Currency::fromDouble(77.5));

    // An unreadable quantity: the error, the dialog again, the table unchanged; then "5".
    round = 0;
    // The dialog opens filled from the current row, hence the producer check in both rounds.
    f->ExecDialog = [&](TEditOrgsSpecForm &d) {
        ++round;
        EXPECT_EQ(d.ID_PRODUCERS(), P1);
        d.EditQuantity->setText(round == 1 ? QStringLiteral("abc") : QStringLiteral("5"));
        return true;
    };
    f->ActionEdit->trigger();
    EXPECT_EQ(round, 2);
    EXPECT_FALSE(Alerts(mtError).filter(QStringLiteral("Неверно указано количество: abc")).isEmpty());
    WaitSpec(f);
    // A whole quantity is stored without a denominator: editing 1/2 into 5 must also clear
    // quantity_dnmr, or the row would read as 5/2.
    EXPECT_EQ(Value("select quantity from out_orgs_spec where id = :id", {row}).toInt64(), 5);
    EXPECT_TRUE(Value("select quantity_dnmr from out_orgs_spec where id = :id", {row}).isNull());

    // A second row, deleted after the question.
    f->ExecDialog = [&](TEditOrgsSpecForm &d) {
        d.SetID_PRODUCERS(P1);
        d.EditQuantity->setText(QStringLiteral("1/2"));
        return true;
    };
    f->ActionInsert->trigger();
    WaitSpec(f);
    const qint64 second = f->Data.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    EXPECT_EQ(Value("select quantity || '/' || quantity_dnmr from out_orgs_spec where id = :id", {second}).toString(),
              QStringLiteral("1/2"));
    FPort->PushAnswer(1);
    f->ActionDelete->trigger();
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Позиция удалена")));
    EXPECT_EQ(f->Data.RecordCount(), 1);
    EXPECT_TRUE(Value("select id from out_orgs_spec where id = :id", {second}).isNull());

    // Contract 0: refused, nothing written.
    f->SetID(0);
    f->Open(0);
    WaitSpec(f);
    f->ExecDialog = [&](TEditOrgsSpecForm &d) {
        d.SetID_PRODUCERS(P1);
        return true;
    };
    f->ActionInsert->trigger();
    EXPECT_TRUE(Shown(mtError, QStringLiteral("Не указан контракт, обратитесь в техподдержку")));
    EXPECT_EQ(Value("select count(*) from out_orgs_spec").toInt(), 1);
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TOrgsSpecGOODSForm::Instance(), nullptr);

    // The stored row, read by the database's own tool once the program has let go.
    FDM.reset();
    CloseAll();
    // List mode makes isql print a column's name and value on one line, which the pattern for G
    // relies on. With coalesce a missing goods code prints as the word NULL, so a stored 0 would
    // not match.
    const QString out = testdb::Isql(path(), QStringLiteral("set list on;\nselect coalesce(cast(id_goods as varchar(20)), 'NULL') as g, "
                                                            "id_producers, barcode from out_orgs_spec where id = %1;\n")
                                                 .arg(row));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("G\\s+NULL")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("4600"))) << out.toStdString();
}

TEST_F(outgoing_PricingWindows, PictureOfSpecificationPricingWithTheMenuOpen)
{
    const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                         "values (3, '2024-03-02', :s, :r, 1) returning id",
                         {S1, R01});
    std::vector<qint64> lots;
    // Each lot sells at 14 + i, and goods with an even i also get a contract price of 12.5 + i.
    // Ten rows can thus be repriced and ten find no entry.
    for (int i = 0; i < 20; ++i) {
        const qint64 g = Id("insert into goods (code, name, nds) values (:c, :n, 10) returning id",
                            {QStringLiteral("S%1").arg(i + 1), QStringLiteral("Препарат №%1 капсулы").arg(i + 1)});
        lots.push_back(Lot(in, g, 30, 10 + i, 14 + i, 10));
        if (i % 2 == 0)
            Exec("insert into out_orgs_spec (id_out_orgs_contracts, id_goods, price) values (:k, :g, :p)", {K12, g, 12.5 + i});
    }
    FDM->Stock().SetGoodsBalances(in, true);
    FMain->resize(1500, 800);
    auto *f = new TOutInvoiceForm;
    f->show();
    if (f->parentWidget())
        f->parentWidget()->resize(1480, 760);
    OutInvoiceDocument &d = f->Document();
    d.NoDialog = true;
    d.IDStorage = S1;
    d.IDDocReason = R01;
    d.IDOrg = B1;
    ASSERT_TRUE(d.NewOpen());
    d.FID_CONTRACTS = K12;
    d.CheckContracts();
    for (qint64 lot : lots)
        d.AddRow(lot, RationalInit(2));
    f->SetCaption();
    f->Pricing->NNacFromSpec->trigger();
    EXPECT_EQ(f->Pricing->PMPrices->defaultAction(), f->Pricing->NNacFromSpec);
    d.TaThis.First();
    // Row 0 takes 12.5 from the contract; row 1 has no entry there and keeps its own 14 + 1 = 15.
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromDouble(12.5));
    d.TaThis.Next();
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromDouble(15));
    // The totals under the grid follow: 20 rows of 2, ten of them 1.50 cheaper.
    EXPECT_TRUE(f->findChild<QLabel *>(QStringLiteral("LabSumma"))->text().startsWith(QStringLiteral("910")))
        << f->findChild<QLabel *>(QStringLiteral("LabSumma"))->text().toStdString();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QString file = QDir(vex::test::PictureDir()).filePath(QStringLiteral("out_invoice_spec_pricing.png"));
    // The menu is open while the picture is taken: the window and the menu over it.
    QPixmap picture;
    // Queued before the popup, so it runs when the loop below turns events with the menu up. The
    // menu is a window of its own that FMain->grab() leaves out, so it is grabbed separately and
    // painted at its position. Setting picture is what ends the loop.
    QTimer::singleShot(0, [&] {
        QMenu *menu = f->Pricing->PMPrices;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QPixmap shot = FMain->grab();
        QPainter p(&shot);
        p.drawPixmap(FMain->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
        p.end();
        picture = shot;
        menu->close();
    });
    // popup returns at once, unlike exec, so the test has to process events itself. If no picture
    // arrives within 5 seconds, saving the null pixmap fails the test.
    f->Pricing->PMPrices->popup(f->Pricing->NacenkaButton->mapToGlobal(QPoint(0, f->Pricing->NacenkaButton->height())));
    QElapsedTimer t;
    t.start();
    while (picture.isNull() && !t.hasExpired(5000))
        QCoreApplication::processEvents();
    EXPECT_TRUE(picture.save(file)) << file.toStdString();
    f->close();
}
