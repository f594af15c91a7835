#pragma once
// The user's own menus in the main menu bar, and their editor "Пользовательское меню".
//
// LoadUserMenu removes the user entries of the menu bar and builds them again from the four
// sources (UserMenu.h): each entry is an action named "__usr_mnu_" + ten random digits (unique
// in the window), the command in its status tip, the tag (1: free the command's objects after
// it ran) in its data; a click runs the command through the command runner and shows a non-empty
// result as the warning "Проблема при исполнении команды".
#include "UserMenu.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

void LoadUserMenu(QMenuBar *Menu, QAction *Anchor, bool InsertBefore);
// The command of a user entry's click.
void UserMenuItemClick(QAction *Sender);
// Opens the editor (non-modal, freed when closed), remembering where LoadUserMenu puts the menus.
void ShowUserMenuEditor(QMenuBar *Menu, QAction *Anchor, bool InsertBefore);

// The entry dialog "Пользовательское меню".
class TEditUSRMenuItemForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditUSRMenuItemForm(QWidget *parent = nullptr);
    void SetEntry(const TUserMenuEntry &E);
    // The typed values (an empty name becomes "-"); the submenu is not touched.
    void ApplyTo(TUserMenuEntry &E) const;

    QLineEdit *EditName = nullptr, *EditScriptName = nullptr, *EditProcName = nullptr, *EditAccessGroups = nullptr;
    QCheckBox *EditFreeScript = nullptr;
};

class TEditUsrMenuForm : public QWidget
{
    Q_OBJECT
public:
    explicit TEditUsrMenuForm(QWidget *parent = nullptr, IDBFilesInterface *Store = nullptr);

    // Where the live menu is rebuilt after saving.
    QPointer<QMenuBar> FMenu;
    QPointer<QAction> FAnchor;
    bool FInsertBefore = true;

    QComboBox *EditVarMenu = nullptr;
    QTreeWidget *vstUserMenu = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ActionPlus = nullptr, *ActionEdit = nullptr, *ActionMinus = nullptr, *ActionUp = nullptr,
            *ActionDown = nullptr, *ActionRight = nullptr, *ActionLeft = nullptr, *ActionSave = nullptr;
    bool IsChanged() const { return FChanged; }

    // The entry dialog: true on OK (replaced in tests).
    std::function<bool(TUserMenuEntry &E)> EditEntry;

    // The source shown in the variant box.
    TUserMenuSource CurrentSource() const;
    void LoadVariant();
    // The tree as entries, and the tree from entries.
    std::vector<TUserMenuEntry> Entries() const;
    void SetEntries(const std::vector<TUserMenuEntry> &Items);
    // "Сохранить": writes the source shown, rebuilds the live menu; false on failure.
    bool SaveVariant(const TUserMenuSource &Source);
    bool FormCloseQuery();

    void ActionPlusExecute();
    void ActionEditExecute();
    void ActionMinusExecute();
    void ActionUpExecute();
    void ActionDownExecute();
    void ActionRightExecute();
    void ActionLeftExecute();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void variantChanged(int index);
    void setChanged(bool v);
    QTreeWidgetItem *newItem(const TUserMenuEntry &E);
    static void showEntry(QTreeWidgetItem *item, const TUserMenuEntry &E);
    IDBFilesInterface *FStore = nullptr;
    std::shared_ptr<IDBFilesInterface> FStoreHold;
    std::vector<TUserMenuSource> FSources;
    int FShownVariant = -1;
    bool FChanged = false;
    QLabel *FChangedLabel = nullptr;
};
