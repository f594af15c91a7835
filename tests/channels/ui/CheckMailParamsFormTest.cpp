// The mail settings dialog as the program shows it: the panels of the flags, OK and Cancel.
#include "CheckMailParamsUnit.h"
#include "ModalSteps.h"
#include "zvIniUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(channels_ui, MailSettingsDialogShowsThePanelsOfTheFlags)
{
    InstallCheckMailParamsDialog();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local.ini"));
    {
        TzvIniFile ini(path);
        ini.WriteString(QStringLiteral("internet"), QStringLiteral("smtpserver"), QStringLiteral("mail.x.ru"));
        ini.WriteString(QStringLiteral("internet"), QStringLiteral("MyMailAddress"), QStringLiteral("me@x.ru"));
        ini.WriteString(QStringLiteral("internet"), QStringLiteral("smtpPassword"), QStringLiteral("pw"));
    }
    TzvIniFile ini(path);
    int shown = 0;
    OnModal<TCheckMailParamsForm>([&](TCheckMailParamsForm *f) {
        ++shown;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Укажите параметры эл.почты"));
        for (QWidget *p : {f->PanelServer, f->PanelAddress, f->PanelUser, f->PanelConnect, f->PanelBtns})
            EXPECT_TRUE(p->isVisible()) << p->objectName().toStdString();
        EXPECT_EQ(f->EditSMTPServer->text(), QStringLiteral("mail.x.ru"));
        EXPECT_EQ(f->EditSMTPPort->value(), 0);
        EXPECT_EQ(f->EditPassword->text(), QStringLiteral("pw"));
        EXPECT_TRUE(f->CheckSMTPCONNECTLOCAL->isChecked());
        EXPECT_EQ(f->EditSMTPCONNECTNAME->count(), 0);
        f->grab().save(QStringLiteral("/tmp/channels_mail_settings.png"));
        f->EditSMTPPort->setValue(25);
        f->EditSMTPConnectionType->setCurrentIndex(1);
        f->ButtonOK->click();
    });
    EXPECT_TRUE(CheckMailParams(&ini, cmpAll));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("internet"), QStringLiteral("SMTPPORT"), 0), 25);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("internet"), QStringLiteral("smtpconnectiontype"), 0), 1);

    ini.WriteString(QStringLiteral("internet"), QStringLiteral("MyMailAddress"), QString());
    OnModal<TCheckMailParamsForm>([&](TCheckMailParamsForm *f) {
        EXPECT_TRUE(f->PanelAddress->isVisible());
        EXPECT_TRUE(f->PanelBtns->isVisible());
        for (QWidget *p : {f->PanelServer, f->PanelUser, f->PanelConnect})
            EXPECT_FALSE(p->isVisible()) << p->objectName().toStdString();
        f->ButtonCancel->click();
    });
    EXPECT_FALSE(CheckMailParams(&ini, cmpAddress));
}
