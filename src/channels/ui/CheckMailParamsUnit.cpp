/*
 * Builds the mail settings window in code and carries a TMailParamsValues into its controls and
 * back. The constructor creates every panel whatever the flags; LoadValues then fills all the
 * controls and hides the panels whose flag is off. Values reads all the controls too, so settings
 * on hidden panels travel through the window with the rest. TQtMailParamsDialogPort joins the
 * steps: load, run modally, and copy back only after OK. InstallCheckMailParamsDialog makes that
 * port the one in use.
 */
#include "CheckMailParamsUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace {
const QString ServerHint = QStringLiteral("Сервер исходящей почты, используемый по умолчанию\nпри рассылке документов с помощью почты.");

// The parent owns the panel, and the order of the calls is the order from top to bottom in the
// window.
QWidget *panel(QWidget *parent, const char *name, QVBoxLayout *into)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    into->addWidget(w);
    return w;
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

// Returns the pointer with its own type, so a control can be created, named and stored in its
// member in one expression.
template <class T> T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

TCheckMailParamsForm::TCheckMailParamsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CheckMailParamsForm"));
    setWindowTitle(QStringLiteral("Укажите параметры эл.почты"));
    // This replaces the whole set of window flags, so each title bar part that is wanted has to be
    // listed.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    // Ties the window to the size its layout asks for: it shrinks when LoadValues hides panels,
    // and the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    PanelServer = panel(this, "PanelServer", root);
    {
        auto *g = new QGridLayout(PanelServer);
        QLabel *l = label(QStringLiteral("Сервер SMTP:"), PanelServer);
        l->setToolTip(ServerHint);
        EditSMTPServer = named(new QLineEdit(PanelServer), "EditSMTPServer");
        EditSMTPServer->setToolTip(ServerHint);
        EditSMTPServer->setMinimumWidth(260);
        EditSMTPConnectionType = named(new QComboBox(PanelServer), "EditSMTPConnectionType");
        // The position in this list is the number kept in SMTPConnectionType: 0 is the ordinary
        // connection, 1 is TLS. Reordering the items would change the meaning of values already
        // held.
        EditSMTPConnectionType->addItems({QStringLiteral("Обычное"), QStringLiteral("TLS (безопасное на спец.порт)")});
        EditSMTPPort = named(new QSpinBox(PanelServer), "EditSMTPPort");
        // A spin box runs from 0 to 99 by default and would silently turn port 465 into 99; the
        // full int range lets LoadValues show a number unchanged.
        EditSMTPPort->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        EditSMTPPort->setValue(25);
        g->addWidget(l, 0, 0);
        g->addWidget(EditSMTPServer, 0, 1, 1, 3);
        g->addWidget(label(QStringLiteral("Тип соединения:"), PanelServer), 1, 0);
        g->addWidget(EditSMTPConnectionType, 1, 1);
        g->addWidget(label(QStringLiteral("Порт:"), PanelServer), 1, 2);
        g->addWidget(EditSMTPPort, 1, 3);
    }
    PanelAddress = panel(this, "PanelAddress", root);
    {
        auto *g = new QGridLayout(PanelAddress);
        EditMyMailAddress = named(new QLineEdit(PanelAddress), "EditMyMailAddress");
        EditMyMailAddressName = named(new QLineEdit(PanelAddress), "EditMyMailAddressName");
        g->addWidget(label(QStringLiteral("Обратный \nадрес:"), PanelAddress), 0, 0);
        g->addWidget(EditMyMailAddress, 0, 1);
        g->addWidget(label(QStringLiteral("Обратный \nадрес - имя:"), PanelAddress), 1, 0);
        g->addWidget(EditMyMailAddressName, 1, 1);
    }
    PanelUser = panel(this, "PanelUser", root);
    {
        auto *g = new QGridLayout(PanelUser);
        EditUserName = named(new QLineEdit(PanelUser), "EditUserName");
        // Shown in clear, as the user types it.
        EditPassword = named(new QLineEdit(PanelUser), "EditPassword");
        g->addWidget(label(QStringLiteral("Имя \nпользователя:"), PanelUser), 0, 0);
        g->addWidget(EditUserName, 0, 1);
        g->addWidget(label(QStringLiteral("пароль:"), PanelUser), 1, 0);
        g->addWidget(EditPassword, 1, 1);
    }
    PanelConnect = panel(this, "PanelConnect", root);
    {
        auto *v = new QVBoxLayout(PanelConnect);
        v->addWidget(label(QStringLiteral("Использовать соединения:"), PanelConnect));
        // Radio buttons with the same parent exclude each other, so these two must both stay
        // direct children of PanelConnect.
        CheckSMTPCONNECTLOCAL = named(new QRadioButton(QStringLiteral("Локальная сеть"), PanelConnect), "CheckSMTPCONNECTLOCAL");
        CHECKSMTPCONNECTRAS = named(new QRadioButton(QStringLiteral("Соединение (при отсутствии какого-либо)"), PanelConnect),
                                    "CHECKSMTPCONNECTRAS");
        EditSMTPCONNECTNAME = named(new QComboBox(PanelConnect), "EditSMTPCONNECTNAME");
        v->addWidget(CheckSMTPCONNECTLOCAL);
        v->addWidget(CHECKSMTPCONNECTRAS);
        v->addWidget(EditSMTPCONNECTNAME);
    }
    PanelBtns = panel(this, "PanelBtns", root);
    {
        auto *h = new QHBoxLayout(PanelBtns);
        h->addStretch();
        ButtonOK = named(new QPushButton(QStringLiteral("OK"), PanelBtns), "ButtonOK");
        ButtonOK->setDefault(true);
        ButtonCancel = named(new QPushButton(QStringLiteral("Отменить"), PanelBtns), "ButtonCancel");
        h->addWidget(ButtonOK);
        h->addWidget(ButtonCancel);
        // accept and reject end exec() with the result Execute tests. The fields are not checked
        // before the window closes.
        connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
        connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    }
}

void TCheckMailParamsForm::LoadValues(const TMailParamsValues &v)
{
    // No control shows the flags; they are kept here only for Values to return.
    FFlags = v.Flags;
    // Hiding a panel does not skip its controls: they are filled below and read by Values all the
    // same.
    PanelServer->setVisible(v.Flags & cmpServer);
    PanelAddress->setVisible(v.Flags & cmpAddress);
    PanelUser->setVisible(v.Flags & cmpUser);
    PanelConnect->setVisible(v.Flags & cmpConnect);
    EditSMTPServer->setText(v.SMTPServer);
    EditSMTPPort->setValue(v.SMTPPort);
    // Keeps the index within the list, -1 meaning no selection: with two items, 5 becomes 1 and -7
    // becomes -1.
    EditSMTPConnectionType->setCurrentIndex(qBound(-1, v.SMTPConnectionType, EditSMTPConnectionType->count() - 1));
    EditMyMailAddress->setText(v.MyMailAddress);
    EditMyMailAddressName->setText(v.MyMailAddressName);
    EditUserName->setText(v.UserName);
    EditPassword->setText(v.Password);
    // Both calls are needed: Qt ignores setChecked(false) on the checked button of an exclusive
    // group, so the switch happens only by checking the other one.
    CHECKSMTPCONNECTRAS->setChecked(v.ConnectRAS);
    CheckSMTPCONNECTLOCAL->setChecked(!v.ConnectRAS);
    // Emptied first, or a second LoadValues would append its phonebook to the earlier one.
    EditSMTPCONNECTNAME->clear();
    EditSMTPCONNECTNAME->addItems(v.Phonebook);
    // A name that is not in the phonebook gives -1: nothing is selected, and Values then returns
    // an empty ConnectName.
    EditSMTPCONNECTNAME->setCurrentIndex(v.Phonebook.indexOf(v.ConnectName));
    adjustSize();
}

TMailParamsValues TCheckMailParamsForm::Values() const
{
    TMailParamsValues v;
    v.Flags = FFlags;
    v.SMTPServer = EditSMTPServer->text();
    v.SMTPPort = EditSMTPPort->value();
    // No selection is returned as 0, so a type loaded as -1 comes back as the ordinary connection.
    v.SMTPConnectionType = qMax(0, EditSMTPConnectionType->currentIndex());
    v.MyMailAddress = EditMyMailAddress->text();
    v.MyMailAddressName = EditMyMailAddressName->text();
    v.UserName = EditUserName->text();
    v.Password = EditPassword->text();
    v.ConnectRAS = CHECKSMTPCONNECTRAS->isChecked();
    // The phonebook is rebuilt from the list in its order, so the result is a complete set of
    // values and not only the edited ones.
    for (int i = 0; i < EditSMTPCONNECTNAME->count(); ++i)
        v.Phonebook << EditSMTPCONNECTNAME->itemText(i);
    v.ConnectName = EditSMTPCONNECTNAME->currentIndex() >= 0 ? EditSMTPCONNECTNAME->currentText() : QString();
    return v;
}

// Builds a new form for each call, so nothing typed in a cancelled window shows up in the next
// one.
bool TQtMailParamsDialogPort::Execute(TMailParamsValues &values)
{
    TCheckMailParamsForm form(QApplication::activeWindow());
    form.LoadValues(values);
    QApplication::processEvents();
    if (form.exec() != QDialog::Accepted)
        return false;
    // Reached only after OK; on Cancel or a closed window the caller's values stay untouched.
    values = form.Values();
    return true;
}

void InstallCheckMailParamsDialog()
{
    SetMailParamsDialogPort(std::make_shared<TQtMailParamsDialogPort>());
}
