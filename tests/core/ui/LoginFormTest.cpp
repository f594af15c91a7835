// The login window over its model, LoginUser through the window, and the user-and-password
// prompt.
#include "../LoginFixture.h"

#include "FBGetUserLocForm.h"
#include "p2GetUserAndPassForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using core_LoginForm = core_Login;

// Takes one window through its states in order: first look, port filter, delayed connection test,
// refused login, accepted login. The order counts, because the user list has to be loaded before a
// name is chosen, and the accepted login writes the settings read at the end.
TEST_F(core_LoginForm, WindowBindsToTheModel)
{
    TFBLoginModel model;
    model.SetIniFile(ini());
    TFBGetUserLocForm form;
    form.SetModel(&model);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Вход в систему"));
    // Created shrunk.
    EXPECT_FALSE(form.Advanced());
    EXPECT_EQ(form.BtnAdvanced->text(), QStringLiteral("Доп-но >>"));
    form.BtnAdvanced->click();
    EXPECT_TRUE(form.Advanced());
    EXPECT_EQ(form.BtnAdvanced->text(), QStringLiteral("<< Доп-но"));
    // The lookup goes by object name, so renaming an object breaks this check even when the member
    // keeps its name. It asks for QObject because ConnectTimer is not a widget.
    for (const char *name : {"EditUserNameLOC", "EditPassword", "EditServerName", "EditDatabaseName", "EditClientDLL",
                             "EditPort", "CheckNotPing", "Button1", "Button2", "BtnAdvanced", "ConnectTimer",
                             "KeyboardLayoutLabel1"})
        EXPECT_NE(form.findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Принять"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Отменить"));
    EXPECT_EQ(form.CheckNotPing->text(), QStringLiteral("Отключить предварительную проверку"));
    EXPECT_EQ(form.EditClientDLL->text(), QStringLiteral("libfbclient.so.2"));
    // Letters, digits and the underscore stay, while the hyphen, the space and the dot are
    // dropped: "gds_db-1 ." becomes "gds_db1".
    for (QChar c : QStringLiteral("gds_db-1 ."))
        form.EditPort->insert(QString(c)); // typed one by one: the rest is refused
    EXPECT_EQ(form.EditPort->text(), QStringLiteral("gds_db1"));
    form.EditPort->clear();
    // Stopping the timer gives the next step a known idle start, whatever the edits above did to
    // it.
    form.ConnectTimer->stop();

    // An edit of the database restarts the delayed test; fired, it loads the users.
    EXPECT_FALSE(form.ConnectTimer->isActive());
    form.EditDatabaseName->setCurrentText(path());
    EXPECT_TRUE(form.ConnectTimer->isActive());
    EXPECT_EQ(form.ConnectTimer->interval(), 1500);
    // The handler is called directly to save the 1500 ms wait.
    form.ConnectTimerTimer();
    EXPECT_EQ(form.EditUserNameLOC->count(), 4);
    EXPECT_TRUE(form.EditServerName->font().bold());
    form.EditServerName->setText(QString());
    // Qt sends textEdited for typing by the user and not for setText(), so the signal is sent by
    // hand. The bold font shows that the connection test has passed: an edit removes it and the
    // next test brings it back.
    emit form.EditServerName->textEdited(QString());
    EXPECT_FALSE(form.EditServerName->font().bold());
    form.ConnectTimerTimer();
    EXPECT_TRUE(form.EditServerName->font().bold());

    // A wrong password keeps the window open with the password cleared.
    form.EditUserNameLOC->setCurrentText(QStringLiteral("one"));
    form.EditPassword->setText(QStringLiteral("wrong"));
    form.Button1->click();
    // Rejected is also the result of a dialog that nobody has finished yet, so here it means that
    // the click on Button1 did not accept the window.
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
    EXPECT_TRUE(form.EditPassword->text().isEmpty());
    EXPECT_TRUE(alerts().contains(QStringLiteral("Пароль указан неверно!")));
    form.EditPassword->setText(QStringLiteral("o"));
    form.CheckNotPing->setChecked(true);
    form.Button1->click();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(model.ID, one);
    EXPECT_EQ(port->HintsCount(), 0); // all alerts closed
    // The accepted login has saved the check box and put the database path first in the stored
    // list.
    EXPECT_EQ(ini()->ReadBool(QString::fromLatin1(TFBLoginModel::SectionName), QStringLiteral("notping"), false), true);
    EXPECT_EQ(ini()->ReadString(QStringLiteral("logdatabases"), QStringLiteral("item0"), QString()), path());
}

// LoginUser() does not return while its window is open, so the test works from a timer queued
// before the call. The wrong password passed in must show up in the window, where the step
// replaces it with the right one.
TEST_F(core_LoginForm, LoginUserThroughTheWindow)
{
    InstallLoginDialog();
    int shown = 0, tries = 0;
    QString shownUser, shownPassword;
    // A named std::function lets the step queue itself again through the captured reference. It
    // must stay alive until LoginUser() returns.
    std::function<void()> act = [&] {
        TFBGetUserLocForm *form = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TFBGetUserLocForm *>(w); f && f->isVisible())
                form = f;
        if (!form) {
            // The tries are 10 ms apart and end at 500, so the search for the window lasts about
            // five seconds at least.
            if (++tries < 500)
                QTimer::singleShot(10, act);
            return;
        }
        ++shown;
        shownUser = form->EditUserNameLOC->currentText();
        shownPassword = form->EditPassword->text();
        form->EditPassword->setText(QStringLiteral("Пароль1"));
        form->Button1->click();
        // A window left open would block LoginUser() for good. Rejecting it turns a hang into an
        // ordinary test failure.
        if (form->isVisible()) {
            ADD_FAILURE() << "the window stayed open: " << alerts().join(QLatin1Char('|')).toStdString();
            form->reject();
        }
    };
    QTimer::singleShot(0, act);
    EXPECT_TRUE(LoginUser(false, QStringLiteral("Иванов"), false, QString(), QString(), path(), QStringLiteral("wrong")));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shownUser, QStringLiteral("Иванов"));
    EXPECT_EQ(shownPassword, QStringLiteral("wrong"));
    EXPECT_TRUE(UserProgram()->Logged());
    EXPECT_EQ(UserProgram()->ID(), ivanov);
}

// Both fields hide what is typed, the user name included. OkResult() must stay false after Cancel
// and become true only with Ok, on the same form object.
TEST(core_ui, UserAndPasswordPrompt)
{
    Tp2GetUserAndPassForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Запрос пользователя"));
    EXPECT_FALSE(f.OkResult());
    EXPECT_EQ(f.EditUserName->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.EditPassWord->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.BtnOk->text(), QStringLiteral("Ok"));
    EXPECT_EQ(f.BtnCancel->text(), QStringLiteral("Отменить"));
    f.BtnCancel->click();
    EXPECT_FALSE(f.OkResult());
    f.EditUserName->setText(QStringLiteral("SYSDBA"));
    f.BtnOk->click();
    EXPECT_TRUE(f.OkResult());
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
}
