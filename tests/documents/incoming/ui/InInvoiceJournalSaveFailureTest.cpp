// On a display server of its own (xvfb-run, no window manager) with the program's own windows,
// wait window and message box: the incoming journal saved through "Сохранить в файле" into a
// folder nobody may write (made immutable when the test runs as root, else read-only for its
// user; without the immutable flag root gives up its user for the save, as setpriv does). The
// message names the folder in Russian, and afterwards a real mouse click (XTest, through
// xdotool) on the main window's menu opens it within 2 s.
#include "InInvoiceWindowFixture.h"

#include "InInvoiceJournalWindowOps.h"
#include "MessageForm.h"
#include "ModalSteps.h"
#include "QtUiPort.h"
#include "SaveTableGetColumnsUnit.h"
#include "zvDBGridControl.h"
#include "zvdbTableSaver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The program's window port, the save question answered as the user would type the name.
class SaveAnsweringPort : public TQtUiPort
{
public:
    QString File;
    int Kind = 10;
    bool Query(QuerySpec &spec) override
    {
        if (spec.Kind != TQueryKind::SaveFile)
            return TQtUiPort::Query(spec);
        spec.Text = File;
        spec.FilterIndex = Kind;
        return true;
    }
};

bool RunProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The user's effective IDs given up for a scope (root only), as setpriv --reuid=65534
// --regid=65534 --clear-groups does for a command.
class Unprivileged
{
public:
    explicit Unprivileged(bool on) : FOn(on)
    {
        if (FOn) {
            EXPECT_EQ(::setegid(65534), 0);
            EXPECT_EQ(::seteuid(65534), 0);
        }
    }
    ~Unprivileged()
    {
        if (FOn) {
            EXPECT_EQ(::seteuid(0), 0);
            EXPECT_EQ(::setegid(0), 0);
        }
    }

private:
    bool FOn;
};

} // namespace

using incoming_JournalSaveFailure = InInvoiceWindowTest;

TEST_F(incoming_JournalSaveFailure, TheMenuAnswersTheMouseAfterAFailedSave)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on a display server";
    auto port = std::make_shared<SaveAnsweringPort>();
    std::shared_ptr<IUiPort> before = SetUiPort(port);
    const qint64 id = Id("insert into in_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, id_doc_reasons, "
                         "id_db_users) values (5, :d, '09:15:00', :s, :o, :r, 7) returning id",
                         {Variant::fromDateTime(Today()), S1, P1, R01});
    Row(id, G1, 2, 10, 10, Lot(G1));
    QMenu *menu = FMain->menuBar()->addMenu(QStringLiteral("Файл"));
    menu->addAction(QStringLiteral("Выход"));
    FMain->move(0, 0);
    FMain->resize(1000, 700);
    journal::Register();
    QWidget *f = journal::New();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FMain));
    journal::Open(f, true);
    ASSERT_TRUE(journal::IsShown(f));
    TzvDBGrid *grid = nullptr;
    for (TzvDBGrid *g : f->findChildren<TzvDBGrid *>())
        if (g->isVisible() && g->DataSource() && g->DataSource()->DataSet() && !grid)
            grid = g;
    ASSERT_NE(grid, nullptr);
    QAction *item = nullptr;
    for (QAction *a : grid->TableSaver()->MenuItems())
        if (!item && a->objectName() == QStringLiteral("TableSaverItem"))
            item = a;
    ASSERT_NE(item, nullptr);

    // A folder nobody may write: immutable for root, read-only for anyone else.
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    const bool root = ::geteuid() == 0;
    bool immutable = false;
    if (root)
        immutable = RunProgram(QStringLiteral("chattr"), {QStringLiteral("+i"), locked});
    else
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The folder made writable again however the test ends, so that it can be removed.
    struct Unlock
    {
        QString folder;
        bool immutable;
        ~Unlock()
        {
            if (immutable)
                RunProgram(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    } unlock{locked, immutable};
    if (root && !immutable) {
        // The save then runs as nobody: the folder is root's and read-only; the settings the
        // save remembers stay writable for it.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther);
        ASSERT_TRUE(RunProgram(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rwX"), UsePrivateProgramFolder()}));
    }

    struct Case
    {
        const char *file;
        int kind;
    };
    const Case cases[] = {{"journal.xlsx", 8}, {"journal.csv", 10}, {"journal.dbf", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        port->File = QDir(locked).filePath(QString::fromLatin1(c.file));
        port->Kind = c.kind;
        QString message;
        bool cursorAtMessage = true, grabAtMessage = true, shownAgain = false;
        // The message box as the user sees it: what it says, then closed with its button.
        auto closeMessage = [&] {
            OnModal<TMessageForm>([&](TMessageForm *m) {
                message = m->Labmess->text();
                cursorAtMessage = QGuiApplication::overrideCursor() != nullptr;
                grabAtMessage = QWidget::mouseGrabber() != nullptr && QWidget::mouseGrabber() != m;
                // The dialog comes back for another choice; the user gives up.
                OnModal<TSaveTableGetColumnsForm>([&](TSaveTableGetColumnsForm *d) {
                    shownAgain = d->isVisible();
                    d->SpeedButtonCancel->click();
                });
                m->BtnContinue->click();
            });
        };
        OnModal<TSaveTableGetColumnsForm>([&](TSaveTableGetColumnsForm *d) {
            d->CheckShowResult->setChecked(false);
            closeMessage();
            d->findChild<QPushButton *>(QStringLiteral("BtnOk"))->click();
        });
        {
            Unprivileged as(root && !immutable);
            item->trigger();
        }
        EXPECT_FALSE(QFile::exists(port->File));
        EXPECT_TRUE(shownAgain) << "the dialog is back for another choice";
        EXPECT_TRUE(message.contains(QStringLiteral("Нет права записи в папку ") + locked)) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Operation not permitted"))) << message.toStdString();
        EXPECT_FALSE(cursorAtMessage) << "the wait cursor ended before the message";
        EXPECT_FALSE(grabAtMessage) << "no mouse grab while the message shows";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

        // A real click on the menu title, from outside the program.
        QApplication::processEvents();
        const QPoint at = FMain->menuBar()->mapToGlobal(FMain->menuBar()->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(RunProgram(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                     QStringLiteral("click"), QStringLiteral("1")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000)) << "the menu opens on the click";
        menu->hide();
        QApplication::processEvents();
    }
    SetUiPort(before);
}
