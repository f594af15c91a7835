// A saved outgoing invoice printed from its window's print menu through the layouts the program
// ships (no layout of the test's own): each form shows the invoice's number, its parties, the
// goods' names and quantities and the sums the layout totals.
#include "OutInvoiceWindowFixture.h"

#include "FormatSettings.h"
#include "MoneyText.h"
#include "OutInvoicePrintUnit.h"
#include "OutInvoiceSaver.h"
#include "OutInvoiceUnit.h"
#include "RepoManager.h"
#include "ShippedLayoutPrinting.h"

#include <QAction>

class outgoing_ShippedForms : public OutInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        OutInvoiceWindowTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        OutInvoiceDocument d(FDM.get());
        d.NoDialog = true;
        d.IDStorage = S1;
        d.IDDocReason = R01;
        d.IDOrg = B1;
        ASSERT_TRUE(d.NewOpen());
        d.NumberDoc = QStringLiteral("27");
        d.NumberFact = QStringLiteral("31");
        d.AddRow(L1, RationalInit(3), Currency::fromDouble(12), false);
        d.AddRow(L2, RationalInit(2), Currency::fromDouble(25), false);
        OutInvoiceSaver saver(d);
        ASSERT_TRUE(saver.SaveInvoice());
        Inv = d.ActiveID();
    }
    qint64 Inv = 0;
};

// F5 "Накладная" and "Счет-фактура" of the print menu, each through its group's shipped variant.
TEST_F(outgoing_ShippedForms, TheInvoiceAndTheFacturaPrintTheSavedRows)
{
    const struct
    {
        const char *action, *group;
        QStringList shows;
    } cases[] = {
        {"ActionPrintNaklad", "Расходная накладная",
         {QStringLiteral("Расходная накладная № 27"), QStringLiteral("Поставщик: Склад 1"), QStringLiteral("Покупатель: Покупатель 1"),
          QStringLiteral("Основание: Продажа"), QStringLiteral("Итого: 11,61 86,00"), QStringLiteral("Сумма прописью: Восемьдесят шесть рублей 00 копеек")}},
        {"NFactura", "Счет-фактура",
         {QStringLiteral("Счет-фактура № 31 от 10.03.2024"), QStringLiteral("Продавец: Склад 1"), QStringLiteral("Покупатель: Покупатель 1"),
          QStringLiteral("Документ об отгрузке № 27 от 10.03.2024"), }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.group);
        auto *form = new TOutInvoiceForm;
        form->show();
        form->SetID(Inv);
        ASSERT_TRUE(form->IsOpened());
        TOutInvoicePrinting *printing = InstallOutInvoicePrinting(form);
        ASSERT_NE(printing, nullptr);
        ShippedLayoutPrinting shipped({QString::fromUtf8(c.group) + QStringLiteral("[Основной]")});
        ASSERT_TRUE(shipped.Ready);
        QAction *action = form->findChild<QAction *>(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_EQ(shipped.Group, QString::fromUtf8(c.group));
        EXPECT_EQ(shipped.Offered, QStringList{QStringLiteral("Основной")});
        // every field the layout prints is one of the rows' (filled by the print's data step)
        // (the other forms of the print dialog read the same rows)
        auto missing = [&](const char *group) {
            const QString layout = QString::fromUtf8(group) + QStringLiteral("[Основной]");
            return ShippedLayoutPrinting::MissingFields(layout, *printing->CDSPrint).join(u", ").toStdString();
        };
        for (const char *group : {c.group, "Протокол согласования цен", "Реестр цен", "Лист регистрации", "Приложение", "Счет", "Товарный чек"})
            EXPECT_EQ(missing(group), "") << group;
        const QString text = shipped.Text();
        // the totals on their line under their columns
        const QString totals = shipped.Line(QString::fromUtf8(c.group) == u"Счет-фактура" ? QStringLiteral("Всего к оплате") : QStringLiteral("Итого:"));
        EXPECT_TRUE(totals.contains(QString::fromUtf8(c.group) == u"Счет-фактура" ? QStringLiteral("74,39 11,61 86,00") : QStringLiteral("11,61 86,00")))
            << totals.toStdString();
        for (const QString &s : c.shows)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << " in: " << text.toStdString();
        // the goods and their quantities, each on its own printed line
        for (const auto &[name, quantity] : {std::pair{QStringLiteral("Товар 1"), QStringLiteral(" 3 ")},
                                             std::pair{QStringLiteral("Товар 2"), QStringLiteral(" 2 ")}})
            EXPECT_TRUE(shipped.Line(name).contains(quantity)) << shipped.Line(name).toStdString();
        form->Document().NoDialog = true;
        form->close();
    }
}
