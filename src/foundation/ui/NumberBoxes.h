#pragma once
// Number boxes (QDoubleSpinBox) as the program's numbers read: the decimal separator of the
// program's formats ("0,00" with the Russian formats, whatever the machine's locale says), and a
// typed "." or "," taken as that separator, so a number typed either way is the same number. An
// application event filter sets each box's locale when the box is first polished and turns the
// other separator typed into it into the box's own.
#include <QLocale>

struct FormatSettings;

// The locale whose decimal point is the formats' (Russian for ",", else the C locale), with no
// group separator in the boxes.
QLocale NumberBoxLocale(const FormatSettings &fs);
// Installs the filter once for the application.
void InstallNumberBoxes();
