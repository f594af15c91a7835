#pragma once
// "Пользователи, которые ввели марки в данной позиции": who wrote the marks of a row and how
// many, largest count first. Esc closes it; it frees itself on closing.
#include "MemDataSet.h"

#include <QWidget>

class DataSource;
class TDM;
class TzvDBGrid;

class TGetInventarUsersForm : public QWidget
{
    Q_OBJECT
public:
    explicit TGetInventarUsersForm(QWidget *parent = nullptr);
    ~TGetInventarUsersForm() override;
    // Lists the row's users and shows the window; a failure is an error alert.
    void Open(TDM *dm, qint64 rowId);

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;

private:
    DataSource *FDS;
};
