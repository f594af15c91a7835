#pragma once
// The entry through which a grid's data is saved to a file: the save dialog (file and kind,
// remembered per grid under "TableSaverDirs"), then the export dialog, shown or run silently.
#include <QString>
#include <QStringList>

class QObject;

// The kinds of the save dialog, in order (filter index from 1).
QStringList TableSaverFilters();

// Source: a TzvDBGrid (its data source's dataset is written). Name: the grid name the settings
// and the default column variant are kept under ("Default" when empty).
void SaveTableWithDialog(QObject *Source, const QString &Name, const QString &FileName, bool WithDialog);

// Renames the old "*.mem" column variants of the table saver to ".ini" (once per run).
void MigrateTableSaverMemFiles();
// Lets the next call migrate again (tests).
void ResetTableSaverMigration();
