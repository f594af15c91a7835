#pragma once
// Small pieces the ledger windows share: a tool bar action by object name and a grid's
// columns from a table of field, title and width.
#include <QKeySequence>
#include <QString>
#include <cstddef>

class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QCheckBox;
class QObject;
class QTabWidget;
class QToolBar;
class TzvDBGrid;

QAction *AddLedgerAction(QToolBar *bar, const QString &caption, const QString &hint, const char *name, QKeySequence key = {});

struct TLedgerGridColumn
{
    const char *field;
    const char *title;
    int width;
};
void AddLedgerColumns(TzvDBGrid *grid, const TLedgerGridColumn *columns, size_t count);
template <size_t N>
void AddLedgerColumns(TzvDBGrid *grid, const TLedgerGridColumn (&columns)[N])
{
    AddLedgerColumns(grid, columns, N);
}

// The page "Данные" of a journal: a read-only grid "Grid" over List (through the new data
// source *DS owned by Owner) with the columns, filling the page.
TzvDBGrid *AddJournalDataPage(QTabWidget *Pages, QObject *Owner, MemDataSet *List, DataSource *&DS, const TLedgerGridColumn *columns,
                              size_t count);
template <size_t N>
TzvDBGrid *AddJournalDataPage(QTabWidget *Pages, QObject *Owner, MemDataSet *List, DataSource *&DS, const TLedgerGridColumn (&columns)[N])
{
    return AddJournalDataPage(Pages, Owner, List, DS, columns, N);
}

// A journal's period in the local settings (section = the window's class): both fix boxes come
// back; a fixed start date is read back, else today; a fixed end date is read back (else none)
// and raised to the start date. Saving writes the boxes and both dates.
void RestoreJournalPeriod(const QString &Section, QCheckBox *FixMin, DateEdit *Min, QCheckBox *FixMax, DateEdit *Max);
void SaveJournalPeriod(const QString &Section, QCheckBox *FixMin, DateEdit *Min, QCheckBox *FixMax, DateEdit *Max);
