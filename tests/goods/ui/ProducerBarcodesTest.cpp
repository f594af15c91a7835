// "Штрихкоды от производителей" offscreen: the VAT edit stores Null when empty and 0 as 0, the
// country follows the chosen producer (empty without one), a scanned code replaces the barcode,
// the filter string comes back with a chosen goods item and a typed producer, and a typed part of
// a goods name lists the barcodes of every goods item containing it.
#include "../GoodsFixture.h"

#include "AppIniFile.h"
#include "ModalSteps.h"
#include "PrivateProgramFolder.h"
#include "ScannerReceiver.h"
#include "p2EditProducerBarcodesUnit.h"
#include "p2RefElementProducerBarcodesUnit.h"
#include "p2RefProducerBarcodesUnit.h"
#include "RegisterGoods.h"
#include "RegisterReferences.h"
#include "zvComboEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Both producers and the three goods items are created anew for each test, and the fields keep
// their ids. Two goods names share the stem "АСПИРИН" and the third does not, which the search
// test relies on.
class goods_ProducerBarcodes : public goods
{
protected:
    void SetUp() override
    {
        goods::SetUp();
        UsePrivateProgramFolder();
        // barcodes() calls FetchAll() itself, so the lists do not depend on automatic fetching.
        GetAppIniFile()->SetAutoFetch(false);
        RegisterGoodsBooks();
        // SetRefDialogHost() hands back the host it replaces; it is kept so that TearDown() can
        // put it back.
        prevHost = SetRefDialogHost(nullptr);
        RegisterRefDialogHost();
        country = Id(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
        withCountry = Id(QStringLiteral("insert into producers (name, id_countries) values ('Фармстандарт', :c) returning id"), {country});
        noCountry = Id(QStringLiteral("insert into producers (name) values ('Безродный') returning id"));
        aspirin = NewGoods(QStringLiteral("АСПИРИН 500"));
        aspirinC = NewGoods(QStringLiteral("АСПИРИН-С"));
        other = NewGoods(QStringLiteral("АНАЛЬГИН"));
    }
    void TearDown() override
    {
        SetRefDialogHost(prevHost);
        goods::TearDown();
    }
    std::shared_ptr<IRefDialogHost> prevHost;
    // Adds a barcode through the edit form, the dialog filled by fill.
    void add(const std::function<void(TEditProducerBarcodesForm *)> &fill)
    {
        tp2RefElementProducerBarcodes e;
        // The handler must be in place before InsertDialog() brings the dialog up. Capturing fill
        // by reference is fine because the dialog is finished before add() returns.
        OnModal<TEditProducerBarcodesForm>([&fill](TEditProducerBarcodesForm *d) {
            fill(d);
            d->BtnOk->click();
        });
        // A failed ASSERT leaves only add(), not the calling test, so the checks after the call
        // still run.
        ASSERT_TRUE(e.InsertDialog());
    }
    // Sorting makes the result independent of the table's order. The walk leaves the cursor at the
    // end.
    static QStringList barcodes(Tp2RefForm &f)
    {
        QStringList out;
        f.Table->FetchAll();
        for (f.Table->First(); !f.Table->Eof(); f.Table->Next())
            out << f.Table->FieldByName(QStringLiteral("BARCODE"))->AsString();
        out.sort();
        return out;
    }
    qint64 country = 0, withCountry = 0, noCountry = 0, aspirin = 0, aspirinC = 0, other = 0;
};

} // namespace

TEST_F(goods_ProducerBarcodes, VatNullOrZeroAndTheCountryOfTheProducer)
{
    // The texts are picked up while the dialog is open and compared after it has closed.
    QString shownCountry, noneCountry;
    add([&](TEditProducerBarcodesForm *d) {
        GetElement(d->EditName, true)->SetIDInt(aspirin);
        GetElement(d->EditNameProducer, true)->SetIDInt(withCountry);
        shownCountry = d->Editcountry->text();
        // Going from a producer with a country to one without shows that the old country is
        // cleared, not left standing.
        GetElement(d->EditNameProducer, true)->SetIDInt(noCountry);
        noneCountry = d->Editcountry->text();
        d->EditBarcode->setText(QStringLiteral("4600000000001"));
        // The scan comes after the typed text on purpose: the record must be saved under the code
        // ending in 2, with no row for the one ending in 1.
        InjectScannedCode(QStringLiteral("4600000000002"));
        d->EditNDS->clear();
    });
    EXPECT_EQ(shownCountry, QStringLiteral("Россия"));
    EXPECT_EQ(noneCountry, QString());
    // No goods item is chosen this time, so id_goods must be stored as Null.
    add([&](TEditProducerBarcodesForm *d) {
        d->EditBarcode->setText(QStringLiteral("4600000000003"));
        d->EditNDS->setText(QStringLiteral("0"));
        d->CheckAutoRegDisabled->setChecked(true);
    });
    EXPECT_EQ(Value(QStringLiteral("select count(*) from producers_barcodes where barcode = '4600000000001'")).toInt(), 0)
        << "the scanned code replaces the typed one";
    EXPECT_TRUE(Value(QStringLiteral("select nds from producers_barcodes where barcode = '4600000000002'")).isNull());
    EXPECT_EQ(Value(QStringLiteral("select id_goods from producers_barcodes where barcode = '4600000000002'")).toInt64(), aspirin);
    // toInt() also gives 0 for Null, so only together with the isNull() check below does this
    // prove a stored 0.
    EXPECT_EQ(Value(QStringLiteral("select nds from producers_barcodes where barcode = '4600000000003'")).toInt(), 0);
    EXPECT_FALSE(Value(QStringLiteral("select nds from producers_barcodes where barcode = '4600000000003'")).isNull());
    EXPECT_EQ(Value(QStringLiteral("select autoregdisabled from producers_barcodes where barcode = '4600000000003'")).toInt(), 1);
    EXPECT_TRUE(Value(QStringLiteral("select id_goods from producers_barcodes where barcode = '4600000000003'")).isNull());
}

TEST_F(goods_ProducerBarcodes, FilterStringAndTypedGoodsText)
{
    // All three barcodes share one producer, so differences between the lists below come from the
    // goods filter alone.
    for (auto [code, goodsId] : {std::pair{"1", aspirin}, std::pair{"2", aspirinC}, std::pair{"3", other}})
        Exec(QStringLiteral("insert into producers_barcodes (barcode, id_goods, id_producers) values (:b, :g, :p)"),
             {QString::fromLatin1(code), goodsId, withCountry});
    std::unique_ptr<tp2RefProducerBarcodesForm> f(CreateRefForm<tp2RefProducerBarcodesForm>(nullptr));
    f->show();
    // The lower-case "аспир" must find "АСПИРИН 500" and "АСПИРИН-С", so letter case is ignored;
    // "АНАЛЬГИН" drops out.
    f->EditNameGoods->setText(QStringLiteral("аспир"));
    f->ActionRefreshExecute();
    EXPECT_EQ(barcodes(*f), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // Choosing an item replaces the typed text: the list shrinks from barcodes 1 and 2 to 2,
    // although both names contain the stem.
    GetElement(f->EditNameGoods, true)->SetIDInt(aspirinC);
    f->EditProducer->setText(QStringLiteral("Фарм"));
    const QString saved = f->GetFilterString();
    // The string is line by line: an empty first line, the chosen goods item as {ID}=number, then
    // the producer as typed, with no closing line break.
    EXPECT_EQ(saved, QStringLiteral("\r\n{ID}=%1\r\nФарм").arg(aspirinC));
    f->ActionRefreshExecute();
    EXPECT_EQ(barcodes(*f), QStringList{QStringLiteral("2")});

    std::unique_ptr<tp2RefProducerBarcodesForm> g(CreateRefForm<tp2RefProducerBarcodesForm>(nullptr));
    g->SetFilterString(saved);
    EXPECT_EQ(GetElement(g->EditNameGoods, true)->IDInt(), aspirinC);
    // A producer that was only typed has no id, so 0 is expected beside the restored text.
    EXPECT_EQ(GetElement(g->EditProducer, true)->IDInt(), 0);
    EXPECT_EQ(g->EditProducer->text(), QStringLiteral("Фарм"));
    // Saving again must give the same string, so nothing is lost or added on a round trip.
    EXPECT_EQ(g->GetFilterString(), saved);
}

TEST_F(goods_ProducerBarcodes, UsedGoodsCannotBeDeleted)
{
    Exec(QStringLiteral("insert into producers_barcodes (barcode, id_goods) values ('9', :g)"), {other});
    // messageOf() yields "<no exception>" when nothing is thrown; the check asks for some failure
    // without fixing its text.
    EXPECT_NE(messageOf([&] { Exec(QStringLiteral("delete from goods where id = :g"), {other}); }), QStringLiteral("<no exception>"));
}
