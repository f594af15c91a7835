#pragma once
// "Ассортиментные планы - содержимое": the goods of the plan chosen in EditGroup (kept under
// "Group" of the window's section, with the sort under "order"). Goods chosen in the goods book
// arrive through AddFromRefGoods; adding and deleting need "REF:ASSORTGROUPS:GOODS:EDIT".
#include "InterfaceRefGoodsDestinationUnit.h"
#include "MemDataSet.h"

#include <QWidget>

class DataSource;
class QAction;
class QComboBox;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TAssortGroupsGoodsForm : public QWidget, public IInterfaceRefGoodsDestination
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAssortGroupsGoodsForm(QWidget *parent = nullptr);
    ~TAssortGroupsGoodsForm() override;

    qint64 GroupID() const;
    void SetGroupID(qint64 ID);
    void Open(qint64 ID);
    void DeleteExecute();

    bool IsOpened() override { return true; }
    void ShowForm() override;
    qint64 AddFromRefGoods(qint64 ID) override;

    MemDataSet Data;
    TzvComboEdit *EditGroup = nullptr;
    QComboBox *EditOrder = nullptr;
    TzvDBGrid *Grid = nullptr;
    QAction *ActionInsert = nullptr, *ActionDelete = nullptr;

private:
    TzvRefElement *FGroup = nullptr;
    DataSource *FSource = nullptr;
};
