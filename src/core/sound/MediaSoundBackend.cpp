// The plugin "vexlager_sound": the sound player over Qt Multimedia, loaded by the program's
// sound port (MediaSoundPort.h) when the first file is played. It uses nothing of the program.
#include "MediaSoundPlugin.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QEventLoop>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace {

class TMediaSoundPlayer : public QObject, public IMediaSoundPlayer
{
    Q_OBJECT
public:
    explicit TMediaSoundPlayer(QObject *parent) : QObject(parent)
    {
        FPlayer = new QMediaPlayer(this);
        FOutput = new QAudioOutput(this);
        FPlayer->setAudioOutput(FOutput);
        connect(FPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia)
                emit finished();
        });
    }

    QObject *Object() override { return this; }

    bool Load(const QString &fileName, int WaitMs) override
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

    qint64 Duration() const override { return std::max<qint64>(0, FPlayer->duration()); }
    qint64 Position() const override { return FPlayer->position(); }
    bool Playing() const override { return FPlayer->playbackState() == QMediaPlayer::PlayingState; }
    void Play() override { FPlayer->play(); }
    void Stop() override { FPlayer->stop(); }
    QString ErrorString() const override { return FPlayer->errorString(); }

signals:
    void finished();

private:
    QMediaPlayer *FPlayer = nullptr;
    QAudioOutput *FOutput = nullptr;
    QString FFileName;
};

} // namespace

class TMediaSoundPlugin : public QObject, public IMediaSoundPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IMediaSoundPlugin_iid)
    Q_INTERFACES(IMediaSoundPlugin)
public:
    IMediaSoundPlayer *CreatePlayer(QObject *parent) override { return new TMediaSoundPlayer(parent); }
    bool HasAudioOutput() override { return !QMediaDevices::defaultAudioOutput().isNull(); }
};

#include "MediaSoundBackend.moc"
