#pragma once
// "Установки для сумм прописью": the three options of amounts in words (section "SummText").
class CustomIniFile;

// Shows the dialog over the settings file (the local settings when none); "Принять" writes the
// three values back, "Отмена" writes nothing. True when accepted.
bool SetupSummText(CustomIniFile *Ini = nullptr);
