#pragma once
// The window buttons bar: a strip in the main window's status bar with one flat button per
// open document window, in the order the windows first became current. A click brings the
// window forward (restoring it when minimised); the pressed button marks the current window;
// a right click offers "Свернуть", "Развернуть", "Восстановить" and "Закрыть".
//
// The bar keeps itself in line: after its first CheckWinButtons it follows every change of
// the active window and every resize of its window, adds a button for a document window
// that has none and drops a button as soon as its window is destroyed. With the
// multiple-document frame a button stands for the child's QMdiSubWindow; free-floating
// document windows (IsDocumentForm) stand for themselves.
#include <QAbstractButton>
#include <QList>
#include <QMenu>
#include <QPointer>

// The tag ("Tag" property) that marks a bar as set up.
constexpr int WinButtonsTag = 1426664;
// Width left free for the rest of the status bar, and the widest button.
constexpr int WinButtonsReserve = 200;
constexpr int WinButtonMaxWidth = 200;

class TFormBtn : public QAbstractButton
{
    Q_OBJECT
public:
    TFormBtn(QWidget *bar, QWidget *form);

    // The window the button stands for; null once it is gone.
    QWidget *Form() const { return FForm.data(); }
    // The button's window is the current one.
    bool Down() const;
    // Restores a minimised window, brings it forward and updates the bar.
    void WinButtonClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QPointer<QWidget> FForm;
};

// The buttons' menu; one per bar.
class TpopupMenuWind : public QMenu
{
    Q_OBJECT
public:
    explicit TpopupMenuWind(QWidget *parent);
    // Brings the button's window forward and opens the menu for it at the given point.
    void PopupFor(TFormBtn *button, const QPoint &globalPos);
    // The button the menu was last opened on.
    TFormBtn *Button() const { return FButton.data(); }

private:
    void apply(int command);
    QPointer<TFormBtn> FButton;
};

// Sets the bar up on the first call and brings its buttons in line with the open document
// windows. Throws without a bar.
void CheckWinButtons(QWidget *WinButtons);

// The bar's buttons from left to right.
QList<TFormBtn *> WinButtonsList(QWidget *WinButtons);
// The bar's menu (created with the bar's first CheckWinButtons).
TpopupMenuWind *WinButtonsMenu(QWidget *WinButtons);
