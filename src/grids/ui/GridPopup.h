#pragma once
// The grid tools' popup menu classes and the common part of a tool that puts its items on a
// grid's popup menu (finder, bookmarks): a grid without a menu gets one of the tool's own
// class; a form's menu with items gets a separator first unless its last item is already one
// of the tools'.
#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

class TzvDBGrid;

class TzvCommonGridPopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TzvCommonGridPopupMenu(QWidget *parent = nullptr) : QMenu(parent) {}
};

class TzvCommonGridMenuItem : public QAction
{
    Q_OBJECT
public:
    explicit TzvCommonGridMenuItem(QObject *parent = nullptr) : QAction(parent) {}
};

// The first reason a grid tool cannot work on the grid: no grid, no data source, no dataset,
// a closed dataset; empty when it can.
QString GridToolCheckError(TzvDBGrid *grid);

// The help context of a menu item is kept as this action property.
constexpr const char *HelpContextProperty = "HelpContext";

class TzvGridTool : public QObject
{
    Q_OBJECT
public:
    explicit TzvGridTool(QObject *AOwner);
    ~TzvGridTool() override;

    TzvDBGrid *ThisGrid() const { return FThisGrid; }
    void SetThisGrid(TzvDBGrid *grid);
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool v) { FAutoPopup = v; }
    // Builds the menu items once.
    void Loaded();
    bool Loaded_() const { return IsLoaded; }
    // The items this tool put on the grid's menu (separator included).
    QList<QAction *> MenuItems() const;

protected:
    bool IsLoaded = false;
    QPointer<TzvDBGrid> FThisGrid;
    bool FAutoPopup = true;

    virtual TzvCommonGridPopupMenu *CreateOwnMenu(QWidget *parent) = 0;
    // A separator item of the tool's own item class.
    virtual TzvCommonGridMenuItem *CreateSeparator() = 0;
    virtual void AddItems(QMenu *menu) = 0;
    // Whether the grid's own tool of this kind already puts its items on its menu.
    virtual bool GridToolAddsItems(TzvDBGrid *grid) const = 0;
    void RegisterItem(QAction *a);

private:
    QPointer<TzvCommonGridPopupMenu> FOwnMenu;
    QList<QPointer<QAction>> FItems;
    void buildMenu();
    void removeMenu();
};
