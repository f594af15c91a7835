/*
 * Plays sound files through a player that a plugin creates on first use. Loading a file goes
 * through player(), which keeps the player or the reason it could not be had; the remaining
 * instance calls use an existing player and otherwise do nothing or return a neutral value.
 */
#include "MediaSoundPort.h"

#include "MediaSoundPlugin.h"
#include "ProgramPlugins.h"

TMediaSoundPort::TMediaSoundPort(QObject *parent) : QObject(parent) {}

TMediaSoundPort::~TMediaSoundPort() = default;

IMediaSoundPlayer *TMediaSoundPort::player()
{
    // Once a failed plugin load has left an error text, it is not tried again.
    if (FPlayer || !FLoadError.isEmpty())
        return FPlayer;
    QString error;
    IMediaSoundPlugin *plugin = LoadProgramPluginAs<IMediaSoundPlugin>(QLatin1String(MediaSoundPluginName), &error);
    if (!plugin) {
        FLoadError = error;
        return nullptr;
    }
    FPlayer = plugin->CreatePlayer(this);
    // The interface gives just a QObject, so finished() is connected by name.
    connect(FPlayer->Object(), SIGNAL(finished()), this, SIGNAL(finished()));
    return FPlayer;
}

bool TMediaSoundPort::Load(const QString &fileName, int WaitMs)
{
    FFileName = fileName;
    IMediaSoundPlayer *p = player();
    return p && p->Load(fileName, WaitMs);
}

bool TMediaSoundPort::PlaySoundFile(const QString &fileName)
{
    if (!Load(fileName, 1000))
        return false;
    Play();
    return true;
}

qint64 TMediaSoundPort::Duration() const { return FPlayer ? FPlayer->Duration() : 0; }
qint64 TMediaSoundPort::Position() const { return FPlayer ? FPlayer->Position() : 0; }
bool TMediaSoundPort::Playing() const { return FPlayer && FPlayer->Playing(); }
void TMediaSoundPort::Play()
{
    if (FPlayer)
        FPlayer->Play();
}
void TMediaSoundPort::Stop()
{
    if (FPlayer)
        FPlayer->Stop();
}
QString TMediaSoundPort::ErrorString() const { return FPlayer ? FPlayer->ErrorString() : FLoadError; }

bool TMediaSoundPort::HasAudioOutput()
{
    // Creates no player, so PlayerLoaded() stays unchanged.
    IMediaSoundPlugin *plugin = LoadProgramPluginAs<IMediaSoundPlugin>(QLatin1String(MediaSoundPluginName));
    return plugin && plugin->HasAudioOutput();
}

std::shared_ptr<TMediaSoundPort> InstallMediaSoundPort()
{
    auto port = std::make_shared<TMediaSoundPort>();
    SetSoundPort(port);
    return port;
}
