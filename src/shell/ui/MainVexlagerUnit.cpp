#include "MainVexlagerUnit.h"

#include "ActionCatalogue.h"
#include "ActiveProcessUnit.h"
#include "AppIniFile.h"
#include "DM.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "FibHelpers.h"
#include "KnownForms.h"
#include "MainTexts.h"
#include "RightsGate.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvShowHintUnit.h"
#include "zvWinButtons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {
const QString kSection = u"TMainVexlagerForm"_s;
constexpr int kDefaultMainColor = -16777204;
} // namespace

void ConnectDataModule(TDM *dm, bool Reconnect)
{
    if (!dm)
        return;
    TFBUserProgram *up = UserProgram();
    dm->DatabaseName = fib::MakeConnectString(up->ServerName(), up->Port(), up->DatabaseName());
    dm->UserName = up->UserName();
    dm->Password = up->Password();
    dm->RoleName = up->RoleName();
    // A new login may be to another database: the connections are opened again.
    dm->Connect(Reconnect);
}

TMainVexlagerForm::TMainVexlagerForm(bool AutoMode, QWidget *parent) : QMainWindow(parent), FAuto(AutoMode)
{
    setObjectName(u"MainVexlagerForm"_s);
    setWindowTitle(u"Vexlager"_s);
    FCaption = windowTitle();
    FMdi = new QMdiArea(this);
    setCentralWidget(FMdi);
    SetMainForm(this);

    const int color = GetAppIniFile()->ReadInteger(kSection, u"MainColor"_s, kDefaultMainColor);
    if (color >= 0)
        FMdi->setBackground(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));

    buildActions();
    buildMenus();
    buildToolBar();

    FPanelHint = new QLabel(this);
    FPanelHint->setObjectName(u"PanelHint"_s);
    FLabelUserName = new QLabel(this);
    FLabelUserName->setObjectName(u"LabelUserName"_s);
    // The window buttons bar takes the left part of the status bar.
    auto *winButtons = new QWidget(this);
    winButtons->setObjectName(u"tbWinButtons"_s);
    statusBar()->addWidget(winButtons);
    CheckWinButtons(winButtons);
    statusBar()->addWidget(FPanelHint, 1);
    statusBar()->addPermanentWidget(FLabelUserName);
    FPanelHint->setText(StatusText(QString(), dt::Now()));
    connect(statusBar(), &QStatusBar::messageChanged, this,
            [this](const QString &text) { FPanelHint->setText(StatusText(text, dt::Now())); });

    buildTray();
    ApplyRightsGate();
    CheckControls();
}

TMainVexlagerForm::~TMainVexlagerForm()
{
    if (MainForm() == this)
        SetMainForm(nullptr);
}

void TMainVexlagerForm::buildActions()
{
    for (const CatalogueRow *row : CatalogueActions()) {
        auto *a = new QAction(row->Caption, this);
        a->setObjectName(row->Name);
        a->setStatusTip(row->Caption);
        a->setCheckable(row->CheckItem);
        if (!row->ShortCut.isEmpty())
            a->setShortcut(QKeySequence(row->ShortCut));
        const QString name = row->Name;
        connect(a, &QAction::triggered, this, [this, name] { runAction(name); });
        FActions.insert(row->Name, a);
    }
    RegisterActionHandler(u"ActionExit"_s, [this] { close(); });
    RegisterActionHandler(u"ActionReconnect"_s, [this] { reconnect(); });
    RegisterActionHandler(u"ActionCascade"_s, [] { CascadeForms(); });
    RegisterActionHandler(u"ActionTopBottom"_s, [] { TileForms(); });
    RegisterActionHandler(u"ActionCloseAll"_s, [] { CloseAllDocumentForms(); });
}

void TMainVexlagerForm::buildMenus()
{
    for (const TopMenuItem &top : TopMenus()) {
        QMenu *menu = menuBar()->addMenu(top.Caption);
        menu->setObjectName(top.Name);
        menu->menuAction()->setStatusTip(top.Hint);
        FTopMenus.insert(top.Caption, menu);
        FAllMenus << menu;
        QHash<QString, QMenu *> subs;
        for (const CatalogueRow &row : CatalogueRows()) {
            if (row.TopMenu != top.Caption)
                continue;
            QMenu *parentMenu = menu;
            QString key;
            for (const QString &step : row.Path) {
                key += step + u'\x1f';
                QMenu *sub = subs.value(key);
                if (!sub) {
                    sub = parentMenu->addMenu(step);
                    sub->menuAction()->setStatusTip(SubmenuHint(top.Caption, row.Path));
                    subs.insert(key, sub);
                    FAllMenus << sub;
                }
                parentMenu = sub;
            }
            parentMenu->addAction(FActions.value(row.Name));
        }
        if (top.Name == u"NMDI"_s) {
            QAction *sep = menu->addSeparator();
            connect(menu, &QMenu::aboutToShow, this, [menu, sep] {
                // The open windows follow the separator.
                const QList<QAction *> all = menu->actions();
                for (int i = all.indexOf(sep) + 1; i < all.size(); ++i)
                    menu->removeAction(all[i]);
                if (auto *mw = qobject_cast<QMainWindow *>(MainForm()))
                    if (auto *area = qobject_cast<QMdiArea *>(mw->centralWidget()))
                        for (QMdiSubWindow *sub : area->subWindowList()) {
                            QAction *a = menu->addAction(sub->windowTitle());
                            QObject::connect(a, &QAction::triggered, area, [area, sub] { area->setActiveSubWindow(sub); });
                        }
            });
        }
    }
}

void TMainVexlagerForm::buildToolBar()
{
    FToolBar = addToolBar(u"Кнопки"_s);
    FToolBar->setObjectName(u"BtnToolbar"_s);
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int place = 0;; ++place) {
        const CatalogueRow *found = nullptr;
        for (const CatalogueRow *row : CatalogueActions())
            if (row->ToolbarPlace == place)
                found = row;
        if (!found)
            break;
        if (found->SeparatorBefore)
            FToolBar->addSeparator();
        FToolBar->addAction(FActions.value(found->Name));
    }
}

void TMainVexlagerForm::buildTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    FTray = new QSystemTrayIcon(this);
    FTray->setToolTip(u"Vexlager"_s);
    FTrayMenu = new QMenu(this);
    FTrayMenu->setObjectName(u"PopupMenuIcon"_s);
    auto open = [this] {
        if (FAuto) {
            if (!LoginUser(true, QString(), false, QString(), QString(), QString(), QString()))
                return;
            ApplyRightsGate();
        }
        ConnectDataModule(DM(), true);
        CheckControls();
        show();
        activateWindow();
    };
    connect(FTrayMenu->addAction(u"Открыть"_s), &QAction::triggered, this, open);
    connect(FTrayMenu->addAction(u"Закрыть"_s), &QAction::triggered, this, &QWidget::hide);
    FTrayMenu->addSeparator();
    FTrayMenu->addAction(u"Доставить почту"_s)->setEnabled(false);
    FTrayMenu->addAction(FActions.value(u"ActionCreateQueryPackets"_s));
    FTrayMenu->addAction(FActions.value(u"ActionExportPacket"_s));
    FTrayMenu->addSeparator();
    connect(FTrayMenu->addAction(u"Выход с остановкой"_s), &QAction::triggered, this, &TMainVexlagerForm::ExitWithoutQuestion);
    FTray->setContextMenu(FTrayMenu);
    connect(FTray, &QSystemTrayIcon::activated, this, [open](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            open();
    });
}

void TMainVexlagerForm::SetTrayActive(bool Active)
{
    if (FTray)
        FTray->setVisible(Active);
}

void TMainVexlagerForm::ApplyRightsGate()
{
    TFBUserProgram *up = UserProgram();
    UserRights rights;
    rights.IsAdmin = [up] { return up->IsAdmin(); };
    rights.UserLevel = [up] { return up->UserLevel(); };
    rights.CheckPolicy = [up](const QString &key) { return up->CheckPolicy(key); };
    GateInput in;
    in.User = up && up->Logged() ? &rights : nullptr;
    in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
    in.IsHandlerRegistered = IsActionHandlerRegistered;
    in.AutoGenerateUpdates = GetAppIniFile()->ReadBool(u"common"_s, u"auto_generate_updates"_s, false);
    const QHash<QString, ActionState> states = RunRightsGate(in);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        if (QAction *a = FActions.value(it.key())) {
            a->setEnabled(it.value().Enabled);
            a->setVisible(it.value().Visible);
        }
    if (in.User && DM()) {
        try {
            auto pl = [](const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); };
            const QString clubs = pl(DM()->GET_DB_VARS(u"ORGS_IS_OUT_ORGS_NAME_PL"_s));
            const QString divisions = pl(DM()->GET_DB_VARS(u"ORGS_IS_DIVISION_NAME_PL"_s));
            QAction *club = FActions.value(u"ActionClubMans"_s);
            club->setText(clubs.isEmpty() ? FindCatalogueAction(u"ActionClubMans"_s)->Caption : clubs);
            club->setStatusTip(club->text());
            FActions.value(u"ActionDivisions"_s)
                ->setText(divisions.isEmpty() ? FindCatalogueAction(u"ActionDivisions"_s)->Caption : divisions);
        } catch (const Exception &) {
        }
    }
    // A menu whose items are all hidden is hidden too (deepest menus first).
    for (int i = FAllMenus.size() - 1; i >= 0; --i) {
        QMenu *m = FAllMenus[i];
        bool any = false;
        for (QAction *a : m->actions())
            if (!a->isSeparator() && a->isVisible())
                any = true;
        if (m->objectName() == u"NMDI"_s)
            any = true;
        m->menuAction()->setVisible(any);
    }
}

void TMainVexlagerForm::CheckControls()
{
    TFBUserProgram *up = UserProgram();
    if (!up || !up->Logged())
        return;
    setWindowTitle(CaptionText(FCaption, up->ServerName(), up->DatabaseName()));
    FLabelUserName->setText(UserLabelText(up->UserNameLoc(), up->UserName()));
    if (FTray)
        FTray->setToolTip(windowTitle());
}

void TMainVexlagerForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    CheckControls();
}

void TMainVexlagerForm::runAction(const QString &Name)
{
    const CatalogueRow *row = FindCatalogueAction(Name);
    if (!row)
        return;
    if (!row->TargetClass.isEmpty()) {
        const QString cls = row->TargetClass;
        QWidget *w = CreateFormWithWaitCursor([cls](QWidget *owner) { return CreateKnownForm(cls, owner); }, nullptr, false);
        if (w) {
            AdjustFormStyleToInterface(w);
            w->show();
        }
        return;
    }
    if (TActionHandler h = FindActionHandler(Name))
        h();
}

void TMainVexlagerForm::reconnect()
{
    if (!LoginUser(false, QString(), false, QString(), QString(), QString(), QString()))
        return;
    ConnectDataModule(DM(), true);
    // Rights follow the new user.
    ApplyRightsGate();
    CheckControls();
}

void TMainVexlagerForm::ExitWithoutQuestion()
{
    FNoQuestion = true;
    close();
}

bool TMainVexlagerForm::FormCloseQuery()
{
    if (GetConfirm(u"Вы хотите завершить работу программы?"_s) != mrConfirmOk)
        return false;
    try {
        // Each child is asked through its own close event; the first refusal stops.
        for (QMdiSubWindow *sub : FMdi->subWindowList()) {
            if (!sub->close())
                return false;
            QApplication::processEvents();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), u"Не могу корректно выполнить закрытие форм"_s);
        return false;
    }
    try {
        const QColor c = FMdi->background().color();
        const int color = FMdi->background().style() == Qt::NoBrush ? kDefaultMainColor
                                                                    : (c.red() | (c.green() << 8) | (c.blue() << 16));
        GetAppIniFile()->WriteInteger(kSection, u"MainColor"_s, color);
        GetAppIniFile()->UpdateFile();
    } catch (const Exception &e) {
        CreateHintE(e.message(), u"Не могу корректно выполнить сохранение панели инструментов"_s);
        return false;
    }
    return true;
}

void TMainVexlagerForm::closeEvent(QCloseEvent *event)
{
    if (FNoQuestion) {
        event->accept();
        QApplication::quit();
        return;
    }
    if (FAuto && FTray && FTray->isVisible()) {
        event->ignore();
        hide();
        return;
    }
    if (FormCloseQuery()) {
        event->accept();
        QApplication::quit();
    } else {
        event->ignore();
    }
}

// ---- the start-up's handle

TMainWindowHandle::~TMainWindowHandle() { delete FForm.data(); }

void TMainWindowHandle::ShowMainWindow()
{
    if (FForm)
        FForm->showMaximized();
}

void TMainWindowHandle::SetTrayActive(bool Active)
{
    if (FForm)
        FForm->SetTrayActive(Active);
}

bool TMainWindowHandle::IsActionAvailable(const QString &ActionName)
{
    QAction *a = FForm ? FForm->Action(ActionName) : nullptr;
    return a && a->isEnabled();
}

void TMainWindowHandle::TriggerAction(const QString &ActionName)
{
    if (QAction *a = FForm ? FForm->Action(ActionName) : nullptr)
        a->trigger();
}
