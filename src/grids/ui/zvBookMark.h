#pragma once
// Ten bookmarks of a grid's dataset: Alt+digit stores the current row under the digit,
// Ctrl+digit goes back to it, through the "Закладки" submenu of the grid's popup menu.
#include "DataSet.h"
#include "GridPopup.h"

#include <array>

class TzvCommonBookMarkMenuItem : public TzvCommonGridMenuItem
{
    Q_OBJECT
public:
    using TzvCommonGridMenuItem::TzvCommonGridMenuItem;
};

class TzvBookMarkMenuItem : public TzvCommonGridMenuItem
{
    Q_OBJECT
public:
    using TzvCommonGridMenuItem::TzvCommonGridMenuItem;
};

class TzvBookMark1MenuItem : public TzvCommonGridMenuItem
{
    Q_OBJECT
public:
    using TzvCommonGridMenuItem::TzvCommonGridMenuItem;
};

class TzvBookMarkPopupMenu : public TzvCommonGridPopupMenu
{
    Q_OBJECT
public:
    using TzvCommonGridPopupMenu::TzvCommonGridPopupMenu;
};

class TzvBookMark : public TzvGridTool
{
    Q_OBJECT
public:
    explicit TzvBookMark(QObject *AOwner);

    // Whether the grid can take bookmarks; the first failing condition is shown as an error.
    bool Check();
    // The set and go-to steps of the items (digit 0..9).
    void SetBookMark(int digit);
    void GotoBookMark(int digit);
    bool IsSet(int digit) const { return digit >= 0 && digit < 10 && !FBookMark[digit].isNull(); }

protected:
    TzvCommonGridPopupMenu *CreateOwnMenu(QWidget *parent) override;
    TzvCommonGridMenuItem *CreateSeparator() override;
    void AddItems(QMenu *menu) override;
    bool GridToolAddsItems(TzvDBGrid *grid) const override;

private:
    std::array<Bookmark, 10> FBookMark;
    static int digitOf(const QAction *item);
};
