#pragma once
// The export window of the 1C table: the packet export's window over TExportNaklTo1C, without the
// format list and with "Использовать номер документа в качестве имени файла".
#include "ExportNaklToPelUnit.h"

class TExportNaklTo1C;

class TExportNaklTo1CForm : public TExportNaklToPelForm
{
    Q_OBJECT
public:
    explicit TExportNaklTo1CForm(TDM *DM, QWidget *parent = nullptr);
    explicit TExportNaklTo1CForm(TExportNaklTo1C &Model, QWidget *parent = nullptr);
};
