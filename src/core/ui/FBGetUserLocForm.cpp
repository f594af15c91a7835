/*
 * Takes a user name, a password and connection settings and hands them to a login model, which
 * decides whether they are accepted. SetModel fills the fields from the model; storeToModel copies
 * them back before a connection test or a login attempt, after which the user list and the bold
 * server name are redrawn from the model. Edits to the connection fields start a delayed test,
 * which is held off while the fields are being filled. Accepting and rejecting both end in done(),
 * which stops the timer and saves the choice about the preliminary check.
 */
#include "FBGetUserLocForm.h"

#include "zvKeyboardLayoutLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *caption(const QString &text, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TFBGetUserLocForm::TFBGetUserLocForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FBGetUserLocForm"));
    setWindowTitle(QStringLiteral("Вход в систему"));

    auto *top = new QGridLayout;
    EditUserNameLOC = new QComboBox(this);
    EditUserNameLOC->setObjectName(QStringLiteral("EditUserNameLOC"));
    EditUserNameLOC->setEditable(true);
    EditUserNameLOC->setMaxVisibleItems(30);
    // Enter does not add a typed name to the list, so the list holds just the model's users, while
    // a name outside it can still be typed.
    EditUserNameLOC->setInsertPolicy(QComboBox::NoInsert);
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    KeyboardLayoutLabel1 = new TzvKeyboardLayoutLabel(this);
    KeyboardLayoutLabel1->setObjectName(QStringLiteral("KeyboardLayoutLabel1"));
    top->addWidget(caption(QStringLiteral("Укажите имя:"), this, QStringLiteral("Label1")), 0, 0);
    top->addWidget(EditUserNameLOC, 0, 1, 1, 2);
    top->addWidget(caption(QStringLiteral("Пароль:"), this, QStringLiteral("Label2")), 1, 0);
    top->addWidget(EditPassword, 1, 1);
    top->addWidget(KeyboardLayoutLabel1, 1, 2);

    FAdvancedPanel = new QWidget(this);
    FAdvancedPanel->setObjectName(QStringLiteral("PanelAdvanced"));
    auto *adv = new QGridLayout(FAdvancedPanel);
    adv->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame(FAdvancedPanel);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    EditServerName = new QLineEdit(FAdvancedPanel);
    EditServerName->setObjectName(QStringLiteral("EditServerName"));
    EditDatabaseName = new QComboBox(FAdvancedPanel);
    EditDatabaseName->setObjectName(QStringLiteral("EditDatabaseName"));
    EditDatabaseName->setEditable(true);
    EditDatabaseName->setInsertPolicy(QComboBox::NoInsert);
    BtnDatabaseName = new QPushButton(QStringLiteral("..."), FAdvancedPanel);
    BtnDatabaseName->setObjectName(QStringLiteral("BtnDatabaseName"));
    EditClientDLL = new QLineEdit(FAdvancedPanel);
    EditClientDLL->setObjectName(QStringLiteral("EditClientDLL"));
    BtnClientDLL = new QPushButton(QStringLiteral("..."), FAdvancedPanel);
    BtnClientDLL->setObjectName(QStringLiteral("BtnClientDLL"));
    EditPort = new QLineEdit(FAdvancedPanel);
    EditPort->setObjectName(QStringLiteral("EditPort"));
    // Lets through a port number such as 3050 or a service name such as gds_db, and also an empty
    // field; a typed colon or space is refused.
    EditPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_]*")), EditPort));
    CheckNotPing = new QCheckBox(QStringLiteral("Отключить предварительную проверку"), FAdvancedPanel);
    CheckNotPing->setObjectName(QStringLiteral("CheckNotPing"));
    CheckNotPing->setToolTip(QStringLiteral(
        "Предварительная проверка сервера может иногда мешать\r\nпри запуске программы, и ее можно отключить. В этом случае\r\n"
        "проверка будет производиться непосредственно после нажатия\r\nкнопки \"принять\"."));
    adv->addWidget(line, 0, 0, 1, 3);
    adv->addWidget(caption(QStringLiteral("Сервер:"), FAdvancedPanel, QStringLiteral("Label3")), 1, 0);
    adv->addWidget(EditServerName, 1, 1, 1, 2);
    adv->addWidget(caption(QStringLiteral("База данных:"), FAdvancedPanel, QStringLiteral("Label4")), 2, 0);
    adv->addWidget(EditDatabaseName, 2, 1);
    adv->addWidget(BtnDatabaseName, 2, 2);
    adv->addWidget(caption(QStringLiteral("Клиентская \r\nбиблиотека:"), FAdvancedPanel, QStringLiteral("Label5")), 3, 0);
    adv->addWidget(EditClientDLL, 3, 1);
    adv->addWidget(BtnClientDLL, 3, 2);
    adv->addWidget(caption(QStringLiteral("Порт/сервис:"), FAdvancedPanel, QStringLiteral("Label6")), 4, 0);
    adv->addWidget(EditPort, 4, 1, 1, 2);
    adv->addWidget(CheckNotPing, 5, 1, 1, 2);

    Button1 = new QPushButton(QStringLiteral("Принять"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отменить"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    BtnAdvanced = new QPushButton(QStringLiteral("<< Доп-но"), this);
    BtnAdvanced->setObjectName(QStringLiteral("BtnAdvanced"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnAdvanced);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(FAdvancedPanel);
    lay->addStretch();
    lay->addLayout(buttons);

    ConnectTimer = new QTimer(this);
    ConnectTimer->setObjectName(QStringLiteral("ConnectTimer"));
    ConnectTimer->setSingleShot(true);
    ConnectTimer->setInterval(1500);

    connect(ConnectTimer, &QTimer::timeout, this, &TFBGetUserLocForm::ConnectTimerTimer);
    connect(Button1, &QPushButton::clicked, this, &TFBGetUserLocForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnAdvanced, &QPushButton::clicked, this, &TFBGetUserLocForm::BtnAdvancedClick);
    // textEdited is sent for the user's typing and not for setText(), so filling these three
    // fields from code starts no test. The combo box below uses currentTextChanged to catch a
    // choice from its list as well; that signal also fires for changes made by code, which is why
    // FLoading exists.
    connect(EditServerName, &QLineEdit::textEdited, this, &TFBGetUserLocForm::connectionEdited);
    connect(EditClientDLL, &QLineEdit::textEdited, this, &TFBGetUserLocForm::connectionEdited);
    connect(EditPort, &QLineEdit::textEdited, this, &TFBGetUserLocForm::connectionEdited);
    connect(EditDatabaseName, &QComboBox::currentTextChanged, this, &TFBGetUserLocForm::connectionEdited);
    connect(BtnDatabaseName, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(
            this, QString(), EditDatabaseName->currentText(),
            QStringLiteral("FireBird Files (*.fdb);;GDB Files (*.gdb);;InterBase Files (*.gdb *.fdb)"));
        // Setting the combo box text fires currentTextChanged, so the test is scheduled without a
        // further call.
        if (!f.isEmpty())
            EditDatabaseName->setCurrentText(f);
    });
    connect(BtnClientDLL, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), EditClientDLL->text(),
                                                       QStringLiteral("Shared objects (*.so*);;ALL files (*)"));
        if (!f.isEmpty()) {
            // setText() sends no textEdited, so the test has to be scheduled by hand.
            EditClientDLL->setText(f);
            connectionEdited();
        }
    });

    // Created shrunk to the user and the password.
    BtnAdvancedClick();
}

// isHidden() gives the panel's own state. isVisible() would also be false as long as the dialog
// itself is not on the screen.
bool TFBGetUserLocForm::Advanced() const { return !FAdvancedPanel->isHidden(); }

// Flips the panel. A child of a dialog that has not been shown yet does not count as hidden, so
// the call at the end of the constructor turns the panel off.
void TFBGetUserLocForm::BtnAdvancedClick()
{
    const bool show = FAdvancedPanel->isHidden();
    FAdvancedPanel->setVisible(show);
    BtnAdvanced->setText(show ? QStringLiteral("<< Доп-но") : QStringLiteral("Доп-но >>"));
    // The size has to settle first, because the centre is worked out from the new frame. The frame
    // rectangle is used since move() places the corner of the frame, not of the contents.
    adjustSize();
    if (QScreen *screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

// Keeps the pointer, not a copy, so the model must live as long as it is bound. Null unbinds it
// and leaves the fields as they are.
void TFBGetUserLocForm::SetModel(TFBLoginModel *model)
{
    FModel = model;
    if (!model)
        return;
    // Filling the database combo box fires currentTextChanged. Without this flag connectionEdited
    // would clear the model's ServerBold before it is shown below, and would start a test although
    // nothing was edited.
    FLoading = true;
    EditDatabaseName->clear();
    EditDatabaseName->addItems(model->DatabaseList);
    // Must follow addItems(): an empty combo box selects the first item added to it, which would
    // replace the model's name.
    EditDatabaseName->setCurrentText(model->DatabaseName);
    EditServerName->setText(model->ServerName);
    EditClientDLL->setText(model->ClientDLL);
    EditPort->setText(model->Port);
    CheckNotPing->setChecked(model->NotPing);
    EditPassword->setText(model->Password);
    showUsers();
    EditUserNameLOC->setCurrentText(model->UserNameLOC);
    showServerBold();
    FLoading = false;
    applyFocus();
}

// Rebuilds the list with each user's group id as item data. clear() empties the edit line too, so
// the typed text is saved and put back. A model must be bound; the callers check that first.
void TFBGetUserLocForm::showUsers()
{
    const QString typed = EditUserNameLOC->currentText();
    EditUserNameLOC->clear();
    for (const TLoginUserItem &u : FModel->Users())
        EditUserNameLOC->addItem(u.Name, QVariant::fromValue(u.GroupID));
    EditUserNameLOC->setCurrentText(typed);
}

void TFBGetUserLocForm::showServerBold()
{
    QFont f = EditServerName->font();
    f.setBold(FModel && FModel->ServerBold);
    EditServerName->setFont(f);
}

void TFBGetUserLocForm::applyFocus()
{
    if (!FModel)
        return;
    // Any request other than Password goes to the name field, with the cursor at the end and
    // nothing selected, so typing adds to the name instead of replacing it.
    if (FModel->FocusRequest == TLoginFocus::Password) {
        EditPassword->setFocus();
    } else {
        EditUserNameLOC->setFocus();
        if (EditUserNameLOC->lineEdit())
            EditUserNameLOC->lineEdit()->end(false);
    }
}

void TFBGetUserLocForm::storeToModel()
{
    if (!FModel)
        return;
    FModel->UserNameLOC = EditUserNameLOC->currentText();
    FModel->Password = EditPassword->text();
    FModel->ServerName = EditServerName->text();
    FModel->DatabaseName = EditDatabaseName->currentText();
    FModel->ClientDLL = EditClientDLL->text();
    FModel->Port = EditPort->text();
    FModel->NotPing = CheckNotPing->isChecked();
}

// Drops the bold mark at once, as it belonged to the values before the edit. Each edit restarts
// the 1500 ms wait: edits at 0, 500 and 1200 ms give a single test at 2700 ms.
void TFBGetUserLocForm::connectionEdited()
{
    if (FLoading)
        return;
    if (FModel)
        FModel->ServerBold = false;
    showServerBold();
    ConnectTimer->start();
}

void TFBGetUserLocForm::ConnectTimerTimer()
{
    ConnectTimer->stop();
    if (!FModel || CheckNotPing->isChecked())
        return;
    // The fields go into the model first, so the test uses what is on the screen; the users and
    // the bold mark are read back afterwards.
    storeToModel();
    FModel->TestConnect();
    showUsers();
    showServerBold();
}

void TFBGetUserLocForm::Button1Click()
{
    // A test still waiting for its delay would otherwise fire during or after the login attempt.
    ConnectTimer->stop();
    if (!FModel)
        return;
    storeToModel();
    const bool ok = FModel->Accept();
    showUsers();
    showServerBold();
    if (ok) {
        accept();
        return;
    }
    // After a refusal the window stays open, and the password is wiped from both the field and the
    // model. The focus then goes where the model asks.
    EditPassword->clear();
    FModel->Password.clear();
    applyFocus();
}

// Only the check box is copied here. On a cancel, other edits made since the last storeToModel do
// not reach the model.
void TFBGetUserLocForm::done(int r)
{
    ConnectTimer->stop();
    if (FModel) {
        FModel->NotPing = CheckNotPing->isChecked();
        FModel->WriteNotPing();
    }
    QDialog::done(r);
}

// The model is changed in place, so the caller finds the entered values in it; the result is true
// only when the dialog was accepted.
bool TQtLoginDialogPort::Execute(TFBLoginModel &model)
{
    TFBGetUserLocForm form(QApplication::activeWindow());
    form.SetModel(&model);
    // Out of the background and in front.
    if (QWidget *w = QApplication::activeWindow(); w && w->isMinimized())
        w->showNormal();
    form.show();
    form.raise();
    form.activateWindow();
    return form.exec() == QDialog::Accepted;
}

void InstallLoginDialog() { SetLoginDialogPort(std::make_shared<TQtLoginDialogPort>()); }
