/*
 * Adds a context-menu switch to a tool bar that shows icons alone or icons with text below, and
 * refits the bar and its panel to the new button size. The constructor measures the panel's other
 * controls once, adds the menu item and restores the saved choice. A later click goes through
 * SetShowCaptions, which stores the choice and calls CheckSizes when the style changes. CheckSizes
 * also answers resizes of the bar, so a counter keeps it from entering itself.
 */
#include "ToolbarHelperUnit.h"

#include "CompHelpersUi.h"
#include "Exceptions.h"
#include "zvControls.h"
#include "zvIniUnit.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {
const char *const PopupMenuProperty = "PopupMenu";
const QString Section = QStringLiteral("PopupmenuHelper");

// A control placed by its container's layout counts as aligned: before the tool bar in the
// layout as top-aligned, after it as bottom-aligned; the others are unaligned.
int layoutIndex(QWidget *container, QWidget *w)
{
    return container->layout() ? container->layout()->indexOf(w) : -1;
}
} // namespace

QMenu *PopupMenuOf(QWidget *control)
{
    return control ? qobject_cast<QMenu *>(control->property(PopupMenuProperty).value<QObject *>()) : nullptr;
}

void SetPopupMenu(QWidget *control, QMenu *menu)
{
    control->setProperty(PopupMenuProperty, QVariant::fromValue<QObject *>(menu));
    control->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    // Drops all handlers of this signal on the control, whoever connected them; otherwise a second
    // menu would open along with the first.
    QObject::disconnect(control, &QWidget::customContextMenuRequested, nullptr, nullptr);
    if (menu)
        QObject::connect(control, &QWidget::customContextMenuRequested, menu,
                         [control, menu](const QPoint &p) { menu->popup(control->mapToGlobal(p)); });
}

TToolbarHelper::TToolbarHelper(QObject *AOwner, bool pDisableCheckParentHeight)
    : TToolbarHelper(AOwner, {}, pDisableCheckParentHeight)
{
}

TToolbarHelper::TToolbarHelper(QObject *AOwner, const QList<QWidget *> &excluded, bool pDisableCheckParentHeight)
    : QObject(AOwner), FDisableCheckParentHeight(pDisableCheckParentHeight), FExcluded(excluded)
{
    FToolbar = qobject_cast<QToolBar *>(AOwner);
    if (!FToolbar)
        throw Exception(QStringLiteral("Owner должен быть элементом класса TToolbar"));
    setObjectName(QStringLiteral("ToolbarHelper"));
    init(excluded);
}

QWidget *TToolbarHelper::panel() const
{
    QWidget *p = FToolbar->parentWidget();
    // A bar placed directly in a main window has no panel, so the window is not resized to fit it.
    return p && !qobject_cast<QMainWindow *>(p) ? p : nullptr;
}

QString TToolbarHelper::IniKey() const
{
    return QString::fromLatin1(OwnerFormOf(FToolbar)->metaObject()->className()) + QLatin1Char('_')
           + FToolbar->objectName() + QStringLiteral("_ShowCaptions");
}

void TToolbarHelper::init(const QList<QWidget *> &excluded)
{
    FToolbar->installEventFilter(this);

    if (QWidget *p = panel()) {
        AttachCoordHelpers(p);
        const int tbIndex = layoutIndex(p, FToolbar);
        bool anyFree = false;
        // Opposite extremes let the first free control set both bounds. Controls at 4 to 28 and 10
        // to 40 give 4 and 40.
        FirstCompTop = INT_MAX;
        LastCompBottom = INT_MIN;
        for (QObject *o : p->children()) {
            auto *c = qobject_cast<QWidget *>(o);
            if (!c || c == FToolbar || c->isWindow() || excluded.contains(c))
                continue;
            const int idx = layoutIndex(p, c);
            // A control that is in the layout while the bar is not counts in neither sum nor in
            // the bounds.
            if (idx >= 0 && tbIndex >= 0)
                (idx < tbIndex ? HeightBefore : HeightAfter) += c->height();
            else if (idx < 0) {
                anyFree = true;
                FirstCompTop = qMin(FirstCompTop, c->y());
                LastCompBottom = qMax(LastCompBottom, c->y() + c->height());
            }
        }
        // Without free controls the extremes must go, or the subtraction in CheckSizes would
        // overflow.
        if (!anyFree)
            FirstCompTop = LastCompBottom = 0;
    }

    QMenu *menu = PopupMenuOf(FToolbar);
    if (!menu) {
        menu = new QMenu(FToolbar);
        menu->setObjectName(QStringLiteral("ToolbarHelperPopupMenu"));
        SetPopupMenu(FToolbar, menu);
    } else if (!menu->actions().isEmpty()) {
        menu->addSeparator();
    }
    FItem = menu->addAction(QStringLiteral("Отображать заголовки на кнопках"));
    FItem->setObjectName(QStringLiteral("ShowCaptionsItem"));
    FItem->setCheckable(true);
    FItem->setChecked(ShowCaptions());
    connect(FItem, &QAction::triggered, this, [this](bool checked) { SetShowCaptions(checked, true); });

    // The bar's present style is the default, so a missing entry changes nothing. A bar that is
    // itself a top-level window neither reads nor writes the ini file.
    if (TzvIniFile *ini = DefaultIniFile(); ini && FToolbar->window() != FToolbar) {
        const bool saved = ini->ReadBool(Section, IniKey(), ShowCaptions());
        FItem->setChecked(saved);
        // The value has just come from the file, so it is applied without being written back.
        if (saved != ShowCaptions())
            SetShowCaptions(saved, false);
    }
    CheckToolbarStyle();
    CheckSizes();
}

bool TToolbarHelper::ShowCaptions() const
{
    // Other styles count as off, even one with text beside the icon; SetShowCaptions(false) turns
    // such a style into icons alone.
    return FToolbar->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
}

void TToolbarHelper::SetShowCaptions(bool Value, bool SaveIni)
{
    if (SaveIni)
        if (TzvIniFile *ini = DefaultIniFile(); ini && FToolbar->window() != FToolbar) {
            ini->WriteBool(Section, IniKey(), Value);
            ini->UpdateFile();
        }
    // setChecked raises toggled but not triggered, so the handler connected in init does not run
    // again.
    FItem->setChecked(Value);
    const Qt::ToolButtonStyle style = Value ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly;
    if (FToolbar->toolButtonStyle() == style)
        return;
    FToolbar->setToolButtonStyle(style);
    CheckSizes();
}

void TToolbarHelper::CheckToolbarStyle()
{
    // The module keeps the tool bar's own colours and drawing style: nothing to apply.
}

void TToolbarHelper::CheckSizes()
{
    // The resize calls below can send a Resize event of the bar back here through eventFilter; the
    // counter ends that loop.
    if (FInCheckSizes > 0)
        return;
    ++FInCheckSizes;
    QWidget *p = panel();
    const bool inLayout = p && layoutIndex(p, FToolbar) >= 0;
    if (QLayout *l = FToolbar->layout()) {
        // The layout caches its size, so it is recalculated before sizeHint is read for the new
        // button style.
        l->invalidate();
        l->activate();
    }
    const QSize hint = FToolbar->sizeHint();
    // In a layout the bar's geometry belongs to that layout; just a freely placed bar is resized
    // here and moved below.
    if (!inLayout && FToolbar->size() != hint)
        FToolbar->resize(hint);
    if (!FDisableCheckParentHeight && p) {
        const int span = LastCompBottom - FirstCompTop;
        const int contentsMargins = p->height() - p->contentsRect().height();
        // An empty side counts as 1 pixel. With 20 before, 0 after, a bar of 40 and a span of 60,
        // the height is 20 + 1 + 60 = 81.
        const int client = qMax(HeightBefore, 1) + qMax(HeightAfter, 1) + qMax(FToolbar->height(), span < 2 ? 1 : span);
        p->resize(p->width(), client + contentsMargins);
        if (!inLayout) {
            // Centres the bar in the room left over: (81 - 20 - 1 - 40) / 2 = 10, so it moves to
            // 20 + 10 = 30.
            const int half = qMax(0, (client - qMax(HeightBefore, 1) - qMax(HeightAfter, 1) - FToolbar->height()) / 2);
            FToolbar->move(FToolbar->x(), HeightBefore + half);
        }
        // Free controls follow: down by half the panel's growth, right by the tool bar's.
        AdjustChildControlsToParent(p, {FToolbar}, 2, 2, p);
        AdjustChildControlsToParent(p, {FToolbar}, 1, 0, FToolbar);
    }
    --FInCheckSizes;
}

bool TToolbarHelper::eventFilter(QObject *watched, QEvent *event)
{
    // The event is observed and not consumed: the bar still handles its own resize.
    if (watched == FToolbar && event->type() == QEvent::Resize)
        CheckSizes();
    return QObject::eventFilter(watched, event);
}

// The button is the timer's parent, so a button deleted within the 10 ms takes the timer with it.
TDownTBHelper::TDownTBHelper(QToolButton *AOwner) : QTimer(AOwner)
{
    setInterval(10);
    setSingleShot(true);
    connect(this, &QTimer::timeout, this, [this] {
        stop();
        if (auto *b = qobject_cast<QToolButton *>(parent()))
            b->setDown(true);
        // Deletion waits for the event loop, because this code runs inside the timer's own signal.
        deleteLater();
    });
    start();
}
