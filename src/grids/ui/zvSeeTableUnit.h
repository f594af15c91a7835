#pragma once
// "Просмотр таблицы": a table file (client-dataset packet, DBF, Paradox) in an editable grid,
// with a navigator and the position label; edits posted are written back to the file through
// the same writer (a DBF keeps its level and language byte, a Paradox table its code page and
// is written in file version 7).
#include "MemDataSet.h"
#include "DataSource.h"

#include <QWidget>

class QAction;
class QLabel;
class QToolBar;
class TzvDBGrid;

class TSeeTableForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSeeTableForm(QWidget *parent = nullptr);

    QToolBar *DBNavigator;
    TzvDBGrid *Grid;
    QLabel *PanelStatus;
    QLabel *LabData;
    DataSource FDataSource;
    MemDataSet CDS;

    // Opens the file by its extension (".XML"/".CDS", ".DBF", ".DB") and shows the window;
    // false for any other extension or any error (the window left as it was).
    bool SetTable(const QString &TableName);
    QString TableName() const { return FTableName; }
    void UpdateLabel();

private:
    enum Kind { None, Packet, Dbf, Paradox };
    Kind FKind = None;
    QString FTableName;
    int FDbfLevel = 7;
    bool FDbfFoxPro = false;
    int FDbfLanguage = 38;
    int FParadoxCodePage = 1251;
    void writeBack();
};
