// The cash desk's money dialog: its captions and fields, and the register field that needs the
// workstation's cash device groups.
#include "AppIniFile.h"
#include "GetMoneyUnit.h"
#include "PrivateProgramFolder.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// Builds the money dialog once with no cash device group in the settings and once with two, and
// checks that the register field and its label are enabled only in the second case. The captions,
// the two decimals of the sum and the enabled section field must be the same both times.
TEST(retail_GetMoney, TheRegisterFieldNeedsCashDeviceGroups)
{
    UsePrivateProgramFolder();
    TAppIniFile *app = GetAppIniFile();
    for (const int groups : {0, 2}) {
        SCOPED_TRACE(groups);
        // Each pass starts from an empty section, and the groups are written before the form is
        // built, since its state is checked right after construction.
        app->EraseSection(QStringLiteral("CashDevices"));
        for (int n = 0; n < groups; ++n)
            app->SetCashCheckDeviceGroup(n, QStringLiteral("ЛК%1%").arg(n));
        TGetMoneyForm f;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Внесение суммы"));
        EXPECT_EQ(f.EditSumma->decimals(), 2);
        EXPECT_EQ(f.EditDevice->isEnabled(), groups > 0);
        EXPECT_EQ(f.LabDevice->isEnabled(), groups > 0);
        EXPECT_EQ(f.LabDevice->text(), QStringLiteral("Укажите кассу:"));
        EXPECT_TRUE(f.EditSection->isEnabled());
        auto *layout = qobject_cast<QFormLayout *>(f.layout());
        ASSERT_NE(layout, nullptr);
        auto label = [&](QWidget *field) {
            auto *l = qobject_cast<QLabel *>(layout->labelForField(field));
            // A field without a QLabel gives an empty string, which fails the comparison and does
            // not crash.
            return l ? l->text() : QString();
        };
        EXPECT_EQ(label(f.EditSumma), QStringLiteral("Укажите сумму:"));
        EXPECT_EQ(label(f.EditSection), QStringLiteral("Укажите отдел:"));
        EXPECT_EQ(f.findChild<QPushButton *>(QStringLiteral("BtnOk"))->text(), QStringLiteral("OK"));
        EXPECT_EQ(f.findChild<QPushButton *>(QStringLiteral("BtnCancel"))->text(), QStringLiteral("Отмена"));
    }
    // Leaves no groups behind in the shared settings object.
    app->EraseSection(QStringLiteral("CashDevices"));
}
