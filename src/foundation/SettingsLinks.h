#pragma once
// Values the local settings hand to other parts of the program: each part that keeps its own
// copy reads it here. The local settings set them while loading and when the setting changes.
// Safe from several threads.
#include <QString>
#include <functional>

class CustomIniFile;

// The shared folder as the report layout editor and the report manager use it.
void SetReportSharedDir(const QString &dir);
QString ReportSharedDir();
// The shared folder of the table-copy tool.
void SetTab2TabSharedDir(const QString &dir);
QString Tab2TabSharedDir();
// The shared folder of the user menu.
void SetUserMenuSharedDir(const QString &dir);
QString UserMenuSharedDir();

// The script host's search path: folders separated by ";".
void SetScriptsPath(const QString &path);
QString ScriptsPath();

// The folder of the 7-Zip library (empty: the library's bare name is used).
void SetSevenZipLibraryPath(const QString &folder);
QString SevenZipLibraryFolder();

// Reads the program-wide grid look from section GRIDS of the local settings; installed by the
// grids when they start. Without a loader nothing is read.
using GlobalGridSettingsLoader = std::function<void(CustomIniFile &ini)>;
void SetGlobalGridSettingsLoader(GlobalGridSettingsLoader loader);
void RunGlobalGridSettingsLoader(CustomIniFile &ini);
