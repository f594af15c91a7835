#pragma once
// The program's main window: a multiple-document frame whose menus and tool bar come from the
// action catalogue, gated by the current user's rights; caption and status bar show the
// connection and the user; in automatic mode it stands in the notification area.
#include "Startup.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QSystemTrayIcon;
class QToolBar;

class TDM;

// Hands the current login to the data module's connections and connects them.
void ConnectDataModule(TDM *dm, bool Reconnect);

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
    QSystemTrayIcon *TrayIcon() const { return FTray; }

    // Enables and shows every action by the current user's rights and what is registered;
    // then hides menus whose items are all hidden. Run at creation and after every login.
    void ApplyRightsGate();
    // Caption, user label and tray hint from the current user.
    void CheckControls();
    void SetTrayActive(bool Active);
    // "Выход с остановкой": ends without a question.
    void ExitWithoutQuestion();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildTray();
    void runAction(const QString &Name);
    void reconnect();
    // The confirmation and the closing of every child through its own close event.
    bool FormCloseQuery();

    bool FAuto = false;
    bool FNoQuestion = false;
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
