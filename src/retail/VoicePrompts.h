#pragma once
// Voice prompts of the cash desk: recorded phrases kept in "AudioFiles.cds" in the user data
// folder (a binary packet of the in-memory dataset), played when a receipt is started, after a
// receipt is saved and periodically, each chosen by its moment and the time of day.
#include "Currency.h"
#include "DateTime.h"

#include <QString>
#include <functional>

class MemDataSet;

// The moments.
inline constexpr char SpeakPageSave[] = "PageSave";
inline constexpr char SpeakPageNew[] = "PageNew";
inline constexpr char SpeakPagePeriod[] = "PagePeriod";

// Defines the phrase table (ID, Type, FileName, MinTime, MaxTime) and opens it empty.
void CreateAudioFilesTable(MemDataSet &Table);
// Loads "AudioFiles.cds" into Table; false (Table empty) when the file is missing.
bool LoadAudioFilesTable(MemDataSet &Table);
// The file of the first row of the moment (case ignored) whose time window holds at Now (times
// of day: MinTime empty or not later, MaxTime empty or not earlier); empty when none.
QString ChooseSpeakFile(MemDataSet &Table, const QString &Type, DateTime Now);

// The player of one file (the player window); Show shows it, Wait waits for the end, ShowErrors
// shows the window on errors. The window library installs it.
using TPlayWavFileHook = std::function<void(const QString &FileName, bool Show, bool Wait, bool ShowErrors)>;
void SetPlayWavFileHook(TPlayWavFileHook hook);
// A missing file: the alert "Не найден файл: " + name; else the installed player.
void PlayWavFile(const QString &FileName, bool Show, bool Wait, bool ShowErrors);
// The phrase of the moment, if any, through PlayWavFile with the workstation's wait and
// error settings; no "AudioFiles.cds": nothing. Errors: "Не могу воспроизвести звук!…".
void PlaySpeak(const QString &Type, bool ShowPlayer);

// Whether a saved receipt of Sum plays the save phrase (the receipt window's switch on).
bool SaveSpeakApplies(bool CheckSpeak, Currency Sum);
