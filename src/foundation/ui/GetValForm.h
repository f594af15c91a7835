#pragma once
// The in-place number editor that sits over a grid cell: the number, the money rounding
// variant and "Округлять вверх". Enter, Up and Down close it with OK (a grid then moves on),
// Esc and anything else that closes it with Cancel. LastKey keeps the closing key's code
// (13 Enter, 27 Esc, 38 Up, 40 Down).
#include <QDialog>
#include <QRect>

class QCheckBox;
class QComboBox;
class QLineEdit;

// Virtual key codes kept in LastKey.
enum : int { VK_RETURN = 13, VK_ESCAPE = 27, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40 };

// What both in-place editors share: borderless, on top, keys seen before the controls,
// placement over a control and closing by key.
class TInPlaceEditorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TInPlaceEditorForm(QWidget *parent = nullptr);
    int LastKey = 0;
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    // Enter, Esc, and Up or Down without shift keys close the editor; true when handled.
    virtual bool handleKey(QKeyEvent *e);
    void closeWithKey(int key);
    // The editor's top-left corner at Rect's in Control.
    void placeAt(QWidget *Control, const QRect &Rect);

private:
    // While the editor is being shown: the dialog's own first focus on its box is not a Tab.
    bool FShowing = false;
};

class TGetValForm : public TInPlaceEditorForm
{
    Q_OBJECT
public:
    explicit TGetValForm(QWidget *parent = nullptr);

    // Rect in Control's client coordinates. With SetSizes the edit takes the rectangle's
    // width (or the larger of it and its own with OnlyMaxWidth) and height, and the list and
    // check box follow below it, as wide as the edit or as their texts need if wider. The editor
    // stays within the screen: where it would pass the screen's right edge, the list and the
    // check box reach left from the cell, the edit staying on the cell; where it would pass the
    // bottom edge, they stand above the edit.
    void SetCoord(QWidget *Control, const QRect &Rect, bool SetSizes, bool OnlyMaxWidth);

    QLineEdit *EditValue = nullptr;
    QComboBox *EditRovn = nullptr;
    QCheckBox *EditRovnUp = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool handleKey(QKeyEvent *e) override;

private:
    void placeControls(int Width, int Height);
    void keepWithinScreen(const QPoint &cell);
};
