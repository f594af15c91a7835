#pragma once
// "Планы выручек": the revenue plans over an in-memory list, sorted "Дата, склад" or
// "Склад, дата" (kept under "order" of the window's section). Adding, editing (also a double
// click; on an empty list the empty dialog adds) and deleting need the right "REF:CASHPLAN";
// the dialog TEditCashPlanForm comes back with a warning until its input can be saved.
#include "MemDataSet.h"

#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QComboBox;
class QLabel;
class TEditCashPlanForm;
class TzvDBGrid;

class TRefCashPlanForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRefCashPlanForm(QWidget *parent = nullptr);
    ~TRefCashPlanForm() override;

    void Open(qint64 ID);
    void EditPlan(bool Insert);
    void DeletePlan();

    // Shows the dialog modally; true on "Принять". Tests replace it.
    std::function<bool(TEditCashPlanForm &)> ExecDialog;

    MemDataSet Data;
    TzvDBGrid *Grid = nullptr;
    QComboBox *EditOrder = nullptr;
    QLabel *LabelCount = nullptr;
    QAction *ActionEdit = nullptr, *ActionInsert = nullptr, *ActionDelete = nullptr;

private:
    DataSource *FSource = nullptr;
};
