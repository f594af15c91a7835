#pragma once
// The program's main window: a multiple-document frame whose menus and tool bar come from the
// action catalogue, gated by the current user's rights; caption and status bar show the
// connection and the user; in automatic mode it stands in the notification area.
// With the local setting "InterfaceType" 1 it is a bar of menu, tool bar and status bar, fixed in
// height, above free-floating windows. The tool bar is the user's (TToolbarLayout), arranged
// through the customise dialog; with "ToolbarAutoHide" it hides while the active child window
// is maximised.
#include "Startup.h"
#include "ToolbarLayout.h"

#include <QHash>
#include <functional>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QMdiSubWindow;
class QMimeData;
class QSystemTrayIcon;
class QToolBar;
class TCustomizeDlg;

// Opens a new window of a registered class in the main window's frame (the handler of every
// action whose target is a window class); nullptr when the class is unknown.
QWidget *OpenKnownFormInMainWindow(const QString &ClassName);

// Loads the user's own menus into the main menu before the anchor item ("Администратор");
// installed by the user-menu unit, none until then.
using TUserMenuLoader = std::function<void(QMenuBar *Menu, QAction *Anchor, bool InsertBefore)>;
void SetUserMenuLoader(TUserMenuLoader Loader);

// What a stop signal does before the program closes: every open modal dialog is rejected first,
// and Then runs once the event loop is back at its own level with no dialog left (or after half a
// second at most), so no window is destroyed under a dialog that still runs.
void CloseModalDialogsThen(std::function<void()> Then);

class TMainVexlagerForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainVexlagerForm(bool AutoMode = false, QWidget *parent = nullptr);
    ~TMainVexlagerForm() override;

    // The frame of the child windows; nullptr in the single-document interface.
    QMdiArea *MdiArea() const { return FMdi; }
    bool SingleDocument() const { return FMdi == nullptr; }
    QAction *Action(const QString &Name) const { return FActions.value(Name); }
    QMenu *TopMenu(const QString &Caption) const { return FTopMenus.value(Caption); }
    QToolBar *BtnToolbar() const { return FToolBar; }
    QLabel *LabelUserName() const { return FLabelUserName; }
    QLabel *PanelHint() const { return FPanelHint; }
    // The tray icon (nullptr where the platform has none) and its menu (always made).
    QSystemTrayIcon *TrayIcon() const { return FTray; }
    QMenu *TrayMenu() const { return FTrayMenu; }
    bool AutoMode() const { return FAuto; }
    int MainColor() const { return FMainColor; }

    // The tool bar's arrangement; ApplyToolbarLayout shows a changed one.
    TToolbarLayout &ToolbarLayout() { return FLayout; }
    void ApplyToolbarLayout();
    // The customise dialog while it is open (nullptr otherwise).
    TCustomizeDlg *CustomizeDlg() const { return FCustomize; }
    void ShowCustomizeDlg();
    // A drop on the tool bar at a point of the bar: an action or a separator from the dialog is
    // put there, a button of the bar moved there. False when the data is no tool-bar item.
    bool DropOnToolbar(const QMimeData *Data, const QPoint &At);
    // A button dragged off the bar while the dialog is open: it leaves the bar.
    void ToolbarItemDraggedOff(int Place);
    // The colour choice of the frame ("Цвет главного окна", a double click on the frame).
    void ChooseMainColor();
    // Enables and shows every action by the current user's rights and what is registered, sets
    // the captions from the database variables, then hides menus whose items are all hidden.
    // Run at creation and after every login or connection.
    void ApplyRightsGate();
    // Caption, user label and tray hint from the current user.
    void CheckControls();
    void SetTrayActive(bool Active);
    // "Выход с остановкой": ends without the program's question (open documents still ask
    // their own, and a refusal keeps the program).
    void ExitWithoutQuestion();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    // The place in the layout before which a drop at the point goes.
    int toolbarPlaceAt(const QPoint &At) const;
    // Hides the tool bar while the active child window is maximised ("ToolbarAutoHide").
    void updateToolbarAutoHide();
    // The single-document bar can only be resized in width.
    void fixSingleDocumentHeight();
    void syncCheckMarks();
    void buildTray();
    void trayOpen();
    void runAction(const QString &Name);
    void reconnect();
    // Each child window through its own close event, the active one first; false at the first
    // refusal (nothing more closes).
    bool closeChildren();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The confirmation, the children, the frame colour.
    bool FormCloseQuery();
    void setHint(const QString &Hint);

    bool FAuto = false;
    bool FNoQuestion = false;
    bool FSessionEnding = false;
    int FMainColor = 0;
    QString FCaption;
    QMdiArea *FMdi = nullptr;
    QToolBar *FToolBar = nullptr;
    TToolbarLayout FLayout;
    TCustomizeDlg *FCustomize = nullptr;
    bool FToolbarShown = true;     // the user's choice ("Панели")
    bool FToolbarAutoHide = false; // [common] "ToolbarAutoHide"
    QPoint FButtonPressed;         // where a drag of a tool-bar button began
    QLabel *FPanelHint = nullptr;
    QLabel *FLabelUserName = nullptr;
    QSystemTrayIcon *FTray = nullptr;
    QMenu *FTrayMenu = nullptr;
    QHash<QString, QAction *> FActions;
    QHash<QString, QMenu *> FTopMenus;
    QList<QMenu *> FAllMenus;
    QStringList FOwnHandlers;
};

// The start-up's view of the main window.
class TMainWindowHandle : public IStartupMainWindow
{
public:
    explicit TMainWindowHandle(TMainVexlagerForm *form) : FForm(form) {}
    ~TMainWindowHandle() override;
    void ShowMainWindow() override;
    void SetTrayActive(bool Active) override;
    bool IsActionAvailable(const QString &ActionName) override;
    void TriggerAction(const QString &ActionName) override;
    TMainVexlagerForm *Form() const { return FForm; }

private:
    QPointer<TMainVexlagerForm> FForm;
};
