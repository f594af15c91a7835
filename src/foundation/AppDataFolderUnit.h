#pragma once
// Where this copy of the program keeps its local files (ini file, logs, error reports,
// layouts): decided by marker files beside the program file.
//   "locationinappdata.flag"  the data folder lies below the user's data folder
//   "locationinregistry.flag" the local settings live in the registry stand-in
//   <Name>.flag               tested by FlagFileExists (e.g. "DEBUG.flag")
// A program folder that is not writable (an installed copy) is treated as if the appdata
// marker were there, so logs and reports always have a home.
#include <QString>

// The program file's full path: QCoreApplication::applicationFilePath() (or /proc/self/exe
// before the application object exists) unless set. Tests set it once before anything asks
// for the data folder.
QString GetProgramFilePath();
void SetProgramFilePath(const QString &path);
// The program file's folder with a trailing "/".
QString GetProgramDir();

// The data folder, always with a trailing "/"; not created here.
QString GetAppLocalDataFolder();
bool IsDataLocationInAppData();
bool IsDataLocationInRegistry();
// true: creates the marker (with its text) when missing; false: deletes it when present.
void SetDataLocationInAppData(bool value);
void SetDataLocationInRegistry(bool value);
// "Software\Drontex\" + the program path with every "\" turned into "/".
QString GetAppRegistryKey();
bool FlagFileExists(const QString &name);
