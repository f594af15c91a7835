// The auto-generation filters window offscreen: adding from an empty list, the transfer dialog
// coming back after a refused date, and a picture.
#include "../PriceFixture.h"

#include "DateEdit.h"
#include "EditInvoicesAutoGenAdvUnit.h"
#include "EditInvoicesAutoGenUnit.h"
#include "InvoicesAutoGenUnit.h"
#include "KnownForms.h"
#include "OfferScreenshots.h"
#include "RegisterPurchasing.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>

class purchasing_InvoicesAutoGenWindow : public PriceTest
{
protected:
    void SetUp() override
    {
        PriceTest::SetUp();
        // Registration must come before the test body, which creates the window by its class name.
        RegisterPurchasingWindows();
    }
    void TearDown() override
    {
        ClearKnownForms();
        PriceTest::TearDown();
    }
};

TEST_F(purchasing_InvoicesAutoGenWindow, AddsRulesAndTransfers)
{
    // The guarded pointer turns null if the window is destroyed elsewhere, so the delete at the
    // end cannot hit it twice.
    QPointer<TInvoicesAutoGenForm> f = qobject_cast<TInvoicesAutoGenForm *>(CreateKnownForm(QStringLiteral("TInvoicesAutoGenForm")));
    ASSERT_TRUE(f);
    f->ActionOpen->trigger();
    ASSERT_TRUE(f->Rules.IsEmpty());
    // "Изменить" on an empty list adds a rule.
    f->ExecRule = [](TEditInvoicesAutoGenForm &d) {
        // The boxes are numbered from 0, so 0 and 4 are day1 and day5; day2 is read below to show
        // that an unticked day is stored as 0.
        d.CheckDay[0]->setChecked(true);
        d.CheckDay[4]->setChecked(true);
        d.EditNameTemplate->setEditText(QStringLiteral("Шаблон 1"));
        return true;
    };
    f->ActionEdit->trigger();
    EXPECT_EQ(Rows(QStringLiteral("select day1, day2, day5, name_template from in_invoices_auto_gen")),
              QStringList({QStringLiteral("1|0|1|Шаблон 1")}));
    EXPECT_EQ(f->Rules.RecordCount(), 1);

    // A second transfer for one date: the database's refusal with its message, then the dialog again.
    int shown = 0;
    // The counter runs over both triggers. Call 1 is accepted and saved. Call 2 repeats the date
    // and the database refuses it; call 3 comes back with no date and is refused as well; call 4
    // returns false, which cancels and ends the loop.
    f->ExecTransfer = [&](TEditInvoicesAutoGenAdvForm &d) {
        ++shown;
        if (shown == 1 || shown == 2) {
            d.EditDateTo->SetDate(dt::EncodeDate(2024, 3, 16));
            d.EditDAteFrom->SetDate(dt::EncodeDate(2024, 3, 11));
            d.EditIsReplace->setChecked(true);
        }
        // A date of 0 stands for an empty field.
        if (shown == 3)
            d.EditDateTo->SetDate(0);
        return shown <= 3;
    };
    f->ActionInsertAdv->trigger();
    EXPECT_EQ(shown, 1);
    f->ActionInsertAdv->trigger();
    EXPECT_EQ(shown, 4) << "refused twice, then cancelled";
    QStringList errors;
    // Only errors are collected, and only the first line of each text, as more text may follow the
    // message itself.
    for (const UiRecord &r : FPort->Records(UiRecord::PrepareHint))
        if (r.HintType == mtError)
            errors << r.Header + QStringLiteral(": ") + r.Text.section(QLatin1Char('\n'), 0, 0);
    EXPECT_EQ(errors, QStringList({QStringLiteral("Ошибка: Правило для указанной даты активации уже было установлено"),
                                   QStringLiteral("Не могу произвести изменение данных: Не указана дата активации")}));
    // Only the first transfer is stored; the two refusals left nothing behind.
    EXPECT_EQ(f->Transfers.RecordCount(), 1);

    f->show();
    f->resize(1200, 360);
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(OfferScreenshotPath(QStringLiteral("purchasing_invoices_auto_gen.png"))));
    delete f.data();
}
