// The rejected-series menu of the invoice window over a stored invoice: the whole-document
// scan saves the lots' findings and reloads the rows, the type items filter the rows, the rows
// go into the register of detected series; the goods movement, the price register and a code
// typed by hand.
#include "InInvoiceWindowFixture.h"

#include "DocInterfaces.h"
#include "GoodsHooks.h"
#include "InterfaceIDCardsUnit.h"
#include "InterfaceIDGoodsUnit.h"
#include "InvoiceBadSeriesMenu.h"
#include "MemDataSet.h"
#include "RegisterBadSeriesWindows.h"
#include "RegisterRegistersWindows.h"
#include "RegisterSummariesUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>

namespace {

class incoming_BadSeriesMenu : public InInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        InInvoiceWindowTest::SetUp();
        FPrevPort = BadSeriesPort();
        const qint64 letter = Id("insert into bad_s_letters (name, date_doc, date_reg, descr) values ('Письмо 5', :d, :d, "
                                 "'Письмо Росздравнадзора') returning id",
                                 {Variant::fromDateTime(Today() - 3)});
        Series = Id("insert into bad_series (id_bad_s_letters, name, seria, param) values (:l, 'Товар 1', 'S1', "
                    "'Несоответствие') returning id",
                    {letter});
        Exec("insert into bad_series_reg (id_bad_series, id_goods) values (:s, :g)", {Series, G1});
        Bad = Id("insert into cards (id_goods, seria) values (:g, 'S1') returning id", {G1});
        Good = Id("insert into cards (id_goods, seria) values (:g, 'S2') returning id", {G2});
        Inv = Invoice();
        RowBad = Row(Inv, G1, 3, 10, 10, Bad);
        Row(Inv, G2, 2, 20, 20, Good);
    }
    void TearDown() override
    {
        SetBadSeriesPort(FPrevPort);
        InInvoiceWindowTest::TearDown();
    }
    TInInvoiceForm *Open()
    {
        TInInvoiceForm *f = NewForm();
        f->Open(Inv, 0);
        return f;
    }
    static QAction *Item(QWidget *f, const char *name) { return f->findChild<QAction *>(QLatin1String(name)); }
    static QAction *TypeItem(QWidget *f, int type)
    {
        QMenu *m = f->findChild<QMenu *>(QStringLiteral("MenuBadSEries"));
        for (QAction *a : m->actions())
            if (a->objectName() == QStringLiteral("BadSeriaItem%1").arg(type))
                return a;
        return nullptr;
    }
    QStringList Messages() const
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::Message))
            r << u.Text;
        return r;
    }
    TBadSeriesPort FPrevPort;
    qint64 Series = 0, Bad = 0, Good = 0, Inv = 0, RowBad = 0;
};

} // namespace

TEST_F(incoming_BadSeriesMenu, TheScanSavesFindingsReloadsRowsAndTheTypesFilterThem)
{
    RegisterRegistersWindows();
    TInInvoiceForm *f = Open();
    MemDataSet &rows = f->Document().TaThis;
    ASSERT_EQ(rows.RecordCount(), 2);
    // A new row without a lot yet: searched and counted, nothing saved for it.
    rows.Append();
    rows.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(G1);
    rows.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Товар 1"));
    rows.FieldByName(QStringLiteral("SERIA"))->SetAsString(QStringLiteral("S1"));
    rows.Post();

    Item(f, "ActionBadSeriesAll")->trigger();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages()[0], QStringLiteral("Код товара и серия в браке, Всего : 2 позиций."));
    EXPECT_EQ(Value("select count(*) from cards_bs").toInt(), 1);
    EXPECT_EQ(Value("select id_bad_series from cards_bs where id_cards = :c", {Bad}).toInt64(), Series);
    // The stored row shows its lot's finding again.
    ASSERT_TRUE(rows.Locate(QStringLiteral("ID"), Variant(RowBad)));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("TYPE_BS"))->AsInteger(), 2);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ID_BS"))->AsLargeInt(), Series);

    // Type 2 ticked: only its rows; "Фильтровать все с браком" cleared with it.
    QAction *type2 = TypeItem(f, 2);
    ASSERT_NE(type2, nullptr);
    type2->trigger();
    EXPECT_TRUE(type2->isChecked());
    EXPECT_EQ(rows.RecordCount(), 1);
    {
        QApplication::processEvents();
        const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(dir);
        EXPECT_TRUE(f->grab().save(dir + QStringLiteral("/d10-bad-series-filter.png")));
    }
    Item(f, "NFilterAll")->trigger();
    EXPECT_TRUE(TypeItem(f, 7)->isChecked());
    EXPECT_EQ(rows.RecordCount(), 1);
    TypeItem(f, 7)->trigger();
    EXPECT_FALSE(Item(f, "NFilterAll")->isChecked());
    // A second scan clears every tick and shows every row; the saved finding stays (unchanged).
    Item(f, "ActionBadSeriesAll")->trigger();
    EXPECT_FALSE(type2->isChecked());
    EXPECT_EQ(rows.RecordCount(), 3);
    EXPECT_EQ(Value("select count(*) from cards_bs").toInt(), 1);

    // Nothing found: the information box.
    Exec("update bad_series set seria = 'X9'");
    FPort->Clear();
    Item(f, "ActionBadSeriesAll")->trigger();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Забракованных серий не найдено")});
    // The lot's finding went with its entry.
    EXPECT_EQ(Value("select count(*) from cards_bs").toInt(), 0);
}

TEST_F(incoming_BadSeriesMenu, RowsGoIntoTheRegisterOfDetectedSeries)
{
    RegisterRegistersWindows();
    // The question of the date, comment and scope answered: all rows, no comment, no date.
    TBadSeriesPort port = BadSeriesPort();
    int asked = 0;
    port.AskReportParams = [&asked](TBadSeriesReportParams &p) {
        ++asked;
        p.Scope = 3;
        return true;
    };
    SetBadSeriesPort(port);
    TInInvoiceForm *f = Open();
    MemDataSet &rows = f->Document().TaThis;
    ASSERT_TRUE(rows.Locate(QStringLiteral("ID"), Variant(RowBad)));
    rows.Edit();
    rows.FieldByName(QStringLiteral("QUANTITY_SUP"))->SetAsLargeInt(4);
    rows.FieldByName(QStringLiteral("QUANTITY_SUP_DNMR"))->SetAsInteger(1);
    rows.Post();
    Item(f, "N32")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Alerts(mtInformation).value(0).endsWith(QStringLiteral("|Операция завершена")));
    EXPECT_EQ(Value("select count(*) from bad_series_report").toInt(), 2);
    EXPECT_EQ(Value("select quantity_in || '/' || quantity_out from bad_series_report where id_goods = :g", {G1}).toString(),
              QStringLiteral("3/4"));
    EXPECT_EQ(Value("select id_storage from bad_series_report where id_goods = :g", {G1}).toInt64(), S1);
    EXPECT_EQ(Value("select comments from bad_series_report where id_goods = :g", {G1}).toString(),
              QStringLiteral("Накладная № 7 от 10.03.2024, осн: ") + f->findChild<QLineEdit *>(QStringLiteral("EditDocReason"))->text());
}

TEST_F(incoming_BadSeriesMenu, MovementRegisterAndATypedCode)
{
    TInInvoiceForm *f = Open();
    // Without the movement window in the program.
    ClearKnownForms();
    Item(f, "NDvigNN")->trigger();
    EXPECT_TRUE(Alerts(mtWarning).value(0).endsWith(QStringLiteral("|Неизвестная форма TDvigNNForm\r\nОбратитесь в техподдержку!")));
    // With it: the storage, goods and lot of the row.
    RegisterSummariesUnit();
    MemDataSet &rows = f->Document().TaThis;
    ASSERT_TRUE(rows.Locate(QStringLiteral("ID"), Variant(RowBad)));
    Item(f, "NDvigNNKart")->trigger();
    QWidget *dvig = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String("TDvigNNForm"))
            dvig = w;
    ASSERT_NE(dvig, nullptr);
    ASSERT_NE(GetIInterfaceIDGoods(dvig), nullptr);
    EXPECT_EQ(GetIInterfaceIDGoods(dvig)->GetIDGoods(), G1);
    EXPECT_EQ(GetInterfaceIDCards(dvig)->GetIDCards(), Bad);
    delete dvig;

    // The price register: refused without a barcode, else opened with it.
    FPort->Clear();
    Item(f, "NShowRegistry")->trigger();
    EXPECT_TRUE(Alerts(mtWarning).value(0).endsWith(QStringLiteral("|Не указан штрихкод в таблице")));
    RegisterBadSeriesWindows();
    rows.Edit();
    rows.FieldByName(QStringLiteral("BarCode"))->SetAsString(QStringLiteral("4600000000011"));
    rows.Post();
    Item(f, "NShowRegistry")->trigger();
    QWidget *reg = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String("tP2RefProducerReestrForm"))
            reg = w;
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->findChild<QLineEdit *>(QStringLiteral("EditBarCode"))->text(), QStringLiteral("4600000000011"));
    delete reg;

    // A barcode typed by hand goes where scanned codes go: a new row takes its goods.
    Exec("update goods set barcode = '4600000000028' where id = :g", {G2});
    rows.Append();
    FPort->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("4600000000028")});
    Item(f, "NScan")->trigger();
    ASSERT_EQ(FPort->Records(UiRecord::Query).size(), 1);
    EXPECT_EQ(FPort->Records(UiRecord::Query)[0].Caption, QStringLiteral("Ввести марку или штрихкод вручную"));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt(), G2);
}
