#pragma once
// Where this copy of the program keeps its local files (ini file, logs, error reports,
// layouts): the user's data folder, ${XDG_DATA_HOME:-~/.local/share}/vexlager/, unless marker
// files beside the program file say otherwise:
//   "locationinappdata.flag"  a folder of this copy alone below the user's data folder
//                             (.../vexlager/copies/<the program's path as a file name>/); it
//                             takes over, once, the settings of the folder earlier versions
//                             made for the copy beside the data folder (.../Drontex/<…>/)
//   "portable.flag"           the program's own folder (a portable install), while it is writable
//   "locationinregistry.flag" the local settings live in the registry stand-in
//   <Name>.flag               tested by FlagFileExists (e.g. "DEBUG.flag")
// When the user's folder has no settings file yet and the program's folder has one left by an
// earlier run, the user's folder takes over, once, that run's settings files and its folders of
// form sizes, grid and report layouts, certificates and unfinished receipts (copied; the
// originals stay), so no stored setting is lost.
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
