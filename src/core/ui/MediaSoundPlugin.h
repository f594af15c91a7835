#pragma once
// The plugin of the program (ProgramPlugins.h) that plays sound files over Qt Multimedia. The
// program loads it when the first sound is played, so the audio system is not touched before.
#include <QObject>
#include <QString>
#include <QtPlugin>

// One player: one file at a time.
class IMediaSoundPlayer
{
public:
    virtual ~IMediaSoundPlayer() = default;
    // The player's object: it sends finished() when the file has played to its end, and owns
    // the player (deleting it deletes the player).
    virtual QObject *Object() = 0;
    // Loads the file without playing, waiting up to WaitMs for it to load; false on an error.
    virtual bool Load(const QString &fileName, int WaitMs) = 0;
    virtual qint64 Duration() const = 0;  // ms, 0 when not known
    virtual qint64 Position() const = 0;  // ms
    virtual bool Playing() const = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual QString ErrorString() const = 0;
};

class IMediaSoundPlugin
{
public:
    virtual ~IMediaSoundPlugin() = default;
    virtual IMediaSoundPlayer *CreatePlayer(QObject *parent) = 0;
    // Whether the machine has an audio output to play to.
    virtual bool HasAudioOutput() = 0;
};

#define IMediaSoundPlugin_iid "vexlager.IMediaSoundPlugin/1"
Q_DECLARE_INTERFACE(IMediaSoundPlugin, IMediaSoundPlugin_iid)

// The file name of the plugin, for LoadProgramPlugin.
inline const char *const MediaSoundPluginName = "vexlager_sound";
