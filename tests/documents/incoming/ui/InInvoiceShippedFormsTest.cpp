// Every shipped form of the incoming invoice window's print menu and of "Другие формы...",
// printed from a saved receipt: each prints only the fields and variables the window handed its
// report manager and totals only numeric columns; the invoice-factura carries the supplier's
// number and date, and the receipt prints its VAT.
#include "InInvoiceWindowFixture.h"

#include "FormatSettings.h"
#include "InInvoicePrintUnit.h"
#include "RepoManager.h"
#include "ShippedLayoutPrinting.h"

#include <QAction>
#include <QCheckBox>

// Prints one saved receipt through the window's own actions, once for each entry of a table that
// names the action, the box to tick, the layout and the texts expected. ShippedLayoutPrinting
// stands behind the printing and collects the layouts offered, the hand-over faults and the
// printed text, which is then searched. The printing object's ExecDialog is replaced, so the form
// chooser is answered in code and never waits for a user.
class incoming_ShippedForms : public InInvoiceWindowTest
{
};

TEST_F(incoming_ShippedForms, EveryFormPrintsOnlyWhatTheWindowHandsOver)
{
    // The expected texts have dates as 30.11.2026 and a decimal comma as in 20,00, so the format
    // must be set before anything is printed.
    SetProcessFormatSettings(RussianFormatSettings());
    const qint64 inv = Invoice(4713);
    // Prices include VAT: 2 * 110 = 220 holds 220 * 10 / 110 = 20 of VAT, and 3 * 120 = 360 holds
    // 360 * 20 / 120 = 60. The receipt's VAT line below expects these figures.
    Row(inv, G1, 2, 110, 10, Lot(G1));
    Row(inv, G2, 3, 120, 20, Lot(G2));
    // The supplier's dates differ from the receipt's own date, so a form that prints the wrong one
    // is noticed.
    Exec("update in_invoices set number_doc_orgs = 'Н-77', date_doc_orgs = '2026-11-30', number_fact_orgs = 'СФ-77', "
         "date_fact_orgs = '2026-11-30', date_doc = '2026-12-01' where id = :i",
         {inv});
    TInInvoiceForm *form = NewForm();
    form->SetID(inv);
    ASSERT_TRUE(form->Document().IsOpened());
    TInInvoicePrinting *printing = InstallInInvoicePrinting(form);
    // Captured by reference below: the loop changes it before each action, and the one ExecDialog
    // then ticks the box of the current case.
    const char *box = nullptr;
    printing->ExecDialog = [&box](QDialog &d) {
        auto *choose = qobject_cast<TGetNaklRepoForm *>(&d);
        if (!choose)
            return int(QDialog::Rejected);
        // Clears the boxes first, so that just the form under test is printed.
        choose->SetAll(false);
        choose->Box(box)->setChecked(true);
        return int(QDialog::Accepted);
    };
    const struct
    {
        const char *action, *box, *layout;
        // May be empty; such a form is still checked for its layout, hand-over faults and unwanted
        // texts.
        QStringList shows;
    } cases[] = {
        {"ActionPrintNaklad", nullptr, "Приходная накладная",
         {QStringLiteral("Накладная поставщика № Н-77 от 30.11.2026, счет-фактура № СФ-77 от 30.11.2026"), QStringLiteral("Сумма НДС"),
          QStringLiteral("НДС 10 %: 20,00, сумма с НДС 220,00; НДС 20 %: 60,00, сумма с НДС 360,00")}},
        {"NFactura", nullptr, "Счет-фактура",
         {QStringLiteral("Счет-фактура № СФ-77 от 30.11.2026"), QStringLiteral("Документ об отгрузке № Н-77 от 30.11.2026")}},
        {"ActionPrintOther", "CheckNakl2", "Приходная накладнаяVar2", {QStringLiteral("Приходная накладная № 4713 от 01.12.2026")}},
        {"ActionPrintOther", "CheckProtocol", "Протокол согласования цен", {}},
        {"ActionPrintOther", "CheckReestr", "Реестр цен", {}},
        {"ActionPrintOther", "CheckRegister", "Лист регистрации", {}},
        {"ActionPrintOther", "CheckPril", "Приложение", {}},
    };
    QStringList layouts;
    for (const auto &c : cases)
        layouts << QString::fromUtf8(c.layout) + QStringLiteral("[Основной]");
    ShippedLayoutPrinting shipped(layouts);
    ASSERT_TRUE(shipped.Ready);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        box = c.box;
        // Both records are emptied before each action, otherwise a case would be judged by the
        // printing of the one before it.
        shipped.Offered.clear();
        shipped.ForgetHandOver();
        form->findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
        EXPECT_EQ(shipped.Offered, QStringList{QStringLiteral("Основной")}) << "printed from the shipped layout";
        EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "");
        // Non-breaking spaces become plain ones, or the expected phrases would not match.
        const QString text = shipped.Text().replace(QChar(0x00A0), QLatin1Char(' '));
        for (const QString &s : c.shows)
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << " in: " << text.toStdString();
        // Raw booleans and the zero date are what unformatted or empty values look like in print.
        for (const char *never : {"True", "False", "30.12.1899"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(never))) << never << " in: " << text.toStdString();
    }
    form->Document().NoDialog = true;
    form->close();
}
