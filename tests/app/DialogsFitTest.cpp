// Every card of the books and every dialog the program registers opens within the screen (ctest
// runs this on screens of 1280×800 and 1600×1000 only): its frame inside the screen's available
// area, so that its "Принять" and "Отмена" can be reached.
#include "ProgramRun.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "StartupLines.h"

#include "KnownForms.h"
#include "RefFormRegistry.h"
#include "UiPort.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

TEST(app_DialogsFit, EveryCardAndDialogOpensWithinTheScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UsePrivateProgramFolder();
    if (FindKnownForm(u"TInInvoiceForm"_s).isEmpty())
        for (const StartupLine &line : kStartup)
            line.call();
    programrun::PrivateHome home(dir.path());
    const QString db = dir.filePath(u"vexlager.fdb"_s), password = u"Dialogs-1-pass"_s;
    programrun::CreateProgramDatabase(db, dir.filePath(u"admin.password"_s), password);
    ASSERT_FALSE(HasFatalFailure());
    auto port = std::make_shared<TRecordingUiPort>();
    auto previousPort = SetUiPort(port);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList outside, tried;
    const auto look = [&](const QString &name, QWidget *w) {
        if (!w)
            return;
        tried << name;
        w->show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QRect f = w->frameGeometry();
        if (f.width() > area.width() || f.height() > area.height())
            outside << name + u' ' + QString::number(f.width()) + QChar(0x00D7) + QString::number(f.height());
        w->hide();
        delete w;
    };
    programrun::RunAsMain(db, password, [&](TMainVexlagerForm *) {
        // A form that asks something when it opens is answered "no" by closing the question.
        QTimer closer;
        closer.setInterval(200);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        closer.start();
        TRefDialogHostQt host;
        for (const QString &name : RefEditFormNames())
            look(name, qobject_cast<QWidget *>(host.CreateEditForm(name, nullptr)));
        for (const QString &name : KnownFormNames()) {
            QWidget *w = CreateKnownForm(name, nullptr, false);
            if (qobject_cast<QDialog *>(w))
                look(name, w);
            else
                delete w;
        }
    });
    SetUiPort(previousPort);
    EXPECT_GT(tried.size(), 50) << "the cards and dialogs were made";
    EXPECT_TRUE(tried.contains(u"TEditClubmansForm"_s));
    EXPECT_TRUE(outside.isEmpty()) << "larger than " << area.width() << "x" << area.height() << ":\n"
                                   << outside.join(u'\n').toStdString();
}
