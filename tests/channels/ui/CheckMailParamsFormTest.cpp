// The mail settings dialog as the program shows it: the panels of the flags, OK and Cancel.
#include "CheckMailParamsUnit.h"
#include "FormatSettings.h"
#include "HttpStandIn.h"
#include "ModalSteps.h"
#include "QtUiPort.h"
#include "SynapseAdvUnit.h"
#include "zvWaitUnit1.h"
#include "zvIniUnit.h"

#include <QComboBox>
#include <QDir>
#include <QProgressBar>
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
        // This object is gone before the next one opens the same path, so the dialog's values have
        // to come from the file on disk.
        TzvIniFile ini(path);
        ini.WriteString(QStringLiteral("internet"), QStringLiteral("smtpserver"), QStringLiteral("mail.x.ru"));
        ini.WriteString(QStringLiteral("internet"), QStringLiteral("MyMailAddress"), QStringLiteral("me@x.ru"));
        ini.WriteString(QStringLiteral("internet"), QStringLiteral("smtpPassword"), QStringLiteral("pw"));
    }
    TzvIniFile ini(path);
    int shown = 0;
    // The steps are handed over before CheckMailParams is called, because that call does not
    // return until a button has closed the modal dialog.
    OnModal<TCheckMailParamsForm>([&](TCheckMailParamsForm *f) {
        ++shown;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Укажите параметры эл.почты"));
        for (QWidget *p : {f->PanelServer, f->PanelAddress, f->PanelUser, f->PanelConnect, f->PanelBtns})
            EXPECT_TRUE(p->isVisible()) << p->objectName().toStdString();
        EXPECT_EQ(f->EditSMTPServer->text(), QStringLiteral("mail.x.ru"));
        // The port was never written to the file, so the field starts at 0; the step below sets it
        // to 25.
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
    // Shows that the steps really ran: the expectations inside them would otherwise be skipped
    // without a failure.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("internet"), QStringLiteral("SMTPPORT"), 0), 25);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("internet"), QStringLiteral("smtpconnectiontype"), 0), 1);

    // The server and the password stay stored. With the address emptied and only cmpAddress asked
    // for, the dialog is cut down to the address and button panels, and Cancel makes the call
    // return false.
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

TEST(channels_ui, DownloadWaitWindowShowsBytesReadAndStops)
{
    TQtUiScope ui;
    SetProcessFormatSettings(RussianFormatSettings());
    HttpStandIn server([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        // The answer stalls at 1.5 of 4 MiB, 37.5 percent. That is enough for the bar to reach the
        // 30 tested below, while the download never completes by itself.
        a.GeneratedSize = 4 * 1024 * 1024;
        a.StallAfter = 1536 * 1024;
        return a;
    });
    TzvHTTPSend h;
    h.SetWaitFormText(QStringLiteral("Загрузка списка забракованных серий"));
    h.UseContentSize = true;
    qint64 now = 0;
    bool shot = false;
    // Replaces the clock: each reading moves time on by 400 ms, so the window's timed updates come
    // without real waiting. It is also the point where the test looks into the running download.
    h.TickCount = [&] {
        now += 400;
        TMyWait *w = h.CurrentWaitForm();
        // The window may not exist yet, so the pointer is tested before it is used. The shot flag
        // limits the picture and the stop to one time.
        if (!shot && w && w->AdvancedText().startsWith(QStringLiteral("Размер")) && w->ProgressBarPos() >= 30) {
            shot = true;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->inherits("QWidget") && top->findChild<QProgressBar *>())
                    top->grab().save(QStringLiteral("/tmp/channels_download_wait.png"));
            w->SetStopped(true);
        }
        return now;
    };
    h.ResultFileName = QDir::temp().filePath(QStringLiteral("channels_wait_download.bin"));
    EXPECT_FALSE(h.HTTPMethod(QStringLiteral("GET"), server.Url(QStringLiteral("/list"))));
    EXPECT_TRUE(shot);
    EXPECT_TRUE(h.StoppedByUser());
    // A stopped download must not leave a partial file behind.
    EXPECT_FALSE(QFile::exists(h.ResultFileName));
}
