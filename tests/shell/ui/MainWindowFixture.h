#pragma once
// The main window over a real test database: users "admin" (administrators' group 1),
// "kassa" (group 2, level 2) and "off" (group 3, disabled); the local settings of this process
// in a folder of its own; the recording user-interface port; window doubles registered under
// the class names the catalogue opens.
#include "ActiveProcessUnit.h"
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DM.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "RightsGate.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>

// A document window: closes unless it refuses (a document whose "save changes?" was cancelled).
class TDocumentDouble : public QWidget
{
    Q_OBJECT
public:
    explicit TDocumentDouble(QWidget *owner = nullptr) : QWidget(owner) { setWindowTitle(QStringLiteral("Документ")); }
    bool Refuse = false;
    int CloseAsked = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        ++CloseAsked;
        if (Refuse)
            e->ignore();
        else
            e->accept();
    }
};

class TInInvoiceForm : public TDocumentDouble
{
    Q_OBJECT
public:
    explicit TInInvoiceForm(QWidget *owner = nullptr) : TDocumentDouble(owner) {}
};
class TInInvoicesListForm : public TDocumentDouble
{
    Q_OBJECT
public:
    explicit TInInvoicesListForm(QWidget *owner = nullptr) : TDocumentDouble(owner) {}
};
class tP2RefGoodsForm : public TDocumentDouble
{
    Q_OBJECT
public:
    explicit tP2RefGoodsForm(QWidget *owner = nullptr) : TDocumentDouble(owner) {}
};
// Stands in for the users list (registered under its class name "Tp2RefUsersForm", which the
// real list of the references library also defines).
class UsersListDouble : public TDocumentDouble
{
    Q_OBJECT
public:
    explicit UsersListDouble(QWidget *owner = nullptr) : TDocumentDouble(owner) {}
};
class TCardsForm : public TDocumentDouble
{
    Q_OBJECT
public:
    explicit TCardsForm(QWidget *owner = nullptr) : TDocumentDouble(owner) {}
};
class TMultiPriceUIForm : public TDocumentDouble
{
    Q_OBJECT
public:
    explicit TMultiPriceUIForm(QWidget *owner = nullptr) : TDocumentDouble(owner) {}
};

// The login dialog as a person answers it: each answer types into the model and presses
// "Принять"; no answer left: "Отменить".
class LoginDialogDouble : public ILoginDialogPort
{
public:
    std::deque<std::function<bool(TFBLoginModel &)>> answers;
    int shown = 0;
    bool Execute(TFBLoginModel &m) override
    {
        ++shown;
        while (!answers.empty()) {
            auto a = answers.front();
            answers.pop_front();
            if (a(m))
                return true;
        }
        return false;
    }
};

class shell_MainWindow : public DbTest
{
protected:
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;
    std::shared_ptr<LoginDialogDouble> dialog = std::make_shared<LoginDialogDouble>();
    std::unique_ptr<TDM> dm;

    static TAppIniFile *ini()
    {
        // The process-wide settings live in a program folder of this process alone.
        UsePrivateProgramFolder();
        return GetAppIniFile();
    }

    void SetUp() override
    {
        DbTest::SetUp();
        ini()->EraseSection(QStringLiteral("TMainVexlagerForm"));
        ini()->EraseSection(QStringLiteral("common"));
        ini()->UpdateFile();
        previousPort = SetUiPort(port);
        SetLoginDialogPort(dialog);
        UserProgram()->Clear();
        DropPolicyCaches();
        auto exec = [this](const QString &sql) { uib::UIBExecSQLDB(sql, {}, db(), true); };
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)"));
        exec(QStringLiteral("insert into db_users_groups (id, name, admins) values (2, 'kassa', 0)"));
        exec(QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (3, 'off', 0, 1)"));
        AddProgramUser(db(), QStringLiteral("admin"), QStringLiteral("Zx9-secret"), 1);
        AddProgramUser(db(), QStringLiteral("kassa"), QStringLiteral("k1"), 2);
        AddProgramUser(db(), QStringLiteral("off"), QStringLiteral("o1"), 3);
        exec(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:CARDS', 2, 0)"));

        RegisterKnownForm<TInInvoiceForm>();
        RegisterKnownForm<TInInvoicesListForm>();
        RegisterKnownForm<tP2RefGoodsForm>();
        RegisterKnownForm(QStringLiteral("Tp2RefUsersForm"), [](QWidget *owner) -> QWidget * { return new UsersListDouble(owner); });
        RegisterKnownForm<TCardsForm>();
    }

    void TearDown() override
    {
        RunDeferredCalls(true);
        dm.reset();
        ClearKnownForms();
        SetLoginDialogPort(nullptr);
        UserProgram()->Clear();
        DropPolicyCaches();
        SetUiPort(previousPort);
        CloseAll();
        DbTest::TearDown();
    }

    // Logs the user in as the start-up does when the command line names user and password.
    bool login(const QString &user, const QString &password)
    {
        return LoginUser(false, user, false, QString(), QString(), path(), password, true);
    }
    // Logs in and connects a data module.
    void connectAs(const QString &user, const QString &password)
    {
        ASSERT_TRUE(login(user, password));
        if (!dm)
            dm = std::make_unique<TDM>();
        ConnectDataModule(dm.get(), true);
    }

    static QList<QWidget *> children(TMainVexlagerForm &form)
    {
        QList<QWidget *> out;
        for (QMdiSubWindow *s : form.MdiArea()->subWindowList(QMdiArea::CreationOrder))
            out << s->widget();
        return out;
    }
    static void processDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QList<UiRecord> confirms() const { return port->Records(UiRecord::Confirm); }
};
