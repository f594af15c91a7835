#pragma once
// The process's sound player: the event sounds of PlaySound and the cash desk's voice phrases.
// Installed at start-up as the sound port; the player itself (Qt Multimedia, MediaSoundPlugin.h)
// is loaded when the first file is played or loaded, never at start-up.
#include "AppIniFile.h"

#include <QObject>
#include <QString>

class IMediaSoundPlayer;

class TMediaSoundPort : public QObject, public ISoundPort
{
    Q_OBJECT
public:
    explicit TMediaSoundPort(QObject *parent = nullptr);
    ~TMediaSoundPort() override;

    // Loads the file and plays it without waiting.
    bool PlaySoundFile(const QString &fileName) override;
    // Loads the file without playing, waiting up to WaitMs for it to load; false on an error.
    bool Load(const QString &fileName, int WaitMs = 3000);
    QString FileName() const { return FFileName; }
    qint64 Duration() const;  // ms, 0 when not known
    qint64 Position() const;  // ms
    bool Playing() const;
    void Play();
    void Stop();
    QString ErrorString() const;
    // Whether the machine has an audio output to play to (loads the player).
    static bool HasAudioOutput();
    // Whether the player has been loaded (the first file played or loaded).
    bool PlayerLoaded() const { return FPlayer != nullptr; }

signals:
    void finished();

private:
    // The player, loaded on the first call; nullptr when it cannot be (FLoadError says why).
    IMediaSoundPlayer *player();
    IMediaSoundPlayer *FPlayer = nullptr;
    QString FFileName, FLoadError;
};

// Installs a TMediaSoundPort as the sound port (the program's start-up) and returns it.
std::shared_ptr<TMediaSoundPort> InstallMediaSoundPort();
