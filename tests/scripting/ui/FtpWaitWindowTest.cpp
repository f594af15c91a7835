// The wait window of an FTP receive as a person sees it: the file line with the sizes, the speed
// and the Stop button; pressing Stop ends the run as stopped by the user (screenshot).
#include "EventLoopWait.h"
#include "FtpStandIn.h"
#include "QtUiPort.h"
#include "TestDirs.h"
#include "WaitForm.h"
#include "zvFTPThread.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(scripting_ui_ftp, ReceiveWaitWindowShowsTheFileSpeedAndStop)
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("server/in"));
    {
        QFile f(tmp.filePath("server/in/Поставка_0412.zip"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8 << 20, 'x'));
    }
    ftptest::FtpStandIn server(tmp.filePath("server"));
    server.DelayPerChunkUs = 20000; // about 3 MB a second
    TQtUiScope ui;
    TzvFTPThread t;
    t.FHost = "127.0.0.1";
    t.FPort = QString::number(server.Port());
    t.FUsername = "user";
    t.FPassword = "secret";
    t.FDirectory = "in";
    t.FLocalDirectory = tmp.filePath("local");
    t.FShowWaitForm = true;
    t.FreeOnTerminate = false;
    bool handled = false;
    QObject::connect(&t, &TzvTransferThread::RunHandled, [&] { handled = true; });
    t.Start();
    ASSERT_TRUE(t.WaitForm());
    EXPECT_EQ(t.WaitForm()->Text(), "Идет чтение данных с FTP: 127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] {
        return t.WaitForm() && t.WaitForm()->AdvancedText().endsWith("/c)") && t.WaitForm()->ProgressBarPos() > 0;
    }, 20000));
    const QString line = t.WaitForm()->AdvancedText();
    EXPECT_TRUE(line.startsWith("in/Поставка_0412.zip (")) << line.toStdString();
    EXPECT_TRUE(t.WaitForm()->CanStop());
    TWaitForm4 *form = WaitFormOf(t.WaitForm());
    ASSERT_TRUE(form);
    form->show();
    QCoreApplication::processEvents();
    const QString dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(form->grab().save(dir + "/ftp_receive_wait.png"));

    t.WaitForm()->SetStopped(true);
    ASSERT_TRUE(WaitUntil([&] { return handled; }, 30000));
    EXPECT_TRUE(t.StoppedByUser());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("local/Поставка_0412.zip")));
}

} // namespace
