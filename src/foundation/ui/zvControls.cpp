#include "zvControls.h"

#include "AppDataFolderUnit.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "MainThread.h"
#include "StringList.h"
#include "zvCursorUnit.h"
#include "zvFormSaver.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {
QPointer<QWidget> gMainForm;
QString gControlBarsFolder;

bool ofClasses(const QObject *o, const TClassList &classes)
{
    for (const QMetaObject *mo : classes)
        if (o->metaObject()->inherits(mo))
            return true;
    return false;
}

QList<QWidget *> childControls(QWidget *container)
{
    QList<QWidget *> list;
    for (QObject *o : container->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            list.append(w);
    return list;
}

// The control's own enabled switch (not the one inherited from its parents).
bool ownEnabled(QWidget *w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

void enableCore(QWidget *container, int mode, const TClassList *classes, const TClassList &exceptClasses,
                bool recursive, const QList<QWidget *> &exceptControls)
{
    for (QWidget *c : childControls(container)) {
        // Excepted controls are left alone, their children too (a wait window keeps its Stop).
        if (ofClasses(c, exceptClasses) || exceptControls.contains(c))
            continue;
        if (!classes || ofClasses(c, *classes)) {
            switch (mode) {
            case emDisable: c->setEnabled(false); break;
            case emEnable: c->setEnabled(true); break;
            case emRememberDisable:
            case emRememberEnable:
                c->setProperty(OldEnabledFlagProperty, ownEnabled(c) ? 1 : 0);
                c->setEnabled(mode == emRememberEnable);
                break;
            case emRestore: {
                const QVariant v = c->property(OldEnabledFlagProperty);
                if (v.isValid())
                    c->setEnabled(v.toInt() == 1);
                break;
            }
            default: break;
            }
            c->update();
        }
        if (recursive)
            enableCore(c, mode, classes, exceptClasses, recursive, exceptControls);
    }
}

TControlCoordHelper *helperOf(QWidget *w)
{
    return w ? w->findChild<TControlCoordHelper *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QMdiArea *mdiArea()
{
    auto *mw = qobject_cast<QMainWindow *>(MainForm());
    return mw ? qobject_cast<QMdiArea *>(mw->centralWidget()) : nullptr;
}

QList<QWidget *> documentForms()
{
    QList<QWidget *> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (IsDocumentForm(w))
            list.append(w);
    return list;
}

QString unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

QWidget *controlBarOwner(QWidget *bar) { return bar && bar->parentWidget() ? bar->window() : nullptr; }
} // namespace

const char *const OldEnabledFlagProperty = "TOldEnabledFlag";

void SetMainForm(QWidget *form) { gMainForm = form; }
QWidget *MainForm() { return gMainForm.data(); }

void EnableChildControls(QWidget *container, int mode, bool recursive)
{
    if (container)
        enableCore(container, mode, nullptr, {}, recursive, {});
}

void EnableChildControlsOfClasses(QWidget *container, int mode, const TClassList &classes, bool recursive)
{
    if (container)
        enableCore(container, mode, &classes, {}, recursive, {});
}

void EnableChildControlsExcept(QWidget *container, int mode, const TClassList &classes,
                               const TClassList &exceptClasses, bool recursive, const QList<QWidget *> &exceptControls)
{
    if (container)
        enableCore(container, mode, classes.isEmpty() ? nullptr : &classes, exceptClasses, recursive, exceptControls);
}

// ---------------------------------------------------------------------------------------
TControlCoordHelper::TControlCoordHelper(QObject *AOwner) : QObject(AOwner)
{
    if (!qobject_cast<QWidget *>(AOwner))
        throw Exception(QStringLiteral("AOwner для TControlCoordHelper может быть только объект типа TControl"));
    SaveParams();
}

void TControlCoordHelper::SaveParams()
{
    auto *w = static_cast<QWidget *>(parent());
    FFirstLeft = w->x();
    FFirstTop = w->y();
    FFirstWidth = w->width();
    FFirstHeight = w->height();
    FFirstClientWidth = w->contentsRect().width();
    FFirstClientHeight = w->contentsRect().height();
}

void AttachCoordHelpers(QWidget *container)
{
    if (!container)
        return;
    if (!helperOf(container))
        new TControlCoordHelper(container);
    for (QWidget *c : childControls(container))
        AttachCoordHelpers(c);
}

void AdjustControlToParent(QWidget *control, QWidget *refControl, int what, int half)
{
    if (!control)
        return;
    QWidget *ref = refControl ? refControl : control->parentWidget();
    TControlCoordHelper *h = helperOf(control), *r = helperOf(ref);
    if (!h || !r)
        return;
    const int dw = ref->contentsRect().width() - r->FFirstClientWidth;
    const int dh = ref->contentsRect().height() - r->FFirstClientHeight;
    auto part = [half](int growth, int bit) { return (half & bit) ? growth / 2 : growth; };
    QRect g = control->geometry();
    if (what & 1)
        g.moveLeft(h->FFirstLeft + part(dw, 1));
    if (what & 2)
        g.moveTop(h->FFirstTop + part(dh, 2));
    if (what & 4)
        g.setWidth(h->FFirstWidth + part(dw, 4));
    if (what & 8)
        g.setHeight(h->FFirstHeight + part(dh, 8));
    control->setGeometry(g);
}

void AdjustControlsToParent(const QList<QWidget *> &controls, QWidget *refControl, int what, int half)
{
    for (QWidget *c : controls)
        AdjustControlToParent(c, refControl, what, half);
}

void AdjustChildControlsToParent(QWidget *container, const QList<QWidget *> &exceptControls, int what, int half,
                                 QWidget *refControl)
{
    if (!container)
        return;
    for (QWidget *c : childControls(container)) {
        // Controls placed by a layout have an alignment of their own.
        const bool aligned = container->layout() && container->layout()->indexOf(c) >= 0;
        if (!aligned && !exceptControls.contains(c))
            AdjustControlToParent(c, refControl ? refControl : container, what, half);
    }
}

// ---------------------------------------------------------------------------------------
QWidget *FindFormByClass(const QMetaObject *formClass, QWidget *after, bool onlyVisible)
{
    bool passed = after == nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!passed) {
            passed = w == after;
            continue;
        }
        if (w->metaObject()->inherits(formClass) && (!onlyVisible || w->isVisible()))
            return w;
    }
    return nullptr;
}

QWidget *FindFormByClassName(const QString &className, QWidget *after, bool onlyVisible)
{
    bool passed = after == nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!passed) {
            passed = w == after;
            continue;
        }
        if (QString::fromLatin1(w->metaObject()->className()).compare(className, Qt::CaseInsensitive) == 0
            && (!onlyVisible || w->isVisible()))
            return w;
    }
    return nullptr;
}

QObject *FindOwnedComponent(QObject *owner, const TClassList &classes, QObject *after, const QString &name)
{
    if (!owner)
        return nullptr;
    bool passed = after == nullptr;
    for (QObject *o : owner->children()) {
        if (!passed) {
            passed = o == after;
            continue;
        }
        if (ofClasses(o, classes) && (name.isEmpty() || o->objectName().compare(name, Qt::CaseInsensitive) == 0))
            return o;
    }
    return nullptr;
}

QObject *FindComponentInApplication(const TClassList &innerClasses, const TClassList &outerClasses, const QString &name)
{
    for (QWidget *outer : QApplication::topLevelWidgets()) {
        if (!ofClasses(outer, outerClasses)
            || (!name.isEmpty() && outer->objectName().compare(name, Qt::CaseInsensitive) != 0))
            continue;
        if (QObject *inner = FindOwnedComponent(outer, innerClasses, nullptr, name))
            return inner;
    }
    return nullptr;
}

QWidget *FindChildControl(QWidget *container, const TClassList &classes, int tag, const QString &name, QWidget *after,
                          bool recursive)
{
    if (!container)
        return nullptr;
    // Depth first; `after` is consumed once met.
    std::function<QWidget *(QWidget *)> walk = [&](QWidget *parent) -> QWidget * {
        for (QWidget *c : childControls(parent)) {
            if (after) {
                if (c == after)
                    after = nullptr;
            } else if ((classes.isEmpty() || ofClasses(c, classes))
                       && (name.isEmpty() || c->objectName().compare(name, Qt::CaseInsensitive) == 0)
                       && (tag == AnyTag || c->property("Tag").toInt() == tag)) {
                return c;
            }
            if (recursive)
                if (QWidget *found = walk(c))
                    return found;
        }
        return nullptr;
    };
    return walk(container);
}

int IndexOfControl(QWidget *control, const QList<QWidget *> &controls) { return int(controls.indexOf(control)); }

int IndexOfClass(QObject *object, const TClassList &classes)
{
    if (!object)
        return -1;
    for (int i = 0; i < classes.size(); ++i)
        if (object->metaObject()->inherits(classes[i]))
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------
QWidget *CreateFormWithWaitCursor(const std::function<QWidget *(QWidget *owner)> &create, QWidget *owner, bool show,
                                  bool minimized)
{
    TWaitCursor cursor;
    QWidget *form = create(owner);
    if (form && show && !form->isVisible())
        form->show();
    if (form && minimized)
        form->showMinimized();
    UpdateAllForms();
    return form;
}

void UpdateAllForms()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMdiSubWindow *>(w))
            w->repaint();
}

void SetComponentsVisibleByClass(QObject *owner, bool visible, const TClassList &classes)
{
    if (!owner)
        return;
    for (QObject *o : owner->children()) {
        if (!ofClasses(o, classes))
            continue;
        if (auto *w = qobject_cast<QWidget *>(o))
            w->setVisible(visible);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setVisible(visible);
    }
}

bool IsMDIInterface() { return mdiArea() != nullptr; }

bool IsDocumentForm(QWidget *form)
{
    return form && form != MainForm() && form->parentWidget() == nullptr && !form->windowTitle().isEmpty();
}

bool IsApplicationInBackground()
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return true;
    QWidget *main = MainForm();
    return main && (main->isMinimized() || !main->isVisible());
}

void AdjustFormStyleToInterface(QWidget *form)
{
    if (!form || !MainForm())
        return;
    QMdiArea *area = mdiArea();
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (area && !sub) {
        area->addSubWindow(form);
        // The frame watches the form's showing from now on, and its watch comes first: a bounds
        // saver the form made before joining would set the bounds after the frame has activated
        // the window (maximised beside a maximised one), leaving a title-less box of the kept
        // size. Put again, the saver sees the showing first, as when it is made after joining.
        for (TzvFormSaver *saver : form->findChildren<TzvFormSaver *>(QString(), Qt::FindDirectChildrenOnly)) {
            form->removeEventFilter(saver);
            form->installEventFilter(saver);
        }
    } else if (!area && sub) {
        form->setParent(nullptr, Qt::Window);
        sub->deleteLater();
    }
}

void CascadeForms()
{
    if (QMdiArea *area = mdiArea()) {
        area->cascadeSubWindows();
        return;
    }
    QWidget *main = MainForm();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    int left = 0, top = main ? main->y() + main->frameGeometry().height() + 30 : 30;
    for (QWidget *f : documentForms()) {
        if (!f->isVisible())
            continue;
        f->setGeometry(left, top, screen.width() / 2, screen.height() / 2);
        f->raise();
        left += 30;
        top += 30;
    }
}

void TileForms()
{
    if (QMdiArea *area = mdiArea())
        area->tileSubWindows();
    else
        CreateHintW(QStringLiteral("Не реализовано в SDI-интерфейсе"));
}

void CloseAllDocumentForms()
{
    if (QMdiArea *area = mdiArea()) {
        const auto subs = area->subWindowList(QMdiArea::CreationOrder);
        for (qsizetype i = subs.size() - 1; i >= 0; --i)
            subs[i]->close();
        return;
    }
    const auto forms = documentForms();
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        forms[i]->close();
}

TFormMessageEvent::TFormMessageEvent(int msg, qint64 wParam, qint64 lParam)
    : QEvent(eventType()), Msg(msg), WParam(wParam), LParam(lParam)
{
}

QEvent::Type TFormMessageEvent::eventType()
{
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
}

void PostMessageToAllForms(int msg, qint64 wParam, qint64 lParam)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        QCoreApplication::postEvent(w, new TFormMessageEvent(msg, wParam, lParam));
}

// ---------------------------------------------------------------------------------------
void SetDefaultMenuItem(QAction *item)
{
    if (!item)
        return;
    for (QObject *o : item->associatedObjects())
        if (auto *m = qobject_cast<QMenu *>(o))
            m->setDefaultAction(item);
}

int GetDefaultMenuItemIndex(QMenu *menu, bool firstIfNone)
{
    if (!menu)
        return -1;
    const auto actions = menu->actions();
    if (QAction *d = menu->defaultAction(); d && actions.contains(d))
        return int(actions.indexOf(d));
    return (firstIfNone && !actions.isEmpty()) ? 0 : -1;
}

void SetDefaultMenuItemIndex(QMenu *menu, int index, bool firstIfOutOfRange)
{
    if (!menu)
        return;
    const auto actions = menu->actions();
    if (index < 0 || index >= actions.size()) {
        if (!firstIfOutOfRange || actions.isEmpty())
            return;
        index = 0;
    }
    menu->setDefaultAction(actions[index]);
}

void AddIniMenuItems(CustomIniFile &ini, const QString &section, QMenu *menu,
                     const std::function<void(QAction *)> &onClick, QObject *actionList)
{
    if (!menu)
        return;
    StringList lines;
    ini.ReadSectionValues(section, lines);
    if (lines.Count() == 0)
        return;
    menu->addSeparator();
    for (int i = 0; i < lines.Count(); ++i) {
        const QString caption = lines.Names(i);
        QAction *a = AddMenuItem(menu, caption, actionList);
        if (a->isSeparator())
            continue;
        const QStringList parts = lines.ValueFromIndex(i).split(QStringLiteral(" // "));
        const QString hint = unquote(parts.value(0));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        const QString shortcut = unquote(parts.value(1));
        if (!shortcut.isEmpty())
            a->setShortcut(QKeySequence::fromString(shortcut));
        if (onClick)
            QObject::connect(a, &QAction::triggered, a, [a, onClick] { onClick(a); });
    }
}

QAction *AddMenuItem(QMenu *menu, const QString &caption, QObject *owner)
{
    auto *a = new QAction(owner ? owner : static_cast<QObject *>(menu));
    if (caption.trimmed() == QLatin1String("-"))
        a->setSeparator(true);
    else
        a->setText(caption);
    menu->addAction(a);
    return a;
}

void RebuildWindowMenu(QMenu *menu)
{
    if (!menu)
        return;
    const auto actions = menu->actions();
    for (qsizetype i = actions.size() - 1; i >= 0; --i)
        if (actions[i]->objectName().startsWith(QLatin1String("NAUTO_"))) {
            menu->removeAction(actions[i]);
            delete actions[i];
        }
    auto addSeparator = [menu] {
        QAction *s = menu->addSeparator();
        s->setObjectName(QStringLiteral("NAUTO_%1").arg(menu->actions().size()));
    };
    auto addItem = [menu](int number, QWidget *form) {
        QString title = form->windowTitle().trimmed().isEmpty()
                          ? (form->objectName().trimmed().isEmpty()
                                 ? QStringLiteral("{%1}").arg(QString::fromLatin1(form->metaObject()->className()))
                                 : QStringLiteral("[%1]").arg(form->objectName()))
                          : form->windowTitle();
        if (!form->isVisible())
            title += QStringLiteral(" - скрыто");
        title.replace(QLatin1Char('&'), QStringLiteral("&&")); // no hot keys
        QAction *a = new QAction(QStringLiteral("%1: %2").arg(number).arg(title), menu);
        a->setObjectName(QStringLiteral("NAUTO_%1").arg(menu->actions().size()));
        a->setStatusTip(form->objectName());
        a->setData(QVariant::fromValue<QObject *>(form));
        QPointer<QWidget> target(form);
        QObject::connect(a, &QAction::triggered, a, [target] { // ShowEvent
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            target->show();
            target->raise();
            target->activateWindow();
        });
        menu->addAction(a);
    };
    if (QMdiArea *area = mdiArea()) {
        addSeparator();
        int n = 0;
        for (QMdiSubWindow *s : area->subWindowList())
            addItem(++n, s->widget() ? s->widget() : s);
    }
    addSeparator();
    int n = 0;
    for (QWidget *f : documentForms())
        addItem(++n, f);
}

void TidyMenuSeparators(QMenu *menu)
{
    if (!menu)
        return;
    const auto actions = menu->actions();
    for (QAction *a : actions)
        if (a->menu())
            TidyMenuSeparators(a->menu());
    bool anyBefore = false, keptSinceItem = false;
    QAction *lastVisible = nullptr;
    for (QAction *a : actions) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator()) {
            if (!anyBefore || keptSinceItem) {
                a->setVisible(false);
                continue;
            }
            keptSinceItem = true;
        } else {
            keptSinceItem = false;
        }
        anyBefore = true;
        lastVisible = a;
    }
    if (lastVisible && lastVisible->isSeparator()) {
        lastVisible->setVisible(false);
        lastVisible = nullptr;
        for (QAction *a : actions)
            if (a->isVisible())
                lastVisible = a;
    }
    if (!lastVisible)
        menu->menuAction()->setVisible(false);
}

void ClickDropdownBtn(QObject *button)
{
    auto *b = qobject_cast<QToolButton *>(button);
    if (!b)
        throw Exception(QStringLiteral("Функция ClickDropdownBtn может выполняться только на объектах класса TToolButton"));
    QMenu *m = b->menu();
    if (m && m->defaultAction())
        m->defaultAction()->trigger();
    else
        b->showMenu();
}

// ---------------------------------------------------------------------------------------
QString ControlBarsIniFileName()
{
    QString folder = gControlBarsFolder;
    if (folder.isEmpty())
        folder = GetAppLocalDataFolder();
    const QString name = folder + QStringLiteral("Controlbars.ini");
    const QString old = folder + QStringLiteral("Toolbars.ini");
    if (!QFile::exists(name) && QFile::exists(old))
        QFile::rename(old, name); // never over an existing file
    return name;
}

void SetControlBarsFolderForTests(const QString &folder)
{
    gControlBarsFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void RestoreControlBar(QWidget *bar, bool restoreVisible, const QList<QWidget *> &exceptControls,
                       const QString &sectionSuffix)
{
    QWidget *owner = controlBarOwner(bar);
    if (!owner)
        throw Exception(QStringLiteral("Функция RestoreControlBar рассчитана на то, что ControlBar имеет предка"));
    IniFile ini(ControlBarsIniFileName());
    const QString section = QString::fromLatin1(owner->metaObject()->className()) + sectionSuffix;
    for (QWidget *band : childControls(bar)) {
        const QString n = band->objectName();
        const int left = ini.ReadInteger(section, n + QStringLiteral("_Left"), band->x());
        const int top = ini.ReadInteger(section, n + QStringLiteral("_Top"), band->y());
        bool visible = !band->isHidden();
        if (restoreVisible)
            visible = exceptControls.contains(band) ? true : ini.ReadBool(section, n + QStringLiteral("_Visible"), visible);
        band->move(left, top);
        if (restoreVisible)
            band->setVisible(visible);
    }
}

void SaveControlBar(QWidget *bar, const QString &sectionSuffix)
{
    QWidget *owner = controlBarOwner(bar);
    if (!owner)
        throw Exception(QStringLiteral("Функция SaveControlBar рассчитана на то, что ControlBar имеет предка"));
    IniFile ini(ControlBarsIniFileName());
    const QString section = QString::fromLatin1(owner->metaObject()->className()) + sectionSuffix;
    for (QWidget *band : childControls(bar)) {
        const QString n = band->objectName();
        ini.WriteInteger(section, n + QStringLiteral("_Left"), band->x());
        ini.WriteInteger(section, n + QStringLiteral("_Top"), band->y());
        ini.WriteInteger(section, n + QStringLiteral("_Width"), band->width());
        ini.WriteInteger(section, n + QStringLiteral("_Height"), band->height());
        ini.WriteBool(section, n + QStringLiteral("_Visible"), !band->isHidden());
    }
    ini.UpdateFile();
}

void FitControlBarToWidth(QWidget *bar, int width)
{
    QList<QWidget *> bands;
    for (QWidget *b : childControls(bar))
        if (!b->isHidden())
            bands << b;
    std::sort(bands.begin(), bands.end(), [](QWidget *a, QWidget *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    int bottom = 0;
    bool past = false;
    for (QWidget *b : std::as_const(bands)) {
        if (b->x() + b->width() <= width)
            bottom = std::max(bottom, b->y() + b->height());
        else
            past = true;
    }
    if (!past)
        return;
    int x = 0, top = bottom, rowHeight = 0;
    for (QWidget *b : std::as_const(bands)) {
        if (b->x() + b->width() <= width)
            continue;
        if (x > 0 && x + b->width() > width) {
            top += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        b->move(x, top);
        x += b->width();
        rowHeight = std::max(rowHeight, b->height());
    }
    bar->setMinimumHeight(top + rowHeight);
}

void ClearControlBarLayout(QWidget *bar)
{
    QWidget *owner = controlBarOwner(bar);
    if (!owner)
        return;
    IniFile ini(ControlBarsIniFileName());
    const QString section = QString::fromLatin1(owner->metaObject()->className());
    if (ini.SectionExists(section))
        ini.EraseSection(section);
}

// ---------------------------------------------------------------------------------------
void TMoverMouse::Attach(QWidget *control)
{
    if (control)
        control->installEventFilter(this);
}

bool TMoverMouse::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            OldX = int(e->position().x());
            OldY = int(e->position().y());
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->buttons() & Qt::LeftButton)
            w->move(w->x() + int(e->position().x()) - OldX, w->y() + int(e->position().y()) - OldY);
    }
    return false;
}

TMoverMouse &MoverMouse()
{
    static TMoverMouse *instance = nullptr;
    if (!instance) {
        instance = new TMoverMouse;
        RegisterMainThreadTeardown([] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}
