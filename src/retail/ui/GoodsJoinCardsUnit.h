#pragma once
// "Сопутствующие товары (допродажи)": the goods that have related goods on the left, the related
// goods of the current one on the right (always half the width). Goods come from the goods list's
// "Выбрать" (AddFromRefGoods): with the focus on the left grid a goods joins the left list in
// memory only (it is stored once a related goods is added to it); with the focus on the right
// grid it is stored as a related goods of the current one. A pair already listed is refused.
#include "InterfaceRefGoodsDestinationUnit.h"

#include <QWidget>

#include <memory>

class DataSource;
class MemDataSet;
class QAction;
class QLabel;
class QToolBar;
class TzvDBGrid;

class TGoodsJoinCardsForm : public QWidget, public IInterfaceRefGoodsDestination
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TGoodsJoinCardsForm(QWidget *parent = nullptr);
    ~TGoodsJoinCardsForm() override;

    QToolBar *ToolBar = nullptr;
    TzvDBGrid *GridGoods = nullptr, *GridJoin = nullptr;
    QWidget *PanelRight = nullptr;
    MemDataSet *Goods = nullptr, *Join = nullptr;
    QAction *ActionOpen = nullptr, *ActionInsert = nullptr, *ActionDelete = nullptr;

    // With an ID: that goods in the left list (located, or appended with its code and name);
    // with 0: the left list read again, the current goods kept.
    void Open(qint64 ID);
    // The related goods of the current goods, positioned on the related goods ID (0: the current
    // one, else the first).
    void OpenDetail(qint64 ID);
    void Delete();
    // True while the right grid has the focus (the last of the two grids that had it).
    bool OnJoin() const { return FOnJoin; }
    void SetOnJoin(bool OnJoin) { FOnJoin = OnJoin; }

    bool IsOpened() override;
    void ShowForm() override;
    qint64 AddFromRefGoods(qint64 ID) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    std::unique_ptr<MemDataSet> FGoods, FJoin;
    DataSource *FGoodsDS = nullptr, *FJoinDS = nullptr;
    bool FOnJoin = false;
    bool FReading = false;
    qint64 currentGoods() const;
    void readGoods(qint64 ID);
    void deleteGoods();
    void deleteJoin();
};
