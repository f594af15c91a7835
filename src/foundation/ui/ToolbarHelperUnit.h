#pragma once
// The tool-bar switch "Отображать заголовки на кнопках": captions under the buttons on or off,
// remembered per window class and tool bar in section "PopupmenuHelper" of the application's
// ini file; the tool bar and the panel around it follow the buttons' size.
#include <QList>
#include <QObject>
#include <QTimer>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

// The context menu of a control (the one its right click shows); nullptr when none.
QMenu *PopupMenuOf(QWidget *control);
void SetPopupMenu(QWidget *control, QMenu *menu);

class TToolbarHelper : public QObject
{
    Q_OBJECT
public:
    // The owner must be a tool bar: otherwise "Owner должен быть элементом класса TToolbar".
    explicit TToolbarHelper(QObject *AOwner, bool pDisableCheckParentHeight = false);
    TToolbarHelper(QObject *AOwner, const QList<QWidget *> &excluded, bool pDisableCheckParentHeight);

    void SetShowCaptions(bool Value, bool SaveIni);
    bool ShowCaptions() const;
    void CheckToolbarStyle();
    QToolBar *Toolbar() const { return FToolbar; }
    QAction *ShowCaptionsItem() const { return FItem; }
    // The key of the choice: form class + "_" + tool bar name + "_ShowCaptions".
    QString IniKey() const;

    bool FDisableCheckParentHeight = false;
    int FInCheckSizes = 0;
    int HeightBefore = 0, HeightAfter = 0;
    int FirstCompTop = 0, LastCompBottom = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init(const QList<QWidget *> &excluded);
    void CheckSizes();
    QWidget *panel() const;
    QToolBar *FToolbar = nullptr;
    QAction *FItem = nullptr;
    QList<QWidget *> FExcluded;
};

// Shows its tool button pressed 10 ms after creation, then frees itself.
class TDownTBHelper : public QTimer
{
    Q_OBJECT
public:
    explicit TDownTBHelper(QToolButton *AOwner);
};
