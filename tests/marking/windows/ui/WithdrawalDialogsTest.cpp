// The write-off confirmation and the reason dialog: the chosen codes, the warning without a
// choice, and QueryWithdrawalReason's answers on OK and Cancel.
#include "ConfirmMDLPWithdrawalUnit.h"
#include "DateEdit.h"
#include "Query702TypeAndODTUnit.h"
#include "ModalSteps.h"
#include "RecordingUiPort.h"
#include "UiPort.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

// Checks what three modal dialogs hand back to their callers. The write-off form is built directly
// and its button handler called, so a refusal shows in result() and in the recording UI port. The
// other two are opened by their query functions, which block, so a step is queued with OnModal
// beforehand; it works the open form and clicks OK or Cancel. What the step reads from the form
// goes into locals captured by reference and is compared after the query has returned.
TEST(WithdrawalDialogs, WriteOffTypeChoice)
{
    auto port = std::make_shared<TRecordingUiPort>();
    auto previous = SetUiPort(port);
    TConfirmMDLPWithdrawalForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Подтвердите списание в МДЛП"));
    EXPECT_EQ(f.EditWithdrawalType->count(), 18);
    EXPECT_EQ(f.EditWithdrawalType->currentText(), QStringLiteral("23: Списание при отсутствии информации о приемке"));
    EXPECT_EQ(f.GetCurrWithdrawalType(), QStringLiteral("23"));
    f.EditWithdrawalType->setCurrentIndex(0);
    EXPECT_EQ(f.GetCurrWithdrawalType(), QStringLiteral("6"));
    // Index -1 leaves the box without a choice: the click must keep result() at 0 and show the
    // hint. Item 3 then lets the same form accept, so a refusal does not spoil it.
    f.EditWithdrawalType->setCurrentIndex(-1);
    f.Button1Click();
    EXPECT_EQ(f.result(), 0);
    ASSERT_FALSE(port->Records(UiRecord::ShowHint).isEmpty());
    EXPECT_EQ(port->Records(UiRecord::ShowHint).last().Text, QStringLiteral("Необходимо выбрать тип списания"));
    f.EditWithdrawalType->setCurrentIndex(3);
    f.Button1Click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    // Puts the earlier port back, so that later tests do not write into this recorder.
    SetUiPort(previous);
}

TEST(WithdrawalDialogs, QueryWithdrawalReasonAnswers)
{
    struct Case
    {
        const char *name;
        int item; // -1: cancel
        QString caption;
        bool ok;
        QString code;
    };
    const Case cases[] = {
        {"unchanged", 0, QString(), true, "1"},
        {"first of the twins", 3, QString(), true, "4"},
        {"second of the twins", 4, QStringLiteral("Основание не является возвратным"), true, "5"},
        {"cancel", -1, QString(), false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString label;
        OnModal<TMDLPQueryWithdrawalReasonForm>([&](TMDLPQueryWithdrawalReasonForm *d) {
            label = d->LabCap->text();
            if (c.item < 0) {
                d->BtnCancel->click();
                return;
            }
            d->EditWithdrawalType->setCurrentIndex(c.item);
            d->BtnOk->click();
        });
        // Starts as a value no row expects, so an untouched code fails. Cancel is expected to
        // empty it, not to keep it.
        QString code = QStringLiteral("x");
        EXPECT_EQ(QueryWithdrawalReason(code, c.caption), c.ok);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(label, c.caption.isEmpty() ? QStringLiteral("Укажите причину вывода(ввода) из оборота") : c.caption);
    }
}

TEST(Dialog702, ReceiveTypeAndDate)
{
    struct Case
    {
        int given;
        const char *shown;
        int choose; // -1 keep, -2 cancel
        bool editable;
        bool ok;
        int type;
    };
    // In the third row 4 is shown as the first type, and choosing index 1 then returns 2. The last
    // row cancels and must keep the given 2.
    const Case cases[] = {
        {0, "1 - Поступление", -1, false, true, 1},
        {3, "3 - Пересорт", -1, false, true, 3},
        {4, "1 - Поступление", 1, false, true, 2},
        {2, "2 - Возврат от покупателя", -2, true, false, 2},
    };
    const DateTime given = dt::EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        QString shown;
        // The three date controls are joined with "or": a row that is not editable passes only
        // when all of them are disabled, an editable row when at least one is enabled.
        bool dateEnabled = true;
        OnModal<TQuery702TypeAndODTForm>([&](TQuery702TypeAndODTForm *d) {
            shown = d->EditReceiveType->currentText();
            dateEnabled = d->EditDate->isEnabled() || d->EditTime->isEnabled() || d->BtnNow->isEnabled();
            if (c.choose == -2) {
                d->BtnCancel->click();
                return;
            }
            if (c.choose >= 0)
                d->EditReceiveType->setCurrentIndex(c.choose);
            d->BtnOk->click();
        });
        int type = c.given;
        DateTime when = given;
        EXPECT_EQ(Query702TypeAndODT(type, when, c.editable), c.ok);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(dateEnabled, c.editable);
        EXPECT_EQ(type, c.type);
        EXPECT_DOUBLE_EQ(when, given); // not editable or cancelled: unchanged
    }
}

TEST(Dialog702, EditedDateAndTimeAreTaken)
{
    OnModal<TQuery702TypeAndODTForm>([](TQuery702TypeAndODTForm *d) {
        d->EditDate->SetDate(dt::EncodeDate(2024, 4, 1));
        d->EditTime->setTime(QTime(9, 15, 0));
        d->BtnOk->click();
    });
    int type = 1;
    DateTime when = dt::EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
    ASSERT_TRUE(Query702TypeAndODT(type, when, true));
    // The result is put together from two separate editors, so it is compared with a small
    // tolerance, not bit for bit.
    EXPECT_NEAR(when, dt::EncodeDateTime(2024, 4, 1, 9, 15, 0, 0), 1e-6);
}
