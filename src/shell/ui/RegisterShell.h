#pragma once
// The shell's one start-up line: the settings dialog with its rights key and the handler of
// "Установки", and the settings pages of the shell.
void RegisterShell();
