/*
 * Checks that forms can be created by registered name, and that the calculator command asks for a
 * program when the kept one does not exist. The first test works on the shared form registry and
 * the shared UI port, so it clears the one and restores the other when done. The second drives a
 * modal dialog through an action armed beforehand.
 */
#include "CalcFileNameForm.h"
#include "IniFile.h"
#include "KnownForms.h"
#include "RecordingUiPort.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "DemoForm.h"
#include "ModalHelper.h"
#include <memory>

namespace {

TEST(foundation_ui, KnownFormsByName)
{
    auto port = std::make_shared<TRecordingUiPort>();
    auto previous = SetUiPort(port);
    // Entries left from elsewhere would win over those registered below, so the registry starts
    // empty.
    ClearKnownForms();
    int second = 0;
    RegisterKnownForm<TDemoForm>();
    RegisterKnownForm(QStringLiteral("TDemoForm"), [&](QWidget *) -> QWidget * {
        ++second;
        return nullptr;
    });
    // Lookup ignores case and returns the name as it was registered.
    EXPECT_EQ(FindKnownForm(QStringLiteral("tdemoform")), QStringLiteral("TDemoForm"));
    EXPECT_TRUE(FindKnownForm(QStringLiteral("TOther")).isEmpty());

    std::unique_ptr<QWidget> f(CreateKnownForm(QStringLiteral("TDEMOFORM"), nullptr, true, true));
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->metaObject()->className(), "TDemoForm");
    EXPECT_TRUE(f->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(second, 0); // the first registered wins

    EXPECT_EQ(CreateKnownForm(QStringLiteral("TMissing"), nullptr, true), nullptr);
    EXPECT_EQ(CreateKnownForm(QStringLiteral("TMissing"), nullptr, false), nullptr);
    // Both misses above return null and differ only in their third argument, yet they leave a
    // single hint between them.
    const auto hints = port->Records(UiRecord::PrepareHint);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].Text, QStringLiteral("Функция недоступна в данном проекте."));
    EXPECT_EQ(hints[0].HintType, mtWarning);
    // The second factory captures a local counter by reference, so it must leave the registry
    // before the test returns.
    ClearKnownForms();
    SetUiPort(previous);
}

TEST(foundation_ui, RunCalculatorAsksAndRemembers)
{
    MemIniFile ini;
    ini.WriteString(QStringLiteral("common"), QStringLiteral("calcname"), QStringLiteral("/nonexistent/calc"));
    QString shown;
    // Armed before RunCalculator, which does not return until its dialog is closed; the timer acts
    // from within the dialog's event loop.
    OnModal([&](QDialog *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("FileNameEdit"));
        shown = edit->text();
        edit->setText(QStringLiteral("/bin/true"));
        d->findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
    });
    EXPECT_TRUE(RunCalculator(&ini));
    EXPECT_EQ(shown, QStringLiteral("/nonexistent/calc"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("common"), QStringLiteral("calcname"), QString()), QStringLiteral("/bin/true"));

    // The first run stored an existing program, so a missing path is put back to make the dialog
    // appear again for the Cancel case.
    ini.WriteString(QStringLiteral("common"), QStringLiteral("calcname"), QStringLiteral("/nonexistent/calc"));
    OnModal([](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click(); });
    EXPECT_FALSE(RunCalculator(&ini));
}

} // namespace
