#pragma once
// The shell's one start-up line: the settings dialog with its rights key and the handler of
// "Установки", the settings pages of the shell, the scheduler's timer, the user menus
// and the handlers of the scheduler's editor, the user-menu editor and the file catalogue; the
// database version check after the start, the about box, the program update command and the
// main window's own jobs (MainWindowActions.h).
void RegisterShell();
