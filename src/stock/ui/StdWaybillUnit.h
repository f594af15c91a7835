#pragma once
// "Стандартные маршруты (наборы путевых листов)": the routes on top, the points of the current
// route bottom left and its sub-routes bottom right, each list with its toolbar ("Открыть/
// обновить", "Редактировать", "Добавить", "Удалить"); the points also move up and down. Moving
// to another route reloads its points and sub-routes. Changes need "REF:STD_WAYBILLS:EDIT";
// without it every list can still be browsed. The two splitters are kept in the local settings
// (section of the class, keys "splitter1" and "splitter2").
#include "MemDataSet.h"

#include <QWidget>

class DataSource;
class QAction;
class QSplitter;
class TzvDBGrid;

class TStdWaybillForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TStdWaybillForm(QWidget *parent = nullptr);
    ~TStdWaybillForm() override;

    // Reload one list and put its cursor on ID (on the current row when 0).
    void RefreshMain(qint64 ID);
    void RefreshRows(qint64 ID);
    void RefreshSibling(qint64 ID);

    qint64 CurrentRoute() const;

    void EditMain(bool New);
    void DeleteMain();
    void EditRow(bool New);
    void DeleteRow();
    void EditSibling(bool New);
    void DeleteSibling();
    void MovePoint(bool Up);

    MemDataSet MainCDS, RowsCDS, SiblingCDS;
    TzvDBGrid *GridMain = nullptr, *GridRows = nullptr, *GridSibling = nullptr;
    QSplitter *Splitter1 = nullptr, *Splitter2 = nullptr;
    QAction *ActionRefreshMain = nullptr, *ActionEditMain = nullptr, *ActionAddMain = nullptr, *ActionDeleteMain = nullptr;
    QAction *ActionRefreshRows = nullptr, *ActionEditRows = nullptr, *ActionAddRows = nullptr, *ActionDeleteRows = nullptr;
    QAction *ActionRefreshSibling = nullptr, *ActionEditSibling = nullptr, *ActionAddSibling = nullptr, *ActionDeleteSibling = nullptr;
    QAction *ActionMoveUp = nullptr, *ActionMoveDown = nullptr;

private:
    DataSource *FDSMain = nullptr, *FDSRows = nullptr, *FDSSibling = nullptr;
    bool FCanEdit = false;
    bool FLoadingMain = false;
    void updateButtons();
};
