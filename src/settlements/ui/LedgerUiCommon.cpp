/*
 * Builds tool bar actions, grid columns and a journal's data page, and keeps a journal's period in
 * the local settings. RestoreJournalPeriod and SaveJournalPeriod share the same four keys, so a
 * key renamed in one must be renamed in the other.
 */
#include "LedgerUiCommon.h"

#include "AppIniFile.h"
#include "CustomIniFile.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

QAction *AddLedgerAction(QToolBar *bar, const QString &caption, const QString &hint, const char *name, QKeySequence key)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

void AddLedgerColumns(TzvDBGrid *grid, const TLedgerGridColumn *columns, size_t count)
{
    // The place in the table is also the column's position in the grid. Titles may hold Cyrillic
    // and are read as UTF-8, field names as Latin-1.
    for (size_t i = 0; i < count; ++i)
        AddGridColumn(grid, QLatin1String(columns[i].field), QString::fromUtf8(columns[i].title), columns[i].width, int(i));
}

TzvDBGrid *AddJournalDataPage(QTabWidget *Pages, QObject *Owner, MemDataSet *List, DataSource *&DS, const TLedgerGridColumn *columns,
                              size_t count)
{
    auto *data = new QWidget(Pages);
    data->setObjectName(QStringLiteral("TabData"));
    auto *dl = new QVBoxLayout(data);
    dl->setContentsMargins(0, 0, 0, 0);
    auto *grid = new TzvDBGrid(data);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->SetReadOnly(true);
    // Written through the reference, so the caller's pointer is set when the page is returned.
    DS = new DataSource(Owner, List);
    grid->SetDataSource(DS);
    AddLedgerColumns(grid, columns, count);
    dl->addWidget(grid, 1);
    Pages->addTab(data, QStringLiteral("Данные"));
    return grid;
}

void RestoreJournalPeriod(const QString &Section, QCheckBox *FixMin, DateEdit *Min, QCheckBox *FixMax, DateEdit *Max)
{
    CustomIniFile *ini = GetAppIniFile();
    // The boxes come first because they decide below whether the stored dates are read at all.
    FixMin->setChecked(ini->ReadBool(Section, QStringLiteral("CheckFixMindate"), false));
    FixMax->setChecked(ini->ReadBool(Section, QStringLiteral("CheckFixMaxDate"), false));
    const DateTime today = dt::DateOf(dt::Date());
    const DateTime minDate = FixMin->isChecked() ? ini->ReadDate(Section, QStringLiteral("EditMindate"), today) : today;
    Min->SetDate(minDate);
    DateTime maxDate = FixMax->isChecked() ? ini->ReadDate(Section, QStringLiteral("EditMaxDate"), 0) : 0;
    // A stored end of 1 May with a start of 10 May becomes 10 May; an end of 0 means none and is
    // left alone.
    if (maxDate != 0 && maxDate < minDate)
        maxDate = minDate;
    Max->SetDate(maxDate);
}

void SaveJournalPeriod(const QString &Section, QCheckBox *FixMin, DateEdit *Min, QCheckBox *FixMax, DateEdit *Max)
{
    CustomIniFile *ini = GetAppIniFile();
    ini->WriteBool(Section, QStringLiteral("CheckFixMindate"), FixMin->isChecked());
    ini->WriteBool(Section, QStringLiteral("CheckFixMaxDate"), FixMax->isChecked());
    // Both dates are written even when not fixed; restoring then ignores them because their box is
    // off.
    ini->WriteDate(Section, QStringLiteral("EditMindate"), Min->Date());
    ini->WriteDate(Section, QStringLiteral("EditMaxDate"), Max->Date());
}
