/*
 * Picks and plays a spoken prompt by type and time of day, and decides whether a sum calls for
 * one. PlaySpeak loads the prompt table, lets ChooseSpeakFile find a file and hands it to
 * PlayWavFile, which uses the installed hook or else the sound port. Without a table file
 * PlaySpeak stays silent.
 */
#include "VoicePrompts.h"

#include "AppIniFile.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "zvShowHintUnit.h"

#include <QFileInfo>
#include <cmath>

namespace {

TPlayWavFileHook &Hook()
{
    static TPlayWavFileHook hook;
    return hook;
}

// Milliseconds of the time of day.
qint64 timeOfDay(DateTime d)
{
    // Only the fraction counts: 45000.5 gives 43,200,000 ms. Rounding to whole milliseconds keeps
    // equal times equal despite floating-point error.
    const double frac = d - std::floor(d);
    return qint64(std::llround(frac * dt::MSecsPerDay));
}

} // namespace

void CreateAudioFilesTable(MemDataSet &Table)
{
    // Closing and clearing first lets a table that was already in use take this layout.
    Table.Close();
    Table.GetFieldDefs().Clear();
    Table.GetFieldDefs().Add(QStringLiteral("ID"), ftAutoInc, 0);
    Table.GetFieldDefs().Add(QStringLiteral("Type"), ftString, 50);
    Table.GetFieldDefs().Add(QStringLiteral("FileName"), ftString, 200);
    Table.GetFieldDefs().Add(QStringLiteral("MinTime"), ftTime, 0);
    Table.GetFieldDefs().Add(QStringLiteral("MaxTime"), ftTime, 0);
    Table.SetLogChanges(false);
    Table.CreateDataSet();
}

bool LoadAudioFilesTable(MemDataSet &Table)
{
    const QString name = AudioFilesFileName();
    if (!QFileInfo::exists(name)) {
        CreateAudioFilesTable(Table);
        return false;
    }
    Table.Close();
    Table.LoadFromFile(name);
    Table.SetLogChanges(false);
    return true;
}

// The first matching row in table order wins. Both bounds are inclusive and a null bound is open.
// MinTime must not be later than MaxTime: a row from 22:00 to 06:00 fails one of the two tests at
// every hour.
QString ChooseSpeakFile(MemDataSet &Table, const QString &Type, DateTime Now)
{
    const qint64 now = timeOfDay(Now);
    for (Table.First(); !Table.Eof(); Table.Next()) {
        if (Table.FieldByName(QStringLiteral("Type"))->AsString().compare(Type, Qt::CaseInsensitive) != 0)
            continue;
        Field *mn = Table.FieldByName(QStringLiteral("MinTime"));
        Field *mx = Table.FieldByName(QStringLiteral("MaxTime"));
        if (!mn->IsNull() && timeOfDay(mn->AsDateTime()) > now)
            continue;
        if (!mx->IsNull() && timeOfDay(mx->AsDateTime()) < now)
            continue;
        return Table.FieldByName(QStringLiteral("FileName"))->AsString();
    }
    return QString();
}

void SetPlayWavFileHook(TPlayWavFileHook hook) { Hook() = std::move(hook); }

void PlayWavFile(const QString &FileName, bool Show, bool Wait, bool ShowErrors)
{
    if (!QFileInfo::exists(FileName)) {
        CreateHintE(QStringLiteral("Не найден файл: ") + FileName);
        return;
    }
    // An installed hook replaces the port completely. The port gets only the file name, and
    // without either nothing sounds.
    if (Hook())
        Hook()(FileName, Show, Wait, ShowErrors);
    else if (std::shared_ptr<ISoundPort> port = GetSoundPort())
        port->PlaySoundFile(FileName);
}

void PlaySpeak(const QString &Type, bool ShowPlayer)
{
    if (!QFileInfo::exists(AudioFilesFileName()))
        return;
    try {
        MemDataSet t;
        LoadAudioFilesTable(t);
        const QString file = ChooseSpeakFile(t, Type, dt::Now());
        if (file.isEmpty())
            return;
        TAppIniFile *app = GetAppIniFile();
        PlayWavFile(file, ShowPlayer, app && app->CheckWaitPlayer(), app && app->StopOnErrorPlayer());
    } catch (const Exception &e) {
        CreateHintE(QStringLiteral("Не могу воспроизвести звук!\rСообщение: ") + e.message());
    }
}

bool SaveSpeakApplies(bool CheckSpeak, Currency Sum)
{
    TAppIniFile *app = GetAppIniFile();
    if (!CheckSpeak || !app || !app->CheckSaveSpeak() || Sum <= Currency())
        return false;
    // A minimum of 0 or less sets no limit; with 500, a sum of 500 applies and 499.99 does not.
    const double min = app->MinSummaSpeak();
    return min <= 0 || Sum >= Currency::fromDouble(min);
}
