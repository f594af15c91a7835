#include "MediaSoundPort.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QEventLoop>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

TMediaSoundPort::TMediaSoundPort(QObject *parent) : QObject(parent)
{
    FPlayer = new QMediaPlayer(this);
    FOutput = new QAudioOutput(this);
    FPlayer->setAudioOutput(FOutput);
    connect(FPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia)
            emit finished();
    });
}

TMediaSoundPort::~TMediaSoundPort() = default;

bool TMediaSoundPort::Load(const QString &fileName, int WaitMs)
{
    if (FPlayer->playbackState() != QMediaPlayer::StoppedState)
        FPlayer->stop();
    if (FFileName != fileName || FPlayer->mediaStatus() == QMediaPlayer::NoMedia) {
        FFileName = fileName;
        FPlayer->setSource(QUrl::fromLocalFile(fileName));
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto done = [this] {
        const QMediaPlayer::MediaStatus s = FPlayer->mediaStatus();
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::InvalidMedia
            || FPlayer->error() != QMediaPlayer::NoError || FPlayer->duration() > 0;
    };
    const auto c1 = connect(FPlayer, &QMediaPlayer::mediaStatusChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    const auto c2 = connect(FPlayer, &QMediaPlayer::durationChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    if (!done()) {
        limit.start(WaitMs);
        loop.exec();
    }
    disconnect(c1);
    disconnect(c2);
    return FPlayer->error() == QMediaPlayer::NoError && FPlayer->mediaStatus() != QMediaPlayer::InvalidMedia;
}

bool TMediaSoundPort::PlaySoundFile(const QString &fileName)
{
    if (!Load(fileName, 1000))
        return false;
    Play();
    return true;
}

qint64 TMediaSoundPort::Duration() const { return std::max<qint64>(0, FPlayer->duration()); }
qint64 TMediaSoundPort::Position() const { return FPlayer->position(); }
bool TMediaSoundPort::Playing() const { return FPlayer->playbackState() == QMediaPlayer::PlayingState; }
void TMediaSoundPort::Play() { FPlayer->play(); }
void TMediaSoundPort::Stop() { FPlayer->stop(); }
QString TMediaSoundPort::ErrorString() const { return FPlayer->errorString(); }

bool TMediaSoundPort::HasAudioOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

std::shared_ptr<TMediaSoundPort> InstallMediaSoundPort()
{
    auto port = std::make_shared<TMediaSoundPort>();
    SetSoundPort(port);
    return port;
}
