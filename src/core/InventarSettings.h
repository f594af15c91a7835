#pragma once
// The inventory sheet's database-wide setting that lets a count typed into "Остаток по факту"
// exceed the book balance: [Inventar] CanTypeSurplus, off unless set, so a database made
// before keeps refusing typed surpluses; a database made for use starts with it on. The
// settings page "Документы: Инвентаризация" shows it under its caption, and the sheet's refusal
// of a typed surplus names that caption and the page.
#include "MyDBIniFile.h"

#include <QString>

inline QString InventarSettingsSection() { return QStringLiteral("Inventar"); }
inline QString InventarCanTypeSurplusKey() { return QStringLiteral("CanTypeSurplus"); }
inline constexpr bool kInventarCanTypeSurplusDefault = false;
inline QString InventarCanTypeSurplusCaption()
{
    return QStringLiteral("Разрешить ввод излишков (остаток по факту больше расчетного)");
}
inline bool InventarCanTypeSurplus(TMyDBIniFile &ini)
{
    return ini.ReadBool(InventarSettingsSection(), InventarCanTypeSurplusKey(), kInventarCanTypeSurplusDefault);
}
inline void SetInventarCanTypeSurplus(TMyDBIniFile &ini, bool value)
{
    ini.WriteBool(InventarSettingsSection(), InventarCanTypeSurplusKey(), value);
}
