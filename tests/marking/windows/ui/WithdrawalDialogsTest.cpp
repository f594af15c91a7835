// The write-off confirmation and the reason dialog: the chosen codes, the warning without a
// choice, and QueryWithdrawalReason's answers on OK and Cancel.
#include "ConfirmMDLPWithdrawalUnit.h"
#include "ModalSteps.h"
#include "RecordingUiPort.h"
#include "UiPort.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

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
    f.EditWithdrawalType->setCurrentIndex(-1);
    f.Button1Click();
    EXPECT_EQ(f.result(), 0);
    ASSERT_FALSE(port->Records(UiRecord::ShowHint).isEmpty());
    EXPECT_EQ(port->Records(UiRecord::ShowHint).last().Text, QStringLiteral("Необходимо выбрать тип списания"));
    f.EditWithdrawalType->setCurrentIndex(3);
    f.Button1Click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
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
        QString code = QStringLiteral("x");
        EXPECT_EQ(QueryWithdrawalReason(code, c.caption), c.ok);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(label, c.caption.isEmpty() ? QStringLiteral("Укажите причину вывода(ввода) из оборота") : c.caption);
    }
}
