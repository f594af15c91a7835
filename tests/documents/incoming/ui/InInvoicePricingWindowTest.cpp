// The incoming window's pricing controls: the menu without the outgoing items, the two extra
// buttons, the purchase-price dialog through the hook, the register prices without a document,
// and the additional supplier prices of a row.
#include "InInvoiceWindowFixture.h"

#include "GetAdvPricesInForm.h"
#include "GetZakupNacForm.h"
#include "InvoicePricingMenu.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

class incoming_PricingWindow : public InInvoiceWindowTest
{
};

TEST_F(incoming_PricingWindow, PricingControlsOfTheIncomingWindow)
{
    GetAppIniFile()->EraseSection(QStringLiteral("TInInvoiceForm"));
    TInInvoiceForm *f = NewForm();
    TInvoicePricingMenu *m = f->Pricing;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->NNacFromSpec, nullptr);
    EXPECT_EQ(m->PMPrices->actions().size(), 4);
    ASSERT_NE(f->findChild<QToolButton *>(QStringLiteral("NacenkaZakupButton")), nullptr);
    ASSERT_NE(f->findChild<QToolButton *>(QStringLiteral("SpButtonSetReestrCens")), nullptr);

    // No document: the register prices refuse with the three lines.
    m->SpButtonSetReestrCensClick();
    EXPECT_TRUE(Alerts(mtError).contains(QStringLiteral("Ошибка|Документ не открыт!\r\nВы не должны были получить возможность нажимать данную\r\n"
                                                         "кнопку, поэтому обратитесь к разработчику")))
        << Alerts(mtError).join(QLatin1Char('\n')).toStdString();

    f->Document().IDStorage = S1;
    ASSERT_TRUE(f->Document().NewInvoice());
    InInvoiceDocument &d = f->Document();
    d.TaThis.Append();
    d.TaThis.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(G1);
    d.TaThis.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(50));
    d.TaThis.FieldByName(QStringLiteral("PRICE_OUT"))->SetAsCurrency(Currency::fromDouble(62.5));
    d.TaThis.Post();
    m->ExecDialog = [](QDialog &dialog) {
        auto &z = dynamic_cast<TGetZakupNacForm &>(dialog);
        z.EditPercent->setValue(25);
        z.EditRound->setValue(2);
        z.EditCenaType->setCurrentIndex(0);
        return true;
    };
    m->NacenkaZakupButtonClick();
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromDouble(50));
    EXPECT_EQ(GetAppIniFile()->ReadInteger(QStringLiteral("TGetZakupNacForm"), QStringLiteral("EditRound"), -1), 2);

    // The additional prices: zero prices dropped, the list back into the row.
    m->ExecDialog = [](QDialog &dialog) {
        auto &a = dynamic_cast<TGetAdvPricesInForm &>(dialog);
        EXPECT_EQ(a.Data.RecordCount(), 0);
        a.SetPrices(QStringLiteral("10;0;12,5"));
        EXPECT_GE(a.Data.RecordCount(), 2);
        return true;
    };
    f->EditAdvPricesIn();
    const QString stored = d.TaThis.FieldByName(QStringLiteral("AdvPricesIn"))->AsString();
    EXPECT_EQ(stored.count(QLatin1Char(';')), 1) << stored.toStdString();
    TGetAdvPricesInForm again;
    again.SetPrices(stored);
    EXPECT_EQ(again.Prices(), stored);
    f->Document().NoDialog = true;
    f->close();
}
