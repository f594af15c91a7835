#pragma once
// The journal window driven from tests whose fixture includes the data module header (whose
// selection names clash with the grid's): every call goes through this unit.
#include "DateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

namespace journal {

void Register();
QWidget *New();
// The outgoing journal: its registration and a new shown window.
void RegisterOut();
QWidget *NewOut();
QAction *Action(QWidget *f, const char *Name);
// Italic, then the font and background colours the journal gives the current row's cell.
QPair<bool, QPair<int, int>> CellLook(QWidget *f, const char *FieldName);
bool LocateNumber(QWidget *f, int Number);
QStringList FieldNames(QWidget *f);
void SetUR(QWidget *f, int Item); // "-юр.лица"
void ResizeToShow(QWidget *f);
void Open(QWidget *f, bool WaitFor);
bool IsShown(QWidget *f);
bool IsRunning(QWidget *f);
bool FiltersEnabled(QWidget *f);
QString CurrentPage(QWidget *f);
DateTime MinDate(QWidget *f);
DateTime MaxDate(QWidget *f);
void SetDates(QWidget *f, DateTime Min, DateTime Max);
void SetMinTimeInterval(QWidget *f, const QString &Text);
// NUMBER_DOC of every row in order.
QList<int> Numbers(QWidget *f);
bool Locate(QWidget *f, qint64 ID);
// The font and background colours the journal gives the current row's number cell.
QPair<int, int> RowColours(QWidget *f);
void First(QWidget *f);
void Next(QWidget *f);
void OpenCurrent(QWidget *f);            // F2
void SetDblClickFunc(QWidget *f, int Item);
void DblClick(QWidget *f);
void SetAutoRecount(QWidget *f, bool Down);
void Recount(QWidget *f);                // BitBtnRefresh
void SelectCurrent(QWidget *f);          // NSelect
bool IsSelected(QWidget *f, qint64 ID);
void SelectReturnReasons(QWidget *f);
QString Label(QWidget *f, const char *Name);
void ScrollRight(QWidget *f);
void SetSelFilter(QWidget *f, bool On);   // "Фильтровать выделенные"
// Presses Stop on the running query's wait window; false when there is none.
bool Stop(QWidget *f);  // the grid to its last columns

} // namespace journal
