#pragma once
// "Выбор маршрута": the standard routes by name ("Наименование", "Комментарий"), positioned on
// the given route. Enter or a double click presses "Принять"; "Принять" on an empty list warns
// "Список пуст" and keeps the dialog; "Отмена" leaves the caller's ID as it was.
#include "MemDataSet.h"

#include <QDialog>
#include <functional>

class DataSource;
class QPushButton;
class TzvDBGrid;

// How the dialogs of the standard routes and jobs are run (tests answer them in place).
std::function<int(QDialog *)> &StdRoutesExecDialog();
// The row of "Принять" (BtnOk, the default button) and "Отмена" (BtnCancel, rejects) under a
// dialog's fields.
class QBoxLayout;
void AddAcceptCancelButtons(QDialog *dialog, QBoxLayout *layout, QPushButton *&ok, QPushButton *&cancel);

class TSelectStdWaybillForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectStdWaybillForm(qint64 ID, QWidget *parent = nullptr);
    ~TSelectStdWaybillForm() override;

    // "Принять": the chosen route's ID, or the warning and false.
    bool Choose();
    qint64 ChosenID() const { return FChosen; }

    MemDataSet List;
    TzvDBGrid *Grid = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

private:
    DataSource *FDS = nullptr;
    qint64 FChosen = 0;
};

// Shows the dialog from ID; true and the chosen route in ID on "Принять".
bool SelectStdWaybill(qint64 &ID, QWidget *parent = nullptr);
