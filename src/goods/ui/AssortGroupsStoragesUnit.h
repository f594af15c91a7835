#pragma once
// "Ассортиментные планы на складах": the storages on the left, the current storage's plans
// and goods on the right (the requirements grid's width kept under "splitter", the sort under
// "order"). Goods chosen in the goods book arrive through AddFromRefGoods; adding and deleting
// need "REF:ASSORTGROUPS:STORAGES:EDIT". The current storage's rows as shown are copied to the
// storages checked in TGetAssortGroupsStoragesForm, each storage in one unit of work.
#include "InterfaceRefGoodsDestinationUnit.h"
#include "MemDataSet.h"

#include <QWidget>
#include <functional>

class DataSource;
class QAction;
class QComboBox;
class QPushButton;
class QSplitter;
class TGetAssortGroupsStoragesForm;
class TzvDBGrid;

class TAssortGroupsStoragesForm : public QWidget, public IInterfaceRefGoodsDestination
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAssortGroupsStoragesForm(QWidget *parent = nullptr);
    ~TAssortGroupsStoragesForm() override;

    void OpenStorages();
    void OpenRequirements(qint64 ID);
    void InsertGroup();
    void DeleteExecute();
    void CopyExecute();
    void ClearExecute();
    qint64 StorageID() const;

    bool IsOpened() override { return Storages.Active(); }
    void ShowForm() override;
    qint64 AddFromRefGoods(qint64 ID) override;

    // The plans' picker (an assortment plan ID, 0 for none) and the storage picker; tests
    // replace them.
    std::function<qint64()> SelectGroup;
    std::function<bool(TGetAssortGroupsStoragesForm &)> ExecPicker;

    MemDataSet Storages, Requirements;
    TzvDBGrid *GridStorages = nullptr, *GridRequirements = nullptr;
    QSplitter *Splitter = nullptr;
    QComboBox *EditOrder = nullptr;
    QAction *ActionInsert = nullptr, *ActionInsertGroup = nullptr, *ActionDelete = nullptr;
    QPushButton *BtnCopy = nullptr, *BtnClear = nullptr;

private:
    DataSource *FStoragesSource = nullptr, *FRequirementsSource = nullptr;
};
