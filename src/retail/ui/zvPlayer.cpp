/*
 * Plays a sound file in a small window with its length and progress, and turns playback errors
 * into a hint. PlayWavFileInPlayer takes the living window or makes one, and Play loads the file
 * into the shared sound port, starts it and, if asked, waits in a local event loop. A static
 * guarded pointer holds the window, so after it is destroyed the next call creates another.
 */
#include "zvPlayer.h"

#include "Exceptions.h"
#include "MediaSoundPort.h"
#include "VoicePrompts.h"
#include "zvShowHintUnit.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The guarded pointer turns null when the form is destroyed, so callers test it instead of keeping
// a raw pointer.
QPointer<TzvPlayerForm> &PlayerInstance()
{
    static QPointer<TzvPlayerForm> form;
    return form;
}
} // namespace

TzvPlayerForm::TzvPlayerForm(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("zvPlayerForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("WAV-Player"));
    PlayerInstance() = this;
    auto *layout = new QVBoxLayout(this);
    LabFileName = new QLabel(this);
    LabFileName->setObjectName(QStringLiteral("LabFileName"));
    LabLength = new QLabel(this);
    LabLength->setObjectName(QStringLiteral("LabLength"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(LabFileName);
    layout->addWidget(LabLength);
    layout->addWidget(ProgressBar);
    layout->addWidget(BtnClose);
    Timer = new QTimer(this);
    Timer->setInterval(100);
    // Integer percent: at 1500 of 6000 ms the bar shows 1500 * 100 / 6000 = 25. A zero duration is
    // skipped, which also prevents a division by zero.
    connect(Timer, &QTimer::timeout, this, [this] {
        auto port = std::dynamic_pointer_cast<TMediaSoundPort>(GetSoundPort());
        if (isVisible() && port && port->Duration() > 0)
            ProgressBar->setValue(int(port->Position() * 100 / port->Duration()));
    });
}

TzvPlayerForm::~TzvPlayerForm()
{
    // Clears the slot only while it still names this form, so a newer form's entry survives.
    if (PlayerInstance() == this)
        PlayerInstance() = nullptr;
}

void TzvPlayerForm::Play(const QString &FileName, bool Show, bool Wait)
{
    LabFileName->setText(FileName);
    if (Show) {
        show();
        // Lets the window paint before the file is loaded.
        QApplication::processEvents();
    }
    std::shared_ptr<ISoundPort> any = GetSoundPort();
    auto port = std::dynamic_pointer_cast<TMediaSoundPort>(any);
    if (!port) {
        // another port (tests): it only plays
        if (any && !any->PlaySoundFile(FileName))
            throw Exception(QStringLiteral("Не могу воспроизвести файл ") + FileName);
        return;
    }
    if (!port->Load(FileName))
        throw Exception(port->ErrorString().isEmpty() ? QStringLiteral("Не могу открыть файл ") + FileName : port->ErrorString());
    LabLength->setText(QString::number(port->Duration()) + QStringLiteral(" мс"));
    ProgressBar->setValue(0);
    Timer->start();
    FNotify = !Wait;
    FWaiting = Wait;
    // The form can be closed and deleted while events run, so code after the loop reaches it
    // through this guard.
    QPointer<TzvPlayerForm> self(this);
    if (FNotify)
        connect(port.get(), &TMediaSoundPort::finished, this, [self] {
            // The flags are read when the sound ends, so a later waiting Play keeps an earlier
            // handler from closing the window.
            if (self && self->FNotify && !self->FWaiting && self->isVisible())
                self->close();
        }, Qt::SingleShotConnection);
    port->Play();
    if (Wait) {
        QEventLoop loop;
        connect(port.get(), &TMediaSoundPort::finished, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Bounds the wait if the finish signal fails to come: a 3000 ms file waits at most 8000
        // ms, and a very long one ten minutes.
        limit.start(int(std::min<qint64>(port->Duration() + 5000, 600000)));
        loop.exec();
        if (self) {
            self->FWaiting = false;
            if (Show)
                self->close();
        }
    }
}

void PlayWavFileInPlayer(const QString &FileName, bool Show, bool Wait, bool ShowErrors)
{
    // The constructor stores the form in PlayerInstance, so the result of new needs no variable.
    if (!PlayerInstance())
        new TzvPlayerForm;
    QPointer<TzvPlayerForm> f = PlayerInstance();
    try {
        f->Play(FileName, Show, Wait);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("В плейере произошла ошибка!"), 5);
        if (ShowErrors && f)
            f->show();
    }
    // a player never shown goes with its sound
    if (f && !f->isVisible() && !Show && !ShowErrors)
        QTimer::singleShot(60000, f, [f] {
            // Tested again after the minute, because a later call may have shown the same window.
            if (f && !f->isVisible())
                f->deleteLater();
        });
}

void RegisterVoicePlayer() { SetPlayWavFileHook(&PlayWavFileInPlayer); }
