#pragma once
// The table saver of a grid: the item "Сохранить в файле" on the grid's popup menu, which
// writes the grid's data to a file through the save entry and the export dialog.
#include "GridPopup.h"

class TzvTabSaverPopupMenu : public TzvCommonGridPopupMenu
{
    Q_OBJECT
public:
    using TzvCommonGridPopupMenu::TzvCommonGridPopupMenu;
};

class TzvTabSaverMenuItem : public TzvCommonGridMenuItem
{
    Q_OBJECT
public:
    using TzvCommonGridMenuItem::TzvCommonGridMenuItem;
};

class TDBTableSaver : public TzvGridTool
{
    Q_OBJECT
public:
    explicit TDBTableSaver(QObject *AOwner = nullptr);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    // Adds the menu item once, when enabled and table export is allowed.
    void Loaded();
    bool IsLoaded_() const { return IsLoaded; }
    // Writes the grid's data through the save entry (the dialog asks for the file when
    // WithDialogFileName is set or no file is given).
    void SaveTable(const QString &pFileName = QString(), bool WithDialogFileName = true);

protected:
    TzvCommonGridPopupMenu *CreateOwnMenu(QWidget *parent) override;
    TzvCommonGridMenuItem *CreateSeparator() override;
    void AddItems(QMenu *menu) override;
    bool GridToolAddsItems(TzvDBGrid *grid) const override;

private:
    bool FEnabled = true;
};
