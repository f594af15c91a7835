#pragma once
// The entry through which a grid's data is saved to a file: the save dialog (file and kind,
// remembered per grid under "TableSaverDirs"), then the export dialog, shown or run silently.
#include <QString>
#include <QStringList>

class QObject;

// The kinds of the save dialog, in order (filter index from 1): only kinds the export writes.
QStringList TableSaverFilters();
// The chosen kind is kept in the settings ("<grid>.filter") as its position in the list the
// dialog once had (12 kinds, with the text table with a description file at 7 and the Word
// document at 9, which are not offered now). The dialog's index of a stored position (a kind no
// longer offered: the text table for 7, all formats for 9; unknown: 1), and back.
int TableSaverDialogIndex(int Stored);
int TableSaverStoredIndex(int DialogIndex);

// Source: a TzvDBGrid (its data source's dataset is written). Name: the grid name the settings
// and the default column variant are kept under ("Default" when empty).
void SaveTableWithDialog(QObject *Source, const QString &Name, const QString &FileName, bool WithDialog);

// Renames the old "*.mem" column variants of the table saver to ".ini" (once per run).
void MigrateTableSaverMemFiles();
// Lets the next call migrate again (tests).
void ResetTableSaverMigration();
