#pragma once
// The window "Синонимы к коду": the synonym group of one goods (goods that count as one drug
// when rejected series are matched), with commands to add goods to the group (the goods
// picker, several at once) and to take the current goods out. One window in the program; the
// goods list opens it and moves it along with its current row.
#include "MemDataSet.h"
#include "SynonimsBrak.h"

#include <QWidget>
#include <memory>

class DataSource;
class QAction;
class TzvDBGrid;

class TSynonimsBrakForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSynonimsBrakForm(QWidget *parent = nullptr);
    ~TSynonimsBrakForm() override;

    // The window, when there is one.
    static TSynonimsBrakForm *Instance();

    // Shows the group of the goods.
    void SetThisNN(qint64 ID);
    qint64 ThisNN() const { return FModel ? FModel->ThisNN() : 0; }
    qint64 ThisGroup() const { return FModel ? FModel->ThisGroup() : 0; }
    // Adds the goods (as the picker's choice does) and takes one out.
    void AddGoods(const QList<qint64> &Goods);
    void RemoveCurrent();

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QAction *ActionAdd = nullptr, *ActionDelete = nullptr;

private:
    void Reload();
    std::unique_ptr<TSynonimsBrak> FModel;
};

// Creates the window once and shows it; false when anything fails.
bool ShowSynonimsBrak();
// Moves the open window to the goods; nothing without a window.
void FollowSynonimsBrak(qint64 ID);
