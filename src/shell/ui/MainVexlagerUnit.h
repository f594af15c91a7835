#pragma once
// The program's main window: a multiple-document frame whose menus and tool bar come from the
// action catalogue, gated by the current user's rights; caption and status bar show the
// connection and the user; in automatic mode it stands in the notification area.
#include "Startup.h"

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
class QSystemTrayIcon;
class QToolBar;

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

    QMdiArea *MdiArea() const { return FMdi; }
    QAction *Action(const QString &Name) const { return FActions.value(Name); }
    QMenu *TopMenu(const QString &Caption) const { return FTopMenus.value(Caption); }
    QToolBar *BtnToolbar() const { return FToolBar; }
    QLabel *LabelUserName() const { return FLabelUserName; }
    QLabel *PanelHint() const { return FPanelHint; }
    // The tray icon (nullptr where the platform has none) and its menu (always made).
    QSystemTrayIcon *TrayIcon() const { return FTray; }
    QMenu *TrayMenu() const { return FTrayMenu; }
    bool AutoMode() const { return FAuto; }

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
    void buildTray();
    void trayOpen();
    void runAction(const QString &Name);
    void reconnect();
    // Each child window through its own close event, the active one first; false at the first
    // refusal (nothing more closes).
    bool closeChildren();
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
