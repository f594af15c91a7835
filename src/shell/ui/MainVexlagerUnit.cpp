#include "MainVexlagerUnit.h"

#include "ActionCatalogue.h"
#include "AppIniFile.h"
#include "CustomizeDlg.h"
#include "DMShared.h"
#include "DM.h"
#include "SQLTrace.h"
#include "StockService.h"
#include "DBCatalog.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FbErrorOptions.h"
#include "FBLoginModel.h"
#include "CheckDatabaseVersionUnit.h"
#include "FBUserProgram.h"
#include "zvMessageUnit.h"
#include "KnownForms.h"
#include "MainTexts.h"
#include "RightsGate.h"
#include "WindowRights.h"
#include "StopSignals.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvFormSaver.h"
#include "zvKeyboardLayoutLabel.h"
#include "zvShowHintUnit.h"
#include "zvWinButtons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QHash>
#include <QTimer>
#include <QThread>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QRegularExpression>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSessionManager>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
const QString kSection = u"TMainVexlagerForm"_s;
// The work-space colour of the system: the frame keeps its own background.
constexpr int kDefaultMainColor = -16777204;

TUserMenuLoader &userMenuLoader()
{
    static TUserMenuLoader loader;
    return loader;
}

// Books and journals exist once: another press of their action brings the open window
// forward. Documents and reports open a new window each time.
bool oneWindowPerAction(const CatalogueRow &row)
{
    return row.Category == u"Справочники"_s || row.Category == u"Реестры"_s || row.TopMenu == u"Реестры"_s
           || row.Caption.startsWith(u"Журнал"_s) || row.Caption.startsWith(u"Реестр"_s);
}

// The windows the main window's actions opened, by action.
QHash<QString, QPointer<QWidget>> &openedByAction()
{
    static QHash<QString, QPointer<QWidget>> opened;
    return opened;
}

// Shows a window again in front of the others (restored when minimised); false when it is gone.
bool bringForward(QWidget *w)
{
    if (!w)
        return false;
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    // Closed and about to go (a minimised document window still shows its title bar).
    QWidget *frame = sub ? static_cast<QWidget *>(sub) : w;
    if (!frame->isVisible() && (frame->testAttribute(Qt::WA_DeleteOnClose) || w->testAttribute(Qt::WA_DeleteOnClose)))
        return false;
    if (sub) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
        sub->raise();
        w->setFocus();
        return true;
    }
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}
} // namespace

void SetUserMenuLoader(TUserMenuLoader Loader) { userMenuLoader() = std::move(Loader); }

QWidget *OpenKnownFormInMainWindow(const QString &ClassName)
{
    QWidget *w = CreateFormWithWaitCursor([ClassName](QWidget *owner) { return CreateKnownForm(ClassName, owner); },
                                          nullptr, false);
    if (w) {
        AdjustFormStyleToInterface(w);
        w->show();
    }
    return w;
}

TMainVexlagerForm::TMainVexlagerForm(bool AutoMode, QWidget *parent) : QMainWindow(parent), FAuto(AutoMode)
{
    setObjectName(u"MainVexlagerForm"_s);
    setWindowTitle(u"Vexlager"_s);
    FCaption = windowTitle();
    // 0 (or any value but 1): the frame of child windows; 1: a bar above free-floating windows.
    if (GetAppIniFile()->InterfaceType() != 1) {
        FMdi = new QMdiArea(this);
        FMdi->setObjectName(u"MDIClient"_s);
        setCentralWidget(FMdi);
        // A double click on the frame chooses its colour.
        FMdi->viewport()->installEventFilter(this);
        connect(FMdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
            if (sub)
                connect(sub, &QMdiSubWindow::windowStateChanged, this, &TMainVexlagerForm::updateToolbarAutoHide,
                        Qt::UniqueConnection);
            updateToolbarAutoHide();
        });
    }
    FToolbarAutoHide = GetAppIniFile()->ToolbarAutoHide();
    SetMainForm(this);
    // Bounds and state come back from where the user left them.
    auto *saver = new TzvFormSaver(this);
    saver->setObjectName(u"FormSaver"_s);
    saver->CheckMDI = true;

    FMainColor = GetAppIniFile()->ReadInteger(kSection, u"MainColor"_s, kDefaultMainColor);
    if (FMainColor >= 0 && FMdi)
        FMdi->setBackground(QColor(FMainColor & 0xFF, (FMainColor >> 8) & 0xFF, (FMainColor >> 16) & 0xFF));

    buildActions();
    buildMenus();
    buildToolBar();
    buildStatusBar();

    buildTray();
    ApplyRightsGate();
    ApplyToolbarLayout();
    syncCheckMarks();

    try {
        for (QMenu *m : std::as_const(FTopMenus))
            TidyMenuSeparators(m);
    } catch (const Exception &e) {
        CreateHintI(e.message(), u"Загрузка меню и кнопок!"_s);
    }
    if (userMenuLoader()) {
        try {
            QMenu *anchor = FTopMenus.value(u"Администратор"_s);
            userMenuLoader()(menuBar(), anchor ? anchor->menuAction() : nullptr, true);
        } catch (const Exception &e) {
            CreateHintE(e.message(), u"Ошибка при загрузке пользовательского меню"_s, 0);
        }
    }

    // The data module tells when it has connected (also after another login).
    if (TDM *dm = DM())
        connect(dm, &TDM::Connected, this, [this] {
            ApplyRightsGate();
            CheckControls();
        });
    // The desktop session ends: the program may close, but open documents are still asked.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!manager.allowsInteraction())
            return;
        FSessionEnding = true;
        if (!close())
            manager.cancel();
        FSessionEnding = false;
    });
    // SIGTERM, SIGINT and SIGHUP end the program as the tray's exit does: without questions,
    // open work rolled back by the windows and the data module as they close.
    InstallStopSignals([form = QPointer<TMainVexlagerForm>(this)] {
        CloseModalDialogsThen([form] {
            if (form)
                form->ExitWithoutQuestion();
            else
                QCoreApplication::quit();
            // A window that runs a loop of its own without being modal (a report preview shown
            // by a script) is still waiting: every running loop ends, and loops started later
            // return at once.
            if (QThread::currentThread()->loopLevel() > 1)
                QCoreApplication::exit(1);
        });
    });
    CheckControls();
}

namespace {
void closeModalsThen(std::shared_ptr<std::function<void()>> then, int attempt)
{
    bool open = false;
    for (int guard = 0; guard < 32; ++guard) {
        QWidget *m = QApplication::activeModalWidget();
        if (!m)
            break;
        open = true;
        if (auto *d = qobject_cast<QDialog *>(m))
            d->reject();
        else
            m->close();
        if (QApplication::activeModalWidget() == m)
            break;
    }
    // a dialog's own loop still runs below this call: wait for it to end
    if ((open || QThread::currentThread()->loopLevel() > 1) && attempt < 50) {
        QTimer::singleShot(10, qApp, [then, attempt] { closeModalsThen(then, attempt + 1); });
        return;
    }
    (*then)();
}
} // namespace

void CloseModalDialogsThen(std::function<void()> Then)
{
    closeModalsThen(std::make_shared<std::function<void()>>(std::move(Then)), 0);
}

TMainVexlagerForm::~TMainVexlagerForm()
{
    delete FCustomize;
    for (const QString &name : std::as_const(FOwnHandlers))
        UnregisterActionHandler(name);
    if (MainForm() == this)
        SetMainForm(nullptr);
}

void TMainVexlagerForm::buildActions()
{
    RegisterCataloguePolicies();
    for (const CatalogueRow *row : CatalogueActions()) {
        auto *a = new QAction(row->Caption, this);
        a->setObjectName(row->Name);
        // The hint in the status bar shows the caption as the menu does: without its hot-key "&".
        a->setStatusTip(QString(row->Caption).replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1")));
        a->setCheckable(row->CheckItem);
        if (!row->ShortCut.isEmpty())
            a->setShortcut(QKeySequence(row->ShortCut));
        const QString name = row->Name;
        connect(a, &QAction::triggered, this, [this, name] { runAction(name); });
        if (row->ImageIndex >= 0 && DMShared())
            a->setIcon(DMShared()->ImageList20->Icon(row->ImageIndex));
        FActions.insert(row->Name, a);
    }
    auto own = [this](const QString &name, TActionHandler h) {
        RegisterActionHandler(name, std::move(h));
        FOwnHandlers << name;
    };
    own(u"ActionExit"_s, [this] { close(); });
    own(u"ActionReconnect"_s, [this] { reconnect(); });
    own(u"ActionCascade"_s, [] { CascadeForms(); });
    own(u"ActionTopBottom"_s, [] { TileForms(); });
    own(u"ActionCloseAll"_s, [] { CloseAllDocumentForms(); });
    own(u"ActionColor"_s, [this] { ChooseMainColor(); });
    own(u"ActionPanelSetup"_s, [this] { ShowCustomizeDlg(); });
    // Administrators (the catalogue's gate): every workstation shows the test alert.
    own(u"ActionTestEvent"_s, [] {
        if (TDM *dm = DM())
            dm->ExecSQL(u"execute block as begin post_event 'TEST_EVENT'; end"_s);
    });
    own(u"ActionCheckIndexStatistics"_s, [] {
        if (!CheckAdminOrWarn())
            return;
        if (GetConfirm(u"Обновить статистику индексов в базе данных?"_s) != mrConfirmOk)
            return;
        if (TDM *dm = DM())
            dm->Catalog().CheckIndexStatistics();
    });
    own(u"ActionSetGoodsBalancesAll"_s, [] {
        if (!CheckAdminOrWarn())
            return;
        if (TDM *dm = DM())
            dm->Stock().SetGoodsBalancesVisual();
    });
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
        // "Окна": the open windows follow a separator, listed anew on every opening.
        if (top.Name == u"NMDI"_s)
            connect(menu, &QMenu::aboutToShow, this, [menu] { RebuildWindowMenu(menu); });
    }
}

void TMainVexlagerForm::buildToolBar()
{
    FToolBar = addToolBar(u"Кнопки"_s);
    FToolBar->setObjectName(u"BtnToolbar"_s);
    FToolBar->setAcceptDrops(true);
    FToolBar->installEventFilter(this);
    // The bar's own menu offers its customisation.
    auto *setup = new QMenu(this);
    setup->setObjectName(u"PopupMenuSetup"_s);
    setup->addAction(FActions.value(u"ActionPanelSetup"_s));
    FToolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FToolBar, &QWidget::customContextMenuRequested, this,
            [this, setup](const QPoint &at) { setup->popup(FToolBar->mapToGlobal(at)); });
    FLayout.Load(*GetAppIniFile());
}

void TMainVexlagerForm::buildStatusBar()
{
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
    // The keyboard layout stands right, before the user.
    auto *panelEnRus = new QFrame(this);
    panelEnRus->setObjectName(u"PanelENRUS"_s);
    auto *enRusLayout = new QHBoxLayout(panelEnRus);
    enRusLayout->setContentsMargins(0, 0, 0, 0);
    auto *layoutLabel = new TzvKeyboardLayoutLabel(this);
    layoutLabel->setObjectName(u"labENGRUS"_s);
    layoutLabel->setParent(panelEnRus);
    enRusLayout->addWidget(layoutLabel);
    statusBar()->addPermanentWidget(panelEnRus);
    statusBar()->addPermanentWidget(FLabelUserName);
    setHint(QString());
}

void TMainVexlagerForm::ApplyToolbarLayout()
{
    for (QAction *a : FToolBar->actions())
        if (a->isSeparator())
            delete a;
    FToolBar->clear();
    for (const QString &item : FLayout.Items()) {
        if (item == TToolbarLayout::Separator)
            FToolBar->addSeparator();
        else if (QAction *a = FActions.value(item))
            FToolBar->addAction(a);
    }
    FToolBar->setToolButtonStyle(FLayout.ShowCaptions ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    const int side = FLayout.LargeIcons ? 32 : 24;
    FToolBar->setIconSize(QSize(side, side));
    for (QAction *a : std::as_const(FActions)) {
        QString tip = QString(a->text()).remove(u'&');
        if (FLayout.ShowShortCuts && !a->shortcut().isEmpty())
            tip += u" ("_s + a->shortcut().toString(QKeySequence::NativeText) + u')';
        a->setToolTip(tip);
    }
    // Buttons report their presses, for a drag off the bar while the dialog is open.
    for (QAction *a : FToolBar->actions())
        if (QWidget *button = FToolBar->widgetForAction(a))
            button->installEventFilter(this);
    if (SingleDocument())
        fixSingleDocumentHeight();
}

void TMainVexlagerForm::ShowCustomizeDlg()
{
    if (!FCustomize) {
        FCustomize = new TCustomizeDlg(
            FLayout, [this](const QString &name) { return FActions.value(name); }, FToolbarShown, this);
        connect(FCustomize, &TCustomizeDlg::LayoutChanged, this, &TMainVexlagerForm::ApplyToolbarLayout);
        connect(FCustomize, &TCustomizeDlg::BarVisibilityChanged, this, [this](bool on) {
            FToolbarShown = on;
            updateToolbarAutoHide();
        });
        // The arrangement is kept when the dialog closes.
        connect(FCustomize, &QDialog::finished, this, [this] {
            FLayout.Save(*GetAppIniFile());
            FCustomize->deleteLater();
            FCustomize = nullptr;
        });
    }
    FCustomize->show();
    FCustomize->raise();
}

int TMainVexlagerForm::toolbarPlaceAt(const QPoint &At) const
{
    const QList<QAction *> shown = FToolBar->actions();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QWidget *w = FToolBar->widgetForAction(shown[i]);
        if (!w || !w->isVisible())
            continue;
        const QRect r = w->geometry();
        const bool horizontal = FToolBar->orientation() == Qt::Horizontal;
        if (horizontal ? At.x() < r.center().x() : At.y() < r.center().y())
            return int(i);
    }
    return int(shown.size());
}

bool TMainVexlagerForm::DropOnToolbar(const QMimeData *Data, const QPoint &At)
{
    const QString format = QString::fromLatin1(ToolbarItemMimeType);
    if (!Data || !Data->hasFormat(format))
        return false;
    const QString item = QString::fromUtf8(Data->data(format));
    const int place = toolbarPlaceAt(At);
    // A button of the bar itself is moved ("#" and its place).
    if (item.startsWith(u'#')) {
        FLayout.Move(item.mid(1).toInt(), place);
    } else if (!FLayout.Insert(place, item)) {
        return false;
    }
    ApplyToolbarLayout();
    return true;
}

void TMainVexlagerForm::ToolbarItemDraggedOff(int Place)
{
    FLayout.RemoveAt(Place);
    ApplyToolbarLayout();
}

void TMainVexlagerForm::ChooseMainColor()
{
    QColorDialog dialog(this);
    dialog.setObjectName(u"ColorDialog1"_s);
    dialog.setCurrentColor(FMdi ? FMdi->background().color() : palette().window().color());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor c = dialog.selectedColor();
    FMainColor = c.red() | c.green() << 8 | c.blue() << 16;
    if (FMdi) {
        FMdi->setBackground(c);
        FMdi->viewport()->update();
    }
}

void TMainVexlagerForm::updateToolbarAutoHide()
{
    bool hide = false;
    if (FToolbarAutoHide && FMdi) {
        QMdiSubWindow *active = FMdi->activeSubWindow();
        hide = active && active->isMaximized();
    }
    FToolBar->setVisible(FToolbarShown && !hide);
    if (SingleDocument())
        fixSingleDocumentHeight();
}

void TMainVexlagerForm::fixSingleDocumentHeight()
{
    int h = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    if (!FToolBar->isHidden())
        h += FToolBar->sizeHint().height();
    setFixedHeight(h);
}

void TMainVexlagerForm::syncCheckMarks()
{
    TDM *dm = DM();
    if (!dm)
        return;
    FActions.value(u"ActionLOGACTIVE"_s)->setChecked(dm->SQLTrace().SQLMonitor());
    FActions.value(u"ActionNoTranslateOfSQLErrors"_s)->setChecked(fb::ErrorHandlerOptions() == 0);
}

bool TMainVexlagerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (FMdi && watched == FMdi->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ChooseMainColor();
        return true;
    }
    if (watched == FToolBar) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            if (e->mimeData()->hasFormat(QString::fromLatin1(ToolbarItemMimeType)))
                e->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            if (DropOnToolbar(e->mimeData(), e->position().toPoint()))
                e->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }
    // "Показать подсказки" off: the bar's buttons show no tips.
    if (event->type() == QEvent::ToolTip && !FLayout.ShowHints && qobject_cast<QToolButton *>(watched)
        && static_cast<QWidget *>(watched)->parentWidget() == FToolBar)
        return true;
    // While the dialog is open a button of the bar can be dragged: along the bar it moves, off
    // the bar it goes.
    if (auto *button = qobject_cast<QToolButton *>(watched); button && FCustomize && button->parentWidget() == FToolBar) {
        if (event->type() == QEvent::MouseButtonPress) {
            FButtonPressed = static_cast<QMouseEvent *>(event)->position().toPoint();
            return true;
        }
        if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
            const int place = int(FToolBar->actions().indexOf(button->defaultAction()));
            if (place < 0)
                return false;
            auto *mime = new QMimeData;
            mime->setData(QString::fromLatin1(ToolbarItemMimeType), QByteArray("#") + QByteArray::number(place));
            auto *drag = new QDrag(button);
            drag->setMimeData(mime);
            if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction)
                ToolbarItemDraggedOff(place);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainVexlagerForm::buildTray()
{
    FTrayMenu = new QMenu(this);
    FTrayMenu->setObjectName(u"PopupMenuIcon"_s);
    QAction *open = FTrayMenu->addAction(u"Открыть"_s);
    open->setObjectName(u"NTrayOpen"_s);
    connect(open, &QAction::triggered, this, &TMainVexlagerForm::trayOpen);
    QAction *hideIt = FTrayMenu->addAction(u"Закрыть"_s);
    hideIt->setObjectName(u"NTrayClose"_s);
    connect(hideIt, &QAction::triggered, this, &QWidget::hide);
    FTrayMenu->addSeparator();
    FTrayMenu->addAction(u"Доставить почту"_s)->setEnabled(false);
    FTrayMenu->addAction(FActions.value(u"ActionCreateQueryPackets"_s));
    FTrayMenu->addAction(FActions.value(u"ActionExportPacket"_s));
    FTrayMenu->addSeparator();
    QAction *exit = FTrayMenu->addAction(u"Выход с остановкой"_s);
    exit->setObjectName(u"NTrayExit"_s);
    connect(exit, &QAction::triggered, this, &TMainVexlagerForm::ExitWithoutQuestion);

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    FTray = new QSystemTrayIcon(windowIcon(), this);
    FTray->setToolTip(u"Vexlager"_s);
    FTray->setContextMenu(FTrayMenu);
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            trayOpen();
    });
}

void TMainVexlagerForm::trayOpen()
{
    if (FAuto) {
        // Only an administrator may bring the hidden program up.
        if (!LoginUser(true, QString(), false, QString(), QString(), QString(), QString()))
            return;
    }
    ConnectDataModule(DM(), true);
    ApplyRightsGate();
    CheckControls();
    show();
    raise();
    activateWindow();
}

void TMainVexlagerForm::SetTrayActive(bool Active)
{
    if (FTray)
        FTray->setVisible(Active);
}

void TMainVexlagerForm::ApplyRightsGate()
{
    // Nobody logged in (a later login failed or was cancelled): nothing guarded stays open.
    const bool logged = UserProgram()->Logged();
    const UserRights rights = CurrentUserRights();
    GateInput in;
    in.User = &rights;
    in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
    in.IsHandlerRegistered = IsActionHandlerRegistered;
    in.AutoGenerateUpdates = GetAppIniFile()->AutoGenerateUpdates();
    // Nobody logged in: every keyed action is closed already; the menus stay as they are.
    in.MenuKeys = logged;
    in.DatabaseOpen = logged;
    QHash<QString, ActionState> states;
    try {
        states = RunRightsGate(in);
    } catch (const Exception &e) {
        // The rules could not be read: nothing gated stays open.
        CreateHintE(e.message());
        in.User = nullptr;
        states = RunRightsGate(in);
        for (const CatalogueRow *row : CatalogueActions())
            if (!OpenToEveryUser(row->Name))
                states[row->Name] = ActionState{};
    }
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        if (QAction *a = FActions.value(it.key())) {
            a->setEnabled(it.value().Enabled);
            a->setVisible(it.value().Visible);
        }

    // The captions of customers and divisions as this database names them.
    QString clubs, divisions;
    if (logged && DM()) {
        try {
            auto text = [](const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); };
            clubs = text(DM()->GET_DB_VARS(u"ORGS_IS_OUT_ORGS_NAME_PL"_s));
            divisions = text(DM()->GET_DB_VARS(u"ORGS_IS_DIVISION_NAME_PL"_s));
        } catch (const Exception &) {
        }
    }
    QAction *club = FActions.value(u"ActionClubMans"_s);
    club->setText(clubs.isEmpty() ? FindCatalogueAction(u"ActionClubMans"_s)->Caption : clubs);
    club->setStatusTip(club->text());
    FActions.value(u"ActionDivisions"_s)
        ->setText(divisions.isEmpty() ? FindCatalogueAction(u"ActionDivisions"_s)->Caption : divisions);

    // A menu whose items are all hidden is hidden too (deepest menus first).
    for (qsizetype i = FAllMenus.size() - 1; i >= 0; --i) {
        QMenu *m = FAllMenus[i];
        bool any = false;
        for (QAction *a : m->actions())
            if (!a->isSeparator() && a->isVisible())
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

void TMainVexlagerForm::setHint(const QString &Hint)
{
    FPanelHint->setText(StatusText(Hint, dt::Now()));
}

bool TMainVexlagerForm::event(QEvent *event)
{
    // The hint of the action or menu under the mouse goes to the status panel.
    if (event->type() == QEvent::StatusTip) {
        setHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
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
    // Reached while the user's rights hide it (a short-cut, a call by name): refused.
    if (QAction *a = FActions.value(Name); a && !a->isEnabled()) {
        UserProgram()->ShowWarning();
        return;
    }
    if (!row->TargetClass.isEmpty()) {
        const bool once = oneWindowPerAction(*row);
        if (once && bringForward(openedByAction().value(Name)))
            return;
        QWidget *w = OpenKnownFormInMainWindow(row->TargetClass);
        if (once)
            openedByAction().insert(Name, w);
        return;
    }
    if (TActionHandler h = FindActionHandler(Name)) {
        h();
        syncCheckMarks();
    }
}

namespace {

// The whole current login, to go back to it when a new login is refused after the fact.
struct TLoginSnapshot
{
    qint64 ID = 0, UserGroup = 0;
    int UserLevel = 0;
    QString UserNameLoc, PasswordLoc, UserName, Password, RoleName, LibraryName, ServerName, Port, DatabaseName, CharSet;
    bool Logged = false;

    static TLoginSnapshot Take()
    {
        TFBUserProgram *up = UserProgram();
        std::lock_guard<std::recursive_mutex> g(up->Mutex());
        return {up->ID(),          up->UserGroup(),   up->UserLevel(),   up->UserNameLoc(), up->PasswordLoc(),
                up->UserName(),    up->Password(),    up->RoleName(),    up->LibraryName(), up->ServerName(),
                up->Port(),        up->DatabaseName(), up->CharSet(),    up->Logged()};
    }
    void Restore() const
    {
        TFBUserProgram *up = UserProgram();
        {
            std::lock_guard<std::recursive_mutex> g(up->Mutex());
            up->SetUserNameLoc(UserNameLoc);
            up->SetPasswordLoc(PasswordLoc);
            up->SetUserGroup(UserGroup);
            up->SetUserLevel(UserLevel);
            up->SetUserName(UserName);
            up->SetPassword(Password);
            up->SetRoleName(RoleName);
            up->SetLibraryName(LibraryName);
            up->SetServerName(ServerName);
            up->SetPort(Port);
            up->SetDatabaseName(DatabaseName);
            up->SetCharSet(CharSet);
            up->SetID(ID);
            up->SetLogged(Logged);
        }
        // The rules read for the refused login are not this one's.
        DropPolicyCaches();
    }
};

// Every visible document form of its own (no frame child), the last first, each through its own
// close event; false when one refused (the others are asked all the same).
bool closeTopLevelForms()
{
    bool all = true;
    QList<QWidget *> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (IsDocumentForm(w) && w->isVisible() && !qobject_cast<TCustomizeDlg *>(w))
            forms << w;
    for (qsizetype i = forms.size() - 1; i >= 0; --i) {
        if (!forms[i]->close())
            all = false;
        QApplication::processEvents();
    }
    return all;
}
} // namespace

void TMainVexlagerForm::reconnect()
{
    // What the user leaves was opened under his rights: every window is closed first (each asked
    // as on exit, one refusal keeps the user), so nothing of his stays open for the next one.
    try {
        // The frame's children, then windows of their own (a journal opened from the cash desk).
        if (!closeChildren() || !closeTopLevelForms())
            return;
    } catch (const Exception &e) {
        CreateHintE(e.message(), u"Не могу корректно выполнить закрытие форм"_s);
        return;
    }
    const TLoginSnapshot before = TLoginSnapshot::Take();
    if (!LoginUser(false, QString(), false, QString(), QString(), QString(), QString()))
        return;
    // A database older than the program that this login may not upgrade is refused before the
    // data module leaves the current one, as the start-up refuses it.
    const QString refusal = LoginUpgradeRefusal();
    if (!refusal.isEmpty()) {
        before.Restore();
        zvMessageError(refusal);
        return;
    }
    ConnectDataModule(DM(), true);
    QueueDatabaseVersionCheck(DM());
    // Rights follow the new user.
    ApplyRightsGate();
    CheckControls();
}

void TMainVexlagerForm::ExitWithoutQuestion()
{
    FNoQuestion = true;
    close();
    FNoQuestion = false;
}

bool TMainVexlagerForm::closeChildren()
{
    if (!FMdi)
        return closeTopLevelForms();
    QList<QMdiSubWindow *> subs = FMdi->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = subs.size() - 1; i >= 0; --i) {
        if (!subs[i]->close())
            return false;
        QApplication::processEvents();
    }
    return true;
}

bool TMainVexlagerForm::FormCloseQuery()
{
    if (GetConfirm(u"Вы хотите завершить работу программы?"_s) != mrConfirmOk)
        return false;
    try {
        // Each document is asked through its own close event (its "save changes?").
        if (!closeChildren())
            return false;
    } catch (const Exception &e) {
        CreateHintE(e.message(), u"Не могу корректно выполнить закрытие форм"_s);
        return false;
    }
    try {
        GetAppIniFile()->WriteInteger(kSection, u"MainColor"_s, FMainColor);
        GetAppIniFile()->UpdateFile();
    } catch (const Exception &e) {
        CreateHintE(e.message(), u"Не могу корректно выполнить сохранение панели инструментов"_s);
        return false;
    }
    return true;
}

void TMainVexlagerForm::closeEvent(QCloseEvent *event)
{
    bool mayClose = false;
    if (FNoQuestion || FSessionEnding) {
        mayClose = closeChildren();
    } else if (FAuto) {
        // In automatic mode the close box hides the program to the tray.
        event->ignore();
        hide();
        return;
    } else {
        mayClose = FormCloseQuery();
    }
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    QApplication::quit();
}

// ---- the start-up's handle

TMainWindowHandle::~TMainWindowHandle() { delete FForm.data(); }

void TMainWindowHandle::ShowMainWindow()
{
    if (!FForm)
        return;
    // Bounds and state as the user left them (maximised the first time), set before the window
    // shows: a window shown maximised and then put back to its kept size would have the display
    // server's late answer to the first request maximise it again.
    auto *saver = FForm->findChild<TzvFormSaver *>(u"FormSaver"_s, Qt::FindDirectChildrenOnly);
    if (saver && !saver->FIsRestored)
        saver->Restore();
    FForm->show();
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
