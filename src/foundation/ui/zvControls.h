#pragma once
// What forms need around their controls: enabling groups of controls with the state
// remembered, layout in step with a growing container, finders, forms under the hourglass,
// MDI/SDI window commands, menus (default items, ini items, the window list, separators),
// saved control-bar layouts, and dragging a control with the mouse.
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class CustomIniFile;
class QAction;
class QMenu;
class QWidget;
struct QMetaObject;

using TClassList = QList<const QMetaObject *>;

// The program's main form (the shell sets it); nullptr when none.
void SetMainForm(QWidget *form);
QWidget *MainForm();

// Enabling modes.
enum : int { emDisable = 0, emEnable = 1, emRememberDisable = 2, emRememberEnable = 3, emRestore = 4 };
// The remembered state of a control (dynamic property; 1 enabled, 0 disabled).
extern const char *const OldEnabledFlagProperty;

void EnableChildControls(QWidget *container, int mode, bool recursive);
void EnableChildControlsOfClasses(QWidget *container, int mode, const TClassList &classes, bool recursive);
void EnableChildControlsExcept(QWidget *container, int mode, const TClassList &classes,
                               const TClassList &exceptClasses, bool recursive,
                               const QList<QWidget *> &exceptControls = {});

// The first geometry of a control, for AdjustControlToParent.
class TControlCoordHelper : public QObject
{
    Q_OBJECT
public:
    // The owner must be a control.
    explicit TControlCoordHelper(QObject *AOwner);
    void SaveParams();
    int FFirstLeft = 0, FFirstTop = 0, FFirstWidth = 0, FFirstHeight = 0;
    int FFirstClientWidth = 0, FFirstClientHeight = 0;
};

// What bits: 1 left, 2 top, 4 width, 8 height; the same bit in Half halves the growth.
void AttachCoordHelpers(QWidget *container);
void AdjustControlToParent(QWidget *control, QWidget *refControl, int what, int half);
void AdjustControlsToParent(const QList<QWidget *> &controls, QWidget *refControl, int what, int half);
void AdjustChildControlsToParent(QWidget *container, const QList<QWidget *> &exceptControls, int what, int half,
                                 QWidget *refControl = nullptr);

// Finders. A control's tag is its dynamic property "Tag" (0 when unset).
QWidget *FindFormByClass(const QMetaObject *formClass, QWidget *after = nullptr, bool onlyVisible = false);
QWidget *FindFormByClassName(const QString &className, QWidget *after = nullptr, bool onlyVisible = false);
QObject *FindOwnedComponent(QObject *owner, const TClassList &classes, QObject *after = nullptr,
                            const QString &name = QString());
QObject *FindComponentInApplication(const TClassList &innerClasses, const TClassList &outerClasses,
                                    const QString &name = QString());
constexpr int AnyTag = 2147483647;
QWidget *FindChildControl(QWidget *container, const TClassList &classes, int tag = AnyTag,
                          const QString &name = QString(), QWidget *after = nullptr, bool recursive = true);
int IndexOfControl(QWidget *control, const QList<QWidget *> &controls);
int IndexOfClass(QObject *object, const TClassList &classes);
inline QObject *CoalesceComponent(QObject *component, QObject *def) { return component ? component : def; }

// Forms and windows.
// Creates the form under the hourglass, shows / minimises it when asked, repaints the forms.
QWidget *CreateFormWithWaitCursor(const std::function<QWidget *(QWidget *owner)> &create, QWidget *owner = nullptr,
                                  bool show = true, bool minimized = false);
void UpdateAllForms();
void SetComponentsVisibleByClass(QObject *owner, bool visible, const TClassList &classes);
bool IsMDIInterface();
bool IsDocumentForm(QWidget *form);
bool IsApplicationInBackground();
void AdjustFormStyleToInterface(QWidget *form);
void CascadeForms();
void TileForms();
void CloseAllDocumentForms();

// A message posted to every top-level window.
class TFormMessageEvent : public QEvent
{
public:
    TFormMessageEvent(int msg, qint64 wParam, qint64 lParam);
    static QEvent::Type eventType();
    int Msg;
    qint64 WParam, LParam;
};
void PostMessageToAllForms(int msg, qint64 wParam, qint64 lParam);

// Menus.
void SetDefaultMenuItem(QAction *item);
int GetDefaultMenuItemIndex(QMenu *menu, bool firstIfNone);
void SetDefaultMenuItemIndex(QMenu *menu, int index, bool firstIfOutOfRange);
// A new item of the menu with the caption, owned by owner (the menu when none); the caption "-"
// gives a separator line, as the old menus wrote one.
QAction *AddMenuItem(QMenu *menu, const QString &caption, QObject *owner = nullptr);
// One item per name=value line of the section (after a separator): caption = name, value
// "hint // shortcut"; a line named "-" is a separator. With an action list the items are bound to
// new actions owned by it.
void AddIniMenuItems(CustomIniFile &ini, const QString &section, QMenu *menu,
                     const std::function<void(QAction *)> &onClick, QObject *actionList = nullptr);
void RebuildWindowMenu(QMenu *menu);
void TidyMenuSeparators(QMenu *menu);
void ClickDropdownBtn(QObject *button);

// Control-bar layouts in "Controlbars.ini" of the data folder.
QString ControlBarsIniFileName();
void SetControlBarsFolderForTests(const QString &folder); // empty restores the data folder
void RestoreControlBar(QWidget *bar, bool restoreVisible, const QList<QWidget *> &exceptControls = {},
                       const QString &sectionSuffix = QString());
void SaveControlBar(QWidget *bar, const QString &sectionSuffix = QString());
void ClearControlBarLayout(QWidget *bar);
// The shown bands of a control bar that reach past the width (a layout made on a wider screen)
// go onto rows below the others, left to right; the bands that fit stay where they are, and
// the bar's least height grows to hold the rows.
void FitControlBarToWidth(QWidget *bar, int width);

// Lets the user drag a control with the left mouse button.
class TMoverMouse : public QObject
{
    Q_OBJECT
public:
    void Attach(QWidget *control);
    int OldX = 0, OldY = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
TMoverMouse &MoverMouse();
