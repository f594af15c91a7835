#pragma once
// Parts shared by the plan books' windows: a tool-bar action with its object name and
// shortcuts (active while the window or a child has the focus), the grid columns of a list,
// and the status label "record / count" of a dataset, kept current as the dataset moves.
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

class DataSet;
class QAction;
class QBoxLayout;
class QComboBox;
class QLabel;
class QToolBar;
class QWidget;
class TzvDBGrid;

// The top panel of a list window added to Layout: a tool bar "ToolBar" (actions are added to it
// afterwards), the sort selector "EditOrder" after its caption, and at the right the status
// label "LabelCount".
struct TBookTopPanel
{
    QToolBar *Bar = nullptr;
    QComboBox *EditOrder = nullptr;
    QLabel *LabelCount = nullptr;
};
TBookTopPanel AddBookTopPanel(QWidget *Form, QBoxLayout *Layout, const QString &OrderCaption, const QStringList &Orders);
// The sort selector "EditOrder" after its caption, then a tool bar "ToolBar", added to Row.
struct TBookSortAndBar
{
    QComboBox *EditOrder = nullptr;
    QToolBar *Bar = nullptr;
};
TBookSortAndBar AddBookSortAndBar(QWidget *Form, QBoxLayout *Row, const QString &OrderCaption, const QStringList &Orders);
QAction *AddBookAction(QWidget *Form, QToolBar *Bar, const char *Name, const QString &Caption, const QList<QKeySequence> &Keys);
// Columns by field name and title ("Группа|Подзаголовок" gives two title levels).
void SetBookColumns(TzvDBGrid *Grid, std::initializer_list<std::pair<const char *, const char *>> Columns);
// Shows the window in front (a goods destination's ShowForm).
void ShowBookWindow(QWidget *Form);
// "N / M" of the dataset (empty when closed), refreshed by UpdateRecordLabel.
QString RecordLabelText(const DataSet &Data);
void UpdateRecordLabel(QLabel *Label, const DataSet &Data);
