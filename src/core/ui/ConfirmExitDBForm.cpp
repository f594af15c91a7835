#include "ConfirmExitDBForm.h"

#include "zvControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kText = QStringLiteral("В данный момент к базе подключены другие пользователи.\r\nДля продолжения операции необходимо, \r\n"
                                     "чтобы они отключились от базы данных.\r\nПользователям разосланы сообщения с предупреждением\r\n"
                                     "о необходимости выхода из программ.");
}

TConfirmExitDBForm::TConfirmExitDBForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmExitDBForm"));
    setWindowTitle(QStringLiteral("Подтверждение операции:"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QString(kText).remove(QLatin1Char('\r')), this);
    text->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(text);
    auto *countRow = new QHBoxLayout;
    auto *countLabel = new QLabel(QStringLiteral("Количество текущих подключений: "), this);
    countLabel->setObjectName(QStringLiteral("Label2"));
    LabCNT = new QLabel(QStringLiteral("0"), this);
    LabCNT->setObjectName(QStringLiteral("LabCNT"));
    QFont bold = LabCNT->font();
    bold.setBold(true);
    LabCNT->setFont(bold);
    countRow->addWidget(countLabel);
    countRow->addWidget(LabCNT);
    countRow->addStretch();
    layout->addLayout(countRow);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Отключить всех вручную!"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    BtnOk = new QPushButton(QStringLiteral("Продолжить"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(3000);
    Timer->start();
    connect(Timer, &QTimer::timeout, this, &TConfirmExitDBForm::TimerTimer);
    connect(Button1, &QPushButton::clicked, this, &TConfirmExitDBForm::Button1Click);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TConfirmExitDBForm::CheckConnections()
{
    if (!DM)
        return false;
    const bool none = DM->CheckConnections();
    LabCNT->setText(QString::number(DM->Count()));
    return none;
}

void TConfirmExitDBForm::guarded(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        Error = std::current_exception();
        Timer->stop();
        reject();
    }
}

void TConfirmExitDBForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // After the window is on screen: a check that closes it must not run inside the show.
    QTimer::singleShot(0, this, [this] { TimerTimer(); });
}

void TConfirmExitDBForm::TimerTimer()
{
    guarded([this] {
        if (isVisible() && CheckConnections())
            BtnOk->click();
    });
}

void TConfirmExitDBForm::Button1Click()
{
    if (!DM)
        return;
    guarded([this] {
        const bool none = DM->DisconnectAll();
        LabCNT->setText(QString::number(DM->Count()));
        if (none)
            BtnOk->click();
    });
}

void InstallConfirmExitDBForm()
{
    SetConfirmExitDBDialog([](TConfirmExitDB &model) {
        TConfirmExitDBForm form(MainForm());
        form.DM = &model;
        const bool ok = form.exec() == QDialog::Accepted;
        if (form.Error)
            std::rethrow_exception(form.Error);
        return ok;
    });
}
