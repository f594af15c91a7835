// The offer and bill windows offscreen: created by class name as the main window's catalogue
// does, driven through their actions and fields by object name, with pictures of the offer
// (fifteen lines) and of the bill list.
#include "../OfferFixture.h"

#include "CommercialOfferListUnit.h"
#include "CommercialOfferUnit.h"
#include "DBThread.h"
#include "EventLoopWait.h"
#include "KnownForms.h"
#include "NewShetUnit.h"
#include "PrivateProgramFolder.h"
#include "RefCardForm.h"
#include "RegisterPurchasing.h"
#include "SpShetaUnit.h"
#include "zvComboEdit.h"

#include <QAction>
#include <QLabel>

namespace {

class purchasing_OfferWindows : public OfferTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        OfferTest::SetUp();
        RegisterPurchasingWindows();
    }
    void TearDown() override
    {
        ClearKnownForms();
        OfferTest::TearDown();
    }
    template <class T>
    std::unique_ptr<T> Create(const char *cls)
    {
        auto *w = qobject_cast<T *>(CreateKnownForm(QString::fromLatin1(cls)));
        EXPECT_NE(w, nullptr) << cls;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return std::unique_ptr<T>(w);
    }
};

} // namespace

TEST_F(purchasing_OfferWindows, OfferFilledSavedAndPictured)
{
    auto form = Create<TCommercialOfferForm>("TCommercialOfferForm");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Коммерческое предложение"));
    // The register windows are not registered here: their two commands stay hidden.
    EXPECT_FALSE(form->ActionGRLS->isVisible());
    EXPECT_FALSE(form->ActionOpen->isEnabled());
    EXPECT_FALSE(form->ActionExport->isEnabled());
    SetBoundID(form->EditORG, Client1);
    SetBoundID(form->EditStorage, Storage);
    const char *const goods[] = {"Аспирин", "Нурофен", "Анальгин", "Парацетамол", "Но-шпа", "Цитрамон", "Активированный уголь",
                                 "Смекта", "Лоратадин", "Мезим", "Ибупрофен", "Амоксициллин", "Валидол", "Корвалол", "Йод"};
    int n = 0;
    for (const char *g : goods) {
        form->AddRowFromGRLS(QString::fromUtf8(g), QStringLiteral("таб. №%1").arg(10 + n), true, QStringLiteral("Фармстандарт"),
                             QStringLiteral("Россия"), QStringLiteral("Москва"), QString(), QStringLiteral("ЛП-%1").arg(n));
        TOfferLine &l = form->Offer().Lines.back();
        l.SetQuantityString(n % 3 == 0 ? QStringLiteral("1/2") : QString::number(n + 1));
        l.PRICE = Variant(Currency::fromDouble(10.5 * (n + 1)));
        ++n;
    }
    form->SetRowFromProducerReestr(false, QStringLiteral("4601")); // the current (last) line gets the register's price
    EXPECT_EQ(form->TaThis()->RecordCount(), 15);
    EXPECT_EQ(form->TaThis()->FieldByName(QStringLiteral("BARCODE"))->AsString(), QStringLiteral("4601"));
    EXPECT_EQ(form->TaThis()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Йод"));
    EXPECT_EQ(form->TaThis()->FieldByName(QStringLiteral("PRICE_FIRST"))->AsString(), QStringLiteral("123,45"));
    form->ActionSave->trigger();
    EXPECT_NE(form->GetID(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers_rows")).toInt(), 15);
    EXPECT_TRUE(form->LabelSummary->text().startsWith(QStringLiteral("Итого: ")));
    // Marking two lines and filtering shows only them.
    form->TaThis()->First();
    form->ActionMark->trigger();
    form->TaThis()->Next();
    form->ActionMark->trigger();
    form->ActionFilter->setChecked(true);
    EXPECT_EQ(form->TaThis()->RecordCount(), 2);
    form->ActionFilter->setChecked(false);
    form->resize(1300, 560);
    EXPECT_TRUE(form->grab().save(QStringLiteral("/tmp/purchasing_commercial_offer.png")));

    // The register lists it, opens and deletes it (the list keeps it until reloaded).
    auto list = Create<TCommercialOfferListForm>("TCommercialOfferListForm");
    list->ActionOpen->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !list->Loading(); }));
    ASSERT_EQ(list->CDS()->RecordCount(), 1);
    EXPECT_TRUE(list->LabelSummary->text().startsWith(QStringLiteral("Итого на сумму: ")));
    FPort->Clear();
    list->ActionDelete->trigger();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Документ удален.\r\nОбновите набор данных, чтобы изменения отразились в отчете.")});
    EXPECT_EQ(list->CDS()->RecordCount(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers_rows")).toInt(), 0);
}

TEST_F(purchasing_OfferWindows, BillListTotalsAndReadOnlyBill)
{
    auto list = Create<TSpShetaForm>("TSpShetaForm");
    list->Today = [] { return dt::EncodeDate(2024, 3, 10); };
    FPort->Clear();
    list->Pay();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Таблица не открыта или пуста!")});
    for (QAction *a : {list->SpButtonInsert, list->SpButtonDelete, list->SpbuttonOplat, list->SpButtonOtgrus, list->SpButtonSetNaklad})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    const qint64 goods = Id(QStringLiteral("insert into goods (name, code, units) values ('Аспирин', 'A-1', 'уп') returning id"));
    for (int i = 0; i < 3; ++i) {
        const qint64 bill = Id(QStringLiteral("insert into out_reserve (date_doc, number_doc, id_orgs, id_storage, shelf_life, date_pay) "
                                              "values ('2024-03-01', :n, :o, :s, '2024-03-05', :p) returning id"),
                               {i + 1, Client1, Storage, i == 0 ? Variant(QStringLiteral("2024-03-04")) : Variant::null()});
        Exec(QStringLiteral("insert into out_reserve_rows (id_out_reserve, id_goods, quantity, quantity_dnmr, price, nds) "
                            "values (:b, :g, 3, 2, 100, 10)"),
             {bill, goods});
    }
    list->SpButtonRefresh->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !list->Loading(); }));
    EXPECT_EQ(list->Query()->RecordCount(), 3);
    EXPECT_EQ(list->LabSumma->text(), QStringLiteral("Всего: 450"));
    EXPECT_EQ(list->LabOplatSumma->text(), QStringLiteral("Не оплачено: 300"));
    EXPECT_EQ(list->LabProsroch->text(), QStringLiteral("Просрочено: 300"));
    EXPECT_EQ(list->LabOtgrusSumma->text(), QStringLiteral("Не отгружено: 450"));
    list->resize(1200, 420);
    EXPECT_TRUE(list->grab().save(QStringLiteral("/tmp/purchasing_bills.png")));

    auto bill = Create<TNewShetForm>("TNewShetForm");
    bill->SetActiveID(list->Query()->FieldByName(QStringLiteral("ID"))->AsLargeInt());
    ASSERT_EQ(bill->TaThis()->RecordCount(), 1);
    EXPECT_EQ(bill->TaThis()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Аспирин"));
    EXPECT_EQ(bill->TaThis()->FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString(), QStringLiteral("1 (1/2)"));
    EXPECT_EQ(bill->NomEdit->text(), QStringLiteral("1"));
    for (QAction *a : {bill->ButtonNew, bill->SpButtonSave, bill->SpButtonSetNaklad, bill->SpButtonSpTovar})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}
